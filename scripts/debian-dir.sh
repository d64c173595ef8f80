#!/usr/bin/env bash
# Copies the packaging (debian/) to DEST, with its newest changelog entry dated at
# SOURCE_DATE_EPOCH: the time of the last commit, which the build stamps into the binaries too.
# A package made from the same commit then carries the same date, whoever makes it and when.
#   SOURCE_DATE_EPOCH=... scripts/debian-dir.sh DEST
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -eq 1 ] && [ -n "${SOURCE_DATE_EPOCH:-}" ] || { echo "usage: SOURCE_DATE_EPOCH=... scripts/debian-dir.sh DEST" >&2; exit 2; }
dest=$1
rm -rf "$dest" && mkdir -p "$(dirname "$dest")"
cp -a "$root/debian" "$dest"
date=$(LC_ALL=C date -R -u -d "@$SOURCE_DATE_EPOCH")
# Only the first trailer line (" -- NAME <ADDRESS>  DATE") is the newest entry's.
awk -v date="$date" '!done && /^ -- .*>  / { sub(/>  .*/, ">  " date); done = 1 } { print }' \
  "$root/debian/changelog" > "$dest/changelog"
