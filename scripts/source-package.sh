#!/usr/bin/env bash
# Makes the Debian source package of the current commit, which builds the release with no network
# (dpkg-buildpackage, sbuild, a PPA's builders; docs/debian.md):
#   tarnhollow-quorby_<version>.orig.tar.xz         the project's source: the commit, debian/ left out
#   tarnhollow-quorby_<version>.orig-juce.tar.xz    the framework's source, unpacked as juce/: Debian's
#                                                   juce 8.0.6+ds-2 as scripts/setup.sh fetches it,
#                                                   before our patches (the build applies them);
#                                                   pinned by its SHA-256
#   tarnhollow-quorby_<version>-<revision>.debian.tar.xz, .dsc
# The same commit gives the same bytes, whoever makes it, wherever and whenever: every time stamp
# is the last commit's (the framework's tarball: its Debian upload's). The .dsc is not signed;
# a maintainer signs it with debsign before an upload.
# Usage: scripts/source-package.sh [--out DIR]   (default dist/source)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
die() { echo "source-package: $*" >&2; exit 1; }
out="$root/dist/source"
case "${1:-}" in
  "") ;;
  --out) out=$(realpath -m "$2") ;;
  *) die "usage: scripts/source-package.sh [--out DIR]" ;;
esac
# The framework's tarball as this script makes it from the pinned source; another value means
# that the source or the way it is packed changed.
juce_tarball_sha256=17fd4322bb06f54bc989b2ed47ec9bc136229b5ee53c4ed2412bccb65fa825f3

bash "$root/scripts/setup.sh" >/dev/null
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] \
  || die "the checkout has uncommitted changes: the source package is made from the last commit"
juce="$root/deps/juce"
case "$(cat "$juce/.quorby-ready")" in
  own*) die "deps/juce is a copy of a JUCE tree of your own (JUCE_DIR): the source package carries the pinned one" ;;
esac

name=tarnhollow-quorby
version=$(sed -n 's/^project(TarnhollowQuorby VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "${deb_version%-*}" = "$version" ] || die "debian/changelog is at $deb_version, the project at $version"
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
orig="$work/${name}_$version.orig.tar.xz"
orig_juce="$work/${name}_$version.orig-juce.tar.xz"
# xz on one thread gives the same bytes on every machine.
pack() { xz -T1 -6 -c; }

git -C "$root" archive --format=tar --prefix="$name-$version/" HEAD -- . ':(exclude)debian' | pack > "$orig"

# The framework's tree without our patches (taken out again, newest first) and without quilt's
# record of Debian's own, which are applied; packed in a fixed order with fixed owners, modes and
# times.
mkdir "$work/juce"
tar -C "$juce" --exclude=./.pc --exclude=./.quorby-ready -cf - . | tar -C "$work/juce" -xf -
for patch in $(printf '%s\n' "$root"/patches/juce/*.patch | sort -r); do
  patch -d "$work/juce" -p1 -R --silent --no-backup-if-mismatch < "$patch" >/dev/null \
    || die "$(basename "$patch") does not come out of deps/juce again"
done
juce_epoch=$(dpkg-parsechangelog -l "$work/juce/debian/changelog" -S Timestamp)
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rw,go=rX,a-s --mtime="@$juce_epoch" \
  --transform='s,^juce,juce-8.0.6+ds,' -cf - juce | pack > "$orig_juce"
sum=$(sha256sum "$orig_juce" | cut -d' ' -f1)
[ "$sum" = "$juce_tarball_sha256" ] \
  || die "the framework's tarball has SHA-256 $sum, not the pinned $juce_tarball_sha256"

# The tree that dpkg-source describes: both tarballs unpacked, and the packaging.
tree="$work/$name-$version"
tar -C "$work" -xJf "$orig"
mkdir "$tree/juce" && tar -C "$tree/juce" --strip-components=1 -xJf "$orig_juce"
git -C "$root" archive --format=tar HEAD debian | tar -C "$work" -xf -
bash "$root/scripts/debian-dir.sh" "$tree/debian" "$work/debian"
# dpkg-source takes the files' own modes and only clamps times later than the commit's.
chmod -R u+rw,go=rX "$tree/debian"
find "$tree/debian" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$work" && dpkg-source --build "$name-$version") > "$work/dpkg-source.log" 2>&1 \
  || { cat "$work/dpkg-source.log" >&2; die "dpkg-source could not build the source package"; }
grep -i warning "$work/dpkg-source.log" >&2 && die "dpkg-source warns"

mkdir -p "$out"
rm -f "$out/${name}_"*
bash "$root/scripts/dsc-files.sh" "$work/${name}_$deb_version.dsc" | while read -r file; do
  cp "$file" "$out/"
  echo "source-package: $out/$(basename "$file") ($(du -k "$file" | cut -f1) KiB)"
done
