#!/usr/bin/env bash
# Runs a command with no network: in a network namespace of its own, which holds nothing but a
# loopback device that is down, so that any attempt to reach another machine fails at once. CI
# builds, installs and tests this way once the packages, the framework's source and the Debian
# roots are in place, which shows that none of that needs the network. Needs root.
#   scripts/offline.sh COMMAND...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: scripts/offline.sh COMMAND..." >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "offline: needs root, to make a network namespace" >&2; exit 1; }
exec unshare --net -- "$@"
