# shellcheck shell=bash
# A virtual X display and a fresh wine prefix for the Windows build's tests. Sourced by
# scripts/test.d/40-windows.sh (and by hand: `. tests/wine/wine-session.sh; wine_session_start DIR`).
#
# wine_session_start DIR
#   starts Xvfb on a display number the server picks itself (-displayfd), so that it
#   never collides with another server started beside it (1280 x 1024, 24 bits, white
#   root window so that the window's cut-away corners are told apart; room for the
#   window at scale 2), checks that it is
#   alive and answers, and
#   makes a new prefix in DIR/prefix: no Mono, no Gecko, unmanaged windows (without a
#   window manager, managed ones take no focus and close slowly). The wine server is
#   kept running until wine_session_stop. Exports DISPLAY, WINEPREFIX, WINEDEBUG,
#   WINEDLLOVERRIDES, XVFB_PID, and TMPDIR (DIR/tmp).
# wine_session_alive
#   whether our Xvfb still runs and is the server on DISPLAY.
# wine_session_stop
#   ends the wine server of the prefix and our Xvfb, and removes the prefix.

WINE_LOADER=/usr/lib/wine/wine64
WINE_SERVER=/usr/lib/wine/wineserver64

wine_session_alive() {
  [ -n "${XVFB_PID:-}" ] && kill -0 "$XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1
}

wine_session_start() {
  local dir="$1" n=""
  mkdir -p "$dir"
  # The server writes the number it took to the file descriptor given, once it listens.
  rm -f "$dir/display"
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -wr 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  read -r -t 20 n <"$dir/display" || true
  rm -f "$dir/display"
  if [ -z "$n" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$n" XVFB_PID
  for _ in $(seq 1 100); do
    wine_session_alive && break
    kill -0 "$XVFB_PID" 2>/dev/null || { echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; return 1; }
    sleep 0.1
  done
  wine_session_alive || { echo "Xvfb on $DISPLAY does not answer" >&2; return 1; }

  export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # The wine server keeps its socket under TMPDIR: inside the session, it goes with it.
  export TMPDIR="$dir/tmp"
  mkdir -p "$WINEPREFIX" "$TMPDIR"
  "$WINE_SERVER" -p  # started first, so that it stays up between the launches
  "$WINE_LOADER" wineboot --init >"$dir/wineboot.log" 2>&1 || { cat "$dir/wineboot.log" >&2; return 1; }
  "$WINE_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >>"$dir/wineboot.log" 2>&1 ||
    { cat "$dir/wineboot.log" >&2; return 1; }
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    "$WINE_SERVER" -k 2>/dev/null || true
    "$WINE_SERVER" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
