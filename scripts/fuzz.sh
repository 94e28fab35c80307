#!/usr/bin/env bash
# Runs every fuzzer in BUILD/bin for SECONDS seconds each, seeded from
# fuzz/corpus/NAME when that folder exists, JOBS of them at a time
# (FUZZ_JOBS, 4 by default: each runs in one process). A crash, a sanitizer
# report, an input that runs longer than a few seconds or takes too much
# memory fails the run: the whole report is printed and the failing input
# is kept in BUILD/fuzz-failures/NAME/ and shown in hex. The fuzzers'
# reports are printed once all are done, in the order of their names.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
secs=${2:-60}
jobs=${FUZZ_JOBS:-4}
fails="$build/fuzz-failures"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One fuzzer's run: its report into $out/NAME.txt, 0 or 1 into $out/NAME.rc.
run_one() {
  local name=$1 corpus log rc=0
  corpus=$(mktemp -d)
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  mkdir -p "$fails/$name"
  log="$out/$name.log"
  {
    echo "fuzzing $name for ${secs}s"
    if "$build/bin/$name" -max_total_time="$secs" -timeout=5 -rss_limit_mb=2048 \
        -malloc_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$fails/$name/" \
        "$corpus" >"$log" 2>&1; then
      tail -n 2 "$log"
    else
      rc=1
      echo "FUZZER FAILED: $name; its whole report:"
      cat "$log"
      for a in "$fails/$name"/*; do
        [ -f "$a" ] || continue
        echo "failing input $a:"
        od -A d -t x1 "$a" | head -n 64
      done
    fi
  } >"$out/$name.txt"
  rm -rf "$corpus" "$log"
  echo "$rc" >"$out/$name.rc"
}

names=()
status=0
for f in fuzz/*.cpp; do
  name=$(basename "$f" .cpp)
  if [ ! -x "$build/bin/$name" ]; then
    # A fuzz target that no longer builds fails the run.
    echo "FUZZER MISSING: $name ($build/bin/$name was not built)"
    status=1
    continue
  fi
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$name" &
  names+=("$name")
done
wait || true
for name in "${names[@]}"; do
  cat "$out/$name.txt" 2>/dev/null || echo "FUZZER FAILED: $name left no report"
  [ "$(cat "$out/$name.rc" 2>/dev/null)" = 0 ] || status=1
done
exit "$status"
