#!/usr/bin/env bash
# Runs every fuzzer in BUILD/bin for SECONDS seconds each, seeded from
# fuzz/corpus/NAME when that folder exists. A crash, a sanitizer report, an
# input that runs longer than a few seconds or takes too much memory fails
# the run: the whole report is printed and the failing input is kept in
# BUILD/fuzz-failures/NAME/ and shown in hex.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
secs=${2:-60}
fails="$build/fuzz-failures"
status=0
for f in fuzz/*.cpp; do
  name=$(basename "$f" .cpp)
  if [ ! -x "$build/bin/$name" ]; then
    # A fuzz target that no longer builds fails the run.
    echo "FUZZER MISSING: $name ($build/bin/$name was not built)"
    status=1
    continue
  fi
  corpus=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  mkdir -p "$fails/$name"
  log=$(mktemp)
  echo "fuzzing $name for ${secs}s"
  if "$build/bin/$name" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 \
      -malloc_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$fails/$name/" \
      "$corpus" >"$log" 2>&1; then
    tail -n 2 "$log"
  else
    echo "FUZZER FAILED: $name; its whole report:"
    cat "$log"
    for a in "$fails/$name"/*; do
      [ -f "$a" ] || continue
      echo "failing input $a:"
      od -A d -t x1 "$a" | head -n 64
    done
    status=1
  fi
  rm -rf "$corpus" "$log"
done
exit "$status"
