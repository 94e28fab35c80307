// The loops of a generated model's formulas, held as data and run by one
// engine: the loops over sets, the element written and where it is
// written, and the right side's terms and their grouping.
//
// The arithmetic is that of every formula routine:
// - a right side of one term that is one element or one finished SUM is
//   stored as a copy of its 4 bytes; one negated term has its sign flipped
//   only (or, in the models that say so, is combined as below);
// - any other right side is combined left to right in extended precision
//   (or double, where the formula says so) and narrowed once when stored;
// - a SUM keeps its running value in a 4-byte real that starts at +0.0 and
//   takes its terms in increasing position (term + sum); an inner SUM starts
//   again for each step of the outer one and is then added to it;
// - two variations of a SUM step:  acc = (term + acc) - minus  and
//   outer = (outer + inner) + plus, each formed in extended precision and
//   narrowed once.
//
// Every check is made once per formula, before the loops: the set sizes,
// the arrays' allocation and ranks, every index each loop variable gives
// through its mapping and subset maps against its array's extent. Each
// element then becomes a base place plus one offset per loop variable, read
// from a vector. Where a check fails the loops run element by element with
// every index checked as it is reached, so that the fault ends the loops
// at the same element, with the same elements written before it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "includes/formula_frame.hpp"

namespace kv::formula {

inline constexpr int kMaxVars = 8;  // loop and SUM variables of one formula
inline constexpr int kMaxRank = 5;  // of the arrays the formulas touch

// An index: variable `var` (or, with var < 0, the fixed position `fixed`)
// taken through the values of the integer mapping `map` (0 none), then
// through up to three subset maps in turn, sub[0] first:
// P_k(x) = SSMP(SSMPST(k) + x - 1).
struct Ix {
  int var = -1;
  int fixed = 0;
  int map = 0;
  std::array<int, 3> sub{};
};

// An element of a real coefficient (coef 0: none).
struct Elem {
  int coef = 0;
  int n = 0;
  std::array<Ix, kMaxRank> ix{};
};

// An equality of two integer indices; off when on is false.
struct Cond {
  bool on = false;
  Ix a, b;
};

struct Term {
  char sign = '+';
  Elem e;                  // the element, or the summand
  int set = 0, var = 0;    // a SUM over `set` with index `var` (set 0: e alone)
  int set2 = 0, var2 = 0;  // a SUM inside it over `set2`, index `var2`
  Elem minus;              // taken away at each step of the innermost SUM
  Elem plus;               // added with each inner total to the outer SUM
  Cond cond;               // the outer SUM takes only the steps where it holds
};

// The terms from `from` on are combined on their own and the result joined
// to what precedes by op; to_double rounds that result to an 8-byte real
// first. from 0: no such group.
struct Group {
  int from = 0;
  char op = '+';
  bool to_double = false;
};

// The variations of the rules a model's formulas follow.
struct Rules {
  bool flip_lone_negated = true;  // else a lone negated term is combined in extended precision
  bool in_double = false;    // terms and SUM steps formed in double rather than extended precision
  bool inner_first = false;  // a nested SUM's step: inner + outer (else outer + inner)
};

struct Formula {
  int nloops = 0;
  std::array<int, kMaxVars> loops{};  // the sets of the loops, outermost first; loop l has index l
  int first_only = -1;                // a loop that takes only the first element of its set
  Elem target;
  Cond cond;                // the element is written only where it holds
  std::vector<Term> terms;  // none: +0.0
  Group group;
  Rules rules;
};

// a + b as one 4-byte addition whose first operand is a, as the formulas
// write it (term + sum): where both are NaN the result is a's, made quiet.
// The compiler is free to swap the operands of a plain +, which would leave
// that choice to the optimiser.
inline float add(float a, float b) {
#if defined(__x86_64__) && defined(__SSE__)
  asm("addss %1, %0" : "+x"(a) : "x"(b));
  return a;
#else
  return a + b;
#endif
}

// The zero test of a quotient's divisor and dividend: +0 and -0 are zero,
// and so is NaN, whose test raises the invalid-operation flag as an ordered
// comparison with it does.
bool counts_as_zero(float x);

// The 4-byte quotient a / b of a formula with zero-divide defaults. Where b
// counts as zero: zero over zero takes zd.zz and a nonzero over zero zd.nz,
// each counted; a kind without a default gives `fault` and its fault code
// (3 zero by zero, 4 nonzero by zero; the first fault stays).
float quotient(float a, float b, const ZeroDivide& zd, FormulaOutcome& out, float fault);

// The model's arrays by coefficient number (0 unused): n + 1 of each.
struct Store {
  RArray* real = nullptr;
  IArray* integer = nullptr;
  int n = 0;
};

// How the loops of the last call ran.
enum class Path { Direct, Checked };

// The loops of f. False when an index falls outside its array or map;
// nothing outside an array is touched.
bool run_loops(Run& run, const Store& s, const Formula& f, Path* path = nullptr);

// The loops element by element with every index checked as reached (the
// path run_loops takes where a check before the loops fails).
bool run_checked(Run& run, const Store& s, const Formula& f);

}  // namespace kv::formula
