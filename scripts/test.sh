#!/usr/bin/env bash
# Installs what the build lacks, builds everything and runs the tests
# (JOBS=N sets the number of jobs, the machine's cores by default;
# MK_BUILD_TYPE the build type, RelWithDebInfo by default; MK_WERROR=ON makes
# a warning fail the build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${MK_BUILD_TYPE:-RelWithDebInfo}" \
  -DMK_WERROR="${MK_WERROR:-OFF}" >/dev/null
jobs=${JOBS:-$(nproc)}
cmake --build build -j "$jobs"
cd build && ctest --output-on-failure -j "$jobs" --timeout 300
