#!/usr/bin/env bash
# Builds every file a user downloads, from the committed tree, into one folder:
#
#   ./scripts/release.sh [DIR]            (default: dist/ beside the sources)
#
#   dunmarrow-VERSION.tar.gz               the source tarball (git archive of HEAD)
#   dunmarrow_VERSION_amd64.deb            the Debian package, built from that tarball
#   dunmarrow-terrain_VERSION_amd64.deb    the terrain import's package (GDAL), from the same build
#   dunmarrow-VERSION-windows-x86_64.zip   the Windows zip, cross-built from it
#   SHA256SUMS                             their checksums (sha256sum -c SHA256SUMS)
#
# The files are built from HEAD, not from the working tree; uncommitted changes are
# refused rather than left out silently. Two builds of one commit with the same packages
# (Debian 12's compilers, CMake, dpkg, zip and help2man) give the same bytes, whatever
# the folder, the time, the time zone or the umask: every time stamp in them is the
# commit's (SOURCE_DATE_EPOCH), the exe has no link time in its header, the archives
# hold their members in one order with fixed times, modes and owners, and the texts are
# made in the C locale in UTC (scripts/test.d/80-release.sh checks it). Other versions
# of those tools may give other bytes. Installs the packages it needs
# (scripts/packages/) when they are missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)"
cd "$root"

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: the tree has uncommitted changes; commit or stash them first (the release is built from HEAD)" >&2
  exit 1
fi
# Every time stamp the tools write is the commit's; nothing depends on the locale, the
# time zone or the umask of whoever builds.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct HEAD)"
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022
version="$(sed -n 's/^project(Dunmarrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
"$root/scripts/deps.sh" build windows packaging

work="$(mktemp -d "${TMPDIR:-/tmp}/dunmarrow-release-XXXXXX")"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"
name="dunmarrow-$version"

echo "Source tarball of $(git rev-parse --short HEAD)"
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$work/$name.tar.gz"
tar -xzf "$work/$name.tar.gz" -C "$work"
source="$work/$name"

echo "Debian package"
cmake -S "$source" -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_BUILD_TESTS=OFF \
  -DDUNMARROW_BUILD_BENCH=OFF >"$work/linux-configure.log"
cmake --build "$work/linux" --parallel "$jobs" >"$work/linux-build.log" 2>&1 || { tail -n 30 "$work/linux-build.log" >&2; exit 1; }
(cd "$work/linux" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { tail -n 30 "$work/cpack.log" >&2; exit 1; }
deb="$(ls "$work/package"/*.deb)"
# The terrain import's package, from the same build (cmake/Install.cmake).
(cd "$work/linux" && cpack --config CPackTerrainConfig.cmake -B "$work/terrain" >"$work/cpack-terrain.log" 2>&1) ||
  { tail -n 30 "$work/cpack-terrain.log" >&2; exit 1; }
terrain_deb="$(ls "$work/terrain"/*.deb)"

echo "Windows zip"
"$source/scripts/build-windows.sh" "$work/windows" >"$work/windows.log" 2>&1 || { tail -n 30 "$work/windows.log" >&2; exit 1; }

rm -f "$dist/$name.tar.gz" "$dist/"dunmarrow_*.deb "$dist/"dunmarrow-terrain_*.deb "$dist/"dunmarrow-*-windows-x86_64.zip "$dist/SHA256SUMS"
cp "$work/$name.tar.gz" "$dist/"
cp "$deb" "$terrain_deb" "$dist/"
cp "$work/windows/dunmarrow-windows-x86_64.zip" "$dist/$name-windows-x86_64.zip"
(cd "$dist" && sha256sum "$name.tar.gz" "$(basename "$deb")" "$(basename "$terrain_deb")" "$name-windows-x86_64.zip" >SHA256SUMS)

echo "Wrote, in $dist:"
(cd "$dist" && ls -l "$name.tar.gz" "$(basename "$deb")" "$(basename "$terrain_deb")" "$name-windows-x86_64.zip" SHA256SUMS | awk '{printf "  %-45s %10d bytes\n", $9, $5}')
