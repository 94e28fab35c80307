/*
 * Builds the coefficient table at compile time from the description and answers lookups on it.
 */
#include "models/tessarex/coefficient_table.hpp"

#include <algorithm>

namespace kv::tessarex {

namespace {

constexpr std::array<CoefShape, kNumCoefficients> build() {
  std::array<CoefShape, kNumCoefficients> t{};
  for (size_t n = 0; n < t.size(); ++n) {
    const desc::Coefficient& d = desc::kCoefficients[n];
    // A single value has nargs 0 in the description; counting it as 1 lets loops over the
    // dimensions visit it.
    t[n] = {d.name, d.type, d.nargs == 0 ? 1 : d.nargs, d.sets};
  }
  return t;
}

constexpr std::array<CoefShape, kNumCoefficients> kTable = build();

}  // namespace

const std::array<CoefShape, kNumCoefficients>& coefficient_table() { return kTable; }

int allocating_set(int n) {
  const CoefShape& c = coefficient(n);
  int top = 0;
  // Sets 2 and 5 give 5; a lone set 0 leaves top at 0.
  for (int k = 0; k < c.nargs; ++k) top = std::max(top, c.sets[static_cast<size_t>(k)]);
  return top;
}

}  // namespace kv::tessarex
