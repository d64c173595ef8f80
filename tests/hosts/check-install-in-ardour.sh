#!/usr/bin/env bash
# The release archive's installer and a real host: in the Debian 13 root with Ardour 8 (made by
# scripts/setup.sh --ardour), a user who is not root and has no sudo runs install.sh; Ardour 8,
# run as that user, finds the plug-in in ~/.vst3 and loads each of its factory presets by its
# label. Then root installs it for everybody (--system, under /usr/local) and the user's Ardour
# finds it there, with the presets. Ardour is driven headless with the dummy back end through its
# Lua host (ardour-session.lua), each step tried up to six times: the headless tools sometimes
# abort as they exit, so a step is judged by what it printed.
#   check-install-in-ardour.sh PACKAGE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
die() { echo "ardour-install: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  [ $# -eq 1 ] || die "usage: check-install-in-ardour.sh PACKAGE_DIR"
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "needs root (or sudo) to enter a root"
    exec sudo --preserve-env=HOME,XDG_CACHE_HOME bash "$0" "$@"
  fi
  archive=$(find "$(realpath "$1")" -maxdepth 1 -name "TarnhollowQuorby-*-linux-$(uname -m).tar.gz" | head -n 1)
  [ -f "$archive" ] || die "no release archive for $(uname -m) in $1"
  tarball=$(bash "$source_dir/scripts/debian-root.sh" --cached trixie ardour qtractor jackd2) \
    || die "no Debian 13 root with the hosts: run scripts/setup.sh --ardour"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  tar -C "$root" -xf "$tarball"
  mkdir -p "$root/check/unpacked"
  tar -C "$root/check/unpacked" -xzf "$archive"
  cp "$here/ardour-session.lua" "$root/check/"
  chmod -R a+rX "$root/check"
  echo 'listener:x:1000:1000::/home/listener:/bin/sh' >> "$root/etc/passwd"
  echo 'listener:x:1000:' >> "$root/etc/group"
  mkdir -p "$root/home/listener" && chown 1000:1000 "$root/home/listener"
  bash "$source_dir/scripts/with-root-mounts.sh" "$root" bash "$0" --inside "$root"
  exit
fi

root=$2
installer=$(echo "$root"/check/unpacked/TarnhollowQuorby-*/install.sh)
installer=${installer#"$root"}
as_listener() { chroot --userspec=1000:1000 "$root" env -i HOME=/home/listener PATH=/home/listener/.local/bin:/usr/bin:/bin "$@"; }
as_root() { chroot "$root" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin "$@"; }
mapfile -t labels < <(sed -n 's/^\[\(.*\)\]$/\1/p' "$source_dir/presets/factory.presets")
failures=0

# One step of the Lua host as the user, up to six times, until it printed "done STEP".
lua_step() {
  local log=$1 step=$2 attempt; shift 2
  for attempt in 1 2 3 4 5 6; do
    [ "$step" != create ] || rm -rf "$root/home/listener/session"
    timeout 120 chroot --userspec=1000:1000 "$root" env -i HOME=/home/listener PATH=/usr/bin:/bin \
      ardour8-lua /check/ardour-session.lua "$step" "$@" > "$log" 2>&1 || true
    grep -qx "done $step" "$log" && return 0
    echo "note: ardour8-lua did not finish \"$step\" (attempt $attempt): $(grep -v '^\s*$' "$log" | tail -n 1 | cut -c1-120)"
  done
  return 1
}

# Ardour, as the user, indexes the bundle where it is now installed (its scanner, which Ardour's
# window runs on each new bundle in its VST3 folders and its headless tools do not), puts it on a
# track, and finds and loads every factory preset by its label.
finds_it() {
  local where=$1 log=$root/check/presets.log
  rm -rf "$root/home/listener/.cache/ardour8"
  # Ardour takes its scan cache only when it is newer than the module, to the second.
  find "$root${where/#\~//home/listener}/TarnhollowQuorby.vst3" -exec touch -h -d '1 minute ago' {} +
  if chroot --userspec=1000:1000 "$root" env -i HOME=/home/listener PATH=/usr/bin:/bin LD_LIBRARY_PATH=/usr/lib/ardour8 \
        /usr/lib/ardour8/ardour-vst3-scanner -q "${where/#\~//home/listener}/TarnhollowQuorby.vst3" > "$root/check/scan.log" 2>&1 \
      && grep -qs 'name="TarnhollowQuorby" vendor="Velmor"' "$root"/home/listener/.cache/ardour8/vst/*.v3i \
      && lua_step "$root/check/create.log" create /home/listener/session s 48000 \
      && lua_step "$log" presets /home/listener/session s "${labels[@]}"; then
    local loaded
    loaded=$(grep -c '^loaded .* true$' "$log" || true)
    if [ "$loaded" -eq ${#labels[@]} ]; then
      echo "ok   Ardour 8 finds the plug-in in $where and loads all $loaded factory presets by their labels"
      return
    fi
    echo "FAIL Ardour 8 loaded $loaded of ${#labels[@]} factory presets from $where:"; grep '^nopreset\|^loaded' "$log" || true
  else
    echo "FAIL Ardour 8 could not index the plug-in in $where or put it on a track:"
    tail -n 5 "$root/check/scan.log" "$root/check/create.log" "$log" 2>/dev/null || true
  fi
  failures=$((failures + 1))
}

echo "== $(. "$root/etc/os-release" && echo "$PRETTY_NAME"), $(chroot "$root" ardour8-lua --version 2>/dev/null | head -n 1)"
as_listener sh "$installer" > "$root/check/install.log" || { cat "$root/check/install.log"; die "install.sh failed for the user"; }
[ -d "$root/home/listener/.vst3/TarnhollowQuorby.vst3" ] || die "install.sh put no bundle in ~/.vst3"
finds_it "~/.vst3"
as_listener sh "$installer" --uninstall > /dev/null
rm -rf "$root/home/listener/.config" "$root/home/listener/.cache"

as_root sh "$installer" --system > "$root/check/install.log" || { cat "$root/check/install.log"; die "install.sh --system failed"; }
[ -d "$root/usr/local/lib/vst3/TarnhollowQuorby.vst3" ] || die "install.sh --system put no bundle in /usr/local/lib/vst3"
finds_it "/usr/local/lib/vst3"

[ "$failures" -eq 0 ] || die "$failures of the checks failed"
echo "all checks passed"
