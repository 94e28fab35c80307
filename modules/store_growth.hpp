// Growth of the element store, the subset maps and the generic coefficient
// memories keeping what they hold.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Grows the store named by name ("MMEL", "DRCMEM", "DICMEM", "DRCMEMPS",
// "DICMEMPS", "DSSMP") to at least needed places, to the larger of needed and
// three halves of current; current must be the store's capacity variable.
void QGINCP(Run& run, int needed, int current, Text name, Status& st);

}  // namespace kv
