#!/usr/bin/env bash
# Re-records the editor's reference frames (tests/reference/editor/*.png) from the painting code
# as it is now. The pixel test compares against them; re-record only when a change to the
# editor's look is meant, and say why in the commit that carries the new pictures.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/configure.sh"
cmake --build "$root/build" --target quorby_tests
run=(env QUORBY_RECORD_EDITOR_FRAMES=1 "$root/build/tests/quorby_tests" --gtest_filter='EditorFrames.*')
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  "${run[@]}"
fi
