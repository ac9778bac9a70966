#!/usr/bin/python3
"""How much relief a full turn at the start shows: the viewer's own frames, measured.

    tools/worldgen/relief-turn.py BIN_DIR WORLD_DIR [--directions 8] [--keep OUT_DIR]

Flies the world in WORLD_DIR with BIN_DIR's dunmarrow-replay, turning left from the
first pass for a whole turn (252 passes of 9 heading units; the camera moves on at its
start speed meanwhile, round a circle of about 40 cells), and dumps DIRECTIONS frames
evenly spaced over the turn. The turn is flown twice, with the skies replaced by two flat
colours: a pixel that differs between the two is sky (or a banner over the sky), so the
top of the land in each of the frame's 480 columns is found exactly. The relief a
direction shows is how far its land stands above the turn's lowest horizon: the 95th
percentile of its columns' tops less the 5th percentile of all the turn's, in rows (a
plain gives 0 to 3, a mountain range in view 10 to 40; the viewer's fixed geometry puts
every top between rows 140 and 180). Prints one line per direction and the number of
directions whose relief is at least RELIEF_ROWS (6) rows. With --keep, the window images of the turn
(with the world's own skies, flown again) are kept in OUT_DIR as window-P.png.

Needs numpy and ImageMagick's convert (scripts/packages/build.txt, e2e.txt).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

PASSES_PER_TURN = 252  # 2 pi x 360 heading units at 9 a pass
RELIEF_ROWS = 6
SKIES = ((255, 0, 255), (0, 255, 0))


def pixels(path):
    """A dumped frame's pixels, bottom row first."""
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little")
    return np.frombuffer(data, np.uint8, offset=offset, count=width * height * 3).reshape(height, width, 3)


def frame_tops(one, other):
    """The row (from the bottom) above the land's top in each column of a frame flown
    under two skies."""
    sky = np.any(pixels(one) != pixels(other), axis=2)
    height, width = sky.shape
    tops = np.full(width, height, np.int32)
    for column in range(width):
        # Rows are bottom-up; the land is drawn from row 0 upward without a gap.
        gaps = np.nonzero(sky[:, column])[0]
        if len(gaps):
            tops[column] = gaps[0]
    return tops


def run(bin_dir, world, directions, out, window):
    passes = [1 + round(k * PASSES_PER_TURN / directions) for k in range(directions)]
    script = os.path.join(out, "turn.txt")
    with open(script, "w") as f:
        f.write(f"1-{PASSES_PER_TURN} hold left\n")
    args = [os.path.join(bin_dir, "dunmarrow-replay"), "--passes", str(passes[-1]), "--pictures", world, "--script",
            script, "--out", out, "--dump", ",".join(map(str, passes))]
    if window:
        args.append("--window")
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return passes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bin_dir")
    parser.add_argument("world")
    parser.add_argument("--directions", type=int, default=8)
    parser.add_argument("--keep")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        frames = []
        for k, colour in enumerate(SKIES):
            flat = os.path.join(tmp, f"world{k}")
            shutil.copytree(args.world, flat)
            for sky in ("skyd.jpg", "skyn.jpg"):
                subprocess.run(["convert", "-size", "960x300", f"xc:rgb{colour}", "-quality", "100",
                                os.path.join(flat, sky)], check=True)
            frames.append(os.path.join(tmp, f"frames{k}"))
            os.makedirs(frames[-1])
            passes = run(args.bin_dir, flat, args.directions, frames[-1], False)
        tops = []
        for p in passes:
            name = f"frame-{p:06d}.bmp"
            tops.append(frame_tops(os.path.join(frames[0], name), os.path.join(frames[1], name)))
        horizon = np.percentile(np.concatenate(tops), 5)
        showing = 0
        for k, (p, t) in enumerate(zip(passes, tops)):
            relief = int(np.percentile(t, 95) - horizon)
            showing += relief >= RELIEF_ROWS
            print(f"direction {k + 1} (pass {p}): land tops rows {t.min()} to {t.max()}, relief {relief} rows")
        print(f"{showing} of {len(passes)} directions show relief ({RELIEF_ROWS} rows or more)")
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            run(args.bin_dir, args.world, args.directions, args.keep, True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
