#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: every stage in
# scripts/test.d/, in order, or only the stages named (./scripts/run-tests.sh 10-unit).
#
# Each stage's output goes to its log in build-logs/ beside the sources; the console shows
# one line per stage and, at the end, a table of the stages: passed or failed, and how
# long each took. For a failed stage it shows the last lines of its log and where the
# whole log is. Each stage runs with a temporary folder of its own (TMPDIR), removed when
# the stage ends, so nothing of the run stays in the system's temporary folder. Exits
# non-zero when any stage failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
logs="$root/build-logs"
mkdir -p "$logs"

stages=()
if [ "$#" -gt 0 ]; then
  for name in "$@"; do
    stage="$root/scripts/test.d/${name%.sh}.sh"
    [ -f "$stage" ] || { echo "run-tests.sh: no stage $name in scripts/test.d/" >&2; exit 2; }
    stages+=("$stage")
  done
else
  stages=("$root"/scripts/test.d/*.sh)
fi

echo "Packages: every package the test stages need (scripts/packages/), once; apt's output in $logs/packages.log"
DEPS_LOG="$logs/packages.log" "$root/scripts/deps.sh" || exit 1
export DUNMARROW_ROOT="$root"

names=()
results=()
seconds=()
failed=0
for stage in "${stages[@]}"; do
  name="$(basename "$stage" .sh)"
  log="$logs/$name.log"
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-$name-XXXXXX")"
  echo "--- $name (log: $log)"
  start=$SECONDS
  if TMPDIR="$tmp" bash "$stage" >"$log" 2>&1; then
    result=passed
  else
    result=FAILED
    failed=1
  fi
  rm -rf "$tmp"
  took=$((SECONDS - start))
  names+=("$name")
  results+=("$result")
  seconds+=("$took")
  echo "--- $name: $result in $took s"
  if [ "$result" = FAILED ]; then
    echo "    the last lines of $log:"
    tail -n 30 "$log" | sed 's/^/    | /'
  fi
done

echo
printf '%-14s %-7s %8s\n' stage result seconds
total=0
for i in "${!names[@]}"; do
  printf '%-14s %-7s %8s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}"
  total=$((total + seconds[i]))
done
printf '%-14s %-7s %8s\n' all "$([ "$failed" = 0 ] && echo passed || echo FAILED)" "$total"
[ "$failed" = 0 ] || echo "Logs of every stage: $logs/"
exit "$failed"
