// The model's sets by number (the order of its SET statements) and the
// sizes the model fixes for some of them.
#pragma once

namespace kv::tessarex {

inline constexpr int kNumSets = 46;
inline constexpr int kNumSubsets = 38;

namespace set {
inline constexpr int REG = 1, TRAD_COMM = 3, MCOM = 36, DCOM = 37;
// The set of the regional slices: the regions, of which the first 20 are sliced.
inline constexpr int SLICE = 2;
}  // namespace set

// The size the model gives set s whatever its SET statement finds; 0 for a
// set whose size comes from the data.
constexpr int fixed_set_size(int s) {
  switch (s) {
    case 15:
      return 5;
    case 16:
      return 3;
    case 17:
      return 11;
    case 18:
      return 4;
    case 19:
      return 3;
    case 20:
      return 2;
    case 21:
      return 3;
    case 24:
      return 6;
    case 29:
      return 2;
    case 30:
      return 3;
    case 31:
      return 2;
    case 32:
      return 2;
    default:
      return 0;
  }
}

}  // namespace kv::tessarex
