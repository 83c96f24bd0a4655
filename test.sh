#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The exit status
# is the test result.
#
#   ./test.sh              Release build in build/, every test (the end-to-end
#                          tests, label e2e, start X servers of their own)
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build of
#                          the unit tests, the fuzz corpus replays and a minute
#                          of the soak in build-asan/
#                          (takes a few minutes more)
#   ./test.sh --tsan       ThreadSanitizer build of the unit tests and the fuzz
#                          corpus replays in build-tsan/
#   ./test.sh --windows    the Windows build (cross-built in build-windows/) under
#                          Wine: its unit tests, qmhost validate and window shots
#                          of the Windows VST3, its renders against the Linux
#                          VST3's (built in build/ as needed), and the installer
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

# Builds the unit tests and the fuzz replays with the given sanitizers into the given directory.
sanitized_build() {
    local dir="$1" sanitizers="$2" extra="${3:-}"
    bash scripts/setup.sh
    export CCACHE_BASEDIR="$root"
    # Debug information names the build's folder, which ccache would hash with
    # the sources: a fresh clone (CI's) would then compile everything again.
    export CCACHE_NOHASHDIR=true
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_BENCHMARKS=OFF \
        "-DCMAKE_CXX_FLAGS=-fsanitize=$sanitizers -fno-omit-frame-pointer $extra" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$sanitizers" \
        "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=$sanitizers" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)" --target quillmoor_tests quillmoor_processor_tests quillmoor_engine_tests quillmoor_fuzz_replays qmsoak
}

# The unit tests and every fuzz corpus; the bundles are checked in the Release run.
unit_tests=(-R "^[A-Z][A-Za-z]*[./]|^fuzz_replay_")
xvfb_args=(-a)
case "${1:-}" in
    --sanitize)
        sanitized_build build-asan address,undefined -fno-sanitize-recover=undefined
        build="build-asan"
        tests=("${unit_tests[@]}")
        ;;
    --tsan)
        sanitized_build build-tsan thread
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp"
        build="build-tsan"
        tests=("${unit_tests[@]}")
        ;;
    --windows)
        # The Linux VST3 and qmhost render the references.
        bash scripts/build.sh --target HwCorvaneComp_VST3 qmhost
        bash scripts/build-windows.sh
        build="build-windows"
        tests=()
        # Wine wants true colour, and the window shot at 200 % a screen it fits on.
        xvfb_args+=(-s "-screen 0 2600x1600x24")
        ;;
    *)
        bash scripts/build.sh
        build="build"
        tests=()
        ;;
esac

# GUI tests need a display; use a virtual one when there is none.
cd "$build"
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    xvfb-run "${xvfb_args[@]}" ctest --output-on-failure --timeout 600 "${tests[@]}"
else
    ctest --output-on-failure --timeout 600 "${tests[@]}"
fi
