#!/usr/bin/env bash
# Builds the libraries the Windows build needs and Debian does not cross-build,
# static, for 64-bit MinGW, from Debian's own source packages: libpng (JUCE
# reads the panel art with it), libjpeg-turbo (JUCE's image loader links it)
# and libsodium (the update checker's signature and hash). They are installed
# into the machine's cache, ~/.cache/quillmoor/mingw-w64/ ($QUILLMOOR_CACHE
# when set), which the toolchain file searches, and kept there for every
# checkout: a library whose stamp is present is not built again.
#
#   scripts/windows-deps.sh
#
# The sources come through apt with a private list of Debian's source archive
# (apt-src/ in the same cache), so the machine's own apt configuration stays as it is.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${QUILLMOOR_CACHE:-$HOME/.cache/quillmoor}"
prefix="$cache/mingw-w64"
toolchain="$root/cmake/windows/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
libraries=(libpng1.6 libjpeg-turbo libsodium)

built() { [[ -f "$prefix/.built-$1" ]]; }

missing=()
for library in "${libraries[@]}"; do
    built "$library" || missing+=("$library")
done
((${#missing[@]} > 0)) || exit 0

apt_state="$cache/apt-src"
apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_state/sources"
             -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
             -o "APT::Sandbox::User=root" -qq)

# The machine's Debian archive with source entries instead of binary ones. The
# security archive is left out: its mirror here carries no sources.
source_list() {
    mkdir -p "$apt_state/sources" "$apt_state/lists/partial" "$apt_state/cache"
    awk 'BEGIN { RS = ""; ORS = "\n\n" } !/debian-security/' /etc/apt/sources.list.d/debian.sources \
        | sed 's/^Types: deb$/Types: deb-src/' >"$apt_state/sources/debian-src.sources"
    apt-get "${apt_options[@]}" update
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"
export CCACHE_BASEDIR="$work"
cmake_common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_COMPILER_LAUNCHER=ccache)

# Unpacks the Debian source package (with Debian's patches) and prints its folder.
unpack() {
    (cd "$work" && apt-get "${apt_options[@]}" source "$1" >/dev/null 2>&1) \
        || { echo "windows-deps: apt could not fetch the source of $1" >&2; return 1; }
    find "$work" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1
}

build_libpng1_6() {
    local src
    src="$(unpack libpng1.6)"
    cmake -S "$src" -B "$work/png" "${cmake_common[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
    cmake --build "$work/png" --parallel "$jobs" >/dev/null
    cmake --install "$work/png" >/dev/null
}

# MinGW's Windows headers define boolean as unsigned char (and HAVE_BOOLEAN);
# the library and everyone who includes jpeglib.h must agree, so jconfig.h
# declares it, always: JUCE includes it inside a namespace of its own.
build_libjpeg_turbo() {
    local src
    src="$(unpack libjpeg-turbo)"
    cmake -S "$src" -B "$work/jpeg" "${cmake_common[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -Wno-dev >/dev/null
    printf '\ntypedef unsigned char boolean;\n#ifndef HAVE_BOOLEAN\n#define HAVE_BOOLEAN\n#endif\n' >>"$work/jpeg/jconfig.h"
    cmake --build "$work/jpeg" --parallel "$jobs" >/dev/null
    cmake --install "$work/jpeg" >/dev/null
    # JUCE's loader reads the library's internal declarations, as Debian's package installs them.
    cp "$src/jpegint.h" "$prefix/include/"
}

# Its AVX2 code must not spill with aligned moves either (see the toolchain file).
build_libsodium() {
    local src
    src="$(unpack libsodium)"
    (cd "$src" && ./autogen.sh -s >/dev/null 2>&1 \
        && ./configure --host="$triple" --prefix="$prefix" --disable-shared --enable-static --disable-dependency-tracking \
            CC="ccache $triple-gcc-posix" CFLAGS="-O2 -Wa,-muse-unaligned-vector-move" >/dev/null \
        && make -j"$jobs" >/dev/null 2>&1 && make install >/dev/null)
}

source_list
for library in "${missing[@]}"; do
    echo "windows-deps: building $library for $triple"
    "build_${library//[.-]/_}"
    rm -rf "${work:?}"/*
    touch "$prefix/.built-$library"
done
