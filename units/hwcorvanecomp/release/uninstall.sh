#!/bin/sh
# Removes the plug-in bundles that install.sh put in place: from ~/.vst3 and
# ~/.lv2, or with --system from /usr/local/lib/vst3 and /usr/local/lib/lv2.
exec sh "$(dirname -- "$0")/install.sh" --uninstall "$@"
