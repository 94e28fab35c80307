/*
 * Runs a formula held as engine data inside the formula frame: the frame decides whether the
 * routine starts, the engine's loops work directly on the arrays of TESSAREX_C1, and the frame
 * then closes the routine. The same formula can also be walked without running it, to list its
 * subset chains.
 */
#include "models/tessarex/engine_formulas.hpp"

#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/formula_chains.hpp"
#include "models/model_kit.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex::engine {

void chains_of(const formula::Formula& f, std::vector<ExportedChain>& out) {
  // Here c is a coefficient number from 1, while d counts dimensions from 0.
  const auto set_of = [](int c, int d) { return coefficient(c).sets[static_cast<size_t>(d)]; };
  formula_chains(f, set_of, &mapping_codomain<desc::kMappings>, out);
}

bool loops_of(Run& run, const formula::Formula& f) {
  TESSAREX_C1& c1 = run.mod<TESSAREX_C1>();
  const formula::Store store{c1.R.data(), c1.I.data(), kNumCoefficients};
  return formula::run_loops(run, store, f);
}

void run_row(Run& run, const FormulaRow& row, const formula::Formula& f, char doig, Status& st) {
  const std::string name = routine_name(row.routine);
  const FormulaCall call{name, coefficient(row.writes).name, doig};
  // When the frame declines to start, neither the loops nor formula_ends run.
  if (!formula_starts(run, call, st)) return;
  if (!loops_of(run, f)) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace kv::tessarex::engine
