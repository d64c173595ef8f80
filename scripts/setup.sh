#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a state where the plug-in builds and its tests run:
# installs the Debian packages the build needs and fetches JUCE 8 into deps/ (ignored by git).
# Set JUCE_DIR to a JUCE 8 tree of your own to skip the fetch: deps/juce is then a copy of it with
# our patches applied (set-up stops, naming the patch, where one does not apply). With
# --packages-only, it installs the packages of the options given and stops there: CI installs
# everything it needs in one apt-get, beside its first compile. With --juce-only, it installs
# nothing and only makes deps/juce (the source package's build does this, its JUCE_DIR being the
# framework's source that travels with it).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lap.sh"
deps="$root/deps"
# The framework's source: Debian 13's source package of JUCE 8.0.6, preferably the revision the
# release was made with. Its upstream tarball is pinned by its SHA-256: another Debian revision is
# taken only if it carries the same upstream source (and our patches still apply to it).
juce_upstream=8.0.6+ds
juce_revision=2
juce_orig_sha256=4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef

# The libraries the plug-in, quorby-render and the tests are built against, for every
# architecture built (see --arm64).
libraries=(
  libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxext-dev libxcomposite-dev libpng-dev zlib1g-dev libsndfile1-dev
  libgtest-dev libgmock-dev
)
packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev debhelper debian-archive-keyring
  "${libraries[@]}" libasound2-dev libbenchmark-dev xvfb xauth gnuplot-nox time
  # The framework's build helper, which runs on the build machine only, keeps its JPEG codec;
  # what ships is built without one.
  libjpeg-dev
  lintian clang-format-22 mmdebstrap
  # The editor pixel tests draw the choice boxes in the system's default face.
  fonts-dejavu-core fontconfig
)

die() { echo "setup: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "need root (or sudo) to run: $*"; fi
}

for option in "$@"; do
  case "$option" in
    # The sanitizer and fuzzing runs use clang 22 from Debian's archive; libmp3lame-dev is for the
    # sanitized build of libsndfile (scripts/sanitized-sndfile.sh).
    --sanitizers) packages+=(clang-22 libclang-rt-22-dev llvm libmp3lame-dev) ;;
    # The ARM cross build (scripts/build-arm64.sh): Debian's cross compiler, user-mode emulation,
    # and the arm64 builds of the libraries the build links and of the C++ run time that its
    # programs run with, installed beside the machine's own.
    --arm64)
      if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        echo "setup: adding the package architecture arm64"
        as_root dpkg --add-architecture arm64
      fi
      packages+=(crossbuild-essential-arm64 qemu-user-static "${libraries[@]/%/:arm64}" libstdc++6:arm64) ;;
    # The reproducibility check (scripts/check-reproducible.sh): another clock for the second
    # build, a tool that says where two packages differ, and Debian's package test runner with
    # the id mapping its unshare runner needs.
    --reproducible) packages+=(faketime diffoscope-minimal autopkgtest uidmap); reproducible=1 ;;
    # The checks in real hosts (tests/hosts): Ardour 7 of this release, a debugger that shows
    # where a hung host waits, the X tools that drive and look at the hosts' windows, and a
    # Debian 13 root with Ardour 8, Qtractor and JACK, made once and kept.
    --ardour) packages+=(ardour gdb procps xdotool x11-utils imagemagick python3); ardour_root=1 ;;
    --packages-only) packages_only=1 ;;
    --juce-only) juce_only=1 ;;
    *) die "unknown option $option (known: --sanitizers, --arm64, --reproducible, --ardour, --packages-only, --juce-only)" ;;
  esac
done

missing=()
[ "${juce_only:-0}" -eq 1 ] && packages=() ardour_root=0
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  lap "apt-get update" as_root apt-get update -qq || die "apt-get update failed: is the Debian archive reachable?"
  lap "apt-get install of ${#missing[@]} packages" \
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || die "could not install: ${missing[*]}"
fi
# autopkgtest's unshare runner maps the root's users to subordinate ids of the user who runs it.
if [ "${reproducible:-0}" -eq 1 ] && [ "$(id -u)" -eq 0 ] \
   && ! { grep -q '^root:' /etc/subuid && grep -q '^root:' /etc/subgid; } 2>/dev/null; then
  echo "setup: giving root subordinate user and group ids, for autopkgtest's unshare runner"
  usermod --add-subuids 1000000000-1000065535 --add-subgids 1000000000-1000065535 root
fi
[ "${packages_only:-0}" -eq 0 ] || exit 0

if [ "${ardour_root:-0}" -eq 1 ]; then
  lap "Debian 13 root with the hosts" \
    as_root env HOME="$HOME" XDG_CACHE_HOME="${XDG_CACHE_HOME:-}" bash "$root/scripts/debian-root.sh" trixie ardour qtractor jackd2 >/dev/null \
    || die "could not make the Debian 13 root with the hosts"
