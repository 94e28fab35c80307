#include "models/tessarex/slice_families.hpp"

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

std::vector<SliceFamily> slice_families_m01_m05() {
  using namespace coef;
  return {
      // GDPCOMP is held over the slice set itself.
      {.name = "GDPCOMP",
       .source = GDPCOMP,
       .temp = GDPCOMP_t,
       .slice1 = GDPCOMP01,
       .first = 1,
       .last = 20,
       .rdim = 0,
       .from = {0, 1},
       .subset = 0,
       .routine1 = 44},
      // CAPITALACCT(region, entry) and CURRENTACCT(region, part, kind) are
      // held over all regions; CURACCT_t is (kind, region, part).
      {.name = "CAPACCT",
       .source = CAPITALACCT,
       .temp = CAPACCT_t,
       .slice1 = CAPACCT01,
       .first = 1,
       .last = 20,
       .rdim = 0,
       .from = {0, 1},
       .subset = subset::SLICE_REG_in_REG,
       .routine1 = 84},
      {.name = "CURACCT",
       .source = CURRENTACCT,
       .temp = CURACCT_t,
       .slice1 = CURACCT01,
       .first = 1,
       .last = 14,
       .rdim = 1,
       .from = {1, 2, 0},
       .subset = subset::SLICE_REG_in_REG,
       .routine1 = 124},
  };
}

const std::vector<SliceFamily>& slice_families() {
  static const std::vector<SliceFamily> all = [] {
    std::vector<SliceFamily> v;
    for (auto* group : {&slice_families_m01_m05, &slice_families_m06_m15, &slice_families_m16_m23,
                        &slice_families_m24_m35}) {
      std::vector<SliceFamily> g = group();
      v.insert(v.end(), g.begin(), g.end());
    }
    return v;
  }();
  return all;
}

std::vector<FormulaRow> slice_formula_rows() {
  std::vector<FormulaRow> rows;
  for (const SliceFamily& f : slice_families())
    for (int n = f.first; n <= f.last; ++n)
      for (bool temporary : {true, false}) {
        if (!f.holds(n, temporary)) continue;
        const SliceMember m{&f, n, temporary};
        rows.push_back({m.routine(), m.statement(), m.target(), {m.reads()}, &slice_kernel, 0});
      }
  return rows;
}

std::optional<SliceMember> slice_member(int routine) {
  for (const SliceFamily& f : slice_families()) {
    const int k = routine - f.routine1;
    if (k < 0 || k >= 2 * (f.last - f.first + 1)) continue;
    if (!f.holds(f.first + k / 2, k % 2 == 0)) continue;
    return SliceMember{&f, f.first + k / 2, k % 2 == 0};
  }
  return std::nullopt;
}

}  // namespace kv::tessarex
