#!/usr/bin/env bash
# Prints the processBlock benchmark figures (not part of the tests or CI's verdict).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/configure.sh"
cmake --build "$root/build" --target quorby_bench
"$root/build/bench/quorby_bench" --benchmark_min_time=0.2 "$@"
