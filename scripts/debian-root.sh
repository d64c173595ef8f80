#!/usr/bin/env bash
# Makes a minimal root of a Debian release, with the given packages in it, and keeps it as a
# tarball in ~/.cache/quorby (made again after a week); prints the tarball's path.
#   debian-root.sh [--cached] RELEASE [PACKAGE...]
# With --cached, only a root made before is taken, however old; without one it fails.
# The root comes from the mirror in this machine's apt configuration, through mmdebstrap.
# Making one needs root.
set -euo pipefail
cached=0
[ "${1:-}" != --cached ] || { cached=1; shift; }
release=$1
shift

die() { echo "debian-root: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
cache="${XDG_CACHE_HOME:-$HOME/.cache}/quorby"
tarball="$cache/debian-$release-$arch${1:+-$(IFS=-; echo "$*")}.tar"
mkdir -p "$cache"
[ "$cached" -eq 0 ] || [ -f "$tarball" ] || die "no $(basename "$tarball") in $cache"
if [ "$cached" -eq 0 ] && [ -z "$(find "$tarball" -mtime -7 2>/dev/null)" ]; then
  [ "$(id -u)" -eq 0 ] || die "needs root to make a root"
  command -v mmdebstrap >/dev/null || die "mmdebstrap is missing (scripts/setup.sh installs it)"
  mirror=$(bash "$(dirname "$(realpath "$0")")/debian-mirror.sh") || mirror=
  [ -n "$mirror" ] || die "no Debian mirror found in the apt configuration"
  echo "debian-root: making a minimal $release root${1:+ with $*} from $mirror" >&2
  include=()
  [ $# -eq 0 ] || include=("--include=$(IFS=,; echo "$*")" --aptopt='APT::Install-Recommends "false"')
  mmdebstrap --quiet --variant=apt --mode=root --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    "${include[@]}" --format=tar "$release" "$tarball.new" "$mirror" >&2 \
    || die "mmdebstrap could not make a $release root"
  mv "$tarball.new" "$tarball"
fi
echo "$tarball"
