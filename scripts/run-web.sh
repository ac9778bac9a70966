#!/usr/bin/env bash
# Builds the web viewer (scripts/build-web.sh) and serves its folder on 127.0.0.1 at a
# free port, printing the address to open in a browser. Ctrl-C stops the server.
#
#   scripts/run-web.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
site="$("$root/scripts/build-web.sh" "$@" | tail -n 1)"
exec node "$root/scripts/serve-web.js" "$site"
