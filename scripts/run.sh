#!/usr/bin/env bash
# Builds the two programs and runs each on the bundled sample Command file,
# in build/run/<program>/ (each run writes its LOG file there).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tessarex parvose8 basedata
for p in tessarex parvose8; do
  echo "== $p"
  mkdir -p "build/run/$p"
  (cd "build/run/$p" && "$top/build/bin/$p" -cmf "$top/tools/sample/sample.cmf" </dev/null)
done
