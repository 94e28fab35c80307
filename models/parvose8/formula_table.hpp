// The model's 190 formulas as data: each names its routine (S00001 ...),
// its statement number, the coefficient it writes, and the kernel with the
// parameters that carry it out. Three kernels cover the model:
//
// - Flow: loops over up to four sets; the target's indices and the value's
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

namespace kv::parvose8 {

inline constexpr int kNumFormulas = desc::kNumFormulas;

// An index: variable var (loops 0..3 outermost first, sums 4 and 5), then
// through projection mapping coefficient map (0 none), then through the
// subsets sub[0], sub[1] in turn (0 none): P_k(x) = SSMP(SSMPST(k) + x - 1).
struct Ix {
  int var = 0;
  int map = 0;
  std::array<int, 2> sub{};
};

// An equality of two integer indices; off when on is false.
struct Cond {
  bool on = false;
  Ix a, b;
};

// An element of a coefficient array.
struct Elem {
  int coef = 0;
  int n = 0;  // number of indices: the coefficient's arguments
  std::array<Ix, 4> ix{};
};

// A term of a value: the element itself (sum set 0), or the sum of it over
// sum set s binding variable var (only where cond holds), or a nested sum
// (outer over s/var, inner over s2/var2).
struct Term {
  char sign = '+';
  int s = 0, var = 0;
  Cond cond;
  int s2 = 0, var2 = 0;
  Elem e;
};

// The terms from `from` on are combined on their own and the result joined
// to what precedes by op; to_double rounds that result to an 8-byte real
// first. from 0: no such group.
struct Group {
  int from = 0;
  char op = '+';
  bool to_double = false;
};

struct Flow {
  int nloops = 0;
  std::array<int, 4> loops{};  // loop sets, outermost first
  std::array<Ix, 4> target{};  // indices of the coefficient written
  Cond cond;                   // the element is written only where it holds
  std::vector<Term> terms;     // none: the value 0.0
  Group group;
};

enum class Kernel { Flow, Zero, Block, SliceT, SliceSum };

struct FormulaDef {
  int routine = 0;    // n of the routine S0000n
  int statement = 0;  // its statement number: its FORMULA line's in the description
  int target = 0;     // the coefficient written
  Kernel kernel = Kernel::Flow;
  int source = 0;  // Block: the array copied
  int slice = 0;   // SliceT, SliceSum: the position in the slice set
  Flow flow;       // Flow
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
std::vector<int> account_chain(int matrix, int member);

// The member set that a set of the nests (ACCOUNTS42 to SAM_ACC and to
// ASAM_ACC) holds beside the set before it (for ACCOUNTS42: DCOM beside
// MCOM); 0 for any other set.
int nest_member(int level);

}  // namespace kv::parvose8
