#!/usr/bin/env bash
# Requires another build's world generator to write the same bytes as the Linux one:
#
#   same-worlds.sh WORK LINUX_GENERATOR NAME COMMAND [ARGS...]
#
# For each seed and size below, and for worlds from real elevation models (an SRTM .hgt
# tile, a GeoTIFF in longitude and latitude and one in a metric grid, written once into
# WORK/models by real_models.py), LINUX_GENERATOR (once, kept in WORK/linux; for the
# models it hands over to dunmarrow-terrain beside it) and COMMAND (the other build's
# generator, for example wine-exec.sh dunmarrow-worldgen.exe or node
# dunmarrow-worldgen.js; given the generator's own options after ARGS) each make a world,
# and the seven pictures must be equal file for file, with nothing else left in the world's
# folder or beside it. Says one line per world; exits
# non-zero when any world differs or either generator fails.
set -uo pipefail
work="${1:?usage: same-worlds.sh WORK LINUX_GENERATOR NAME COMMAND [ARGS...]}"
linux="${2:?usage}"
name="${3:?usage}"
shift 3
seeds=(7 3141592653)
sizes=(64 256 512)
models=(N49W126.hgt jacksboro.tif volcano.tif)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The pictures' names, from the world's facts the Linux build wrote beside its generator.
mapfile -t pictures < <(jq -r '.pictureNames[]' "$(dirname "$linux")/dunmarrow-facts.json")
[ "${#pictures[@]}" -gt 0 ] || { echo "FAIL: no pictures' names in $(dirname "$linux")/dunmarrow-facts.json" >&2; exit 1; }
mkdir -p "$work"

status=0
# compare WORLD KEY OPTIONS...: one world by both generators, its pictures compared.
compare() {
  local world="$1" key="$2"
  shift 2
  local expected="$work/linux/$key" made="$work/$name/$key" options=("$@")
  if [ ! -f "$expected/${pictures[-1]}" ] &&
     ! "$linux" "${options[@]}" --out "$expected" >"$work/linux-$key.log" 2>&1; then
    echo "FAIL: the Linux generator, $world:" >&2
    cat "$work/linux-$key.log" >&2
    status=1
    return
  fi
  rm -rf "$made"
  mkdir -p "$(dirname "$made")"
  local start=${EPOCHREALTIME/./}
  if ! "${command[@]}" "${options[@]}" --out "$made" >"$work/$name-$key.log" 2>&1; then
    echo "FAIL: $name, $world: the generator failed:" >&2
    cat "$work/$name-$key.log" >&2
    status=1
    return
  fi
  local took_ms=$(((${EPOCHREALTIME/./} - start) / 1000)) differ=() picture
  for picture in "${pictures[@]}"; do
    cmp -s "$expected/$picture" "$made/$picture" || differ+=("$picture")
  done
  # Nothing but the pictures: no temporary file or lock file of the writing is left.
  local others
  others="$(cd "$made" && ls -A | grep -v -x -F "${pictures[@]/#/-e}")"
  if [ "${#differ[@]}" -gt 0 ]; then
    echo "FAIL: $name, $world: ${differ[*]} differ from the Linux generator's" >&2
    status=1
  elif [ -n "$others" ] || [ -n "$(cd "$(dirname "$made")" && ls -A | grep -F .dunmarrow-worldgen-)" ]; then
    echo "FAIL: $name, $world: the generator left files besides the pictures: $others" >&2
    status=1
  else
    echo "$name, $world: the same seven pictures as the Linux generator's ($took_ms ms)"
  fi
}
command=("$@")

for seed in "${seeds[@]}"; do
  for size in "${sizes[@]}"; do
    compare "seed $seed, size $size" "$seed-$size" --seed "$seed" --size "$size"
  done
done

if ! /usr/bin/python3 "$here/real_models.py" "$work/models" "${models[@]}" >"$work/models.log" 2>&1; then
  echo "FAIL: the models could not be written:" >&2
  cat "$work/models.log" >&2
  exit 1
fi
for model in "${models[@]}"; do
  compare "$model, size 128" "$model-128" --heights "$work/models/$model" --size 128
done
exit "$status"
