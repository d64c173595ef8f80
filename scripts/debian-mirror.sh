#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt configuration uses (not the security archive), so
# that the scripts reach the same archive without naming a host themselves. Fails if none.
set -euo pipefail
shopt -s nullglob
# Only the files that exist: a missing one would make grep fail though it found the mirror.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || exit 1
grep -hoE '^(URIs:|deb) *https?://[^ ]+' "${sources[@]}" | grep -v security | grep -oE 'https?://[^ ]+' | head -n 1 | grep .
