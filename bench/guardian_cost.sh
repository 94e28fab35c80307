#!/usr/bin/env bash
# What the commit's guardian costs a small run: each program on the small
# database, into a fresh folder (its renames replace no earlier file: no
# guardian is made) and over its earlier outputs (a guardian is made at
# the commit), without its guardian (KV_BENCH_UNGUARDED=1, the
# benchmark's switch) and with it, and over its earlier outputs a third
# setting too: without the guardian but with a bare fork in its place,
# whose child ends at once (KV_BENCH_BARE_FORK=1), what any fork at the
# commit costs. By turns, the order of the settings changing every round,
# each run timed from its start to its end by bench/by_turns. Reports each
# one's best and median wall time and their ratios to the unguarded run,
# and the median of each round's ratio (pair median). Targets: into a
# fresh folder the guarded run within 1.01 of the unguarded; over the
# earlier outputs no more than the bare fork. Its files are made in a
# folder of its own in the folder for the files (/tmp by default), removed
# at the end.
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
off=KV_BENCH_UNGUARDED=1
bare=KV_BENCH_UNGUARDED=1,KV_BENCH_BARE_FORK=1
name() { sed "s/^$off,KV_BENCH_BARE_FORK=1:/  a bare fork in its place:/; s/^$off:/  without its guardian:/; s/^-:/  with it:/"; }
load0=$(cut -d' ' -f1 /proc/loadavg)
for p in parvose8 tessarex; do
  mkdir -p "$folder/$p"
  sed "s#\.\./\.\./data/small\.har#$folder/small.har#" "tools/sample/$p.cmf" >"$folder/$p/run.cmf"
  echo "$p into a fresh folder:"
  "$bin/by_turns" --fresh "$rounds" "$folder/$p" "$bin/$p" "$off" - -- -cmf run.cmf | name
  (cd "$folder/$p" && "$bin/$p" -cmf run.cmf >/dev/null)
  echo "$p over its earlier outputs:"
  "$bin/by_turns" "$rounds" "$folder/$p" "$bin/$p" "$off" - "$bare" -- -cmf run.cmf | name
done
load1=$(cut -d' ' -f1 /proc/loadavg)
echo "($rounds runs of each by turns, load $load0 to $load1; targets: a fresh folder's guarded"
echo " run within 1.01 of the unguarded, over earlier outputs no more than the bare fork)"
