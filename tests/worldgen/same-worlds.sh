#!/usr/bin/env bash
# Requires another build's world generator to write the same bytes as the Linux one:
#
#   same-worlds.sh WORK LINUX_GENERATOR NAME COMMAND [ARGS...]
#
# For each seed and size below, LINUX_GENERATOR (once, kept in WORK/linux) and COMMAND
# (the other build's generator, for example wine-exec.sh dunmarrow-worldgen.exe or node
# dunmarrow-worldgen.js; given the generator's own options after ARGS) each make a world,
# and the seven pictures must be equal file for file. Says one line per world; exits
# non-zero when any world differs or either generator fails.
set -uo pipefail
work="${1:?usage: same-worlds.sh WORK LINUX_GENERATOR NAME COMMAND [ARGS...]}"
linux="${2:?usage}"
name="${3:?usage}"
shift 3
seeds=(7 3141592653)
sizes=(64 256 512)
# The pictures' names, from the world's facts the Linux build wrote beside its generator.
mapfile -t pictures < <(jq -r '.pictureNames[]' "$(dirname "$linux")/dunmarrow-facts.json")
[ "${#pictures[@]}" -gt 0 ] || { echo "FAIL: no pictures' names in $(dirname "$linux")/dunmarrow-facts.json" >&2; exit 1; }
mkdir -p "$work"

status=0
for seed in "${seeds[@]}"; do
  for size in "${sizes[@]}"; do
    world="seed $seed, size $size"
    expected="$work/linux/$seed-$size"
    made="$work/$name/$seed-$size"
    if [ ! -f "$expected/${pictures[-1]}" ] &&
       ! "$linux" --seed "$seed" --size "$size" --out "$expected" >"$work/linux-$seed-$size.log" 2>&1; then
      echo "FAIL: the Linux generator, $world:" >&2
      cat "$work/linux-$seed-$size.log" >&2
      status=1
      continue
    fi
    rm -rf "$made"
    mkdir -p "$(dirname "$made")"
    start=${EPOCHREALTIME/./}
    if ! "$@" --seed "$seed" --size "$size" --out "$made" >"$work/$name-$seed-$size.log" 2>&1; then
      echo "FAIL: $name, $world: the generator failed:" >&2
      cat "$work/$name-$seed-$size.log" >&2
      status=1
      continue
    fi
    took_ms=$(((${EPOCHREALTIME/./} - start) / 1000))
    differ=()
    for picture in "${pictures[@]}"; do
      cmp -s "$expected/$picture" "$made/$picture" || differ+=("$picture")
    done
    if [ "${#differ[@]}" -gt 0 ]; then
      echo "FAIL: $name, $world: ${differ[*]} differ from the Linux generator's" >&2
      status=1
    else
      echo "$name, $world: the same seven pictures as the Linux generator's ($took_ms ms)"
    fi
  done
done
exit "$status"
