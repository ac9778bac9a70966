#!/usr/bin/env python3
"""End-to-end test of the viewer in a real window: a private Xvfb, input from xdotool,
screenshots from ImageMagick.

    window_test.py --viewer PATH/TO/dunmarrow [--replay PATH/TO/dunmarrow-replay] [--quick]
                   [--pictures DIR] [--artifacts DIR] [--screenshot FILE.png] [--no-core-fonts]

With --no-core-fonts the X server has none of the core fonts (only its built-ins), as a
machine without xfonts-base: the fault boxes are then the viewer's own, drawn with its
built-in font, and must still appear and show their text.

The viewer reads its pictures beside its executable (or from --pictures DIR, which the
test then hands on to it); the test reads the same files to know what the window must
show. Every check waits for its condition with a bounded
number of tries, so a slow machine makes the test slower, not wrong.

What is checked:
  1. the window appears, titled "Dunmarrow Demo", with the icon, 500 x 420 and centred;
  2. its rounded shape: outside the region the root window shows and takes the pointer,
     just inside it the window's own pixels show; the lamps start as laid out; skin and
     lamps equal the replay tool's window image (with --replay);
  3. the view changes from pass to pass; the sky stands still while no key is held and
     shows the day panorama from its first column, placed at (10, 50);
  4. the banners: each shows almost unmixed during the first seconds, and none is left
     about 9 s after the start;
  5. the meter, about 3 s after the start: bars of the passes counted each second, in
     the sane range of the pacing, over the dark background of each bar;
  6. the left arrow held for about a second scrolls the sky by whole 9-column steps;
  7. a click on the Night button gives the night sky and the night lamps; a right or
     middle click on a button, or a left press released off it, is no click; the window
     repaints its skin and lamps when another window over it goes, the meter with its
     next update;
  8. a left drag in the drag area moves the window by exactly the cursor's offset; a
     right or middle drag does not move it; a right press during a left drag stops the
     window, and after its release the window jumps back to the first press's offset;
  9. Esc ends the viewer within a pass, with status 0;
 10. a close request from the window manager ends it with status 0, and so does SIGTERM;
 11. without a display (DISPLAY unset, or an X server that refuses the connection) it
     prints one line and exits with status 1, showing nothing;
 12. a missing picture: one line on stderr, a message box with the fault, its text drawn,
     no viewer window, status 1 once the box is dismissed;
 13. an unfit picture in a folder named by --pictures: one line on stderr naming that
     folder, a box that fits the screen, and SIGTERM ends the viewer with status 1
     within a second, the box with it;
 14. --help and --version answer on stdout with status 0; a bad option, argument or
     value is refused with one line and the usage on stderr, status 2, showing nothing;
 15. SIGTERM, SIGINT and SIGHUP while the viewer decodes slow pictures at its start end
     it within half a second with status 1, before any window is shown;
 16. at --scale 2 (with --low-cpu) on a larger screen: the window is 1000 x 840 and
     centred, its shape is the rounded region doubled, skin and lamps are the replay
     tool's window image with each pixel doubled, a click on Night lights the Night
     lamp, and a drag moves the window by exactly the cursor's offset;
 16. a scale the screen's work area has no room for is refused with one line naming the
     largest that fits, status 2, showing nothing; --scale fit opens the window at the
     largest scale that fits (1 on the 1024 x 768 screen, 2 on the larger one);
 17. F12 writes the window as a PNG into $XDG_PICTURES_DIR and prints its path: the
     replay tool's window image of the pass the key landed on (the meter aside, which
     counts real time), and the flight goes on; when the folder cannot be written, one
     line on stderr, and the flight still goes on.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no byte code files beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import world_facts  # noqa: E402
from xsession import SCREEN_H, SCREEN_W, Failure, Picture, Report, XSession, wait_for, write_png  # noqa: E402

TITLE = "^Dunmarrow Demo$"
# Where the test looks in the window: the table the page's browser tests read too.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "window_probes.json")) as probes:
    PROBES = json.load(probes)
WIN_W, WIN_H = PROBES["window"]["width"], PROBES["window"]["height"]
VIEW_X, VIEW_Y, VIEW_W, VIEW_H = (PROBES["view"][k] for k in ("x", "y", "width", "height"))
ROOT_COLOUR = (255, 0, 255)
LAMP_ON, LAMP_OFF = PROBES["lampLevels"]["on"], PROBES["lampLevels"]["off"]
# Lamps by button: the pixel at each lamp's middle.
LAMP_PIXELS = [tuple(p) for p in PROBES["lampPixels"]]
INITIAL_LAMPS = [LAMP_ON if lit else LAMP_OFF for lit in PROBES["initialLamps"]]
NIGHT_LAMPS = [LAMP_ON if lit else LAMP_OFF for lit in PROBES["nightLamps"]]
BUTTONS = PROBES["buttons"]
NIGHT_BUTTON_MIDDLE = tuple(PROBES["buttonMiddles"][BUTTONS["night"]])
HALF_COLUMNS_BUTTON_MIDDLE = tuple(PROBES["buttonMiddles"][BUTTONS["halfColumns"]])
WAVES_BUTTON_MIDDLE = tuple(PROBES["buttonMiddles"][BUTTONS["waves"]])
DRAG_START = tuple(PROBES["dragStart"])  # inside the drag area
BAND_TOP, BAND_BOTTOM, BAND_LEFT, BAND_COLUMNS = (PROBES["band"][k] for k in ("top", "bottom", "left", "columns"))
METER = PROBES["meter"]
SKY_PERIOD = 0  # the sky's width, from the world's facts (main)
TURN_STEP = PROBES["turnStep"]
MAX_PASSES_PER_SECOND = 1000 / PROBES["passMs"]
# Colour distance (largest channel difference) within which a shown pixel counts as the
# picture's own: the window shows decoded pixels unchanged, but the test decodes the
# files with another decoder.
SAME = 8
# Share of the view's top rows that must show a sky panorama for the sky to count as
# shown there: most of them, since now and then a near mountain rises into them.
SKY_SHOWN = 0.5


def region_span(y):
    """Columns [first, last) of row y inside the window's rounded shape; None outside."""
    if not 0 <= y < WIN_H - 1:
        return None
    corner_insets = PROBES["cornerInsets"]
    from_edge = min(y, WIN_H - 2 - y)
    inset = corner_insets[from_edge] if from_edge < len(corner_insets) else 0
    return inset, WIN_W - 1 - inset


