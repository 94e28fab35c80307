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
inline constexpr int S6 = INVG_COMM;      // capital goods
inline constexpr int S7 = OUTP_COMM;      // produced goods: TRAD_COMM, then the capital goods
inline constexpr int S8 = KEND_COMM;      // capital endowments
inline constexpr int S9 = REGHOU;         // the regional household
inline constexpr int S10 = PRIVHOU;       // private households
inline constexpr int S11 = RESACC;        // an account no flow reaches
inline constexpr int S12 = PRODTAX;       // production taxes
inline constexpr int S13 = DIRTAX;        // direct taxes
inline constexpr int S14 = GOVT;          // government
inline constexpr int S38 = TMM_ALL;       // import tariffs, all sources together
inline constexpr int S39 = TEE_ALL;       // export taxes, all destinations together
inline constexpr int S40 = WW_ALL;        // the world's transport, all regions together
inline constexpr int SAMACC = SAM_ACC;    // the accounts of SAM
inline constexpr int ASAMACC = ASAM_ACC;  // the accounts of ASAM
}  // namespace set

}  // namespace kv::parvose8
