// Consistency checks of internal quantities. The check code ("E 1 110": "E",
// the check type, the position) names the place of the check; on failure it
// is decoded into the status by DCDEV ("E--TYPE: 1  POSITION: 110").
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

void TSTEQI(Run& run, int first, int second, Text code, Status& st);
void TSTLEI(Run& run, int first, int second, Text code, Status& st);
void TSTEQC(Run& run, Text first, Text second, Text code, Status& st);
void DCDEV(Text code, Status& st);

}  // namespace kv
