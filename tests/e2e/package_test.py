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
   holds the program, its link, its manual page, its bash completion and copyright,
   depends on the viewer's package and on GDAL, and passes lintian; its program,
   unpacked beside the viewer's, makes a world from an SRTM tile written here through
   dunmarrow-worldgen --heights, and the viewer flies it.
5. The package's software centre listing (share/metainfo/ID.metainfo.xml) is valid for
   `appstreamcli validate --pedantic --no-net`, alone and beside the desktop entry it
   launches (validate-tree); its id is its file's name and its newest release is the
   package's version.
6. The package's bash completions, sourced in a bash with bash-completion, offer each
   program's options, the values of --scale and --size, folders for --pictures and
   --out, files for --heights and --script, and nothing for a number; every option they
   offer is one the program takes.
"""

import argparse
import glob
import math
import re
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
COMPLETIONS = "share/bash-completion/completions/"

# Completes the words after the completion file: the program's name, the words before
# the cursor and the word at it ("=" a word of its own, as bash splits "--out=DIR"), and
# prints what the completion offers, one a line.
COMPLETE = r"""
source /usr/share/bash-completion/bash_completion
source "$1"; shift
function=$(complete -p "$1" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "no completion for $1" >&2; exit 1; }
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
COMP_LINE="$*"; COMP_LINE="${COMP_LINE// = /=}"; COMP_POINT=${#COMP_LINE}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""

# What a completion offers where: (program, words after its name with the word at the
# cursor last, what it offers) in a folder holding the folder worlds/ and the files
# model.tif and notes.txt.
COMPLETION_CASES = [
    ("dunmarrow", ["--p"], ["--pictures"]),
    ("dunmarrow", ["--low-cpu", "--s"], ["--scale"]),
    ("dunmarrow", ["--scale", ""], ["1", "2", "3", "4", "fit"]),
    ("dunmarrow", ["--scale", "=", "f"], ["fit"]),
    ("dunmarrow", ["--pictures", ""], ["worlds"]),
    ("dunmarrow", ["--pictures", "=", "w"], ["worlds"]),
    ("dunmarrow-replay", ["--passes", ""], []),
    ("dunmarrow-replay", ["--passes", "9", "--w"], ["--window"]),
    ("dunmarrow-replay", ["--out", ""], ["worlds"]),
    ("dunmarrow-replay", ["--script", "n"], ["notes.txt"]),
    ("dunmarrow-replay", ["--dump", ""], ["none"]),
    ("dunmarrow-worldgen", ["--si"], ["--size"]),
    ("dunmarrow-worldgen", ["--size", "1"], ["1024", "128"]),
    ("dunmarrow-worldgen", ["--seed", ""], []),
    ("dunmarrow-worldgen", ["--out", ""], ["worlds"]),
    ("dunmarrow-worldgen", ["--heights", ""], ["model.tif", "notes.txt", "worlds"]),
    ("dunmarrow-terrain", ["--heights", "m"], ["model.tif"]),
    ("dunmarrow-terrain", ["--sea"], ["--sea-level"]),
]


def check_completions(check, work, completions, bin_dir, programs):
    """The completions in `completions`, sourced in a bash, offer what COMPLETION_CASES
    says, and nothing that the programs in `bin_dir` refuse."""
    folder = os.path.join(work, "completion-folder")
    os.makedirs(os.path.join(folder, "worlds"), exist_ok=True)
    for name in ("model.tif", "notes.txt"):
        open(os.path.join(folder, name), "w").close()

    def complete(program, words):
        done = subprocess.run(["bash", "-c", COMPLETE, "complete", os.path.join(completions, program), program] + words,
                              cwd=folder, capture_output=True, text=True, timeout=30)
        return done.returncode, sorted(done.stdout.split()), done.stderr.strip()

    wrong = []
    for program, words, offered in COMPLETION_CASES:
        if program not in programs:
            continue
        status, got, errors = complete(program, words)
        if status != 0 or got != sorted(offered):
            wrong.append("%s %s: %s %s" % (program, " ".join(words), got, errors))
    check(not wrong, "the bash completions offer the options, the values, the folders and the files",
          "; ".join(wrong))
    # Every option offered is one the program takes, with a value or as a flag: before
    # --version, which answers without a window, the program then ends with status 0.
    # With a value first: a flag refuses the value, where "OPTION --version" would give an
    # option that takes a value the value "--version" and run the program.
    def takes(program, option):
        return any(subprocess.run([os.path.join(bin_dir, program)] + form + ["--version"], cwd=folder,
                                  capture_output=True, timeout=30).returncode == 0
                   for form in ([option, "1"], [option]))

    refused = []
    for program in programs:
        status, options, errors = complete(program, [""])
        if status != 0 or not options:
            refused.append("%s offers no option %s" % (program, errors))
        refused += ["%s %s" % (program, option) for option in options if not takes(program, option)]
    check(not refused, "every option the completions offer is one the program takes", "; ".join(refused))


def check_listing(check, root, version):
    """The software centres' listing under root/usr/share/metainfo: valid, named by its
    id, launching a desktop entry beside it, its newest release `version`."""
    found = glob.glob(os.path.join(root, "usr", "share", "metainfo", "*.metainfo.xml"))
    if not check(len(found) == 1, "the package holds one AppStream metainfo file", "found %s" % found):
        return
    listing = found[0]
    text = open(listing, encoding="utf-8").read()
    ident = re.search(r"<id>([^<]*)</id>", text)
    check(ident and os.path.basename(listing) == ident.group(1) + ".metainfo.xml",
          "the metainfo file is named by its id", os.path.basename(listing))
    launchable = re.search(r'<launchable type="desktop-id">([^<]*)</launchable>', text)
    check(launchable and os.path.isfile(os.path.join(root, "usr", "share", "applications", launchable.group(1))),
          "it launches the package's desktop entry", launchable.group(1) if launchable else "no launchable")
    releases = re.findall(r'<release version="([^"]*)" date="([0-9]{4}-[0-9]{2}-[0-9]{2})">', text)
    check(releases and releases[0][0] == version and len(releases) > 1,
          "its release history is the changelog's, newest first: %s" % version, str(releases))
    for command in (["validate", listing], ["validate-tree", os.path.join(root, "usr")]):
        done = subprocess.run(["appstreamcli"] + command[:1] + ["--pedantic", "--no-net"] + command[1:],
                              capture_output=True, text=True)
        faults = [line.strip() for line in done.stdout.splitlines() if re.match(r"\s*[EWP]:", line)]
        check(done.returncode == 0 and not faults,
              "appstreamcli %s --pedantic --no-net finds nothing wrong with it" % command[0],
              "; ".join(faults) or done.stdout.strip().splitlines()[-1] if done.stdout.strip() else done.stderr)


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
        pages = (["share/man/man1/%s.1.gz" % program for program in args.program] +
                 [COMPLETIONS + program for program in args.program])
        missing = [path for path in SHARED + pages if not os.path.isfile(os.path.join(prefix, path))]
        check(not missing, "cmake --install puts the menu entry, the icons, the manual pages, the bash completions "
              "and the copyright under share/",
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
        check(not missing, "the package holds the menu entry, the icons, the manual pages, the bash completions, "
              "the copyright and the changelog",
              "missing %s" % missing)
        lintian = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True, text=True)
        errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
        check(lintian.returncode in (0, 1) and not errors, "lintian finds no error in the package",
              "; ".join(errors) or lintian.stderr.strip())
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True, capture_output=True,
                                 text=True).stdout.strip()
        check_listing(check, root, version)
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
        check_completions(check, work, os.path.join(root, "usr", COMPLETIONS), os.path.join(root, "usr", "bin"),
                          args.program + (["dunmarrow-terrain"] if args.terrain else []))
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
              "./usr/" + COMPLETIONS + "dunmarrow-terrain",
              "./usr/share/doc/dunmarrow-terrain/copyright", "./usr/share/doc/dunmarrow-terrain/changelog.gz"]
    check(all(path in paths for path in wanted) and
          paths.get("./usr/bin/dunmarrow-terrain") == "../lib/dunmarrow/dunmarrow-terrain" and
          not any(path.endswith(".jpg") for path in paths),
          "the terrain package holds its program, link, manual page, bash completion and copyright, and nothing of "
          "the viewer's",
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
