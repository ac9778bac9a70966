#!/usr/bin/env bash
# Whole-process timings of the replay tool, each case beside the others in one run.
#
#   bench/replay_speed.sh BIN [BASE_BIN]
#
# BIN (and BASE_BIN, another build's bin/ folder to compare with, for example a build of
# an earlier commit) hold dunmarrow-replay and the seven default pictures. Each timing
# is the median of RUNS runs (default 5), the cases taking turns so that the machine's
# load falls on all of them alike. Single-thread cases run on the one core CPU (default
# 2); the cases with N threads on the N cores from CPU up.
#
# Prints, for each build: replay passes per second with full columns and no dumps
# (threads 1, 2, 4 and 8 for BIN), the cost per pass of dumping every pass with --window
# (frame, state and window image, less the same flight without dumps) and the window
# image's part of it (less the same flight dumping frames and states only), passes per
# second dumping every pass with --window at 1 and 4 threads, and the ratios.
set -euo pipefail
bin="${1:?usage: replay_speed.sh BIN [BASE_BIN]}"
base="${2:-}"
runs="${RUNS:-5}"
cpu="${CPU:-2}"
passes="${PASSES:-3000}"
dumped="${DUMPED:-300}"
# The dumps go to memory where there is a memory file system: a disk's speed is not the
# tool's.
work="$( ([ -d /dev/shm ] && [ -w /dev/shm ] && mktemp -d /dev/shm/dunmarrow-speed-XXXXXX) || mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '1 click 3\n' > "$work/full.txt"  # half columns off: every column cast

# seconds CPUS REPLAY ARGS...: the wall time of one replay run.
seconds() {
  local cpus="$1" replay="$2"
  shift 2
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" "$replay" "$@" > /dev/null
  end=$(date +%s%N)
  calc "($end - $start) / 1000000000" 6
}

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }  # calc EXPRESSION [DECIMALS]
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The cases: NAME CPUS BIN ARGS...
cases=()
add() { cases+=("$*"); }
for b in "$bin" ${base:+"$base"}; do
  tag=$([ "$b" = "$bin" ] && echo new || echo base)
  add "$tag-full $cpu $b/dunmarrow-replay --passes $passes --script $work/full.txt --dump none --out $work/$tag"
  add "$tag-nodump $cpu $b/dunmarrow-replay --passes $dumped --dump none --out $work/$tag"
  add "$tag-dump $cpu $b/dunmarrow-replay --passes $dumped --dump every:1 --window --out $work/$tag"
  add "$tag-frames $cpu $b/dunmarrow-replay --passes $dumped --dump every:1 --out $work/$tag"
  add "$tag-dump-t4 $cpu-$((cpu + 3)) $b/dunmarrow-replay --passes $dumped --dump every:1 --window --out $work/$tag --threads 4"
done
for t in 2 4 8; do
  add "new-full-t$t $cpu-$((cpu + t - 1)) $bin/dunmarrow-replay --passes $passes --script $work/full.txt --dump none --out $work/new --threads $t"
done

declare -A times
for ((r = 0; r < runs; r++)); do
  for c in "${cases[@]}"; do
    read -r name cpus replay args <<< "$c"
    # shellcheck disable=SC2086
    times[$name]+="$(seconds "$cpus" "$replay" $args) "
    rm -rf "$work/new" "$work/base"
  done
done
declare -A med
for c in "${cases[@]}"; do
  read -r name _ <<< "$c"
  med[$name]=$(tr ' ' '\n' <<< "${times[$name]}" | grep . | median)
done

rate() { calc "$passes / ${med[$1]}" 0; }
dumprate() { calc "$dumped / ${med[$1]}" 0; }
dumpms() { calc "(${med[$1-dump]} - ${med[$1-nodump]}) * 1000 / $dumped"; }
windowms() { calc "(${med[$1-dump]} - ${med[$1-frames]}) * 1000 / $dumped"; }
echo "medians of $runs runs, pinned to CPU $cpu (threads: CPU $cpu on)"
echo "replay passes per second, full columns, no dumps:"
echo "  this build, 1 thread:  $(rate new-full)"
for t in 2 4 8; do
  echo "  this build, $t threads: $(rate new-full-t$t) ($(calc "${med[new-full]} / ${med[new-full-t$t]}") x 1 thread)"
done
if [ -n "$base" ]; then
  echo "  base build:            $(rate base-full) (this build $(calc "${med[base-full]} / ${med[new-full]}") x)"
fi
echo "dumping every pass with --window, cost per pass (ms): all dumps (frame, state, window) / the window image's part"
echo "  this build: $(dumpms new) / $(windowms new)"
if [ -n "$base" ]; then
  echo "  base build: $(dumpms base) / $(windowms base) (this build $(calc "$(dumpms base) / $(dumpms new)") x / $(calc "$(windowms base) / $(windowms new)") x faster)"
fi
echo "passes per second dumping every pass with --window: 1 thread / 4 threads"
echo "  this build: $(dumprate new-dump) / $(dumprate new-dump-t4)"
if [ -n "$base" ]; then
  echo "  base build: $(dumprate base-dump) / $(dumprate base-dump-t4)"
  echo "  this build at 1 thread $(calc "${med[base-dump]} / ${med[new-dump]}") x the base build at 1 thread;" \
    "at 4 threads $(calc "${med[base-dump-t4]} / ${med[new-dump-t4]}") x the base at 4 threads," \
    "$(calc "${med[base-dump]} / ${med[new-dump-t4]}") x the base at 1 thread"
fi
