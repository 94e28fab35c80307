/*
 * Joins the model's tables to the shared program frame, once for running and once for export. A
 * run goes from the program object's list of lambdas through run_routine to run_statement_routine,
 * which is handed the step model with its callbacks for steps, formulas and set names. The export
 * walks the same routine steps and formula rows and gathers them into one value. Routine numbers
 * count from 1, the arrays behind them from 0. The step model, routine names, program and exports
 * are function-local statics, built at first use and then kept.
 */
#include "models/tessarex/model_program.hpp"

#include <array>
#include <set>
#include <string>
#include <utility>

#include "models/formula_chains.hpp"
#include "models/made_rows.hpp"
#include "models/model_kit.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/formulas_accounts.hpp"
#include "models/tessarex/formulas_rates.hpp"
#include "models/tessarex/formulas_structure.hpp"
#include "models/tessarex/formulas_trade_disposition.hpp"
#include "models/tessarex/model_sets.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "models/tessarex/slice_families.hpp"
#include "models/tessarex/statement_steps.hpp"
#include "program/statement_steps.hpp"

namespace kv::tessarex {

namespace {

// The sets whose names the program holds itself.
std::string_view held_set_name(int s) {
  switch (s) {
    case set::TRAD_COMM:
      return "TRAD_COMM";
    case set::MCOM:
      return "MCOM";
    case set::DCOM:
      return "DCOM";
    default:
      // An empty name means the program holds none for this set; build() leaves such sets out of
      // held_set_names.
      return {};
  }
}

// False leaves f as it was: either routine r has no row, or the row's written coefficient lies
// outside 1..kNumCoefficients and must not be looked up.
bool formula_of(int r, StepFormula& f) {
  const FormulaRow* row = formula_row(r);
  if (row == nullptr || row->writes < 1 || row->writes > kNumCoefficients) return false;
  f = {row->statement, coefficient(row->writes).name};
  return true;
}

const StepModel& step_model() {
  static const StepModel m = step_model_of<Store, &coefficient, desc::kMappings, desc::kFamilies>(
      {&routine_steps, &formula_of, &run_formula, &held_set_name});
  return m;
}

// Routine m's name: that of its routine line in the description.
std::string routine_label(int m) {
  return std::string(desc::kRoutines[static_cast<size_t>(m - 1)].name);
}

// The pack expands to one lambda per routine in ascending order: M = 0 runs routine 1, so list
// position and routine number differ by one.
template <size_t... M>
std::vector<StatementRoutine> routines(std::index_sequence<M...>) {
  return {[](Run& run, Status& st) { run_routine(run, static_cast<int>(M) + 1, st); }...};
}

ModelExports build() {
  ModelExports e;
  e.model = "tessarex";
  // A dimension without a set (the single values) is no argument of the
  // coefficient in the description.
  for (const CoefShape& c : coefficient_table()) {
    ExportedCoefficient x{std::string(c.name), c.type, {}};
    // Dropping a dimension closes the gap: sets {4, 0, 7} with nargs 3 are exported as {4, 7}.
    for (int k = 0; k < c.nargs; ++k)
      if (c.sets[static_cast<size_t>(k)] != 0) x.sets.push_back(c.sets[static_cast<size_t>(k)]);
    e.coefficients.push_back(std::move(x));
  }
  // The formulas the statement routines carry out, at their statements.
  std::set<int> called;
  for (int m = 1; m <= kNumRoutines; ++m) {
    ExportedRoutine r;
    r.name = routine_label(m);
    for (const Step& s : routine_steps(m)) {
      ExportedCall c{s.kind, s.a, s.b};
      if (s.kind == StepKind::Formula) {
        const FormulaRow* row = formula_row(s.a);
        // A formula step without a row is still exported as a call, with number 0.
        c.number = row != nullptr ? row->statement : 0;
        called.insert(s.a);
      }
      if (s.kind == StepKind::Check) c.set = mapping_codomain<desc::kMappings>(s.a);
      r.calls.push_back(c);
    }
    e.routines.push_back(std::move(r));
  }
  // Rows come out in table order, and a formula called from several steps appears once, since
  // called is a set.
  for (const FormulaRow& f : formula_table())
    if (called.count(f.routine) != 0)
      e.formulas.push_back({f.statement, routine_name(f.routine), f.writes, f.reads,
                            row_place(f.list, f.entry), f.divides});
  // These rows have no statement or routine to refer to, so they carry 0 and an empty name.
  for (const FormulaRow& f : formula_rows_beyond_description())
    e.formulas.push_back({0, "", f.writes, f.reads, row_place(f.list, f.entry)});
  for (int s = 1; s <= kNumSets; ++s)
    if (!held_set_name(s).empty()) e.held_set_names.push_back({s, std::string(held_set_name(s))});
  // The chains of subsets of every group, each as its formulas, slice
  // families and base copies apply them.
  for (auto* group : {&national_accounts_chains, &subset_chains_trade_disposition,
                      &subset_chains_structure, &subset_chains_rates})
    for (const ExportedChain& c : group()) add_chain(e.chains, c.member, c.top, c.subsets);
  for (const SliceFamily& f : slice_families()) slice_chains(f, e.chains);
  for (const SliceFamily& f : slice_families())
    e.families.push_back({std::string(f.name()), f.source, f.temp, f.slice(1), f.first, f.last,
                          f.ends_with_temporary, f.begins_with_sum});
  return e;
}

}  // namespace

void run_routine(Run& run, int m, Status& st) {
  static const std::array<std::string, kNumRoutines> names = [] {
    std::array<std::string, kNumRoutines> n;
    for (int k = 1; k <= kNumRoutines; ++k) n[static_cast<size_t>(k - 1)] = routine_label(k);
    return n;
  }();
  // A number out of range returns with st untouched; the check must precede the m - 1 index below.
  if (m < 1 || m > kNumRoutines) return;
  run_statement_routine(run, step_model(), m, names[static_cast<size_t>(m - 1)], st);
}

const ModelProgram& model_program() {
  static const ModelProgram p{"TESSAREX",
                              "<TESSAREX 23-MAR-2007 (a QORDA-generated program)>",
                              routines(std::make_index_sequence<kNumRoutines>{}),
                              install_copy_procedures,
                              SSDAAC,
                              SSALAC};
  return p;
}

const ModelExports& model_exports() {
  static const ModelExports e = build();
  return e;
}

}  // namespace kv::tessarex
