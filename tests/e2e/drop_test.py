#!/usr/bin/env python3
"""Worlds dropped on the viewer's window under a private Xvfb: the test is the drag and
drop source (the XDND protocol, through python3-xlib), as a file manager would be.

  1. An unfit folder (no skyn.jpg, a height map that is not square): a message box names
     both faults, the viewer goes on flying its own world, and once the box is closed the
     window is as before.
  2. The seven files of a folder with another skin, one spelt as a camera would
     ("Altitude.JPG"): the flight starts again on them, with the new skin, the window
     where it was.
  3. An unfit drop again, and SIGTERM while the viewer shows its box: the box goes, and
     the viewer ends as on a close request, with status 0.
  4. A world that takes seconds to load (its skin and skies slow to decode): while it
     loads, the window keeps flying (its view changes from one screenshot to the next)
     and answers: a click on Night lights its lamp, and Esc ends the viewer within half a
     second, with status 0. In other runs SIGTERM and a close request do the same.
  5. The slow world dropped, and another dropped while it loads: the other is flown, and
     the slow one never is.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import world_facts  # noqa: E402
from xsession import Failure, Report, XSession, wait_for  # noqa: E402
import window_test  # noqa: E402
from window_test import LAMP_ON, LAMP_PIXELS, NIGHT_BUTTON_MIDDLE, VIEW_H, VIEW_W, VIEW_X, VIEW_Y  # noqa: E402

try:
    from Xlib import X, Xatom, display  # python3-xlib (scripts/packages/e2e.txt)
    from Xlib.protocol import event
except ImportError:
    # A Python of its own on the machine (pyenv, a virtual environment) does not see
    # Debian's packages; python3-xlib is pure Python and serves any Python 3.
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, Xatom, display  # noqa: E402
    from Xlib.protocol import event  # noqa: E402

TITLE = "^Dunmarrow Demo$"
XDND_VERSION = 5


class DragSource:
    """The source side of an XDND drop of a list of paths onto a window."""

    def __init__(self, session):
        # python3-xlib looks for an entry of the local host's own name, not the wildcard
        # entry the session's authority holds: one with the same cookie is written for it.
        with open(session.authority, "rb") as f:
            entry = f.read()
        fields, at = [], 2
        for _ in range(4):
            (n,) = struct.unpack(">H", entry[at:at + 2])
            fields.append(entry[at + 2:at + 2 + n])
            at += 2 + n
        host = socket.gethostname().encode()
        own = os.path.join(session.workdir, "xauthority-xlib")
        with open(own, "wb") as f:
            f.write(struct.pack(">H", 256))  # FamilyLocal
            for data in (host, b"", fields[2], fields[3]):
                f.write(struct.pack(">H", len(data)) + data)
        os.environ["XAUTHORITY"] = own
        self.d = display.Display(session.display)
        os.environ["XAUTHORITY"] = session.authority
        self.root = self.d.screen().root
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atom = {name: self.d.intern_atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
            "XdndActionCopy", "XdndLeave", "text/uri-list")}

    def close(self):
        self.d.close()

    def send(self, target, kind, data):
        message = event.ClientMessage(window=target, client_type=self.atom[kind], data=(32, data))
        target.send_event(message, event_mask=0)
        self.d.flush()

    def next_event(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.d.pending_events():
                return self.d.next_event()
            time.sleep(0.01)
        return None

    def drop(self, target_id, x, y, paths, timeout=10):
        """Drops `paths` on the window at (x, y) of the screen; returns whether the target
        took them and said it was finished."""
        target = self.d.create_resource_object("window", target_id)
        aware = target.get_full_property(self.atom["XdndAware"], X.AnyPropertyType)
        if aware is None:
            raise Failure("the viewer's window does not take drops (no XdndAware)")
        uris = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()
        self.window.set_selection_owner(self.atom["XdndSelection"], X.CurrentTime)
        self.send(target, "XdndEnter", [self.window.id, XDND_VERSION << 24, self.atom["text/uri-list"], 0, 0])
        self.send(target, "XdndPosition", [self.window.id, 0, (x << 16) | y, X.CurrentTime,
                                           self.atom["XdndActionCopy"]])
        dropped = False
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            e = self.next_event(deadline - time.monotonic())
            if e is None:
                break
            if e.type == X.ClientMessage and e.client_type == self.atom["XdndStatus"] and not dropped:
                if not e.data[1][1] & 1:
                    self.send(target, "XdndLeave", [self.window.id, 0, 0, 0, 0])
                    return False
                self.send(target, "XdndDrop", [self.window.id, 0, X.CurrentTime, 0, 0])
                dropped = True
            elif e.type == X.SelectionRequest:
                requestor = e.requestor
                if e.target == self.atom["text/uri-list"]:
                    requestor.change_property(e.property, e.target, 8, uris)
                    prop = e.property
                else:
                    prop = X.NONE
                notify = event.SelectionNotify(time=e.time, requestor=requestor, selection=e.selection,
                                               target=e.target, property=prop)
                requestor.send_event(notify, event_mask=0)
                self.d.flush()
            elif e.type == X.ClientMessage and e.client_type == self.atom["XdndFinished"]:
                return True
        return False


def find_box(session, known, timeout):
    """A viewable top-level window that is none of `known`: the message box. (Its title
    cannot always be read: SDL's box sometimes labels it in an encoding Xlib does not
    know, and then it has no name to look for.)"""
    def look():
        for match in re.finditer(r"^\s*(0x[0-9a-f]+) ", session.run("xwininfo", "-root", "-children"), re.M):
            window = int(match.group(1), 16)
            if window in known:
                continue
            try:
                if "Map State: IsViewable" in session.run("xwininfo", "-id", str(window)):
                    return window
            except Failure:  # gone since the list was taken
                pass
        return None
    return wait_for(look, timeout, interval=0.1)


def skin_pixel(session, window):
    """A pixel of the skin, left of the view, as the screen shows it."""
    x, y, _, _ = session.geometry(window)
    return session.shot().rgb(x + 4, y + 200)


def view_row(shot, window_at, row):
    x, y = window_at
    return [shot.rgb(x + VIEW_X + k, y + VIEW_Y + row) for k in range(0, VIEW_W, 4)]


def ends_within(viewer, action, timeout=10):
    """Runs `action`, then waits for the viewer to end: its status and the seconds from just
    after the action to the end."""
    action()
    sent = time.monotonic()
    try:
        status = viewer.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        status = None
    return status, time.monotonic() - sent


def slow_drop_runs(report, session, source, viewer_path, workdir, slow, other):
    """Parts 4 and 5: a world that loads for seconds, dropped on a freshly started viewer."""
    def start(name):
        err = open(os.path.join(workdir, name + ".stderr"), "wb")
        viewer = subprocess.Popen([viewer_path], cwd=workdir, env=session.env, stderr=err)
        err.close()
        window = session.find_window(TITLE, timeout=30)
        if window is None:
            raise Failure("the viewer's window did not appear (%s)" % name)
        time.sleep(0.5)
        at = session.geometry(window)[:2]
        took = source.drop(window, at[0] + 250, at[1] + 200, [slow])
        report.check(took, "the window takes the slow world (%s)" % name)
        return viewer, window, at

    def told(name):
        with open(os.path.join(workdir, name + ".stderr")) as err:
            return [line for line in err.read().splitlines() if "dropped world" in line]

    # 4. While it loads: frames, a button, Esc.
    viewer, window, at = start("slow-esc")
    try:
        before = skin_pixel(session, window)
        first = session.shot()
        time.sleep(0.3)
        second = session.shot()
        report.check(view_row(first, at, VIEW_H // 2) != view_row(second, at, VIEW_H // 2),
                     "the window keeps flying while the dropped world loads")
        session.xdotool("mousemove", at[0] + NIGHT_BUTTON_MIDDLE[0], at[1] + NIGHT_BUTTON_MIDDLE[1], "click", "1")
        lamp = LAMP_PIXELS[1]
        lit = wait_for(lambda: abs(session.shot().rgb(at[0] + lamp[0], at[1] + lamp[1])[0] - LAMP_ON) <= 2, 2)
        report.check(bool(lit), "a click on Night lights its lamp while the dropped world loads")
        report.check(skin_pixel(session, window) == before, "the world is still loading", "%s" % (before,))
        status, took = ends_within(viewer, lambda: session.xdotool("keydown", "Escape"))
        session.xdotool("keyup", "Escape")
        report.check(status == 0 and took < 0.5, "Esc during the load ends the viewer within half a second, status 0",
                     "status %s after %.2f s" % (status, took))
    finally:
        if viewer.poll() is None:
            viewer.kill()
            viewer.wait()

    # SIGTERM and a close request during the load.
    for name, ask in (("SIGTERM", lambda v, w: v.send_signal(signal.SIGTERM)),
                      ("a close request", lambda v, w: session.xlib.request_close(w))):
        viewer, window, at = start("slow-" + name.replace(" ", "-"))
        try:
            time.sleep(0.5)
            still = viewer.poll() is None and told("slow-" + name.replace(" ", "-")) == []
            status, took = ends_within(viewer, lambda: ask(viewer, window))
            report.check(still and status == 0 and took < 0.5,
                         "%s during the load ends the viewer within half a second, status 0" % name,
                         "status %s after %.2f s" % (status, took))
        finally:
            if viewer.poll() is None:
                viewer.kill()
                viewer.wait()

    # 5. Another world dropped while the slow one loads.
    viewer, window, at = start("slow-replaced")
    try:
        before = skin_pixel(session, window)
        files = [os.path.join(other, n) for n in sorted(os.listdir(other))]
        took = source.drop(window, at[0] + 250, at[1] + 200, files)
        report.check(took, "the window takes another world while the slow one loads")
        expected = tuple(255 - c for c in before)
        near = lambda: max(abs(a - b) for a, b in zip(skin_pixel(session, window), expected)) <= 8  # noqa: E731
        report.check(bool(wait_for(near, 10)), "the other world is flown",
                     "%s, expected about %s" % (skin_pixel(session, window), expected))
        time.sleep(6)  # longer than the slow world takes to load
        report.check(near() and viewer.poll() is None, "and the slow world never takes its place",
                     "%s" % (skin_pixel(session, window),))
        report.check(told("slow-replaced") == [], "nothing is told of either")
        status, _ = ends_within(viewer, lambda: viewer.send_signal(signal.SIGTERM))
        report.check(status == 0, "the viewer ends on SIGTERM", "status %s" % status)
    finally:
        if viewer.poll() is None:
            viewer.kill()
            viewer.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--viewer", required=True, help="the dunmarrow executable, with its pictures beside it")
    args = parser.parse_args()
    viewer_path = os.path.abspath(args.viewer)
    here = os.path.dirname(os.path.realpath(viewer_path))
    picture_names = world_facts.load(viewer_path)["pictureNames"]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped by SIGTERM"))
    report = Report()
    workdir = tempfile.mkdtemp(prefix="dunmarrow-drop-")
    session = source = viewer = None
    try:
        unfit = os.path.join(workdir, "unfit world")
        other = os.path.join(workdir, "another world")
        for folder in (unfit, other):
            os.makedirs(folder)
            for name in picture_names:
                shutil.copy2(os.path.join(here, name), folder)
        os.remove(os.path.join(unfit, "skyn.jpg"))
        shutil.copy2(os.path.join(here, "interface.jpg"), os.path.join(unfit, "altitude.jpg"))  # 500 x 420
        os.rename(os.path.join(other, "altitude.jpg"), os.path.join(other, "Altitude.JPG"))
        # Another skin: the default one in negative.
        subprocess.run(["convert", os.path.join(here, "interface.jpg"), "-negate", "-quality", "100",
                        os.path.join(other, "interface.jpg")], check=True)

        session = XSession(workdir, (20, 80, 40))
        source = DragSource(session)
        err_path = os.path.join(workdir, "viewer.stderr")
        with open(err_path, "wb") as err:
            viewer = subprocess.Popen([viewer_path], cwd=workdir, env=session.env, stderr=err)
        window = session.find_window(TITLE, timeout=30)
        if window is None:
            raise Failure("the viewer's window did not appear")
        time.sleep(1)
        known = {window, source.window.id}
        wx, wy, _, _ = session.geometry(window)
        before = skin_pixel(session, window)

        # 1. The unfit folder.
        took = source.drop(window, wx + 250, wy + 200, [unfit])
        report.check(took, "the window takes the dropped folder")
        box = find_box(session, known, timeout=20)
        report.check(box is not None, "an unfit world is refused in a message box")
        with open(err_path) as err:
            lines = [line for line in err.read().splitlines() if "dropped world" in line]
        report.check(len(lines) == 2 and "altitude.jpg" in lines[0] and "skyn.jpg" in lines[1],
                     "every fault is told, one line each", repr(lines))
        report.check(viewer.poll() is None, "the viewer goes on")
        if box is not None:
            session.xdotool("windowfocus", "--sync", box)
            session.xdotool("key", "Return")
            wait_for(lambda: find_box(session, known, timeout=0) is None, 5)
        time.sleep(0.5)
        report.check(skin_pixel(session, window) == before, "the window keeps its own skin", "%s" % (before,))

        # 2. The seven files of another folder, from a window the user moved.
        session.xdotool("windowmove", "--sync", window, 100, 80)
        moved = wait_for(lambda: session.geometry(window)[:2] == (100, 80), 5)
        report.check(bool(moved), "the window was moved")
        files = [os.path.join(other, n) for n in sorted(os.listdir(other))]
        took = source.drop(window, 100 + 250, 80 + 200, files)
        report.check(took, "the window takes the dropped files")
        expected = tuple(255 - c for c in before)
        changed = wait_for(lambda: max(abs(a - b) for a, b in zip(skin_pixel(session, window), expected)) <= 8, 10)
        report.check(changed, "the flight starts again on the new world, in its skin",
                     "%s, expected about %s" % (skin_pixel(session, window), expected))
        report.check(session.geometry(window)[:2] == (100, 80), "the window stays where it was put")
        report.check(find_box(session, known, timeout=0) is None, "and no box is shown")

        # 3. SIGTERM while an unfit drop's box is open.
        took = source.drop(window, 100 + 250, 80 + 200, [unfit])
        report.check(took, "the window takes the dropped folder again")

        def refused_twice():
            with open(err_path) as err:
                return sum("dropped world" in line for line in err.read().splitlines()) == 4
        # The refusal is told on stderr before the box opens; the SIGTERM comes while the
        # viewer is in the box's call, whether or not the box is on the screen yet.
        report.check(wait_for(refused_twice, 20), "the unfit world is refused again")
        time.sleep(0.5)
        viewer.send_signal(signal.SIGTERM)
        try:
            status = viewer.wait(timeout=10)
        except subprocess.TimeoutExpired:
            status = None
        report.check(status == 0, "SIGTERM with the box open ends the viewer as a close request", "status %s" % status)
        gone = wait_for(lambda: find_box(session, known, timeout=0) is None, 3)
        report.check(gone, "and the box goes with it")

        slow = os.path.join(workdir, "slow world")
        window_test.PICTURE_NAMES = picture_names  # the window test's slow world, of the same pictures
        window_test.slow_world(here, slow)
        slow_drop_runs(report, session, source, viewer_path, workdir, slow, other)
        session.check_alive("at the end")
    except Failure as failure:
        report.check(False, str(failure))
    finally:
        if viewer is not None and viewer.poll() is None:
            viewer.kill()
            viewer.wait()
        if source is not None:
            source.close()
        if session is not None:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    print("FAILED: %d checks" % len(report.failures) if report.failures else "passed")
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