def in_meter_area(x, y):
    """Whether window pixel (x, y) lies in the meter's area, which counts real time."""
    return METER["firstX"] <= x <= METER["lastX"] and METER["topY"] <= y <= METER["baseY"]


def close(a, b, tolerance):
    return a is not None and b is not None and max(abs(a[k] - b[k]) for k in range(3)) <= tolerance


def grey(level):
    return (level, level, level)


class Viewer:
    """One run of the viewer, from a working directory that is not its own folder."""

    def __init__(self, executable, env, workdir, name, options=()):
        self.out_path = os.path.join(workdir, name + ".stdout")
        self.err_path = os.path.join(workdir, name + ".stderr")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen([executable, *options], cwd=workdir, env=env, stdout=out, stderr=err)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def output(self):
        with open(self.out_path) as out, open(self.err_path) as err:
            return out.read(), err.read()


class Screen:
    """The viewer's window as seen in screenshots, in window coordinates."""

    def __init__(self, session, window, scale=1):
        self.session = session
        self.window = window
        self.scale = scale  # screen pixels per window pixel, each way
        self.origin = (0, 0)
        self.sky_column = 0  # the panorama column at the view's left edge, once known

    def locate(self):
        x, y, _, _ = self.session.geometry(self.window)
        self.origin = (x, y)
        return self.origin

    def pixel(self, shot, x, y):
        """Window pixel (x, y): the top-left screen pixel of its block."""
        return shot.rgb(self.origin[0] + x * self.scale, self.origin[1] + y * self.scale)

    def at(self, x, y):
        """The screen position of window pixel (x, y)."""
        return self.origin[0] + x * self.scale, self.origin[1] + y * self.scale

    def lamps(self, shot):
        return [self.pixel(shot, x, y) for x, y in LAMP_PIXELS]

    def lamps_are(self, shot, levels):
        return all(close(p, grey(level), 2) for p, level in zip(self.lamps(shot), levels))

    def shot_when(self, condition, timeout):
        """The first screenshot for which condition(shot) holds, or None."""
        found = []

        def attempt():
            shot = self.session.shot()
            if condition(shot):
                found.append(shot)
                return True
            return False
        wait_for(attempt, timeout, interval=0.02)
        return found[0] if found else None

    # ---- the view ----------------------------------------------------------------------
    def terrain_rows(self, shot):
        """The bottom 60 rows of the view, which the terrain always covers."""
        x, y = self.origin[0] + VIEW_X, self.origin[1] + VIEW_Y
        return b"".join(shot.row(x, y + r, VIEW_W) for r in range(VIEW_H - 60, VIEW_H))

    def sky_match(self, shot, sky, offset, rows=range(0, 40, 2), step=3):
        """Share of sampled pixels of the view's top rows that show the sky panorama from
        column `offset` on (the terrain may cover a few of them)."""
        x0, y0 = self.origin[0] + VIEW_X, self.origin[1] + VIEW_Y
        good = total = 0
        for r in rows:
            line = shot.row(x0, y0 + r, VIEW_W)
            for c in range(0, VIEW_W, step):
                total += 1
                if close(line[3 * c:3 * c + 3], sky.rgb((offset + c) % SKY_PERIOD, r), SAME):
                    good += 1
        return good / total

    def sky_offset(self, shot, sky):
        """(panorama column at the view's left edge, match share) that fits best."""
        coarse = max(range(SKY_PERIOD), key=lambda f: self.sky_match(shot, sky, f, rows=(3, 17, 31), step=24))
        # The coarse pass lands within a few columns; look at its neighbours closely.
        candidates = [(coarse + d) % SKY_PERIOD for d in range(-12, 13)]
        scored = [(self.sky_match(shot, sky, f), f) for f in candidates]
        share, offset = max(scored)
        return offset, share

    def band_difference(self, shot, banner):
        """Mean colour difference between the banner band and a banner picture."""
        total = count = 0
        for y in range(BAND_TOP, BAND_BOTTOM, 2):
            picture_row = banner.height - BAND_BOTTOM + y
            line = shot.row(self.origin[0] + BAND_LEFT, self.origin[1] + y, BAND_COLUMNS)
            for j in range(0, BAND_COLUMNS, 2):
                p = banner.rgb(j, picture_row)
                total += sum(abs(line[3 * j + k] - p[k]) for k in range(3))
                count += 3
        return total / count

    # ---- the meter -----------------------------------------------------------------------
    def meter_bar(self, shot, i):
        """(value pixels, whether the rest of the bar is its dark background) of bar i."""
        x = METER["firstX"] + METER["spacing"] * i
        value = 0
        y = METER["baseY"]
        while y > METER["topY"] and close(self.pixel(shot, x, y), grey(METER["value"]), 2):
            value += 1
            y -= 1
        background = all(close(self.pixel(shot, x, yy), grey(METER["background"]), 2)
                         for yy in range(METER["topY"] + 1, y + 1))
        return value, background


def check_same_as_replay(report, screen, shot, replay, workdir, pictures_dir=None):
    """The window on the screen and the replay tool's window image after its first pass
    agree pixel for pixel wherever neither the view nor the meter is drawn: the skin and
    the lamps, composed by the same code for both. At a larger scale each window pixel is
    a block of screen pixels, every one of them the image's pixel."""
    out = os.path.join(workdir, "replay")
    command = [replay, "--passes", "1", "--dump", "1", "--window", "--out", out]
    if pictures_dir:
        command += ["--pictures", pictures_dir]
    subprocess.run(command, check=True, capture_output=True, timeout=60)
    image = Picture(os.path.join(out, "window-000001.png"))
    s = screen.scale
    differing = compared = 0
    for y in range(WIN_H):
        span = region_span(y)
        if span is None:
            continue
        for x in range(span[0], span[1]):
            in_view = VIEW_X <= x < VIEW_X + VIEW_W and VIEW_Y <= y < VIEW_Y + VIEW_H
            in_meter = in_meter_area(x, y)
            if in_view or in_meter:
                continue
            want = image.rgb(x, y)
            sx, sy = screen.at(x, y)
            for dy in range(s):
                for dx in range(s):
                    compared += 1
                    differing += shot.rgb(sx + dx, sy + dy) != want
    report.check(compared > 20000 * s * s and differing == 0,
                 "skin and lamps on the screen equal the replay tool's window image%s" % (
                     ", each pixel a %d x %d block" % (s, s) if s > 1 else ""),
                 "%d of %d pixels differ" % (differing, compared))


