#!/usr/bin/env bash
# Makes the user manual from docs/manual/ and the built plug-in (see
# scripts/manual.py), into BUILD_DIR/manual, and puts a copy of it where each
# built format carries it: the VST3's Contents/Resources/manual, the LV2
# bundle's manual folder, and a manual folder beside the Standalone. The build
# runs it after the bundles; run it by hand after changing the text:
#
#   scripts/manual.sh [BUILD_DIR]     (build/ by default)
#
# The shots of the window need a display: without one it starts a virtual one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
product_env="$build/release/product.env"
[[ -f "$product_env" ]] || { echo "manual: $product_env is missing; configure the build first" >&2; exit 1; }
# shellcheck source=/dev/null
. "$product_env"

out="$build/manual"
make=(python3 "$root/scripts/manual.py" --qmhost "$build/bin/qmhost" --windowmap "$build/bin/qmwindowmap"
      --vst3 "$vst3" --lv2 "$lv2" --out "$out")
if [[ -z "${DISPLAY:-}" ]]; then
    make=(xvfb-run -a -s "-screen 0 1600x1000x24" "${make[@]}")
fi
"${make[@]}" >/dev/null

for place in "$vst3/Contents/Resources/manual" "$lv2/manual" "$(dirname "$standalone")/manual"; do
    rm -rf "$place"
    mkdir -p "$(dirname "$place")"
    cp -R "$out" "$place"
done
echo "$out/index.html"
