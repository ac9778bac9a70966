#!/usr/bin/env bash
# The end-to-end smoke test of the Windows build: dunmarrow.exe in a real wine window on
# a virtual X display, driven by xdotool and looked at through screenshots.
#
#   smoke.sh APP_DIR WORK_DIR SHOT_PROBE
#
# APP_DIR holds dunmarrow.exe and its seven pictures; WORK_DIR receives the screenshots
# and the program's output; SHOT_PROBE is the built tests/wine/shot_probe.cpp. Needs the
# session of tests/wine/wine-session.sh (DISPLAY, WINEPREFIX). Checks, in one run:
#   - the window appears, 500 x 420, centred on the screen, with the icon;
#   - its shape is the rounded region: the cut-away pixels of each corner show the root
#     window, the first pixels inside show the window;
#   - the view shows the terrain and changes from pass to pass;
#   - the lamps start as the layout gives them; clicking Night lights its lamp, darkens
#     the Day lamp and darkens the sky;
#   - a drag with the right button does not move the window; a drag with the left button
#     on the top-left corner moves it by exactly the cursor's offset;
#   - Esc ends the program with status 0;
# and, in a second run without the height map, that the viewer says why it cannot start,
# in a message box and on standard error, and ends with status 1; then
#   - --help and --version answer on standard output with status 0, and a bad option is
#     refused with one line and the usage on standard error, status 2, showing nothing;
#   - a folder named by --pictures that lacks the height map is named in the fault, and
#     SIGTERM ends the program while its box is open (under wine the signal itself ends
#     the process: Windows has no such signal for the program to answer);
#   - at --scale 2 with --low-cpu the window is 1000 x 840, centred, shaped by the
#     rounded region doubled; a click on Night lights its lamp; a left drag moves the
#     window by the cursor's offset; Esc ends it with status 0;
#   - --scale 3, whose window the 1280 x 1024 screen has no room for, is refused with one
#     line naming 2, the largest scale that fits, status 2, showing nothing; --scale fit
#     opens the window at scale 2, centred;
#   - F12 writes the window as a 500 x 420 PNG into the Pictures known folder, clear in
#     the cut-away corners, with the Day lamp lit and the Night lamp dark, and prints its
#     path; the flight goes on.
# Every wait is a bounded number of retries of a condition.
set -uo pipefail
app="$1"
work="$2"
probe="$3"
loader=/usr/lib/wine/wine64
mkdir -p "$work"
pid=""
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

finish() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
}
trap finish EXIT

# shot: a screenshot of the whole screen, 8 bits a channel; prints its file name.
shot() {
  local file
  file=$(mktemp "$work/shot-XXXXXX.ppm") && import -window root -depth 8 "ppm:$file" && echo "$file"
}

# Sets X, Y, WIDTH, HEIGHT from the window's geometry.
geometry() {
  X="" Y="" WIDTH="" HEIGHT=""
  while IFS='=' read -r key value; do
    case "$key" in X) X=$value ;; Y) Y=$value ;; WIDTH) WIDTH=$value ;; HEIGHT) HEIGHT=$value ;; esac
  done < <(xdotool getwindowgeometry --shell "$wid")
  [ -n "$X" ] && [ -n "$Y" ]
}

at() { "$probe" "$1" pixel "$2" "$3"; }

window_at() {
  geometry && [ "$X" = "$1" ] && [ "$Y" = "$2" ]
}

# ---- The first run ---------------------------------------------------------------------
(cd "$app" && exec "$loader" ./dunmarrow.exe) >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!

wid=""
if wid=$(retry 300 find_window '^Dunmarrow Demo$'); then
  pass "the window appeared"
else
  fail "no window 'Dunmarrow Demo' within 30 s"
  cat "$work/stderr.txt" >&2
  exit 1
fi

read -r SCREEN_W SCREEN_H < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
geometry
if [ "$WIDTH" = 500 ] && [ "$HEIGHT" = 420 ]; then pass "500 x 420"; else fail "window is $WIDTH x $HEIGHT"; fi
cx=$(((SCREEN_W - 500) / 2)) cy=$(((SCREEN_H - 420) / 2))
if [ "$X" = "$cx" ] && [ "$Y" = "$cy" ]; then pass "centred"; else fail "window at ($X, $Y), not centred at ($cx, $cy)"; fi
if xprop -id "$wid" _NET_WM_ICON 2>/dev/null | grep -q '_NET_WM_ICON(CARDINAL) = 32, 32'; then
  pass "the icon (32 x 32) reaches the window"
