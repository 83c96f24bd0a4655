#!/usr/bin/env bash
# Renders the side-chain demonstration through Ardour 7 (Debian's ardour
# package), headless: indexes the plug-in, builds the session with
# ardour-duck.lua, marks its range as the session range, exports it, and
# prints the pad's level in each export.
#
#   docs/sidechain/ardour-duck.sh BUNDLE.vst3|BUNDLE.lv2 OUT-FOLDER
#
# Writes extsc-off.wav, extsc-on.wav and extsc-on-no-key.wav into OUT-FOLDER
# and fails unless Ext SC on ducks the pad by at least 10 dB. Needs python3
# for the levels.
set -euo pipefail

bundle="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
uri="https://downloads.quillmoor.audio/plugins/qm-k7-corvane-comp"

# The LV2's settings, as presets Ardour can load: threshold dial 8, ratio dial
# 5, Ext SC off or on. The state is the plug-in's own chunk (JUCE's binary XML)
# in JUCE's base64, as the plug-in stores it.
lv2_presets() {
    python3 - "$uri" <<'PY' > ~/.lv2/qm-k7-duck-presets.lv2/manifest.ttl
import struct, sys
uri = sys.argv[1]
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
def juce_base64(data):
    bits = int.from_bytes(data, "little")
    return "%d.%s" % (len(data), "".join(table[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))
print("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
      "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n@prefix state: <http://lv2plug.in/ns/ext/state#> .\n")
for on in (0, 1):
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<HwCorvaneComp program="0"><PARAM id="threshold" value="8"/>'
           '<PARAM id="ratio" value="5"/><PARAM id="sideChain" value="%d"/></HwCorvaneComp>' % on).encode() + b"\0"
    chunk = struct.pack("<Ii", 0x21324356, len(xml) - 1) + xml
    print('<urn:quillmoor:duck-%d> a pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "Duck Ext SC %s" ;\n'
          '\tstate:state [ <%s:StateString> "%s" ] .\n' % (on, uri, "on" if on else "off", uri, juce_base64(chunk)))
PY
}

case "$bundle" in
    *.vst3)
        format=VST3
        # Ardour looks for VST3 bundles in ~/.vst3 and reads them from its scanner's cache.
        mkdir -p ~/.vst3
        ln -sfn "$bundle" ~/.vst3/
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -q ~/.vst3/"$(basename "$bundle")"
        ;;
    *.lv2)
        format=LV2
        mkdir -p ~/.lv2/qm-k7-duck-presets.lv2
        ln -sfn "$bundle" ~/.lv2/
        lv2_presets
        ;;
    *) echo "ardour-duck.sh: $1 is neither a .vst3 nor a .lv2 bundle" >&2; exit 1 ;;
esac

# Ardour 7.3's export tool now and then crashes in its own clean-up, with any
# plug-in or none in the session; an export that did not finish is repeated.
export_session() {
    local session="$1" wav="$2"
    for attempt in 1 2 3 4 5; do
        if ardour7-export -b float -o "$wav" "$session" duck > "$session.export.log" 2>&1; then
            return 0
        fi
        echo "ardour7-export failed (attempt $attempt), again" >&2
    done
    return 1
}

render() {
    local name="$1"; shift
    local session="$out/session-$name"
    rm -rf "$session"
    env "$@" FORMAT="$format" SESSION="$session" ardour7-lua "$here/ardour-duck.lua" > "$session.lua.log" 2>&1 \
        || { cat "$session.lua.log" >&2; exit 1; }
    grep -E "^(side-chain|connected|Ext SC)" "$session.lua.log" || true
    sed -i 's/name="range1" \(start="[^"]*" end="[^"]*"\) flags="IsRangeMarker"/name="session" \1 flags="IsSessionRange"/' \
        "$session/duck.ardour"
    export_session "$session" "$out/$name.wav"
}

render extsc-off EXTSC=0 PRESET="Duck Ext SC off"
render extsc-on EXTSC=1 PRESET="Duck Ext SC on"
render extsc-on-no-key EXTSC=1 NOKEY=1 PRESET="Duck Ext SC on"

# The pad's RMS level after the first second, in each export.
python3 - "$format" "$out" <<'PY'
import math, struct, sys
def rms_db(path):
    d = open(path, "rb").read()
    pos, channels, data = 12, 1, b""
    while pos + 8 <= len(d):
        cid, size = d[pos:pos + 4], struct.unpack("<I", d[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            channels = struct.unpack("<H", d[pos + 10:pos + 12])[0]
        elif cid == b"data":
            data = d[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    samples = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])[48000 * channels:]
    return 10 * math.log10(max(sum(x * x for x in samples) / max(len(samples), 1), 1e-30))
fmt, out = sys.argv[1], sys.argv[2]
levels = {name: rms_db("%s/%s.wav" % (out, name)) for name in ("extsc-off", "extsc-on", "extsc-on-no-key")}
for name, level in levels.items():
    print("%s %-16s %7.2f dBFS RMS" % (fmt, name, level))
ducked = levels["extsc-off"] - levels["extsc-on"]
print("%s Ext SC on ducks the pad by %.2f dB" % (fmt, ducked))
sys.exit(0 if ducked >= 10 else 1)
PY