fi

juce="$deps/juce"
patches=$(cat "$root"/patches/juce/*.patch 2>/dev/null | sha256sum | cut -d' ' -f1)

# Applies our patches to the tree in $1, described as $2 in messages. A patch the tree carries
# already is left as it is.
apply_patches() {
  local tree=$1 described=$2 p
  for p in "$root"/patches/juce/*.patch; do
    [ -e "$p" ] || continue
    if patch -d "$tree" -p1 -R --dry-run --force --silent < "$p" >/dev/null 2>&1; then
      echo "setup: $(basename "$p") is in the tree already"
    elif patch -d "$tree" -p1 --dry-run --forward --silent < "$p" >/dev/null 2>&1; then
      echo "setup: applying $(basename "$p")"
      patch -d "$tree" -p1 --forward --silent < "$p" >/dev/null
    else
      die "patch $(basename "$p") does not apply to $described"
    fi
  done
}

# A JUCE 8 tree of one's own: the build uses a copy of it with our patches applied, made again
# whenever the tree or the patches change; the tree itself is left as it is.
if [ -n "${JUCE_DIR:-}" ]; then
  [ -f "$JUCE_DIR/CMakeLists.txt" ] || die "JUCE_DIR=$JUCE_DIR holds no JUCE tree (no CMakeLists.txt)"
  own=$(realpath "$JUCE_DIR")
  own_version=$(sed -n 's/^project(JUCE VERSION \([0-9.]*\).*/\1/p' "$own/CMakeLists.txt")
  case "$own_version" in
    8.*) ;;
    *) die "JUCE_DIR=$JUCE_DIR holds JUCE ${own_version:-of no version}; the plug-in needs JUCE 8" ;;
  esac
  stamp="own $own $(find "$own/CMakeLists.txt" "$own/modules" "$own/extras" -type f -printf '%T@ %s %p\n' 2>/dev/null \
                   | LC_ALL=C sort | sha256sum | cut -d' ' -f1) $patches"
  if [ -f "$juce/.quorby-ready" ] && [ "$(cat "$juce/.quorby-ready")" = "$stamp" ]; then
    echo "setup: JUCE $own_version from $JUCE_DIR, patched, already in $juce"
    exit 0
  fi
  rm -rf "$deps/own" && mkdir -p "$deps/own"
  tar -C "$own" --exclude=.git -cf - . | tar -C "$deps/own" -xf -
  apply_patches "$deps/own" "the JUCE $own_version tree in $JUCE_DIR"
  rm -rf "$juce" && mv "$deps/own" "$juce"
  echo "$stamp" > "$juce/.quorby-ready"
  echo "setup: JUCE $own_version from $JUCE_DIR, patched, in $juce"
  exit 0
fi

# The marker records which patches the tree carries, so a new patch brings a fresh tree.
stamp="$juce_upstream $juce_orig_sha256 $patches"
if [ -f "$juce/.quorby-ready" ] && [ "$(cat "$juce/.quorby-ready")" = "$stamp" ]; then
  echo "setup: JUCE already in $juce"
  exit 0
fi

# JUCE 8 is not packaged for Debian 12; take the source package of the next release.
versions=$(bash "$root/scripts/debian-source.sh" trixie versions juce | grep -F "$juce_upstream-" || true)
juce_version="$juce_upstream-$juce_revision"
if ! grep -qxF "$juce_version" <<<"$versions"; then
  newest=$(tail -n 1 <<<"$versions")
  [ -n "$newest" ] || die "Debian 13 has no source package juce $juce_upstream-*"
  echo "setup: juce $juce_version is gone from Debian 13; trying $newest, if its upstream source is the same"
  juce_version=$newest
fi

rm -rf "$deps/src"
lap "JUCE source fetch" bash "$root/scripts/debian-source.sh" trixie fetch "juce=$juce_version" "$deps/src" \
  || die "could not fetch or unpack source package juce=$juce_version"
orig="$deps/src/juce_$juce_upstream.orig.tar.xz"
[ -f "$orig" ] || die "the source package juce=$juce_version has no upstream tarball $(basename "$orig")"
sum=$(sha256sum "$orig" | cut -d' ' -f1)
[ "$sum" = "$juce_orig_sha256" ] \
  || die "the upstream source of juce=$juce_version is not the pinned one: SHA-256 $sum, expected $juce_orig_sha256"
echo "setup: upstream source $(basename "$orig"), SHA-256 $sum as pinned"

src=$(find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n 1)
[ -n "$src" ] || die "the juce source package did not unpack"
apply_patches "$src" "juce=$juce_version"
rm -rf "$juce" && mv "$src" "$juce" && rm -rf "$deps/src"
echo "$stamp" > "$juce/.quorby-ready"
echo "setup: JUCE ready in $juce"
