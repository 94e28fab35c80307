// The loops of a formula with every index checked before them (class
// Direct): each element a base place plus one offset per loop variable, run
// along rows, and shared among threads where the formula is big. The checks,
// the loops and the engine's entry run_loops are in formula_direct.cpp, the
// two innermost loops run as one in formula_direct_flat.cpp, the row
// kernels in formula_direct_rows.cpp and the sharing among threads in
// formula_direct_shared.cpp. Only the engine includes it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/stop_signals.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_places.hpp"
#include "includes/formula_rows.hpp"
#include "includes/formula_threads.hpp"

namespace kv::formula::direct {

using namespace rows;

inline constexpr size_t kMaxRefs = 64;
// At most this many elements in the two innermost loops run as one (each
// SUM's running values side by side, kept near the processor).
inline constexpr int64_t kMostFlat = int64_t{1} << 16;
// A row along memory is taken at most this many elements at a time.
inline constexpr int kRowRun = 1024;

// An element's place as base + off[v][x] over the variables v it depends
// on (x from 0).
struct Ref {
  float* p = nullptr;
  const RArray* array = nullptr;
  int64_t base = 0;
  std::array<const int64_t*, kMaxVars> off{};
  // Whether off[v] is x times 1 (the variable runs along the first index).
  std::array<bool, kMaxVars> unit{};
};

// An index of a condition: a fixed value or a value per x of its variable.
struct CIx {
  int var = -1;
  int64_t fixed = 0;
  const int64_t* val = nullptr;
  int64_t at(const int* v) const { return var < 0 ? fixed : val[v[var]]; }
};

struct CTerm {
  const Term* t = nullptr;
  int e = -1, minus = -1, plus = -1;  // refs
  int n = 0, n2 = 0;
  CIx ca, cb;
};

class Direct {
 public:
  Direct(Run& run, const Store& s, const Formula& f, const Combine* c)
      : sets_(run), s_(s), f_(f), c_(c) {
    if (c != nullptr && c->outcome != nullptr) out_ = c->outcome;
  }
  // A copy of a prepared formula's loops for one thread: the places and
  // offsets of the plan (which must outlive it), buffers of its own, its
  // counts and fault code to `out`.
  Direct(const Direct& plan, FormulaOutcome* out)
      : sets_(plan.sets_),
        s_(plan.s_),
        f_(plan.f_),
        c_(plan.c_),
        refs_(plan.refs_),
        target_(plan.target_),
        ca_(plan.ca_),
        cb_(plan.cb_),
        terms_(plan.terms_),
        n_(plan.n_),
        nl_(plan.nl_),
        out_(out) {}

  // Every check; false where one fails.
  bool prepare();

  // The loops; true when they were shared among threads.
  bool run();

  // The loops on this thread alone.
  void run_alone();

 private:
  // ---- The loops shared among threads ----

  // Whether the loops are shared, and if so how: the elements of the outer
  // d loops shared out in runs (d >= 1; each part takes a run of them in
  // their order, each with every loop inside it), or, where the loops
  // outside the innermost have one element each (d = 0), the innermost
  // loop's elements in runs. Either way every element has the arithmetic
  // of the loops unshared, and the parts follow each other in the
  // elements' order. Only where no part reads what another writes: no
  // operand lies in the target's memory but at the element written, and
  // the target's place differs for each element of the loops shared out.
  bool shared(int& d, int& parts);

  // Whether the target's place differs for every element of the loops.
  bool target_distinct() const;

  // Whether no two of the places are the same (in increasing order, as
  // most are, without sorting them).
  static bool all_distinct(std::vector<int64_t>& v);

  // Whether ref r is the target's element at every element of the loops.
  bool same_element(const Ref& r, const Ref& tg) const;

  struct Shared {
    const Direct* plan = nullptr;
    int d = 0;
    int parts = 0;
    int64_t k = 0;  // the outer loops' elements
    // Each part's counts in a cache line of their own, so that parts
    // counting at once do not take the line from each other.
    struct alignas(64) PartOutcome {
      FormulaOutcome o;
    };
    std::array<PartOutcome, kPartsPerThread * kMaxThreads> out{};
  };

  void run_shared(int d, int parts);

  // The fresh pages of the span of the target's elements taken before the
  // parts write them.
  void take_target_pages() const;

  // The innermost loop narrowed to its elements x0 to x1 - 1: each place
  // and condition index along it starts at x0.
  void narrow_innermost(int x0, int x1);

