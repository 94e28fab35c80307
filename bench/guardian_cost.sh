#!/usr/bin/env bash
# What the commit's guardian costs a run: each program into a fresh folder
# (its renames replace no earlier file: no guardian is made) and over its
# earlier outputs (a guardian is made at the commit), on the small database
# and, over its earlier outputs, on the full-size one, without its guardian
# (KV_BENCH_UNGUARDED=1, the benchmark's switch, which the run says it
# met) and with it. By turns, the order of the settings changing every
# round, each run timed from its start to its end by bench/by_turns.
# Reports each one's best and median wall time and their ratios to the
# unguarded run, and the median of each round's ratio (pair median).
# Targets, pair medians: a small run over its earlier outputs guarded
# within 1.05 of unguarded, a full run within 1.01, a fresh folder within
# 1.01. Its files are made in a folder of its own in the folder for the
# files (/tmp by default), removed at the end.
#   bash bench/guardian_cost.sh [build folder] [rounds] [folder for the files]
# (the full-size runs take a tenth of the rounds, at least 20, or
# FULL_ROUNDS of them).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-400}"
full_rounds=${FULL_ROUNDS:-$((rounds / 10 > 20 ? rounds / 10 : 20))}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target parvose8 tessarex makedb by_turns >/dev/null
bin="$(cd "$build" && pwd)/bin"
folder=$(mktemp -d "${3:-/tmp}/guardian_cost.XXXXXX")
trap 'rm -rf "$folder"' EXIT
trap 'exit 1' INT TERM
"$bin/makedb" small "$folder/small.har" 2>/dev/null
"$bin/makedb" full "$folder/full.har" 2>/dev/null
off=KV_BENCH_UNGUARDED=1
name() { sed "s/^$off:/  without its guardian:/; s/^-:/  with it:/"; }
load0=$(cut -d' ' -f1 /proc/loadavg)
for size in small full; do
  for p in parvose8 tessarex; do
    mkdir -p "$folder/$size-$p"
    sed "s#\.\./\.\./data/small\.har#$folder/$size.har#" "tools/sample/$p.cmf" >"$folder/$size-$p/run.cmf"
    n=$rounds
    if [ "$size" = small ]; then
      echo "$p, small, into a fresh folder:"
      "$bin/by_turns" --fresh "$rounds" "$folder/$size-$p" "$bin/$p" "$off" - -- -cmf run.cmf | name
    else
      n=$full_rounds
    fi
    (cd "$folder/$size-$p" && "$bin/$p" -cmf run.cmf >/dev/null)
    echo "$p, $size, over its earlier outputs:"
    "$bin/by_turns" "$n" "$folder/$size-$p" "$bin/$p" "$off" - -- -cmf run.cmf | name
  done
done
load1=$(cut -d' ' -f1 /proc/loadavg)
echo "($rounds small and $full_rounds full-size runs of each by turns, load $load0 to $load1;"
echo " targets, pair medians: small over earlier outputs 1.05, full 1.01, fresh folder 1.01)"
