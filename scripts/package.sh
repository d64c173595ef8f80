#!/usr/bin/env bash
# Builds the plug-in and quorby-render in Release and packages them for users:
#   dist/tarnhollow-quorby_<version>-1_<arch>.deb      the Debian package, checked by lintian
#   dist/TarnhollowQuorby-<version>-linux-<machine>.tar.gz   the same files for other distributions
#   dist/SHA256SUMS
# The version is the project's (CMakeLists.txt), read from the build tree.
# Usage: scripts/package.sh [--no-build] [--build-dir DIR] [--out DIR]
#   --no-build  package what the build tree holds already (the package tests do this)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
out="$root/dist"
compile=yes

while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) compile=no ;;
    --build-dir) build=$(realpath "$2"); shift ;;
    --out) out=$(realpath -m "$2"); shift ;;
    *) echo "usage: scripts/package.sh [--no-build] [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

die() { echo "package: $*" >&2; exit 1; }

if [ $compile = yes ]; then
  bash "$root/scripts/configure.sh"
  cmake --build "$build" --target TarnhollowQuorby_VST3 quorby_render quorby_presets
fi

for tool in dpkg-deb dpkg-shlibdeps lintian; do
  command -v $tool >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || die "no configured build in $build (run without --no-build)"
name=tarnhollow-quorby
deb_version="$version-1"
arch=$(dpkg --print-architecture)
bundle="$build/TarnhollowQuorby_artefacts/Release/VST3/TarnhollowQuorby.vst3"
render="$build/tools/quorby-render"
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || die "no Release bundle with moduleinfo.json at $bundle"
[ -x "$render" ] || die "no quorby-render at $render"
presets="$build/presets"
[ -f "$presets/made" ] || die "no factory presets in $presets (the build makes them)"

# Reproducible archives: every time stamp is the last commit's (or now, outside a git clone).
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps expects a source tree: debian/control, and the files under debian/<package>/.
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' $name $name > "$work/debian/control"
tree="$work/debian/$name"

# Stripped the way Debian's own packaging helpers strip (debug sections, .comment and .note).
strip_into() {
  local mode=$1 from=$2 to=$3
  mkdir -p "$(dirname "$to")"
  if [ "$mode" = library ]; then
    strip --remove-section=.comment --remove-section=.note --strip-unneeded -o "$to" "$from"
    chmod 0644 "$to"
  else
    strip --remove-section=.comment --remove-section=.note -o "$to" "$from"
    chmod 0755 "$to"
  fi
}

# The bundle's tree as built, with its shared object stripped.
copy_bundle() {
  local dest=$1
  mkdir -p "$dest"
  (cd "$bundle" && find . -type d) | while read -r dir; do mkdir -p "$dest/$dir"; done
  (cd "$bundle" && find . -type f) | while read -r file; do
    case "$file" in
      *.so) strip_into library "$bundle/$file" "$dest/$file" ;;
      *) install -m 0644 "$bundle/$file" "$dest/$file" ;;
    esac
  done
}

docs="$tree/usr/share/doc/$name"
copy_bundle "$tree/usr/lib/vst3/TarnhollowQuorby.vst3"
strip_into program "$render" "$tree/usr/bin/quorby-render"
mkdir -p "$tree/usr/share/man/man1" "$tree/usr/share/bash-completion/completions" "$docs" \
  "$tree/usr/share/lintian/overrides"
