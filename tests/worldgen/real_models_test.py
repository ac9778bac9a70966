#!/usr/bin/python3
"""Worlds from real places, checked for what a person sees.

    tests/worldgen/real_models_test.py BIN_DIR

The models of real_models.py (the Appalachians near Jacksboro as GeoTIFF in longitude
and latitude, Vancouver Island as GeoTIFF and as a cut .hgt tile, Maunga Whau in New
Zealand's metric grid) and a gentle plain each become a small world through
dunmarrow-worldgen, which the replay tool then flies round a whole turn at the start. For
each: the start faces relief and most directions show it (the plain shows almost none);
the water share is the model's within a percentage point; every model cell of sea or
land more than two world cells from the shore is water or land in the world; the
heights run on across the wrap; the replay tool flies it. Prints one line per model and
"N passed, M failed".
"""

import importlib.util
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def load(path, name):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


models = load(os.path.join(HERE, "real_models.py"), "real_models")
turn = load(os.path.join(ROOT, "tools", "worldgen", "relief-turn.py"), "relief_turn")

# name, --size, at least how many of 8 directions show relief (at most, for the plain)
CASES = [("jacksboro.tif", 128, 5, None), ("vancouver.tif", 128, 5, None), ("N49W126.hgt", 128, 5, None),
         ("volcano.tif", 64, 5, None), ("plain.tif", 128, None, 2)]


def write_plain(path):
    """Gentle farmland: 20 to 60 m over 30 km, in UTM metres."""
    n = 600
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    z = 40.0 + 12.0 * np.sin(x / 47.0) * np.cos(y / 61.0) + 8.0 * np.sin((x + y) / 23.0)
    models.write_tiff(path, z.astype(np.float32), [500000.0, 50.0, 0.0, 5300000.0, 0.0, -50.0], 32632, gdal.GDT_Float32)


def summary_numbers(line):
    numbers = r"(-?[0-9.e+-]+)"
    water = float(re.search(r"\(([0-9.]+) % water", line).group(1)) / 100.0
    cells = re.search(rf"{numbers} x {numbers} cells from column {numbers}, row {numbers}", line)
    faced = re.search(rf" at {numbers},{numbers}, ([0-9]+) cells ahead", line)
    return water, [float(v) for v in cells.groups()], [float(v) for v in faced.groups()]


def box_extremes(a, radius):
    """The minimum and maximum of `a` within `radius` cells (a square), edges clamped."""
    p = np.pad(a, radius, mode="edge")
    lo, hi = p.copy(), p.copy()
    for axis in (0, 1):
        l2, h2 = lo.copy(), hi.copy()
        for k in range(1, radius + 1):
            l2 = np.minimum(l2, np.minimum(np.roll(lo, k, axis), np.roll(lo, -k, axis)))
            h2 = np.maximum(h2, np.maximum(np.roll(hi, k, axis), np.roll(hi, -k, axis)))
        lo, hi = l2, h2
    return lo[radius:-radius, radius:-radius], hi[radius:-radius, radius:-radius]


def check(bin_dir, tmp, name, size, least, most):
    faults = []
    model = os.path.join(tmp, name)
    world = os.path.join(tmp, "world-" + name)
    run = subprocess.run([os.path.join(bin_dir, "dunmarrow-worldgen"), "--heights", model, "--size", str(size), "--out",
                          world], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        return [f"the generator failed: {run.stderr.strip()}"]
    line = run.stdout.strip().splitlines()[-1]
    water, (w, h, c0, r0), (fx, fy, ahead) = summary_numbers(line)

    ds = gdal.Open(model)
    cells = ds.GetRasterBand(1).ReadAsArray().astype(np.float64)
    t = ds.GetGeoTransform()
    sea = cells <= 0.0
    window = sea[int(round(r0)):int(round(r0 + h)), int(round(c0)):int(round(c0 + w))]
    if abs(water - window.mean()) > 0.01:
        faults.append(f"{100 * water:.1f} % water, the model's area {100 * window.mean():.1f} %")

    picture = gdal.Open(os.path.join(world, "altitude.jpg"))  # kept open while its band is read
    heights = picture.GetRasterBand(1).ReadAsArray()
    # The model cell (column, row) lies at map cell faced + its offset from the faced point.
    faced_col, faced_row = (fx - t[0]) / t[1], (fy - t[3]) / t[5]
    start_x = int(np.floor(np.float32(size) / np.float32(1.1) + np.float32(0.5)))
    face_x, face_y = start_x - ahead, size // 2
    per = size / w  # world cells a model cell
    radius = int(np.ceil(2.0 / per)) + 1
    lo, hi = box_extremes(sea.astype(np.int8), radius)
    rows, cols = np.mgrid[int(np.ceil(r0)):int(r0 + h), int(np.ceil(c0)):int(c0 + w)]
    x = np.rint(face_x + (cols + 0.5 - faced_col) * per).astype(int) % size
    y = np.rint(face_y - (rows + 0.5 - faced_row) * size / h).astype(int) % size
    world_water = heights[size - 1 - y, x] == 0
    deep = lo[rows, cols] == hi[rows, cols]
    wrong = deep & (world_water != sea[rows, cols])
    if wrong.any():
        faults.append(f"{int(wrong.sum())} model cells away from the shore are on the wrong side of it")

    steps = np.abs(np.diff(np.concatenate([heights, heights[:, :1]], axis=1).astype(int), axis=1)).mean(axis=0)
    rsteps = np.abs(np.diff(np.concatenate([heights, heights[:1, :]], axis=0).astype(int), axis=0)).mean(axis=1)
    for what, s in (("columns", steps), ("rows", rsteps)):
        if s[-1] > s[:-1].max():
            faults.append(f"a seam across the wrap of the {what}: {s[-1]:.2f} against at most {s[:-1].max():.2f} inside")

    report = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "worldgen", "relief-turn.py"), bin_dir, world],
                            capture_output=True, text=True, timeout=300)
    if report.returncode != 0:
        return faults + [f"the replay tool did not fly it: {report.stderr.strip()}"]
    lines = report.stdout.strip().splitlines()
    first = int(re.search(r"relief (-?\d+) rows", lines[0]).group(1))
    showing = int(lines[-1].split()[0])
    if least is not None and (first < turn.RELIEF_ROWS or showing < least):
        faults.append(f"the start shows {first} rows of relief ahead and {showing} of 8 directions show relief")
    if most is not None and showing > most:
        faults.append(f"a plain shows relief in {showing} of 8 directions")
    print(f"{name}: {line}; {lines[-1]}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = sys.argv[1]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name in models.MODELS:
            if name != "alpine.tif":
                models.MODELS[name](os.path.join(tmp, name))
        write_plain(os.path.join(tmp, "plain.tif"))
        for name, size, least, most in CASES:
            faults = check(bin_dir, tmp, name, size, least, most)
            for fault in faults:
                print(f"FAIL: {name}: {fault}")
            passed += not faults
            failed += bool(faults)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
