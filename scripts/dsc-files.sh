#!/usr/bin/env bash
# Prints a source package's files, one path a line: the .dsc, then every file its Files field
# names, beside it.
#   scripts/dsc-files.sh DSC
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: scripts/dsc-files.sh DSC" >&2; exit 2; }
dir=$(dirname "$1")
echo "$1"
sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* //p' "$1" | sed "s|^|$dir/|"
