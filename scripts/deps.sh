#!/usr/bin/env bash
# Installs the Debian packages the project needs and are missing, from the lists in
# scripts/packages/ (one package a line; '#' starts a comment). With arguments, only the
# named lists (for example: deps.sh build); without, all of them.
#
# It says in one line what it installs and about how much disk that takes, and keeps
# apt's own output in a log: DEPS_LOG, or scripts' default build-logs/packages.log beside
# the sources. Exits non-zero, with the end of that log, when installing fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
log="${DEPS_LOG:-$root/build-logs/packages.log}"

lists=()
if [ "$#" -gt 0 ]; then
  for name in "$@"; do lists+=("$here/packages/$name.txt"); done
else
  lists=("$here"/packages/*.txt)
fi

wanted=()
for list in "${lists[@]}"; do
  while read -r line; do
    line="${line%%#*}"
    for pkg in $line; do wanted+=("$pkg"); done
  done < "$list"
done

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]:-} " in *" $pkg "*) ;; *) missing+=("$pkg") ;; esac
  fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "deps.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
fi
mkdir -p "$(dirname "$log")"
: >"$log"
fail() {
  echo "deps.sh: $1; the end of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
}
$sudo apt-get update -qq >>"$log" 2>&1 || fail "apt-get update failed"
# What apt would take, with the packages these need in turn, without installing yet.
plan="$(LC_ALL=C $sudo apt-get install --no-install-recommends --assume-no "${missing[@]}" 2>&1 || true)"
count="$(printf '%s\n' "$plan" | sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2/p')"
size="$(printf '%s\n' "$plan" | sed -n 's/^After this operation, \(.*\) of additional disk space will be used\./\1/p')"
echo "Installing ${missing[*]} (${count:-?} packages with what they need, about ${size:-an unknown amount} of disk)"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
  fail "installing failed"
