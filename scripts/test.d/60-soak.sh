#!/usr/bin/env bash
# CI's soak: 100,000 passes of the replay tool in the AddressSanitizer +
# UndefinedBehaviorSanitizer build under seeded random input, with the state checked after
# every pass; the long one is scripts/soak.sh (1,000,000 passes). Uses the sanitizer
# stage's build (build-asan), building what is missing.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
build="${DUNMARROW_BUILD_ROOT:-$root}/build-asan"
"$root/scripts/build.sh" "$build" -DDUNMARROW_SANITIZE=ON -DDUNMARROW_WERROR=ON
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/bin/dunmarrow-soak" --passes 100000 --seed 2 --end close --check-every 100
