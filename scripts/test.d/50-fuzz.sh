#!/usr/bin/env bash
# The fuzz targets of fuzz/, built with clang 14's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, each run for a bounded time (FUZZ_SECONDS, default 60; the
# two run side by side) from the seed corpus the build makes. Any crash, leak, timeout,
# memory blow-up or sanitizer report fails the stage; the input that caused it is kept in
# build-fuzz/findings/ and can be replayed with the target: dunmarrow-fuzz-... FILE.
#
# Builds in build-fuzz beside the sources (under DUNMARROW_BUILD_ROOT when that is set);
# inputs found to add coverage accumulate in build-fuzz/corpus/ from run to run.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
build="${DUNMARROW_BUILD_ROOT:-$root}/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"
CC=clang-14 CXX=clang++-14 "$root/scripts/build.sh" "$build" -DDUNMARROW_FUZZ=ON -DDUNMARROW_SANITIZE=ON \
  -DDUNMARROW_WERROR=ON -DDUNMARROW_BUILD_TESTS=OFF -DDUNMARROW_BUILD_BENCH=OFF -DDUNMARROW_BUILD_TOOLS=OFF

rm -rf "$build/seeds" "$build/tmp"
"$build/bin/dunmarrow-fuzz-seeds" "$build/seeds"
mkdir -p "$build/corpus/pictures" "$build/corpus/replay" "$build/findings" "$build/tmp"
export TMPDIR="$build/tmp"  # the picture target's folders, removed at its end
if symbolizer="$(command -v llvm-symbolizer-14)"; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

fuzz() {  # fuzz TARGET CORPUS
  "$build/bin/$1" "$build/corpus/$2" "$build/seeds/$2" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$build/findings/$1-" \
    > "$build/$1.log" 2>&1
}
fuzz dunmarrow-fuzz-pictures pictures & pictures=$!
fuzz dunmarrow-fuzz-replay replay & replay=$!
status=0
for target in pictures replay; do
  log="$build/dunmarrow-fuzz-$target.log"
  if wait "${!target}"; then
    done="$(grep -m1 '#[0-9]*.*DONE' "$log" || true)"
    echo "dunmarrow-fuzz-$target: ${done:-no DONE line}"
  else
    echo "dunmarrow-fuzz-$target: FAILED (findings in $build/findings)" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
done
exit $status
