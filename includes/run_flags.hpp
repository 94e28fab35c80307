// What brackets a run: the run-file flags cleared before anything can open
// a file (QGIPFL), the range-check and assertion warning counters zeroed
// with their display limits (QGIRWA), and the closing warning that sums
// them up on the normal end of the run (QGERWA).
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Range-check warning counts of the run (failing initial, updated and
// extrapolated values) and how many of each are shown.
struct QGRGWN {
  int NRGWNI = 0;  // failing initial values, counted by the range checks
  int NRGWNU = 0;  // failing updated values
  int NRGWNE = 0;  // failing extrapolated values
  int MXRGWI = 5;  // shown at most, initial values
  int MXRGWU = 5;  // shown at most, updated values
  int MXRGWE = 5;  // shown at most, extrapolated values
};

void QGIPFL(Run& run);
void QGIRWA(Run& run, Status& st);
void QGERWA(Run& run, Status& st);

}  // namespace kv
