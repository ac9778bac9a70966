#!/usr/bin/env bash
# The Windows installer under wine, as a user would meet it:
#
#   installer_test.sh SETUP.exe ZIP WORK_DIR
#
# in a fresh prefix on a virtual X display (tests/wine/wine-session.sh):
#   - SETUP.exe /S installs silently, without asking for rights, into the user's
#     programs folder: the files of the zip ZIP, byte for byte (the viewer, the generator
#     beside it, the pictures, the fonts, the texts), and an uninstaller;
#   - a Start menu entry and no desktop shortcut (the silent choice); an entry in the
#     installed apps with the name, the version the installer's name carries, and an
#     uninstall command that exists;
#   - the Start menu entry starts the viewer from where the installer put it: its window
#     flies (its view changes), F12 keeps a picture in the user's Pictures folder, and Esc
#     ends it with status 0;
#   - installed again over itself, it leaves one install of the same files and one entry;
#   - the uninstall command of the installed apps' entry, given /S, removes it all: after
#     a restart of the prefix (which ends what waits for one) the files and the user's
#     registry keys are those of before the install, with the kept picture beside them.
# WORK_DIR keeps the listings that differ and the screenshots.
set -uo pipefail
setup="$(realpath "$1")"
zip="$(realpath "$2")"
work="$(realpath -m "$3")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rm -rf "$work"
mkdir -p "$work"
. "$here/../wine/checks.sh"
. "$here/../wine/wine-session.sh"
trap 'wine_session_stop' EXIT
# Wine links the prefix's Desktop, Pictures and other folders to the home folder and
# mirrors Start menu entries into its menus: a home of the test's own keeps them from
# the real one, and folders in place of the links keep the user's files in the prefix.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
wine_session_start "$work/session" || exit 1
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
done
wine() { "$WINE_LOADER" "$@" 2> >(tr -d '\r' >&2) | tr -d '\r'; }
apps='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dunmarrow'

# What the prefix holds: its files outside Windows' own folder, and the keys of the
# user's registry, which the wine server writes out when it ends.
state() {
  "$WINE_SERVER" -k
  "$WINE_SERVER" -w
  (cd "$WINEPREFIX/drive_c" && find . -not -path './windows/*' -not -path ./windows | LC_ALL=C sort) >"$work/$1.files"
  sed -n 's/^\(\[.*\]\) [0-9]*$/\1/p' "$WINEPREFIX/user.reg" | LC_ALL=C sort >"$work/$1.keys"
  "$WINE_SERVER" -p
}
state before

# ---- A silent install ---------------------------------------------------------------------
wine "$setup" /S
status=$?
[ "$status" = 0 ] && pass "$(basename "$setup") /S installs silently" || fail "$(basename "$setup") /S ended with status $status"
home=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | head -n 1)
home="${home%/AppData/Local}"
folder="$home/AppData/Local/Programs/Dunmarrow"
unzip -q "$zip" -d "$work/zip"
installed=$( (cd "$folder" 2>/dev/null && ls) | grep -vx uninstall.exe | tr '\n' ' ')
zipped=$( (cd "$work/zip/Dunmarrow" && ls) | tr '\n' ' ')
if [ -f "$folder/uninstall.exe" ] && [ "$installed" = "$zipped" ] && diff -rq --exclude=uninstall.exe "$work/zip/Dunmarrow" "$folder" >/dev/null; then
  pass "it puts the zip's files, byte for byte, and an uninstaller into the user's programs folder"
else
  fail "the install folder $folder holds '$installed', the zip '$zipped'"
fi
menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dunmarrow.lnk"
if [ -f "$menu" ] && [ ! -e "$home/Desktop/Dunmarrow.lnk" ]; then
  pass "a Start menu entry, and no desktop shortcut"
else
  fail "Start menu entry: $(ls "$(dirname "$menu")" 2>&1 | tr '\n' ' '); desktop: $(ls "$home/Desktop" 2>&1 | tr '\n' ' ')"
