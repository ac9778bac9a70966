#!/usr/bin/env bash
# The world generator's speed on every build, side by side in one run
# (tests/web/worldgen_bench.js): the Linux program, the WebAssembly build under node and
# in the page's Web Worker in chromium, and the Windows program under wine.
#
#   scripts/bench-worldgen.sh [SIZE [ROUNDS]]      (default 1024 and 3)
#
# Builds in build-worldgen-bench beside the sources, Release, and installs what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-worldgen-bench"
"$root/scripts/deps.sh" build web windows
"$root/scripts/web-node-modules.sh" "$dir/node"

"$root/scripts/build-web.sh" "$dir/web" >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build "$dir/web/build" --parallel "$(nproc)" --target dunmarrow-worldgen >/dev/null
cmake -S "$root" -B "$dir/linux" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TESTS=OFF \
  -DDUNMARROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir/linux" --parallel "$(nproc)" --target dunmarrow-worldgen >/dev/null
"$root/scripts/build-windows.sh" "$dir/windows" >/dev/null

. "$root/tests/wine/wine-session.sh"
session="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-wine-XXXXXX")"
trap 'wine_session_stop; rm -rf "$session"' EXIT
wine_session_start "$session"
NODE_PATH="$dir/node/node_modules" node "$root/tests/web/worldgen_bench.js" "$dir/linux/bin" "$dir/web/build/bin" \
  "$dir/web/site" "${1:-1024}" "${2:-3}" "$dir/windows/package/Dunmarrow/dunmarrow-worldgen.exe"
