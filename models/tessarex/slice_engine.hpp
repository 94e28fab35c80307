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

#include "core/run.hpp"
#include "models/tessarex/slice_families.hpp"

namespace kv::tessarex {

// False when an index falls outside its array or map (the tables do not
// agree with the model); nothing outside an array is touched.
bool slice_loops(Run& run, const SliceMember& m);

}  // namespace kv::tessarex
