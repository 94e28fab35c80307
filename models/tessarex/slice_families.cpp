#include "models/tessarex/slice_families.hpp"

#include "models/tessarex/coefficient_table.hpp"

namespace kv::tessarex {

const std::vector<SliceFamily>& slice_families() {
  using namespace coef;
  static const std::vector<SliceFamily> f = {
      // GDPCOMP is held over the slice set itself.
      {"GDPCOMP", GDPCOMP, GDPCOMP_t, GDPCOMP01, 1, 20, 0, {0, 1}, 0, 44, 215},
      // CAPITALACCT(region, entry) and CURRENTACCT(region, part, kind) are
      // held over all regions; CURACCT_t is (kind, region, part).
      {"CAPACCT", CAPITALACCT, CAPACCT_t, CAPACCT01, 1, 20, 0, {0, 1}, 1, 84, 276},
      {"CURACCT", CURRENTACCT, CURACCT_t, CURACCT01, 1, 14, 1, {1, 2, 0}, 1, 124, 337},
  };
  return f;
}

std::optional<SliceMember> slice_member(int routine) {
  for (const SliceFamily& f : slice_families()) {
    const int k = routine - f.routine1;
    if (k < 0 || k >= 2 * (f.last - f.first + 1)) continue;
    return SliceMember{&f, f.first + k / 2, k % 2 == 0};
  }
  return std::nullopt;
}

}  // namespace kv::tessarex
