// The loops of a slice family's two formulas (see slice_families.hpp),
// between the steps of the formula frame:
//
//   temporary of slice n:  X_t(..., r, ...) = (r == n ? X(...) : +0.0) + 0.0
//                          over every element of X_t, the source's index of
//                          the slice set taken through the family's subset
//   slice n:               S(...) = sum over r of X_t(..., r, ...), in
//                          increasing r in a 4-byte sum from +0.0
//
// so that slice n is row n of X bit for bit but for -0, which becomes +0,
// and a slice beyond the size of the slice set is +0.0 throughout.
#pragma once

#include <array>

#include "core/run.hpp"
#include "includes/formula_engine.hpp"
#include "models/tessarex/slice_families.hpp"
#include "program/model_exports.hpp"

namespace kv::tessarex {

// The family's two formulas as the formula engine's slice pair.
formula::SlicePair slice_pair(const SliceFamily& f);

// False when an index falls outside its array or map (the tables do not
// agree with the model); nothing outside an array is touched.
bool slice_loops(Run& run, const SliceMember& m);

// The base copy of a family whose selectors read a copy of the table made
// over the slice set: X_(..., t, ...) = X(...) with the source's region
// index the region of slot t (through subset `subset`) and its other
// indices either one of the base's or a fixed position. The value moves as
// its four bytes; every element of the base is written.
struct SliceBase {
  int source = 0;  // the table
  int base = 0;    // the copy X_, held over the slice set in dimension rdim
  int rdim = 0;
  // For each dimension of the source: the base's dimension whose index it
  // takes (0 first), or -k for the fixed position k.
  std::array<int, 5> from{};
  int subset = 0;  // the slice set within the source's set
};

// False when an index falls outside its array or map.
bool base_loops(Run& run, const SliceBase& b);

// The chains of subsets a family's temporaries and a base copy apply: the
// set of each dimension of the temporary (the base) taken to the set of
// the source's dimension that takes its index, the slot's through the
// family's subset (none where the source is held over the slice set
// itself), so that a subset left out or wrong is refused by the writer.
void slice_chains(const SliceFamily& f, std::vector<ExportedChain>& out);
void base_chains(const SliceBase& b, std::vector<ExportedChain>& out);

}  // namespace kv::tessarex
