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
tiff_version="$(version_of libtiff-dev)"
zlib_version="$(version_of zlib1g-dev)"
# The stamp names the versions and this script's own recipe, so that a changed build is
# built again.
recipe="$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)"
stamp="$prefix/built-$kind-libjpeg-turbo_$jpeg_version-freetype_$freetype_version-tiff_$tiff_version-zlib_$zlib_version-$recipe"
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
# The installed version's source, or, when the archive cannot give it (a security update
# whose source the mirror does not hold yet), the newest earlier one of the same
# upstream release that it can: said on standard error.
unpack_nearest() {  # unpack_nearest PACKAGE VERSION FOLDER
  [ -d "$sources/$3" ] && return 0
  unpack "$1" "$2" "$3" 2>/dev/null && return 0
  local upstream="${2#*:}" version
  upstream="${upstream%-*}"
  for version in $(apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV); do
    case "$version" in "$upstream"-* | *:"$upstream"-*) ;; *) continue ;; esac
    dpkg --compare-versions "$version" lt "$2" || continue
    if unpack "$1" "$version" "$3" 2>/dev/null; then
      echo "source-libraries.sh: $1 $2's source cannot be fetched; built from $version" >&2
      return 0
    fi
  done
  echo "source-libraries.sh: no source of $1 $upstream can be fetched" >&2
  return 1
}
unpack libjpeg-turbo "$jpeg_version" libjpeg-turbo
unpack freetype "$freetype_version" freetype
unpack_nearest tiff "$tiff_version" tiff
unpack_nearest zlib "$zlib_version" zlib

# ---- Building ---------------------------------------------------------------------------
# Static libraries only, with no SIMD code (the C code writes the same bytes as Debian's
# SIMD build; a test compares the generator's output), and FreeType without the
# bzip2, PNG, HarfBuzz and Brotli readers the generator does not use.
configure=(cmake)
toolchain=()
jpeg_options=()
tiff_options=()
if [ "$kind" = windows ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
  cc=(x86_64-w64-mingw32-gcc-posix)
  ar=(x86_64-w64-mingw32-ar)
else
  cc=(emcc)
  ar=(emar)
  export NODE_PATH=/usr/share/nodejs
  configure=(emcmake cmake)
  # CMake's size probe misreads WebAssembly objects (it found a 9-byte size_t): the
  # sizes of WebAssembly's 32-bit ABI, given.
  jpeg_options=(-DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4)
  tiff_options=(-DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4)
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

# zlib (its static library only), which FreeType's gzip reader and libtiff's DEFLATE
# decoder share: a handful of C files, compiled as they are (its CMake file wants a
# shared library too, which the web build has not).
zlib_build="$build/zlib"
mkdir -p "$zlib_build"
zlib_files=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr
  zutil)
for file in "${zlib_files[@]}"; do
  "${cc[@]}" -O2 -DHAVE_UNISTD_H -I"$sources/zlib" -c "$sources/zlib/$file.c" -o "$zlib_build/$file.o" >>"$log" 2>&1
done
rm -f "$prefix/lib/libz.a"
mkdir -p "$prefix/lib"
zlib_objects=()
for file in "${zlib_files[@]}"; do zlib_objects+=("$zlib_build/$file.o"); done
"${ar[@]}" rcs "$prefix/lib/libz.a" "${zlib_objects[@]}" >>"$log" 2>&1
install -D -m 644 "$sources/zlib/zlib.h" "$prefix/include/zlib.h"
install -D -m 644 "$sources/zlib/zconf.h" "$prefix/include/zconf.h"
"${configure[@]}" -S "$sources/freetype" -B "$build/freetype" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >>"$log" 2>&1
cmake --build "$build/freetype" --parallel "$jobs" >>"$log" 2>&1
cmake --install "$build/freetype" >>"$log" 2>&1

# libtiff on that zlib: without the codecs the generator does not read (JPEG, JBIG,
# LERC, LZMA, ZSTD, WebP) and without its tools.
"${configure[@]}" -S "$sources/tiff" -B "$build/tiff" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
  -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Dlibdeflate=OFF -Dpixarlog=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF \
  -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" "${tiff_options[@]}" >>"$log" 2>&1
cmake --build "$build/tiff" --parallel "$jobs" --target tiff >>"$log" 2>&1
install -D -m 644 "$build/tiff/libtiff/libtiff.a" "$prefix/lib/libtiff.a"
for header in tiff.h tiffio.h tiffvers.h; do
  install -D -m 644 "$sources/tiff/libtiff/$header" "$prefix/include/$header"
done
install -D -m 644 "$build/tiff/libtiff/tiffconf.h" "$prefix/include/tiffconf.h"
rm -rf "$build"
touch "$stamp"
