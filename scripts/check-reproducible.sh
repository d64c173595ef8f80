#!/usr/bin/env bash
# Checks that the release rebuilds byte for byte. Packages what build/ holds, then builds the
# same commit again in a clone in another folder, under another clock and with another
# SOURCE_DATE_EPOCH in the environment (the build must take its time from the source, not from
# either), packages that, and compares the two sets of files byte for byte; on a difference it
# prints what diffoscope finds and fails. It also fails if a shipped binary holds the folder it
# was built in. The first build is build/, brought up to date with the checkout, which must be
# clean and committed (the clone takes the commit); it is packaged after the second build, so that
# CI can run this beside other stages while they still use build/. The second build compiles from nothing, without
# the compiler cache, and only what ships, so that it catches a build that depends on its time or
# its folder. --arm64 builds and compares the ARM cross build's package and both archives too
# (scripts/build-arm64.sh).
# Usage: scripts/check-reproducible.sh [--arm64]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
die() { echo "reproducible: $*" >&2; exit 1; }
packages=()
for option in "$@"; do
  case "$option" in
    --arm64) packages=(--arm64) ;;
    *) die "usage: scripts/check-reproducible.sh [--arm64]" ;;
  esac
done

bash "$root/scripts/setup.sh" --reproducible
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] \
  || die "the checkout has uncommitted changes: the clone would build another source"

work=$(mktemp -d /tmp/quorby-rebuild.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== building the same commit in $work/src, a year and a day later by the clock"
git clone -q --no-hardlinks "$root" "$work/src"
# The framework's tree as the setup left it (its source is checked by its SHA-256 when fetched).
cp -a "$root/deps" "$work/src/deps"
second_build() {
  (cd "$work/src" && env CCACHE_DISABLE=1 SOURCE_DATE_EPOCH=86400 faketime -f '+366d' \
    bash scripts/package.sh "${packages[@]}" --out "$work/second") > "$work/second.log" 2>&1
}
lap "the second build, compiled from nothing, and its packages" second_build \
  || { tail -n 40 "$work/second.log"; die "the second build failed"; }

echo "== building and packaging the first build ($root/build)"
first_build() { bash "$root/scripts/package.sh" "${packages[@]}" --out "$work/first" > "$work/first.log" 2>&1; }
lap "packaging the first build" first_build \
  || { cat "$work/first.log"; die "packaging the first build failed"; }

status=0
for first in "$work/first"/*; do
  name=$(basename "$first")
  second="$work/second/$name"
  if cmp -s "$first" "$second"; then
    echo "same bytes: $name"
  else
    echo "DIFFERENT: $name" >&2
    [ -f "$second" ] && diffoscope --text - "$first" "$second" 2>&1 | head -n 80 >&2
    status=1
  fi
done

# No shipped file names a folder it was built in.
for set in first second; do
  unpacked="$work/unpacked-$set"
  mkdir -p "$unpacked"
  for file in "$work/$set"/*.deb; do dpkg-deb -x "$file" "$unpacked/$(basename "$file")"; done
  for file in "$work/$set"/*.tar.gz; do mkdir -p "$unpacked/$(basename "$file")" && tar -C "$unpacked/$(basename "$file")" -xzf "$file"; done
done
if leaks=$(grep -rlaF -e "$root" -e "$work/src" "$work"/unpacked-*); then
  echo "shipped files holding a build folder:" >&2
  echo "$leaks" >&2
  status=1
fi

[ $status -eq 0 ] && echo "reproducible: two builds, $(ls "$work/first" | wc -l) files, the same bytes; no build folder in them"
exit $status
