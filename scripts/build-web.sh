#!/usr/bin/env bash
# Builds the viewer for the web: the program's logic compiled to WebAssembly with
# Debian's emscripten, on a page of its own, in a static folder any web server can serve.
#
#   scripts/build-web.sh [BUILD_DIR [cmake options...]]
#
# BUILD_DIR defaults to /tmp/dunmarrow-web (or under $TMPDIR). The folder is
# BUILD_DIR/site: the page (every file of src/platform/web/page/: index.html, its style,
# its ES modules, the world generator's worker, the app manifest and the service
# worker), the page's icons (icons/web/), the program twice, dunmarrow-simd.js and .wasm
# built with WebAssembly SIMD (in BUILD_DIR/build-simd) and dunmarrow.js and .wasm without
# (in BUILD_DIR/build), of which the page picks one by what the browser validates,
# dunmarrow-worldgen-page.js/.wasm (the world generator, in a worker) with its two DejaVu
# fonts and their licence, the seven pictures, and LICENSE when the repository has one;
# its path is the one line printed on standard output. The service worker is given the
# site's files and their digest as its version, so that it changes whenever the site
# does. Nothing is downloaded at build time. Installs the packages it needs
# (scripts/packages/web.txt) when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${TMPDIR:-/tmp}/dunmarrow-web}"
if [ "$#" -gt 0 ]; then shift; fi
"$root/scripts/deps.sh" web

# Debian's emscripten runs its JavaScript optimiser on Debian's node modules (acorn),
# which a node from elsewhere does not look for by itself.
export NODE_PATH=/usr/share/nodejs
# The world generator's libraries, from Debian's source packages (kept between runs); the
# generator is built once, without SIMD.
"$root/scripts/source-libraries.sh" web "$dir/source-libraries" >&2
for build in build build-simd; do
  simd=OFF
  tools=(-DDUNMARROW_SOURCE_LIBRARIES="$dir/source-libraries")
  targets=(dunmarrow dunmarrow-worldgen-page dunmarrow_pictures)
  if [ "$build" = build-simd ]; then
    simd=ON
    tools=(-DDUNMARROW_BUILD_TOOLS=OFF)
    targets=(dunmarrow dunmarrow_pictures)
  fi
  emcmake cmake -S "$root" -B "$dir/$build" -DCMAKE_BUILD_TYPE=Release "${tools[@]}" \
    -DDUNMARROW_BUILD_BENCH=OFF -DDUNMARROW_WEB_SIMD=$simd "$@" >/dev/null
  # The build talks on standard error: standard output is the folder's path alone.
  cmake --build "$dir/$build" --parallel "$(nproc)" --target "${targets[@]}" >&2
done

site="$dir/site"
rm -rf "$site"
mkdir -p "$site"
cp "$dir/build-simd/bin/dunmarrow-simd.js" "$dir/build-simd/bin/dunmarrow-simd.wasm" "$site/"
# The page, as the build copied it beside the program, and its icons.
for page in "$root"/src/platform/web/page/*; do cp "$dir/build/bin/$(basename "$page")" "$site/"; done
cp "$root"/icons/web/*.png "$site/"
for name in dunmarrow.js dunmarrow.wasm dunmarrow-worldgen-page.js dunmarrow-worldgen-page.wasm \
  dunmarrow-facts.js $(node -p 'require(process.argv[1]).pictureNames.join(" ")' "$dir/build/bin/dunmarrow-facts.json"); do
  cp "$dir/build/bin/$name" "$site/"
done
# The generator's fonts, and their licence.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$site/"
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/DejaVu-FONTS-LICENSE.txt"
if [ -f "$root/LICENSE" ]; then cp "$root/LICENSE" "$site/"; fi
# The service worker keeps every other file of the site, under a version that is their
# digest.
files="$(cd "$site" && find . -type f ! -name dunmarrow-sw.js -printf '%P\n' | LC_ALL=C sort)"
version="$(cd "$site" && sha256sum -- $files | sha256sum | cut -c1-16)"
list="$(printf "'%s', " $files)"
sed -i -e "s/^const VERSION = 'unbuilt';\$/const VERSION = '$version';/" \
  -e "s/^const FILES = \[\];\$/const FILES = [${list%, }];/" "$site/dunmarrow-sw.js"
grep -q "^const VERSION = '$version';" "$site/dunmarrow-sw.js" && grep -q "^const FILES = \['" "$site/dunmarrow-sw.js" ||
  { echo "build-web.sh: the service worker's version and files were not written" >&2; exit 1; }
echo "$site"
