#!/usr/bin/env bash
# Runs a Windows program under Debian's 64-bit Wine, in the project's own Wine
# prefix (.cache/wine, made on first use), quietly and without the dialogs that
# offer to download Mono or Gecko. CTest runs the Windows tests through this.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
#
# WINEPREFIX chooses another prefix (the installer test uses one of its own).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/.cache/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
fi
exec "$wine" "$@"
