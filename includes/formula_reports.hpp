// Reports of the formula routines: an arithmetic fault found by a formula's
// own tests (QGIER, which always leaves an error status) and the counts of
// divisions that took a zero-divide default (QBEDZ, informative only).
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// igtype: the action type ("fm", "eq", "bs", "ud" or blank; trailing
// blanks ignored); ier: the fault code. st always ends with an error: the
// code's own text, or "E-Unexpected IGTYPE" / "E-Unexpected IER".
void QGIER(Run& run, Text igtype, int ier, Status& st);

// Zero divided by zero (nzz times, default dzz) and nonzero divided by zero
// (nnz times, default dnz); action type as for QGIER. st changes only when
// a message cannot be written.
void QBEDZ(Run& run, int nzz, float dzz, int nnz, float dnz, Text igtype, Status& st);

// What a formula routine does after its loops, before its closing
// arithmetic check: a fault found by its own tests (ier nonzero) is reported
// with QGIER and the routine's trace line, the status ending the run;
// otherwise, when the echo of statements is on, the counts of divisions
// that took the run's zero-divide defaults are reported.
void formula_end(Run& run, Text routine, int ier, int nzz, int nnz, Status& st);

}  // namespace kv
