#!/usr/bin/env bash
# Renders the demo loop through a built plug-in at four rates and three
# settings (twelve files), and with --against compares each with an earlier
# render of the same name: any sample more than -100 dBFS (1e-5) away fails,
# the most the engine's fast forms may move from its plain serial order.
# A loop already in OUT_DIR is used as it is, so another build (the Windows
# one) can render the very input of the reference.
#   scripts/render-fidelity.sh PLUGIN OUT_DIR [--against REF_DIR]
# QMHOST names the host; a Windows qmhost.exe runs under Wine.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
qmhost="${QMHOST:-$root/build/bin/qmhost}"
runner=()
[[ "$qmhost" != *.exe ]] || runner=("$root/scripts/wine-run.sh")
plugin="$1" out="$2" against="${4:-}"
[[ "${3:-}" == "--against" || -z "${3:-}" ]] || { echo "usage: $0 PLUGIN OUT_DIR [--against REF_DIR]" >&2; exit 2; }
mkdir -p "$out"

declare -A settings=(
    [default]=""
    [compressing]="--set threshold=8 --set ratio=6"
    [hard]="--set threshold=11 --set ratio=11 --set attack=0 --set release=0 --set gain=11 --set eqOn=on --set eqGain=0 --set eqFreq=0 --set antiLog=on --set autoFast=on --set link=off"
)

status=0
for rate in 44100 48000 96000 192000; do
    loop="$out/loop-$rate.wav"
    [[ -f "$loop" ]] || "${runner[@]}" "$qmhost" demo "$loop" --rate "$rate" --seconds 12 >/dev/null
    for name in default compressing hard; do
        file="$out/$name-$rate.wav"
        # shellcheck disable=SC2086
        "${runner[@]}" "$qmhost" render "$plugin" "$loop" "$file" ${settings[$name]} >/dev/null
        [[ -n "$against" ]] || continue
        # compare's status says whether the files are the same; a difference it cannot
        # measure (a missing reference, another length) fails like one too large.
        if result="$("${runner[@]}" "$qmhost" compare "$against/$name-$rate.wav" "$file" 2>&1)"; then
            verdict="identical"
        else
            db="$(sed -n 's/.*largest difference is \(-\?[0-9.inf]*\).*/\1/p' <<<"$result")"
            if [[ -z "$db" ]]; then
                verdict="not comparable: $result"
                status=1
            else
                verdict="largest difference $db dBFS"
                if awk -v d="$db" 'BEGIN { exit !(d > -100) }'; then status=1; fi
            fi
        fi
        printf '%-12s %6s Hz  %s\n' "$name" "$rate" "$verdict"
    done
done
exit "$status"
