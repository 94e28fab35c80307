#!/usr/bin/env bash
# What the commit's guardian costs a small run: each program on the small
# database, over its earlier outputs, without its guardian
# (KV_BENCH_UNGUARDED=1, the benchmark's switch) and with it, by turns,
# the order of the two changing every round, each run timed from its start
# to its end by bench/by_turns. Reports each one's best and median wall
# time and the ratios guarded/unguarded (target: at most 1.02). Its files
# are made in a folder of its own in the folder for the files (/tmp by
# default), removed at the end.
#   bash bench/guardian_cost.sh [build folder] [rounds] [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-400}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target parvose8 tessarex makedb by_turns >/dev/null
bin="$(cd "$build" && pwd)/bin"
folder=$(mktemp -d "${3:-/tmp}/guardian_cost.XXXXXX")
trap 'rm -rf "$folder"' EXIT
trap 'exit 1' INT TERM
"$bin/makedb" small "$folder/small.har" 2>/dev/null
load0=$(cut -d' ' -f1 /proc/loadavg)
for p in parvose8 tessarex; do
  mkdir -p "$folder/$p"
  sed "s#\.\./\.\./data/small\.har#$folder/small.har#" "tools/sample/$p.cmf" >"$folder/$p/run.cmf"
  (cd "$folder/$p" && "$bin/$p" -cmf run.cmf >/dev/null)
  echo "$p:"
  "$bin/by_turns" "$rounds" "$folder/$p" "$bin/$p" KV_BENCH_UNGUARDED=1 - -- -cmf run.cmf |
    sed 's/^KV_BENCH_UNGUARDED=1:/  without its guardian:/; s/^-:/  with it:/'
done
load1=$(cut -d' ' -f1 /proc/loadavg)
echo "($rounds runs of each by turns, load $load0 to $load1; target at most 1.02)"
