#!/usr/bin/env bash
# A world from an SRTM tile on every build, side by side in one run: the Linux terrain
# import, the Windows generator under wine and the WebAssembly generator (the page's
# code) under node, each against the Linux program by farm-bench (runs taken in turn,
# the ratio pair by pair).
#
#   scripts/bench-terrain-builds.sh LINUX_BIN WINDOWS_EXE WEB_JS [SIZE [RUNS]]   (default 2048 and 3)
#
# LINUX_BIN holds dunmarrow-terrain (a Release build), WINDOWS_EXE is dunmarrow-worldgen.exe,
# WEB_JS the node build's dunmarrow-worldgen.js. The tile is a synthetic one-second tile,
# N46E007.hgt of 3601 x 3601 cells, written by tools/worldgen/bench-terrain.py's model.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux="${1:?usage: bench-terrain-builds.sh LINUX_BIN WINDOWS_EXE WEB_JS [SIZE [RUNS]]}"
windows="${2:?usage}"
web="${3:?usage}"
size="${4:-2048}"
runs="${5:-3}"
work="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-bench-builds-XXXXXX")"
. "$root/tests/wine/wine-session.sh"
trap 'wine_session_stop; rm -rf "$work"' EXIT
wine_session_start "$work/wine"

/usr/bin/python3 -c "
import importlib.util, sys
spec = importlib.util.spec_from_file_location('bench', '$root/tools/worldgen/bench-terrain.py')
bench = importlib.util.module_from_spec(spec); spec.loader.exec_module(bench)
import numpy as np
from osgeo import gdal
bench.write_model('$work/model.tif', 3601)
a = gdal.Open('$work/model.tif').ReadAsArray().astype('>i2')
open('$work/N46E007.hgt', 'wb').write(a.tobytes())
"
rm -f "$work/model.tif"
fonts=/usr/share/fonts/truetype/dejavu
common=(--heights "$work/N46E007.hgt" --size "$size")
echo "N46E007.hgt (3601 x 3601) to a $size world; each build against the Linux program"
echo "-- Windows generator under wine"
farm-bench -n "$runs" --timeout 3000 --vs "$linux/dunmarrow-terrain ${common[*]} --out $work/linux" -- \
  "$root/tests/wine/wine-exec.sh" "$windows" "${common[@]}" --font "$fonts/DejaVuSans.ttf" \
  --bold-font "$fonts/DejaVuSans-Bold.ttf" --out "$work/windows"
echo "-- WebAssembly generator under node"
farm-bench -n "$runs" --timeout 3000 --vs "$linux/dunmarrow-terrain ${common[*]} --out $work/linux" -- \
  node "$web" "${common[@]}" --font "$fonts/DejaVuSans.ttf" --bold-font "$fonts/DejaVuSans-Bold.ttf" --out "$work/web"
# The pictures' names, from the world's facts the Linux build wrote beside its programs.
mapfile -t pictures < <(jq -r '.pictureNames[]' "$linux/dunmarrow-facts.json")
for build in windows web; do
  for picture in "${pictures[@]}"; do
    cmp -s "$work/linux/$picture" "$work/$build/$picture" || echo "FAIL: $build's $picture differs" >&2
  done
done
