// The model's coefficients: their numbers, names, types and the sets of
// their dimensions, all taken from the model description through the
// header the build writes from it (generated/tessarex_description.hpp,
// which also names every coefficient, set and subset: coef::VPA, set::REG,
// subset::SLICE_REG_in_REG). The allocator, the copy procedures, the
// formula kernels and the auxiliary-file writer's checks all read this
// table.
#pragma once

#include <array>
#include <string_view>

#include "generated/tessarex_description.hpp"

namespace kv::tessarex {

inline constexpr int kNumCoefficients = desc::kNumCoefficients;

struct CoefShape {
  std::string_view name;
  char type;  // 'i' integer, 'r' real
  int nargs;
  // The sets of the dimensions, first first. A coefficient without
  // arguments (a single value) has one dimension of set 0: size 1, no set.
  std::array<int, desc::kMaxArguments> sets;
};

// Row n-1 is coefficient n (array C0000n).
const std::array<CoefShape, kNumCoefficients>& coefficient_table();
inline const CoefShape& coefficient(int n) {
  return coefficient_table()[static_cast<size_t>(n - 1)];
}

// The SET statement after which coefficient n is allocated: the highest set
// of its dimensions (0: before the first).
int allocating_set(int n);

}  // namespace kv::tessarex
