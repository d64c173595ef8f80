#!/usr/bin/env bash
# Cross-builds the plug-in and quorby-render for 64-bit ARM Linux (aarch64) into build-aarch64/,
# on a Debian 12 machine of another architecture. scripts/setup.sh --arm64 installs Debian's
# cross compiler, qemu's user-mode emulation and the arm64 libraries. The ARM programs the build
# runs (the framework's VST3 helper that writes moduleinfo.json, the preset maker) run under
# emulation; the framework's build helper, juceaide, is built for and runs on this machine.
# Usage: scripts/build-arm64.sh [--with-tests | --test]
#   --with-tests  also compile the test programs that run under emulation, and run nothing (CI
#                 compiles them beside the native tests)
#   --test        also run, under emulation, the unit tests that need no display and the comparison
#                 of the ARM build's renders with the native build's (which it builds first)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-aarch64"
source "$root/scripts/lap.sh"
with_tests=no run_tests=no
case "${1:-}" in
  "") ;;
  --with-tests) with_tests=yes ;;
  --test) with_tests=yes run_tests=yes ;;
  *) echo "usage: scripts/build-arm64.sh [--with-tests | --test]" >&2; exit 2 ;;
esac

if [ "$(dpkg --print-architecture)" = arm64 ]; then
  echo "build-arm64: this machine is arm64 already; scripts/install.sh and scripts/package.sh build natively" >&2
  exit 1
fi

bash "$root/scripts/setup.sh" --arm64
lap "configure build-aarch64/" quietly cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" \
  -DQUORBY_BUILD_BENCH=OFF
lap "cross-compile build-aarch64/" cmake --build "$build" --target TarnhollowQuorby_VST3 quorby_render quorby_presets
echo "build-arm64: $build/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"

# Only the programs its tests run: the tools that draw the guide and the editor stay native.
if [ $with_tests = yes ]; then
  lap "cross-compile the tests in build-aarch64/" \
    cmake --build "$build" --target quorby_tests quorby_message_thread_tests
fi

if [ $run_tests = yes ]; then
  # The comparison needs the native renderer and bundle.
  bash "$root/scripts/configure.sh"
  lap "compile what the comparison needs in build/" \
    cmake --build "$root/build" --target TarnhollowQuorby_VST3 quorby_render quorby_render_difference
  lap "tests in build-aarch64/ under emulation" \
    ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
fi
