#!/usr/bin/env bash
# Makes a release for Linux and Windows: clean Release builds of the plug-in
# in build-release/ and (cross-built) build-release-windows/, dated by the last
# commit so that the same commit builds the same bytes, then the Linux archive
# and the Windows installer users download and the source archive of the
# commit in build-release/dist/. With --sign it also writes the signed update
# manifest that offers the archive to Linux and the installer to Windows.
#
#   scripts/release.sh
#   scripts/release.sh --sign KEY_FILE --notes NOTES.txt [--url ADDRESS]
#
# ADDRESS is where the archive will be downloaded from; by default
# https://<download host>/<archive name>. The installer is uploaded beside it.
# See "Making a release" in README.md.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

usage() {
    echo "usage: scripts/release.sh [--sign KEY_FILE --notes NOTES.txt [--url ADDRESS]]"
}

fail() {
    echo "release: $1" >&2
    exit 1
}

key="" notes="" url=""
while (($# > 0)); do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --sign | --notes | --url) (($# >= 2)) || { usage >&2; exit 2; } ;;
        *) usage >&2; exit 2 ;;
    esac
    case "$1" in
        --sign) key="$2" ;;
        --notes) notes="$2" ;;
        --url) url="$2" ;;
    esac
    shift 2
done
[[ -z "$key" && -z "$notes" && -z "$url" ]] || [[ -n "$key" && -n "$notes" ]] \
    || fail "--sign and --notes go together (and --url needs them)"
[[ -z "$key" || -f "$key" ]] || fail "$key is not a file"
[[ -z "$notes" || -f "$notes" ]] || fail "$notes is not a file"

# The plug-in is published with the source it was built from, so a signed
# release must be one commit.
if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
    [[ -z "$key" ]] || fail "the working tree has uncommitted changes; commit them before a release is signed"
    echo "release: the working tree has uncommitted changes; this is not a release of any one commit" >&2
fi

bash scripts/setup.sh
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export CCACHE_BASEDIR="$root"
build="$root/build-release"
# Always from scratch: an object built earlier would keep the build time it was
# compiled with, which the build cannot see has changed.
windows_build="$root/build-release-windows"
rm -rf "$build" "$windows_build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUILLMOOR_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target HwCorvaneComp_All quillmoor_manifest
bash scripts/build-windows.sh --no-tests "$windows_build" >/dev/null

# shellcheck source=/dev/null
. "$build/release/product.env"
archive="$(bash scripts/release-archive.sh "$build/release/product.env" "$version" "$build/dist")"
installer="$(bash scripts/release-installer.sh "$windows_build/release/product.env" "$version" "$build/dist" "$build/manual")"

# The source of the commit, in the same fixed form: git dates every entry by the commit.
source_archive="$build/dist/$code-$version-source.tar.gz"
git archive --format=tar --prefix="$code-$version-source/" HEAD | gzip --no-name >"$source_archive"

echo
for file in "$archive" "$installer" "$source_archive"; do
    echo "$file"
    echo "    $(stat -c %s "$file") bytes, sha256 $(sha256sum "$file" | cut -d' ' -f1)"
done

[[ -n "$key" ]] || exit 0

manifest="$build/dist/manifest.json"
"$build/tools/manifest/quillmoor_manifest" release "$key" "$archive" "$manifest" \
    --product "$code" --name "$name" --version "$version" --notes "$notes" \
    --url "${url:-https://$host/$(basename "$archive")}" --page "$page" --platform linux-x86_64 \
    --also "win-x64=$installer"
echo "$manifest"
echo
echo "Publish: upload the archive to its address and the installer beside it, the source"
echo "archive to https://$host/$(basename "$source_archive") first, then the manifest to"
echo "https://$host/updates/manifest.json."
