#include "models/tessarex/slice_families.hpp"

#include "models/tessarex/coefficient_table.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"

namespace kv::tessarex {

std::vector<SliceFamily> slice_families_m01_m05() {
  using namespace coef;
  return {
      // GDPCOMP is held over the slice set itself.
      {"GDPCOMP", GDPCOMP, GDPCOMP_t, GDPCOMP01, 1, 20, 0, {0, 1}, 0, 44, 215},
      // CAPITALACCT(region, entry) and CURRENTACCT(region, part, kind) are
      // held over all regions; CURACCT_t is (kind, region, part).
      {"CAPACCT", CAPITALACCT, CAPACCT_t, CAPACCT01, 1, 20, 0, {0, 1}, 1, 84, 276},
      {"CURACCT", CURRENTACCT, CURACCT_t, CURACCT01, 1, 14, 1, {1, 2, 0}, 1, 124, 337},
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
