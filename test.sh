#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. The exit status
# is the test result.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

bash scripts/build.sh

# GUI tests need a display; use a virtual one when there is none.
cd build
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --output-on-failure --timeout 600
else
    ctest --output-on-failure --timeout 600
fi
