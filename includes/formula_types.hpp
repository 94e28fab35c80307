// The data a formula's loops are described by: the loops over sets, the
// element written and where it is written, the right side's terms and their
// grouping; the model's arrays they run over; a slice pair's shape. The
// engine that runs them is includes/formula_engine.hpp.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/farray.hpp"
#include "includes/formula_frame.hpp"

namespace kv::formula {

inline constexpr int kMaxVars = 8;    // loop and SUM variables of one formula
inline constexpr int kMaxRank = 5;    // of the arrays the formulas touch
inline constexpr int kMaxSubs = 20;   // subset maps one index goes through
inline constexpr int kMaxTerms = 16;  // terms of one right side

// An index: variable `var` (or, with var < 0, the fixed position `fixed`)
// taken through the values of the integer mapping `map` (0 none), then
// through the subset maps in turn, sub[0] first, up to the first 0:
// P_k(x) = SSMP(SSMPST(k) + x - 1).
struct Ix {
  int var = -1;
  int fixed = 0;
  int map = 0;
  std::array<int, kMaxSubs> sub{};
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

// The model's arrays by coefficient number (0 unused): n + 1 of each.
struct Store {
  RArray* real = nullptr;
  IArray* integer = nullptr;
  int n = 0;
};

// How the loops of the last call ran. Shared: directly, among threads;
// Known: a slice pair's formula whose work array was known to hold its
// temporary (see below).
enum class Path { Direct, Checked, Known, Shared };

// A right side of the model's own in place of the engine's rules (a rate, a
// ratio with zero-divide defaults): the values of n elements, taken in the
// loops' order, from their terms' values. y[i * n + x] is the value of term
// i at element x (each term formed as above: an element, a SUM ...);
// out[x] becomes element x's value, and the zero-divide counts and the
// first fault code go to o.
//
// The direct loops of a big formula are shared among threads, each taking
// a run of the elements in order with an outcome of its own; the outcomes
// are then joined into *outcome in the elements' order (the counts summed,
// the first fault code kept). So values may be called on several threads
// at once: it must write nothing but o and out.
struct Combine {
  void* ctx = nullptr;
  void (*values)(void* ctx, FormulaOutcome& o, const float* y, int nterms, int n,
                 float* out) = nullptr;
  FormulaOutcome* outcome = nullptr;  // none: the counts are dropped
};

// ---- A slice pair: two formulas of one shape ----
//
// A work array W held over the slice set in its dimension `rdim`, a table X
// and slice n:
//   the temporary:  W(.., q, ..) = (q == n ? X(..) : +0.0) + 0.0   over every
//                   element of W, the last index outermost
//   the slice:      S(..) = SUM(q, W(.., q, ..))   over W's other indices,
//                   the 4-byte sum from +0.0 in increasing q (term + sum)
// so that the slice is X's part at n bit for bit but for -0, which becomes
// +0, and a slice beyond the slice set's size is +0.0 throughout.
struct SlicePair {
  int work = 0;                      // W
  int rank = 0;                      // W's rank
  std::array<int, kMaxRank> sets{};  // the set of each of W's dimensions (0: one element)
  int rdim = 0;                      // W's dimension over the slice set (0 first)
  // X's element: each index's variable is the W dimension whose index it
  // takes (0 first), through its subset maps, or a fixed position.
  Elem source;
};

// The place of an element (1-based indexes, the first `n` of `idx`) in a
// real array of rank n; -1 where the array is not allocated, has another
// rank or an index falls outside it.
inline int64_t place(const RArray& a, const std::array<int64_t, kMaxRank>& idx, int n) {
  if (!a.allocated() || a.rank() != n) return -1;
  int64_t off = 0, mul = 1;
  for (int d = 0; d < n; ++d) {
    const int64_t i = idx[static_cast<size_t>(d)];
    if (i < 1 || i > a.extent(d + 1)) return -1;
    off += (i - 1) * mul;
    mul *= a.extent(d + 1);
  }
  return off;
}

}  // namespace kv::formula
