/*
 * Looks up set sizes, subset positions and array elements with each index checked first; a bad set
 * or subset clears ok() and yields 0, while RealView answers a bad index with nullptr alone.
 */
#include "includes/formula_positions.hpp"

#include "modules/set_tables.hpp"

namespace kv {

FormulaPositions::FormulaPositions(Run& run)
    : ssz_(run.mod<RVINC5>().SSZ), ssmpst_(run.mod<RVINC5>().SSMPST) {
  const IArray& ssmp = run.mod<RVINC6>().SSMP;
  ssmp_ = ssmp.data();
  nssmp_ = ssmp.size();
}

int FormulaPositions::size(int set) {
  if (set < 1 || set > ssz_.size()) return fail();
  return ssz_(set);
}

int FormulaPositions::subset_position(int k, int x) {
  if (k < 1 || k > ssmpst_.size()) return fail();
  // Summed in 64 bits so a large map start cannot overflow: start 5 and x = 3 give p = 7, read at
  // ssmp_[6].
  const int64_t p = int64_t{ssmpst_(k)} + x - 1;
  if (p < 1 || p > nssmp_) return fail();
  return ssmp_[p - 1];
}

RealView::RealView(RArray& a) {
  if (!a.allocated() || a.rank() > kMaxRank) return;
  p = a.data();
  rank = a.rank();
  for (int d = 1; d <= rank; ++d) ext[d - 1] = a.extent(d);
}

float* RealView::element(const int64_t* idx, int n) const {
  if (p == nullptr || rank != n) return nullptr;
  int64_t off = 0, mul = 1;
  for (int d = 0; d < n; ++d) {
    if (idx[d] < 1 || idx[d] > ext[d]) return nullptr;
    // The first index varies fastest: extents 3 and 4 with indexes (2, 3) give 1 + 2 * 3 = 7.
    off += (idx[d] - 1) * mul;
    mul *= ext[d];
  }
  return p + off;
}

}  // namespace kv
