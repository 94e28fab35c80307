/*
 * Builds the coefficient table from the description at compile time, so it is ready before any
 * dynamic initialisation.
 */
#include "models/parvose8/coefficient_table.hpp"

namespace kv::parvose8 {

namespace {

constexpr std::array<CoefShape, kNumCoefficients> build() {
  std::array<CoefShape, kNumCoefficients> t{};
  for (size_t n = 0; n < t.size(); ++n) {
    // Were kCoefficients shorter than the table, this constant evaluation would fail to compile.
    const desc::Coefficient& d = desc::kCoefficients[n];
    t[n] = {d.name, d.type, d.nargs, d.sets};
  }
  return t;
}

constexpr std::array<CoefShape, kNumCoefficients> kTable = build();

}  // namespace

const std::array<CoefShape, kNumCoefficients>& coefficient_table() { return kTable; }

}  // namespace kv::parvose8
