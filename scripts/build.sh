#!/usr/bin/env bash
# Sets up the machine and builds the project in Release into build/.
# Arguments are passed to the build (for example: --target HwCorvaneComp_All).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

export CCACHE_BASEDIR="$root"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)" "$@"
