#!/usr/bin/env bash
# Builds both programs and their benchmark and runs PARVOSE8, then TESSAREX,
# on the full-size database (made once for both, then deleted), reporting
# each one's wall time against the fair floor, its formulas' time against
# their traffic limit, its peak memory against its coefficient arrays, and
# whether every file keeps its pinned bytes.
#   bash bench/parvose8_full.sh [build folder] [job count] [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
jobs="${2:-6}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target parvose8 tessarex makedb parvose8_full >/dev/null
bin="$(cd "$build" && pwd)/bin"
folder="${3:-/tmp}/full_size_db"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT
echo "making the full-size database ..."
"$bin/makedb" full "$folder/full.har"
status=0
for p in parvose8 tessarex; do
  "$bin/parvose8_full" "${3:-/tmp}" "$folder/full.har" "$p" || status=1
done
exit $status
