#!/usr/bin/env bash
# Unpacks the Debian 13 root with the hosts (made by scripts/setup.sh --ardour) into a new
# folder, installs the package of PACKAGE_DIR there and prints the folder. Needs root.
#   debian-root-with-package.sh PACKAGE_DIR
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
die() { echo "debian-root-with-package: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
deb=$(find "$(realpath "$1")" -maxdepth 1 -name "tarnhollow-quorby_*_$arch.deb" | head -n 1)
[ -f "$deb" ] || die "no package for $arch in $1"
tarball=$(bash "$source_dir/scripts/debian-root.sh" --cached trixie ardour qtractor jackd2) \
  || die "no Debian 13 root with the hosts: run scripts/setup.sh --ardour"
root=$(mktemp -d)
tar -C "$root" -xf "$tarball"
mkdir -p "$root/check"
cp "$deb" "$root/check/"
chroot "$root" dpkg -i "/check/$(basename "$deb")" > "$root/check/dpkg.log" 2>&1 \
  || { cat "$root/check/dpkg.log" >&2; rm -rf "$root"; die "the package does not install in the root"; }
echo "$root"