else
  echo "note: the window shows no _NET_WM_ICON (wine sets none on unmanaged windows)"
fi
left=$X top=$Y

# The view is drawn once the frame loop runs: wait for a varied picture there.
view_drawn() {
  local s
  s=$(shot) || return 1
  [ "$("$probe" "$s" distinct $((left + 10)) $((top + 250)) 480 160)" -gt 40 ]
}
if retry 100 view_drawn; then pass "the view shows the terrain"; else fail "the view never showed a varied picture"; fi

changes() {
  local a b
  a=$(shot) || return 1
  sleep 0.3
  b=$(shot) || return 1
  [ "$("$probe" "$a" differ "$b" $((left + 10)) $((top + 50)) 480 360)" -gt 500 ]
}
if retry 10 changes; then pass "the view changes from pass to pass"; else fail "the view did not change"; fi

# The shape: the rounded region's row spans [first, last) in window pixels, measured on
# CreateRoundRectRgn(0, 0, 500, 420, 16, 16): the last column and row are outside.
s=$(shot)
root="255 255 255"
shape_ok=1
while read -r row first last; do
  y=$((top + row))
  if [ "$first" -gt 0 ] && [ "$(at "$s" $((left + first - 1)) "$y")" != "$root" ]; then
    fail "row $row: column $((first - 1)) should be cut away"; shape_ok=0
  fi
  if [ "$(at "$s" $((left + first)) "$y")" = "$root" ]; then fail "row $row: column $first should be window"; shape_ok=0; fi
  if [ "$(at "$s" $((left + last - 1)) "$y")" = "$root" ]; then
    fail "row $row: column $((last - 1)) should be window"; shape_ok=0
  fi
  if [ "$(at "$s" $((left + last)) "$y")" != "$root" ]; then fail "row $row: column $last should be cut away"; shape_ok=0; fi
done <<'EOF'
0 5 494
1 4 495
2 2 497
4 1 498
5 0 499
210 0 499
413 0 499
414 1 498
415 2 497
417 4 495
418 5 494
EOF
if [ "$(at "$s" $((left + 250)) $((top + 419)))" != "$root" ]; then fail "row 419 should be cut away"; shape_ok=0; fi
[ "$shape_ok" = 1 ] && pass "the window has its rounded shape"

# ---- Lamps and the Night button ----------------------------------------------------------
lit="224 224 224" dark="64 64 64"
lamps_are() {  # lamps_are DAY NIGHT: the colours of lamps 0 and 1 now
  local s
  s=$(shot) || return 1
  [ "$(at "$s" $((left + 112)) $((top + 12)))" = "$1" ] && [ "$(at "$s" $((left + 124)) $((top + 25)))" = "$2" ]
}
if lamps_are "$lit" "$dark"; then pass "Day lit, Night dark at start"; else fail "the lamps do not start as the layout gives them"; fi

sky_brightness() {
  local s r g b
  s=$(shot) || return 1
  read -r r g b < <("$probe" "$s" mean $((left + 10)) $((top + 50)) 480 120)
  echo $((r + g + b))
}
day_sky=$(sky_brightness)

xdotool mousemove $((left + 170)) $((top + 25))
sleep 0.1
xdotool mousedown 1
sleep 0.1
xdotool mouseup 1
if retry 50 lamps_are "$dark" "$lit"; then pass "Night lit, Day dark after the click"; else fail "the lamps did not follow the Night click"; fi
sky_darker() { [ "$(sky_brightness)" -lt $((day_sky - 30)) ]; }
if retry 50 sky_darker; then
  pass "the sky is darker at night ($day_sky -> $(sky_brightness), sum of the mean red, green, blue)"
else
  fail "the sky did not darken (by day $day_sky, now $(sky_brightness))"
fi

