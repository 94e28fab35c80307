// The model tables a test of TESSAREX's formulas needs: room for its sets,
// subsets, coefficients and subset maps, all sizes 0 until the test gives
// them.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/allocators.hpp"
#include "tests/support/files.hpp"

namespace kvtest {

inline void tessarex_tables(kv::Run& run, kv::Status& st) {
  kv::ALLST(run, 'p', 60, st);
  kv::ALLSS(run, 'p', 60, st);
  kv::ALLCS(run, 620, st);
  kv::ALLSSM(run, 'p', 64, st);
}

// The bits of a 4-byte real, so that -0 and +0 differ.
using support::bits;

}  // namespace kvtest
