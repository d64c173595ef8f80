#!/usr/bin/env bash
# Builds everything and runs every test. Editor tests need a display: without one, the run
# goes through a virtual X server. Arguments go to ctest (CI runs `-LE network` with no network,
# then `-L network`: the tests that install packages into a Debian root from Debian's archive).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
# The checks in real hosts need Ardour 7 here and Ardour 8 in a Debian 13 root.
bash "$root/scripts/setup.sh" --ardour
bash "$root/scripts/configure.sh"
lap "compile build/" cmake --build "$root/build"
run=(ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$(nproc)" "$@")
if [ -z "${DISPLAY:-}" ]; then
  lap "tests in build/" xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  lap "tests in build/" "${run[@]}"
fi