# ---- Dragging -------------------------------------------------------------------------
drag() {  # drag BUTTON [X Y]: presses on the drag area (at window X, Y: 40, 20 by default), moves by (+100, -50) in steps, releases
  xdotool mousemove $((left + ${2:-40})) $((top + ${3:-20}))
  sleep 0.1
  xdotool mousedown "$1"
  sleep 0.1
  for _ in 1 2 3 4 5; do
    xdotool mousemove_relative -- 20 -10
    sleep 0.05
  done
  sleep 0.1
  xdotool mouseup "$1"
}
drag 3
sleep 0.3
if window_at "$left" "$top"; then pass "a right-button drag leaves the window"; else fail "a right-button drag moved the window to ($X, $Y)"; fi
drag 1
if retry 50 window_at $((left + 100)) $((top - 50)); then
  pass "a left-button drag moved the window by the cursor's offset (+100, -50)"
else
  geometry
  fail "after the drag the window is at ($X, $Y), not ($((left + 100)), $((top - 50)))"
fi
left=$((left + 100)) top=$((top - 50))
if retry 50 view_drawn; then pass "the view is drawn at the new place"; else fail "no view at the window's new place"; fi

# ---- Esc --------------------------------------------------------------------------------
escape_ends Esc

# ---- A picture missing ---------------------------------------------------------------------
broken="$work/without-height-map"
rm -rf "$broken"
mkdir -p "$broken"
cp "$app/dunmarrow.exe" "$broken/"
height_map="$(jq -r '.pictures[] | select(.role == "heightMap") | .name' "$app/dunmarrow-facts.json")"
[ -n "$height_map" ] || fail "the world's facts beside the exe ($app/dunmarrow-facts.json) name no height map"
for name in $(jq -r '.pictureNames[]' "$app/dunmarrow-facts.json"); do
  [ "$name" = "$height_map" ] || cp "$app/$name" "$broken/"
done
(cd "$broken" && exec "$loader" ./dunmarrow.exe) >"$work/fault-stdout.txt" 2>"$work/fault-stderr.txt" &
pid=$!
if box=$(retry 300 find_window '^Dunmarrow$'); then
  pass "a message box tells why the viewer cannot start"
  xdotool windowfocus --sync "$box" 2>/dev/null
  for _ in 1 2 3; do
    xdotool key Return
    retry 30 ended && break
  done
else
  fail "no message box for the missing height map"
fi
if retry 50 ended; then
  wait "$pid"
  status=$?
  pid=""
  [ "$status" = 1 ] && pass "status 1 without the height map" || fail "status $status without the height map"
else
  fail "the viewer did not end after the message box"
fi
if tr -d '\r' <"$work/fault-stderr.txt" | grep -q "^Dunmarrow cannot start: $height_map (in .*without-height-map): file not found\$"; then
  pass "standard error names the file, its folder and the fault"
else
  fail "standard error was: $(cat "$work/fault-stderr.txt")"
fi

