// Range checks of coefficient values: a range-check statement record
// (kind "cv") read on every pass, tested when due (QGPCUV), each value
// compared with the bound and the failures counted, shown and turned into a
// warning status or a refusal (QGCUV).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The statement routine's cells that the range checks read.
struct RangeSettings {
  int pass = 1;         // pass number (0 the preliminary pass)
  int subinterval = 1;  // subintervals begun
  int solution = 1;     // multi-step solution within the subinterval
  bool autacc = false;  // automatic accuracy
  bool postsim3 = false;
  double sublen = 1.0;  // current subinterval length
  float minsub = 0.0f;  // minimum subinterval length
  char minsfl = 'c';    // at the minimum: "c" continue, "s" stop
  char rtestu = 'w';    // range test of updated values: "b", "u", "e", "w", "n"
  char rtesti = 'w';    // range test of initial values: "y", "n", "w"
};

// One range-check statement from the unit (caller "qg" reads the tag "cv"
// first). values: for "qg" the coefficient's own array of nvalues values,
// for "rv" the generic real memory. warn (the run's in-range flag) is
// cleared by a failure that is not only a warning; acceptable tells a
// solver whether the values may stand.
void QGPCUV(Run& run, Text caller, int unit, int64_t nvalues, const float* values,
            const RangeSettings& rs, int& warn, int& acceptable, Status& st);

// Tests every value of the coefficient (extents ext, first index fastest)
// with op ("GE", "GT", "LE", "LT") and the bound text; when: "s" initial,
// "u" updated, "e" extrapolated values.
void QGCUV(Run& run, Text op, Text bound, Text name, int csno, char when, const int ext[7],
           const float* values, const RangeSettings& rs, int& warn, int& acceptable, Status& st);

}  // namespace kv
