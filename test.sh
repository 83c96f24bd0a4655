#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The exit status
# is the test result.
#
#   ./test.sh              Release build in build/, every test
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build of
#                          the unit tests in build-asan/ (takes a few minutes more)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

if [[ "${1:-}" == "--sanitize" ]]; then
    bash scripts/setup.sh
    export CCACHE_BASEDIR="$root"
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_BENCHMARKS=OFF \
        "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
        "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
    cmake --build build-asan --parallel "$(nproc)" --target quillmoor_tests
    build="build-asan"
    tests=(-R "^[A-Z][A-Za-z]*\.")   # the unit tests; the bundles are checked in the Release run
else
    bash scripts/build.sh
    build="build"
    tests=()
fi

# GUI tests need a display; use a virtual one when there is none.
cd "$build"
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --output-on-failure --timeout 600 "${tests[@]}"
else
    ctest --output-on-failure --timeout 600 "${tests[@]}"
fi
