// The model's sets: their numbers by name (set::REG ...), from the header
// the build writes from the model description, and the names the model
// code gives some of them. The program holds the names of a few sets (used
// in its mapping checks); the others come from the Auxiliary Table file at
// run time.
#pragma once

#include "generated/parvose8_description.hpp"

namespace kv::parvose8 {

inline constexpr int kNumSets = desc::kNumSets;
inline constexpr int kNumSubsets = desc::kNumSubsets;

namespace set {
inline constexpr int SLICE = SLICE_REG;   // the regions that get a single-region matrix
inline constexpr int SAMACC = SAM_ACC;    // the accounts of SAM
inline constexpr int ASAMACC = ASAM_ACC;  // the accounts of ASAM
}  // namespace set

}  // namespace kv::parvose8
