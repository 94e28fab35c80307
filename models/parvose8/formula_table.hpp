// The model's formulas as data: each names its routine (S00001 ...),
// its statement number, the coefficient it writes, and the kernel with the
// parameters that carry it out. Three kernels cover the model:
//
// - Engine: the formula engine's loops over up to four sets; the target's indices and the value's
//   terms are elements of other arrays, taken through projection mappings
//   and subset positions, or sums of such elements over a set (nested at
//   most twice). A value of one plain element is copied unchanged; a value
//   of one sum is the sum's single-precision accumulator; any other value
//   is evaluated left to right in extended precision and rounded once.
// - Block: the zeroing of the rows of MCOM in a matrix, or the copy of an
//   array into the block of a matrix given by the positions of its first
//   two argument sets in the matrix's accounts.
// - Slice: the pair of formulas that cuts the matrix ASAM of one region of
//   the slice set into a single-region matrix (the work array SAM_t, then
//   its sum over the slice set).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "generated/parvose8_description.hpp"
#include "includes/formula_types.hpp"

namespace kv::parvose8 {

inline constexpr int kNumFormulas = desc::kNumFormulas;

enum class Kernel { Engine, Zero, Block, SliceT, SliceSum };

struct FormulaDef {
  int routine = 0;    // n of the routine S0000n
  int statement = 0;  // its statement number: its FORMULA line's in the description
  int target = 0;     // the coefficient written
  Kernel kernel = Kernel::Engine;
  int source = 0;  // Block: the array copied
  int slice = 0;   // SliceT, SliceSum: the position in the slice set
  // Engine: the engine's formula, under the model's rules (model_rules), in
  // the list of them made once with the table (none for the other kernels).
  const formula::Formula* engine = nullptr;
  // Where the row stands in the code, for the writer's messages
  // (row_place): its list and its entry there, from 1 (none for the slice
  // pairs, which come from the family line).
  const char* list = nullptr;
  int entry = 0;
};

// The formulas in routine order (row n-1 is S0000n while the description
// and the code agree), and the formula of routine r (routine 0 when the
// code has none).
const std::vector<FormulaDef>& formula_table();
const FormulaDef& formula(int routine);

// The routine's name "S00001".
std::string routine_name(int routine);

// The coefficients a formula reads (its sources, the mappings its indices
// use), in order of first use, each once.
std::vector<int> formula_reads(const FormulaDef& f);

// The subsets through which a matrix's accounts hold one of its member
// sets: the chain from the member set up to the matrix's set, first applied
// first. matrix is the SAM or ASAM coefficient.
const std::vector<int>& account_chain(int matrix, int member);

}  // namespace kv::parvose8
