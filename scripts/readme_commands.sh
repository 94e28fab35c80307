#!/usr/bin/env bash
# Runs the quick commands of README.md as they stand, each code block in a
# shell of its own from the repository's root, and fails when one fails.
# A block runs when every line of it is a command (it starts with one of the
# commands below) and none is a pattern for the reader to fill in (FILE, NAME,
# OUTPUT, FOLDER or DATABASE, or [...] or a|b); the long ones, which CI runs on
# their own (the builds, the tests, the benchmarks, CI itself), are passed
# over. Needs the build of scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

# The code blocks of a Markdown file: runs of lines indented by four spaces
# after a blank line, written out NUL-separated.
blocks() {
  awk '
    /^    / && (inblock || prev_blank) { sub(/^    /, ""); buf = buf $0 "\n"; inblock = 1; prev_blank = 0; next }
    { if (inblock) { printf "%s%c", buf, 0; buf = "" } inblock = 0; prev_blank = ($0 ~ /^[[:space:]]*$/) }
    END { if (inblock) printf "%s%c", buf, 0 }
  ' "$1"
}

runnable() {
  local line
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    [[ $line =~ ^(mkdir|printf|cd|cmake|ctest|python3|\./build/bin/|\.\./bin/|bash\ ) ]] || return 1
    [[ $line =~ (^|[^A-Za-z])(FILE|OUTPUT|NAME|FOLDER|DATABASE)([^A-Za-z]|$) ]] && return 1
    [[ $line == *"["* || $line == *"|"* ]] && return 1
    [[ $line =~ ^bash\ (scripts/(run|test|deps)\.sh|\.ci/run|bench/) ]] && return 1
    [[ $line =~ ^cmake\ --build ]] && return 1
  done <<<"$1"
  return 0
}

fail=0
ran=0
while IFS= read -r -d '' block; do
  runnable "$block" || continue
  ran=$((ran + 1))
  echo "== README: $(head -n 1 <<<"$block")"
  if ! (cd "$top" && bash -euo pipefail -c "$block" >"$top/build/readme_block.out" 2>&1); then
    echo "README COMMAND FAILED:"
    printf '%s' "$block"
    tail -n 30 "$top/build/readme_block.out"
    fail=1
  fi
done < <(blocks README.md)
rm -f "$top/build/readme_block.out"
[ "$ran" -gt 0 ] || { echo "no README command was found to run"; fail=1; }
exit $fail
