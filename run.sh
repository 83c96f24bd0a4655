#!/usr/bin/env bash
# Builds the plug-in in Release and installs it for the current user: the VST3
# into ~/.vst3 and the LV2 into ~/.lv2.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"

bash scripts/build.sh --target HwCorvaneComp_All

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
