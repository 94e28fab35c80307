// Consistency checks of internal quantities. The check code ("E 1 110": "E",
// the check type, the position) names the place of the check; on failure it
// is decoded into the status by DCDEV ("E--TYPE: 1  POSITION: 110").
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Checks first == second; on failure the note, and code decoded into the status.
void TSTEQI(Run& run, int first, int second, Text code, Status& st);

// Checks first <= second; on failure the note, and code decoded into the status.
void TSTLEI(Run& run, int first, int second, Text code, Status& st);

// Checks two texts equal; on failure the note, and code decoded into the status.
void TSTEQC(Run& run, Text first, Text second, Text code, Status& st);

// Spells the check code out into the status ("E--TYPE: 1  POSITION: 110").
void DCDEV(Text code, Status& st);

}  // namespace kv
