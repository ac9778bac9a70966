#!/usr/bin/env bash
# Installs what is missing (to build, and what the viewer needs to show its fault box),
# builds in Release and starts the viewer on the bundled pictures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh" build viewer
# A build folder of its own, so that build/ stays free for building by hand with the tests.
"$root/scripts/build.sh" "$root/build-viewer" -DDUNMARROW_BUILD_TESTS=OFF -DDUNMARROW_BUILD_BENCH=OFF
exec "$root/build-viewer/bin/dunmarrow" "$@"
