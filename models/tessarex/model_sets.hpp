// The model's sets: their numbers by name (set::REG ...) and the sizes the
// model fixes, both from the header the build writes from the model
// description.
#pragma once

#include "generated/tessarex_description.hpp"

namespace kv::tessarex {

inline constexpr int kNumSets = desc::kNumSets;
inline constexpr int kNumSubsets = desc::kNumSubsets;

namespace set {
// The set of the regional slices: the regions, of which the first 20 are sliced.
inline constexpr int SLICE = SLICE_REG;
}  // namespace set

// The size the model gives set s whatever its SET statement finds (its
// element names are fixed in the description); 0 for a set whose size
// comes from the data.
constexpr int fixed_set_size(int s) {
  return s >= 1 && s <= kNumSets ? desc::kSets[static_cast<size_t>(s - 1)].fixed_size : 0;
}

}  // namespace kv::tessarex
