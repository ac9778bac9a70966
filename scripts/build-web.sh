#!/usr/bin/env bash
# Builds the viewer for the web: the program's logic compiled to WebAssembly with
# Debian's emscripten, on a page of its own, in a static folder any web server can serve.
#
#   scripts/build-web.sh [BUILD_DIR [cmake options...]]
#
# BUILD_DIR defaults to /tmp/dunmarrow-web (or under $TMPDIR). The folder is
# BUILD_DIR/site: index.html and dunmarrow-page.js (the page), dunmarrow.js and
# dunmarrow.wasm (the program), the seven pictures, and LICENSE when the repository has
# one; its path is the one line printed on standard output. Nothing is downloaded at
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
cmake --build "$dir/build" --parallel "$(nproc)" --target dunmarrow dunmarrow_pictures >&2

site="$dir/site"
rm -rf "$site"
mkdir -p "$site"
for name in index.html dunmarrow-page.js dunmarrow.js dunmarrow.wasm \
  interface.jpg altitude.jpg texture.jpg skyn.jpg skyd.jpg banner1.jpg banner2.jpg; do
  cp "$dir/build/bin/$name" "$site/"
done
if [ -f "$root/LICENSE" ]; then cp "$root/LICENSE" "$site/"; fi
echo "$site"
