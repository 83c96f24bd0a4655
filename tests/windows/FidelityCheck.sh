#!/usr/bin/env bash
# The Windows VST3, rendered by the Windows qmhost under Wine, against the
# Linux VST3 rendered by the Linux qmhost: the demo loop at four rates and
# three settings, each render within the engine's bound (1e-5 of full scale)
# of the Linux one. Both render the very same loop files.
#
#   tests/windows/FidelityCheck.sh LINUX_QMHOST LINUX_VST3 WINDOWS_QMHOST WINDOWS_VST3 WORK_DIR
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
linux_qmhost="$1" linux_vst3="$2" windows_qmhost="$3" windows_vst3="$4" work="$5"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"

QMHOST="$linux_qmhost" bash "$root/scripts/render-fidelity.sh" "$linux_vst3" "$work/linux"
cp "$work/linux"/loop-*.wav "$work/windows/"
QMHOST="$windows_qmhost" bash "$root/scripts/render-fidelity.sh" "$windows_vst3" "$work/windows" --against "$work/linux"
