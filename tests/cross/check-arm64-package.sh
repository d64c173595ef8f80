#!/usr/bin/env bash
# Installs the arm64 package on this machine of another architecture through multiarch, with apt,
# so that apt resolves its dependencies among the arm64 libraries as it would on an ARM machine.
# Its binaries need only libraries of packaging/shared-libraries. Then, under emulation, the
# installed quorby-render finds the installed bundle where hosts look, loads it and renders the
# demo and a factory preset; apt removes the package and nothing of it is left. It changes this
# machine's packages for the while, so it refuses when the plug-in's package is installed already.
# Needs scripts/setup.sh --arm64, and root or sudo.
# Usage: check-arm64-package.sh DIST_DIR
set -euo pipefail
dist=$(realpath "$1")
shared_libraries=$(dirname "$(realpath "$0")")/../../packaging/shared-libraries
die() { echo "arm64-package: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "needs root (or sudo) to install a package"
  exec sudo bash "$0" "$@"
fi
deb=$(find "$dist" -maxdepth 1 -name 'tarnhollow-quorby_*_arm64.deb' | head -n 1)
[ -f "$deb" ] || die "no arm64 package in $dist"
if dpkg-query -W -f='${Status}\n' 'tarnhollow-quorby:*' 2>/dev/null | grep -q 'install ok installed'; then
  die "tarnhollow-quorby is installed on this machine; remove it first"
fi
emulator=$(command -v qemu-aarch64-static) || die "qemu-aarch64-static is missing (scripts/setup.sh --arm64)"

work=$(mktemp -d)
cleanup() {
  dpkg-query -W 'tarnhollow-quorby:arm64' >/dev/null 2>&1 && apt-get purge -y -qq 'tarnhollow-quorby:arm64' >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
# A home of its own, so that no bundle of the user's is found before the installed one.
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"

echo "== apt installs $(basename "$deb")"
apt-get install -y -qq --no-install-recommends "$deb" > apt.log 2>&1 || { cat apt.log; die "apt could not install it"; }
dpkg -L tarnhollow-quorby:arm64 | LC_ALL=C sort > files.txt
readelf -h /usr/bin/quorby-render | grep -q 'Machine: *AArch64' || die "the installed quorby-render is not an ARM program"
# Every library the ARM binaries need has one name on every distribution, as for the x86 ones.
shared=$(sed -e 's/#.*//' "$shared_libraries" | awk 'NF { print $1 }')
for binary in /usr/bin/quorby-render /usr/lib/vst3/TarnhollowQuorby.vst3/Contents/aarch64-linux/TarnhollowQuorby.so; do
  for name in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    grep -qxF "$name" <<<"$shared" || die "$binary needs $name, whose name is not the same on every distribution"
  done
done

echo "== the installed quorby-render, under emulation, loads the installed bundle and renders"
"$emulator" /usr/bin/quorby-render --list > list.txt
grep -qx 'Loaded /usr/lib/vst3/TarnhollowQuorby.vst3' list.txt || { cat list.txt; die "it did not load the installed bundle"; }
"$emulator" /usr/bin/quorby-render demo.flac
"$emulator" /usr/bin/quorby-render --preset "/usr/share/vst3/presets/Velmor/TarnhollowQuorby/Hard Fold Growl.vstpreset" growl.wav
[ -s demo.flac ] && [ -s growl.wav ] || die "a render left no file"

echo "== apt removes it and every file it installed"
apt-get remove -y -qq 'tarnhollow-quorby:arm64' > apt.log 2>&1 || { cat apt.log; die "apt could not remove it"; }
left=$(while read -r path; do [ -f "$path" ] && echo "$path"; done < files.txt || true)
[ -z "$left" ] || die "files left behind: $left"
echo "arm64-package: installed, used and removed"
