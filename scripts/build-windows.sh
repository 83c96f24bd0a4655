#!/usr/bin/env bash
# Cross-builds the Windows VST3, the Standalone and qmhost (and, unless
# --no-tests, the Windows tests) in Release into build-windows/, with Debian's
# MinGW-w64 and JUCE. Sets up the machine and builds the MinGW libraries first
# (scripts/windows-deps.sh; cached after the first run). The tests' renders
# are compared with those of the Linux build in build/.
#
#   scripts/build-windows.sh [--no-tests] [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

targets=(HwCorvaneComp_VST3 HwCorvaneComp_Standalone qmhost quillmoor_engine_tests quillmoor_processor_tests
         quillmoor_windows_tests)
testing=(-DBUILD_TESTING=ON -DQUILLMOOR_LINUX_BUILD="$root/build")
if [[ "${1:-}" == "--no-tests" ]]; then
    targets=("${targets[@]:0:3}")
    testing=(-DBUILD_TESTING=OFF)
    shift
fi
build="${1:-$root/build-windows}"

bash scripts/setup.sh
bash scripts/windows-deps.sh

export CCACHE_BASEDIR="$root"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64-x86_64.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 "${testing[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