  // The elements k0 to k1 - 1 of the outer d loops (the first outermost),
  // each with the loops inside them.
  void outer_run(int d, int64_t k0, int64_t k1);

  // ---- The two innermost loops as one ----

  // The place of ref r at element x of the two innermost loops taken as
  // one (the inner's index fastest), or false where it depends on neither.
  bool flat_offsets(const Ref& r, std::vector<int64_t>& to) const;

  // Whether the two innermost loops are better run as one: the elements
  // keep their order and their arithmetic, so it is done only where each
  // SUM step then reads its summands in one forward walk over a stretch of
  // memory of its own, which the inner loop alone takes in short runs
  // far apart, or, in a
  // formula without a SUM, where every array runs along memory over both.
  // Where a condition names either loop's index they stay apart.
  bool flat_pays() const;

  void flatten();

  static bool var_ok(int v) { return v >= 0 && v < kMaxVars; }

  // Whether the index takes a different value (each within 1 to ext, as
  // checked) for each of its variable's n values.
  bool injective(const Ix& ix, int n, int64_t ext) const;

  int64_t* vec(size_t n) {
    store_.emplace_back(n, 0);
    return store_.back().data();
  }
  bool resolve(const Ix& ix, int64_t x, int64_t& out) const {
    out = x;
    return through(sets_, s_, ix, out);
  }
  bool cix(const Ix& ix, const std::array<int, kMaxVars>& nv, CIx& c);
  bool ref(const Elem& e, const std::array<int, kMaxVars>& nv, int& out);

  // The element of ref r at the current places cur and variable v at x.
  float at(int r, const int64_t* cur, int v, int x) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    return f.p[cur[r] + (o != nullptr ? o[x] : 0)];
  }
  float at2(int r, const int64_t* cur, int v, int x, int w, int y) const {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const int64_t* o = f.off[static_cast<size_t>(v)];
    const int64_t* q = f.off[static_cast<size_t>(w)];
    return f.p[cur[r] + (o != nullptr ? o[x] : 0) + (q != nullptr ? q[y] : 0)];
  }

  float term(const CTerm& c, const int64_t* cur) {
    const Term& t = *c.t;
    if (t.set == 0) return refs_[static_cast<size_t>(c.e)].p[cur[c.e]];
    float acc = 0.0f;
    for (int x = 0; x < c.n; ++x) {
      v_[static_cast<size_t>(t.var)] = x;
      if (t.cond.on && c.ca.at(v_.data()) != c.cb.at(v_.data())) continue;
      if (t.set2 == 0) {
        const float a = at(c.e, cur, t.var, x);
        acc = c.minus < 0 ? step(a, acc)
                          : step_less(a, acc, at(c.minus, cur, t.var, x), f_.rules.in_double);
        continue;
      }
      float inner = 0.0f;
      for (int y = 0; y < c.n2; ++y) {
        const float a = at2(c.e, cur, t.var, x, t.var2, y);
        inner = c.minus < 0 ? step(a, inner)
                            : step_less(a, inner, at2(c.minus, cur, t.var, x, t.var2, y),
                                        f_.rules.in_double);
      }
      if (c.plus >= 0)
        acc = outer_plus(acc, inner, at(c.plus, cur, t.var, x));
      else
        acc = f_.rules.inner_first ? add(inner, acc) : add(acc, inner);
    }
    return acc;
  }

  void element(const int64_t* cur) {
    if (f_.cond.on && ca_.at(v_.data()) != cb_.at(v_.data())) return;
    float y[kMaxTerms];
    for (size_t i = 0; i < terms_.size(); ++i) y[i] = term(terms_[i], cur);
    refs_[static_cast<size_t>(target_)].p[cur[target_]] = one_value(f_, c_, *out_, y);
  }

  // The row's offsets of ref r along loop l: the place of element x is
  // p + o[x], or p + x where the ref runs along its first index (o null), or
  // p where it does not depend on l (c true).
  struct Row {
    const float* p;
    const int64_t* o;
    bool c;
    float operator[](int x) const { return c ? p[0] : o != nullptr ? p[o[x]] : p[x]; }
  };
  // The elements x0 to x1 - 1 of a row across an array asked of the memory
  // ahead of their use.
  static void ask_ahead(const Row& r, int x0, int x1);
  Row row_of(int r, int l, const int64_t* cur) const;

  // Two plain terms combined and narrowed once.
  bool pair_rows(int l, const int64_t* cur, float* out, const int64_t* ot, int n);

