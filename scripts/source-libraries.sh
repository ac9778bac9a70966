#!/usr/bin/env bash
# Builds the world generator's two libraries, libjpeg-turbo (its TurboJPEG interface) and
# FreeType, for a build that Debian has no binary package of them for: the Windows
# cross build (mingw-w64) or the web build (emscripten). Both come from Debian's own
# source packages, at the versions of the Linux libraries installed here, with Debian's
# patches applied, so that the generator links the same code on every build and writes
# the same bytes.
#
#   scripts/source-libraries.sh windows|web PREFIX
#
# Installs static libraries and headers into PREFIX (lib/, include/). The source
# packages are fetched once into PREFIX/sources with apt-get source, from a deb-src
# entry for each deb entry of the archive this machine already uses, kept in PREFIX's
# own apt lists (the system's lists and sources are not touched); a second run with the
# same versions builds nothing. Nothing is downloaded from anywhere else.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:?usage: source-libraries.sh windows|web PREFIX}"
prefix="${2:?usage: source-libraries.sh windows|web PREFIX}"
case "$kind" in windows | web) ;; *) echo "source-libraries.sh: no such build: $kind" >&2; exit 2 ;; esac
"$root/scripts/deps.sh" sources "$kind"
mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"

# The versions of the libraries the Linux build links (their source packages' versions).
version_of() { dpkg-query -W -f='${source:Version}' "$1"; }
jpeg_version="$(version_of libturbojpeg0-dev)"
freetype_version="$(version_of libfreetype-dev)"
stamp="$prefix/built-$kind-libjpeg-turbo_$jpeg_version-freetype_$freetype_version"
[ -f "$stamp" ] && exit 0

# ---- The source packages ----------------------------------------------------------------
sources="$prefix/sources"
apt_state="$prefix/apt"
mkdir -p "$sources" "$apt_state/lists/partial" "$apt_state/sources.list.d"
# One deb-src entry for each deb entry the machine has (one-line and deb822 forms).
{
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] && awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        deb = 0
        for (i = 1; i <= NF; i++) if ($i ~ /^Types:/ && $i ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1
        if (!deb) next
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) print "Types: deb-src"; else print $i
        }
        print ""
      }' "$list" >"$apt_state/sources.list.d/$(basename "$list")"
  done
} >"$apt_state/sources.list"
apt_options=(-o "Dir::Etc::sourcelist=$apt_state/sources.list" -o "Dir::Etc::sourceparts=$apt_state/sources.list.d"
  -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache" -o APT::Sandbox::User=root)
mkdir -p "$apt_state/cache/archives/partial"
apt-get "${apt_options[@]}" update -qq >/dev/null
unpack() {  # unpack PACKAGE VERSION FOLDER
  local upstream="${2#*:}"
  upstream="${upstream%-*}"
  if [ ! -d "$sources/$3" ]; then
    (cd "$sources" && apt-get "${apt_options[@]}" source --download-only -qq "$1=$2" &&
      dpkg-source --no-check -x "${1}_${2#*:}.dsc" "$3" >/dev/null)
  fi
}
unpack libjpeg-turbo "$jpeg_version" libjpeg-turbo
unpack freetype "$freetype_version" freetype

# ---- Building ---------------------------------------------------------------------------
# Static libraries only, with no SIMD code (the C code writes the same bytes as Debian's
# SIMD build; a test compares the generator's output), and FreeType without the
# compressed-font and colour-glyph readers the generator does not use.
configure=(cmake)
toolchain=()
jpeg_options=()
if [ "$kind" = windows ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
else
  export NODE_PATH=/usr/share/nodejs
  configure=(emcmake cmake)
  # CMake's size probe misreads WebAssembly objects (it found a 9-byte size_t): the
  # sizes of WebAssembly's 32-bit ABI, given.
  jpeg_options=(-DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4)
fi
jobs="$(nproc)"
build="$prefix/build"
log="$prefix/build.log"
rm -rf "$build"
: >"$log"
trap 'echo "source-libraries.sh: building the $kind libraries failed; the end of $log:" >&2; tail -n 30 "$log" >&2' ERR
"${configure[@]}" -S "$sources/libjpeg-turbo" -B "$build/libjpeg-turbo" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON \
  -DWITH_JAVA=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${jpeg_options[@]}" >>"$log" 2>&1
cmake --build "$build/libjpeg-turbo" --parallel "$jobs" --target turbojpeg-static >>"$log" 2>&1
install -D -m 644 "$build/libjpeg-turbo/libturbojpeg.a" "$prefix/lib/libturbojpeg.a"
install -D -m 644 "$sources/libjpeg-turbo/turbojpeg.h" "$prefix/include/turbojpeg.h"

"${configure[@]}" -S "$sources/freetype" -B "$build/freetype" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >>"$log" 2>&1
cmake --build "$build/freetype" --parallel "$jobs" >>"$log" 2>&1
cmake --install "$build/freetype" >>"$log" 2>&1
rm -rf "$build"
touch "$stamp"
