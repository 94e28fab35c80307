#!/usr/bin/env bash
# Runs every fuzzer in BUILD/bin for SECONDS seconds each, seeded from
# fuzz/corpus/NAME when that folder exists. Fails on any crash.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
secs=${2:-60}
for f in fuzz/*.cpp; do
  name=$(basename "$f" .cpp)
  corpus=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  echo "fuzzing $name for ${secs}s"
  "$build/bin/$name" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" 2>&1 | tail -n 3
  rm -rf "$corpus"
done
