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
# The README, with Windows' line ends: the viewer's options, controls and pictures in its
# own words (--help), the pictures' names and the generator's sides from the world's facts.
facts="$dir/bin/dunmarrow-facts.json"
fact() { jq -r "$1" "$facts"; }
{
  fold -s -w 78 <<TEXT
Dunmarrow $version - a real-time terrain flight viewer

Installed by dunmarrow-$version-windows-x86_64-setup.exe, Dunmarrow is in the Start menu (and under Installed apps, to remove it). From the zip, start dunmarrow.exe: it needs no installation. Either way, keep the seven pictures ($(fact '.pictureNames | join(", ")')) in the same folder as dunmarrow.exe, or name another folder with --pictures DIR.

TEXT
  if [ -n "${VIEWER_HELP:-}" ]; then
    echo "The options, the controls and what each picture must be, as dunmarrow.exe --help"
    echo "gives them in a console (any picture may be replaced by a JPEG file of your own):"
    echo
    sed 's/^\(.\)/  \1/' "$VIEWER_HELP"
  else
    echo "The options, the controls and what each picture must be: dunmarrow.exe --help,"
    echo "in a console."
  fi
  echo
  fold -s -w 78 <<TEXT
A world of your own: dunmarrow-worldgen.exe paints all seven pictures from a seed. From a console, in this folder:
TEXT
  cat <<'TEXT'

  dunmarrow-worldgen.exe --seed 7 --size 1024 --out C:\Worlds\7
  dunmarrow.exe --pictures C:\Worlds\7

TEXT
  fold -s -w 78 <<TEXT
Another seed makes another world; --size N is the map's side, a power of two from $(fact '.generatorMapSide.min') to $(fact '.generatorMapSide.max') (a 1024 map takes a few seconds). The same seed and size give the same pictures, byte for byte, as the generator on Linux and on the web page. It draws its text with the DejaVu fonts kept beside it (DejaVuSans.ttf, DejaVuSans-Bold.ttf; their licence is DejaVu-FONTS-LICENSE.txt).

A real place: dunmarrow-worldgen.exe --heights FILE makes the land from an elevation model, an SRTM .hgt tile or a GeoTIFF, the same world as on Linux:
TEXT
  cat <<'TEXT'

  dunmarrow-worldgen.exe --heights N46E007.hgt --out C:\Worlds\valais
TEXT
} | sed 's/ *$/\r/' >"$stage/README.txt"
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