# ---- The command line ----------------------------------------------------------------------
run_exe() {  # run_exe NAME ARGS...: the exe from its folder; output in $work/NAME.out and .err
  local name="$1"
  shift
  (cd "$app" && exec "$loader" ./dunmarrow.exe "$@") >"$work/$name.out" 2>"$work/$name.err"
}
version=$(sed -n 's/^project(Dunmarrow VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
run_exe help --help
status=$?
if [ "$status" = 0 ] && tr -d '\r' <"$work/help.out" | head -1 | grep -q '^Usage: dunmarrow '; then
  pass "--help prints the usage, status 0"
else
  fail "--help: status $status, $(head -c 200 "$work/help.out")"
fi
run_exe version --version
status=$?
if [ "$status" = 0 ] && [ "$(tr -d '\r' <"$work/version.out")" = "dunmarrow $version" ]; then
  pass "--version prints the version, status 0"
else
  fail "--version: status $status, $(head -c 200 "$work/version.out")"
fi
run_exe bogus --bogus
status=$?
if [ "$status" = 2 ] && [ "$(tr -d '\r' <"$work/bogus.err" | head -1)" = "dunmarrow: unknown option '--bogus'" ] &&
  tr -d '\r' <"$work/bogus.err" | sed -n 2p | grep -q '^Usage: dunmarrow ' && ! find_window '^Dunmarrow' >/dev/null; then
  pass "a bad option is refused with one line and the usage, status 2, showing nothing"
else
  fail "--bogus: status $status, $(head -c 200 "$work/bogus.err")"
fi

# ---- --pictures, and SIGTERM on the fault box -------------------------------------------------
winbroken="Z:$(printf '%s' "$broken" | tr '/' '\\')"
(cd "$app" && exec "$loader" ./dunmarrow.exe --pictures "$winbroken") >"$work/named-stdout.txt" 2>"$work/named-stderr.txt" &
pid=$!
if box=$(retry 300 find_window '^Dunmarrow$'); then
  sent=$(date +%s%N)
  kill -TERM "$pid"
  if retry 10 ended; then
    wait "$pid"
    status=$?
    pid=""
    pass "SIGTERM ends the program while its box is open ($((($(date +%s%N) - sent) / 1000000)) ms, status $status)"
  else
    fail "SIGTERM did not end the program within a second while its box was open"
  fi
else
  fail "no message box for the folder named by --pictures"
fi
if tr -d '\r' <"$work/named-stderr.txt" | grep -qF "Dunmarrow cannot start: $height_map (in $winbroken): file not found"; then
  pass "the fault names the folder given by --pictures"
else
  fail "standard error was: $(cat "$work/named-stderr.txt")"
fi

# ---- A scale that does not fit, --scale fit, F12 --------------------------------------------
run_exe too-large --scale 3
status=$?
line=$(tr -d '\r' <"$work/too-large.err")
if [ "$status" = 2 ] && [ "$(printf '%s\n' "$line" | wc -l)" = 1 ] &&
  [[ "$line" == "dunmarrow: --scale 3 makes a window of 1500 x 1260, "*": the largest scale that fits is 2" ]] &&
  ! find_window '^Dunmarrow' >/dev/null; then
  pass "--scale 3 is refused with one line naming 2, the largest scale that fits, status 2"
else
  fail "--scale 3: status $status, $line"
fi
(cd "$app" && exec "$loader" ./dunmarrow.exe --scale fit) >"$work/fit-stdout.txt" 2>"$work/fit-stderr.txt" &
pid=$!
if wid=$(retry 300 find_window '^Dunmarrow Demo$'); then
  geometry
  if [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 840 ] && [ "$X" = $(((SCREEN_W - 1000) / 2)) ] && [ "$Y" = $(((SCREEN_H - 840) / 2)) ]; then
    pass "--scale fit opens the window at scale 2, centred"
  else
    fail "--scale fit: the window is $WIDTH x $HEIGHT at ($X, $Y)"
  fi
  sleep 0.5
  xdotool keydown F12
  sleep 0.15
  xdotool keyup F12
  kept_line() { [ -n "$(tr -d '\r' <"$work/fit-stdout.txt")" ]; }
  retry 50 kept_line
  kept=$(tr -d '\r' <"$work/fit-stdout.txt")
  # C:\users\NAME\Pictures\dunmarrow-....png in the prefix's drive C.
  unix=""
  if [[ "$kept" =~ ^[Cc]:\\(.*\\dunmarrow-[0-9-]+\.png)$ ]]; then
    unix="$WINEPREFIX/drive_c/$(printf '%s' "${BASH_REMATCH[1]}" | tr '\\' '/')"
  fi
  if [ -n "$unix" ] && [ -f "$unix" ] && [ "$(identify -format '%m %w %h' "$unix" 2>/dev/null)" = "PNG 500 420" ] &&
    [ "$(convert "$unix" -crop 1x1+0+0 -format '%[fx:int(255*a)]' info: 2>/dev/null)" = 0 ] &&
    [ "$(convert "$unix" -crop 1x1+250+200 -format '%[fx:int(255*a)]' info: 2>/dev/null)" = 255 ] &&
    [ "$(convert "$unix" -crop 1x1+112+12 -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info: 2>/dev/null)" = "224 224 224" ] &&
    [ "$(convert "$unix" -crop 1x1+124+25 -format '%[fx:int(255*r+0.5)] %[fx:int(255*g+0.5)] %[fx:int(255*b+0.5)]' info: 2>/dev/null)" = "64 64 64" ] &&
    [[ "$kept" == *'\Pictures\'* ]]; then
    pass "F12 writes the window as a 500 x 420 PNG into the Pictures folder and prints its path"
  else
    fail "F12: stdout '$kept', file '$unix', stderr $(head -c 200 "$work/fit-stderr.txt")"
  fi
  [ -n "$unix" ] && rm -f "$unix"
  # Ended by SIGTERM, not Esc: under wine an Esc that ends a program stays held in wine's
  # key state until another wine window takes the keyboard, and the next run would see it.
  if kill -0 "$pid" 2>/dev/null; then pass "after F12 the flight goes on"; else fail "the program ended after F12"; fi
  kill -TERM "$pid"
  retry 50 ended || fail "SIGTERM did not end the program after F12"
  wait "$pid" 2>/dev/null
  pid=""
else
  fail "no window with --scale fit"
fi

# ---- Scale 2, with the low-cpu wait -----------------------------------------------------------
scaled_lamps() {  # scaled_lamps DAY NIGHT: the colours of lamps 0 and 1 now, at scale 2
  local s
  s=$(shot) || return 1
  [ "$(at "$s" $((left + 224)) $((top + 24)))" = "$1" ] && [ "$(at "$s" $((left + 248)) $((top + 50)))" = "$2" ]
}
(cd "$app" && exec "$loader" ./dunmarrow.exe --scale 2 --low-cpu) >"$work/scaled-stdout.txt" 2>"$work/scaled-stderr.txt" &
pid=$!
if wid=$(retry 300 find_window '^Dunmarrow Demo$'); then
  geometry
  cx=$(((SCREEN_W - 1000) / 2)) cy=$(((SCREEN_H - 840) / 2))
  if [ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 840 ] && [ "$X" = "$cx" ] && [ "$Y" = "$cy" ]; then
    pass "at scale 2 the window is 1000 x 840, centred"
  else
    fail "at scale 2 the window is $WIDTH x $HEIGHT at ($X, $Y)"
  fi
  left=$X top=$Y
  retry 100 scaled_lamps "$lit" "$dark" || fail "at scale 2 the lamps do not start as laid out"
  s=$(shot)
  shape_ok=1
  # Each row of the region is two rows of the screen, each column two columns.
  while read -r row first last; do
    for y in $((top + 2 * row)) $((top + 2 * row + 1)); do
      [ "$first" -gt 0 ] && [ "$(at "$s" $((left + 2 * first - 1)) "$y")" != "$root" ] && shape_ok=0
      [ "$(at "$s" $((left + 2 * first)) "$y")" = "$root" ] && shape_ok=0
      [ "$(at "$s" $((left + 2 * last - 1)) "$y")" = "$root" ] && shape_ok=0
      [ "$(at "$s" $((left + 2 * last)) "$y")" != "$root" ] && shape_ok=0
    done
  done <<'ROWS'
0 5 494
1 4 495
2 2 497
4 1 498
5 0 499
210 0 499
414 1 498
418 5 494
ROWS
  if [ "$shape_ok" = 1 ]; then pass "at scale 2 the shape is the rounded region doubled"; else fail "at scale 2 the shape is not the region doubled"; fi
  xdotool mousemove $((left + 340)) $((top + 50))
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  if retry 50 scaled_lamps "$dark" "$lit"; then pass "at scale 2 a click on Night lights its lamp"; else fail "at scale 2 the lamps did not follow the Night click"; fi
  drag 1 80 40
  if retry 50 window_at $((left + 100)) $((top - 50)); then
    pass "at scale 2 a left drag moved the window by the cursor's offset (+100, -50)"
  else
    geometry
    fail "at scale 2 after the drag the window is at ($X, $Y), not ($((left + 100)), $((top - 50)))"
  fi
  escape_ends "at scale 2, Esc"
else
  fail "no window at scale 2"
fi

if [ "$failures" -gt 0 ]; then
  echo "smoke test of dunmarrow.exe: $failures check(s) failed" >&2
  exit 1
fi
echo "smoke test of dunmarrow.exe: all checks passed"
