// The Auxiliary Table file: the model tables read, array by array, into
// the modules RVINC1 and RVINC5 (and the complementarity table), after the
// tables have been created with the counts of the Auxiliary Statement file.
#pragma once

#include "frame/fixed_text.hpp"
#include "frame/run.hpp"
#include "frame/status.hpp"

namespace kv {

// The action list, coefficients, sets, subsets, logical files, READs,
// TRANSFERs and WRITEs. numfl: the number of logical files; ncsrig: the
// number of coefficient entries of the action list (both from the
// Auxiliary Statement file). dtxt gets the file's creation text and nucs
// the value of "NUCS". pgfa and pgfb are not used.
void QGRXT1(Run& run, int unit, Text caller, FixedStr<40>& dtxt, int pgfa, int pgfb, int numfl, int ncsrig,
            int& nucs, Status& st);

// Variables and equations (only when pgf2, the second program flag, is
// nonzero), then the complementarities. ncsmvc: the number of coefficient
// entries of the variables.
void QGRXT2(Run& run, int unit, Text caller, int pgf2, bool pgdsim, int ncsmvc, Status& st);

}  // namespace kv
