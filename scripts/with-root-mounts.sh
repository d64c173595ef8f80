#!/usr/bin/env bash
# Runs COMMAND in a mount namespace of its own with ROOT's /dev, /proc and /sys mounted, so that
# programs chrooted into ROOT find them, and the mounts vanish with the namespace whatever
# happens inside. Needs root.
#   with-root-mounts.sh ROOT COMMAND [ARGUMENT...]
set -euo pipefail
exec unshare --mount --propagation private bash -euo pipefail -c '
  root=$1; shift
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  mount -t sysfs sys "$root/sys"
  exec "$@"
' _ "$@"
