#!/usr/bin/env bash
# Renders the demo fully wet through a cross build's quorby-render, under emulation, and through
# the native build's, each loading its own architecture's module from one bundle that holds both,
# for each of the six curves at 1x and 8x; every pair must differ by less than -90 dBFS peak.
# Prints the difference of each pair.
# Usage: compare-with-native.sh RENDER BUNDLE NATIVE_BUILD_DIR WORK_DIR EMULATOR...
set -euo pipefail
render=$1 bundle=$2 native=$3 work=$4
shift 4
emulator=("$@")
native_render="$native/tools/quorby-render"
native_bundle="$native/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"
difference="$native/tests/quorby-render-difference"
limit=-90

for needed in "$native_render" "$native_bundle" "$difference"; do
  [ -e "$needed" ] || { echo "compare: $needed is missing: build the native tree first" >&2; exit 1; }
done

rm -rf "$work" && mkdir -p "$work"
# One bundle with both architectures' folders, as the release archives carry it: each program
# must pick its own. Both builds must describe the same plug-in.
cmp "$native_bundle/Contents/Resources/moduleinfo.json" "$bundle/Contents/Resources/moduleinfo.json" \
  || { echo "compare: the builds' moduleinfo.json differ" >&2; exit 1; }
both="$work/TarnhollowQuorby.vst3"
cp -a "$native_bundle" "$both"
cp -a "$bundle"/Contents/*-linux "$both/Contents/"
[ "$(find "$both/Contents" -name TarnhollowQuorby.so | wc -l)" -eq 2 ] \
  || { echo "compare: the two builds are of the same architecture" >&2; exit 1; }
failed=0
for curve in "tanh" "atan" "cubic soft clipper" "triangle wavefolding" "sine wavefolding" "BLAMP fold"; do
  for factor in 1x 8x; do
    settings=(--set "saturationType=$curve" --set "oversampling=$factor" --set drywet=1 --float --force)
    name="${curve// /-}-$factor"
    "${emulator[@]}" "$render" --plugin "$both" "${settings[@]}" "$work/$name.cross.wav" >/dev/null
    "$native_render" --plugin "$both" "${settings[@]}" "$work/$name.native.wav" >/dev/null
    printf '%-26s ' "$curve at $factor:"
    "$difference" --limit $limit "$work/$name.native.wav" "$work/$name.cross.wav" || failed=1
  done
done
[ $failed -eq 0 ] || { echo "compare: a render differs by $limit dBFS or more" >&2; exit 1; }
