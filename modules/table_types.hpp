// Element types of the model tables: one-character flags and fixed-width
// texts held in the same 1-based, column-major arrays as the integers.
#pragma once

#include <algorithm>
#include <cstddef>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"

namespace kv {

using CArray = FArray<char>;  // one-character flags
template <int N>
using TArray = FArray<FixedStr<N>>;  // fixed-width, blank-padded texts

// At most 7 arguments per coefficient, variable or equation.
inline constexpr int kMaxArgs = 7;

}  // namespace kv
