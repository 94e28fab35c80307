// Positions for the loops of a generated model's formulas, each checked:
// the loops trust the set sizes, the subset maps and the arrays' extents,
// so a fault there (tables that do not agree with the model) ends the
// formula instead of reaching outside an array. The first fault is kept
// in ok(); the values returned after it are harmless (0, nullptr).
#pragma once

#include <cstdint>

#include "core/farray.hpp"
#include "core/run.hpp"

namespace kv {

class FormulaPositions {
 public:
  explicit FormulaPositions(Run& run);

  bool ok() const { return ok_; }
  // The size of a set (the loop bound).
  int size(int set);
  // The position in its containing set of element x of subset k.
  int subset_position(int k, int x);
  int fail() {
    ok_ = false;
    return 0;
  }

 private:
  const IArray& ssz_;
  const IArray& ssmpst_;
  const int32_t* ssmp_ = nullptr;
  int64_t nssmp_ = 0;
  bool ok_ = true;
};

// A real array's place and extents, looked up once per formula.
struct RealView {
  static constexpr int kMaxRank = 7;
  float* p = nullptr;  // nullptr: not allocated
  int rank = 0;
  int64_t ext[kMaxRank] = {};

  explicit RealView(RArray& a);
  RealView() = default;
  // The element at 1-based indexes idx[0..n-1]; nullptr when the rank is
  // not n or an index lies outside its extent.
  float* element(const int64_t* idx, int n) const;
};

}  // namespace kv
