#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: every stage in
# scripts/test.d/, in order. Each stage is a script that exits non-zero on failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
export DUNMARROW_ROOT="$root"
status=0
for stage in "$root"/scripts/test.d/*.sh; do
  echo "=== $(basename "$stage" .sh)"
  if ! bash "$stage"; then
    echo "=== $(basename "$stage" .sh): FAILED" >&2
    status=1
  fi
done
exit $status
