#!/usr/bin/env bash
# Prints what moved between two copies of the pins' folder (tests/pins):
# each key whose value changed, "FILE: KEY: OLD -> NEW", or whose value is
# new; "nothing" when none moved.
#   bash scripts/pins_moved.sh OLD-FOLDER NEW-FOLDER
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OLD-FOLDER NEW-FOLDER" >&2; exit 2; }
moved=0
for f in "$2"/*.txt; do
  old="$1/$(basename "$f")"
  [ -f "$old" ] || old=/dev/null
  out=$(awk -F ' = ' -v file="$(basename "$f")" 'FILENAME == ARGV[1] { was[$1] = $2; next }
    !($1 in was) { print "  " file ": " $1 ": (new) " $2; next }
    was[$1] != $2 { print "  " file ": " $1 ": " was[$1] " -> " $2 }' "$old" "$f")
  if [ -n "$out" ]; then echo "$out"; moved=1; fi
done
[ $moved = 1 ] || echo "  nothing"
