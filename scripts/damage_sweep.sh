#!/usr/bin/env bash
# Runs both programs on damaged copies of the small database, one copy per
# seed (the damagedb tool), and counts the runs that end with the
# internal-error banner, a crash (an exit code other than 0 and 1) or a
# hang, and the failing runs whose report names no file or no header
# (unnamed); each such run's damage and last lines are listed. A run that
# a formula's arithmetic stops read no damaged record: the damage gave
# values the formula cannot take, and its report names the formula.
# Exit code 1 when any run is listed.
#   bash scripts/damage_sweep.sh [BUILD] [COPIES] [FIRST SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
copies=${2:-1000}
first=${3:-1}
jobs=${LAND_JOBS:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one() {
  local build=$1 work=$2 seed=$3
  local d="$work/$seed"
  mkdir -p "$d"
  local what
  what=$("$build/bin/damagedb" "$seed" "$build/data/small.har" "$d/base.har")
  for p in tessarex parvose8; do
    mkdir -p "$d/$p"
    sed -e 's|^file BASEDATA = .*|file BASEDATA = ../base.har;|' "tools/sample/$p.cmf" >"$d/$p/run.cmf"
    local code=0
    (cd "$d/$p" && timeout 20 "$build/bin/$p" -cmf run.cmf </dev/null >out.txt 2>&1) || code=$?
    local kind=""
    if [ "$code" -eq 124 ]; then
      kind=hang
    elif [ "$code" -ne 0 ] && [ "$code" -ne 1 ]; then
      kind="crash $code"
    elif grep -aq "A fatal error has occurred" "$d/$p/out.txt"; then
      kind=banner
    elif [ "$code" -eq 1 ] && ! grep -aqE "while (calculating|doing a) formula" "$d/$p/out.txt" &&
      ! { grep -aqE "\[File is '|on the file '" "$d/$p/out.txt" &&
        grep -aqE "[Hh]eader '" "$d/$p/out.txt"; }; then
      kind=unnamed
    fi
    if [ -n "$kind" ]; then
      echo "== $kind: $p seed $seed: $what"
      grep -aE "^ *[(](E|ERROR RETURN)" "$d/$p/out.txt" | head -n 3 | sed 's/^/   /'
    fi
  done
  rm -rf "$d"
}
export -f one

seq "$first" $((first + copies - 1)) | xargs -P "$jobs" -I{} bash -c 'one "$@"' _ "$build" "$work" {} \
  >"$work/report.txt"
cat "$work/report.txt"
echo "runs on $copies damaged copies: $(grep -c '^== banner' "$work/report.txt" || true) banners," \
  "$(grep -c '^== crash' "$work/report.txt" || true) crashes," \
  "$(grep -c '^== hang' "$work/report.txt" || true) hangs," \
  "$(grep -c '^== unnamed' "$work/report.txt" || true) unnamed"
! grep -q '^== ' "$work/report.txt"
