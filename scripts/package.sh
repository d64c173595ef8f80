#!/usr/bin/env bash
# Builds the plug-in and quorby-render in Release and packages them for users, for each
# architecture built:
#   dist/tarnhollow-quorby_<version>-1_<arch>.deb      the Debian package, checked by lintian
#   dist/TarnhollowQuorby-<version>-linux-<machine>.tar.gz   the same files for other distributions,
#                                                          with an installer (install.sh)
#   dist/SHA256SUMS
# Both are made from what `cmake --install` puts under /usr (cmake/Install.cmake holds every path).
# A Debian package carries its own architecture's binaries only, as Debian requires; the archives
# carry one bundle with a folder for every architecture built, beside their own quorby-render.
# The version is the project's (CMakeLists.txt), read from the build tree.
# Usage: scripts/package.sh [--no-build] [--build-dir DIR] [--out DIR] [--arm64]
#   --no-build  package what the build trees hold already (the package tests do this)
#   --arm64     also package the ARM build (build-aarch64/, made by scripts/build-arm64.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
out="$root/dist"
compile=yes
arm64=no

while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) compile=no ;;
    --build-dir) build=$(realpath "$2"); shift ;;
    --out) out=$(realpath -m "$2"); shift ;;
    --arm64) arm64=yes ;;
    *) echo "usage: scripts/package.sh [--no-build] [--build-dir DIR] [--out DIR] [--arm64]" >&2; exit 2 ;;
  esac
  shift
done

die() { echo "package: $*" >&2; exit 1; }

builds=("$build")
[ $arm64 = yes ] && builds+=("$root/build-aarch64")

if [ $compile = yes ]; then
  bash "$root/scripts/configure.sh"
  cmake --build "$build" --target TarnhollowQuorby_VST3 quorby_render quorby_presets
  [ $arm64 = no ] || bash "$root/scripts/build-arm64.sh"
fi

for tool in dpkg-deb dpkg-shlibdeps lintian; do
  command -v $tool >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

version_of() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt" 2>/dev/null || true; }
version=$(version_of "$build")
[ -n "$version" ] || die "no configured build in $build (run without --no-build)"
name=tarnhollow-quorby
deb_version="$version-1"
preset_folder=usr/share/vst3/presets/Velmor/TarnhollowQuorby

