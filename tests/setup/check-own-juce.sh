#!/usr/bin/env bash
# A JUCE 8 tree of one's own (JUCE_DIR): set-up builds against a patched copy of it and leaves the
# tree itself as it was; a tree that carries our patches already is taken as it is; and a tree
# that a patch does not apply to stops set-up with one line that names the patch and the tree's
# version. Works on copies of the repository's scripts and of the configured framework tree.
#   check-own-juce.sh SOURCE_DIR PATCHED_JUCE_TREE
set -euo pipefail
source_dir=$(realpath "$1") patched=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

repo=$work/repo
mkdir -p "$repo"
cp -a "$source_dir/scripts" "$source_dir/patches" "$source_dir/cmake" "$repo/"
carries_patches() { cmake -DQUORBY_JUCE_DIR="$1" -P "$repo/cmake/JucePatches.cmake" >/dev/null 2>&1; }

# An unpatched JUCE 8 tree: the configured one with our patches taken out again, newest first.
unpatched=$work/unpatched
cp -a "$patched" "$unpatched"
rm -f "$unpatched/.quorby-ready"
for p in $(ls "$repo"/patches/juce/*.patch | sort -r); do patch -d "$unpatched" -p1 -R --silent < "$p"; done
carries_patches "$unpatched" && fail "the unpatched tree passes the configure check"

echo "== an unpatched tree"
JUCE_DIR=$unpatched bash "$repo/scripts/setup.sh" > "$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "set-up refused an unpatched JUCE 8 tree"; }
carries_patches "$repo/deps/juce" || fail "the tree set-up made does not carry the patches"
carries_patches "$unpatched" && fail "set-up changed the tree JUCE_DIR names"
JUCE_DIR=$unpatched bash "$repo/scripts/setup.sh" | grep -q 'already in' || fail "set-up made the copy again for the same tree"

echo "== a tree that carries the patches already"
JUCE_DIR=$patched bash "$repo/scripts/setup.sh" > "$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "set-up refused a patched tree"; }
carries_patches "$repo/deps/juce" || fail "the copy of a patched tree does not carry the patches"

echo "== a tree that a patch does not apply to"
other=$work/other
cp -a "$unpatched" "$other"
sed -i 's/return editor.wantsLayerBackedView()/return editor.wantsLayerBackedView (true)/' \
  "$other/modules/juce_audio_plugin_client/detail/juce_PluginUtilities.h"
status=0
JUCE_DIR=$other bash "$repo/scripts/setup.sh" > "$work/out.txt" 2> "$work/err.txt" || status=$?
[ "$status" -eq 1 ] || fail "set-up ended with status $status"
[ "$(wc -l < "$work/err.txt")" -eq 1 ] || { cat "$work/err.txt"; fail "not one line"; }
grep -q '0013-linux-editor-keys-go-to-host.patch does not apply to the JUCE 8.0.6 tree in ' "$work/err.txt" \
  || { cat "$work/err.txt"; fail "the message names no patch or version"; }
echo "all checks passed"
