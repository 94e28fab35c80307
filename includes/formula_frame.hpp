// The frame every formula routine of a generated program runs its loops in:
// the arithmetic check before the loops, the return when the statement is
// not carried out on this pass, the loops, then either the report of a
// fault the formula's own tests found or the arithmetic check after the
// loops. Formulas with zero-divide defaults count the divisions that took
// a default and have them reported when the echo is on.
//
//   FormulaOutcome out;
//   formula_frame(run, {"S00001", "VIAM", doig}, out, [&] { ...loops... }, st);
//
// The context texts of the checks name the coefficient:
// " before calculating formula for coefficient \"VIAM\"" and
// " while calculating formula for coefficient \"VIAM\"".
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct FormulaCall {
  Text routine;      // the routine's own name for the error-return trace ("S00001")
  Text coefficient;  // the coefficient the formula writes
  char doig = 'y';   // the statement's entry of the action list for this pass
};

// Zero-divide defaults of a formula: zero divided by zero gives zz, a
// nonzero divided by zero gives nz; a kind without a default is a fault.
struct ZeroDivide {
  bool zz_default = false;
  float zz = 0.0f;
  bool nz_default = false;
  float nz = 0.0f;
};

// What the loops leave for the frame: the fault code of the formula's own
// tests (0 none; the codes QGIER knows) and the divisions that took a
// default.
struct FormulaOutcome {
  int ier = 0;
  int nzz = 0;  // zero divided by zero
  int nnz = 0;  // nonzero divided by zero
};

// The formula routines of the run: each start is counted (`started`), and
// `running` says whether the last one started has its loops under way (from
// a start that returned true to its end).
struct FMFRAME {
  uint64_t started = 0;
  bool running = false;
};

// The frame's two halves; formula_frame runs body between them.
// formula_starts returns false when the loops are not to run.
bool formula_starts(Run& run, const FormulaCall& f, Status& st);
void formula_ends(Run& run, const FormulaCall& f, const ZeroDivide* zd, const FormulaOutcome& out,
                  Status& st);

template <class Body>
void formula_frame(Run& run, const FormulaCall& f, const ZeroDivide* zd, FormulaOutcome& out,
                   Body&& body, Status& st) {
  out = FormulaOutcome{};
  if (!formula_starts(run, f, st)) return;
  body();
  formula_ends(run, f, zd, out, st);
}

// A watch on the formulas' loops, for benchmarks: begin is called as a
// formula's loops are about to run, end as the frame takes over after them
// (a normal run has none).
struct FormulaWatch {
  virtual ~FormulaWatch() = default;
  virtual void begin(Run& run, const FormulaCall& f) = 0;
  virtual void end(Run& run, const FormulaCall& f) = 0;
};
// The watch of the process (nullptr: none).
void watch_formulas(FormulaWatch* w);

// Before a pass of formulas: where a coefficient array of the run is big
// enough that the formulas over it will be shared among threads, the
// threads are started now, on a thread of their own, so that they are
// ready by the first shared formula (a run with small arrays starts none).
void formula_threads_ahead(Run& run);

// A division in a formula with zero-divide defaults: num / den, or the
// default when den is zero (counted), or 0 with a fault code when the kind
// has no default (3 zero by zero, 4 nonzero by zero; the first fault
// stays). The quotient is formed in extended precision.
long double divide(long double num, long double den, const ZeroDivide& zd, FormulaOutcome& out);

}  // namespace kv
