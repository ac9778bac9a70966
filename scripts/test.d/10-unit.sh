#!/usr/bin/env bash
# The unit and end-to-end tests of the Release build, warnings as errors.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
"$root/scripts/build.sh" "$root/build-test" -DDUNMARROW_WERROR=ON
ctest --test-dir "$root/build-test" --output-on-failure --parallel "$(nproc)"
