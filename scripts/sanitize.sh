#!/usr/bin/env bash
# Builds with clang and a sanitizer, each in its own tree, and runs the tests that sanitizer is for:
#   address  - AddressSanitizer + UndefinedBehaviorSanitizer over the whole test suite
#   thread   - ThreadSanitizer over the tests that run more than one thread, and quorby-render's
#              batches on two workers
#   realtime - RealtimeSanitizer over the processing tests, silence included (processBlock is
#              marked nonblocking)
# Usage: scripts/sanitize.sh [--compile-only] [address|thread|realtime|all]   (default: all)
#   --compile-only  configure and compile the trees, and run nothing (CI compiles them beside
#                   stages that leave a core idle)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
bash "$root/scripts/setup.sh" --sanitizers

compile_only=no
[ "${1:-}" != --compile-only ] || { compile_only=yes; shift; }
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] || [ "${kinds[0]}" = all ] && kinds=(address thread realtime)

export ASAN_OPTIONS=external_symbolizer_path=$(command -v llvm-symbolizer):detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitizers/ubsan.supp
export LSAN_OPTIONS=suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0
# Suppressions match function names, so ThreadSanitizer needs the symbolizer (Debian's llvm).
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp:external_symbolizer_path=$(command -v llvm-symbolizer)
export RTSAN_OPTIONS=halt_on_error=1

run_tests() {
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; else "$@"; fi
}

for kind in "${kinds[@]}"; do
  dir="$root/build-$kind"
  echo "== $kind sanitizer: $dir"
  # The address tree reads audio files with a sanitized build of the system's libsndfile.
  sndfile=
  [ "$kind" = address ] && sndfile=$(lap "sanitized libsndfile" bash "$root/scripts/sanitized-sndfile.sh")
  lap "configure build-$kind/" quietly cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    -DQUORBY_SANITIZER="$kind" -DQUORBY_SANITIZED_SNDFILE="$sndfile" -DQUORBY_BUILD_BENCH=OFF
  # Each tree compiles the programs its tests run, nothing more.
  case "$kind" in
    address)
      # The whole suite, and the fuzz targets that scripts/fuzz.sh runs in the same tree.
      targets=(quorby_tests quorby_message_thread_tests quorby_window_tests quorby_hosted_tests quorby_fuzzers)
      filter=() jobs=$(nproc) ;;
    thread)
      # The hosted tests bring the module and quorby-render, whose batches render on several
      # threads: a batch of files on two workers runs here too.
      targets=(quorby_tests quorby_hosted_tests)
      filter=(-R '^(Stress\.|Editor\.|RenderToolTest\.ABatch)') jobs=1 ;;
    realtime)
      targets=(quorby_tests)
      filter=(-R '^(RealtimeSafety|ProcessingChain|SilentInput|Stress)\.') jobs=1 ;;
    *) echo "unknown sanitizer '$kind'" >&2; exit 2 ;;
  esac
  lap "compile build-$kind/" cmake --build "$dir" --target "${targets[@]}"
  [ $compile_only = no ] || continue
  lap "tests in build-$kind/" run_tests ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${filter[@]}"
done
