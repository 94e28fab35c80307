// The run's count of reported warnings (run-control integer entry 4).
//   KVWRN(run, "st", n)  set     KVWRN(run, "in", 1)  add     KVWRN(run, "hm", n)  read
// Any other action does nothing.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"

namespace kv {

void KVWRN(Run& run, Text action, int& count);
inline void KVWRN(Run& run, Text action, int&& count) { KVWRN(run, action, count); }

}  // namespace kv
