"""A private X server for the end-to-end tests, and the few ways of looking at it and
driving it that the tests need.

The server is Xvfb on a display number it picks itself (-displayfd), guarded by a fresh
authorisation cookie: a client that reaches some other server by the same number is
refused there, and no stray client can reach this one. Everything that talks to it runs
with the environment of `XSession.env`.

Pixels come from ImageMagick's `import -window root` (as a binary PPM), pictures are read
by ImageMagick's `stream`, input goes through xdotool, and the two requests no command
line tool makes (a root background colour, the window manager's close) go straight to
Xlib through ctypes.
"""

import ctypes
import ctypes.util
import os
import re
import secrets
import shutil
import struct
import subprocess
import time
import zlib

SCREEN_W, SCREEN_H = 1024, 768


class Failure(Exception):
    pass


def wait_for(condition, timeout, interval=0.05):
    """Calls condition() until it returns something true, or until `timeout` seconds have
    passed; returns the last result either way."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


def need_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Failure("missing tools: %s (install the packages of scripts/packages/e2e.txt: "
                      "scripts/deps.sh e2e)" % " ".join(missing))


def write_authority(path, cookie):
    """An X authority file with one entry that matches every address and display number."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    family_wild = 0xFFFF
    with open(path, "wb") as f:
        f.write(struct.pack(">H", family_wild) + field(b"") + field(b"") +
                field(b"MIT-MAGIC-COOKIE-1") + field(cookie))


class Shot:
    """One screenshot of the whole screen: 8-bit RGB, rows top-down."""

    def __init__(self, ppm, taken):
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not m or m.group(3) != b"255":
            raise Failure("import gave no 8-bit PPM")
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.data = ppm[m.end():]
        self.taken = taken  # time.monotonic() when it was taken

    def rgb(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, x, y, n):
        """n pixels of row y from column x on, as bytes (R, G, B each)."""
        i = (y * self.width + x) * 3
        return self.data[i:i + 3 * n]

    def save(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)


