#!/usr/bin/env bash
# Builds a source package (scripts/source-package.sh) as Debian's builders do: in a fresh minimal
# root of RELEASE that apt fills with build-essential and the package's Build-Depends alone (read
# from the .dsc, so that one missing from debian/control fails the build), as a user who is not
# root, with no network (the build needs none: the framework's source travels with the package).
# Puts the .deb, .buildinfo and .changes into OUT. Needs root.
#   scripts/build-source-package.sh [--later] RELEASE DSC OUT
#   --later  build by a clock a year and a day ahead (faketime, installed into the root beside
#            the Build-Depends): the package must not depend on when it was built
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
die() { echo "build-source-package: $*" >&2; exit 1; }
later=()
[ "${1:-}" != --later ] || { later=(faketime -f +366d); shift; }
[ $# -eq 3 ] || die "usage: scripts/build-source-package.sh [--later] RELEASE DSC OUT"
release=$1 dsc=$(realpath "$2") out=$(realpath -m "$3")
[ "$(id -u)" -eq 0 ] || die "needs root, to make and enter the root"
[ -f "$dsc" ] || die "no source package $dsc"

tarball=$(bash "$root/scripts/debian-root.sh" "$release")
chroot_dir=$(mktemp -d /tmp/quorby-builder.XXXXXX)
trap 'rm -rf "$chroot_dir"' EXIT
tar -C "$chroot_dir" -xf "$tarball"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
# The source package: the .dsc and the files it lists.
mkdir -p "$chroot_dir/build/source"
bash "$root/scripts/dsc-files.sh" "$dsc" | while read -r file; do cp "$file" "$chroot_dir/build/source/"; done
echo 'builder:x:1000:1000::/build:/bin/sh' >> "$chroot_dir/etc/passwd" && echo 'builder:x:1000:' >> "$chroot_dir/etc/group"
chown -R 1000:1000 "$chroot_dir/build"
in_root() { bash "$root/scripts/with-root-mounts.sh" "$chroot_dir" chroot "$chroot_dir" "$@"; }

install_build_depends() {
  {
    in_root apt-get update -qq
    in_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends "/build/source/$(basename "$dsc")"
    [ ${#later[@]} -eq 0 ] || in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends faketime
  } > "$chroot_dir/apt.log" 2>&1
}
lap "build-essential and the Build-Depends into a $release root" install_build_depends \
  || { cat "$chroot_dir/apt.log" >&2; die "could not install the Build-Depends"; }

build() {
  bash "$root/scripts/offline.sh" bash "$root/scripts/with-root-mounts.sh" "$chroot_dir" \
    chroot "$chroot_dir" runuser -u builder -- env -i HOME=/build PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    "${later[@]}" sh -euc "cd /build && dpkg-source -x source/$(basename "$dsc") tree && cd tree && dpkg-buildpackage -us -uc -b" \
    > "$chroot_dir/build.log" 2>&1
}
lap "dpkg-buildpackage in the $release root, with no network" build \
  || { tail -n 60 "$chroot_dir/build.log" >&2; die "the source package did not build"; }
mkdir -p "$out"
cp "$chroot_dir"/build/*.deb "$chroot_dir"/build/*.buildinfo "$chroot_dir"/build/*.changes "$out/"
ls "$out"
