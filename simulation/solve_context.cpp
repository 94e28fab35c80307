// The check that a sparse solve context fits its order.
#include "simulation/solve_context.hpp"

namespace kv {

// Answers false at the first mismatch; the order and the null factor pointer are tested first
// because the later tests use them.
bool solve_context_fits(const SparseSolveContext& c) {
  if (c.n < 1 || !c.lu || !c.lu->factorised() || c.lu->order() != c.n) return false;
  const size_t n = static_cast<size_t>(c.n);
  for (size_t len : {c.rhs_copy.size(), c.W.size(), c.resid.size(), c.refined.size(),
                     c.dsums.size(), c.asums.size()})
    if (len < n) return false;
  if (c.scale && (c.row_factors.size() < n || c.col_factors.size() < n)) return false;
  // Position 1 with an empty IRN passes, since 0 is not above its length.
  if (c.irn_start < 1 || static_cast<size_t>(c.irn_start) - 1 > c.IRN.size()) return false;
  if (c.ma48 && (c.ICNTL.size() < 9 || c.INFO.empty())) return false;
  return true;
}

}  // namespace kv
