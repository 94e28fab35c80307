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
before=$(mktemp -d /tmp/repin.XXXXXX)
trap 'rm -rf "$before"' EXIT
# A build that stops (the writer refusing a change of the description or
# of a model's rows, a compiler error) says why, every fault the writer
# found with its file:line among it, and nothing is re-pinned.
if ! cmake --build "$build" -j "$jobs" >"$before/build.log" 2>&1; then
  echo "repin: the build stopped, nothing was re-pinned:" >&2
  grep -v '^\[[0-9]*/[0-9]*\] ' "$before/build.log" >&2 || true
  exit 1
fi
rm -f "$before/build.log"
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
