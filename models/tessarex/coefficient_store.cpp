/*
 * Turns a row of the coefficient table into the shape the store allocates by; a dimension of set 0
 * gets fixed size 1.
 */
#include "models/tessarex/coefficient_store.hpp"

#include "models/tessarex/model_sets.hpp"

namespace kv::tessarex {

CoefficientShape coefficient_shape(int n) {
  const CoefShape& c = coefficient(n);
  CoefficientShape s{c.name, c.type, c.nargs, {}, {}};
  for (size_t k = 0; k < static_cast<size_t>(c.nargs); ++k) {
    s.sets[k] = c.sets[k];
    s.fixed[k] = c.sets[k] == 0 ? 1 : fixed_set_size(c.sets[k]);
  }
  return s;
}

}  // namespace kv::tessarex
