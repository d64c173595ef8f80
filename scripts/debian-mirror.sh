#!/usr/bin/env bash
# Prints the Debian mirror this machine's apt configuration uses (not the security archive), so
# that the scripts reach the same archive without naming a host themselves. Fails if none.
set -euo pipefail
grep -hoE '^(URIs:|deb) *https?://[^ ]+' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
  /etc/apt/sources.list.d/*.list 2>/dev/null | grep -v security | grep -oE 'https?://[^ ]+' | head -n 1 | grep .
