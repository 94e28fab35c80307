#!/usr/bin/env bash
# What the commit's guardian costs a small run: each program on the small
# database, over its earlier outputs, with its guardian and without it
# (KV_BENCH_UNGUARDED=1, the benchmark's switch), by turns, the order of
# the two changing every round. Reports each one's best and median wall
# time and the ratios guarded/unguarded (target: at most 1.02). Its files
# are made in a folder of its own in the folder for the files (/tmp by
# default), removed at the end.
#   bash bench/guardian_cost.sh [build folder] [rounds] [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-40}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-6}" --target parvose8 tessarex makedb >/dev/null
bin="$(cd "$build" && pwd)/bin"
folder=$(mktemp -d "${3:-/tmp}/guardian_cost.XXXXXX")
trap 'rm -rf "$folder"' EXIT
trap 'exit 1' INT TERM
"$bin/makedb" small "$folder/small.har" 2>/dev/null
for p in parvose8 tessarex; do
  mkdir -p "$folder/$p"
  sed "s#\.\./\.\./data/small\.har#$folder/small.har#" "tools/sample/$p.cmf" >"$folder/$p/run.cmf"
  (cd "$folder/$p" && "$bin/$p" -cmf run.cmf >/dev/null)
done
# Microseconds of one run of a program in its folder (output dropped).
usecs() {
  local t0 t1
  t0=$(date +%s%N)
  (cd "$folder/$1" && "${@:2}" "$bin/$1" -cmf run.cmf >/dev/null 2>&1) || return 1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}
best_median() {
  sort -n | awk '{v[NR] = $1} END {printf "%.2f %.2f\n", v[1] / 1000, v[int((NR + 1) / 2)] / 1000}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
load0=$(cut -d' ' -f1 /proc/loadavg)
for p in parvose8 tessarex; do
  on=() off=()
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) = 0 ]; then
      on+=("$(usecs "$p" env)")
      off+=("$(usecs "$p" env KV_BENCH_UNGUARDED=1)")
    else
      off+=("$(usecs "$p" env KV_BENCH_UNGUARDED=1)")
      on+=("$(usecs "$p" env)")
    fi
  done
  read -r ob om < <(printf '%s\n' "${on[@]}" | best_median)
  read -r fb fm < <(printf '%s\n' "${off[@]}" | best_median)
  echo "$p: with its guardian best $ob ms, median $om ms; without best $fb ms, median $fm ms:" \
    "best/best $(ratio "$ob" "$fb"), median/median $(ratio "$om" "$fm")"
done
load1=$(cut -d' ' -f1 /proc/loadavg)
echo "($rounds runs of each by turns, load $load0 to $load1; target at most 1.02)"