fi
entry=$(wine reg query "$apps")
value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" <<<"$entry"; }
version=$(basename "$setup" | sed -n 's/^dunmarrow-\([0-9.]*\)-windows-x86_64-setup\.exe$/\1/p')
uninstall=$(value QuietUninstallString)
if [ "$(value DisplayName)" = Dunmarrow ] && [ -n "$version" ] && [ "$(value DisplayVersion)" = "$version" ] &&
  [[ "$uninstall" == '"'*'\uninstall.exe" /S' ]]; then
  pass "an entry in the installed apps: Dunmarrow $version, with its uninstall command"
else
  fail "the installed apps' entry: $entry"
fi

# ---- The viewer from the Start menu ---------------------------------------------------------
view() { import -window "$wid" -crop 480x240+10+100 -depth 8 rgb:- 2>/dev/null | md5sum; }
"$WINE_LOADER" start /wait /unix "$menu" >"$work/viewer.out" 2>"$work/viewer.err" &
pid=$!
if wid=$(retry 300 find_window '^Dunmarrow Demo$'); then
  first=$(view)
  sleep 1
  if [ "$(view)" != "$first" ]; then pass "the Start menu entry starts the viewer, which flies"; else fail "the view stands still"; fi
  xdotool windowfocus --sync "$wid" 2>/dev/null
  xdotool keydown F12
  sleep 0.15
  xdotool keyup F12
  kept() { ls "$home"/Pictures/dunmarrow-*.png >/dev/null 2>&1; }
  if retry 50 kept; then pass "F12 keeps a picture in the Pictures folder"; else fail "F12 kept no picture"; fi
  escape_ends Esc
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; fi
else
  fail "no window from the Start menu entry: $(head -c 300 "$work/viewer.err")"
  kill "$pid" 2>/dev/null
fi

# ---- Again, over the first install -----------------------------------------------------------
# The earlier install is removed by its own uninstaller first: one install, one entry,
# and what the first install made is still removed at the end.
wine "$setup" /S
status=$?
again=$( (cd "$folder" 2>/dev/null && ls) | grep -vx uninstall.exe | tr '\n' ' ')
if [ "$status" = 0 ] && [ "$again" = "$zipped" ] && [ "$(wine reg query "$apps")" = "$entry" ]; then
  pass "installed again over itself, it leaves one install and one entry"
else
  fail "installed again (status $status): the folder holds '$again'"
fi

# ---- The uninstall ------------------------------------------------------------------------
# As the installed apps run it: the program of the entry's command, with /S.
program="${uninstall%'" /S'}"
wine "${program#'"'}" /S
status=$?
gone() { [ ! -e "$folder" ] && ! "$WINE_LOADER" reg query "$apps" >/dev/null 2>&1; }
if [ "$status" = 0 ] && retry 100 gone; then
  pass "its uninstall command removes the install folder and the entry"
else
  fail "after the uninstall command (status $status): $(ls "$folder" 2>&1 | tr '\n' ' ')"
fi
# A restart ends what waits for one (the uninstaller's copy of itself in the temporary folder).
"$WINE_LOADER" wineboot --restart >/dev/null 2>&1
state after
diff "$work/before.files" "$work/after.files" | sed -n 's/^> //p' | grep -v '/Pictures/dunmarrow-[0-9-]*\.png$' >"$work/left.files"
diff "$work/before.files" "$work/after.files" | sed -n 's/^< //p' >"$work/lost.files"
diff "$work/before.keys" "$work/after.keys" >"$work/keys.diff"
if [ ! -s "$work/left.files" ] && [ ! -s "$work/lost.files" ] && [ ! -s "$work/keys.diff" ] &&
  grep -q '/Pictures/dunmarrow-[0-9-]*\.png$' "$work/after.files"; then
  pass "nothing is left in the prefix but the user's own picture"
else
  fail "left: $(tr '\n' ' ' <"$work/left.files"); gone: $(tr '\n' ' ' <"$work/lost.files"); keys: $(tr '\n' ' ' <"$work/keys.diff")"
fi
[ "$failures" = 0 ] && echo "passed" || echo "FAILED: $failures checks"
exit $((failures > 0))
