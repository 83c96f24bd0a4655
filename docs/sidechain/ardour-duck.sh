#!/usr/bin/env bash
# Renders the side-chain demonstration through Ardour 7 (Debian's ardour
# package), headless: indexes the VST3, builds the session with
# ardour-duck.lua, marks its range as the session range and exports it.
#
#   docs/sidechain/ardour-duck.sh BUNDLE.vst3 OUT-FOLDER
#
# Writes extsc-off.wav, extsc-on.wav and extsc-on-no-key.wav into OUT-FOLDER.
set -euo pipefail

bundle="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Ardour looks for VST3 bundles in ~/.vst3 and reads them from its scanner's cache.
mkdir -p ~/.vst3
ln -sfn "$bundle" ~/.vst3/
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q ~/.vst3/"$(basename "$bundle")"

render() {
    local name="$1"; shift
    local session="$out/session-$name"
    rm -rf "$session"
    env "$@" SESSION="$session" ardour7-lua "$here/ardour-duck.lua"
    sed -i 's/name="range1" \(start="[^"]*" end="[^"]*"\) flags="IsRangeMarker"/name="session" \1 flags="IsSessionRange"/' \
        "$session/duck.ardour"
    ardour7-export -b float -o "$out/$name.wav" "$session" duck
}

render extsc-off EXTSC=0
render extsc-on EXTSC=1
render extsc-on-no-key EXTSC=1 NOKEY=1
