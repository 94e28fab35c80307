// The arrays of a model's coefficients, one allocatable array per
// coefficient number, and the procedures that allocate, free and copy them
// to and from the generic coefficient memory. Each model keeps its arrays in
// its own module and its shapes in its own table; the procedures here are
// driven by both.
//
//   allocate_coefficient     allocates coefficient n with the set sizes of the
//                            moment (nothing for a number outside the model),
//                            filled with the coefficient-initialisation value
//                            while that setting is on (the model's SSAL1C)
//   allocate_coefficients    every coefficient outside the post-simulation
//                            part, in number order (SSALAC)
//   free_coefficients        frees every allocated array (SSDAAC)
//   copy_coefficient         coefficient n whole to or from an area, first
//                            index fastest (SSCTRI, SSRITC)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/section_copy.hpp"

namespace kv {

// A coefficient's array: the type of its elements and, dimension by
// dimension, the set it ranges over and the size the model fixes for it.
struct CoefficientShape {
  std::string_view name;       // "" for the arrays the program knows by number only
  char type = 'r';             // 'i' integer, 'r' real
  int nargs = 0;               // 1 to 7 dimensions
  std::array<int, 7> sets{};   // 0: a dimension without a set
  std::array<int, 7> fixed{};  // > 0: the size, whatever the set's size; 0: the set's size
};

// A model's arrays as the procedures see them: its module's arrays by
// number (place 0 unused; a real coefficient in R, an integer one in I) and
// its table of shapes for 1..count.
struct CoefficientArrays {
  std::span<RArray> R;
  std::span<IArray> I;
  int count = 0;
  CoefficientShape (*shape)(int n) = nullptr;
};

// The extents of a shape from the current set sizes, padded with 1 to seven;
// false when a set is not in the set table.
bool coefficient_extents(Run& run, const CoefficientShape& c, Dims7& d);

void allocate_coefficient(Run& run, const CoefficientArrays& m, int csno, Status& st);
void allocate_coefficients(Run& run, const CoefficientArrays& m, Status& st);
void free_coefficients(Run& run, const CoefficientArrays& m, Status& st);
void copy_coefficient(Run& run, const CoefficientArrays& m, Text name, int csno, int drcmem,
                      float* rcmem, int dicmem, int32_t* icmem, bool to_area, Status& st);

}  // namespace kv
