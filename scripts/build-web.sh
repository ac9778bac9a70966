#!/usr/bin/env bash
# Builds the viewer for the web: the program's logic compiled to WebAssembly with
# Debian's emscripten, on a page of its own, in a static folder any web server can serve.
#
#   scripts/build-web.sh [BUILD_DIR [cmake options...]]
#
# BUILD_DIR defaults to /tmp/dunmarrow-web (or under $TMPDIR). The folder is
# BUILD_DIR/site: index.html, dunmarrow-page.js and dunmarrow-loader.js (the page), the
# program twice, dunmarrow-simd.js and .wasm built with WebAssembly SIMD (in
# BUILD_DIR/build-simd) and dunmarrow.js and .wasm without (in BUILD_DIR/build), of which
# the loader picks one by what the browser validates, the seven pictures, and LICENSE
# when the repository has one; its path is the one line printed on standard output.
# Nothing is downloaded at build time. Installs the packages it needs
# (scripts/packages/web.txt) when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${TMPDIR:-/tmp}/dunmarrow-web}"
if [ "$#" -gt 0 ]; then shift; fi
"$root/scripts/deps.sh" web

# Debian's emscripten runs its JavaScript optimiser on Debian's node modules (acorn),
# which a node from elsewhere does not look for by itself.
export NODE_PATH=/usr/share/nodejs
for build in build build-simd; do
  simd=OFF
  if [ "$build" = build-simd ]; then simd=ON; fi
  emcmake cmake -S "$root" -B "$dir/$build" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TOOLS=OFF \
    -DDUNMARROW_BUILD_BENCH=OFF -DDUNMARROW_WEB_SIMD=$simd "$@" >/dev/null
  # The build talks on standard error: standard output is the folder's path alone.
  cmake --build "$dir/$build" --parallel "$(nproc)" --target dunmarrow dunmarrow_pictures >&2
done

site="$dir/site"
rm -rf "$site"
mkdir -p "$site"
cp "$dir/build-simd/bin/dunmarrow-simd.js" "$dir/build-simd/bin/dunmarrow-simd.wasm" "$site/"
for name in index.html dunmarrow-page.js dunmarrow-loader.js dunmarrow.js dunmarrow.wasm \
  interface.jpg altitude.jpg texture.jpg skyn.jpg skyd.jpg banner1.jpg banner2.jpg; do
  cp "$dir/build/bin/$name" "$site/"
done
if [ -f "$root/LICENSE" ]; then cp "$root/LICENSE" "$site/"; fi
echo "$site"
