#!/usr/bin/env bash
# Builds the Windows viewer on Linux with mingw-w64: one statically linked dunmarrow.exe
# that needs no DLL beyond Windows' own, the world generator dunmarrow-worldgen.exe
# (libjpeg-turbo and FreeType built from Debian's sources by
# scripts/source-libraries.sh, linked in), and a zip and an installer with both, the
# seven pictures and the generator's two fonts.
#
#   [VIEWER_HELP=FILE] scripts/build-windows.sh [BUILD_DIR]
#
# BUILD_DIR defaults to /tmp/dunmarrow-windows (or under $TMPDIR). The zip is
# BUILD_DIR/dunmarrow-windows-x86_64.zip; it unpacks to a folder Dunmarrow with
# dunmarrow.exe, dunmarrow-worldgen.exe, the pictures, DejaVuSans.ttf and
# DejaVuSans-Bold.ttf with their licence, LICENSE.txt and a README.txt. VIEWER_HELP is
# the viewer's --help text, which README.txt then holds as it is: every option and
# every control (scripts/release.sh gives the Linux build's). The installer,
# BUILD_DIR/dunmarrow-windows-x86_64-setup.exe (makensis, packaging/windows/dunmarrow.nsi),
# installs the files of that folder for the user. Installs the packages it needs
# (scripts/packages/windows.txt) when they are missing.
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
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
# The README, with Windows' line ends; the viewer's options and controls in its own words.
{
  cat <<TEXT
Dunmarrow $version - a real-time terrain flight viewer

Installed by dunmarrow-$version-windows-x86_64-setup.exe, Dunmarrow is in the
Start menu (and under Installed apps, to remove it). From the zip, start
dunmarrow.exe: it needs no installation. Either way, keep the seven pictures
(interface.jpg, altitude.jpg, texture.jpg, skyn.jpg, skyd.jpg, banner1.jpg,
banner2.jpg) in the same folder as dunmarrow.exe, or name another folder with
--pictures DIR.

TEXT
  if [ -n "${VIEWER_HELP:-}" ]; then
    echo "The options and the controls, as dunmarrow.exe --help gives them in a console:"
    echo
    sed 's/^\(.\)/  \1/' "$VIEWER_HELP"
  else
    echo "The options and the controls: dunmarrow.exe --help, in a console."
  fi
  cat <<'TEXT'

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
} | sed 's/$/\r/' >"$stage/README.txt"
# The zip: the same files give the same zip (scripts/repeatable-zip.sh).
zip="$dir/dunmarrow-windows-x86_64.zip"
"$root/scripts/repeatable-zip.sh" "$zip" "$dir/package" Dunmarrow
# The installer installs the files of the zip's folder and removes exactly those; their
# times are the zip's, which makensis keeps.
contents="$dir/package/contents.nsh"
{
  echo '!macro DunmarrowFiles'
  (cd "$stage" && find . -type f | LC_ALL=C sort | sed "s|^\./\(.*\)|  File \"$stage/\1\"|")
  echo '!macroend'
  echo '!macro DunmarrowRemove'
  (cd "$stage" && find . -type f | LC_ALL=C sort | sed 's|^\./\(.*\)|  Delete "$INSTDIR\\\1"|')
  echo '!macroend'
} >"$contents"
setup="$dir/dunmarrow-windows-x86_64-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DCONTENTS=$contents" "-DICON=$root/icons/dunmarrow.ico" \
  "-DOUTFILE=$setup" "$root/packaging/windows/dunmarrow.nsi"
echo "$zip"
echo "$setup"
