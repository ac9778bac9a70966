#!/usr/bin/env bash
# A short replay under valgrind's memcheck: 300 passes with every arrow key, alone and
# together, and every option button, dumping frames, states and window images on the way.
# Once ended by Esc and once by a close request; either run fails on any memcheck error
# and on any definite or indirect leak left after the teardown.
#
# Runs the Release build of the unit stage (build-test beside the sources, or under
# DUNMARROW_BUILD_ROOT), building what is missing.
set -euo pipefail
root="${DUNMARROW_ROOT:?}"
build="${DUNMARROW_BUILD_ROOT:-$root}/build-test"
"$root/scripts/build.sh" "$build" -DDUNMARROW_WERROR=ON

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
input='1-40 hold left
30-90 hold right up
91-130 hold down
120-150 hold left right up down
200-230 hold up down
20 click 1
60 click 2
61 click 2
100 click 3
140 click 4
141 click 3
180 click 0
200 click 2
220 click 4
221 click 1
221 click 0
'
printf '%s300 hold esc left\n' "$input" > "$work/esc.txt"
printf '%s300 close\n' "$input" > "$work/close.txt"

status=0
for end in esc close; do
  if valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
       --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --log-file="$work/$end.memcheck" \
       "$build/bin/dunmarrow-replay" --passes 400 --script "$work/$end.txt" --out "$work/dumps-$end" \
       --dump 1,150,every:100 --window > "$work/$end.out" 2>&1 &&
     grep -qx "ended by $end at pass 300" "$work/$end.out"; then
    echo "memcheck, ended by $end: $(grep -o 'ERROR SUMMARY: [0-9]* errors' "$work/$end.memcheck"), $(grep -Eo 'All heap blocks were freed|definitely lost: [0-9,]* bytes' "$work/$end.memcheck" | head -1)"
  else
    echo "memcheck, ended by $end: FAILED" >&2
    cat "$work/$end.out" "$work/$end.memcheck" >&2
    status=1
  fi
done
exit $status
