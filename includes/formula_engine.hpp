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
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/farray.hpp"
#include "core/run.hpp"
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
inline bool counts_as_zero(float x) {
  if (std::isnan(x)) {
    std::feraiseexcept(FE_INVALID);
    return true;
  }
  return x == 0.0f;
}

// The 4-byte quotient a / b of a formula with zero-divide defaults. Where b
// counts as zero: zero over zero takes zd.zz and a nonzero over zero zd.nz,
// each counted; a kind without a default gives `fault` and its fault code
// (3 zero by zero, 4 nonzero by zero; the first fault stays).
float quotient_by_zero(float a, const ZeroDivide& zd, FormulaOutcome& out, float fault);
inline float quotient(float a, float b, const ZeroDivide& zd, FormulaOutcome& out, float fault) {
  if (!counts_as_zero(b)) return a / b;
  return quotient_by_zero(a, zd, out, fault);
}

// The percentage change of a quotient r held in single precision:
// (r - 1) * 100 formed in extended precision and narrowed once.
inline float rate_step(float r) {
  return static_cast<float>((static_cast<long double>(r) - 1.0L) * 100.0L);
}

// Where 2^-20 <= |r| <= 2^40, or r is zero, r * 100 - 100 is exact in
// double (r * 100 has at most 31 significant bits, and the difference's
// lowest bit lies within 53 bits of its highest), so the extended-precision
// step forms the same exact value and both narrow it once: the same bits.
// The value lies between 100 * 2^-24 and 100 * 2^40 in magnitude (or is
// -100), so neither narrowing overflows or underflows.
inline bool rate_exact_in_double(float r) {
  const uint32_t m = std::bit_cast<uint32_t>(r) & 0x7fffffffu;
  return m == 0 || (m >= 0x35800000u && m <= 0x53800000u);  // 2^-20, 2^40
}
inline float rate_step_in_double(float r) {
  return static_cast<float>(static_cast<double>(r) * 100.0 - 100.0);
}

// out[x] = rate_step(quotient(a[x], b[x], zd, o, fault)) for x from 0 to
// n - 1, in that order: the same bits, counts, fault code and flags as the
// element by element statement. Runs of ordinary divisors are divided
// side by side and their quotients' steps taken in double where that is
// exact.
void rates(const float* a, const float* b, int n, const ZeroDivide& zd, FormulaOutcome& o,
           float fault, float* out);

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

// A right side of the model's own in place of the rules above (a rate, a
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

// The loops of f. False when an index falls outside its array or map;
// nothing outside an array is touched. With a Combine the elements take
// its values.
//
// Where every check passes before the loops and the formula is big, its
// elements are shared among threads (formula_threads.hpp) unless an
// operand reads the target's array other than at the element written, or
// two elements could write one place: each element has the same arithmetic
// in the same order, so the same bits, and the flags each thread raised
// are raised on the caller's before the call returns.
bool run_loops(Run& run, const Store& s, const Formula& f, Path* path = nullptr,
               const Combine* c = nullptr);

// The loops element by element with every index checked as reached (the
// path run_loops takes where a check before the loops fails).
bool run_checked(Run& run, const Store& s, const Formula& f, const Combine* c = nullptr);

// run_loops with value_of(v, o) the value of an element from its terms'
// values v[0], v[1] ..., its counts and fault code going to o (see Combine:
// value_of may be called on several threads at once), joined into *outcome.
template <class F>
bool run_loops_with(Run& run, const Store& s, const Formula& f, F&& value_of,
                    FormulaOutcome* outcome = nullptr, Path* path = nullptr) {
  using Fn = std::remove_reference_t<F>;
  Combine c{const_cast<void*>(static_cast<const void*>(&value_of)),
            [](void* ctx, FormulaOutcome& o, const float* y, int nterms, int n, float* out) {
              Fn& fn = *static_cast<Fn*>(ctx);
              float v[kMaxTerms];
              for (int x = 0; x < n; ++x) {
                for (int i = 0; i < nterms && i < kMaxTerms; ++i) v[i] = y[i * n + x];
                out[x] = fn(static_cast<const float*>(v), o);
              }
            },
            outcome};
  return run_loops(run, s, f, path, &c);
}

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

// The temporary of slice n; the slice into `target` (held over W's sets
// but the slice set's; rank 0: one place). False when an index falls
// outside its array or map; nothing outside an array is touched. Both check
// every index once before their loops, which then run along contiguous
// runs; where a check fails they run element by element with every index
// checked as reached.
//
// Within the formula frame, a temporary written whole is remembered: until
// another formula routine starts, W is known to hold it, since only its
// pair's formulas write a work array. The slice that follows its temporary
// is then the plane + 0.0 (which the sum gives bit for bit, with the same
// flags), and the next temporary writes only the planes that change.
bool slice_temporary(Run& run, const Store& s, const SlicePair& p, int n, Path* path = nullptr);
bool slice_sum(Run& run, const Store& s, const SlicePair& p, int target, Path* path = nullptr);

// The place of an element (1-based indexes, the first `n` of `idx`) in a
// real array of rank n; -1 where the array is not allocated, has another
// rank or an index falls outside it.
int64_t place(const RArray& a, const std::array<int64_t, kMaxRank>& idx, int n);

}  // namespace kv::formula
