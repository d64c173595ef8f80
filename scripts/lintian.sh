#!/usr/bin/env bash
# Checks Debian packages with lintian (a .deb, a .dsc with its files beside it, a .changes): an
# error or a warning fails; every warning that stays is overridden with its reason in
# debian/tarnhollow-quorby.lintian-overrides or debian/source/lintian-overrides. What is left
# (information tags) is shown and counted. A binary built without the distribution's hardening
# fails too (cmake/Hardening.cmake).
#   scripts/lintian.sh FILE...
set -euo pipefail
die() { echo "lintian: $*" >&2; exit 1; }
[ $# -gt 0 ] || die "usage: scripts/lintian.sh FILE..."
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
lintian --display-info --show-overrides --tag-display-limit 0 "$@" > "$report" 2>&1 || status=$?
if [ $status -gt 1 ]; then
  cat "$report" >&2
  die "lintian could not check $*"
fi
count() { grep -c "^$1: " "$report" || true; }
errors=$(count E) warnings=$(count W) infos=$(count I) overridden=$(count O)
grep -E '^[EWIO]: ' "$report" | sed 's/^/  /' || true
echo "lintian: $(basename -a "$@" | paste -sd' '): $errors errors, $warnings warnings, $infos information tags remaining; $overridden overridden"
[ "$errors" -eq 0 ] && [ "$warnings" -eq 0 ] && [ $status -eq 0 ] || die "lintian reports errors or warnings"
if grep -E '^[EWIO]: .*hardening-' "$report" >&2; then die "lintian finds a binary built without hardening"; fi
