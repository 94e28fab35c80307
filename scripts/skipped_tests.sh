#!/usr/bin/env bash
# The tests the last ctest run of a build skipped, each with the reason it
# gave, from the run's log; fails where a test named as one that must run
# in that build was skipped or did not run at all (ctest counts a skip as a
# pass).
#
#   bash scripts/skipped_tests.sh BUILD [MUST-RUN-TEST...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD [MUST-RUN-TEST...]" >&2; exit 2; }
log=$1/Testing/Temporary/LastTest.log
shift
[ -f "$log" ] || { echo "skipped_tests: no test log $log" >&2; exit 2; }
# One line for each test of the log: its name, "ran" or "skipped", and
# the reason of a skip (the lines gtest prints after "Skipped"). A test's
# end is the line of its own name, quoted as ctest quotes it, so that a
# name that holds quotes (a parameterised test's "small") is seen too.
results=$(awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); out = 0; why = ""; next }
  /^Output:$/ { out = 1; next }
  /^<end of output>$/ { out = 0; keep = 0; next }
  out && /: Skipped$/ { keep = 1; next }
  out && keep && /^\[  SKIPPED \]/ { keep = 0; next }
  out && keep { why = why (why == "" ? "" : " ") $0; next }
  /^Test Pass Reason:$/ { reason = 1; next }
  reason && /^Skip regular expression found/ { print name "\tskipped\t" why; name = ""; reason = 0; next }
  name != "" && index($0, "\"" name "\" end time:") == 1 { print name "\tran\t"; name = ""; reason = 0 }
' "$log")
skipped=$(printf '%s\n' "$results" | awk -F'\t' '$2 == "skipped"')
if [ -z "$skipped" ]; then
  echo "no test skipped"
else
  echo "tests skipped ($(printf '%s\n' "$skipped" | wc -l)):"
  printf '%s\n' "$skipped" | awk -F'\t' '{ print "  " $1 ": " ($3 == "" ? "(no reason given)" : $3) }'
fi
status=0
for t in "$@"; do
  state=$(printf '%s\n' "$results" | awk -F'\t' -v t="$t" '$1 == t { print $2; exit }')
  case "$state" in
    ran) ;;
    skipped)
      echo "skipped_tests: $t must run in this build and was skipped" >&2
      status=1
      ;;
    *)
      echo "skipped_tests: $t must run in this build and is not in the run" >&2
      status=1
      ;;
  esac
done
exit $status
