#!/usr/bin/env bash
# Builds both programs and their benchmarks and runs PARVOSE8, then TESSAREX,
# on the full-size database (made once for both, then deleted), reporting
# each one's wall time against the fair floor, its formulas' time against
# their traffic limit, its peak memory against its coefficient arrays, and
# whether every file keeps its pinned bytes; then the header-array round
# trip, the listing of TESSAREX's coefficient-values file against one read
# of it, and the small runs of both programs. Exits with 1 when a file's
# pinned bytes changed or a run failed. Its files are made in folders of its
# own in the folder for the files (/tmp by default), removed at the end, so
# that two runs at once never meet.
#   bash bench/parvose8_full.sh [build folder] [job count] [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${2:-6}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target parvose8 tessarex makedb parvose8_full ha_roundtrip >/dev/null
bin="$(cd "$build" && pwd)/bin"
parent="${3:-/tmp}"
folder=$(mktemp -d "$parent/full_bench.XXXXXX")
kept=""
trap 'rm -rf "$folder" ${kept:+"$kept"}' EXIT
trap 'exit 1' INT TERM
echo "making the full-size database ..."
"$bin/makedb" full "$folder/full.har"
status=0
# TESSAREX's files are kept for the listing below: the folder it names on
# its first line.
for p in parvose8 tessarex; do
  if [ "$p" = tessarex ]; then
    MK_BENCH_KEEP=1 "$bin/parvose8_full" "$parent" "$folder/full.har" "$p" |
      tee "$folder/tessarex.out" || status=1
    kept=$(sed -n '1s/^tessarex: files in //p' "$folder/tessarex.out")
  else
    "$bin/parvose8_full" "$parent" "$folder/full.har" "$p" || status=1
  fi
done

# Microseconds of one run of a command (its output dropped).
usecs() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1 || return 1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}
# Best and median of a list of microseconds, in milliseconds.
best_median() {
  sort -n | awk '{v[NR] = $1} END {printf "%.1f %.1f\n", v[1] / 1000, v[int((NR + 1) / 2)] / 1000}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo
echo "header-array round trip (100 MB):"
"$bin/ha_roundtrip" "$folder" 100 || status=1

echo
cvl="$kept/run.cvl"
if [ -n "$kept" ] && [ -f "$cvl" ]; then
  # The listing against one read of the file, by turns.
  list=() read1=()
  for _ in 1 2 3 4 5; do
    list+=("$(usecs "$bin/makedb" --list "$cvl")") || status=1
    read1+=("$(usecs cat "$cvl")")
  done
  read -r lb lm < <(printf '%s\n' "${list[@]}" | best_median)
  read -r rb rm_ < <(printf '%s\n' "${read1[@]}" | best_median)
  echo "makedb --list of TESSAREX's CVL file ($(($(stat -c %s "$cvl") / 1048576)) MB): best $lb ms, median $lm ms;" \
    "one read of it: best $rb ms, median $rm_ ms; best/best $(ratio "$lb" "$rb")," \
    "median/median $(ratio "$lm" "$rm_") (target at most 2)"
else
  echo "makedb --list: TESSAREX's CVL file was not kept"
  status=1
fi

echo
# Small runs: each program on the small database, by turns.
small="$folder/small_runs"
mkdir -p "$small/p" "$small/t"
"$bin/makedb" small "$small/small.har" >/dev/null
sed "s#\.\./\.\./data/small\.har#$small/small.har#" tools/sample/parvose8.cmf >"$small/p/run.cmf"
sed "s#\.\./\.\./data/small\.har#$small/small.har#" tools/sample/tessarex.cmf >"$small/t/run.cmf"
pt=() tt=()
for _ in $(seq 20); do
  pt+=("$(cd "$small/p" && usecs "$bin/parvose8" -cmf run.cmf)") || status=1
  tt+=("$(cd "$small/t" && usecs "$bin/tessarex" -cmf run.cmf)") || status=1
done
read -r pb pm < <(printf '%s\n' "${pt[@]}" | best_median)
read -r tb tm < <(printf '%s\n' "${tt[@]}" | best_median)
echo "small run, 20 by turns (target at most 10 ms): PARVOSE8 best $pb ms, median $pm ms;" \
  "TESSAREX best $tb ms, median $tm ms"
exit $status
