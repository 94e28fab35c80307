// At the end of a run with several subintervals or automatic accuracy, the
// components of the backsolved-variable list for which a convergence
// problem was found, each with its subinterval (QGWMVE).
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Reads MVSINT (QBCOL columns over the entries of the backsolved list,
// BVCNCP components each). Nothing is shown and the status is unchanged
// when no column has a problem; otherwise the warning status
// "W-Convergence problems". A column beyond the list is an internal error.
void QGWMVE(Run& run, Status& st);

}  // namespace kv
