#!/usr/bin/env bash
# Packs the built product into the archive users download,
# <code>-<version>-linux-x86_64.tar.gz in OUT_DIR, and prints its path. The
# archive holds one folder: the VST3 and LV2 bundles (each with the manual
# inside), the standalone application with the manual beside it in manual/,
# README.txt, install.sh, uninstall.sh, and the licence and notices when the
# source tree has them.
#
#   scripts/release-archive.sh PRODUCT_ENV VERSION OUT_DIR
#
# PRODUCT_ENV is build/release/product.env, which the build writes. The same
# built files always give the same bytes: entries are sorted, owned by 0:0,
# dated SOURCE_DATE_EPOCH (else the last commit's time), with modes that
# depend only on whether a file is a program, and gzip stores no name or time.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fail() {
    echo "release-archive: $1" >&2
    exit 1
}

(($# == 3)) || { echo "usage: scripts/release-archive.sh PRODUCT_ENV VERSION OUT_DIR" >&2; exit 2; }
product_env="$1" out="$3"
[[ -f "$product_env" ]] || fail "$product_env is missing; configure the build first"
# shellcheck source=/dev/null
. "$product_env"
# The archive's version is the one asked for, which may differ from the build's.
version="$2"
[[ "$version" =~ ^[0-9]{1,6}(\.[0-9]{1,6}){0,3}$ ]] || fail "\"$version\" is not a version number"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}"
[[ "$epoch" =~ ^[0-9]+$ ]] || fail "no time for the entries: set SOURCE_DATE_EPOCH (seconds since 1970)"

top="$code-$version-linux-x86_64"
work="$(mktemp -d)"
archive="$out/$top.tar.gz"
trap 'rm -rf "$work" "$archive.partial"' EXIT

stage="$work/$top"
mkdir "$stage"
for built in "$vst3" "$lv2" "$standalone"; do
    [[ -e "$built" ]] || fail "$built is missing; build HwCorvaneComp_All first"
    cp -R "$built" "$stage/"
done
[[ -f "$manual/index.html" ]] || fail "$manual/index.html is missing; build HwCorvaneComp_All first"
cp -R "$manual" "$stage/manual"
cp "$extras/install.sh" "$extras/uninstall.sh" "$stage/"
sed -e "s/@VERSION@/$version/g" -e "s|@SOURCE@|https://$host/$code-$version-source.tar.gz|g" \
    "$extras/README.txt" >"$stage/README.txt"

for doc in LICENSE notices/THIRD-PARTY-NOTICES.txt; do
    if [[ -f "$root/$doc" ]]; then
        cp "$root/$doc" "$stage/"
    else
        echo "release-archive: the source tree has no $doc, so the archive goes without it" >&2
    fi
done

chmod +x "$stage/install.sh" "$stage/uninstall.sh"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -perm -u+x -exec chmod 755 {} +
find "$stage" -type f ! -perm -u+x -exec chmod 644 {} +

mkdir -p "$out"
tar --create --format=gnu --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
    --directory="$work" "$top" | gzip --no-name >"$archive.partial"
mv "$archive.partial" "$archive"
echo "$archive"
