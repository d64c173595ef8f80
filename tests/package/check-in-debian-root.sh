#!/usr/bin/env bash
# Uses the release in a minimal root of another Debian release as a user would. First the release
# archive, with only FreeType, Fontconfig, libpng, zlib and libsndfile installed and no JPEG
# library of any name, as on a system whose names differ from Debian's: a host-like loader opens
# its module and creates the processor, and its quorby-render renders; its installer installs for a
# user who is not root (and uninstalls, keeping the user's own preset) and, as root, for
# everybody; it refuses another processor and a folder it cannot write. Then the package:
# apt installs it, the loader opens the module, the installed quorby-render renders WAV and FLAC,
# apt removes it and nothing is left behind.
#   check-in-debian-root.sh RELEASE PACKAGE_DIR LOADER
# The root is made once by scripts/debian-root.sh and kept as a tarball. Needs root, or sudo.
set -euo pipefail
release=$1 package_dir=$(realpath "$2") loader=$(realpath "$3")

die() { echo "debian-root: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "needs root (or sudo) to build and enter a root"
  exec sudo --preserve-env=HOME,XDG_CACHE_HOME bash "$0" "$@"
fi

arch=$(dpkg --print-architecture)
deb=$(find "$package_dir" -maxdepth 1 -name "tarnhollow-quorby_*_$arch.deb" | head -n 1)
archive=$(find "$package_dir" -maxdepth 1 -name "TarnhollowQuorby-*-linux-$(uname -m).tar.gz" | head -n 1)
[ -f "$deb" ] && [ -f "$archive" ] || die "no package or archive for $arch in $package_dir"

scripts=$(dirname "$(realpath "$0")")/../../scripts
tarball=$(bash "$scripts/debian-root.sh" "$release")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
tar -C "$root" -xf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/check"
cp "$deb" "$archive" "$root/check/"
install -m 0755 "$loader" "$root/usr/local/bin/quorby-module-loader"

# The checks, run inside the root.
cat > "$root/check/run.sh" <<'INSIDE'
set -euo pipefail
cd /check
export DEBIAN_FRONTEND=noninteractive
step() { echo "== $*"; }
step "$(. /etc/os-release && echo "$PRETTY_NAME")"
apt-get update -qq
step "the release archive's bundle and tool, with only the base desktop libraries and libsndfile"
apt-get install -y -qq --no-install-recommends libfreetype6 libfontconfig1 libpng16-16 zlib1g libsndfile1 > apt.log 2>&1 \
  || { cat apt.log; exit 1; }
no_jpeg() {
  local jpeg
  jpeg=$(find /usr/lib -name 'libjpeg*' 2>/dev/null)
  [ -z "$jpeg" ] || { echo "the root holds a JPEG library $1: $jpeg"; exit 1; }
}
no_jpeg "before the archive is used"
mkdir -p unpacked && tar -C unpacked -xzf TarnhollowQuorby-*.tar.gz
unpacked=$(echo unpacked/TarnhollowQuorby-*)
missing=$( { ldd "$unpacked"/TarnhollowQuorby.vst3/Contents/"$(uname -m)"-linux/*.so; ldd "$unpacked/quorby-render"; } | grep 'not found' || true)
[ -z "$missing" ] || { echo "unresolved libraries: $missing"; exit 1; }
quorby-module-loader "$PWD/$unpacked/TarnhollowQuorby.vst3"
"$unpacked/quorby-render" --plugin "$unpacked/TarnhollowQuorby.vst3" archive.flac
"$unpacked/quorby-render" archive.flac archive.wav --plugin "$unpacked/TarnhollowQuorby.vst3" --set saturationType="BLAMP fold"
[ -s archive.flac ] && [ -s archive.wav ]

step "the archive's installer, for a user who is not root and has no sudo"
apt-get install -y -qq --no-install-recommends man-db > apt.log 2>&1 || { cat apt.log; exit 1; }
echo 'listener:x:1000:1000::/home/listener:/bin/sh' >> /etc/passwd && echo 'listener:x:1000:' >> /etc/group
mkdir -p /home/listener && chown listener:listener /home/listener
chmod -R a+rX /check
installer=$PWD/$unpacked/install.sh
as_listener() { runuser -u listener -- env -i HOME=/home/listener PATH=/home/listener/.local/bin:/usr/bin:/bin "$@"; }
! command -v sudo >/dev/null || { echo "the root has sudo"; exit 1; }
as_listener sh "$installer" > install.log
as_listener sh "$installer" > install.log || { cat install.log; echo "installing again over the first install failed"; exit 1; }
home=/home/listener
user_presets=$home/.vst3/presets/Velmor/TarnhollowQuorby
[ "$(find "$user_presets" -name '*.vstpreset' | wc -l)" -eq "$(find "$unpacked/presets" -name '*.vstpreset' | wc -l)" ]
as_listener quorby-render --list | grep -qF "$home/.vst3/TarnhollowQuorby.vst3" || { echo "quorby-render did not load ~/.vst3's bundle"; exit 1; }
as_listener sh -c 'cd && quorby-render demo.wav && test -s demo.wav'
as_listener man -P cat quorby-render | grep -q 'quorby-render' || { echo "man quorby-render shows no page"; exit 1; }
echo "saved by the user" > "$user_presets/Mine.vstpreset" && chown listener "$user_presets/Mine.vstpreset"
as_listener sh "$installer" --uninstall > install.log
left=$(cd "$home" && find .vst3 .local -type f)
[ "$left" = ".vst3/presets/Velmor/TarnhollowQuorby/Mine.vstpreset" ] || { echo "after --uninstall: $left"; exit 1; }
# Refusals: one line on standard error, exit status 1.
refused() {
  local status=0
  "$@" > out.txt 2> err.txt || status=$?
  [ "$status" -eq 1 ] && [ "$(wc -l < err.txt)" -eq 1 ] || { echo "not refused in one line (status $status): $*"; cat err.txt; exit 1; }
}
sed 's/^machine=.*/machine=sparc64/' "$installer" > /check/other-processor.sh
refused as_listener sh /check/other-processor.sh
grep -q 'sparc64' err.txt
refused as_listener sh "$installer" --system
grep -q 'cannot write' err.txt
step "the archive's installer for everybody, as root"
sh "$installer" --system > install.log
[ -f /usr/local/lib/vst3/TarnhollowQuorby.vst3/Contents/Resources/moduleinfo.json ]
[ "$(find /usr/local/share/vst3/presets/Velmor/TarnhollowQuorby -name '*.vstpreset' | wc -l)" -gt 0 ]
as_listener /usr/local/bin/quorby-render --list | grep -qF /usr/local/lib/vst3/TarnhollowQuorby.vst3
sh "$installer" --system --uninstall > install.log
[ ! -e /usr/local/bin/quorby-render ] && [ ! -e /usr/local/lib/vst3/TarnhollowQuorby.vst3 ] || { echo "--system --uninstall left files"; exit 1; }

step "apt installs the package"
apt-get install -y -qq --no-install-recommends ./tarnhollow-quorby_*.deb > apt.log 2>&1 || { cat apt.log; exit 1; }
dpkg -L tarnhollow-quorby | LC_ALL=C sort > files.txt
no_jpeg "after the package and its dependencies were installed"
bundle=/usr/lib/vst3/TarnhollowQuorby.vst3
missing=$( { ldd "$bundle"/Contents/*-linux/*.so; ldd /usr/bin/quorby-render; } | grep 'not found' || true)
[ -z "$missing" ] || { echo "unresolved libraries: $missing"; exit 1; }
step "the module loads as a host loads it"
quorby-module-loader "$bundle"
step "the installed quorby-render renders WAV and FLAC"
mkdir -p renders && cd renders
quorby-render demo.wav
quorby-render demo.wav folded.flac --set saturationType="BLAMP fold" --set oversampling=8x
quorby-render folded.flac again.wav
mkdir batch && quorby-render --out-dir batch --format flac demo.wav again.wav
for f in demo.wav folded.flac again.wav batch/demo.flac batch/again.flac; do [ -s "$f" ] || { echo "no $f"; exit 1; }; done
step "the factory presets, where hosts look for them"
presets=/usr/share/vst3/presets/Velmor/TarnhollowQuorby
[ "$(find "$presets" -name '*.vstpreset' | wc -l)" -eq "$(quorby-render --list-presets | wc -l)" ]
quorby-render --preset "$presets/Hard Fold Growl.vstpreset" growl.flac
quorby-render --preset "tape softening" --set drywet=0.5 tape.wav
cd /check
step "apt removes the package and every file it installed"
apt-get remove -y -qq tarnhollow-quorby > apt.log 2>&1 || { cat apt.log; exit 1; }
left=$(while read -r f; do [ -f "$f" ] && echo "$f"; done < files.txt || true)
[ -z "$left" ] || { echo "left behind: $left"; exit 1; }
hash -r; ! command -v quorby-render >/dev/null || { echo "quorby-render is still on the PATH"; exit 1; }
[ ! -e "$bundle" ] || { echo "$bundle is still there"; exit 1; }
step "all checks passed"
INSIDE

bash "$scripts/with-root-mounts.sh" "$root" chroot "$root" /bin/bash /check/run.sh
