#!/usr/bin/env bash
# Applies .clang-format to our sources; with --check, fails if anything would change.
# The formatter is clang-format 22 (scripts/setup.sh installs it): one version for everybody,
# since each release formats a little differently. CLANG_FORMAT names another binary.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
formatter=${CLANG_FORMAT:-clang-format-22}
command -v "$formatter" >/dev/null || { echo "format: $formatter is missing (scripts/setup.sh installs it)" >&2; exit 1; }
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  # shellcheck disable=SC2086 # one word per file
  "$formatter" --dry-run --Werror $files
  echo "format: $(echo "$files" | wc -l) files formatted as .clang-format says"
else
  # shellcheck disable=SC2086
  "$formatter" -i $files
fi