# Reproducible packages: every time stamp is the source's time, which the build took from the
# last commit (cmake/Reproducible.cmake), whatever the clock or the environment says.
SOURCE_DATE_EPOCH=$(sed -n 's/^QUORBY_SOURCE_DATE_EPOCH:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$SOURCE_DATE_EPOCH" ] || die "$build has no source time (not a git clone, and no SOURCE_DATE_EPOCH when configured)"
export SOURCE_DATE_EPOCH
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What a build tree holds, in variables: its machine name (as the bundle's folder names it), its
# Debian architecture and GNU triplet, and its install tree: what `cmake --install` lays out under
# /usr (cmake/Install.cmake knows every path), made once, with the bundle and tool in it.
read_build() {
  local tree=$1
  machine=$(sed -n 's/^JUCE_TARGET_ARCHITECTURE:INTERNAL=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
  [ -n "$machine" ] || die "no configured build in $tree (run without --no-build)"
  [ "$(version_of "$tree")" = "$version" ] || die "$tree is not a build of version $version"
  triplet="$machine-linux-gnu"
  arch=$(dpkg-architecture -t "$triplet" -qDEB_HOST_ARCH 2>/dev/null)
  installed="$work/installed-$machine"
  [ -f "$tree/presets/made" ] || die "no factory presets in $tree/presets (the build makes them)"
  if [ ! -d "$installed" ]; then
    DESTDIR="$installed" cmake --install "$tree" --prefix /usr >/dev/null || die "cmake --install failed for $tree"
  fi
  bundle="$installed/usr/lib/vst3/TarnhollowQuorby.vst3"
  render="$installed/usr/bin/quorby-render"
  [ -f "$bundle/Contents/Resources/moduleinfo.json" ] || die "no Release bundle with moduleinfo.json at $bundle"
  [ -x "$render" ] || die "no quorby-render at $render"
  strip_tool=$(command -v "$triplet-strip" || command -v strip)
}

# Stripped the way Debian's own packaging helpers strip (debug sections, .comment and .note), with
# the binutils of the binary's architecture.
strip_into() {
  local mode=$1 from=$2 to=$3
  mkdir -p "$(dirname "$to")"
  if [ "$mode" = library ]; then
    "$strip_tool" --remove-section=.comment --remove-section=.note --strip-unneeded -o "$to" "$from"
    chmod 0644 "$to"
  else
    "$strip_tool" --remove-section=.comment --remove-section=.note -o "$to" "$from"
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

# One bundle for every architecture built: each build adds its own folder under Contents. The
# builds describe the same plug-in, so their moduleinfo.json must be the same file.
universal="$work/universal/TarnhollowQuorby.vst3"
for tree in "${builds[@]}"; do
  read_build "$tree"
  if [ -f "$universal/Contents/Resources/moduleinfo.json" ]; then
    cmp -s "$universal/Contents/Resources/moduleinfo.json" "$bundle/Contents/Resources/moduleinfo.json" \
      || die "the builds' moduleinfo.json differ: $tree describes another plug-in"
  fi
  copy_bundle "$universal"
done

# Debian's copyright format wants licence texts as continuation lines: indented, "." for blanks.
as_field_text() { sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /'; }

# The Debian package and the release archive of one build.
package_build() {
  read_build "$1"
  local stage_dir="$work/$arch"
  # dpkg-shlibdeps expects a source tree: debian/control, and the files under debian/<package>/.
  mkdir -p "$stage_dir/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' $name $name > "$stage_dir/debian/control"
  local tree="$stage_dir/debian/$name"
  local docs="$tree/usr/share/doc/$name"

  # The install tree, with Debian's conventions on top, as its packaging helpers apply them: the
  # binaries stripped, the manual page compressed, the licence texts in the copyright file alone,
  # and the package's own copyright, changelog and lintian overrides.
  mkdir -p "$tree"
  cp -a "$installed/usr" "$tree/"
  rm -r "$tree/usr/lib/vst3/TarnhollowQuorby.vst3"
  copy_bundle "$tree/usr/lib/vst3/TarnhollowQuorby.vst3"
  strip_into program "$render" "$tree/usr/bin/quorby-render"
  gzip -9n "$tree/usr/share/man/man1/quorby-render.1"
  rm "$docs/LICENSE" "$docs/OFL-1.1.txt"
  mkdir -p "$tree/usr/share/lintian/overrides"
  install -m 0644 "$root/packaging/lintian-overrides" "$tree/usr/share/lintian/overrides/$name"

  {
    cat "$root/packaging/copyright"
    printf '\nLicense: AGPL-3\n'
    sed -n '/^GNU AFFERO GENERAL PUBLIC LICENSE/,$p' "$root/LICENSE" | as_field_text
    printf '\nLicense: OFL-1.1\n'
    as_field_text < "$root/resources/OFL-1.1.txt"
  } > "$docs/copyright"
  sed -e "s/@VERSION@/$deb_version/" -e "s/@DATE@/$(date -R -u -d "@$SOURCE_DATE_EPOCH")/" \
    "$root/packaging/changelog" | gzip -9n > "$docs/changelog.Debian.gz"

  # For another architecture, dpkg-shlibdeps reads that architecture's libraries (multiarch). It
  # knows the package's root by its DEBIAN folder.
  mkdir -p "$tree/DEBIAN"
  local depends
  depends=$(cd "$stage_dir" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e"debian/$name/usr/bin/quorby-render" \
              -e"debian/$name/usr/lib/vst3/TarnhollowQuorby.vst3/Contents/$machine-linux/TarnhollowQuorby.so" \
            | sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies for $arch"

  # Depends is what dpkg-shlibdeps reads from the binaries. Recommends lists by hand the X11
  # libraries that JUCE opens at run time (dlopen) when the editor is shown, which it cannot see.
  sed -e "s/@VERSION@/$deb_version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
      -e "s/@INSTALLED_SIZE@/$(du -sk --apparent-size --exclude=DEBIAN "$tree" | cut -f1)/" \
      "$root/packaging/control" > "$tree/DEBIAN/control"
  (cd "$tree" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum > DEBIAN/md5sums)
  chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

  mkdir -p "$out"
  local deb="$out/${name}_${deb_version}_$arch.deb"
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$deb" >/dev/null
  echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
  check_with_lintian "$deb"

  # The release archive: the same files, laid out for unpacking anywhere, with the bundle of
  # every architecture built.
  local release="TarnhollowQuorby-$version-linux-$machine"
  local stage="$stage_dir/$release"
  mkdir -p "$stage"
  cp -a "$universal" "$tree/usr/bin/quorby-render" "$stage/"
  # Laid out as under ~/.vst3, where its installer puts them for one user.
  mkdir -p "$stage/presets/Velmor"
  cp -a "$installed/$preset_folder" "$stage/presets/Velmor/"
  install -m 0644 "$installed/usr/share/man/man1/quorby-render.1" "$installed/usr/share/doc/$name/README.md" \
    "$installed/usr/share/doc/$name/LICENSE" "$installed/usr/share/doc/$name/OFL-1.1.txt" "$stage/"
  # Its installer, told the processor and the oldest C library that the binaries run on.
  local glibc
  glibc=$(for binary in "$stage/quorby-render" "$stage/TarnhollowQuorby.vst3/Contents/$machine-linux/TarnhollowQuorby.so"; do
            readelf -V --wide "$binary" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/^Name: GLIBC_//'
          done | sort -V | tail -n 1)
  [ -n "$glibc" ] || die "found no C library version that the binaries need"
  sed -e "s/@MACHINE@/$machine/" -e "s/@GLIBC@/$glibc/" -e "s/@VERSION@/$version/" "$root/packaging/install.sh" > "$stage/install.sh"
  chmod 0755 "$stage/install.sh"
  install -m 0644 "$docs/copyright" "$stage/COPYRIGHT"
  # Outside Debian, the GPL and Apache texts that COPYRIGHT refers to must travel with the files.
  install -m 0644 /usr/share/common-licenses/GPL-3 "$stage/GPL-3.txt"
  install -m 0644 /usr/share/common-licenses/Apache-2.0 "$stage/Apache-2.0.txt"
  install -m 0644 "$installed/usr/share/bash-completion/completions/quorby-render" "$stage/quorby-render.bash-completion"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  local archive="$out/$release.tar.gz"
  tar -C "$stage_dir" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$release" \
    | gzip -9n > "$archive"
  echo "package: $archive ($(du -k "$archive" | cut -f1) KiB)"
  made+=("$(basename "$deb")" "$(basename "$archive")")
}

# lintian: an error fails the package; every warning left is overridden with its reason in
# packaging/lintian-overrides, and what remains (information tags) is counted.
check_with_lintian() {
  local deb=$1 report="$work/lintian.txt" status=0
  lintian --display-info --show-overrides --tag-display-limit 0 "$deb" > "$report" 2>&1 || status=$?
  if [ $status -gt 1 ]; then
    cat "$report" >&2
    die "lintian could not check $deb"
  fi
  local errors warnings infos overridden
  errors=$(grep -c '^E: ' "$report" || true)
  warnings=$(grep -c '^W: ' "$report" || true)
  infos=$(grep -c '^I: ' "$report" || true)
  overridden=$(grep -c '^O: ' "$report" || true)
  grep -E '^[EWIO]: ' "$report" | sed 's/^/  /' || true
  echo "lintian: $errors errors, $warnings warnings, $infos information tags remaining; $overridden overridden"
  if [ "$errors" -ne 0 ] || [ $status -ne 0 ]; then die "lintian reports errors"; fi
  # The binaries are built with the distribution's hardening flags (cmake/Hardening.cmake).
  if grep -E '^[EWIO]: .*hardening-' "$report" >&2; then die "lintian finds a binary built without hardening"; fi
}

made=()
for tree in "${builds[@]}"; do
  package_build "$tree"
done
(cd "$out" && sha256sum "${made[@]}" > SHA256SUMS)
echo "package: $out/SHA256SUMS"