def check_shape(report, screen, shot, where):
    s = screen.scale
    outside_wrong = inside_wrong = 0
    for y in range(WIN_H * s):
        span = region_span(y // s)
        for x in range(WIN_W * s):
            inside = span is not None and span[0] <= x // s < span[1]
            if not inside and not close(shot.rgb(screen.origin[0] + x, screen.origin[1] + y), ROOT_COLOUR, 0):
                outside_wrong += 1
        if span is not None:
            for x in (span[0] * s, span[1] * s - 1):
                if close(shot.rgb(screen.origin[0] + x, screen.origin[1] + y), ROOT_COLOUR, 24):
                    inside_wrong += 1
    report.check(outside_wrong == 0, "%s: every pixel outside the rounded shape shows the root window" % where,
                 "%d do not" % outside_wrong)
    report.check(inside_wrong == 0, "%s: the first and last pixel of each row of the shape are the window's" % where,
                 "%d are not" % inside_wrong)


def main_run(report, session, args, pictures, workdir):
    viewer = Viewer(args.viewer, session.env, workdir, "viewer", args.viewer_options)
    try:
        window = session.find_window(TITLE, timeout=30)
        appeared = time.monotonic()
        if not report.check(window is not None, "a window titled \"Dunmarrow Demo\" appears"):
            return
        screen = Screen(session, window)
        x, y, w, h = session.geometry(window)
        screen.origin = (x, y)
        centred = ((SCREEN_W - WIN_W) // 2, (SCREEN_H - WIN_H) // 2)
        report.check((w, h) == (WIN_W, WIN_H), "the window is 500 x 420", "%d x %d" % (w, h))
        report.check((x, y) == centred, "the window is centred on the screen", "at %d, %d" % (x, y))
        report.check("Icon (32 x 32)" in session.property(window, "_NET_WM_ICON"), "the window has its 32 x 32 icon")

        first = screen.shot_when(lambda s: screen.lamps_are(s, INITIAL_LAMPS), timeout=10)
        if not report.check(first is not None,
                            "the lamps show Day, Half columns and Waves lit, Night and Spotlight dark",
                            "lamps %s" % screen.lamps(session.shot())):
            return
        if args.quick:
            if args.replay:
                check_same_as_replay(report, screen, first, args.replay, workdir, args.pictures)
            check_shape(report, screen, first, "at start")
            report.check(screen.sky_match(first, pictures["skyd"], 0) > SKY_SHOWN,
                         "the view shows the day sky from its first column, at (10, 50)")
            press_escape(report, session, viewer, window)
            return

        # The banners come and go in the first seconds: look at them first.
        early_checks(report, screen, session, pictures, appeared, args)

        if args.replay:
            check_same_as_replay(report, screen, first, args.replay, workdir)
        check_shape(report, screen, first, "at start")
        session.xdotool("mousemove", x + 1, y + 1)
        corner = session.cursor()[2]
        session.xdotool("mousemove", x + WIN_W // 2, y + WIN_H // 2)
        middle = session.cursor()[2]
        report.check(corner == session.root and middle == window,
                     "the pointer in a cut-away corner is over the root window, in the middle over the viewer",
                     "corner %#x, middle %#x, root %#x" % (corner, middle, session.root))

        late = screen.shot_when(
            lambda s: s.taken >= appeared + 9 and min(screen.band_difference(s, b) for b in pictures["banners"]) > 30,
            timeout=max(0.0, appeared + 20 - time.monotonic()))
        report.check(late is not None and late.taken - appeared < 12, "no banner is left about 9 s after the start",
                     "gone %.1f s after the window appeared, mean differences %s" % (
                         late.taken - appeared, ["%.0f" % screen.band_difference(late, b) for b in pictures["banners"]])
                     if late else "still there at 20 s")
        if late is not None and args.screenshot:
            save_window(screen, late, args.screenshot)

        turn_left(report, screen, session, pictures)
        click_night(report, screen, session, pictures)
        not_clicks(report, screen, session)
        uncover(report, screen, session, first)
        drags(report, screen, session)

        press_escape(report, session, viewer, window)
    finally:
        viewer.stop()


def press_escape(report, session, viewer, window):
    session.xdotool("windowfocus", "--sync", window)
    pressed = time.monotonic()
    session.xdotool("keydown", "Escape")
    time.sleep(0.1)
    session.xdotool("keyup", "Escape")
    status = viewer.wait_exit(timeout=10)
    ended = time.monotonic() - pressed
    report.check(status == 0 and ended < 2, "Esc ends the viewer within a pass, with status 0",
                 "status %s after %.2f s" % (status, ended))
    out, err = viewer.output()
    report.check(out == "" and err == "", "the viewer wrote nothing while it ran", repr((out, err))[:200])


def early_checks(report, screen, session, pictures, appeared, args):
    """Screenshots over the first seconds, until both banners and the meter have been seen
    (8.5 s at most): the view, the sky, the banners and the meter."""
    banners = pictures["banners"]
    closest = [None, None]  # (difference, shot) nearest to each banner
    previous = None
    changes = pairs = 0
    sky_steady = True
    meter_read = False
    def done():
        seen = all(c is not None and c[0] < 1 for c in closest)
        return seen and meter_read
    while time.monotonic() < appeared + 8.5 and not done():
        shot = session.shot()
        for k, banner in enumerate(banners):
            d = screen.band_difference(shot, banner)
            if closest[k] is None or d < closest[k][0]:
                closest[k] = (d, shot)
        if previous is not None:
            pairs += 1
            changes += screen.terrain_rows(shot) != screen.terrain_rows(previous)
        previous = shot
        if pairs <= 3:
            share = screen.sky_match(shot, pictures["skyd"], 0)
            sky_steady = sky_steady and share > SKY_SHOWN
        if not meter_read and shot.taken >= appeared + 3.5:
            meter_read = True
            check_meter(report, screen, shot)
    report.check(pairs >= 5 and changes == pairs, "the view changes from each screenshot to the next",
                 "%d of %d" % (changes, pairs))
    report.check(sky_steady, "with no key held the sky stands still at the panorama's first column, at (10, 50)")
    for k, name in enumerate(("first", "second")):
        d, shot = closest[k]
        report.check(d < 6, "the %s banner shows over the band, almost unmixed at its peak" % name,
                     "mean difference %.1f, %.1f s after the start" % (d, shot.taken - appeared))


def check_meter(report, screen, shot):
    bars = [screen.meter_bar(shot, i) for i in range(28)]
    passes = [2 * value for value, _ in bars]
    report.check(all(background for _, background in bars), "every meter bar is drawn over its dark background")
    # After 3.5 s the history holds 1 (the first pass) and then three or four counts.
    report.check(all(40 <= p <= 48 for p in passes[26:]),
                 "the last two meter bars show 40 to 48 passes a second", "bars %s" % passes[22:])
    report.check(all(p == 0 for p in passes[:22]), "the meter's bars before the first second are empty",
                 "bars %s" % passes[:22])


def turn_left(report, screen, session, pictures):
    session.xdotool("windowfocus", "--sync", screen.window)
    sky = pictures["skyd"]
    before, share_before = screen.sky_offset(session.shot(), sky)
    held = session.hold_key("Left", 1.0)  # an interval that holds the whole press
    # The sky stops when the key is up: wait until two screenshots agree.
    settled = []

    def still():
        a = screen.sky_offset(session.shot(), sky)
        time.sleep(0.1)
        b = screen.sky_offset(session.shot(), sky)
        settled[:] = [a]
        return a[0] == b[0] and a[1] > SKY_SHOWN
    wait_for(still, timeout=5)
    after, share_after = settled[0]
    moved = (before - after) % SKY_PERIOD
    steps = moved // TURN_STEP
    report.check(share_before > SKY_SHOWN and share_after > SKY_SHOWN and moved % TURN_STEP == 0 and
                 1 <= steps <= MAX_PASSES_PER_SECOND * held + 2,
                 "holding the left arrow for %.1f s scrolls the sky by whole turns of 9 columns" % held,
                 "panorama column %d -> %d: %d steps" % (before, after, steps))
    screen.sky_column = after


def click_night(report, screen, session, pictures):
    x, y = screen.origin
    session.xdotool("mousemove", x + NIGHT_BUTTON_MIDDLE[0], y + NIGHT_BUTTON_MIDDLE[1])
    session.xdotool("click", 1)
    shot = screen.shot_when(lambda s: screen.lamps_are(s, NIGHT_LAMPS), timeout=5)
    report.check(shot is not None, "after a click on Night the Night lamp is light and the Day lamp dark",
                 "lamps %s" % screen.lamps(session.shot()))
    shot = screen.shot_when(lambda s: screen.sky_match(s, pictures["skyn"], screen.sky_column) > SKY_SHOWN,
                            timeout=5)
    report.check(shot is not None and screen.sky_match(shot, pictures["skyd"], screen.sky_column) < 0.2,
                 "after a click on Night the view shows the night sky")


def not_clicks(report, screen, session):
    """Presses on the Waves button that are no click: each is followed by a click on Half
    columns, whose lamp shows once the viewer has handled everything before it."""
    x, y = screen.origin

    def at_button(middle):
        session.xdotool("mousemove", x + middle[0], y + middle[1])

    def right_click():
        at_button(WAVES_BUTTON_MIDDLE)
        session.xdotool("click", 3)

    def middle_click():
        at_button(WAVES_BUTTON_MIDDLE)
        session.xdotool("click", 2)

    def left_press_released_elsewhere():
        at_button(WAVES_BUTTON_MIDDLE)
        session.xdotool("mousedown", 1)
        session.xdotool("mousemove_relative", "--", 0, 60)
        session.xdotool("mouseup", 1)

    half_columns = True
    for name, press in (("a right click on Waves", right_click), ("a middle click on Waves", middle_click),
                        ("a left press on Waves released below it", left_press_released_elsewhere)):
        press()
        at_button(HALF_COLUMNS_BUTTON_MIDDLE)
        session.xdotool("click", 1)
        half_columns = not half_columns
        lamps = list(NIGHT_LAMPS)
        lamps[3] = LAMP_ON if half_columns else LAMP_OFF
        shot = screen.shot_when(lambda s: screen.lamps_are(s, lamps), timeout=5)
        report.check(shot is not None, "%s is no click; a click on Half columns is" % name,
                     "lamps %s" % screen.lamps(session.shot()))
    at_button(HALF_COLUMNS_BUTTON_MIDDLE)
    session.xdotool("click", 1)
    report.check(screen.shot_when(lambda s: screen.lamps_are(s, NIGHT_LAMPS), timeout=5) is not None,
                 "a second click on Half columns switches it back")


def uncover(report, screen, session, first):
    """Another window over the viewer, then gone: the viewer repaints its skin and lamps
    at once, and the meter with its next update."""
    cover_colour = (0, 255, 0)
    x, y = screen.origin
    cover = session.xlib.cover(x, y, WIN_W, WIN_H, cover_colour)
    covered = screen.shot_when(lambda s: close(screen.pixel(s, 250, 2), cover_colour, 0), timeout=5)
    session.xlib.destroy(cover)
    if not report.check(covered is not None, "another window covers the viewer"):
        return

    def skin_strip(shot):
        """Row 2 of the top strip, left of the meter: skin only."""
        return [screen.pixel(shot, c, 2) for c in range(region_span(2)[0], 420)]
    repainted = screen.shot_when(lambda s: screen.lamps_are(s, NIGHT_LAMPS) and skin_strip(s) == skin_strip(first),
                                 timeout=2)
    report.check(repainted is not None, "uncovered, the viewer repaints its skin and lamps")
    metered = screen.shot_when(lambda s: all(screen.meter_bar(s, i)[1] for i in range(28)), timeout=3)
    report.check(metered is not None and all(screen.meter_bar(metered, i)[0] > 0 for i in range(22, 28)),
                 "the meter is drawn again by its next update")
    if repainted is not None:
        check_shape(report, screen, repainted, "uncovered")


def drags(report, screen, session):
    window = screen.window

    def press_and_move(button, steps, step):
        session.xdotool("mousedown", button)
        for _ in range(steps):
            session.xdotool("mousemove_relative", "--", step[0], step[1])
            time.sleep(0.03)

    def at(position, timeout=5):
        return wait_for(lambda: session.geometry(window)[:2] == position, timeout) or False

    def to_drag_area():
        x, y = screen.locate()
        session.xdotool("mousemove", x + DRAG_START[0], y + DRAG_START[1])
        wait_for(lambda: session.cursor()[:2] == (x + DRAG_START[0], y + DRAG_START[1]), 2)
        return (x, y), session.cursor()[:2]

    # Left drag: 100 right and 50 up, in ten steps.
    start, cursor0 = to_drag_area()
    press_and_move(1, 10, (10, -5))
    session.xdotool("mouseup", 1)
    cursor1 = session.cursor()[:2]
    offset = (cursor1[0] - cursor0[0], cursor1[1] - cursor0[1])
    target = (start[0] + offset[0], start[1] + offset[1])
    report.check(offset == (100, -50) and at(target), "a left drag moves the window by exactly the cursor's offset",
                 "cursor moved %s, window %s -> %s" % (offset, start, session.geometry(window)[:2]))
    screen.locate()
    shot = screen.shot_when(lambda s: screen.lamps_are(s, NIGHT_LAMPS), timeout=5)
    if report.check(shot is not None, "the moved window shows its lamps at its new place"):
        check_shape(report, screen, shot, "after the drag")

    # Right and middle drags leave the window where it is.
    for name, button in (("right", 3), ("middle", 2)):
        start, _ = to_drag_area()
        press_and_move(button, 8, (-10, 6))
        session.xdotool("mouseup", button)
        # Give the viewer time for many passes, then look again.
        time.sleep(0.5)
        report.check(session.geometry(window)[:2] == start, "a %s drag does not move the window" % name,
                     "%s -> %s" % (start, session.geometry(window)[:2]))

    # A right press during a left drag stops the window; after its release the window
    # follows the cursor again with the first press's offset.
    start, cursor0 = to_drag_area()
    press_and_move(1, 4, (-10, 0))
    moved = (start[0] - 40, start[1])
    following = at(moved)
    session.xdotool("mousedown", 3)
    for _ in range(4):
        session.xdotool("mousemove_relative", "--", 0, 10)
        time.sleep(0.03)
    time.sleep(0.5)
    stopped = session.geometry(window)[:2] == moved
    session.xdotool("mouseup", 3)
    session.xdotool("mousemove_relative", "--", 1, 0)
    cursor1 = session.cursor()[:2]
    session.xdotool("mouseup", 1)
    jumped = at((start[0] + cursor1[0] - cursor0[0], start[1] + cursor1[1] - cursor0[1]))
    report.check(following and stopped and jumped,
                 "a right press during a left drag stops the window; after its release it jumps back to the cursor",
                 "following %s, stopped %s, jumped %s" % (following, stopped, jumped))


def save_window(screen, shot, path):
    """The window from a screenshot, as an RGBA PNG whose cut-away corners are clear."""
    rgba = bytearray()
    for y in range(WIN_H):
        span = region_span(y)
        for x in range(WIN_W):
            inside = span is not None and span[0] <= x < span[1]
            rgba += bytes(screen.pixel(shot, x, y)) + (b"\xff" if inside else b"\0")
    write_png(path, WIN_W, WIN_H, bytes(rgba))
    print("saved the window at %s" % path)


def ending_runs(report, session, args, workdir):
    """A close request and SIGTERM each end the viewer with status 0."""
    def request_close(viewer, window):
        session.xlib.request_close(window)

    def terminate(viewer, window):
        viewer.process.send_signal(signal.SIGTERM)

    for name, end in (("a close request from the window manager", request_close), ("SIGTERM", terminate)):
        viewer = Viewer(args.viewer, session.env, workdir, "viewer-" + end.__name__)
        try:
            window = session.find_window(TITLE, timeout=30)
            if not report.check(window is not None, "the window appears again"):
                continue
            screen = Screen(session, window)
            screen.locate()
            screen.shot_when(lambda s: screen.lamps_are(s, INITIAL_LAMPS), timeout=10)
            end(viewer, window)
            status = viewer.wait_exit(timeout=10)
            report.check(status == 0, "%s ends the viewer with status 0" % name, "status %s" % status)
        finally:
            viewer.stop()


def no_display_runs(report, session, args, workdir):
    refused = os.path.join(workdir, "no-cookie")
    open(refused, "wb").close()
    cases = [
        ("DISPLAY is not set", {k: v for k, v in session.env.items() if k != "DISPLAY"}),
        ("the X server refuses the connection", dict(session.env, XAUTHORITY=refused)),
    ]
    for name, env in cases:
        started = time.monotonic()
        done = subprocess.run([args.viewer], cwd=workdir, env=env, capture_output=True, text=True, timeout=30)
        lines = done.stderr.splitlines()
        report.check(done.returncode == 1 and len(lines) == 1 and "no display" in lines[0] and done.stdout == "",
                     "when %s the viewer says so in one line and exits with status 1" % name,
                     "status %d after %.1f s, stderr %r" % (done.returncode, time.monotonic() - started, done.stderr))
    report.check(session.visible_windows(TITLE) == [], "no viewer window was shown by those runs")


def picture_fault_run(report, session, args, workdir):
    """A folder with the viewer and all its pictures but the second banner."""
    folder = os.path.join(workdir, "missing-banner")
    os.makedirs(folder)
    here = os.path.dirname(os.path.realpath(args.viewer))
    shutil.copy2(os.path.realpath(args.viewer), folder)
    for name in PICTURE_NAMES:
        if name != "banner2.jpg":
            shutil.copy2(os.path.join(here, name), folder)
    viewer = Viewer(os.path.join(folder, os.path.basename(os.path.realpath(args.viewer))), session.env, workdir,
                    "viewer-fault")
    try:
        box = session.find_top_level("Dunmarrow", timeout=30)
        report.check(box is not None, "a missing picture is reported in a message box")
        if box is not None:
            x, y, width, height = session.geometry(box)
            shot = wait_for(lambda: dark_pixels(session.shot(), x, y, width, height) > 200 or None, 10)
            report.check(shot is not None, "the box shows its text")
        _, err = viewer.output()
        lines = err.splitlines()
        report.check(len(lines) == 1 and "banner2.jpg" in lines[0], "and in one line on stderr", repr(err))
        report.check(session.visible_windows(TITLE) == [], "the viewer's window is not shown")
        if box is not None:
            session.xdotool("windowfocus", "--sync", box)
            session.xdotool("key", "Return")
        status = viewer.wait_exit(timeout=10)
        report.check(status == 1, "once the box is dismissed the viewer exits with status 1", "status %s" % status)
    finally:
        viewer.stop()


def dark_pixels(shot, x, y, width, height):
    """How many pixels of the rectangle are dark (text on a box's light ground)."""
    return sum(1 for row in range(y, y + height) for px in range(x, x + width)
               if (shot.rgb(px, row) or (255, 255, 255)) < (80, 80, 80))


def unfit_picture_run(report, session, args, workdir):
    """--pictures names a folder, far down a long path, whose height map is not square:
    the fault names that folder in one line, the box shows it wrapped to fit the screen,
    and SIGTERM ends the viewer with status 1 within a second, the box with it."""
    here = os.path.dirname(os.path.realpath(args.viewer))
    folder = os.path.join(workdir, "worlds of my own", "made on a long winter evening", "with a folder name",
                          "that goes on and on", "unfit")
    os.makedirs(folder)
    for name in PICTURE_NAMES:
        shutil.copy2(os.path.join(here, name), folder)
    shutil.copy2(os.path.join(here, "interface.jpg"), os.path.join(folder, "altitude.jpg"))  # 500 x 420
    viewer = Viewer(args.viewer, session.env, workdir, "viewer-unfit", ["--pictures", folder])
    try:
        box = session.find_top_level("Dunmarrow", timeout=30)
        report.check(box is not None, "an unfit picture in the --pictures folder is reported in a message box")
        lines = viewer.output()[1].splitlines()
        report.check(len(lines) == 1 and lines[0].startswith("Dunmarrow cannot start: altitude.jpg (in %s): " % folder),
                     "and in one line on stderr that names the folder", repr(lines))
        if box is not None:
            _, _, width, _ = session.geometry(box)
            report.check(width <= 700, "the box wraps the message to a readable width", "%d pixels wide" % width)
        sent = time.monotonic()
        viewer.process.send_signal(signal.SIGTERM)
        status = viewer.wait_exit(timeout=10)
        took = time.monotonic() - sent
        report.check(status == 1 and took < 1, "SIGTERM while the box is open ends the viewer with status 1 within a second",
                     "status %s after %.2f s" % (status, took))
        gone = wait_for(lambda: session.find_top_level("Dunmarrow", timeout=0) is None, 3)
        report.check(gone, "and the box goes with it")
    finally:
        viewer.stop()


def slow_world(here, folder):
    """The bundled pictures, but for a skin and two skies that take most of a second each
    to decode: one random 8 x 8 block tiled over 8192 x 480, arithmetic-coded in 44 scans
    of successive approximation (cjpeg, from libjpeg-turbo-progs), within the bound."""
    os.makedirs(folder)
    for name in PICTURE_NAMES:
        shutil.copy2(os.path.join(here, name), folder)
    block = bytes((i * 151 + 17) * 73 % 251 for i in range(8 * 24))
    ppm = os.path.join(folder, "tiles.ppm")
    with open(ppm, "wb") as out:
        out.write(b"P6\n8192 480\n255\n")
        out.write(b"".join(block[(y % 8) * 24:(y % 8 + 1) * 24] * 1024 for y in range(480)))
    scans = ["0,1,2: 0 0 0 10;"] + ["0,1,2: 0 0 %d %d;" % (k + 1, k) for k in range(9, -1, -1)]
    for c in range(3):
        scans += ["%d: 1 63 0 10;" % c] + ["%d: 1 63 %d %d;" % (c, k + 1, k) for k in range(9, -1, -1)]
    script = os.path.join(folder, "scans.txt")
    with open(script, "w") as out:
        out.write("\n".join(scans) + "\n")
    slow = os.path.join(folder, "skyd.jpg")
    subprocess.run(["cjpeg", "-arithmetic", "-quality", "100", "-sample", "1x1", "-scans", script, "-outfile", slow,
                    ppm], check=True)
    for name in ("interface.jpg", "skyn.jpg"):
        shutil.copy2(slow, os.path.join(folder, name))


def signals_during_start_runs(report, session, args, workdir):
    """Each signal that asks a program to end, sent while the viewer decodes its pictures,
    ends it within half a second with status 1."""
    folder = os.path.join(workdir, "slow")
    slow_world(os.path.dirname(os.path.realpath(args.viewer)), folder)
    for sent_signal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(sent_signal).name
        viewer = Viewer(args.viewer, session.env, workdir, "viewer-" + name, ["--pictures", folder])
        try:
            time.sleep(0.8)
            starting = viewer.process.poll() is None and session.visible_windows(TITLE) == []
            sent = time.monotonic()
            viewer.process.send_signal(sent_signal)
            status = viewer.wait_exit(timeout=20)
            took = time.monotonic() - sent
            report.check(starting, "the viewer is still starting when %s is sent" % name)
            report.check(status == 1 and took < 0.5,
                         "%s during the start ends the viewer within half a second with status 1" % name,
                         "status %s after %.2f s" % (status, took))
        finally:
            viewer.stop()
    report.check(session.visible_windows(TITLE) == [], "no viewer window was shown by those runs")


def command_line_runs(report, session, args, workdir):
    def run(*words):
        return subprocess.run([args.viewer, *words], cwd=workdir, env=session.env, capture_output=True, text=True,
                              timeout=30)

    done = run("--help")
    report.check(done.returncode == 0 and done.stdout.startswith("Usage: dunmarrow ") and "--scale N" in done.stdout
                 and done.stderr == "", "--help prints the usage on stdout, status 0", repr(done.stdout[:80]))
    done = run("--version")
    report.check(done.returncode == 0 and re.fullmatch(r"dunmarrow \d+\.\d+\.\d+\n", done.stdout) is not None
                 and done.stderr == "", "--version prints one line on stdout, status 0", repr(done.stdout))
    for words in (["--bogus"], ["flight"], ["--scale", "5"], ["--low-cpu", "--pictures"]):
        done = run(*words)
        first, _, rest = done.stderr.partition("\n")
        report.check(done.returncode == 2 and first.startswith("dunmarrow: ") and rest.startswith("Usage: dunmarrow ")
                     and done.stdout == "", "`dunmarrow %s` is refused with one line and the usage, status 2" %
                     " ".join(words), "status %d, %r" % (done.returncode, first))
    report.check(session.visible_windows(TITLE) == [], "no viewer window was shown by those runs")


def scale_refused(report, session, args, workdir, scale, largest):
    """--scale `scale` is refused on this screen, naming `largest`."""
    done = subprocess.run([args.viewer, "--scale", str(scale)], cwd=workdir, env=session.env, capture_output=True,
                          text=True, timeout=30)
    lines = done.stderr.splitlines()
    report.check(done.returncode == 2 and len(lines) == 1 and lines[0].startswith("dunmarrow: --scale %d " % scale)
                 and lines[0].endswith("the largest scale that fits is %d" % largest) and done.stdout == "",
                 "--scale %d is refused with one line naming %d, the largest that fits, status 2" % (scale, largest),
                 "status %d, %r" % (done.returncode, done.stderr))
    report.check(session.visible_windows(TITLE) == [], "no viewer window was shown by that run")


def scale_fit_run(report, session, args, workdir, scale, screen_size):
    """--scale fit opens the window at `scale`, centred."""
    viewer = Viewer(args.viewer, session.env, workdir, "viewer-fit", ["--scale", "fit"])
    try:
        window = session.find_window(TITLE, timeout=30)
        if not report.check(window is not None, "with --scale fit the window appears"):
            return
        x, y, w, h = session.geometry(window)
        sw, sh = screen_size
        report.check((w, h) == (WIN_W * scale, WIN_H * scale) and (x, y) == ((sw - w) // 2, (sh - h) // 2),
                     "--scale fit on a %d x %d screen opens the window at scale %d, centred" % (sw, sh, scale),
                     "%d x %d at %d, %d" % (w, h, x, y))
        press_escape(report, session, viewer, window)
    finally:
        viewer.stop()


def read_bmp_view(path):
    """The 480 x 360 view of a replay frame dump (a bottom-up 24-bit BMP) as RGB rows top-down."""
    with open(path, "rb") as f:
        data = f.read()
    start = int.from_bytes(data[10:14], "little")
    rows = []
    for y in range(VIEW_H):
        bgr = data[start + (VIEW_H - 1 - y) * VIEW_W * 3:start + (VIEW_H - y) * VIEW_W * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return rows


def picture_key_run(report, session, args, workdir):
    """F12 during the flight keeps the window as a PNG: the replay tool's window image of
    the pass the key landed on."""
    pictures = os.path.join(workdir, "kept pictures")
    os.makedirs(pictures)
    env = dict(session.env, XDG_PICTURES_DIR=pictures)
    launched = time.monotonic()
    viewer = Viewer(args.viewer, env, workdir, "viewer-f12")
    try:
        window = session.find_window(TITLE, timeout=30)
        if not report.check(window is not None, "the window appears for the picture key"):
            return
        screen = Screen(session, window)
        screen.locate()
        screen.shot_when(lambda s: screen.lamps_are(s, INITIAL_LAMPS), timeout=10)
        session.xdotool("windowfocus", "--sync", window)
        session.hold_key("F12", 0.1)
        pressed = time.monotonic()
        kept = wait_for(lambda: os.listdir(pictures), 5)
        out, err = viewer.output()
        path = os.path.join(pictures, kept[0]) if len(kept) == 1 else None
        report.check(path is not None and re.fullmatch(r"dunmarrow-\d{4}(-\d\d){5}\.png", kept[0]) is not None
                     and out == path + "\n" and err == "",
                     "F12 writes one PNG named by the date and time into $XDG_PICTURES_DIR and prints its path",
                     "files %s, stdout %r, stderr %r" % (kept, out, err))
        # The folder becomes a file: the next picture cannot be written.
        os.rename(pictures, pictures + " (first)")
        open(pictures, "wb").close()
        session.hold_key("F12", 0.1)
        wait_for(lambda: viewer.output()[1], 5)
        out, err = viewer.output()
        lines = err.splitlines()
        report.check(len(lines) == 1 and lines[0].startswith("dunmarrow: no picture kept: cannot write " + pictures)
                     and viewer.process.poll() is None,
                     "a picture that cannot be written is one line on stderr, and the flight goes on", repr(err))
        session.xdotool("windowfocus", "--sync", window)
        session.hold_key("Escape", 0.1)
        status = viewer.wait_exit(timeout=10)
        report.check(status == 0, "Esc still ends that flight with status 0", "status %s" % status)
        if path is None or not args.replay:
            return
        picture = Picture(os.path.join(pictures + " (first)", kept[0]))

        # The pass the key landed on: the frame whose view the picture shows. No pass
        # begins more often than every 21 ms.
        latest = int((pressed - launched) / 0.021) + 2
        frames = os.path.join(workdir, "f12-frames")
        subprocess.run([args.replay, "--passes", str(latest), "--dump", "1-%d" % latest, "--out", frames],
                       check=True, capture_output=True, timeout=120)
        view = [picture.data[((VIEW_Y + y) * WIN_W + VIEW_X) * 3:((VIEW_Y + y) * WIN_W + VIEW_X + VIEW_W) * 3]
                for y in range(VIEW_H)]
        digits = max(6, len(str(latest)))
        matches = [p for p in range(1, latest + 1)
                   if read_bmp_view(os.path.join(frames, "frame-%0*d.bmp" % (digits, p))) == view]
        shutil.rmtree(frames)
        if not report.check(len(matches) == 1, "the picture's view is the frame of exactly one pass",
                            "passes %s of 1 to %d" % (matches, latest)):
            return
        out_dir = os.path.join(workdir, "f12-window")
        subprocess.run([args.replay, "--passes", str(matches[0]), "--window", "--out", out_dir], check=True,
                       capture_output=True, timeout=60)
        image = Picture(os.path.join(out_dir, "window-%0*d.png" % (digits, matches[0])))
        differing = compared = 0
        for y in range(WIN_H):
            span = region_span(y)
            if span is None:
                continue
            for x in range(span[0], span[1]):
                if in_meter_area(x, y):
                    continue  # the meter
                compared += 1
                differing += picture.rgb(x, y) != image.rgb(x, y)
        report.check(differing == 0, "and the whole picture is the replay tool's window image of that pass (pass %d)"
                     % matches[0], "%d of %d pixels differ" % (differing, compared))
    finally:
        viewer.stop()


def scaled_run(report, args, workdir):
    """The viewer at --scale 2, with the low-cpu wait, on a screen it fits on."""
    screen_w, screen_h, scale = 1280, 1024, 2
    folder = os.path.join(workdir, "scaled")
    os.makedirs(folder)
    session = XSession(folder, ROOT_COLOUR, size=(screen_w, screen_h))
    viewer = Viewer(args.viewer, session.env, folder, "viewer-scaled", ["--scale", str(scale), "--low-cpu"])
    try:
        window = session.find_window(TITLE, timeout=30)
        if not report.check(window is not None, "at scale 2 the window appears"):
            return
        screen = Screen(session, window, scale)
        x, y, w, h = session.geometry(window)
        screen.origin = (x, y)
        report.check((w, h) == (WIN_W * scale, WIN_H * scale), "at scale 2 the window is 1000 x 840", "%d x %d" % (w, h))
        report.check((x, y) == ((screen_w - w) // 2, (screen_h - h) // 2), "and centred", "at %d, %d" % (x, y))
        first = screen.shot_when(lambda s: screen.lamps_are(s, INITIAL_LAMPS), timeout=10)
        if not report.check(first is not None, "at scale 2 the lamps start as laid out"):
            return
        check_shape(report, screen, first, "at scale 2")
        if args.replay:
            check_same_as_replay(report, screen, first, args.replay, folder)

        session.xdotool("mousemove", *screen.at(*NIGHT_BUTTON_MIDDLE))
        session.xdotool("click", 1)
        report.check(screen.shot_when(lambda s: screen.lamps_are(s, NIGHT_LAMPS), timeout=5) is not None,
                     "at scale 2 a click on Night lights the Night lamp and darkens the Day lamp",
                     "lamps %s" % screen.lamps(session.shot()))

        session.xdotool("mousemove", *screen.at(*DRAG_START))
        wait_for(lambda: session.cursor()[:2] == screen.at(*DRAG_START), 2)
        cursor0 = session.cursor()[:2]
        session.xdotool("mousedown", 1)
        for _ in range(10):
            session.xdotool("mousemove_relative", "--", 10, -5)
            time.sleep(0.03)
        session.xdotool("mouseup", 1)
        cursor1 = session.cursor()[:2]
        offset = (cursor1[0] - cursor0[0], cursor1[1] - cursor0[1])
        target = (x + offset[0], y + offset[1])
        moved = wait_for(lambda: session.geometry(window)[:2] == target, 5)
        report.check(offset == (100, -50) and moved, "at scale 2 a left drag moves the window by the cursor's offset",
                     "cursor moved %s, window %s -> %s" % (offset, (x, y), session.geometry(window)[:2]))
        press_escape(report, session, viewer, window)
    finally:
        viewer.stop()
    try:
        scale_refused(report, session, args, folder, 3, 2)
        scale_fit_run(report, session, args, folder, 2, (screen_w, screen_h))
    finally:
        session.close()


PICTURE_NAMES = []  # from the world's facts (main)


def main():
    global PICTURE_NAMES, SKY_PERIOD
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--viewer", required=True, help="the dunmarrow executable, with its pictures beside it")
    parser.add_argument("--artifacts", help="folder for the screenshots and logs of a failed run")
    parser.add_argument("--replay", help="the replay tool, to compare its window image with the screen")
    parser.add_argument("--quick", action="store_true",
                        help="only: the window appears, shows its pictures, and Esc ends it (checks 1, 2, 3 and 9)")
    parser.add_argument("--screenshot", help="also save the window as this PNG, as it is 9 s after the start")
    parser.add_argument("--pictures", help="a folder of pictures, handed to the viewer with --pictures")
    parser.add_argument("--no-core-fonts", action="store_true",
                        help="an X server without core fonts: the fault boxes are the viewer's own")
    parser.add_argument("--facts", help="the build's dunmarrow-facts.json (default: the one beside the viewer)")
    args = parser.parse_args()
    facts = world_facts.load(args.facts or args.viewer)
    PICTURE_NAMES = facts["pictureNames"]
    SKY_PERIOD = facts["sky"]["width"]
    args.viewer = os.path.abspath(args.viewer)
    args.viewer_options = ["--pictures", os.path.abspath(args.pictures)] if args.pictures else []
    # The viewer's folder is that of its executable, wherever a link to it lies.
    here = os.path.abspath(args.pictures) if args.pictures else os.path.dirname(os.path.realpath(args.viewer))
    missing = [n for n in PICTURE_NAMES if not os.path.exists(os.path.join(here, n))]
    if missing:
        print("FAIL: the pictures %s are not beside %s" % (" ".join(missing), args.viewer))
        return 1

    # A test runner that gives up on the test sends SIGTERM: end through the cleanup, so
    # that neither the X server nor a viewer outlives the test.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    report = Report()
    workdir = tempfile.mkdtemp(prefix="dunmarrow-e2e-")
    session = None
    started = time.monotonic()
    try:
        pictures = {
            "skyd": Picture(os.path.join(here, "skyd.jpg")),
            "skyn": Picture(os.path.join(here, "skyn.jpg")),
            "banners": [Picture(os.path.join(here, "banner1.jpg")), Picture(os.path.join(here, "banner2.jpg"))],
        }
        session = XSession(workdir, ROOT_COLOUR, core_fonts=not args.no_core_fonts)
        print("X server %s" % session.display, flush=True)
        if args.no_core_fonts:
            # The fonts SDL's message box asks for.
            fonts = subprocess.run(["xlsfonts", "-fn", "-*-*-medium-r-normal--*-120-*-*-*-*-iso8859-1"],
                                   env=session.env, capture_output=True, text=True).stdout.split()
            report.check(fonts == [], "the X server has no core fonts for SDL's message box", " ".join(fonts[:3]))
        root_shot = session.shot()
        report.check(root_shot.data == bytes(ROOT_COLOUR) * (SCREEN_W * SCREEN_H),
                     "the empty screen shows the root window's colour")
        main_run(report, session, args, pictures, workdir)
        if not args.quick:
            ending_runs(report, session, args, workdir)
            no_display_runs(report, session, args, workdir)
            picture_fault_run(report, session, args, workdir)
            unfit_picture_run(report, session, args, workdir)
            signals_during_start_runs(report, session, args, workdir)
            command_line_runs(report, session, args, workdir)
            scale_refused(report, session, args, workdir, 2, 1)
            scale_fit_run(report, session, args, workdir, 1, (SCREEN_W, SCREEN_H))
            picture_key_run(report, session, args, workdir)
        session.check_alive("at the end")
        if not args.quick:
            scaled_run(report, args, workdir)
    except Failure as failure:
        report.check(False, str(failure))
    finally:
        if session is not None:
            if report.failures and args.artifacts:
                try:
                    session.shot().save(os.path.join(workdir, "last-screen.ppm"))
                except Exception:  # the server may be gone; the logs still help
                    pass
            session.close()
        if report.failures and args.artifacts:
            shutil.rmtree(args.artifacts, ignore_errors=True)
            shutil.copytree(workdir, args.artifacts)
            print("logs and the last screen: %s" % args.artifacts)
        shutil.rmtree(workdir, ignore_errors=True)
    print("%s after %.1f s" % ("FAILED: %d checks" % len(report.failures) if report.failures else "passed",
                               time.monotonic() - started))
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
