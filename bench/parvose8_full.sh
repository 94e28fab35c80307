#!/usr/bin/env bash
# Builds both programs and their benchmark and runs PARVOSE8, then TESSAREX,
# on the full-size database (made once for both, then deleted), reporting
# each one's wall time against the I/O floor and its peak memory against its
# coefficient arrays.
#   bash bench/parvose8_full.sh [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 6 --target parvose8 tessarex makedb parvose8_full >/dev/null
folder="${1:-/tmp}/full_size_db"
mkdir -p "$folder"
trap 'rm -rf "$folder"' EXIT
echo "making the full-size database ..."
./build/bin/makedb full "$folder/full.har"
for p in parvose8 tessarex; do
  ./build/bin/parvose8_full "${1:-/tmp}" "$folder/full.har" "$p"
done
