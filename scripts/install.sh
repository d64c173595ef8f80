#!/usr/bin/env bash
# Builds the plug-in in Release, installs the bundle into the user's VST3 folder and the factory
# presets into the user's preset folder, where hosts list them, then renders the built-in demo
# through the installed bundle at the default settings, with both plots.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/configure.sh"
cmake --build "$root/build" --target TarnhollowQuorby_VST3 quorby_render quorby_presets
bundle="$root/build/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"
dest="${VST3_DIR:-$HOME/.vst3}"
mkdir -p "$dest"
rm -rf "$dest/TarnhollowQuorby.vst3"
cp -R "$bundle" "$dest/"
echo "Installed $dest/TarnhollowQuorby.vst3"
presets="$dest/presets/Velmor/TarnhollowQuorby"
mkdir -p "$presets"
cp "$root/build/presets/"*.vstpreset "$presets/"
echo "Installed $(find "$root/build/presets" -name '*.vstpreset' | wc -l) factory presets in $presets"

demo="$root/out/demo"
mkdir -p "$demo"
"$root/build/tools/quorby-render" "$demo/demo-output.wav" --force --plugin "$dest/TarnhollowQuorby.vst3" \
  --plot-curves "$demo/curves.png" --plot-spectrum "$demo/spectrum.png"
echo "Demo input, output and plots are in $demo:"
ls -1 "$demo"
