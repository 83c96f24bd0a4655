#!/usr/bin/env bash
# The Windows installer as a user's script meets it, under Wine: it is made
# twice from the built files (the same bytes both times), installed with /S
# into a Wine prefix of its own, every file is looked for where it belongs,
# then Uninstall.exe /S takes it all away again.
#
#   tests/windows/InstallerCheck.sh PRODUCT_ENV WORK_DIR
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
product_env="$1" work="$2"
# shellcheck source=/dev/null
. "$product_env"
rm -rf "$work"
mkdir -p "$work"

first="$(bash "$root/scripts/release-installer.sh" "$product_env" "$version" "$work/first")"
second="$(bash "$root/scripts/release-installer.sh" "$product_env" "$version" "$work/second")"
cmp "$first" "$second" || { echo "FAIL: two runs made different installers"; exit 1; }
echo "made twice, the same bytes: $(basename "$first"), $(stat -c %s "$first") bytes, sha256 $(sha256sum "$first" | cut -d' ' -f1)"

export WINEPREFIX="$work/prefix"
wine() { "$root/scripts/wine-run.sh" "$@"; }
# The uninstaller hands over to a copy of itself and returns at once; the
# prefix's server ends only when every program in it has.
settle() { /usr/lib/wine/wineserver -w; }

drive="$WINEPREFIX/drive_c"
program="$drive/Program Files/Quillmoor/$name"
ours=(
    "$drive/Program Files/Common Files/VST3/$name.vst3/Contents/x86_64-win/$name.vst3"
    "$program/$name.exe"
    "$program/Uninstall.exe"
    "$program/Manual/README.txt"
    "$program/Manual/LICENSE.txt"
    "$program/Manual/THIRD-PARTY-NOTICES.txt"
    "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk"
)
uninstall_key="Quillmoor QM-K7 Corvane Comp"

status=0
check() { if eval "$2"; then echo "PASS: $1"; else echo "FAIL: $1"; status=1; fi; }

wine "$first" /S
settle
for file in "${ours[@]}"; do
    check "installed ${file#"$drive/"}" '[[ -f "$file" ]]'
done
check "the uninstall entry is in the registry" 'grep -q "$uninstall_key" "$WINEPREFIX/system.reg"'

wine "C:\\Program Files\\Quillmoor\\$name\\Uninstall.exe" /S
settle
for file in "${ours[@]}"; do
    check "uninstalled ${file#"$drive/"}" '[[ ! -e "$file" ]]'
done
check "the program folder is gone" '[[ ! -e "$drive/Program Files/Quillmoor" ]]'
check "the VST3 bundle is gone" '[[ ! -e "$drive/Program Files/Common Files/VST3/$name.vst3" ]]'
check "the uninstall entry is gone" '! grep -q "$uninstall_key" "$WINEPREFIX/system.reg"'
exit "$status"
