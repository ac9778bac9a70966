#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the viewer on the bundled pictures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" build
"$root/scripts/build.sh" "$root/build" -DDUNMARROW_BUILD_TESTS=OFF -DDUNMARROW_BUILD_BENCH=OFF
if [ ! -x "$root/build/bin/dunmarrow" ]; then
  echo "Built the program's logic and the replay tool; the viewer's window is not part of this build yet." >&2
  exit 1
fi
exec "$root/build/bin/dunmarrow"
