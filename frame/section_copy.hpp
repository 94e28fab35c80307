// Copies of rectangular blocks of arrays of up to 7 dimensions (fewer
// dimensions have trailing extents of 1), stored first index fastest.
// Source and target have the same extents d; the block holds the elements
// with s[k] <= i[k] <= s[k]+c[k]-1 in every dimension k. Arrays are passed
// as pointers to their first element.
#pragma once

#include <array>
#include <cstdint>

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

using Dims7 = std::array<int, 7>;

// Checks the block lies inside the arrays (starts >= 1, counts >= 0, ends
// within the extents, in that order) and copies it element by element.
void KVEQAR(Run& run, const Dims7& d, const float* source, float* target, const Dims7& s,
            const Dims7& c, Status& st);
void KVEQAI(Run& run, const Dims7& d, const int32_t* source, int32_t* target, const Dims7& s,
            const Dims7& c, Status& st);
// The whole array (every start 1, every count the extent).
void KVEQR7(Run& run, const Dims7& d, const float* source, float* target, Status& st);
void KVEQI7(Run& run, const Dims7& d, const int32_t* source, int32_t* target, Status& st);

}  // namespace kv
