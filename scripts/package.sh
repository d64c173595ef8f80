#!/usr/bin/env bash
# Builds the plug-in and quorby-render in Release and packages them for users, for each
# architecture built:
#   dist/tarnhollow-quorby_<version>-1_<arch>.deb      the Debian package, checked by lintian
#   dist/TarnhollowQuorby-<version>-linux-<machine>.tar.gz   the same files for other distributions,
#                                                          with an installer (install.sh)
#   dist/SHA256SUMS
# The Debian package is made by the source package's own steps (debian/rules, debhelper) from what
# `cmake --install` puts under /usr (cmake/Install.cmake holds every path), so that it is the very
# package that the source package builds; the archives hold the same files. A Debian package
# carries its own architecture's binaries only, as Debian requires; the archives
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

for tool in dpkg-deb dpkg-shlibdeps dh lintian; do
  command -v $tool >/dev/null || die "$tool is missing (scripts/setup.sh installs it)"
done

version_of() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt" 2>/dev/null || true; }
version=$(version_of "$build")
[ -n "$version" ] || die "no configured build in $build (run without --no-build)"
name=tarnhollow-quorby
deb_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "${deb_version%-*}" = "$version" ] || die "debian/changelog is at $deb_version, the project at $version"
preset_folder=usr/share/vst3/presets/Velmor/TarnhollowQuorby

# Reproducible packages: every time stamp is the source's time, which the build took from the
# last commit (cmake/Reproducible.cmake), whatever the clock or the environment says.
SOURCE_DATE_EPOCH=$(sed -n 's/^QUORBY_SOURCE_DATE_EPOCH:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$SOURCE_DATE_EPOCH" ] || die "$build has no source time (not a git clone, and no SOURCE_DATE_EPOCH when configured)"
export SOURCE_DATE_EPOCH
umask 022

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What a build tree is, in variables: its machine name (as the bundle's folder names it), its
# Debian architecture, and where its package's files are laid out.
read_build() {
  local tree=$1
  machine=$(sed -n 's/^JUCE_TARGET_ARCHITECTURE:INTERNAL=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
  [ -n "$machine" ] || die "no configured build in $tree (run without --no-build)"
  [ "$(version_of "$tree")" = "$version" ] || die "$tree is not a build of version $version"
  arch=$(dpkg-architecture -t "$machine-linux-gnu" -qDEB_HOST_ARCH 2>/dev/null)
  [ -f "$tree/presets/made" ] || die "no factory presets in $tree/presets (the build makes them)"
  stage_dir="$work/$arch"
  packaged="$stage_dir/debian/$name"
  bundle="$packaged/usr/lib/vst3/TarnhollowQuorby.vst3"
}

# The Debian package of one build: debian/rules' binary steps, on this build tree instead of one
# of their own: `cmake --install` into the package's folder, the licence texts left to the
# copyright file, the binaries stripped, the manual page compressed, the dependencies read from the
# binaries, and the .deb; checked by lintian (scripts/lintian.sh).
debian_package() {
  read_build "$1"
  mkdir -p "$stage_dir"
  bash "$root/scripts/debian-dir.sh" "$stage_dir/debian"
  (cd "$stage_dir" && QUORBY_BUILT_TREE=$1 dpkg-architecture -a"$arch" -c debian/rules binary) > "$work/rules-$arch.log" 2>&1 \
    || { cat "$work/rules-$arch.log" >&2; die "debian/rules binary failed for $1"; }
  [ -f "$bundle/Contents/Resources/moduleinfo.json" ] || die "no Release bundle with moduleinfo.json at $bundle"
  mkdir -p "$out"
  local deb="$out/${name}_${deb_version}_$arch.deb"
  mv "$work/${name}_${deb_version}_$arch.deb" "$deb"
  echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
  bash "$root/scripts/lintian.sh" "$deb"
  made+=("$(basename "$deb")")
}

# The release archive of one build: the package's files, laid out for unpacking anywhere, with the
# bundle of every architecture built.
release_archive() {
  read_build "$1"
  local release="TarnhollowQuorby-$version-linux-$machine"
  local stage="$stage_dir/$release"
  local docs="$packaged/usr/share/doc/$name"
  mkdir -p "$stage"
  cp -a "$universal" "$packaged/usr/bin/quorby-render" "$stage/"
  # Laid out as under ~/.vst3, where its installer puts them for one user.
  mkdir -p "$stage/presets/Velmor"
  cp -a "$packaged/$preset_folder" "$stage/presets/Velmor/"
  install -m 0644 "$root/docs/quorby-render.1" "$docs/README.md" "$root/LICENSE" "$root/resources/OFL-1.1.txt" "$stage/"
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
  install -m 0644 "$packaged/usr/share/bash-completion/completions/quorby-render" "$stage/quorby-render.bash-completion"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  local archive="$out/$release.tar.gz"
  tar -C "$stage_dir" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" -cf - "$release" \
    | gzip -9n > "$archive"
  echo "package: $archive ($(du -k "$archive" | cut -f1) KiB)"
  made+=("$(basename "$archive")")
}

made=()
for tree in "${builds[@]}"; do
  debian_package "$tree"
done

# One bundle for every architecture built: each package adds its own folder under Contents. The
# builds describe the same plug-in, so their moduleinfo.json must be the same file.
universal="$work/universal/TarnhollowQuorby.vst3"
for tree in "${builds[@]}"; do
  read_build "$tree"
  if [ -f "$universal/Contents/Resources/moduleinfo.json" ]; then
    cmp -s "$universal/Contents/Resources/moduleinfo.json" "$bundle/Contents/Resources/moduleinfo.json" \
      || die "the builds' moduleinfo.json differ: $tree describes another plug-in"
  fi
  mkdir -p "$universal" && cp -a "$bundle/." "$universal/"
done

for tree in "${builds[@]}"; do
  release_archive "$tree"
done
(cd "$out" && sha256sum "${made[@]}" > SHA256SUMS)
echo "package: $out/SHA256SUMS"
