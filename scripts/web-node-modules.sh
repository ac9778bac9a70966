#!/usr/bin/env bash
# Installs the npm packages of the web build's tests and benchmark, as tests/web/package-lock.json
# pins them, into DIR/node_modules (npm ci: nothing beyond the lock), installing Debian's
# npm first when there is no npm command.
#
#   scripts/web-node-modules.sh DIR
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi
mkdir -p "$dir"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$dir/"
cd "$dir"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