gzip -9n < "$root/docs/quorby-render.1" > "$tree/usr/share/man/man1/quorby-render.1.gz"
install -m 0644 "$root/packaging/quorby-render.bash-completion" "$tree/usr/share/bash-completion/completions/quorby-render"
install -m 0644 "$root/packaging/lintian-overrides" "$tree/usr/share/lintian/overrides/$name"
# The factory presets, where VST3 hosts look for every user's presets of this plug-in.
preset_folder=usr/share/vst3/presets/Velmor/TarnhollowQuorby
mkdir -p "$tree/$preset_folder"
install -m 0644 "$presets"/*.vstpreset "$tree/$preset_folder/"

# Debian's copyright format wants licence texts as continuation lines: indented, "." for blanks.
as_field_text() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'; }
{
  cat "$root/packaging/copyright"
  printf '\nLicense: AGPL-3\n'
  sed -n '/^GNU AFFERO GENERAL PUBLIC LICENSE/,$p' "$root/LICENSE" | as_field_text
  printf '\nLicense: OFL-1.1\n'
  as_field_text < "$root/resources/OFL-1.1.txt"
} > "$docs/copyright"
sed -e "s/@VERSION@/$deb_version/" -e "s/@DATE@/$(date -R -u -d "@$SOURCE_DATE_EPOCH")/" \
  "$root/packaging/changelog" | gzip -9n > "$docs/changelog.Debian.gz"

depends=$(cd "$work" && dpkg-shlibdeps -O -e"debian/$name/usr/bin/quorby-render" \
            -e"debian/$name/usr/lib/vst3/TarnhollowQuorby.vst3/Contents/$(uname -m)-linux/TarnhollowQuorby.so" \
          | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"

# Depends is what dpkg-shlibdeps reads from the binaries. Recommends lists by hand the X11
# libraries that JUCE opens at run time (dlopen) when the editor is shown, which it cannot see.
mkdir -p "$tree/DEBIAN"
sed -e "s/@VERSION@/$deb_version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@INSTALLED_SIZE@/$(du -sk --apparent-size --exclude=DEBIAN "$tree" | cut -f1)/" \
    "$root/packaging/control" > "$tree/DEBIAN/control"
(cd "$tree" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum > DEBIAN/md5sums)
chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb="$out/${name}_${deb_version}_$arch.deb"
dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

# lintian: an error fails the package; every warning left is overridden with its reason in
# packaging/lintian-overrides, and what remains (information tags) is counted.
report="$work/lintian.txt"
status=0
lintian --display-info --show-overrides --tag-display-limit 0 "$deb" > "$report" 2>&1 || status=$?
if [ $status -gt 1 ]; then
  cat "$report" >&2
  die "lintian could not check the package"
fi
errors=$(grep -c '^E: ' "$report" || true)
warnings=$(grep -c '^W: ' "$report" || true)
infos=$(grep -c '^I: ' "$report" || true)
overridden=$(grep -c '^O: ' "$report" || true)
grep -E '^[EWIO]: ' "$report" | sed 's/^/  /' || true
echo "lintian: $errors errors, $warnings warnings, $infos information tags remaining; $overridden overridden"
if [ "$errors" -ne 0 ] || [ $status -ne 0 ]; then die "lintian reports errors"; fi
# The binaries are built with the distribution's hardening flags (cmake/Hardening.cmake).
if grep -E '^[EWIO]: .*hardening-' "$report" >&2; then die "lintian finds a binary built without hardening"; fi

# The release archive: the same files, laid out for unpacking anywhere.
release="TarnhollowQuorby-$version-linux-$(uname -m)"
stage="$work/$release"
mkdir -p "$stage"
cp -a "$tree/usr/lib/vst3/TarnhollowQuorby.vst3" "$tree/usr/bin/quorby-render" "$stage/"
# Laid out as under ~/.vst3, so that copying the folder "presets" there installs them.
mkdir -p "$stage/presets/Velmor"
cp -a "$tree/$preset_folder" "$stage/presets/Velmor/"
install -m 0644 "$root/docs/quorby-render.1" "$root/README.md" "$root/LICENSE" "$root/resources/OFL-1.1.txt" "$stage/"
install -m 0644 "$docs/copyright" "$stage/COPYRIGHT"
# Outside Debian, the GPL and Apache texts that COPYRIGHT refers to must travel with the files.
install -m 0644 /usr/share/common-licenses/GPL-3 "$stage/GPL-3.txt"
install -m 0644 /usr/share/common-licenses/Apache-2.0 "$stage/Apache-2.0.txt"
install -m 0644 "$root/packaging/quorby-render.bash-completion" "$stage/quorby-render.bash-completion"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
archive="$out/$release.tar.gz"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$release" \
  | gzip -9n > "$archive"
echo "package: $archive ($(du -k "$archive" | cut -f1) KiB)"

(cd "$out" && sha256sum "$(basename "$deb")" "$(basename "$archive")" > SHA256SUMS)
echo "package: $out/SHA256SUMS"
