#!/bin/sh
# Installs Tarnhollow Quorby from this unpacked release archive, for you or for everybody, and
# removes it again. A list of what it installed (a manifest) is kept, so that --uninstall removes
# exactly that: a preset you saved beside the factory ones stays.
set -eu

machine=@MACHINE@
glibc=@GLIBC@
name=tarnhollow-quorby

usage() {
  cat <<EOF
Usage: ./install.sh [--system] [--uninstall]
Installs Tarnhollow Quorby (the VST3 plug-in, its factory presets and quorby-render) from this
folder, or removes what an earlier run installed.

  (no option)    for you alone, no root needed: the plug-in into ~/.vst3, quorby-render into
                 ~/.local/bin, its manual page and shell completion under ~/.local/share
  --system       for everybody, as root: the same under /usr/local
  --uninstall    removes what was installed (with --system: for everybody), and nothing else
  --help         shows this text
  --version      shows the version of this release

Installing again over an earlier install upgrades it.
EOF
}

die() {
  echo "install.sh: $*" >&2
  exit 1
}

system=no
action=install
for option in "$@"; do
  case "$option" in
    --system) system=yes ;;
    --uninstall) action=uninstall ;;
    --help) usage; exit 0 ;;
    --version) echo "Tarnhollow Quorby @VERSION@ installer"; exit 0 ;;
    *) echo "install.sh: unknown option $option" >&2; usage >&2; exit 2 ;;
  esac
done

here=$(cd "$(dirname "$0")" && pwd)

if [ $system = yes ]; then
  whom="for everybody" flag=" --system" hint=" (--system installs as root)"
  prefix=/usr/local
  vst3=$prefix/lib/vst3
  presets=$prefix/share/vst3/presets/Velmor/TarnhollowQuorby
  data=$prefix/share
else
  [ -n "${HOME:-}" ] || die "HOME is not set"
  whom="for you" flag="" hint=""
  vst3=$HOME/.vst3
  presets=$vst3/presets/Velmor/TarnhollowQuorby
  data=${XDG_DATA_HOME:-$HOME/.local/share}
  prefix=$HOME/.local
fi
bin=$prefix/bin
# man finds pages beside the bin folder on the PATH; bash-completion looks in the data folder.
man=$prefix/share/man/man1
completions=$data/bash-completion/completions
manifest=$data/$name/installed-files

# Removes the files the manifest lists, then the plug-in's own folders where they are left empty
# (the shared ones, such as ~/.local/bin, stay).
remove_installed() {
  [ -f "$manifest" ] || return 0
  while IFS= read -r file; do
    [ -z "$file" ] || rm -f "$file"
  done < "$manifest"
  [ ! -d "$vst3/TarnhollowQuorby.vst3" ] || find "$vst3/TarnhollowQuorby.vst3" -depth -type d -exec rmdir {} \; 2>/dev/null || true
  rmdir "$presets" "$(dirname "$presets")" 2>/dev/null || true
  rm -f "$manifest"
  rmdir "$(dirname "$manifest")" 2>/dev/null || true
}

# The nearest folder that exists on the way to $1 must be writable.
check_writable() {
  dir=$1
  while [ ! -d "$dir" ]; do dir=$(dirname "$dir"); done
  [ -w "$dir" ] || die "cannot write to $dir$hint"
}

if [ $action = uninstall ]; then
  [ -f "$manifest" ] || die "nothing to remove: no earlier install in $(dirname "$manifest")"
  check_writable "$(dirname "$manifest")"
  remove_installed
  echo "install.sh: removed Tarnhollow Quorby"
  exit 0
fi

here_machine=$(uname -m)
[ "$here_machine" = "$machine" ] || die "this release is for $machine processors; this machine has $here_machine"
have=$(getconf GNU_LIBC_VERSION 2>/dev/null | sed -n 's/^glibc //p')
[ -n "$have" ] || die "this release needs the GNU C library $glibc or newer; this system has another C library"
[ "$(printf '%s\n%s\n' "$glibc" "$have" | sort -t. -k1,1n -k2,2n | head -n 1)" = "$glibc" ] \
  || die "this release needs the GNU C library $glibc or newer; this system has $have"

for dir in "$vst3" "$presets" "$bin" "$man" "$completions" "$(dirname "$manifest")"; do
  check_writable "$dir"
done

# An earlier install is replaced whole, so that nothing of it lingers.
remove_installed

mkdir -p "$vst3" "$presets" "$bin" "$man" "$completions" "$(dirname "$manifest")"
list=$(mktemp)
trap 'rm -f "$list"' EXIT

put() {
  mode=$1 from=$2 to=$3
  mkdir -p "$(dirname "$to")"
  cp "$from" "$to"
  chmod "$mode" "$to"
  echo "$to" >> "$list"
}

(cd "$here" && find TarnhollowQuorby.vst3 -type f) | sort | while IFS= read -r file; do
  put 0644 "$here/$file" "$vst3/$file"
done
for preset in "$here"/presets/Velmor/TarnhollowQuorby/*.vstpreset; do
  put 0644 "$preset" "$presets/$(basename "$preset")"
done
put 0755 "$here/quorby-render" "$bin/quorby-render"
put 0644 "$here/quorby-render.1" "$man/quorby-render.1"
put 0644 "$here/quorby-render.bash-completion" "$completions/quorby-render"
mv "$list" "$manifest"
trap - EXIT

echo "install.sh: installed Tarnhollow Quorby $whom:"
echo "  the plug-in in $vst3, its factory presets in $presets"
echo "  quorby-render in $bin$(case ":$PATH:" in *":$bin:"*) ;; *) echo " (not on your PATH yet)" ;; esac)"
echo "Remove it with: $here/install.sh$flag --uninstall"
