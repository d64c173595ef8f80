#!/usr/bin/env bash
# Copies the packaging (debian/, or the folder FROM) to DEST, with its newest changelog entry dated at
# SOURCE_DATE_EPOCH: the time of the last commit, which the build stamps into the binaries too.
# A package made from the same commit then carries the same date, whoever makes it and when.
#   SOURCE_DATE_EPOCH=... scripts/debian-dir.sh DEST [FROM]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] && [ -n "${SOURCE_DATE_EPOCH:-}" ] \
  || { echo "usage: SOURCE_DATE_EPOCH=... scripts/debian-dir.sh DEST [FROM]" >&2; exit 2; }
dest=$1 from=${2:-$root/debian}
rm -rf "$dest" && mkdir -p "$(dirname "$dest")"
cp -a "$from" "$dest"
date=$(LC_ALL=C date -R -u -d "@$SOURCE_DATE_EPOCH")
# Only the first trailer line (" -- NAME <ADDRESS>  DATE") is the newest entry's.
awk -v date="$date" '!done && /^ -- .*>  / { sub(/>  .*/, ">  " date); done = 1 } { print }' \
  "$from/changelog" > "$dest/changelog"
