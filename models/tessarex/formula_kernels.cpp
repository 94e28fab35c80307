/*
 * Sends a formula routine by number to its row's kernel, and supplies the kernel for the slice
 * families. That kernel finds its family member from the routine number, then keeps the frame's
 * order of start, loops and end; a failed lookup or index ends in an internal error instead.
 */
#include "models/tessarex/formula_kernels.hpp"

#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/formula_frame.hpp"
#include "models/routine_names.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "models/tessarex/slice_families.hpp"

namespace kv::tessarex {

std::string routine_name(int routine) { return formula_routine_name(routine); }

ZeroDivide zero_divide_of(Run& run, int routine) {
  QGPROGM& m = run.mod<QGPROGM>();
  // A number outside the description returns an empty result and leaves the program's defaults as
  // they were.
  if (routine < 1 || routine > desc::kNumFormulas) return {};
  const desc::Formula& f = desc::kFormulas[static_cast<size_t>(routine - 1)];
  if (m.POSTSIMPASS != 2 && m.POSTSIMPASS != 3) {
    // Only a default that is on overwrites its slot; the other slot keeps its earlier value, which
    // is still returned, with its flag off.
    if (f.zero.on) m.ZERODIVDEF[0] = f.zero.value;
    if (f.nonzero.on) m.ZERODIVDEF[1] = f.nonzero.value;
  }
  return {f.zero.on, m.ZERODIVDEF[0], f.nonzero.on, m.ZERODIVDEF[1]};
}

void run_formula(Run& run, int routine, char doig, Status& st) {
  const FormulaRow* row = formula_row(routine);
  if (row == nullptr) {
    Trace tr(run, routine_name(routine), st);
    return tr.internal("E-Unexpected formula routine");
  }
  row->kernel(run, *row, doig, st);
}

namespace {

// The kernel of the slice families' temporary and slice routines.
void slice_kernel(Run& run, const FormulaRow& row, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const std::optional<SliceMember> m = slice_member(row.routine);
  if (!m) {
    Trace tr(run, name, st);
    return tr.internal("E-Unexpected formula routine");
  }
  const FormulaCall call{name, coefficient(m->target()).name, doig};
  if (!formula_starts(run, call, st)) return;
  if (!slice_loops(run, *m)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace

// The rows are made here because slice_kernel is local to this source.
std::vector<FormulaRow> slice_formula_rows() { return family_rows(&slice_kernel); }

}  // namespace kv::tessarex
