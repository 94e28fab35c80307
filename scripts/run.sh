#!/usr/bin/env bash
# Builds the two programs and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tessarex parvose8
for p in tessarex parvose8; do
  echo "== $p"
  ./build/bin/$p "$@"
done
