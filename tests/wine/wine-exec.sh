#!/usr/bin/env bash
# Runs a Windows program under wine, for CTest (CMAKE_CROSSCOMPILING_EMULATOR) and the
# Windows stage: wine-exec.sh PROGRAM.exe [ARGS...]
#
# Needs WINEPREFIX (a prefix made by tests/wine/wine-session.sh) and DISPLAY. The
# program's output reaches standard output and error with the carriage returns of its
# line ends taken out; its exit status is the script's.
set -uo pipefail
: "${WINEPREFIX:?wine-exec.sh: WINEPREFIX is not set (see tests/wine/wine-session.sh)}"
: "${DISPLAY:?wine-exec.sh: DISPLAY is not set: wine needs an X display}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
loader="${DUNMARROW_WINE:-/usr/lib/wine/wine64}"
"$loader" "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'
status=${PIPESTATUS[0]}
wait
exit "$status"
