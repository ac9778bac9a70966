# shellcheck shell=bash
# What the tests under wine check with (sourced by tests/wine/smoke.sh and
# tests/release/installer_test.sh):
#   pass TEXT, fail TEXT   one line for a check, "ok: TEXT" or "FAIL: TEXT" (on standard
#                          error), the failures counted in `failures`
#   retry N COMMAND...     runs COMMAND up to N times, 0.1 s apart, until it succeeds
#   find_window NAME       the viewable X window whose name matches NAME, if any
#   ended                  whether the program of $pid has ended
#   escape_ends WHAT       Esc, until the program of $pid ends (three tries), checked to
#                          end with status 0; empties pid
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

retry() {
  local n="$1" i
  shift
  for ((i = 0; i < n; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

find_window() {
  local wid
  for wid in $(xdotool search --name "$1" 2>/dev/null); do
    if xwininfo -id "$wid" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$wid"
      return 0
    fi
  done
  return 1
}

ended() { ! kill -0 "$pid" 2>/dev/null; }

escape_ends() {
  for _ in 1 2 3; do
    xdotool keydown Escape
    sleep 0.15
    xdotool keyup Escape
    retry 30 ended && break
  done
  if ended; then
    wait "$pid"
    status=$?
    pid=""
    if [ "$status" = 0 ]; then pass "$1 ended the program with status 0"; else fail "$1 ended the program with status $status"; fi
  else
    fail "the program did not end on $1"
  fi
}
