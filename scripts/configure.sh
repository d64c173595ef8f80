#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh) and configures the shared Release build in build/.
# Both quick-start commands use this one build tree, so JUCE is compiled once for both.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
bash "$root/scripts/setup.sh"
# The first configuration of a tree compiles the framework's build helper (juceaide) too.
lap "configure build/" quietly cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
