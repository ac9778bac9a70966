#!/usr/bin/env bash
# The replay tool's peak memory does not grow with the number of passes: GNU time's
# maximum resident set of `dunmarrow-replay --passes N --dump none` for each N of
# MEMORY_PASSES (default "10000 100000"; the long check is
# MEMORY_PASSES="10000 100000 1000000", about 12 minutes), the runs side by side. Fails
# when a longer run peaks more than 1 MiB above the shortest one: a run that kept a few
# bytes a pass would be 10 MiB up after 1,000,000 passes.
#
# Runs the Release build of the unit stage (build-test beside the sources, or under
# DUNMARROW_BUILD_ROOT), building what is missing.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
build="${DUNMARROW_BUILD_ROOT:-$root}/build-test"
"$root/scripts/build.sh" "$build" -DDUNMARROW_WERROR=ON
read -r -a counts <<< "${MEMORY_PASSES:-10000 100000}"
allowed_kib=1024

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in "${counts[@]}"; do
  /usr/bin/time -f '%M' -o "$work/$n.kib" "$build/bin/dunmarrow-replay" --passes "$n" --dump none \
    > "$work/$n.out" 2>&1 &
done
wait

status=0
base=""
for n in "${counts[@]}"; do
  if ! grep -qx "passes $n completed" "$work/$n.out"; then
    echo "memory: the run of $n passes failed:" >&2
    cat "$work/$n.out" >&2
    status=1
    continue
  fi
  peak="$(tail -n 1 "$work/$n.kib")"
  base="${base:-$peak}"
  echo "memory: $n passes, peak $peak KiB ($((peak - base)) KiB from the first run)"
  if [ "$((peak - base))" -gt "$allowed_kib" ]; then
    echo "memory: FAILED, the peak grows with the passes" >&2
    status=1
  fi
done
exit $status
