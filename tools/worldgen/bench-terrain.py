#!/usr/bin/python3
"""Time and peak memory of a world from a large elevation model, beside the noise world.

    tools/worldgen/bench-terrain.py BUILD_DIR [--side 10800] [--size 4096] [--png]

Writes a synthetic model of SIDE x SIDE cells (by default one degree of SRTM at one
arc-second: 10,800 x 10,800 16-bit cells in longitude and latitude, 233 MB) through
GDAL, as a tiled GeoTIFF (read by the program's own code) or, with --png, a 16-bit PNG
(read through GDAL, whose block cache the import sets from the rows it reads), then
makes a world of SIZE cells from it with dunmarrow-terrain and, in the same run, the
noise world of the same size with dunmarrow-worldgen, each under GNU time.
Prints the seconds and the peak resident memory of both and their ratio. Needs
python3-gdal, python3-numpy and time (scripts/packages/build.txt, reliability.txt).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal, osr


def write_model(path, side):
    """Ridges and valleys of a few hundred to 2,900 m, with a sea in one corner."""
    driver = gdal.GetDriverByName("GTiff")
    ds = driver.Create(path, side, side, 1, gdal.GDT_Int16, ["TILED=YES", "COMPRESS=NONE", "BIGTIFF=IF_SAFER"])
    ds.SetGeoTransform([7.0, 1.0 / side, 0.0, 47.0, 0.0, -1.0 / side])
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(-32768)
    x = np.arange(side, dtype=np.float32) / side
    for top in range(0, side, 1200):
        y = (np.arange(top, min(top + 1200, side), dtype=np.float32) / side)[:, None]
        h = (1400 + 900 * np.sin(x * 19.0) * np.cos(y * 23.0) + 400 * np.sin(x * 97.0 + y * 61.0)
             + 150 * np.sin(x * 431.0 - y * 377.0) - 2200 * np.exp(-((x - 0.1) ** 2 + (y - 0.9) ** 2) * 30.0))
        band.WriteArray(np.clip(h, -500, 4000).astype(np.int16), 0, top)
    ds = None


def timed(command):
    """Seconds and peak resident kilobytes of a command, by GNU time."""
    stats = tempfile.NamedTemporaryFile(suffix=".time", delete=False).name
    done = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", stats] + command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("bench-terrain: %s failed: %s" % (command[0], (done.stdout + done.stderr).strip()))
    with open(stats) as f:
        seconds, kilobytes = f.read().split()[-2:]
    os.unlink(stats)
    return float(seconds), int(kilobytes), done.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("--side", type=int, default=10800)
    parser.add_argument("--size", type=int, default=4096)
    parser.add_argument("--png", action="store_true")
    args = parser.parse_args()
    programs = os.path.join(os.path.abspath(args.build), "bin")
    work = tempfile.mkdtemp(prefix="dunmarrow-bench-terrain-")
    try:
        model = os.path.join(work, "N46E007.tif")
        write_model(model, args.side)
        if args.png:
            png = os.path.join(work, "N46E007.png")
            gdal.Translate(png, model, format="PNG", outputType=gdal.GDT_UInt16)  # below 0 m: 0
            os.unlink(model)
            model = png
        terrain = timed([os.path.join(programs, "dunmarrow-terrain"), "--heights", model, "--size", str(args.size),
                         "--out", os.path.join(work, "terrain")])
        noise = timed([os.path.join(programs, "dunmarrow-worldgen"), "--size", str(args.size),
                       "--out", os.path.join(work, "noise")])
        print("model %d x %d (%.0f MB) to a %d world" % (args.side, args.side, os.path.getsize(model) / 1e6, args.size))
        print("  %s" % terrain[2])
        for what, (seconds, kilobytes, _) in (("terrain", terrain), ("noise world", noise)):
            print("  %-12s %7.1f s  %7.0f MB peak" % (what, seconds, kilobytes / 1024.0))
        print("  terrain / noise world: %.2f of the time, %.2f of the memory" % (
            terrain[0] / noise[0], terrain[1] / noise[1]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
