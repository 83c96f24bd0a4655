#!/bin/sh
# Installs the plug-in bundles that sit next to this script: the VST3 into
# ~/.vst3 and the LV2 into ~/.lv2 for you, or with --system into
# /usr/local/lib/vst3 and /usr/local/lib/lv2 for every user of the computer
# (run that with sudo). A copy already installed there is replaced.
# With --uninstall it removes them from the same folders instead.
#
# DESTDIR, when set, goes before the system folders, for packagers.
set -eu

here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
me=$(basename -- "$0")

usage() {
    echo "usage: ./install.sh [--system]      install for you, or for every user"
    echo "       ./uninstall.sh [--system]    remove what the same command installed"
}

fail() {
    echo "$me: $1" >&2
    exit 1
}

action=install
scope=user
for arg in "$@"; do
    case $arg in
        --system) scope=system ;;
        --uninstall) action=uninstall ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

if [ "$scope" = system ]; then
    vst3_dir=${DESTDIR:-}/usr/local/lib/vst3
    lv2_dir=${DESTDIR:-}/usr/local/lib/lv2
    sudo_hint="; for --system, run it with sudo"
else
    # sudo would put it into root's own folders, where no host of yours looks.
    [ "$(id -u)" != 0 ] || [ -z "${SUDO_USER:-}" ] \
        || fail "run it without sudo to $action it for you, or with --system for every user"
    [ -n "${HOME:-}" ] || fail "HOME is not set, so there is no folder of yours to use"
    vst3_dir=$HOME/.vst3
    lv2_dir=$HOME/.lv2
    sudo_hint=
fi

set -- "$here"/*.vst3 "$here"/*.lv2
if [ ! -d "$1" ] || [ ! -d "$2" ]; then
    fail "no VST3 and LV2 bundles next to this script; unpack the whole archive and run it from there"
fi

# The folder a bundle belongs in, by its kind.
folder_for() {
    case $1 in
        *.vst3) echo "$vst3_dir" ;;
        *) echo "$lv2_dir" ;;
    esac
}

# Copies under a temporary name first, so hosts never find half a bundle, and
# opens it to every user whatever the umask, as plug-in folders are shared.
install_bundle() {
    folder=$(folder_for "$1")
    name=$(basename -- "$1")
    partial="$folder/.$name.partial"
    if ! { mkdir -p -- "$folder" && rm -rf -- "$partial" && cp -R -- "$1" "$partial" \
            && chmod -R u+rwX,go+rX,go-w -- "$partial"; } 2>/dev/null; then
        rm -rf -- "$partial" 2>/dev/null || true
        fail "could not write to $folder$sudo_hint"
    fi
    if ! { rm -rf -- "${folder:?}/$name" && mv -- "$partial" "$folder/$name"; }; then
        fail "could not replace $folder/$name$sudo_hint"
    fi
    echo "  $folder/$name"
}

uninstall_bundle() {
    folder=$(folder_for "$1")
    name=$(basename -- "$1")
    [ -e "$folder/$name" ] || return 0
    rm -rf -- "${folder:?}/$name" 2>/dev/null || fail "could not remove $folder/$name$sudo_hint"
    echo "  $folder/$name"
    removed=yes
}

product=$(basename -- "$1" .vst3)
if [ "$action" = install ]; then
    echo "Installing $product:"
    for bundle in "$@"; do install_bundle "$bundle"; done
    echo "Installed. Rescan plug-ins in your host and insert \"$product\"."
else
    removed=no
    echo "Removing $product:"
    for bundle in "$@"; do uninstall_bundle "$bundle"; done
    [ "$removed" = yes ] || echo "  nothing to remove: it is not in $vst3_dir or $lv2_dir"
fi
