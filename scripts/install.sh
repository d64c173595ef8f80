#!/usr/bin/env bash
# Builds the plug-in in Release and installs the bundle into the user's VST3 folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/configure.sh"
cmake --build "$root/build" --target TarnhollowQuorby_VST3
bundle="$root/build/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"
dest="${VST3_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/TarnhollowQuorby.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/TarnhollowQuorby.vst3"
