#!/usr/bin/env bash
# Reaches Debian's source packages of one release through a private apt configuration, so that
# the machine's own sources and lists stay untouched. The mirror is the one apt already uses.
#   scripts/debian-source.sh SUITE versions PACKAGE      - the versions SUITE has, one per line
#   scripts/debian-source.sh SUITE fetch PACKAGE=VERSION DIR - fetches and unpacks it into DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "debian-source: $*" >&2; exit 1; }
[ $# -ge 3 ] || die "usage: debian-source.sh SUITE versions PACKAGE | SUITE fetch PACKAGE=VERSION DIR"
suite=$1 action=$2 package=$3

mirror=$(bash "$root/scripts/debian-mirror.sh") || mirror=
[ -n "$mirror" ] || die "no Debian mirror found in the apt configuration"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || die "missing $keyring (package debian-archive-keyring)"

apt_dir=$(mktemp -d)
trap 'rm -rf "$apt_dir"' EXIT
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=$keyring] $mirror $suite main" > "$apt_dir/sources.list"
apt_opts=(-o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
          -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq || die "could not read the $suite source index from $mirror"

case "$action" in
  versions) apt-cache "${apt_opts[@]}" showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -V ;;
  fetch)
    [ $# -eq 4 ] || die "fetch needs PACKAGE=VERSION and a folder"
    echo "debian-source: fetching $package from $mirror ($suite)"
    mkdir -p "$4"
    (cd "$4" && apt-get "${apt_opts[@]}" source -qq "$package") || die "could not fetch or unpack $package" ;;
  *) die "unknown action $action" ;;
esac
