#!/usr/bin/env bash
# Makes every factory preset as NAME.vstpreset in OUT_DIR, through the given quorby-render and
# bundle: the tool sets the preset's values on the loaded plug-in and saves what it stores.
# Called by the build (target quorby_presets). A cross build passes the emulator that runs its
# quorby-render. Usage: make-presets.sh QUORBY_RENDER BUNDLE OUT_DIR [EMULATOR]
set -euo pipefail
bundle=$2 out=$3
render=(${4:+"$4"} "$1")
rm -rf "$out" && mkdir -p "$out"
count=0
while IFS= read -r name; do
  "${render[@]}" --plugin "$bundle" --preset "$name" --save-preset "$out/$name.vstpreset"
  count=$((count + 1))
done < <("${render[@]}" --list-presets | sed -E 's/ {2,}.*//')
[ "$count" -gt 0 ] || { echo "make-presets: quorby-render lists no factory presets" >&2; exit 1; }
echo "$count" > "$out/made"
