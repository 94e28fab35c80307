// The loops element by element, every index checked as it is reached.
#include <algorithm>

#include "core/stop_signals.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_places.hpp"
#include "includes/formula_rows.hpp"

namespace kv::formula {

namespace {

using namespace rows;

// v_ holds the current position, from 1, of each loop and SUM variable, and resolve reads it
// there. The first failure clears ok_ for good; elements written before it stay written, since
// nothing here undoes them.
class Checked {
 public:
  Checked(Run& run, const Store& s, const Formula& f, const Combine* c)
      : sets_(run),
        s_(s),
        f_(f),
        c_(c),
        out_(c != nullptr && c->outcome != nullptr ? *c->outcome : dropped_) {}

  bool run() {
    // element keeps one value per term in an array of kMaxTerms, so a longer list is refused
    // before anything is written.
    if (f_.terms.size() > static_cast<size_t>(kMaxTerms)) return false;
    loops(0);
    return ok_;
  }

 private:
  // The 0 returned serves the callers as the size of an empty set or as a position below the valid
  // range.
  int fail() {
    ok_ = false;
    return 0;
  }
  int size(int set) {
    int n = 0;
    return sets_.size(set, n) ? n : fail();
  }
  int64_t resolve(const Ix& ix) {
    if (ix.var < 0) return ix.fixed;
    int64_t x = v_[static_cast<size_t>(ix.var)];
    return through(sets_, s_, ix, x) ? x : fail();
  }
  // The first index runs fastest: in a 3 by 4 array, positions 2 and 3 give (2 - 1) * 1 + (3 - 1)
  // * 3 = 7. Each position is tested before it enters the offset, so a bad one never forms a
  // pointer.
  float* place(const Elem& e) {
    RArray* a = real_array(s_, e);
    if (a == nullptr) return fail(), nullptr;
    int64_t off = 0, mul = 1;
    for (int d = 0; d < e.n; ++d) {
      const int64_t i = resolve(e.ix[static_cast<size_t>(d)]);
      if (!ok_ || i < 1 || i > a->extent(d + 1)) return fail(), nullptr;
      off += (i - 1) * mul;
      mul *= a->extent(d + 1);
    }
    return a->data() + off;
  }
  float value(const Elem& e) {
    const float* p = place(e);
    return p != nullptr ? *p : 0.0f;
  }
  bool equal(const Cond& c) { return resolve(c.a) == resolve(c.b); }

  float sum_step(const Term& t, float acc) {
    const float a = value(t.e);
    if (t.minus.coef == 0) return step(a, acc);
    return step_less(a, acc, value(t.minus), f_.rules.in_double);
  }
  float term(const Term& t) {
    if (t.set == 0) return value(t.e);
    float acc = 0.0f;
    const int n = size(t.set);
    // A reference into v_, so that resolve sees each step of the SUM.
    int& x = v_[static_cast<size_t>(t.var)];
    for (x = 1; x <= n && ok_; ++x) {
      if (t.cond.on && !equal(t.cond)) continue;
      if (t.set2 == 0) {
        acc = sum_step(t, acc);
        continue;
      }
      float inner = 0.0f;
      const int n2 = size(t.set2);
      int& y = v_[static_cast<size_t>(t.var2)];
      for (y = 1; y <= n2 && ok_; ++y) inner = sum_step(t, inner);
      if (t.plus.coef != 0)
        acc = outer_plus(acc, inner, value(t.plus));
      else
        acc = f_.rules.inner_first ? add(inner, acc) : add(acc, inner);
    }
    return acc;
  }
  void element() {
    if (f_.cond.on && !equal(f_.cond)) return;
    float* p = place(f_.target);
    if (p == nullptr) return;
    float y[kMaxTerms];
    for (size_t i = 0; i < f_.terms.size(); ++i) y[i] = term(f_.terms[i]);
    // A failed operand reads as 0.0f, so without this test a total made from it would be written.
    if (!ok_) return;
    *p = one_value(f_, c_, out_, y);
  }
  // Each level sets one position and recurses. A stop leaves ok_ set, so run still returns true
  // although later elements are unwritten.
  void loops(int l) {
    if (l == f_.nloops) return element();
    int n = size(f_.loops[static_cast<size_t>(l)]);
    if (l == f_.first_only) n = std::min(n, 1);
    int& x = v_[static_cast<size_t>(l)];
    for (x = 1; x <= n && ok_; ++x) {
      // A stop signal ends the loops (as the direct loops do).
      if (stop_signal() != 0) return;
      loops(l + 1);
    }
  }

  Sets sets_;
  const Store& s_;
  const Formula& f_;
  const Combine* c_;
  FormulaOutcome dropped_;
  FormulaOutcome& out_;
  std::array<int, kMaxVars> v_{};
  bool ok_ = true;
};

}  // namespace

bool run_checked(Run& run, const Store& s, const Formula& f, const Combine* c) {
  return Checked(run, s, f, c).run();
}

}  // namespace kv::formula
