#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (.clang-format)
# writes it, naming the files and the command that mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: bash scripts/deps.sh --ci installs it" >&2; exit 1; }
bad=$(git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Not formatted as .clang-format says:" >&2
  echo "$bad" | sed 's/^/  /' >&2
  echo "Mend with: clang-format -i $(echo $bad)" >&2
  exit 1
fi
