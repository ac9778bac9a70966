#!/usr/bin/env bash
# The page at a phone's speed (tests/web/phone_speed.js): its pass and its passes a
# second with Chromium's processor slowed 4 and 6 times, with and without a world being
# made in the generator's worker, side by side in one run.
#
#   scripts/bench-web-phone.sh [ROUNDS]      (default 3)
#
# Builds in build-web-bench beside the sources, Release, and installs what is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build-web-bench"
"$root/scripts/deps.sh" build web
"$root/scripts/web-node-modules.sh" "$dir/node"
"$root/scripts/build-web.sh" "$dir/web" >/dev/null
cmake -S "$root" -B "$dir/linux" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TESTS=OFF \
  -DDUNMARROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir/linux" --parallel "$(nproc)" --target dunmarrow-replay dunmarrow_pictures >/dev/null
export NODE_PATH="$dir/node/node_modules"
exec node "$root/tests/web/phone_speed.js" "$dir/linux/bin" "$dir/web/site" "${1:-3}"
