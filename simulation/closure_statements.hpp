// Whether the Command file defines a closure, gives shocks, and gives any
// shock in levels terms (QGCLOS). The statement store is left as found:
// every statement the search takes is given back.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// closure: an "exogenous", "endogenous", "modify", "rest", "swap", "use" or
// "take" statement; without one the shocks are not looked at (all three
// 0). shock: a "shock" or "ashock" statement, or one of levels. levels: a
// "final_level", "change" or "percent_change" statement, or a "shock"
// statement holding "rate%" (letter case ignored).
void QGCLOS(Run& run, KVCM& cm, int& closure, int& shock, int& levels, Status& st);

}  // namespace kv
