#!/usr/bin/env bash
# Shows that the Windows build draws the same frames as the Linux build.
#
#   compare-frames.sh LINUX_BIN WINDOWS_BIN WORK_DIR
#
# LINUX_BIN and WINDOWS_BIN hold each build's dunmarrow-replay and dunmarrow-crosscheck
# and the seven default pictures; the Windows programs run under wine (the session of
# tests/wine/wine-session.sh). The two builds decode JPEGs with different decoders
# (libjpeg-turbo, the Windows Imaging Component), so the frames are compared on pictures
# that both decode to the same bytes: the default pictures written again by the
# baseline writer (no subsampling, quantisation by 1, RGB). The check:
#   1. both builds decode those pictures to the same bytes (hashes of the decoded arrays);
#   2. the replay of tests/wine/flight.txt (400 passes, every 10th dumped) writes the
#      same frames and states on both, byte for byte, and window images that decode to
#      the same pixels (each build writes its PNG files with its own encoder, libpng or
#      the Windows Imaging Component, so their bytes differ; the Linux build's
#      dunmarrow-crosscheck reads both).
# Then, for the record and without failing: which default pictures the two decoders read
# differently, how many frames of the same flight differ on the default pictures, and
# how many of the angles the program takes the cosine and sine of come out differently
# from the two C libraries (glibc; mingw-w64's, linked into the exe).
set -uo pipefail
linux="$1"
windows="$2"
work="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine="$here/wine-exec.sh"
failed=0
rm -rf "$work"
mkdir -p "$work"

winpath() { echo "Z:$1"; }
# The Windows paths of the given files, one per array entry, in WINDOWS_PATHS.
windows_paths() {
  WINDOWS_PATHS=()
  local f
  for f in "$@"; do WINDOWS_PATHS+=("$(winpath "$f")"); done
}

