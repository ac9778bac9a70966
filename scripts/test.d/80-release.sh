#!/usr/bin/env bash
# The release files repeat: scripts/release.sh, run twice on the commit checked out, each
# run from a copy of its own of that commit in a folder of its own (paths of different
# lengths, another time zone and umask for the second), with nothing shared but the
# installed packages, writes the same SHA256SUMS. Where they differ, the stage shows
# which files do and how their members' listings differ.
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

if cmp -s "$work/one/dist/SHA256SUMS" "$work/the-second-one/dist/SHA256SUMS"; then
  echo "PASS: two releases of $commit wrote the same files"
  exit 0
fi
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
exit 1
