// Where the engine's elements lie: the run's set sizes and subset maps, an
// index taken through its mapping and subset maps, and the real array an
// element names. For the engine's paths only.
#pragma once

#include <cstdint>

#include "core/run.hpp"
#include "includes/formula_types.hpp"
#include "modules/set_tables.hpp"

namespace kv::formula {

// The set sizes and subset maps of the run.
class Sets {
 public:
  explicit Sets(Run& run) : t_(run.mod<RVINC5>()), ssmp_(run.mod<RVINC6>().SSMP) {}

  // The size of a set; false when there is no such set.
  bool size(int set, int& n) const {
    if (set < 1 || set > t_.SSZ.size()) return false;
    n = t_.SSZ(set);
    return true;
  }
  // x becomes the position in its big set of element x of subset k.
  bool subset_position(int k, int64_t& x) const {
    if (k < 1 || k > t_.SSMPST.size()) return false;
    const int64_t p = int64_t{t_.SSMPST(k)} + x - 1;
    if (p < 1 || p > ssmp_.size()) return false;
    x = ssmp_(p);
    return true;
  }

 private:
  RVINC5& t_;
  IArray& ssmp_;
};

// x (a variable's value) through the index's mapping and subset maps.
inline bool through(const Sets& sets, const Store& s, const Ix& ix, int64_t& x) {
  if (ix.map != 0) {
    if (ix.map < 1 || ix.map > s.n) return false;
    const IArray& m = s.integer[ix.map];
    if (x < 1 || x > m.size()) return false;
    x = m.flat(x - 1);
  }
  for (int k : ix.sub) {
    if (k == 0) break;
    if (!sets.subset_position(k, x)) return false;
  }
  return true;
}

inline RArray* real_array(const Store& s, const Elem& e) {
  if (e.coef < 1 || e.coef > s.n || e.n < 0 || e.n > kMaxRank) return nullptr;
  RArray& a = s.real[e.coef];
  if (!a.allocated() || a.rank() != e.n) return nullptr;
  return &a;
}

}  // namespace kv::formula
