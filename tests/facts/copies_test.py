#!/usr/bin/env python3
"""The world's facts have one home, src/base/world.h: no copy of them is left elsewhere.

    copies_test.py --source DIR --facts BUILD/bin/dunmarrow-facts.json
                   --module BUILD/bin/dunmarrow-facts.js --cmake BUILD/generated/dunmarrow-facts.cmake

Fails, naming each file and line, where
  - the three files the build wrote (cmake/WorldFacts.cmake) do not say the same facts;
  - a file that is not C++ (a script, a CMake file, a Python or JavaScript test, the
    page, a manual page's source) lists three or more of the pictures on one line, by
    their file names or their stems: a copy of the list, which an eighth picture or a
    renamed one would leave behind;
  - a string literal of the programs' C++ (src/, tools/, bench/, fuzz/) names a picture:
    the programs take the names from base/world.h;
  - a string literal of a program file that includes base/world.h holds a number of the
    facts (a size, a side, a seed's limit): the messages are formatted from the facts
    (a line whose number only looks like one says "not a world fact" in a comment);
  - a file of the build, the scripts, the packaging or the page holds one of the facts'
    limits (the largest map side, the largest seed, a sky's width), in code or in a
    comment.
Documentation (Markdown) tells of the facts in prose and is not checked; nor are the
tests' C++ literals, which are the cases they try, the tests' numbers, nor the worlds of
the benchmarks, which keep their sizes.

    copies_test.py ... --expect FILE

runs the check on a tree of copies made for it (tests/facts/copies/) and requires it to
find exactly the faults FILE lists.
"""
import argparse
import json
import os
import re
import sys

# Files whose copies are known and wait for a change of their own; each with its reason.
WAITING = {
    "scripts/build-windows.sh": "the Windows zip's README.txt is to be made from the viewer's --help",
}
SKIPPED_DIRS = {".git", "node_modules", "golden", "__pycache__"}
FIXTURE = "tests/facts/copies"  # the check's own test: a small tree of copies
BINARY = (".jpg", ".png", ".ico", ".wasm", ".gz", ".zip", ".deb")
CPP = (".cpp", ".h")
HOME = "src/base/world.h"
# A C++ line whose literal holds a number that only looks like one of the facts says so
# in a comment with these words ("9/360 of a radian": the heading's unit, not the banner).
OWN_NUMBER = "not a world fact"


def fail(faults, where, what):
    faults.append("%s: %s" % (where, what))


def read_module(text):
    """The exports of the generated module: {name: value}."""
    exports = {}
    parts = re.split(r"^export const (\w+) = ", text, flags=re.M)
    for name, value in zip(parts[1::2], parts[2::2]):
        exports[name] = json.loads(value)
    return exports


def read_cmake(text):
    """The variables of the generated CMake file: {name: [words]}."""
    return {m.group(1): m.group(2).split() for m in re.finditer(r"^set\((\w+) ([^)]*)\)$", text, flags=re.M)}


def check_generated(facts, module_text, cmake_text, faults):
    exports = read_module(module_text)
    if exports != facts:
        fail(faults, "dunmarrow-facts.js", "its exports %s differ from dunmarrow-facts.json's %s" % (exports, facts))
    variables = read_cmake(cmake_text)
    # The pictures' names, and each number of the facts as DUNMARROW_GROUP_NAME.
    def shouted(name):
        return re.sub(r"([A-Z])", r"_\1", name).upper()

    expected = {"DUNMARROW_PICTURE_NAMES": facts["pictureNames"]}
    for group, members in facts.items():
        if isinstance(members, dict):
            for name, value in members.items():
                if isinstance(value, int):
                    expected["DUNMARROW_%s_%s" % (shouted(group), shouted(name))] = [str(value)]
    if variables != expected:
        fail(faults, "dunmarrow-facts.cmake", "its variables %s differ from the JSON file's %s" % (variables, expected))
    if [p["name"] for p in facts["pictures"]] != facts["pictureNames"]:
        fail(faults, "dunmarrow-facts.json", "pictureNames is not the pictures' names in their order")


def product(rel):
    """Whether a file is one of the build, the scripts, the packaging or the page (not a
    test's, a benchmark's or the documentation's): its copies of the limits count."""
    if "bench" in rel.rsplit("/", 1)[-1] or rel.startswith("bench/"):
        return False  # a benchmark's world keeps its size, whatever the limits
    return rel == "CMakeLists.txt" or rel.split("/", 1)[0] in ("cmake", "scripts", "packaging", "src", "tools", ".ci")


