// The model's coefficients: their numbers, names, types and argument sets,
// all taken from the model description through the header the build writes
// from it (generated/parvose8_description.hpp, which also names every
// coefficient, set and subset: coef::VIAM, set::REG,
// subset::SLICE_REG_in_REG). Everything that needs a coefficient's shape
// reads this table: the allocator, the copy procedures, the formula kernels
// and the auxiliary-file writer's checks.
#pragma once

#include <array>
#include <string_view>

#include "generated/parvose8_description.hpp"

namespace kv::parvose8 {

inline constexpr int kNumCoefficients = desc::kNumCoefficients;

struct CoefShape {
  std::string_view name;
  char type;  // 'i' integer, 'r' real
  int nargs;
  std::array<int, desc::kMaxArguments> sets;  // argument sets, first index first
};

// Row n-1 is coefficient n (array C0000n).
const std::array<CoefShape, kNumCoefficients>& coefficient_table();
inline const CoefShape& coefficient(int n) {
  return coefficient_table()[static_cast<size_t>(n - 1)];
}

namespace coef {
inline constexpr int SAM_T = SAM_t;  // the work array of the single-region matrices
}  // namespace coef

}  // namespace kv::parvose8
