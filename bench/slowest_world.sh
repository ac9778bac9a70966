#!/usr/bin/env bash
# The slowest start within the pictures' bounds (docs/reliability.md, "Start-up"), written
# into a folder, for timing the start:
#
#   bench/slowest_world.sh DIR
#   dunmarrow-replay --pictures DIR --passes 1 --dump none
#
# The skin and both skies 16384 x 5461 baseline pictures of noise near the work bound
# (42.4 MB each), an 8192 x 8192 height map of water alone, an 8192 x 8192 colour map of
# noise (44.8 MB) and 360 x 16384 banners of noise. The noise comes from the system's
# random source, so the files differ from run to run by their bytes, not by their cost.
# Needs cjpeg (Debian: libjpeg-turbo-progs); takes a few seconds and 0.5 GB of the
# temporary folder while it works.
set -euo pipefail
out="${1:?usage: slowest_world.sh DIR}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# noise WIDTH HEIGHT FILE: a PPM of random pixels.
noise() {
  printf 'P6\n%d %d\n255\n' "$1" "$2" > "$3"
  head -c $(($1 * $2 * 3)) /dev/urandom >> "$3"
}

noise 16384 5461 "$work/wide.ppm"
cjpeg -quality 60 "$work/wide.ppm" > "$out/interface.jpg"
cp "$out/interface.jpg" "$out/skyn.jpg"
cp "$out/interface.jpg" "$out/skyd.jpg"
rm "$work/wide.ppm"
noise 8192 8192 "$work/map.ppm"
cjpeg -quality 80 "$work/map.ppm" > "$out/texture.jpg"
rm "$work/map.ppm"
{ printf 'P5\n8192 8192\n255\n'; head -c $((8192 * 8192)) /dev/zero; } > "$work/water.pgm"
cjpeg -grayscale "$work/water.pgm" > "$out/altitude.jpg"
noise 360 16384 "$work/banner.ppm"
cjpeg -quality 60 "$work/banner.ppm" > "$out/banner1.jpg"
cp "$out/banner1.jpg" "$out/banner2.jpg"
ls -l "$out"
