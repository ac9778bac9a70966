#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the viewer on the bundled pictures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" build
"$root/scripts/build.sh" "$root/build" -DDUNMARROW_BUILD_TESTS=OFF -DDUNMARROW_BUILD_BENCH=OFF
exec "$root/build/bin/dunmarrow"
