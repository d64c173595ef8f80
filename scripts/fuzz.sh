#!/usr/bin/env bash
# Runs each libFuzzer target for the given number of seconds (default 60) in the address- and
# undefined-behaviour-sanitizer tree, starting from the committed seeds (and, for the saved-state
# target, its dictionary). The tree's coverage also tracks stack depth, so inputs that recurse
# deeper count as new. Findings are written to fuzz/findings/; the run stops at the first.
#   state      - arbitrary bytes as the processor's saved state
#   component  - arbitrary bytes as the component state a host restores, through the framework's
#                VST3 hosting into the built module (the wrapper's framing first)
#   preset     - arbitrary bytes as a .vstpreset file, as quorby-render --preset reads it
#   audio      - arbitrary bytes as an audio file given to quorby-render: opened, judged and read
#                by its own code, written back and rendered briefly; no allocation may pass 64 MB
#   options    - arbitrary bytes as quorby-render's command line (arguments split at NUL), its
#                --set values applied to the built module
#   curve      - the curves' block loops against the per-sample curve
# Usage: scripts/fuzz.sh [SECONDS] [state|component|preset|audio|options|curve]   (default: every
# target, as many at once as there are cores)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
only=${2:-}
source "$root/scripts/lap.sh"
bash "$root/scripts/setup.sh" --sanitizers
dir="$root/build-address"
sndfile=$(bash "$root/scripts/sanitized-sndfile.sh")
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-22 \
  -DCMAKE_CXX_COMPILER=clang++-22 -DQUORBY_SANITIZER=address -DQUORBY_SANITIZED_SNDFILE="$sndfile" \
  -DQUORBY_BUILD_BENCH=OFF >/dev/null
lap "compile the fuzz targets" cmake --build "$dir" --target quorby_fuzzers
export ASAN_OPTIONS=external_symbolizer_path=$(command -v llvm-symbolizer):detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0
mkdir -p "$root/fuzz/findings"
declare -A targets=([state]=StateFuzzer [component]=HostedStateFuzzer [preset]=PresetFileFuzzer
  [audio]=AudioFileFuzzer [options]=CommandLineFuzzer [curve]=CurveFuzzer)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One target's run, its summary lines into $work/NAME.log.
fuzz() {
  local name=$1 target=${targets[$1]} extra=()
  [ -f "$root/fuzz/$name.dict" ] && extra+=(-dict="$root/fuzz/$name.dict")
  # Saved states can be large and deeply nested: long inputs let the fuzzer build them.
  [ "$name" = curve ] || extra+=(-max_len=65536)
  # A header that makes a reader allocate what it claims (gigabytes) is a finding, not a slow run.
  [ "$name" = audio ] && extra+=(-malloc_limit_mb=64 -rss_limit_mb=1536)
  mkdir -p "$work/$name"
  { echo "== $target for $seconds s"
    "$dir/fuzz/quorby_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "${extra[@]}" \
      -artifact_prefix="$root/fuzz/findings/$target-" -print_final_stats=1 "$work/$name" "$root/fuzz/corpus/$name" 2>&1 \
      | grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added|==|SUMMARY|.*runtime error)' || true
  } > "$work/$name.log"
}
# Each target runs single-threaded for its time: as many run at once as there are cores.
names=()
for name in state component preset audio options curve; do
  [ -z "$only" ] || [ "$only" = "$name" ] && names+=("$name")
done
started=$SECONDS
for ((i = 0; i < ${#names[@]}; i += $(nproc))); do
  batch=("${names[@]:i:$(nproc)}")
  for name in "${batch[@]}"; do fuzz "$name" & done
  wait
  for name in "${batch[@]}"; do
    cat "$work/$name.log"
    target=${targets[$name]}
    if ls "$root/fuzz/findings/$target-"* >/dev/null 2>&1; then
      echo "$target found a problem: see fuzz/findings/" >&2
      exit 1
    fi
  done
done
echo "lap: fuzz runs of ${#names[@]} targets, $seconds s each: $((SECONDS - started)) s" >&2
