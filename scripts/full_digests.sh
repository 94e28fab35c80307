#!/usr/bin/env bash
# The full-size database's pinned bytes: makes the database once, runs each
# program on it once and compares every output file, the Display file and
# the coefficient-values file with the digests bench/parvose8_full.sh pins,
# without the benchmark's timings. Exits with 1 when a file changed or a run
# failed. Its files are made in a folder of its own in /tmp (where the pins
# hold), removed at the end.
#   bash scripts/full_digests.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target parvose8 tessarex makedb parvose8_full >/dev/null
bin="$(cd "$build" && pwd)/bin"
folder=$(mktemp -d /tmp/full_digests.XXXXXX)
trap 'rm -rf "$folder"' EXIT
trap 'exit 1' INT TERM
echo "making the full-size database ..."
"$bin/makedb" full "$folder/full.har" >/dev/null
status=0
for p in parvose8 tessarex; do
  MK_BENCH_DIGESTS=1 "$bin/parvose8_full" /tmp "$folder/full.har" "$p" || status=1
done
exit $status
