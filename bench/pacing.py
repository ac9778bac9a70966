#!/usr/bin/env python3
"""The viewer's pace and its processor time, measured on the whole running program:
the busy wait against --low-cpu, side by side in one run.

    pacing.py --viewer build/bin/dunmarrow [--seconds 10] [--runs 2]
    pacing.py --viewer BUILD_WIN/bin/dunmarrow.exe --wine [--seconds 10] [--runs 2]

Each run starts the viewer on a private Xvfb (with --wine: under wine, on the display
and prefix of tests/wine/wine-session.sh), lets it fly past the start-up banners (8 s,
the first 360 passes), then for the given seconds
  - records when each frame reaches the X server: an X DAMAGE event on the viewer's
    window for each present of the 480 x 360 view (one per pass), read at once;
  - reads the processor time (user and system) the viewer's process spent, and under
    wine also the wine server's, which handles the program's message calls.
It prints, per mode, the medians over the runs of: processor time per second of flight
(in % of one core), passes per second, and the spread of the intervals between passes
(mean, standard deviation, 99th percentile and largest, in ms, and how many in a
thousand are longer than 23 ms). A pass begins at least 21 ms after the one before, so
an interval above 21 ms is the delay of that pass's start (an interval of 21.0 to 22.0
ms is the millisecond clock's own rounding).
The modes alternate run by run, so that the machine's load falls on both alike.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import XSession, wait_for  # noqa: E402

TITLE = "^Dunmarrow Demo$"
VIEW_W, VIEW_H = 480, 360
TICKS = os.sysconf("SC_CLK_TCK")


class DamageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("gx", ctypes.c_short), ("gy", ctypes.c_short), ("gwidth", ctypes.c_ushort),
                ("gheight", ctypes.c_ushort)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", DamageEvent), ("pad", ctypes.c_long * 24)]


class PresentWatch:
    """X DAMAGE events of one window: the times at which a rectangle of the view's size
    (or larger) was drawn into it."""

    def __init__(self, display_name, window):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.x11 = x11
        self.display = x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise SystemExit("cannot open the display %s" % display_name)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise SystemExit("the X server has no DAMAGE extension")
        self.notify = event_base.value  # XDamageNotify is the extension's first event
        report_raw_rectangles = 0
        damage.XDamageCreate(self.display, window, report_raw_rectangles)
        x11.XSync(self.display, 0)
        self.fd = x11.XConnectionNumber(self.display)

    def presents(self, seconds, scale=1):
        """Times (time.monotonic()) of the presents seen within the next `seconds`."""
        times = []
        event = XEvent()
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return times
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, ctypes.byref(event))
                d = event.damage
                if event.type == self.notify and d.width >= VIEW_W * scale and d.height >= VIEW_H * scale:
                    times.append(time.monotonic())
            select.select([self.fd], [], [], left)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def wineserver_pid():
    """The wine server of this WINEPREFIX (other prefixes may have servers of their own)."""
    want = ("WINEPREFIX=" + os.environ.get("WINEPREFIX", "")).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/comm" % entry) as f:
                if not f.read().startswith("wineserver"):
                    continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if want in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


def measure(args, env, low_cpu, workdir):
    command = ([args.wine_loader] if args.wine else []) + [args.viewer] + (["--low-cpu"] if low_cpu else [])
    viewer = subprocess.Popen(command, cwd=os.path.dirname(os.path.abspath(args.viewer)), env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", TITLE], env=env,
                               capture_output=True, text=True, timeout=60)
        window = int(found.stdout.split()[0])
        watch = PresentWatch(env["DISPLAY"], window)
        watch.presents(8.0)  # past the banners of the first 360 passes: the steady flight
        server = wineserver_pid() if args.wine else None
        cpu0 = cpu_seconds(viewer.pid)
        server0 = cpu_seconds(server) if server else 0.0
        start = time.monotonic()
        times = watch.presents(args.seconds)
        wall = time.monotonic() - start
        cpu = cpu_seconds(viewer.pid) - cpu0
        server_cpu = (cpu_seconds(server) - server0) if server else 0.0
        watch.close()
    finally:
        viewer.terminate()
        try:
            viewer.wait(timeout=10)
        except subprocess.TimeoutExpired:
            viewer.kill()
            viewer.wait()
    gaps = [1000 * (b - a) for a, b in zip(times, times[1:])]
    if len(gaps) < 10:
        raise SystemExit("only %d presents seen in %.1f s" % (len(times), wall))
    gaps.sort()
    return {
        "cpu": 100 * cpu / wall,
        "server": 100 * server_cpu / wall,
        "rate": len(gaps) / (times[-1] - times[0]),
        "mean": statistics.fmean(gaps),
        "sd": statistics.pstdev(gaps),
        "p99": gaps[min(len(gaps) - 1, int(0.99 * len(gaps)))],
        "max": gaps[-1],
        "late": 1000 * sum(g > 23.0 for g in gaps) / len(gaps),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--viewer", required=True)
    parser.add_argument("--wine", action="store_true", help="run the Windows build under wine (DISPLAY, WINEPREFIX set)")
    parser.add_argument("--wine-loader", default="/usr/lib/wine/wine64")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=2)
    args = parser.parse_args()
    args.viewer = os.path.abspath(args.viewer)
    workdir = tempfile.mkdtemp(prefix="dunmarrow-pacing-")
    session = None
    if args.wine:
        env = dict(os.environ)
    else:
        session = XSession(workdir, (0, 0, 0))
        env = session.env
    results = {False: [], True: []}
    try:
        for _ in range(args.runs):
            for low_cpu in (False, True):
                results[low_cpu].append(measure(args, env, low_cpu, workdir))
    finally:
        if session is not None:
            session.close()
        shutil.rmtree(workdir, ignore_errors=True)
    where = "wine" if args.wine else "Linux (SDL2)"
    print("%s under Xvfb, %d runs of %.0f s each, medians:" % (where, args.runs, args.seconds))
    print("| Wait | CPU, %% of a core%s | Passes a second | Interval mean | sd | p99 | max | > 23 ms per 1000 |" %
          (" (+ wine server)" if args.wine else ""))
    print("|---|---|---|---|---|---|---|---|")
    for low_cpu in (False, True):
        rows = results[low_cpu]

        def median(key):
            return statistics.median(r[key] for r in rows)
        cpu = "%.1f" % median("cpu") + (" (+ %.1f)" % median("server") if args.wine else "")
        print("| %s | %s | %.2f | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %.1f |" % (
            "--low-cpu" if low_cpu else "busy (default)", cpu, median("rate"), median("mean"), median("sd"),
            median("p99"), median("max"), median("late")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
