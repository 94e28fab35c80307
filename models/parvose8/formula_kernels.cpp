#include "models/parvose8/formula_kernels.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>
#include <vector>

#include "frame/trace.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_frame.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/model_sets.hpp"
#include "modules/set_tables.hpp"

static_assert(LDBL_MANT_DIG == 64, "values are combined in extended precision");

namespace kv::parvose8 {

namespace {

// ---- Block ----

formula::Store store_of(Run& run) {
  PARVOSE8_C1& c1 = run.mod<PARVOSE8_C1>();
  return {c1.R.data(), c1.I.data(), kNumCoefficients};
}

// Loop variable v's index through the chain of subsets by which the
// matrix's accounts hold member set m; false where the chain is empty or
// too long.
bool account_ix(int matrix, int member, int var, formula::Ix& ix) {
  const std::vector<int>& chain = account_chain(matrix, member);
  if (chain.empty() || chain.size() > static_cast<size_t>(formula::kMaxSubs)) return false;
  ix = {var, 0, 0, {}};
  std::copy(chain.begin(), chain.end(), ix.sub.begin());
  return true;
}

// The zero rows: the rows of MCOM, in every column and region, become
// +0.0. The block: the source's elements, unchanged, at the positions in
// the matrix's accounts of its first two sets:
//   M(p(x), q(y), r) = X(x, y, r)   over the regions, then y, then x.
bool block(Run& run, const FormulaDef& d) {
  formula::Formula f;
  f.nloops = 3;
  const int rows = d.kernel == Kernel::Zero ? set::MCOM : coefficient(d.source).sets[0];
  const int cols =
      d.kernel == Kernel::Zero ? coefficient(d.target).sets[1] : coefficient(d.source).sets[1];
  f.loops = {set::REG, cols, rows};
  f.target = {d.target, 3, {}};
  if (!account_ix(d.target, rows, 2, f.target.ix[0])) return false;
  if (d.kernel == Kernel::Zero)
    f.target.ix[1] = {1, 0, 0, {}};
  else if (!account_ix(d.target, cols, 1, f.target.ix[1]))
    return false;
  f.target.ix[2] = {0, 0, 0, {}};
  if (d.kernel == Kernel::Block) {
    formula::Term t;
    t.e = {d.source,
           3,
           {formula::Ix{2, 0, 0, {}}, formula::Ix{1, 0, 0, {}}, formula::Ix{0, 0, 0, {}}}};
    f.terms = {t};
  }
  return formula::run_loops(run, store_of(run), f);
}

}  // namespace

// ---- Slice pairs ----

// SAM_t(i, j, q) = ASAM(i, j, P_1(q)) + 0.0 for q = n, +0.0 elsewhere, and
// SAMnn(i, j) the sum of SAM_t(i, j, q) over the slice set.
const formula::SlicePair& slice_pair() {
  static const formula::SlicePair p = [] {
    formula::SlicePair q;
    q.work = coef::SAM_T;
    q.rank = 3;
    q.sets = {set::ASAMACC, set::ASAMACC, set::SLICE};
    q.rdim = 2;
    q.source = {coef::ASAM,
                3,
                {formula::Ix{0, 0, 0, {}}, formula::Ix{1, 0, 0, {}},
                 formula::Ix{2, 0, 0, {subset::SLICE_REG_in_REG}}}};
    return q;
  }();
  return p;
}

void run_formula(Run& run, int routine, char doig, Status& st) {
  // The frame names the routine in the trace; so does an internal fault.
  const std::string name = routine_name(routine);
  if (routine < 1 || routine > kNumFormulas || formula(routine).routine != routine) {
    Trace tr(run, name, st);
    return tr.internal("E-Unexpected formula routine");
  }
  const FormulaDef& d = formula(routine);
  const FormulaCall call{name, coefficient(d.target).name, doig};
  if (!formula_starts(run, call, st)) return;
  bool ok = false;
  switch (d.kernel) {
    case Kernel::Engine:
      ok = formula::run_loops(run, store_of(run), *d.engine);
      break;
    case Kernel::Zero:
    case Kernel::Block:
      ok = block(run, d);
      break;
    case Kernel::SliceT:
      ok = formula::slice_temporary(run, store_of(run), slice_pair(), d.slice);
      break;
    case Kernel::SliceSum:
      ok = formula::slice_sum(run, store_of(run), slice_pair(), d.target);
      break;
  }
  if (!ok) {
    Trace tr(run, name, st);
    return tr.internal("E-Formula index outside its array");
  }
  formula_ends(run, call, nullptr, FormulaOutcome{}, st);
}

}  // namespace kv::parvose8
