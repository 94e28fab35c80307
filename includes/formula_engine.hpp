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

#include <type_traits>

#include "core/run.hpp"
#include "includes/formula_frame.hpp"
#include "includes/formula_kernels.hpp"
#include "includes/formula_types.hpp"

namespace kv::formula {

// The loops of f. False when an index falls outside its array or map;
// nothing outside an array is touched. With a Combine the elements take
// its values. (formula_direct.cpp: the checks before the loops and the
// loops; formula_checked.cpp: the path checked element by element.)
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

// A slice pair's two formulas (SlicePair, includes/formula_types.hpp).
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

}  // namespace kv::formula
