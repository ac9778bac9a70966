#!/usr/bin/env python3
"""Worlds whose pictures carry floods of marker segments, for timing the start-up.

    flooded_world.py --from BUILD/bin --out FOLDER --kind KIND [--pictures NAMES]
                     [--segments N | --bytes N]

Copies the seven pictures of --from (a build's folder of programs, whose
dunmarrow-facts.json names them) into --out and puts into each picture named by
--pictures (names with commas; default: all seven), right after its start-of-image
marker, a run of marker segments of one kind:

  com      empty comment segments (FF FE 00 02), 4 bytes each
  app0     JFIF headers (APP0, 16 bytes of length), which every decoder examines
  app14    Adobe headers (APP14, 14 bytes of length), likewise
  exif     Exif headers (APP1 "Exif\\0\\0", 10 bytes each)
  app2     colour profile segments of the largest length (65537 bytes each)
  dri      restart intervals (FF DD 00 04 00 00), 6 bytes each

as many segments as --segments says, or as fit in --bytes (default: as many as keep the
file within 256 MiB, the largest picture file the viewer reads). Then time a start with
the replay tool:

    dunmarrow-replay --pictures OUT --passes 1 --dump none
"""

import argparse
import json
import os
import shutil

SEGMENTS = {
    "com": bytes([0xFF, 0xFE, 0x00, 0x02]),
    "app0": bytes([0xFF, 0xE0, 0x00, 0x10]) + b"JFIF\0" + bytes([1, 1, 0, 0, 1, 0, 1, 0, 0]),
    "app14": bytes([0xFF, 0xEE, 0x00, 0x0E]) + b"Adobe" + bytes([0, 100, 0, 0, 0, 0, 1]),
    "exif": bytes([0xFF, 0xE1, 0x00, 0x08]) + b"Exif\0\0",
    "app2": bytes([0xFF, 0xE2, 0xFF, 0xFF]) + b"\x20" * 0xFFFD,
    "dri": bytes([0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00]),
}
MAX_FILE = 256 << 20


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--from", dest="source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--kind", choices=sorted(SEGMENTS), required=True)
    parser.add_argument("--pictures")
    parser.add_argument("--segments", type=int)
    parser.add_argument("--bytes", type=int)
    args = parser.parse_args()
    # The pictures' names, from the world's facts the build wrote beside its programs.
    with open(os.path.join(args.source, "dunmarrow-facts.json"), encoding="utf-8") as f:
        names = json.load(f)["pictureNames"]
    flooded = args.pictures.split(",") if args.pictures else names
    for name in flooded:
        if name not in names:
            parser.error(f"--pictures: {name} is none of the seven pictures")
    os.makedirs(args.out, exist_ok=True)
    segment = SEGMENTS[args.kind]
    for name in names:
        source, target = os.path.join(args.source, name), os.path.join(args.out, name)
        if name not in flooded:
            shutil.copyfile(source, target)
            continue
        with open(source, "rb") as f:
            picture = f.read()
        if args.segments is not None:
            count = args.segments
        else:
            count = (min(args.bytes or MAX_FILE, MAX_FILE) - len(picture)) // len(segment)
        block = segment * 65536
        with open(target, "wb") as f:
            f.write(picture[:2])
            left = count
            while left >= 65536:
                f.write(block)
                left -= 65536
            f.write(segment * left)
            f.write(picture[2:])
        print(f"{target}: {count} {args.kind} segments, {os.path.getsize(target)} bytes")


if __name__ == "__main__":
    main()
