#!/usr/bin/env bash
# Builds the machine's own libsndfile again from Debian's source of that very version, with
# AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's coverage, into deps/, for the
# address tree (scripts/sanitize.sh address, scripts/fuzz.sh): there the reports and the fuzzer's
# guidance reach inside the library that parses every audio file's header. Prints the prefix.
# What ships links the system's library, as before.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "sanitized-sndfile: $*" >&2; exit 1; }

# The build machine's own architecture: with --arm64, the arm64 package is installed beside it.
version=$(dpkg-query -W -f='${source:Version}' "libsndfile1-dev:$(dpkg --print-architecture)" 2>/dev/null) \
  || die "libsndfile1-dev is not installed"
# Its undefined behaviour is reported and recoverable, so that scripts/sanitizers/ubsan.supp can
# name the arithmetic overflows of its decoders that are known and harmless to memory; any other
# report still halts the run (halt_on_error).
# Line tables are all a report needs, and full debug information would make the compile slower.
flags="-fsanitize=address,undefined -fsanitize-recover=undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -O2 -DNDEBUG -gline-tables-only"
prefix="$root/deps/sndfile-address"
stamp="$version $flags"
if [ -f "$prefix/.quorby-ready" ] && [ "$(cat "$prefix/.quorby-ready")" = "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

src_dir="$root/deps/sndfile-src"
rm -rf "$src_dir" "$prefix"
bash "$root/scripts/debian-source.sh" bookworm fetch "libsndfile=$version" "$src_dir" >&2 \
  || die "could not fetch Debian's source of libsndfile $version"
src=$(find "$src_dir" -maxdepth 1 -mindepth 1 -type d -name 'libsndfile-*' | head -n 1)
[ -n "$src" ] || die "the libsndfile source package did not unpack"
{
  cmake -Wno-dev -Wno-deprecated -S "$src" -B "$src_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang-22 \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$src_dir/build" >/dev/null
  cmake --install "$src_dir/build" >/dev/null
} || die "could not build libsndfile $version"
rm -rf "$src_dir"
echo "$stamp" > "$prefix/.quorby-ready"
echo "$prefix"
