#!/usr/bin/env bash
# The long soak: the replay tool's start-up and frame loop run for 1,000,000 passes in the
# AddressSanitizer + UndefinedBehaviorSanitizer build, under seeded random input (every
# arrow key, alone and together, in bursts; runs of clicks on every option button), with
# the state checked after every pass (tests/soak/soak_main.cpp says what is checked).
# Any failed check or sanitizer report fails it. About an hour on one core.
#
#   scripts/soak.sh [PASSES [SEED [esc|close]]]     (default: 1000000 1 esc)
#
# Installs what is missing and builds build-asan beside the sources (under
# DUNMARROW_BUILD_ROOT when that is set), the build the sanitizer stage of the test suite
# uses. To see a failing run again in the replay tool, the soak writes its input as a
# script: dunmarrow-soak ... --write-script FILE, then dunmarrow-replay --script FILE.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
passes="${1:-1000000}"
seed="${2:-1}"
end="${3:-esc}"
"$root/scripts/deps.sh" build reliability
build="${DUNMARROW_BUILD_ROOT:-$root}/build-asan"
"$root/scripts/build.sh" "$build" -DDUNMARROW_SANITIZE=ON -DDUNMARROW_WERROR=ON
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/bin/dunmarrow-soak" --passes "$passes" --seed "$seed" --end "$end" --check-every 100
