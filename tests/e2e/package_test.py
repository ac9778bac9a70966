#!/usr/bin/env python3
"""The installed viewer runs from anywhere, and so does the one in the Debian package.

    package_test.py --build BUILD_DIR --program dunmarrow [--program dunmarrow-replay ...]
                    [--cmake CMAKE] [--cpack CPACK]

1. `cmake --install` into a fresh prefix puts the programs and the seven pictures into
   PREFIX/lib/dunmarrow with a relative link to each program in PREFIX/bin, the menu
   entry and the icons under PREFIX/share, and the viewer started through its link
   (from another working directory) opens its window on those pictures and ends on Esc
   (window_test.py --quick).
2. CPack builds a .deb whose control data names the runtime libraries, whose files are
   /usr/lib/dunmarrow/... with each program linked into /usr/bin, the menu entry, the
   icons at every size, a manual page for each program, the copyright file and the
   changelog; lintian finds no error in
   it; and its viewer, unpacked, runs the same way.
3. The package's generator makes a world of 1024 x 1024 cells in a folder of the user's,
   and the package's viewer flies it with --pictures (window_test.py --quick --pictures,
   which checks the window against those pictures). Run as root on a machine without
   the package, the test installs it for this (apt-get) and removes it afterwards;
   otherwise it uses the unpacked package, whose programs run the same way.
4. With --terrain (the terrain import is built): the viewer's package depends on nothing
   of GDAL and holds no dunmarrow-terrain; the terrain package (CPackTerrainConfig.cmake)
   holds the program, its link, its manual page and copyright, depends on the viewer's
   package and on GDAL, and passes lintian; its program, unpacked beside the viewer's,
   makes a world from an SRTM tile written here through dunmarrow-worldgen --heights,
   and the viewer flies it.
"""

import argparse
import math
import os
import struct
import shutil
import subprocess
import sys
import tempfile

import world_facts

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
SHARED = (["share/applications/dunmarrow.desktop", "share/doc/dunmarrow/copyright", "share/doc/dunmarrow/changelog.gz"] +
          ["share/icons/hicolor/%dx%d/apps/dunmarrow.png" % (n, n) for n in ICON_SIZES])
HERE = os.path.dirname(os.path.abspath(__file__))


def write_hgt(path):
    """A 1201 x 1201 SRTM tile (big-endian 16-bit metres): rolling hills round a lake of no data."""
    rows = []
    for r in range(1201):
        row = [-32768 if math.hypot(c - 600, r - 600) < 80 else
               int(600 + 400 * math.sin(c * 0.013) * math.cos(r * 0.011)) for c in range(1201)]
        rows.append(struct.pack(">1201h", *row))
    with open(path, "wb") as f:
        f.write(b"".join(rows))


def install_package(deb):
    """Installs the package when the test runs as root and it is not installed yet."""
    if os.geteuid() != 0:
        return False
    present = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "dunmarrow"], capture_output=True, text=True)
    if "install ok installed" in present.stdout:
        return False
    done = subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", os.path.abspath(deb)],
                          capture_output=True, text=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if done.returncode != 0:
        print(done.stdout + done.stderr)
    return done.returncode == 0


