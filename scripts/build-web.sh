#!/usr/bin/env bash
# Builds the viewer for the web: the program's logic compiled to WebAssembly with
# Debian's emscripten, on a page of its own, in a static folder any web server can serve.
#
#   scripts/build-web.sh [BUILD_DIR [cmake options...]]
#
# BUILD_DIR defaults to /tmp/dunmarrow-web (or under $TMPDIR). The folder is
# BUILD_DIR/site: index.html, dunmarrow-page.js and dunmarrow-worlds.js (the page),
# dunmarrow.js and dunmarrow.wasm (the program), dunmarrow-worldgen-worker.js and
# dunmarrow-worldgen-page.js/.wasm (the world generator, in a worker) with its two DejaVu
# fonts and their licence, the seven pictures, and LICENSE when the repository has one;
# its path is the one line printed on standard output. Nothing is downloaded at
# build time. Installs the packages it needs (scripts/packages/web.txt) when they are
# missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${TMPDIR:-/tmp}/dunmarrow-web}"
if [ "$#" -gt 0 ]; then shift; fi
"$root/scripts/deps.sh" web

# Debian's emscripten runs its JavaScript optimiser on Debian's node modules (acorn),
# which a node from elsewhere does not look for by itself.
export NODE_PATH=/usr/share/nodejs
# The world generator's libraries, from Debian's source packages (kept between runs).
"$root/scripts/source-libraries.sh" web "$dir/source-libraries" >&2
emcmake cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_SOURCE_LIBRARIES="$dir/source-libraries" \
  -DDUNMARROW_BUILD_BENCH=OFF "$@" >/dev/null
# The build talks on standard error: standard output is the folder's path alone.
cmake --build "$dir/build" --parallel "$(nproc)" --target dunmarrow dunmarrow-worldgen-page dunmarrow_pictures >&2

site="$dir/site"
rm -rf "$site"
mkdir -p "$site"
for name in index.html dunmarrow-page.js dunmarrow.js dunmarrow.wasm \
  dunmarrow-worlds.js dunmarrow-worldgen-worker.js dunmarrow-worldgen-page.js dunmarrow-worldgen-page.wasm \
  interface.jpg altitude.jpg texture.jpg skyn.jpg skyd.jpg banner1.jpg banner2.jpg; do
  cp "$dir/build/bin/$name" "$site/"
done
# The generator's fonts, and their licence.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$site/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/DejaVu-FONTS-LICENSE.txt"
if [ -f "$root/LICENSE" ]; then cp "$root/LICENSE" "$site/"; fi
echo "$site"
