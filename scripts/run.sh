#!/usr/bin/env bash
# Builds the two programs and runs each on its sample Command file
# (tools/sample/<program>.cmf when there is one, else sample.cmf), in
# build/run/<program>/ (each run writes its LOG file and outputs there).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tessarex parvose8 basedata
for p in tessarex parvose8; do
  echo "== $p"
  mkdir -p "build/run/$p"
  cmf="$top/tools/sample/$p.cmf"
  [ -f "$cmf" ] || cmf="$top/tools/sample/sample.cmf"
  rm -f "build/run/$p"/*.har "build/run/$p"/*.cvl
  (cd "build/run/$p" && "$top/build/bin/$p" -cmf "$cmf" </dev/null)
done
