#!/usr/bin/env python3
"""The installed viewer runs from anywhere, and so does the one in the Debian package.

    package_test.py --build BUILD_DIR --program dunmarrow [--program dunmarrow-replay ...]
                    [--cmake CMAKE] [--cpack CPACK]

1. `cmake --install` into a fresh prefix puts the programs and the seven pictures into
   PREFIX/dunmarrow, and the viewer started there (from another working directory)
   opens its window on those pictures and ends on Esc (window_test.py --quick).
2. CPack builds a .deb whose control data names the runtime libraries, whose files are
   /opt/dunmarrow/... with each program linked into /usr/bin, and whose viewer, unpacked,
   runs the same way.
3. The unpacked package's generator makes a world of 1024 x 1024 cells in a folder of
   the user's, and the unpacked viewer flies it with --pictures (window_test.py --quick
   --pictures, which checks the window against those pictures).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

PICTURES = ["interface.jpg", "altitude.jpg", "texture.jpg", "skyn.jpg", "skyd.jpg", "banner1.jpg", "banner2.jpg"]
HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    args = parser.parse_args()
    failures = []

    def check(ok, what, detail=""):
        print("%s: %s%s" % ("ok" if ok else "FAIL", what, (" (%s)" % detail) if detail else ""), flush=True)
        if not ok:
            failures.append(what)
        return ok

    def window_test(viewer, pictures=None):
        command = [sys.executable, os.path.join(HERE, "window_test.py"), "--viewer", viewer, "--quick"]
        if pictures:
            command += ["--pictures", pictures]
        done = subprocess.run(command, capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, "the viewer at %s opens its window%s and ends on Esc" % (
                  viewer, " on the pictures of %s" % pictures if pictures else ""),
              done.stdout.strip().splitlines()[-1] if done.stdout.strip() else done.stderr.strip())
        if done.returncode != 0:
            print(done.stdout + done.stderr)

    work = tempfile.mkdtemp(prefix="dunmarrow-package-")
    try:
        prefix = os.path.join(work, "prefix")
        subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix], check=True, capture_output=True)
        folder = os.path.join(prefix, "dunmarrow")
        expected = sorted(args.program + PICTURES)
        present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(present == expected, "cmake --install puts the programs and the pictures into one folder",
              "found %s" % present)
        if "dunmarrow" in args.program:
            window_test(os.path.join(folder, "dunmarrow"))

        packages = os.path.join(work, "packages")
        subprocess.run([args.cpack, "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", packages],
                       check=True, capture_output=True)
        debs = [f for f in os.listdir(packages) if f.endswith(".deb")]
        if not check(len(debs) == 1, "cpack makes one .deb", "found %s" % debs):
            return 1
        deb = os.path.join(packages, debs[0])
        depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                                 text=True).stdout
        check(all(lib in depends for lib in ("libsdl2-2.0-0", "libturbojpeg0")),
              "the package depends on SDL2 and libturbojpeg", depends.strip())
        if "dunmarrow-worldgen" in args.program:
            check(all(lib in depends for lib in ("libfreetype6", "fonts-dejavu-core")),
                  "and, for the generator, on FreeType and the DejaVu fonts", depends.strip())
        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
        paths = {line.split()[5]: line.split()[7] if "->" in line else None for line in listing.splitlines()}
        missing = [name for name in expected if "./opt/dunmarrow/" + name not in paths]
        check(not missing, "the package holds the programs and the pictures in /opt/dunmarrow",
              "missing %s" % missing)
        for program in args.program:
            check(paths.get("./usr/bin/" + program) == "/opt/dunmarrow/" + program,
                  "the package links /usr/bin/%s to /opt/dunmarrow/%s" % (program, program))
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        if "dunmarrow" in args.program:
            window_test(os.path.join(root, "opt", "dunmarrow", "dunmarrow"))
        if "dunmarrow" in args.program and "dunmarrow-worldgen" in args.program:
            world = os.path.join(work, "home", "worlds", "7")
            done = subprocess.run([os.path.join(root, "opt", "dunmarrow", "dunmarrow-worldgen"), "--seed", "7",
                                   "--size", "1024", "--out", world], capture_output=True, text=True, timeout=240)
            made = sorted(os.listdir(world)) if os.path.isdir(world) else []
            size = subprocess.run(["identify", "-format", "%w %h", os.path.join(world, "altitude.jpg")],
                                  capture_output=True, text=True).stdout if made else ""
            check(done.returncode == 0 and made == sorted(PICTURES) and size == "1024 1024",
                  "the package's generator makes a 1024 x 1024 world in a folder of the user's",
                  "status %d, %s, height map %s %s" % (done.returncode, made, size, done.stderr.strip()))
            window_test(os.path.join(root, "opt", "dunmarrow", "dunmarrow"), world)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("FAILED: %d checks" % len(failures) if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