def remove_package():
    subprocess.run(["apt-get", "purge", "-y", "-qq", "dunmarrow"], capture_output=True,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--terrain", action="store_true", help="the terrain import is built: check its package")
    args = parser.parse_args()
    facts = os.path.join(args.build, "bin", world_facts.FILE)
    picture_names = world_facts.load(facts)["pictureNames"]
    failures = []

    def check(ok, what, detail=""):
        print("%s: %s%s" % ("ok" if ok else "FAIL", what, (" (%s)" % detail) if detail else ""), flush=True)
        if not ok:
            failures.append(what)
        return ok

    def window_test(viewer, pictures=None):
        command = [sys.executable, os.path.join(HERE, "window_test.py"), "--viewer", viewer, "--quick", "--facts", facts]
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
        folder = os.path.join(prefix, "lib", "dunmarrow")
        expected = sorted(args.program + picture_names)
        installed_terrain = ["dunmarrow-terrain"] if args.terrain else []
        present = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        check(present == sorted(expected + installed_terrain),
              "cmake --install puts the programs and the pictures into one folder",
              "found %s" % present)
        for program in args.program:
            link = os.path.join(prefix, "bin", program)
            check(os.path.islink(link) and os.readlink(link) == "../lib/dunmarrow/" + program,
                  "cmake --install links bin/%s to ../lib/dunmarrow/%s" % (program, program))
        pages = ["share/man/man1/%s.1.gz" % program for program in args.program]
        missing = [path for path in SHARED + pages if not os.path.isfile(os.path.join(prefix, path))]
        check(not missing, "cmake --install puts the menu entry, the icons, the manual pages and the copyright "
              "under share/",
              "missing %s" % missing)
        if "dunmarrow" in args.program:
            window_test(os.path.join(prefix, "bin", "dunmarrow"))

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
        recommends = subprocess.run(["dpkg-deb", "-f", deb, "Recommends"], check=True, capture_output=True,
                                    text=True).stdout
        check("xfonts-base" in recommends, "it recommends the X core fonts that the viewer's fault box is drawn with",
              recommends.strip())
        if "dunmarrow-worldgen" in args.program:
            check(all(lib in depends for lib in ("libfreetype6", "fonts-dejavu-core")),
                  "and, for the generator, on FreeType and the DejaVu fonts", depends.strip())
        check("gdal" not in depends, "the viewer's package depends on nothing of GDAL", depends.strip())
        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
        paths = {line.split()[5]: line.split()[7] if "->" in line else None for line in listing.splitlines()}
        check("./usr/lib/dunmarrow/dunmarrow-terrain" not in paths, "the viewer's package leaves the terrain import out")
        missing = [name for name in expected if "./usr/lib/dunmarrow/" + name not in paths]
        check(not missing, "the package holds the programs and the pictures in /usr/lib/dunmarrow",
              "missing %s" % missing)
        for program in args.program:
            check(paths.get("./usr/bin/" + program) == "../lib/dunmarrow/" + program,
                  "the package links /usr/bin/%s to ../lib/dunmarrow/%s" % (program, program))
        missing = [path for path in SHARED + pages if "./usr/" + path not in paths]
        check(not missing, "the package holds the menu entry, the icons, the manual pages, the copyright and the "
              "changelog",
              "missing %s" % missing)
        lintian = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True)
        errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
        check(lintian.returncode in (0, 1) and not errors, "lintian finds no error in the package",
              "; ".join(errors) or lintian.stderr.strip())
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        if "dunmarrow" in args.program:
            window_test(os.path.join(root, "usr", "bin", "dunmarrow"))
        if "dunmarrow" in args.program and "dunmarrow-worldgen" in args.program:
            installed = install_package(deb)
            bin_dir = "/usr/bin" if installed else os.path.join(root, "usr", "bin")
            try:
                world = os.path.join(work, "home", "worlds", "7")
                done = subprocess.run([os.path.join(bin_dir, "dunmarrow-worldgen"), "--seed", "7", "--size", "1024",
                                       "--out", world], capture_output=True, text=True, timeout=240)
                made = sorted(os.listdir(world)) if os.path.isdir(world) else []
                size = subprocess.run(["identify", "-format", "%w %h", os.path.join(world, "altitude.jpg")],
                                      capture_output=True, text=True).stdout if made else ""
                check(done.returncode == 0 and made == sorted(picture_names) and size == "1024 1024",
                      "the %s package's generator makes a 1024 x 1024 world in a folder of the user's" % (
                          "installed" if installed else "unpacked"),
                      "status %d, %s, height map %s %s" % (done.returncode, made, size, done.stderr.strip()))
                window_test(os.path.join(bin_dir, "dunmarrow"), world)
            finally:
                if installed:
                    remove_package()
        if args.terrain:
            check_terrain_package(args, work, packages, root, check, window_test)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("FAILED: %d checks" % len(failures) if failures else "passed")
    return 1 if failures else 0


def check_terrain_package(args, work, packages, root, check, window_test):
    """The terrain import's own package: its files, its dependencies, and a world made and flown with it."""
    picture_names = world_facts.load(os.path.join(args.build, "bin", world_facts.FILE))["pictureNames"]
    before = set(os.listdir(packages))
    subprocess.run([args.cpack, "--config", os.path.join(args.build, "CPackTerrainConfig.cmake"), "-B", packages],
                   check=True, capture_output=True)
    debs = [f for f in set(os.listdir(packages)) - before if f.endswith(".deb")]
    if not check(len(debs) == 1 and debs[0].startswith("dunmarrow-terrain_"),
                 "cpack with CPackTerrainConfig.cmake makes the dunmarrow-terrain .deb", "found %s" % debs):
        return
    deb = os.path.join(packages, debs[0])
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True, text=True).stdout
    check("libgdal" in depends and "dunmarrow (= " in depends,
          "the terrain package depends on GDAL and on the viewer's package", depends.strip())
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True, text=True).stdout
    paths = {line.split()[5]: line.split()[7] if "->" in line else None for line in listing.splitlines()}
    wanted = ["./usr/lib/dunmarrow/dunmarrow-terrain", "./usr/share/man/man1/dunmarrow-terrain.1.gz",
              "./usr/share/doc/dunmarrow-terrain/copyright", "./usr/share/doc/dunmarrow-terrain/changelog.gz"]
    check(all(path in paths for path in wanted) and
          paths.get("./usr/bin/dunmarrow-terrain") == "../lib/dunmarrow/dunmarrow-terrain" and
          not any(path.endswith(".jpg") for path in paths),
          "the terrain package holds its program, link, manual page and copyright, and nothing of the viewer's",
          ", ".join(sorted(paths)))
    lintian = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True)
    errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
    check(lintian.returncode in (0, 1) and not errors, "lintian finds no error in the terrain package",
          "; ".join(errors) or lintian.stderr.strip())
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    tile = os.path.join(work, "N46E007.hgt")
    write_hgt(tile)
    world = os.path.join(work, "home", "worlds", "valais")
    done = subprocess.run([os.path.join(root, "usr", "bin", "dunmarrow-worldgen"), "--heights", tile, "--size", "1024",
                           "--out", world], capture_output=True, text=True, timeout=240)
    made = sorted(os.listdir(world)) if os.path.isdir(world) else []
    check(done.returncode == 0 and made == sorted(picture_names),
          "the unpacked generator makes a world from an SRTM tile through the terrain package",
          "status %d, %s %s" % (done.returncode, made, (done.stdout + done.stderr).strip()))
    if made:
        window_test(os.path.join(root, "usr", "bin", "dunmarrow"), world)


if __name__ == "__main__":
    sys.exit(main())
