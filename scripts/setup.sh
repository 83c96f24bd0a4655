#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need, and caches
# the DM Sans typefaces that the build embeds. Safe to run again: it says
# nothing when all is already in place. The Windows build's compilers, Wine,
# NSIS and the tools that build its libraries are here too; the libraries
# themselves are built by scripts/windows-deps.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    build-essential cmake ninja-build pkg-config ccache
    clang libclang-rt-14-dev
    juce-modules-source lv2-dev lilv-utils sordi libjack-jackd2-dev
    jackd2 ardour python3
    libsodium-dev libcurl4-gnutls-dev
    libgtest-dev googletest libgmock-dev libbenchmark-dev
    xvfb xauth libxcursor-dev xdotool
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine64 nsis dpkg-dev autoconf automake libtool
    chromium
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# npm only fetches the typefaces; a machine that has it from elsewhere keeps it.
if ! command -v npm >/dev/null; then missing+=(npm); fi

if ((${#missing[@]} > 0)); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# DM Sans (SIL Open Font License). The build embeds whatever is in the cache
# and falls back to the default sans when the fetch fails.
fonts="$root/.cache/fonts"
if [[ ! -f "$fonts/DMSans-Regular.ttf" || ! -f "$fonts/DMSans-Bold.ttf" ]]; then
    mkdir -p "$fonts"
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    if (cd "$work" && npm pack --silent @expo-google-fonts/dm-sans@0.4.2 >/dev/null 2>&1) \
        && tar -xzf "$work"/expo-google-fonts-dm-sans-*.tgz -C "$work" \
            package/400Regular/DMSans_400Regular.ttf package/700Bold/DMSans_700Bold.ttf \
            package/LICENSE_FONT 2>/dev/null; then
        cp "$work/package/400Regular/DMSans_400Regular.ttf" "$fonts/DMSans-Regular.ttf"
        cp "$work/package/700Bold/DMSans_700Bold.ttf" "$fonts/DMSans-Bold.ttf"
        cp "$work/package/LICENSE_FONT" "$fonts/OFL.txt"
        echo "setup: cached DM Sans in $fonts"
    else
        echo "setup: DM Sans could not be fetched; the build uses the default sans"
    fi
fi
