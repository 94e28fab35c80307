/*
 * Joins the slice families of four groups into one table and derives two views of it: the formula
 * rows, and a lookup from a routine number back to the member it carries out. Both views take the
 * same members, those that their row holds and that have a routine number other than 0, so a
 * kernel given a row's routine can find its member. The lookup's members point into the joined
 * table.
 */
#include "models/tessarex/slice_families.hpp"

#include <algorithm>

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

std::vector<SliceFamily> slice_families_accounts() {
  using namespace coef;
  // For CURACCT, from = {1, 2, 0} makes X_t(kind, region, part) read CURRENTACCT(region, part,
  // kind); the region comes from dimension rdim = 1, so it passes through the subset. GDPCOMP
  // needs no such step, hence subset 0.
  return {
      // GDPCOMP is held over the slice set itself.
      {.family = family::GDPCOMP,
       .source = GDPCOMP,
       .temp = GDPCOMP_t,
       .first = 1,
       .last = 20,
       .rdim = 0,
       .from = {0, 1},
       .subset = 0},
      // CAPITALACCT(region, entry) and CURRENTACCT(region, part, kind) are
      // held over all regions; CURACCT_t is (kind, region, part).
      {.family = family::CAPACCT,
       .source = CAPITALACCT,
       .temp = CAPACCT_t,
       .first = 1,
       .last = 20,
       .rdim = 0,
       .from = {0, 1},
       .subset = subset::SLICE_REG_in_REG},
      {.family = family::CURACCT,
       .source = CURRENTACCT,
       .temp = CURACCT_t,
       .first = 1,
       .last = 14,
       .rdim = 1,
       .from = {1, 2, 0},
       .subset = subset::SLICE_REG_in_REG},
  };
}

const std::vector<SliceFamily>& slice_families() {
  // Built once, on the first call. Its elements must stay where they are, since slice_member keeps
  // pointers to them and slice_loops turns such a pointer into an index.
  static const std::vector<SliceFamily> all = [] {
    std::vector<SliceFamily> v;
    for (auto* group : {&slice_families_accounts, &slice_families_trade_disposition,
                        &slice_families_structure, &slice_families_rates}) {
      std::vector<SliceFamily> g = group();
      v.insert(v.end(), g.begin(), g.end());
    }
    return v;
  }();
  return all;
}

std::vector<FormulaRow> family_rows(FormulaKernel kernel) {
  // A member without its FORMULA in the description has no routine: the
  // writer refuses the family at its line.
  std::vector<FormulaRow> rows;
  size_t most = 0;
  // An upper bound of two rows per slice: slices 1 to 14 count 28, even if some are skipped below.
  // The max stops a negative count from wrapping to a huge size.
  for (const SliceFamily& f : slice_families())
    most += 2 * static_cast<size_t>(std::max(0, f.last - f.first + 1));
  rows.reserve(most);
  for (const SliceFamily& f : slice_families())
    for (int n = f.first; n <= f.last; ++n)
      for (bool temporary : {true, false}) {
        if (!f.holds(n, temporary)) continue;
        const SliceMember m{&f, n, temporary};
        if (m.routine() == 0) continue;
        rows.push_back({m.routine(), m.statement(), m.target(), {m.reads()}, kernel, 0});
      }
  return rows;
}

std::optional<SliceMember> slice_member(int routine) {
  static const std::vector<SliceMember> by_routine = [] {
    // One entry more than there are formulas, so that a routine number is its own index; entries
    // without a member keep a null family.
    std::vector<SliceMember> v(static_cast<size_t>(desc::kNumFormulas) + 1);
    for (const SliceFamily& f : slice_families())
      for (int n = f.first; n <= f.last; ++n)
        for (bool temporary : {true, false}) {
          const SliceMember m{&f, n, temporary};
          if (f.holds(n, temporary) && m.routine() != 0) v[static_cast<size_t>(m.routine())] = m;
        }
    return v;
  }();
  if (routine < 1 || routine > desc::kNumFormulas) return std::nullopt;
  const SliceMember& m = by_routine[static_cast<size_t>(routine)];
  if (m.family == nullptr) return std::nullopt;
  return m;
}

}  // namespace kv::tessarex
