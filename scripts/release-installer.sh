#!/usr/bin/env bash
# Packs the Windows build into the installer users download,
# <code>-<version>-Setup.exe in OUT_DIR, with NSIS, and prints its path. It
# installs the VST3 into the common VST3 folder and the Standalone, the manual
# folder (README, licence, notices, and the user manual's page when MANUAL_DIR
# holds it) and the uninstaller into the program folder.
#
#   scripts/release-installer.sh PRODUCT_ENV VERSION OUT_DIR [MANUAL_DIR]
#
# MANUAL_DIR is the manual the Linux build makes (build/manual): the Windows
# build cannot make it, as it measures the LV2 and runs qmhost.
#
# PRODUCT_ENV is build-windows/release/product.env, which the Windows build
# writes. The same built files always give the same bytes: NSIS stores no file
# times (SetDateSave off), its own header time comes from SOURCE_DATE_EPOCH
# (else the last commit's time), and the staged files are dated by it too.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fail() {
    echo "release-installer: $1" >&2
    exit 1
}

(($# == 3 || $# == 4)) || { echo "usage: scripts/release-installer.sh PRODUCT_ENV VERSION OUT_DIR [MANUAL_DIR]" >&2; exit 2; }
product_env="$1" out="$3" manual_dir="${4:-}"
[[ -f "$product_env" ]] || fail "$product_env is missing; configure the Windows build first"
# shellcheck source=/dev/null
. "$product_env"
version="$2"
[[ "$version" =~ ^[0-9]{1,6}(\.[0-9]{1,6}){2}$ ]] || fail "\"$version\" is not a version of three numbers"
command -v makensis >/dev/null || fail "makensis is missing; run scripts/setup.sh"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}"
[[ "$epoch" =~ ^[0-9]+$ ]] || fail "no time for the installer: set SOURCE_DATE_EPOCH (seconds since 1970)"

# makensis works in the script's folder, so every path it is given is absolute.
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
installer="$out/$code-$version-Setup.exe"
trap 'rm -rf "$work" "$installer.partial"' EXIT

stage="$work/stage"
mkdir -p "$stage/Manual"
for built in "$vst3" "$standalone"; do
    [[ -e "$built" ]] || fail "$built is missing; build the Windows VST3 and Standalone first"
    cp -R "$built" "$stage/"
done
sed -e "s/@VERSION@/$version/g" -e "s|@SOURCE@|https://$host/$code-$version-source.tar.gz|g" \
    "$extras/README.txt" | sed 's/$/\r/' >"$stage/Manual/README.txt"
for doc in LICENSE notices/THIRD-PARTY-NOTICES.txt; do
    if [[ -f "$root/$doc" ]]; then
        sed 's/$/\r/' "$root/$doc" >"$stage/Manual/$(basename "${doc%.txt}").txt"
    else
        echo "release-installer: the source tree has no $doc, so the installer goes without it" >&2
    fi
done
if [[ -n "$manual_dir" ]]; then
    [[ -f "$manual_dir/index.html" ]] || fail "$manual_dir holds no manual (index.html); build the Linux plug-in first"
    cp -R "$manual_dir/." "$stage/Manual/"
fi
find "$stage" -exec touch -h -d "@$epoch" {} +

SOURCE_DATE_EPOCH="$epoch" makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" \
    -DOUTFILE="$installer.partial" "$extras/installer.nsi" >&2
mv "$installer.partial" "$installer"
echo "$installer"
