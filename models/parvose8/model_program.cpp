#include "models/parvose8/model_program.hpp"

#include <algorithm>

#include "models/formula_chains.hpp"
#include "models/made_rows.hpp"
#include "models/model_kit.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/formula_kernels.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"
#include "models/parvose8/statement_routines.hpp"

namespace kv::parvose8 {

const ModelProgram& model_program() {
  static const ModelProgram m{"PARVOSE8", "<PARVOSE8 23-MAR-2007 (a QORDA-generated program)>",
                              statement_routines(), install_copy_procedures};
  return m;
}

namespace {

// The set of coefficient c's argument d (0 first).
int arg_set(int c, int d) { return coefficient(c).sets[static_cast<size_t>(d)]; }

// The chains of an engine formula's indices: the set of each variable taken
// to the set of the argument it indexes (a mapping's domain must be the
// variable's set, and the subsets lead from its codomain).
void engine_chains(ModelExports& e, const FormulaDef& f) {
  formula_chains(*f.engine, &arg_set, &mapping_codomain<desc::kMappings>, e.chains);
}

ModelExports build() {
  ModelExports e;
  e.model = "parvose8";
  for (const CoefShape& c : coefficient_table())
    e.coefficients.push_back(
        {std::string(c.name), c.type, std::vector<int>(c.sets.begin(), c.sets.begin() + c.nargs)});
  for (const FormulaDef& f : formula_table())
    e.formulas.push_back({f.statement, routine_name(f.routine), f.target, formula_reads(f),
                          row_place(f.list, f.entry)});
  for (int m = 1; m <= kNumRoutines; ++m) {
    ExportedRoutine r;
    r.name = std::string(desc::kRoutines[static_cast<size_t>(m - 1)].name);
    for (const Step& s : routine_steps(m)) {
      ExportedCall c{s.kind, s.a, s.b};
      if (s.kind == StepKind::Formula) c.number = formula(s.a).statement;
      if (s.kind == StepKind::Check) c.set = mapping_codomain<desc::kMappings>(s.a);
      r.calls.push_back(c);
    }
    e.routines.push_back(std::move(r));
  }
  for (int s = 1; s <= kNumSets; ++s)
    if (!held_set_name(s).empty()) e.held_set_names.push_back({s, std::string(held_set_name(s))});
  // Every chain of subsets the formulas apply, and every index they take
  // directly or through a mapping.
  for (const FormulaDef& f : formula_table())
    if (f.kernel == Kernel::Engine) engine_chains(e, f);
  // The single-region matrices' chains, as their slice pair takes them.
  slice_pair_chains(slice_pair(), &arg_set, e.chains);
  // The single-region matrices: slices of ASAM made through SAM_T.
  const desc::Family& slices = desc::kFamilies[static_cast<size_t>(family::SAM - 1)];
  e.families.push_back(
      {"SAM", coef::ASAM, coef::SAM_T, slices.slices[0].coefficient, 1, slices.count});
  for (int matrix : {coef::ASAM, coef::SAM}) {
    const int top = coefficient(matrix).sets[0];
    for (const FormulaDef& f : formula_table()) {
      if (f.target != matrix) continue;
      std::vector<int> members;
      if (f.kernel == Kernel::Zero) members = {set::MCOM};
      if (f.kernel == Kernel::Block)
        members = {coefficient(f.source).sets[0], coefficient(f.source).sets[1]};
      for (int member : members) {
        add_chain(e.chains, member, top, account_chain(matrix, member));
      }
    }
  }
  return e;
}

}  // namespace

const ModelExports& model_exports() {
  static const ModelExports e = build();
  return e;
}

}  // namespace kv::parvose8
