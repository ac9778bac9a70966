#!/usr/bin/python3
"""Writes real elevation models, and one synthetic alpine one, as the files people fly.

    tests/worldgen/real_models.py OUT_DIR [NAME...]

From Debian's packages (scripts/packages/build.txt):
  jacksboro.tif   the Appalachians near Jacksboro, Tennessee (python-matplotlib-data's
                  jacksboro_fault_dem.npz): 403 x 344 Int16 cells of 3 arc-seconds,
                  236-1076 m, GeoTIFF in longitude and latitude (EPSG:4326)
  vancouver.tif   Vancouver Island, sea and mountains (topobathy.npz): 120 x 91 Float32
                  cells, -1437 to 2205 m, 126-122 degrees west, 48-50 north, EPSG:4326
  N49W126.hgt     one degree of it (126-125 west, 49-50 north) as an SRTM 3-second tile:
                  1201 x 1201 big-endian Int16, bilinear from the model's cells
  volcano.tif     Maunga Whau in Auckland (R's datasets, written by Rscript): 87 x 61
                  cells of 10 m, in New Zealand Transverse Mercator metres (EPSG:2193)
  alpine.tif      synthetic: 1201 x 1201 Int16 in EPSG:4326 (7-8 east, 46-47 north), four
                  peaks of 2000 to 3900 m, a sea in the south-west, a hole without data

Each file is written whole; a second run rewrites it. Prints one line per model.
"""

import os
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal, osr

gdal.UseExceptions()
SAMPLES = "/usr/share/matplotlib/mpl-data/sample_data"
NO_DATA = -32768


def write_tiff(path, heights, transform, epsg, data_type, no_data=None):
    rows, cols = heights.shape
    ds = gdal.GetDriverByName("GTiff").Create(path, cols, rows, 1, data_type, ["COMPRESS=DEFLATE"])
    ds.SetGeoTransform(transform)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    if no_data is not None:
        band.SetNoDataValue(no_data)
    band.WriteArray(heights)
    ds.FlushCache()
    ds = None


def jacksboro(out):
    dem = np.load(os.path.join(SAMPLES, "jacksboro_fault_dem.npz"))
    z = dem["elevation"]  # row 0 is the north (the file's "ymin" is the northern edge)
    north = float(max(dem["ymin"], dem["ymax"]))
    west = float(dem["xmin"])
    write_tiff(out, z, [west, float(dem["dx"]), 0.0, north, 0.0, -float(dem["dy"])], 4326, gdal.GDT_Int16)


def vancouver_cells():
    t = np.load(os.path.join(SAMPLES, "topobathy.npz"))
    z = t["topo"][::-1, :]  # latitudes rise with the row: north up
    lons, lats = t["longitude"].astype(np.float64) - 360.0, t["latitude"].astype(np.float64)[::-1]
    dx = (lons[-1] - lons[0]) / (len(lons) - 1)
    dy = (lats[0] - lats[-1]) / (len(lats) - 1)
    return z, [lons[0] - dx / 2, dx, 0.0, lats[0] + dy / 2, 0.0, -dy]


def vancouver(out):
    z, transform = vancouver_cells()
    write_tiff(out, z, transform, 4326, gdal.GDT_Float32)


def vancouver_hgt(out):
    z, transform = vancouver_cells()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "v.tif")
        write_tiff(src, z, transform, 4326, gdal.GDT_Float32)
        cell = 1.0 / 1200
        ds = gdal.Warp("", src, format="MEM", outputBounds=[-126 - cell / 2, 49 - cell / 2, -125 + cell / 2, 50 + cell / 2],
                       width=1201, height=1201, resampleAlg="bilinear")
        tile = np.rint(ds.GetRasterBand(1).ReadAsArray()).astype(">i2")
    with open(out + ".part", "wb") as f:
        f.write(tile.tobytes())
    os.replace(out + ".part", out)


def volcano(out):
    with tempfile.TemporaryDirectory() as tmp:
        csv = os.path.join(tmp, "volcano.csv")
        subprocess.run(["Rscript", "-e", f"write.table(volcano, '{csv}', sep=',', row.names=FALSE, col.names=FALSE)"],
                       check=True, stdout=subprocess.DEVNULL)
        v = np.loadtxt(csv, delimiter=",")  # 87 rows running east to west... as R documents: rows x, columns y
    # R's matrix: row i is the i-th grid line from the west, column j the j-th from the south.
    z = v.T[::-1, :].astype(np.float32)  # 61 rows from the north, 87 columns from the west
    # Maunga Whau's summit near 1756700 E, 5917000 N (NZTM2000), the grid of 10 m around it.
    write_tiff(out, z, [1756265.0, 10.0, 0.0, 5917305.0, 0.0, -10.0], 2193, gdal.GDT_Float32)


def alpine(out):
    n = 1201
    y, x = np.mgrid[0:n, 0:n].astype(np.float64)
    z = 400.0 + 150.0 * np.sin(x / 37.0) * np.cos(y / 53.0)
    for cx, cy, top, radius in ((760, 420, 3900, 260), (420, 380, 2900, 200), (880, 820, 2400, 180), (360, 860, 2000, 160)):
        z = np.maximum(z, top * np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * (radius / 2.2) ** 2)))
    sea = (x + (n - 1 - y)) < 330
    z[sea] = -50.0 - 0.2 * (330 - (x + (n - 1 - y)))[sea]
    z[(np.abs(x - 600) < 40) & (np.abs(y - 640) < 30)] = NO_DATA
    cell = 1.0 / 1200
    write_tiff(out, z.astype(np.int16), [7.0 - cell / 2, cell, 0.0, 47.0 + cell / 2, 0.0, -cell], 4326, gdal.GDT_Int16,
               NO_DATA)


MODELS = {"jacksboro.tif": jacksboro, "vancouver.tif": vancouver, "N49W126.hgt": vancouver_hgt,
          "volcano.tif": volcano, "alpine.tif": alpine}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    names = sys.argv[2:] or list(MODELS)
    for name in names:
        MODELS[name](os.path.join(out_dir, name))
        print(os.path.join(out_dir, name))


if __name__ == "__main__":
    main()
