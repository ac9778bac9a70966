#!/usr/bin/env bash
# The whole test suite a second time, in the AddressSanitizer + UndefinedBehaviorSanitizer
# build with warnings as errors. Every finding fails its test: AddressSanitizer and
# UndefinedBehaviorSanitizer (built not to recover) end the process at the first report,
# LeakSanitizer makes the exit status non-zero. The end-to-end tests run the sanitized
# viewer too; the one leak let pass is libdbus's, a system library that SDL loads for the
# window backend and that keeps a buffer to the end by design.
#
# Builds in build-asan beside the sources (under DUNMARROW_BUILD_ROOT when that is set);
# scripts/test.d/60-soak.sh and scripts/soak.sh use the same build.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
build="${DUNMARROW_BUILD_ROOT:-$root}/build-asan"
"$root/scripts/build.sh" "$build" -DDUNMARROW_SANITIZE=ON -DDUNMARROW_WERROR=ON

printf 'leak:libdbus-1.so\n' > "$build/lsan-suppressions.txt"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$build/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
