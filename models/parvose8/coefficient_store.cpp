/*
 * Turns a coefficient's table row into the shape the store's procedures take.
 */
#include "models/parvose8/coefficient_store.hpp"

namespace kv::parvose8 {

CoefficientShape coefficient_shape(int n) {
  const CoefShape& c = coefficient(n);
  CoefficientShape s{c.name, c.type, c.nargs, {}, {}};
  // Entries past nargs stay value-initialised.
  for (size_t k = 0; k < static_cast<size_t>(c.nargs); ++k) s.sets[k] = c.sets[k];
  return s;
}

}  // namespace kv::parvose8
