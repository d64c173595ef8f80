#!/usr/bin/env bash
# Checks that the release rebuilds byte for byte from its source package, built as Debian's
# builders build it, and tests that package as Debian does:
#  1. The source package of the last commit (scripts/source-package.sh), made twice: in the
#     checkout, and in a clone in another folder by a clock a year and a day ahead. The same bytes.
#  2. The second build: that source package alone, built in a fresh Debian 12 root that holds only
#     its Build-Depends, as a user who is not root, with no network, by the later clock
#     (scripts/build-source-package.sh). It compiles from nothing, without the compiler cache, in
#     another folder, so that it catches a build that depends on its time, its folder or a package
#     that debian/control does not name.
#  3. lintian on the .dsc, the .changes and the .deb: no error and no warning.
#  4. The first build, build/ (built from the checkout, which must be clean and committed),
#     packaged by scripts/package.sh, and again in another folder by the later clock.
#     The .deb, the archive and SHA256SUMS must be the same bytes both times, and the .deb the same
#     bytes as the source package's: the release is what the source package builds.
#  5. No shipped file names a folder it was built in.
#  6. Debian's package tests (debian/tests) against the source package's .deb, by autopkgtest's own
#     runner in a minimal Debian 13 root (the root's apt installs the package's dependencies).
# The first build is packaged after the second, so that CI can run this beside other stages while
# they still use build/. The results are left in dist/rebuild/. Needs root.
# Usage: scripts/check-reproducible.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
die() { echo "reproducible: $*" >&2; exit 1; }
[ $# -eq 0 ] || die "usage: scripts/check-reproducible.sh"

bash "$root/scripts/setup.sh" --reproducible
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] \
  || die "the checkout has uncommitted changes: the clone would build another source"
# build/ is packaged as it is, since other stages of CI may use it meanwhile: it must be of the
# last commit (its time is that commit's).
[ "$(sed -n 's/^QUORBY_SOURCE_DATE_EPOCH:INTERNAL=//p' "$root/build/CMakeCache.txt" 2>/dev/null)" = "$(git -C "$root" log -1 --format=%ct)" ] \
  || die "build/ is not configured at the last commit: run scripts/configure.sh and build it first"

work=$(mktemp -d /tmp/quorby-rebuild.XXXXXX)
trap 'rm -rf "$work"' EXIT
out="$root/dist/rebuild"
rm -rf "$out" && mkdir -p "$out"
later=(faketime -f '+366d')
status=0
# same_bytes FIRST_DIR SECOND_DIR: every file of the first is in the second with the same bytes.
same_bytes() {
  local first second name
  for first in "$1"/*; do
    name=$(basename "$first")
    second="$2/$name"
    if cmp -s "$first" "$second"; then
      echo "same bytes: $name"
    else
      echo "DIFFERENT: $name" >&2
      [ -f "$second" ] && diffoscope --text - "$first" "$second" 2>&1 | head -n 80 >&2
      status=1
    fi
  done
}

echo "== the source package, here and in a clone in $work/src a year and a day later by the clock"
lap "the source package" bash "$root/scripts/source-package.sh" --out "$out/source" > "$work/source.log" 2>&1 \
  || { cat "$work/source.log"; die "the source package could not be made"; }
git clone -q --no-hardlinks "$root" "$work/src"
# The framework's tree as the setup left it (its source is checked by its SHA-256 when fetched).
cp -a "$root/deps" "$work/src/deps"
(cd "$work/src" && "${later[@]}" bash scripts/source-package.sh --out "$work/source") > "$work/source.log" 2>&1 \
  || { cat "$work/source.log"; die "the clone's source package could not be made"; }
same_bytes "$out/source" "$work/source"
dsc=$(echo "$out"/source/*.dsc)

echo "== the second build: the source package in a Debian 12 root with its Build-Depends alone, no network"
lap "the second build, from the source package" bash "$root/scripts/build-source-package.sh" --later bookworm "$dsc" "$out/built" \
  > "$work/second.log" 2>&1 || { tail -n 60 "$work/second.log"; die "the source package did not build"; }
grep '^lap: ' "$work/second.log" || true
bash "$root/scripts/lintian.sh" "$dsc" "$out"/built/*.changes

echo "== packaging the first build ($root/build), then again in another folder a year and a day later"
lap "packaging the first build" bash "$root/scripts/package.sh" --no-build --out "$out/first" > "$work/first.log" 2>&1 \
  || { cat "$work/first.log"; die "packaging the first build failed"; }
"${later[@]}" bash "$root/scripts/package.sh" --no-build --out "$work/again" > "$work/again.log" 2>&1 \
  || { cat "$work/again.log"; die "packaging the first build again failed"; }
same_bytes "$out/first" "$work/again"
mkdir -p "$work/debs"
cp "$out"/first/*.deb "$work/debs/"
same_bytes "$work/debs" "$out/built"

# No shipped file names a folder it was built in: the checkout, or the root's build folder.
unpacked="$work/unpacked"
for file in "$out"/first/*.deb "$out"/built/*.deb "$out"/first/*.tar.gz; do
  into="$unpacked/$(basename "$(dirname "$file")")/$(basename "$file")"
  mkdir -p "$into"
  case "$file" in
    *.deb) dpkg-deb -x "$file" "$into" ;;
    *) tar -C "$into" -xzf "$file" ;;
  esac
done
if leaks=$(grep -rlaF -e "$root" -e /build/tree "$unpacked"); then
  echo "shipped files holding a build folder:" >&2
  echo "$leaks" >&2
  status=1
fi
[ $status -eq 0 ] || exit 1
echo "reproducible: the source package twice, and the release's $(ls "$out/first" | wc -l) files twice, the same bytes; the release's .deb is the source package's; no build folder in them"

echo "== Debian's package tests in a Debian 13 root"
tests() {
  autopkgtest -U --output-dir "$work/autopkgtest" "$out"/built/*.deb "$dsc" \
    -- unshare --release trixie --tarball "$(bash "$root/scripts/debian-root.sh" trixie)" > "$work/autopkgtest.log" 2>&1
}
lap "autopkgtest" tests || { tail -n 60 "$work/autopkgtest.log"; die "the package tests failed"; }
sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log"