class Picture:
    """A picture file decoded by ImageMagick: 8-bit RGB, rows top-down."""

    def __init__(self, path):
        size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True,
                              text=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run(["stream", "-map", "rgb", "-storage-type", "char", path, "-"], check=True,
                                   capture_output=True).stdout
        if len(self.data) != self.width * self.height * 3:
            raise Failure("stream gave %d bytes for %s" % (len(self.data), path))

    def rgb(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def write_png(path, width, height, rgba):
    """An 8-bit RGBA PNG from rows top-down of R, G, B, A bytes."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class _Xlib:
    """The handful of Xlib calls made directly."""

    def __init__(self, display_name):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        self.lib = ctypes.CDLL(name)
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        lib.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = ctypes.c_ulong
        lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.display = lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise Failure("Xlib cannot open display %s" % display_name)

    def close(self):
        self.lib.XCloseDisplay(self.display)

    def set_root_colour(self, rgb):
        root = self.lib.XDefaultRootWindow(self.display)
        # The root of a 24-bit TrueColor screen takes the pixel value 0xRRGGBB.
        self.lib.XSetWindowBackground(self.display, root, (rgb[0] << 16) | (rgb[1] << 8) | rgb[2])
        self.lib.XClearWindow(self.display, root)
        self.lib.XSync(self.display, 0)

    def cover(self, x, y, width, height, rgb):
        """Maps a plain window of one colour over that rectangle of the screen; returns it."""
        root = self.lib.XDefaultRootWindow(self.display)
        pixel = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]
        window = self.lib.XCreateSimpleWindow(self.display, root, x, y, width, height, 0, 0, pixel)
        self.lib.XMapRaised(self.display, window)
        self.lib.XSync(self.display, 0)
        return window

    def destroy(self, window):
        self.lib.XDestroyWindow(self.display, window)
        self.lib.XSync(self.display, 0)

    def request_close(self, window):
        """What a window manager sends when the user closes a window: a WM_PROTOCOLS client
        message carrying WM_DELETE_WINDOW."""
        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                        ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

        client_message = 33
        event = Event()
        event.message.type = client_message
        event.message.window = window
        event.message.message_type = self.lib.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.message.format = 32
        event.message.data[0] = self.lib.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.message.data[1] = 0  # CurrentTime
        self.lib.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.lib.XSync(self.display, 0)


class Report:
    """The checks of an end-to-end test: each printed as it is made, the failed ones kept."""

    def __init__(self):
        self.failures = []

    def check(self, ok, what, detail=""):
        print("%s: %s%s" % ("ok" if ok else "FAIL", what, (" (%s)" % detail) if detail else ""), flush=True)
        if not ok:
            self.failures.append(what)
        return ok


class XSession:
    def __init__(self, workdir, root_colour, size=(SCREEN_W, SCREEN_H), core_fonts=True):
        """core_fonts=False: the server has only its built-in fonts ("fixed" and the
        cursor), as on a machine without xfonts-base."""
        need_tools("Xvfb", "xdotool", "xwininfo", "xdpyinfo", "xprop", "import", "stream", "identify")
        self.workdir = workdir
        self.root_colour = root_colour
        self.authority = os.path.join(workdir, "xauthority")
        write_authority(self.authority, secrets.token_bytes(16))
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-auth", self.authority] + ([] if core_fonts else ["-fp", "built-ins"]),
            pass_fds=(write_end,), stdout=self.log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            deadline = time.monotonic() + 30
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                piece = pipe.read(1)
                if not piece:
                    break
                number += piece
        if not number.strip().isdigit():
            self.server.kill()
            raise Failure("Xvfb did not start (see %s)" % self.log.name)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.authority)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.xlib = None
        try:
            self.check_alive("at start")
            # Xlib, loaded into this process, finds the cookie through this process's environment.
            os.environ["XAUTHORITY"] = self.authority
            self.xlib = _Xlib(self.display)
            self.xlib.set_root_colour(root_colour)
            self.root = int(re.search(r"Window id: (0x[0-9a-f]+)", self.run("xwininfo", "-root")).group(1), 16)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.xlib is not None:
            self.xlib.close()
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        self.log.close()

    def check_alive(self, when):
        if self.server.poll() is not None:
            raise Failure("the X server %s exited %s (status %s)" % (self.display, when, self.server.returncode))
        probe = subprocess.run(["xdpyinfo"], env=self.env, capture_output=True, text=True, timeout=30)
        if probe.returncode != 0 or "name of display:    %s" % self.display not in probe.stdout:
            raise Failure("the X server %s does not answer %s: %s" % (self.display, when, probe.stderr.strip()))

    def run(self, *command, timeout=30):
        done = subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=timeout)
        if done.returncode != 0:
            raise Failure("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
        return done.stdout

    def xdotool(self, *args):
        return self.run("xdotool", *[str(a) for a in args])

    def shot(self):
        taken = time.monotonic()
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                              check=True, timeout=30).stdout
        return Shot(data, taken)

    def find_window(self, title_pattern, timeout):
        """The id of the mapped window whose title matches, once it is there."""
        try:
            out = self.run("xdotool", "search", "--sync", "--onlyvisible", "--name", title_pattern,
                           timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        ids = out.split()
        return int(ids[0]) if ids else None

    def find_top_level(self, title, timeout):
        """The id of a mapped child of the root window titled exactly `title`, once it is
        there. For windows whose title xdotool's search cannot decode (SDL's message box
        labels its WM_NAME with an encoding Xlib does not know)."""
        pattern = re.compile(r"^\s*(0x[0-9a-f]+) \"%s\":" % re.escape(title), re.M)

        def look():
            for match in pattern.finditer(self.run("xwininfo", "-root", "-children")):
                window = int(match.group(1), 16)
                try:
                    if "Map State: IsViewable" in self.run("xwininfo", "-id", str(window)):
                        return window
                except Failure:  # gone since the list was taken
                    pass
            return None
        return wait_for(look, timeout, interval=0.1)

    def visible_windows(self, title_pattern):
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern], env=self.env,
                              capture_output=True, text=True, timeout=30)
        return [int(w) for w in done.stdout.split()]

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.run("xwininfo", "-id", str(window))
        def value(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def cursor(self):
        """(x, y, window under the cursor)."""
        out = self.xdotool("getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WINDOW"])

    def property(self, window, name):
        return self.run("xprop", "-id", str(window), name)

    def hold_key(self, key, seconds):
        """Presses a key, keeps it held, releases it. Returns the time from just before the
        press to just after the release, which is no shorter than the press itself."""
        start = time.monotonic()
        self.xdotool("keydown", key)
        time.sleep(seconds)
        self.xdotool("keyup", key)
        return time.monotonic() - start