# ---- 1. pictures that both builds decode alike ----------------------------------------
mkdir -p "$work/same"
for f in "$linux"/*.jpg; do
  "$linux/dunmarrow-crosscheck" reencode "$f" "$work/same/$(basename "$f")" || failed=1
done
"$linux/dunmarrow-crosscheck" hash "$work"/same/*.jpg >"$work/same-linux.txt"
windows_paths "$work"/same/*.jpg
"$wine" "$windows/dunmarrow-crosscheck.exe" hash "${WINDOWS_PATHS[@]}" >"$work/same-windows.txt"
if [ "$(wc -l <"$work/same-linux.txt")" = 7 ] && diff "$work/same-linux.txt" "$work/same-windows.txt"; then
  echo "ok: both builds decode the re-encoded pictures to the same bytes"
else
  echo "FAIL: the re-encoded pictures decode differently (left Linux, right Windows)" >&2
  failed=1
fi

# ---- 2. the same flight on both -----------------------------------------------------------
replay_both() {  # replay_both PICTURES OUT_STEM
  "$linux/dunmarrow-replay" --passes 400 --pictures "$1" --script "$here/flight.txt" --out "$2-linux" \
    --dump every:10 --window >"$2-linux.log" 2>&1 &&
    "$wine" "$windows/dunmarrow-replay.exe" --passes 400 --pictures "$(winpath "$1")" \
      --script "$(winpath "$here/flight.txt")" --out "$(winpath "$2-windows")" --dump every:10 --window \
      >"$2-windows.log" 2>&1
}
# Prints how many dumps differ; lists them on standard error with the first differing
# byte, and for a frame the pixel it belongs to (the BMP's pixels start at byte 54, rows
# of 1440 bytes, bottom row first, blue, green, red).
count_differences() {  # count_differences OUT_STEM
  local n=0 f name first offset a b
  for f in "$1-linux"/*; do
    name=$(basename "$f")
    if [[ "$name" == window-*.png ]]; then
      # A file that cannot be read counts as a difference, not as two equal faults.
      if ! a=$("$linux/dunmarrow-crosscheck" pixels "$f") || ! b=$("$linux/dunmarrow-crosscheck" pixels "$1-windows/$name") ||
        [ "$a" != "$b" ]; then
        n=$((n + 1))
        echo "  $name: the decoded pixels differ" >&2
      fi
      continue
    fi
    if ! cmp -s "$f" "$1-windows/$name"; then
      n=$((n + 1))
      first=$(cmp -l "$f" "$1-windows/$name" 2>/dev/null | head -1)
      read -r offset a b <<<"$first"
      if [[ "$name" == frame-*.bmp ]] && [ -n "$offset" ] && [ "$offset" -gt 54 ]; then
        offset=$((offset - 55))
        echo "  $name: first difference at column $(((offset % 1440) / 3)), row $((offset / 1440)) from the bottom, byte $((offset % 3)) (octal $a on Linux, $b on Windows)" >&2
      else
        echo "  $name: first difference at byte ${offset:-?} (octal ${a:-?} on Linux, ${b:-?} on Windows)" >&2
      fi
    fi
  done
  echo "$n"
}
if replay_both "$work/same" "$work/flight"; then
  if [ -n "$(ls "$work/flight-linux")" ] && diff <(ls "$work/flight-linux") <(ls "$work/flight-windows") >/dev/null; then
    dumps=$(ls "$work/flight-linux" | wc -l)
    differing=$(count_differences "$work/flight")
    if [ "$differing" = 0 ]; then
      echo "ok: the same $dumps dumps (frames and states byte for byte, window images pixel for pixel, of 40 passes) from both builds"
    else
      echo "FAIL: $differing of $dumps dumps differ between the builds" >&2
      failed=1
    fi
  else
    echo "FAIL: the two replays wrote different sets of dumps" >&2
    failed=1
  fi
else
  echo "FAIL: a replay did not run:" >&2
  cat "$work/flight-linux.log" "$work/flight-windows.log" >&2
  failed=1
fi

# ---- For the record ----------------------------------------------------------------------
"$linux/dunmarrow-crosscheck" hash "$linux"/*.jpg >"$work/default-linux.txt"
windows_paths "$windows"/*.jpg
"$wine" "$windows/dunmarrow-crosscheck.exe" hash "${WINDOWS_PATHS[@]}" >"$work/default-windows.txt"
decoded_apart=$(diff "$work/default-linux.txt" "$work/default-windows.txt" | sed -n 's/^< \([^ ]*\) .*/\1/p' | tr '\n' ' ')
# The two decoders are different libraries: their inverse transforms and colour
# conversions round a little differently (by one level on a few pixels of a 4:4:4
# picture, by up to 14 where chroma is subsampled 4:2:0), so a default picture may decode
# a little differently, and so do the frames drawn from it. What counts is the check
# above: from the same decoded pictures both builds draw the same frames.
echo "note: default pictures the two decoders read differently (their rounding differs): ${decoded_apart:-none}"
if replay_both "$linux" "$work/default" 2>/dev/null; then
  echo "note: so on the default pictures $(count_differences "$work/default" 2>/dev/null) of $(ls "$work/default-linux" | wc -l) dumps differ; drawn from the same decoded pictures, none does (above)"
fi
"$linux/dunmarrow-crosscheck" trig 0 400000 >"$work/trig-linux.txt"
"$wine" "$windows/dunmarrow-crosscheck.exe" trig 0 400000 >"$work/trig-windows.txt"
# Columns: what, n, cos and sin as doubles, then as singles; Linux first, then Windows.
# The caster steps by the singles of both; the wave table and the banner take only the
# sine, as a double.
paste -d' ' "$work/trig-linux.txt" "$work/trig-windows.txt" | awk '
  { total++
    if ($3 != $9 || $4 != $10) doubles[$1]++
    if ($1 == "n/360" && ($5 != $11 || $6 != $12)) steps++ }
  END {
    printf "note: cosines and sines of %d angles, last bits apart in the doubles:", total
    for (k in doubles) printf " %s %d", k, doubles[k]
    printf "; in the singles the caster steps by: %d\n", steps
  }'

exit "$failed"
