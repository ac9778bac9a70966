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
