#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/ and runs each one in turn.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]   (600 seconds, every target)
#
# A target grows its own corpus in build-fuzz/corpus/<target>, seeded from
# tests/fuzz/corpus/<target>, which fuzzing never changes; a crashing input lands
# in build-fuzz/crashes/<target>/ and the full output in build-fuzz/logs/.
# The exit status is nonzero when a target crashed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${1:-600}"
targets=("${@:2}")
if ((${#targets[@]} == 0)); then
    targets=(state preset facelayout theme manifest version url)
fi

bash scripts/setup.sh

export CCACHE_BASEDIR="$root" CC=clang CXX=clang++
# Undefined behaviour is left recoverable so that the targets can pass over the
# cases inside JUCE listed in tests/fuzz/ubsan.supp; any other report stops them.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
links="-fsanitize=address,undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_BENCHMARKS=OFF -DQUILLMOOR_FUZZ=ON \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$links" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$links" "-DCMAKE_SHARED_LINKER_FLAGS=$links" >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

summary=()
failed=0

for target in "${targets[@]}"; do
    corpus="build-fuzz/corpus/$target"
    crashes="build-fuzz/crashes/$target"
    log="build-fuzz/logs/$target.log"
    mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
    before=$(find "$crashes" -type f | wc -l)
    started=$(date +%s)

    # New inputs go to the first folder; the repository's seeds are only read.
    echo "fuzz: $target for $seconds s"
    status=0
    "build-fuzz/tests/fuzz/fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$crashes/" >"$log" 2>&1 || status=$?

    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(($(find "$crashes" -type f | wc -l) - before))
    if ((status != 0)); then
        failed=1
        found=$((found > 0 ? found : 1))
        echo "fuzz: $target failed, see $log"
    fi
    summary+=("$(printf '%-10s %12s executions %6s s %3s crashes' "$target" "${executions:-?}" \
        "$(($(date +%s) - started))" "$found")")
done

printf '%s\n' "${summary[@]}"
exit "$failed"