  // A lone SUM whose steps take away `minus`: the sums of the row carried
  // together, each step formed and narrowed as one.
  bool less_rows(int l, const int64_t* cur, const CTerm& c, float* out, const int64_t* ot, int n);

  // Whether the innermost loop can run as whole rows: a lone SUM of one
  // element, or a lone element, or none, in arrays other than the target's.
  bool row_kernel(int l, const int64_t* cur);

  // The element of ref r along loop l, shifted to step s of variable v
  // (and step s2 of variable w).
  Row shifted(int r, int l, const int64_t* cur, int v, int s, int w = -1, int s2 = 0) const;

  // Every term over the whole innermost loop at once, the loop's index
  // innermost under each SUM step, where no term reads the target's array:
  // each element's operations in the same order, the sums of many elements
  // side by side.
  bool general_rows(int l, const int64_t* cur);

  // Elements x0 to x1 - 1 of a row, side by side: the row itself where it
  // runs along memory, else gathered into buf.
  static const float* gathered(const Row& r, int x0, int x1, std::vector<float>& buf);

  // The elements of ref r over variable v at loop l's x (and step s2 of
  // variable w), as a row along v.
  Row along(int r, int l, const int64_t* cur, int x, int v, int w = -1, int s2 = 0) const;

  // Whether ref r's elements over variable v (n of them, across memory)
  // at each of n2 steps of variable w, each step a few places past the one
  // before, are better read a row of v's element at a time (inner_by_rows).
  bool steps_along(int r, int v, int w, int n, int n2) const;

  // The inner sums in[j] (from their values) of a nested SUM at loop l's x,
  // one for each of the outer SUM's n steps j, each through the inner
  // SUM's n2 steps in their order: four of the j side by side, as the rows
  // kernels take them, each read along memory. Where steps_along holds for
  // the summand and its minus.
  void inner_by_rows(const CTerm& c, int l, const int64_t* cur, int x, int n, int n2,
                     float* in) const;

  // A nested SUM at one element x of the row, its inner sums (one for each
  // step of the outer SUM) carried side by side through the inner SUM's
  // steps, then taken into the outer SUM in its order: each sum has its
  // steps in the order written. Where the summand lies across the row, the
  // elements of one x are near each other in memory.
  float nested_at(const CTerm& c, int l, const int64_t* cur, int x);

  // Elements x0 to x1 - 1 of the row (loop l's index), each term over all
  // of them at once; y[i * k + x - x0] the value of term i at x (k = x1 - x0).
  void rows_from(int l, const int64_t* cur, int x0, int x1);

  void loops(int l, int64_t* cur) {
    if (l == nl_) return element(cur);
    const size_t nr = refs_.size();
    if (l == nl_ - 1 && ((c_ == nullptr && row_kernel(l, cur)) || general_rows(l, cur))) return;
    int64_t next[kMaxRefs];
    const int n = n_[static_cast<size_t>(l)];
    for (int x = 0; x < n; ++x) {
      // Outside the innermost loop, a look at the stop signal: after one
      // the loops end here, and the run stops at its next safe point,
      // before anything they made is used.
      if (l < nl_ - 1 && stop_signal() != 0) return;
      v_[static_cast<size_t>(l)] = x;
      for (size_t r = 0; r < nr; ++r) {
        const int64_t* o = refs_[r].off[static_cast<size_t>(l)];
        next[r] = cur[r] + (o != nullptr ? o[x] : 0);
      }
      loops(l + 1, next);
    }
  }

  Sets sets_;
  const Store& s_;
  const Formula& f_;
  const Combine* c_;
  std::deque<std::vector<int64_t>> store_;
  std::vector<Ref> refs_;
  int target_ = -1;
  CIx ca_, cb_;
  std::vector<CTerm> terms_;
  std::array<int, kMaxVars> n_{};
  // The loops as run: the formula's, or one less where the two innermost
  // run as one.
  int nl_ = 0;
  // Whether the target's place differs for each element of loop l, the
  // other loops held.
  std::array<bool, kMaxVars> target_injective_{};
  // The loops' work (elements times the steps of each), once judged for
  // sharing.
  double work_ = 0;
  FormulaOutcome dropped_;
  FormulaOutcome* out_ = &dropped_;
  std::array<int, kMaxVars> v_{};
  std::vector<float> row_, yb_, inner_, vals_, nest_, ga_, gm_;
  std::vector<char> mask_;
};

}  // namespace kv::formula::direct
