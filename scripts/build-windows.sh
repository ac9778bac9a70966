#!/usr/bin/env bash
# Builds the Windows viewer on Linux with mingw-w64: one statically linked dunmarrow.exe
# that needs no DLL beyond Windows' own, the world generator dunmarrow-worldgen.exe
# (libjpeg-turbo and FreeType built from Debian's sources by
# scripts/source-libraries.sh, linked in), and a zip with both, the seven pictures and
# the generator's two fonts.
#
#   scripts/build-windows.sh [BUILD_DIR]
#
# BUILD_DIR defaults to /tmp/dunmarrow-windows (or under $TMPDIR). The zip is
# BUILD_DIR/dunmarrow-windows-x86_64.zip; it unpacks to a folder Dunmarrow with
# dunmarrow.exe, dunmarrow-worldgen.exe, the pictures, DejaVuSans.ttf and
# DejaVuSans-Bold.ttf with their licence, LICENSE.txt and a short README.txt. Installs
# the packages it needs (scripts/packages/windows.txt) when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${TMPDIR:-/tmp}/dunmarrow-windows}"
"$root/scripts/deps.sh" windows

"$root/scripts/source-libraries.sh" windows "$dir/source-libraries"
cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TESTS=OFF -DDUNMARROW_SOURCE_LIBRARIES="$dir/source-libraries" \
  -DDUNMARROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target dunmarrow dunmarrow-worldgen dunmarrow_pictures

exe="$dir/bin/dunmarrow.exe"
for program in "$exe" "$dir/bin/dunmarrow-worldgen.exe"; do
  "$root/scripts/windows-imports.sh" "$program" >/dev/null
done

stage="$dir/package/Dunmarrow"
rm -rf "$dir/package"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/dunmarrow.exe" "$exe"
x86_64-w64-mingw32-strip -o "$stage/dunmarrow-worldgen.exe" "$dir/bin/dunmarrow-worldgen.exe"
fonts=/usr/share/fonts/truetype/dejavu
cp "$fonts/DejaVuSans.ttf" "$fonts/DejaVuSans-Bold.ttf" "$stage/"
sed 's/$/\r/' /usr/share/doc/fonts-dejavu-core/copyright >"$stage/DejaVu-FONTS-LICENSE.txt"
for name in $(jq -r '.pictureNames[]' "$dir/bin/dunmarrow-facts.json"); do  # the world's facts
  cp "$root/pictures/$name" "$stage/"
done
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' >"$stage/README.txt" <<'TEXT'
Dunmarrow - a real-time terrain flight viewer

Start dunmarrow.exe. It needs no installation: keep the seven pictures
(interface.jpg, altitude.jpg, texture.jpg, skyn.jpg, skyd.jpg, banner1.jpg,
banner2.jpg) in the same folder as dunmarrow.exe.

  Left / Right arrows   turn
  Up / Down arrows      faster / slower
  Esc                   quit
  Day, Night, Spotlight, Half columns, Waves: the buttons at the top
  Drag the window by its top-left corner.

Options (from a console): dunmarrow.exe --pictures DIR reads the pictures
from another folder; --low-cpu sleeps between frames instead of keeping a
processor core busy; --scale N (1 to 4) shows the window N times larger;
--help and --version.

Any picture may be replaced by one of your own (JPEG): the height map
altitude.jpg and the colour map texture.jpg square, of the same size, with a
power-of-two side; the skies at least 960 x 300; the banners 360 pixels wide
and at least 58 rows high.

A world of your own: dunmarrow-worldgen.exe paints all seven pictures from a
seed. From a console, in this folder:

  dunmarrow-worldgen.exe --seed 7 --size 1024 --out C:\Worlds\7
  dunmarrow.exe --pictures C:\Worlds\7

Another seed makes another world; --size N is the map's side, a power of two
from 64 to 8192 (a 1024 map takes a few seconds). The same seed and size give
the same pictures, byte for byte, as the generator on Linux and on the web
page. It draws its text with the DejaVu fonts kept beside it
(DejaVuSans.ttf, DejaVuSans-Bold.ttf; their licence is
DejaVu-FONTS-LICENSE.txt).
TEXT
# The zip's members in name order, each with the same time (the commit's, when
# SOURCE_DATE_EPOCH gives it; zip stores local times, so in UTC) and the same modes,
# and no extra fields: the same files give the same zip.
zip="$dir/dunmarrow-windows-x86_64.zip"
rm -f "$zip"
stamp="@${SOURCE_DATE_EPOCH:-$(date +%s)}"
chmod 644 "$stage"/*
chmod 755 "$stage" "$stage/dunmarrow.exe" "$stage/dunmarrow-worldgen.exe"
find "$stage" -exec touch -h -d "$stamp" {} +
(cd "$dir/package" && find Dunmarrow | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$zip")
echo "$zip"