def source_files(source):
    for folder, dirs, files in os.walk(source):
        here = os.path.relpath(folder, source).replace(os.sep, "/")
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build") and
                         os.path.normpath(os.path.join(here, d)).replace(os.sep, "/") != FIXTURE)
        for name in sorted(files):
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, source).replace(os.sep, "/")
            if name.endswith(BINARY) or name.endswith(".md") or name in ("LICENSE", "copyright"):
                continue
            yield rel, path


def waiting(rel):
    return any(rel == w or (w.endswith("/") and rel.startswith(w)) for w in WAITING)


def without_comments(text):
    """C++ text with its comments blanked, string and character literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literals(text):
    """(line number, literal) for each string literal of C++ text without comments."""
    for m in re.finditer(r'"(?:[^"\\\n]|\\.)*"', text):
        yield text.count("\n", 0, m.start()) + 1, m.group(0)


def find_copies(source, facts, module_text, cmake_text):
    """Every fault of the source tree `source`, as "FILE:LINE: what"."""
    faults = []
    check_generated(facts, module_text, cmake_text, faults)
    if not os.path.isfile(os.path.join(source, HOME)):
        fail(faults, source, "no %s: is this the source tree?" % HOME)
    names = facts["pictureNames"]
    stems = [n.rsplit(".", 1)[0] for n in names]
    stem_words = [re.compile(r"(?<![\w-])%s(?:\.jpg)?(?![\w-])" % re.escape(s), re.I) for s in stems]
    name_words = re.compile("|".join(re.escape(n) for n in names), re.I)
    groups = ("mapSide", "generatorMapSide", "pageMapSide", "sky", "banner", "seed")
    numbers = sorted({v for g in groups for k, v in facts[g].items() if isinstance(v, int) and v >= 10})
    number_words = re.compile(r"(?<![\w.])(%s)(?![\w])" % "|".join(str(v) for v in numbers))
    limits = [facts["mapSide"]["max"], facts["seed"]["max"], facts["sky"]["width"]]
    limit_words = re.compile(r"(?<![\w.])(%s)(?![\w])" % "|".join(str(v) for v in limits))

    for rel, path in source_files(source):
        if rel == HOME or waiting(rel):
            continue
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except UnicodeDecodeError:
            continue
        if rel.endswith(CPP):
            if rel.startswith("tests/"):
                continue
            code = without_comments(text)
            home_included = '#include "base/world.h"' in code
            lines = text.splitlines()
            for number, literal in literals(code):
                if OWN_NUMBER in lines[number - 1]:
                    continue
                if name_words.search(literal):
                    fail(faults, "%s:%d" % (rel, number), "a picture's name in %s: take it from base/world.h" % literal)
                if home_included and number_words.search(literal):
                    fail(faults, "%s:%d" % (rel, number),
                         "a number of the world's facts in %s: format it from base/world.h" % literal)
            continue
        for number, line in enumerate(text.splitlines(), 1):
            listed = [s for s, word in zip(stems, stem_words) if word.search(line)]
            if len(listed) >= 3:
                fail(faults, "%s:%d" % (rel, number),
                     "a list of the pictures (%s): read it from dunmarrow-facts" % ", ".join(listed))
            limit = limit_words.search(line)
            if product(rel) and limit:
                fail(faults, "%s:%d" % (rel, number),
                     "a limit of the world's facts (%s): read it from dunmarrow-facts" % limit.group(1))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--facts", required=True, help="the build's dunmarrow-facts.json")
    parser.add_argument("--module", required=True, help="the build's dunmarrow-facts.js")
    parser.add_argument("--cmake", required=True, help="the build's dunmarrow-facts.cmake")
    parser.add_argument("--expect", help="a file of the faults expected (FILE:LINE, one a line) instead of none")
    args = parser.parse_args()
    with open(args.facts, encoding="utf-8") as f:
        facts = json.load(f)
    with open(args.module, encoding="utf-8") as f:
        module_text = f.read()
    with open(args.cmake, encoding="utf-8") as f:
        cmake_text = f.read()
    faults = find_copies(args.source, facts, module_text, cmake_text)
    for f in faults:
        print("FAIL: " + f)
    if not args.expect:
        print("%d copies of the world's facts" % len(faults))
        return 1 if faults else 0
    with open(args.expect, encoding="utf-8") as f:
        expected = sorted(line.strip() for line in f if line.strip() and not line.startswith("#"))
    found = sorted(f.split(": ", 1)[0] for f in faults)
    if found != expected:
        print("the check found %s, where %s were expected" % (found, expected))
        return 1
    print("the check names each of the %d copies it was given" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
