#!/usr/bin/env bash
# The Windows build: cross-built with mingw-w64 (warnings as errors), its unit tests run
# under wine, the smoke test of dunmarrow.exe in a wine window on a virtual X display,
# its frames compared byte for byte with the Linux build's, and the worlds of its
# generator with the Linux generator's.
#
# Builds in build-windows beside the sources (under DUNMARROW_BUILD_ROOT when that is
# set), kept between runs so that a second run builds only what changed; the wine prefix
# and the X display are made anew for each run and removed at its end.
set -uo pipefail
root="${DUNMARROW_ROOT:?}"
work="${DUNMARROW_BUILD_ROOT:-$root}/build-windows"
mkdir -p "$work"
jobs="$(nproc)"
. "$root/scripts/stage-steps.sh"

# ---- Builds -----------------------------------------------------------------------------
cross="$work/windows"
native="$work/linux"
(
  set -e
  # The generator's libraries, from Debian's source packages (kept between runs).
  "$root/scripts/source-libraries.sh" windows "$work/source-libraries"
  cmake -S "$root" -B "$cross" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_WERROR=ON -DDUNMARROW_SOURCE_LIBRARIES="$work/source-libraries" \
    -DDUNMARROW_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tests/wine/wine-exec.sh" >/dev/null
  cmake --build "$cross" --parallel "$jobs" >"$work/windows-build.log" 2>&1 || { cat "$work/windows-build.log"; exit 1; }
)
step_done "cross build" $?

(
  set -e
  cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_BENCH=OFF >/dev/null
  cmake --build "$native" --parallel "$jobs" \
    --target dunmarrow-replay dunmarrow-crosscheck dunmarrow-worldgen dunmarrow-terrain dunmarrow_pictures \
    >"$work/linux-build.log" 2>&1 || { cat "$work/linux-build.log"; exit 1; }
  g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$work/shot-probe" "$root/tests/wine/shot_probe.cpp"
)
step_done "Linux replay tool and probes" $?

if [ "$failed" != 0 ]; then
  printf 'Windows stage, times:\n%s' "$timings"
  exit 1
fi

# The exes need no DLL beyond Windows' own.
for program in dunmarrow dunmarrow-worldgen; do
  "$root/scripts/windows-imports.sh" "$cross/bin/$program.exe" || failed=1
done

# ---- Under wine -------------------------------------------------------------------------
. "$root/tests/wine/wine-session.sh"
session="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-wine-XXXXXX")"
trap 'wine_session_stop; rm -rf "$session"' EXIT
wine_session_start "$session"
step_done "Xvfb and a new wine prefix" $?
if [ "$failed" != 0 ] || ! wine_session_alive; then
  printf 'Windows stage, times:\n%s' "$timings"
  exit 1
fi

# The golden flights are not built here: their frames are the Linux build's decoder's on
# the default pictures, which the Windows Imaging Component decodes a little differently;
# the frames of the two builds are compared below, on pictures both decode alike.
ctest --test-dir "$cross" --output-on-failure --parallel "$jobs" --timeout 300
step_done "unit tests under wine" $?

bash "$root/tests/wine/smoke.sh" "$cross/bin" "$work/smoke" "$work/shot-probe"
step_done "smoke test of dunmarrow.exe" $?

bash "$root/tests/wine/compare-frames.sh" "$native/bin" "$cross/bin" "$work/frames"
step_done "frames of both builds" $?

# The generator as the zip lays it out: the fonts beside it, found there by itself.
rm -rf "$work/worlds"
mkdir -p "$work/worlds/program"
cp "$cross/bin/dunmarrow-worldgen.exe" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$work/worlds/program/"
bash "$root/tests/worldgen/same-worlds.sh" "$work/worlds" "$native/bin/dunmarrow-worldgen" wine \
  "$root/tests/wine/wine-exec.sh" "$work/worlds/program/dunmarrow-worldgen.exe"
step_done "worlds of both generators" $?

if ! wine_session_alive; then
  echo "FAIL: the virtual X display went away during the stage" >&2
  failed=1
fi
printf 'Windows stage, times:\n%s' "$timings"
exit "$failed"
