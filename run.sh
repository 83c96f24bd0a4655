#!/usr/bin/env bash
# Builds the plug-in in Release and installs it for the current user: the VST3
# into ~/.vst3 and the LV2 into ~/.lv2. Then renders a short demo through the
# installed VST3 with qmhost, the command-line host, and says what it did.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

bash scripts/build.sh --target HwCorvaneComp_All qmhost

name="QM-K7 Corvane Comp"
artefacts="$root/build/units/hwcorvanecomp/HwCorvaneComp_artefacts/Release"

install_bundle() {
    local from="$1" to_dir="$2"
    mkdir -p "$to_dir"
    rm -rf "$to_dir/$(basename "$from")"
    cp -R "$from" "$to_dir/"
}

install_bundle "$artefacts/VST3/$name.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/$name.lv2" "$HOME/.lv2"

cat <<MSG

Installed $name 1.0.1:
  VST3        $HOME/.vst3/$name.vst3
  LV2         $HOME/.lv2/$name.lv2
  Standalone  $artefacts/Standalone/$name

Load it in your host: rescan plug-ins (VST3 hosts search ~/.vst3, LV2 hosts
search ~/.lv2) and insert "$name" by Quillmoor on a mono or stereo track.
Or run the standalone application above to play through it directly.
MSG

# The demo: a synthesised drum-and-bass loop, rendered at the default settings
# and at a harder one. A host cannot read the plug-in's gain-reduction meter,
# so what it did shows as levels: "loud parts" is output RMS minus input RMS
# over the 100 ms stretches where the loop is loud.
qmhost="$root/build/bin/qmhost"
demo="$root/build/demo"
vst3="$HOME/.vst3/$name.vst3"
mkdir -p "$demo"

render() {
    local label="$1" file="$2"
    shift 2
    local report
    report="$("$qmhost" render "$vst3" "$demo/loop.wav" "$demo/$file" --compensate "$@")"
    printf '  %-17s%s\n' "$label" "$demo/$file"
    grep -E '^  (settings|output|loud parts)' <<<"$report" | sed 's/^/  /'
}

echo
echo "Demo through the installed VST3 (qmhost, the command-line host; see README.md):"
loop="$("$qmhost" demo "$demo/loop.wav")"
printf '  %-17s%s\n  %-17s%s\n' "loop" "$demo/loop.wav" "" "${loop#*: }"
render "default settings" loop-default.wav
render "harder setting" loop-hard.wav --set threshold=8 --set ratio=6 --set attack=2 --set release=3
