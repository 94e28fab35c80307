#!/usr/bin/env bash
# Re-pins what a change meant to move: runs the tests with
# MK_UPDATE_FIXTURES set, so that every pinned value (tests/pins/*.txt) and
# every expected transcript (tests/models/fixtures/) is written as the
# build now makes it, then runs them again as CI does and prints what moved,
# pin by pin, for a person to read and commit. CI never runs it: a pin is
# only ever remade on purpose.
#   bash scripts/repin.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${JOBS:-$(nproc)}
kept=(tests/pins tests/models/fixtures)
cmake --build "$build" -j "$jobs" >/dev/null
before=$(mktemp -d /tmp/repin.XXXXXX)
trap 'rm -rf "$before"' EXIT
cp -a tests/pins tests/models/fixtures "$before/"
echo "re-pinning ..."
MK_UPDATE_FIXTURES=1 ctest --test-dir "$build" -j "$jobs" -E '^DescriptionExperiment' \
  --timeout 600 >/dev/null || true
echo "checking ..."
status=0
ctest --test-dir "$build" -j "$jobs" -E '^DescriptionExperiment' --timeout 600 \
  --output-on-failure | tail -n 20 || status=1
echo
echo "what moved:"
bash scripts/pins_moved.sh "$before/pins" tests/pins
for f in tests/models/fixtures/*; do
  if ! cmp -s "$before/fixtures/$(basename "$f")" "$f"; then
    echo "  $f:"
    diff -u "$before/fixtures/$(basename "$f")" "$f" | sed 1,2d || true
  fi
done
echo
echo "read it, then commit ${kept[*]} with the change that moved them"
exit $status
