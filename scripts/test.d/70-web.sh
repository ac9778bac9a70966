#!/usr/bin/env bash
# The web build: the viewer compiled to WebAssembly (scripts/build-web.sh, warnings as
# errors) and its tests, run by node's test runner:
#   - tests/web/node_frames_test.js: the replay tool and the cross-build checks built to
#     WebAssembly, with SIMD and without, run by node, write the same dumps and find the
#     same decoded pictures and singles as the Linux build's;
#   - tests/web/page_program_test.js: the viewer's web backend under node on a stand-in
#     page: drops through the in-memory file system, their messages, the picture key;
#   - tests/web/browser_test.js: the page in Debian's chromium (headless, driven by
#     playwright-core), served on 127.0.0.1 at a free port;
#   - tests/web/engines_test.js: the page in Firefox ESR (puppeteer-core) and in WebKitGTK
#     (selenium-webdriver and WebKitWebDriver, the MiniBrowser on a private Xvfb).
# The npm packages come from tests/web/package-lock.json; nothing else is downloaded.
#
# Builds in build-web-test beside the sources (under DUNMARROW_BUILD_ROOT when that is
# set); the Linux programs the tests compare with come from build-test, configured as the
# unit stage configures it, so after that stage they are already built.
set -uo pipefail
root="${DUNMARROW_ROOT:?}"
work="${DUNMARROW_BUILD_ROOT:-$root}/build-web-test"
native="${DUNMARROW_BUILD_ROOT:-$root}/build-test"
. "$root/scripts/stage-steps.sh"

finish() {
  printf 'Web stage, times:\n%s' "$timings"
  exit "$failed"
}

# ---- What it needs ----------------------------------------------------------------------
(
  set -e
  "$root/scripts/deps.sh" web
  "$root/scripts/web-node-modules.sh" "$work/node"
)
step_done "packages" $?
[ "$failed" = 0 ] || finish

# ---- Builds -----------------------------------------------------------------------------
(
  set -e
  export NODE_PATH=/usr/share/nodejs
  "$root/scripts/build-web.sh" "$work" -DDUNMARROW_WERROR=ON >/dev/null 2>"$work/web-build.log" ||
    { cat "$work/web-build.log"; exit 1; }
  for build in build build-simd; do
    cmake --build "$work/$build" --parallel "$(nproc)" --target dunmarrow-replay dunmarrow-crosscheck dunmarrow-fast-paths \
      >>"$work/web-build.log" 2>&1 || { cat "$work/web-build.log"; exit 1; }
  done
  cmake --build "$work/build" --parallel "$(nproc)" --target dunmarrow-worldgen dunmarrow-page-program \
    >>"$work/web-build.log" 2>&1 || { cat "$work/web-build.log"; exit 1; }
)
step_done "web build" $?

(
  set -e
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_WERROR=ON >/dev/null
  cmake --build "$native" --parallel "$(nproc)" \
    --target dunmarrow-replay dunmarrow-crosscheck dunmarrow-worldgen dunmarrow-terrain dunmarrow_pictures \
    >"$work/linux-build.log" 2>&1 || { cat "$work/linux-build.log"; exit 1; }
)
step_done "Linux programs" $?
[ "$failed" = 0 ] || finish

# ---- Worlds: one of another seed, and the same with its colour sampled 4:2:0 -------------
(
  set -e
  rm -rf "$work/worlds" "$work/work"
  mkdir -p "$work/worlds/seed7-420" "$work/work"
  "$native/bin/dunmarrow-worldgen" --seed 7 --out "$work/worlds/seed7" >/dev/null
  for picture in "$work/worlds/seed7"/*.jpg; do
    name="$(basename "$picture")"
    if [ "$name" = altitude.jpg ]; then  # greyscale: nothing to subsample
      cp "$picture" "$work/worlds/seed7-420/"
    else
      convert "$picture" -sampling-factor 2x2 -quality 92 "$work/worlds/seed7-420/$name"
    fi
  done
)
step_done "worlds" $?
[ "$failed" = 0 ] || finish

# ---- Tests ------------------------------------------------------------------------------
export NODE_PATH="$work/node/node_modules"
export DUNMARROW_NATIVE_BIN="$native/bin" DUNMARROW_WASM_BIN="$work/build/bin" DUNMARROW_WEB_SITE="$work/site"
export DUNMARROW_WASM_SIMD_BIN="$work/build-simd/bin"
export DUNMARROW_WORLDS="$work/worlds" DUNMARROW_WEB_WORK="$work/work"
node --test "$root/tests/web/node_frames_test.js"
step_done "WebAssembly under node against the Linux build" $?

node --test "$root/tests/web/page_program_test.js"
step_done "the web backend's drops and picture key on a stand-in page" $?

fonts=/usr/share/fonts/truetype/dejavu
rm -rf "$work/same-worlds"
bash "$root/tests/worldgen/same-worlds.sh" "$work/same-worlds" "$native/bin/dunmarrow-worldgen" node \
  node "$work/build/bin/dunmarrow-worldgen.js" --font "$fonts/DejaVuSans.ttf" --bold-font "$fonts/DejaVuSans-Bold.ttf"
step_done "worlds of the WebAssembly generator under node against the Linux one" $?

# One file at a time: the browser tests watch the page's pace.
node --test "$root/tests/web/browser_test.js"
step_done "the page in chromium" $?

DUNMARROW_ENGINES=firefox,webkit node --test "$root/tests/web/engines_test.js"
step_done "the page in firefox and webkit" $?

finish
