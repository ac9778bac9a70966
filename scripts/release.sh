#!/usr/bin/env bash
# Builds every file a user downloads, from the committed tree, into one folder:
#
#   ./scripts/release.sh [DIR]            (default: dist/ beside the sources)
#
#   dunmarrow-VERSION.tar.gz               the source tarball (git archive of HEAD)
#   dunmarrow_VERSION_amd64.deb            the Debian package, built from that tarball
#   dunmarrow-terrain_VERSION_amd64.deb    the terrain import's package (GDAL), from the same build
#   dunmarrow-VERSION-windows-x86_64.zip   the Windows zip, cross-built from it, whose
#                                          README.txt holds the viewer's --help
#   dunmarrow-VERSION-windows-x86_64-setup.exe   the Windows installer of the same files
#   dunmarrow-VERSION-web.zip              the page, a static folder for any web host, with
#                                          a README.txt on serving it
#   SHA256SUMS                             their checksums (sha256sum -c SHA256SUMS)
#
# VERSION is project()'s in CMakeLists.txt, which the programs, the packages and the
# software centres' listing read too.
# The files are built from HEAD, not from the working tree; uncommitted changes are
# refused rather than left out silently. Two builds of one commit with the same packages
# (Debian 12's compilers, CMake, dpkg, zip, help2man, makensis and emscripten) give the same bytes, whatever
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
"$root/scripts/deps.sh" build windows packaging web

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

echo "Windows zip and installer"
# The zip's README holds the viewer's --help: its options and controls in its own words.
"$work/linux/bin/dunmarrow" --help >"$work/viewer-help.txt"
VIEWER_HELP="$work/viewer-help.txt" "$source/scripts/build-windows.sh" "$work/windows" >"$work/windows.log" 2>&1 ||
  { tail -n 30 "$work/windows.log" >&2; exit 1; }

echo "Web zip"
site="$("$source/scripts/build-web.sh" "$work/web" 2>"$work/web.log")" || { tail -n 30 "$work/web.log" >&2; exit 1; }
mkdir -p "$work/web-zip"
cp -R "$site" "$work/web-zip/$name-web"
sed "s/@VERSION@/$version/g" "$source/packaging/web/README.txt" >"$work/web-zip/$name-web/README.txt"
"$source/scripts/repeatable-zip.sh" "$work/$name-web.zip" "$work/web-zip" "$name-web"

files=("$name.tar.gz" "$(basename "$deb")" "$(basename "$terrain_deb")" "$name-windows-x86_64.zip"
       "$name-windows-x86_64-setup.exe" "$name-web.zip")
rm -f "$dist/"dunmarrow-*.tar.gz "$dist/"dunmarrow_*.deb "$dist/"dunmarrow-terrain_*.deb "$dist/"dunmarrow-*-windows-x86_64.zip \
  "$dist/"dunmarrow-*-windows-x86_64-setup.exe "$dist/"dunmarrow-*-web.zip "$dist/SHA256SUMS"
cp "$work/$name.tar.gz" "$work/$name-web.zip" "$deb" "$terrain_deb" "$dist/"
cp "$work/windows/dunmarrow-windows-x86_64.zip" "$dist/$name-windows-x86_64.zip"
cp "$work/windows/dunmarrow-windows-x86_64-setup.exe" "$dist/$name-windows-x86_64-setup.exe"
(cd "$dist" && sha256sum "${files[@]}" >SHA256SUMS)

echo "Wrote, in $dist:"
(cd "$dist" && ls -l "${files[@]}" SHA256SUMS | awk '{printf "  %-45s %10d bytes\n", $9, $5}')
