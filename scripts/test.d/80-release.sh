#!/usr/bin/env bash
# The release files repeat: scripts/release.sh, run twice on the commit checked out, each
# run from a copy of its own of that commit in a folder of its own (paths of different
# lengths, another time zone and umask for the second), with nothing shared but the
# installed packages, writes the same SHA256SUMS. Where they differ, the stage shows
# which files do and how their members' listings differ.
#
# Then the first release's files as their users meet them: the web zip unpacked, served
# in a sub-path of 127.0.0.1 and flown in chromium (tests/release/web_zip_test.js), and
# the Windows installer installed, started and uninstalled under wine
# (tests/release/installer_test.sh).
#
# Only committed work is built (the release is built from HEAD).
set -uo pipefail
root="${DUNMARROW_ROOT:?}"
work="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-repeat-XXXXXX")"
trap 'rm -rf "$work"' EXIT
commit="$(git -C "$root" rev-parse HEAD)"

release() {  # release FOLDER: a copy of the commit in FOLDER/source, its files in FOLDER/dist
  local folder="$1"
  mkdir -p "$folder/tmp"
  git init -q "$folder/source" &&
    git -C "$folder/source" fetch -q "$root" HEAD &&
    git -C "$folder/source" checkout -q --detach FETCH_HEAD &&
    [ "$(git -C "$folder/source" rev-parse HEAD)" = "$commit" ] || { echo "FAIL: no copy of $commit in $folder"; return 1; }
  TMPDIR="$folder/tmp" "$folder/source/scripts/release.sh" "$folder/dist" >"$folder/release.log" 2>&1 ||
    { echo "FAIL: the release in $folder"; tail -n 30 "$folder/release.log"; return 1; }
  (cd "$folder/dist" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: $folder/dist does not match its SHA256SUMS"; return 1; }
}

start=$SECONDS
release "$work/one" || exit 1
echo "first release: $((SECONDS - start)) s"
start=$SECONDS
(umask 077 && TZ=Pacific/Chatham release "$work/the-second-one") || exit 1
echo "second release: $((SECONDS - start)) s"
cat "$work/one/dist/SHA256SUMS"

status=0
if cmp -s "$work/one/dist/SHA256SUMS" "$work/the-second-one/dist/SHA256SUMS"; then
  echo "PASS: two releases of $commit wrote the same files"
else
  status=1
  echo "FAIL: two releases of $commit wrote different files:"
  diff "$work/one/dist/SHA256SUMS" "$work/the-second-one/dist/SHA256SUMS"
  listing() {  # listing FILE: its members, with their sizes, times, owners and checksums where the tools give them
    case "$1" in
      *.deb) dpkg-deb --info "$1"; dpkg-deb --contents "$1"; ar tv "$1" ;;
      *.zip) unzip -lv "$1" ;;
      *.tar.gz) tar --full-time -tvzf "$1" ;;
    esac
  }
  while read -r _ name; do
    if ! cmp -s "$work/one/dist/$name" "$work/the-second-one/dist/$name"; then
      echo "--- $name: $(cmp "$work/one/dist/$name" "$work/the-second-one/dist/$name" | head -n 1)"
      diff <(listing "$work/one/dist/$name") <(listing "$work/the-second-one/dist/$name") | head -n 40
    fi
  done <"$work/one/dist/SHA256SUMS"
fi

# ---- The release files as their users meet them ---------------------------------------------
dist="$work/one/dist"
web_zip="$(cd "$dist" && ls dunmarrow-*-web.zip)"
setup="$(cd "$dist" && ls dunmarrow-*-windows-x86_64-setup.exe)"
windows_zip="$(cd "$dist" && ls dunmarrow-*-windows-x86_64.zip)"
start=$SECONDS
if "$root/scripts/web-node-modules.sh" "$work/node" &&
  NODE_PATH="$work/node/node_modules" node "$root/tests/release/web_zip_test.js" "$dist/$web_zip" "$work/web-zip"; then
  echo "PASS: $web_zip flies in chromium from a sub-path ($((SECONDS - start)) s)"
else
  status=1
  echo "FAIL: $web_zip in chromium"
fi
start=$SECONDS
if bash "$root/tests/release/installer_test.sh" "$dist/$setup" "$dist/$windows_zip" "$work/installer"; then
  echo "PASS: $setup installs, starts and uninstalls under wine ($((SECONDS - start)) s)"
else
  status=1
  echo "FAIL: $setup under wine"
fi
exit "$status"
