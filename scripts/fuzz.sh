#!/usr/bin/env bash
# Runs each libFuzzer target for the given number of seconds (default 60) in the address-
# sanitizer tree, starting from the committed seeds. Findings are written to fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
bash "$root/scripts/setup.sh" --sanitizers
dir="$root/build-address"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-22 \
  -DCMAKE_CXX_COMPILER=clang++-22 -DQUORBY_SANITIZER=address -DQUORBY_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target quorby_StateFuzzer quorby_CurveFuzzer
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0
mkdir -p "$root/fuzz/findings"
for target in StateFuzzer CurveFuzzer; do
  corpus=$(mktemp -d)
  seeds="$root/fuzz/corpus/$([ $target = StateFuzzer ] && echo state || echo curve)"
  mkdir -p "$seeds"
  echo "== $target for $seconds s"
  "$dir/fuzz/quorby_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$root/fuzz/findings/$target-" -print_final_stats=1 "$corpus" "$seeds" 2>&1 \
    | grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec|==|SUMMARY)' || true
  rm -rf "$corpus"
  if ls "$root/fuzz/findings/$target-"* >/dev/null 2>&1; then
    echo "$target found a problem: see fuzz/findings/" >&2
    exit 1
  fi
done
