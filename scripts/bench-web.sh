#!/usr/bin/env bash
# The speed of the web build against the Linux build, measured side by side in one run
# (tests/web/bench.js): a pass with a full-column frame of the default world in the Linux
# build, in the WebAssembly build under node and in chromium, and the page's own pass.
# Then (bench/web_pass_bench.js) the pass of both WebAssembly builds, with SIMD and
# without, under node against the Linux build's, by lighting, on the default world and
# on an 8192 x 8192 world the picture generator paints once.
#
#   scripts/bench-web.sh [ROUNDS]      (default 5)
#
# Builds in build-web-bench beside the sources, Release, and installs what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-web-bench"
"$root/scripts/deps.sh" build web
"$root/scripts/web-node-modules.sh" "$dir/node"

"$root/scripts/build-web.sh" "$dir/web" >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$dir/web/build" --parallel "$(nproc)" \
  --target dunmarrow-replay dunmarrow-replay-web >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$dir/web/build-simd" --parallel "$(nproc)" --target dunmarrow-replay >/dev/null
cmake -S "$root" -B "$dir/linux" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TESTS=OFF \
  -DDUNMARROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir/linux" --parallel "$(nproc)" --target dunmarrow-replay dunmarrow-worldgen dunmarrow_pictures \
  >/dev/null
if [ ! -f "$dir/world-8192/altitude.jpg" ]; then
  "$dir/linux/bin/dunmarrow-worldgen" --size 8192 --out "$dir/world-8192" >/dev/null
fi

export NODE_PATH="$dir/node/node_modules"
node "$root/tests/web/bench.js" "$dir/linux/bin" "$dir/web/build/bin" "$dir/web/site" "${1:-5}"
exec node "$root/bench/web_pass_bench.js" "$dir/linux/bin" "$dir/web/build/bin" "$dir/web/build-simd/bin" \
  "$dir/world-8192" "${1:-5}"
