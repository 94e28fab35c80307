#!/usr/bin/env bash
# Builds PARVOSE8 and its benchmark and runs PARVOSE8 once on the full-size
# database (made for the run, then deleted), reporting its wall time against
# the I/O floor and its peak memory against its coefficient arrays.
#   bash bench/parvose8_full.sh [folder for the files]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j 6 --target parvose8 makedb parvose8_full >/dev/null
./build/bin/parvose8_full "${1:-/tmp}"
