#!/usr/bin/env bash
# Builds both programs and their benchmarks and runs PARVOSE8, then TESSAREX,
# on the full-size database (made once for both, then deleted), reporting
# each one's wall time against the fair floor, its formulas' time against
# their traffic limit, its peak memory against its coefficient arrays, and
# whether every file keeps its pinned bytes; then the header-array round
# trip, the listing of TESSAREX's coefficient-values file against one read
# of it, and the small runs of both programs against their floor. Exits
# with 1 when a file's pinned bytes changed or a run failed. Its files are
# made in folders of its own in the folder for the files (/tmp by default),
# removed at the end, so that two runs at once never meet.
#   bash bench/parvose8_full.sh [build folder] [job count] [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${2:-6}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target parvose8 tessarex makedb parvose8_full run_floor ha_roundtrip >/dev/null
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
echo "header-array round trip (100 MiB):"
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
  echo "makedb --list of TESSAREX's CVL file ($(($(stat -c %s "$cvl") / 1048576)) MiB): best $lb ms, median $lm ms;" \
    "one read of it: best $rb ms, median $rm_ ms; best/best $(ratio "$lb" "$rb")," \
    "median/median $(ratio "$lm" "$rm_") (target at most 2)"
else
  echo "makedb --list: TESSAREX's CVL file was not kept"
  status=1
fi

echo
# Small runs: each program on the small database, over its earlier outputs,
# and its floor (run_floor: the database read once, the same files of the
# same sizes written through temporary names and renames, over its earlier
# ones), by turns.
small="$folder/small_runs"
mkdir -p "$small/p" "$small/t" "$small/pf" "$small/tf"
"$bin/makedb" small "$small/small.har" >/dev/null
sed "s#\.\./\.\./data/small\.har#$small/small.har#" tools/sample/parvose8.cmf >"$small/p/run.cmf"
sed "s#\.\./\.\./data/small\.har#$small/small.har#" tools/sample/tessarex.cmf >"$small/t/run.cmf"
# The floor's arguments for the files a small run in folder $1 leaves,
# written into folder $2.
floor_files() {
  local f
  for f in "$1"/*; do
    [ "$(basename "$f")" = run.cmf ] && continue
    printf '%s %s\n' "$2/$(basename "$f")" "$(stat -c %s "$f")"
  done
}
(cd "$small/p" && "$bin/parvose8" -cmf run.cmf >/dev/null) || status=1
(cd "$small/t" && "$bin/tessarex" -cmf run.cmf >/dev/null) || status=1
read -r -a pfiles <<<"$(floor_files "$small/p" "$small/pf" | tr '\n' ' ')"
read -r -a tfiles <<<"$(floor_files "$small/t" "$small/tf" | tr '\n' ' ')"
pt=() tt=() pf=() tf=()
load0=$(cut -d' ' -f1 /proc/loadavg)
for _ in $(seq 20); do
  pt+=("$(cd "$small/p" && usecs "$bin/parvose8" -cmf run.cmf)") || status=1
  pf+=("$(usecs "$bin/run_floor" "$small/small.har" 0 "${pfiles[@]}")") || status=1
  tt+=("$(cd "$small/t" && usecs "$bin/tessarex" -cmf run.cmf)") || status=1
  tf+=("$(usecs "$bin/run_floor" "$small/small.har" 0 "${tfiles[@]}")") || status=1
done
load1=$(cut -d' ' -f1 /proc/loadavg)
read -r pb pm < <(printf '%s\n' "${pt[@]}" | best_median)
read -r tb tm < <(printf '%s\n' "${tt[@]}" | best_median)
read -r pfb pfm < <(printf '%s\n' "${pf[@]}" | best_median)
read -r tfb tfm < <(printf '%s\n' "${tf[@]}" | best_median)
echo "small runs, 20 of each and of its floor by turns (load $load0 to $load1; target at most 2 times the floor):"
echo "  PARVOSE8 best $pb ms, median $pm ms; floor best $pfb ms, median $pfm ms:" \
  "best/best $(ratio "$pb" "$pfb"), median/median $(ratio "$pm" "$pfm")"
echo "  TESSAREX best $tb ms, median $tm ms; floor best $tfb ms, median $tfm ms:" \
  "best/best $(ratio "$tb" "$tfb"), median/median $(ratio "$tm" "$tfm")"
exit $status
