// A big formula's direct loops shared among threads: on arrays big enough
// to be shared, with special values throughout (NaN, infinities, zeros of
// both signs, subnormals, zero divisors), every formula shape gives the
// bits, the flags, the zero-divide counts and the fault code of the same
// loops on the caller's thread alone, and the flags of the element by
// element loops; the flags a worker raised reach the arithmetic check.
// A formula that reads its target at another element, or writes one place
// from two elements, is not shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/arithmetic_checks.hpp"
#include "includes/formula_builders.hpp"
#include "includes/formula_engine.hpp"
#include "includes/formula_threads.hpp"
#include "modules/allocators.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fm = kv::formula;
using support::bits;
using support::of_bits;

// Sets: X and Y the loops of the plain arrays, Z a short SUM's, W a long
// row; Q and P short rows, Q0 and Q1 sets of no and of one element, R
// a few.
enum : int { X = 1, Y, Z, W, Q, Q0, Q1, P, R };
constexpr int kX = 256, kY = 384, kZ = 8, kW = 65536, kQ = 13;
// A, B, C over (X, Y); D over (X, Z, Y); D2 over (Z, X, Y); G over (W, Z);
// the targets T, U over (X, Y) and S over W; the work array Wk over
// (X, Z, Y); F over (16, Y, X), a row of Q or P of it along its first index.
enum : int { A = 1, B, C, D, D2, G, T, U, S, Wk, F, kN = F };
constexpr int kF = 16;

using fm::E;
using fm::K;
using fm::Sum;
using fm::V;
// T(x, y) = terms, over y (outer) and x (inner).
fm::Formula over_xy(std::vector<fm::Term> terms, int target = T) {
  fm::Formula fo;
  fo.nloops = 2;
  fo.loops = {Y, X};
  fo.target = E(target, V(1), V(0));
  fo.terms = std::move(terms);
  return fo;
}
// S(w) = terms, over w alone.
fm::Formula over_w(std::vector<fm::Term> terms) {
  fm::Formula fo;
  fo.nloops = 1;
  fo.loops = {W};
  fo.target = E(S, V(0));
  fo.terms = std::move(terms);
  return fo;
}

class EngineShared : public ::testing::Test {
 public:
  void SetUp() override {
    kv::Status st;
    kv::ALLST(f.run, 'p', 10, st);
    kv::ALLSS(f.run, 'p', 10, st);
    kv::ALLSSM(f.run, 'p', 4, st);
    ASSERT_FALSE(st.error());
    auto& t = f.run.mod<kv::RVINC5>();
    t.SSZ(X) = kX;
    t.SSZ(Y) = kY;
    t.SSZ(Z) = kZ;
    t.SSZ(W) = kW;
    t.SSZ(Q) = kQ;
    t.SSZ(Q0) = 0;
    t.SSZ(Q1) = 1;
    t.SSZ(P) = kF;
    t.SSZ(R) = 3;
    for (int c : {A, B, C, T, U}) real[c].allocate({kX, kY});
    real[D].allocate({kX, kZ, kY});
    real[D2].allocate({kZ, kX, kY});
    real[G].allocate({kW, kZ});
    real[S].allocate({kW});
    real[F].allocate({kF, kY, kX});
    store = {real.data(), integer.data(), kN};
    fm::set_thread_count(fm::kMaxThreads);
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  void TearDown() override {
    fm::set_thread_count(0);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

  // The operands from ordinary values of near and far magnitudes, with
  // zeros of both signs, and, one in `rare`, special values.
  void fill(uint32_t seed, int rare) {
    static const float special[] = {0.0f,
                                    -0.0f,
                                    std::numeric_limits<float>::denorm_min(),
                                    -std::numeric_limits<float>::denorm_min(),
                                    std::numeric_limits<float>::min() / 4,
                                    FLT_MAX,
                                    -FLT_MAX,
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    of_bits(0x7fc00001u),
                                    of_bits(0xffc00002u),
                                    of_bits(0x7f800003u)};
    for (int c : {A, B, C, D, D2, G, T, U, F})
      for (int64_t k = 0; k < real[c].size(); ++k) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t r = seed >> 8;
        float x = std::ldexp(1.0f + static_cast<float>(r % 1000) / 1000.0f,
                             static_cast<int>(r / 1000 % 60) - 30);
        if (r % 2 == 0) x = -x;
        if (r % 7 == 0) x = r % 3 == 0 ? -0.0f : 0.0f;
        if (rare > 0 && r % static_cast<uint32_t>(rare) == 1)
          x = special[r / 7 % (sizeof special / sizeof special[0])];
        real[c].flat(k) = x;
      }
    real[S].fill(0.0f);
  }

  struct Result {
    fm::Path path{};
    bool ok = false;
    int flags = 0;
    kv::FormulaOutcome out;
    std::vector<uint32_t> bits;
  };
  // Runs the formula from the operands as they are, its targets restored
  // first; threads 0: the element by element loops.
  Result once(const fm::Formula& fo, int threads, const fm::Combine* c = nullptr,
              bool nan_as_one = false) {
    for (int k : {T, U, S}) real[k] = start[k];
    Result r;
    fm::Combine own;
    if (c != nullptr) {
      own = *c;
      own.outcome = &r.out;
    }
    const fm::Combine* pc = c != nullptr ? &own : nullptr;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (threads == 0) {
      r.ok = fm::run_checked(f.run, store, fo, pc);
      r.path = fm::Path::Checked;
    } else {
      fm::set_thread_count(threads);
      r.ok = fm::run_loops(f.run, store, fo, &r.path, pc);
    }
    r.flags = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    for (int k : {T, U, S})
      for (int64_t i = 0; i < real[k].size(); ++i) {
        const float x = real[k].flat(i);
        r.bits.push_back(nan_as_one && std::isnan(x) ? 0x7fc00000u : support::bits(x));
      }
    return r;
  }
  // The formula shared, alone and element by element: the same bits (but
  // for which NaN x87 arithmetic keeps where two meet, element by element),
  // flags, counts and fault code. Returns the shared run's path.
  fm::Path agree(const fm::Formula& fo, const std::string& what, const fm::Combine* c = nullptr) {
    for (int k : {T, U, S}) start[k] = real[k];
    const Result shared = once(fo, fm::kMaxThreads, c);
    const Result alone = once(fo, 1, c);
    const Result checked = once(fo, 0, c, true);
    const Result shared_one = once(fo, fm::kMaxThreads, c, true);
    EXPECT_EQ(alone.path, fm::Path::Direct) << what;
    EXPECT_TRUE(shared.ok && alone.ok && checked.ok) << what;
    EXPECT_TRUE(shared.bits == alone.bits) << what;
    EXPECT_TRUE(shared_one.bits == checked.bits) << what;
    for (const Result* r : {&alone, &checked}) {
      EXPECT_EQ(shared.flags, r->flags) << what;
      EXPECT_EQ(shared.out.nzz, r->out.nzz) << what;
      EXPECT_EQ(shared.out.nnz, r->out.nnz) << what;
      EXPECT_EQ(shared.out.ier, r->out.ier) << what;
    }
    return shared.path;
  }

  kvtest::FrameRun f;
  std::array<kv::RArray, kN + 1> real;
  std::array<kv::RArray, kN + 1> start;
  std::array<kv::IArray, kN + 1> integer;
  fm::Store store;
};

// A rate of the model's own: (a / b - 1) * 100 with zero over zero taking
// 0.5, counted, and a nonzero over zero a fault; or with no default at all.
const kv::ZeroDivide kRateDefaults{true, 0.5f, false, 0.0f}, kNoDefaults{};
const fm::Combine kRate{nullptr,
                        [](void*, kv::FormulaOutcome& o, const float* y, int, int n, float* out) {
                          fm::rates(y, y + n, n, kRateDefaults, o, 1.0f, out);
                        }};
const fm::Combine kStrictRate{
    nullptr, [](void*, kv::FormulaOutcome& o, const float* y, int, int n, float* out) {
      fm::rates(y, y + n, n, kNoDefaults, o, 1.0f, out);
    }};

// The indices of over_xy's terms, and of over_w's.
const fm::Ix x = V(1), y = V(0), w = V(0);

TEST_F(EngineShared, EveryShapeGivesTheBitsOfTheLoopsAlone) {
  fm::Rules in_double;
  in_double.in_double = true;
  fm::Rules inner_first;
  inner_first.inner_first = true;
  fm::Term less = Sum(Z, 2, E(D, x, V(2), y));
  less.minus = E(D2, V(2), x, y);
  fm::Term nested = Sum(Z, 2, E(D, x, V(3), y));
  nested.set2 = Z;
  nested.var2 = 3;
  nested.plus = E(D2, V(2), x, y);
  fm::Term nested_across = Sum(Z, 2, E(D2, V(2), x, y));
  nested_across.set2 = Z;
  nested_across.var2 = 3;
  nested_across.e = E(D2, V(3), x, y);
  fm::Term across = Sum(Z, 1, E(G, w, V(1)));
  fm::Term across_less = across;
  across_less.minus = E(G, w, K(3));
  struct Case {
    const char* what;
    fm::Formula f;
    fm::Rules rules;
  };
  std::vector<Case> cases = {
      {"a copy", over_xy({fm::T(E(A, x, y))}), {}},
      {"a flipped copy", over_xy({fm::neg(fm::T(E(A, x, y)))}), {}},
      {"two terms", over_xy({fm::T(E(A, x, y)), fm::neg(fm::T(E(B, x, y)))}), {}},
      {"two terms in double", over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y))}), in_double},
      {"three terms",
       over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y)), fm::neg(fm::T(E(C, x, y)))}),
       {}},
      {"a SUM along", over_xy({Sum(Z, 2, E(D, x, V(2), y))}), {}},
      {"a SUM across", over_xy({Sum(Z, 2, E(D2, V(2), x, y))}), {}},
      {"a SUM with a minus step", over_xy({less}), {}},
      {"a SUM with a minus step in double", over_xy({less}), in_double},
      {"a nested SUM with a plus step", over_xy({nested, fm::T(E(A, x, y))}), {}},
      {"a nested SUM across, inner first", over_xy({nested_across}), inner_first},
      {"a long row's SUM across", over_w({across}), {}},
      {"a long row's SUM with a minus step", over_w({across_less, fm::T(E(G, w, K(2)))}), {}},
      {"the target at its own element", over_xy({fm::T(E(T, x, y)), fm::T(E(A, x, y))}), {}},
  };
  // The terms grouped: A + (B - C) rounded to double first.
  cases.push_back({"grouped terms", cases[4].f, {}});
  cases.back().f.group = {1, '+', true};
  // Only where the condition holds (x = y).
  cases.push_back({"a condition", cases[2].f, {}});
  cases.back().f.cond = {true, x, y};
  for (int round = 0; round < 3; ++round) {
    fill(977u + static_cast<uint32_t>(round), round == 0 ? 0 : round == 1 ? 97 : 13);
    for (Case& c : cases) {
      c.f.rules = c.rules;
      EXPECT_EQ(agree(c.f, c.what), fm::Path::Shared) << c.what;
    }
  }
}

// Short rows over a long SUM whose summand lies along the rows and the
// loop outside them (a table of commodities by regions summed over the
// regions it goes to), with rows of 13, 16 (the whole first index), one
// and no element, and one and many of the loop outside, and copies and
// rates along such rows: shared, alone and element by element, the same
// bits, flags and counts.
TEST_F(EngineShared, ShortRowsOverALongSumGiveTheBitsOfTheLoops) {
  fm::Rules in_double;
  in_double.in_double = true;
  const fm::Ix c = V(1), r = V(0);
  // U as long as F's first index.
  real[U].allocate({kF, kY});
  fill(41u, 0);
  const fm::Term sum = Sum(X, 2, E(F, c, r, V(2)));
  const fm::Term less = fm::less(sum, E(F, c, r, K(1)));
  fm::Term some = sum;  // the steps at the third region only
  some.cond = {true, V(2), K(3)};
  fm::Term at_row = sum;  // the steps where the region is the row's index
  at_row.cond = {true, V(2), c};
  struct Case {
    const char* what;
    std::vector<fm::Term> terms;
    fm::Rules rules;
    const fm::Combine* c = nullptr;
    int target = T;
  };
  const fm::Term one = fm::T(E(F, c, r, K(1))), two = fm::T(E(F, c, r, K(2)));
  const std::vector<Case> cases = {
      {"a copy", {one}, {}, nullptr, U},
      {"two terms", {one, fm::neg(two)}, {}, nullptr, U},
      {"three terms", {one, two, fm::T(E(F, c, r, K(3)))}, {}, nullptr, U},
      {"a rate", {one, two}, {}, &kRate, U},
      {"a copy to a wider row", {one}, {}},
      {"a SUM", {sum}, {}},
      {"a SUM with a minus step", {less}, {}},
      {"a SUM with a minus step in double", {less}, in_double},
      {"a SUM and an element", {fm::T(E(A, c, r)), fm::neg(sum)}, {}},
      {"two SUMs and an element", {sum, less, fm::T(E(F, c, r, K(2)))}, in_double},
      {"a SUM over some steps", {some, fm::T(E(A, c, r))}, {}},
      {"a SUM whose steps name the row", {at_row, fm::T(E(A, c, r))}, {}},
      {"a rate of two SUMs", {sum, less}, {}, &kRate},
  };
  for (int round = 0; round < 2; ++round) {
    fill(41u + static_cast<uint32_t>(round), round == 0 ? 0 : 17);
    for (const Case& k : cases)
      for (const int rows : {int{Q}, int{P}, int{Q1}, int{Q0}})
        for (const int outer : {int{Y}, int{Q1}}) {
          // T(c, r) (or U) over r (outer) and c (inner) of the row set.
          fm::Formula fo = over_xy(k.terms, k.target);
          fo.loops = {outer, rows};
          fo.rules = k.rules;
          const std::string what = std::string(k.what) + " rows " + std::to_string(rows) +
                                   " outer " + std::to_string(outer);
          const fm::Path path = agree(fo, what, k.c);
          // A long SUM over rows of many elements is work for the threads.
          const bool summed = std::any_of(k.terms.begin(), k.terms.end(),
                                          [](const fm::Term& t) { return t.set != 0; });
          if (summed && (rows == Q || rows == P) && outer == Y) {
            EXPECT_EQ(path, fm::Path::Shared) << what;
          }
        }
  }
  // Copies and rates over three loops, the two innermost along memory.
  real[U].allocate({kF, kY, kZ});
  fill(43u, 13);
  fm::Formula three;
  three.nloops = 3;
  three.loops = {Z, Y, P};
  three.target = E(U, V(2), V(1), V(0));
  const fm::Elem at = E(F, V(2), V(1), V(0)), fifth = E(F, V(2), V(1), K(5));
  const std::vector<std::pair<std::vector<fm::Term>, const fm::Combine*>> plain = {
      {{fm::T(at)}, nullptr},
      {{fm::T(at), fm::neg(fm::T(fifth))}, nullptr},
      {{fm::T(at), fm::T(fifth)}, &kRate}};
  for (const auto& [terms, rate] : plain) {
    three.terms = terms;
    agree(three, "three loops", rate);
  }
}

// A formula over a few elements outside a long innermost loop, each a
// long nested SUM: its innermost loop's elements are shared out but where
// the order of the elements tells (a rate's counts and fault code) or the
// target's places repeat.
TEST_F(EngineShared, FewOuterElementsShareTheInnermostLoop) {
  fm::Term nested = Sum(X, 2, E(D, V(2), V(3), V(1)));
  nested.set2 = Z;
  nested.var2 = 3;
  fm::Formula fo;
  fo.nloops = 2;
  fo.loops = {R, Y};
  fo.target = E(T, V(0), V(1));
  fo.terms = {nested};
  fo.rules.inner_first = true;
  fm::Formula rated = fo;
  rated.terms = {nested, fm::T(E(A, V(0), V(1)))};
  fm::Formula one_place = fo;
  one_place.target = E(T, K(1), V(1));
  for (int round = 0; round < 2; ++round) {
    fill(61u + static_cast<uint32_t>(round), round == 0 ? 0 : 23);
    EXPECT_EQ(agree(fo, "a nested SUM"), fm::Path::Shared);
    EXPECT_EQ(agree(rated, "a rate", &kRate), fm::Path::Shared);
    agree(one_place, "one place for each outer element");
  }
}

// A nested SUM at each element of a row across memory whose inner SUM
// runs along memory (the purchases of every commodity c by every industry
// j in region r, less the same at other prices): its summands laid out
// step by step, each SUM in its order, with inner and outer sets of many,
// one and no element, a minus of the same layout, of none (one region's)
// and of another (c's first element at every step), and a plus step; and
// a lone SUM of such a row: the bits, flags and counts of the loops alone
// and element by element.
TEST_F(EngineShared, NestedSumsAcrossARowTakeTheirStepsInOrder) {
  fm::Rules in_double;
  in_double.in_double = true;
  const fm::Ix r = V(0), j = V(1), c = V(2);
  const fm::Elem e = E(F, c, j, r);
  struct Case {
    const char* what;
    fm::Term t;
    fm::Rules rules;
  };
  for (int round = 0; round < 2; ++round) {
    fill(83u + static_cast<uint32_t>(round), round == 0 ? 0 : 11);
    // The inner and the outer SUM's sets.
    const std::pair<int, int> sets[] = {{P, Y}, {Q, Y}, {P, Q}, {Q1, Y}, {Q0, Y}, {P, Q1}, {P, Q0}};
    for (const auto& [inner, outer] : sets) {
      const fm::Term sum = fm::Sum2(outer, 1, inner, 2, e);
      const std::vector<Case> cases = {
          {"less one of the same layout", fm::less(sum, E(F, c, j, K(7))), {}},
          {"less in double", fm::less(sum, E(F, c, j, K(7))), in_double},
          {"less one of another layout", fm::less(sum, E(F, K(1), j, r)), {}},
          {"less the row's own", fm::less(sum, e), {}},
          {"plain", sum, {}},
          {"with a plus step", fm::with_plus(fm::less(sum, E(F, c, j, K(3))), E(A, r, j)), {}},
      };
      for (const Case& k : cases) {
        fm::Formula fo;
        fo.nloops = 1;
        fo.loops = {X};
        fo.target = E(T, r, K(2));
        fo.terms = {k.t, fm::T(E(A, r, K(1)))};
        fo.rules = k.rules;
        agree(fo, std::string(k.what) + " inner " + std::to_string(inner) + " outer " +
                      std::to_string(outer));
      }
    }
    // A lone SUM at each element of such a row, over one loop and inside
    // another.
    for (const int inner : {int{P}, int{Q}, int{Q1}, int{Q0}}) {
      fm::Formula fo;
      fo.nloops = 1;
      fo.loops = {X};
      fo.target = E(T, r, K(3));
      fo.terms = {fm::Sum(inner, 1, E(F, V(1), K(2), r))};
      agree(fo, "a lone SUM inner " + std::to_string(inner));
      fo = over_xy({fm::Sum(inner, 2, E(F, V(2), y, x))});
      agree(fo, "a lone SUM in two loops inner " + std::to_string(inner));
    }
  }
}

// Rates with zero divisors in several parts: the counts summed and the
// first fault in the elements' order, as the loops alone give them.
TEST_F(EngineShared, CountsAndTheFirstFaultFollowTheElementsOrder) {
  const fm::Formula two = over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y))});
  const fm::Formula row = over_w({fm::T(E(G, w, K(1))), fm::T(E(G, w, K(2)))});
  // The places of element k of each: its dividend and its divisor.
  struct Shape {
    const fm::Formula* f;
    int num, den;
    int64_t den_from, n;
  };
  const Shape shapes[] = {{&two, A, B, 0, int64_t{kX} * kY}, {&row, G, G, kW, kW}};
  // Round 0: zero over zero in every part (counted) and a nonzero over
  // zero late; 1 and 2: no defaults, a zero over zero and a nonzero over
  // zero in two parts, each first in one round; 3: special values too.
  const int want_fault[] = {4, 3, 4, 0};
  for (int round = 0; round < 4; ++round) {
    fill(31u + static_cast<uint32_t>(round), round < 3 ? 0 : 29);
    for (const Shape& sh : shapes) {
      float* num = real[sh.num].data();
      float* den = real[sh.den].data() + sh.den_from;
      for (int64_t k = 0; k < sh.n; ++k)
        if (den[k] == 0.0f) den[k] = 1.0f;
      const int64_t early = sh.n / 8 + 11, late = sh.n - sh.n / 8 + 13;
      if (round == 0) {
        for (int64_t k = 5; k < sh.n; k += sh.n / 37) num[k] = den[k] = 0.0f;
        num[late] = 3.0f;
        den[late] = 0.0f;
      } else if (round < 3) {
        num[round == 1 ? early : late] = den[round == 1 ? early : late] = -0.0f;
        num[round == 1 ? late : early] = 2.0f;
        den[round == 1 ? late : early] = 0.0f;
      }
      const fm::Combine* rate = round == 1 || round == 2 ? &kStrictRate : &kRate;
      EXPECT_EQ(agree(*sh.f, "a rate", rate), fm::Path::Shared) << round;
      const Result r = once(*sh.f, fm::kMaxThreads, rate);
      if (want_fault[round] != 0) {
        EXPECT_EQ(r.out.ier, want_fault[round]) << round;
      }
      if (round == 0) {
        EXPECT_GE(r.out.nzz, 30) << round;
      }
    }
  }
}

// A flag raised only in the second part (a worker's, where the workers are
// awake before the caller's first part ends) is raised on the caller's
// thread as the loops alone raise it, and the arithmetic check reports it.
TEST_F(EngineShared, AWorkersFlagsReachTheCheck) {
  fill(5u, 0);
  const int row = kY / (fm::kPartsPerThread * fm::kMaxThreads) + 1;
  const int place = row * kX + 5;
  // Overflow: FLT_MAX + FLT_MAX narrowed; invalid: inf - inf; division by
  // zero: a right side of the model's own that divides.
  const fm::Formula sum = over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y))});
  const fm::Formula diff = over_xy({fm::T(E(A, x, y)), fm::neg(fm::T(E(B, x, y)))});
  const fm::Combine divide{nullptr,
                           [](void*, kv::FormulaOutcome&, const float* y, int, int n, float* out) {
                             for (int x = 0; x < n; ++x) {
                               volatile float a = y[x], b = y[n + x];
                               out[x] = a / b;
                             }
                           }};
  for (int c : {A, B}) std::replace(real[c].data(), real[c].data() + real[c].size(), 0.0f, 1.0f);
  struct Case {
    const char* what;
    const fm::Formula* f;
    float a, b;
    const fm::Combine* c;
    const char* desc;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"overflow", &sum, FLT_MAX, FLT_MAX, nullptr, " arithmetic overflow"},
      {"invalid", &diff, inf, inf, nullptr, " invalid operation"},
      {"division by zero", &sum, 1.0f, 0.0f, &divide, " division by zero"},
  };
  for (const Case& c : cases) {
    const float a0 = real[A].flat(place), b0 = real[B].flat(place);
    real[A].flat(place) = c.a;
    real[B].flat(place) = c.b;
    EXPECT_EQ(agree(*c.f, c.what, c.c), fm::Path::Shared) << c.what;
    // The shared run again, then the check the formula routines make.
    std::feclearexcept(FE_ALL_EXCEPT);
    fm::set_thread_count(fm::kMaxThreads);
    fm::Path path{};
    ASSERT_TRUE(fm::run_loops(f.run, store, *c.f, &path, c.c));
    ASSERT_EQ(path, fm::Path::Shared);
    kv::Status st;
    int found = 0;
    std::string desc;
    kv::KVAPRB(f.run, 1, found, desc, st);
    EXPECT_EQ(found, 1) << c.what;
    EXPECT_EQ(desc, c.desc) << c.what;
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << c.what;
    real[A].flat(place) = a0;
    real[B].flat(place) = b0;
  }
}

// Under the caller's rounding (upward) and, on x87, its precision (53
// bits), the workers round as the caller does.
TEST_F(EngineShared, WorkersRoundAsTheCallerRounds) {
  fill(11u, 0);
  fm::Rules in_double;
  in_double.in_double = true;
  const fm::Formula three =
      over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y)), fm::neg(fm::T(E(C, x, y)))});
  fm::Formula in_double_two = over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y))});
  in_double_two.rules = in_double;
  const fm::Formula& two = in_double_two;
  const fm::Formula sum = over_xy({Sum(Z, 2, E(D, x, V(2), y))});
  const int round = std::fegetround();
  ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
#if defined(__x86_64__)
  unsigned short cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  const unsigned short cw53 = static_cast<unsigned short>((cw & ~0x300u) | 0x200u);
  asm volatile("fldcw %0" : : "m"(cw53));
#endif
  for (const fm::Formula* fo : {&three, &two, &sum})
    EXPECT_EQ(agree(*fo, "rounded upward"), fm::Path::Shared);
  const std::vector<uint32_t> upward = once(three, fm::kMaxThreads).bits;
#if defined(__x86_64__)
  asm volatile("fldcw %0" : : "m"(cw));
#endif
  std::fesetround(round);
  // The same formulas round to nearest otherwise: the mode made a
  // difference.
  EXPECT_NE(once(three, fm::kMaxThreads).bits, upward);
}

// A slice pair over big work arrays, with the work array's first dimension
// the slice set's and with it inside: each temporary and its slice, inside
// the formula frame (the known plane) and outside it, give shared the bits
// and flags they give alone.
TEST_F(EngineShared, SlicePairsGiveTheBitsOfTheLoopsAlone) {
  real[Wk].allocate({kX, kZ, kY});
  fm::SlicePair first;  // W over (Z, X, Y), from D(x, n, y)
  first.work = D2;
  first.rank = 3;
  first.sets = {Z, X, Y};
  first.rdim = 0;
  first.source = E(D, V(1), V(0), V(2));
  fm::SlicePair inside = first;  // W over (X, Z, Y), from D2(n, x, y)
  inside.work = Wk;
  inside.sets = {X, Z, Y};
  inside.rdim = 1;
  inside.source = E(D2, V(1), V(0), V(2));
  kv::Status st;
  const auto framed = [&](bool frame, auto&& body) {
    const kv::FormulaCall call{"S00001", "T", 'y'};
    st = kv::Status{};
    const bool started = !frame || kv::formula_starts(f.run, call, st);
    EXPECT_TRUE(started);
    std::feclearexcept(FE_ALL_EXCEPT);
    body();
    const int flags = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    if (frame) kv::formula_ends(f.run, call, nullptr, kv::FormulaOutcome{}, st);
    return flags;
  };
  for (int rare : {0, 13}) {
    for (const fm::SlicePair* p : {&first, &inside}) {
      const int target = p == &first ? T : U;
      std::vector<uint32_t> got[2];
      for (int threads : {fm::kMaxThreads, 1}) {
        fill(3u, rare);
        real[Wk].fill(1.0f);
        fm::set_thread_count(threads);
        std::vector<uint32_t>& g = got[threads == 1];
        for (bool frame : {false, true})
          for (int n : {1, 5, kZ + 1, 3}) {
            g.push_back(static_cast<uint32_t>(
                framed(frame, [&] { ASSERT_TRUE(fm::slice_temporary(f.run, store, *p, n)); })));
            g.push_back(static_cast<uint32_t>(
                framed(frame, [&] { ASSERT_TRUE(fm::slice_sum(f.run, store, *p, target)); })));
            for (int k : {p->work, target})
              for (int64_t i = 0; i < real[k].size(); ++i) g.push_back(bits(real[k].flat(i)));
          }
      }
      EXPECT_TRUE(got[0] == got[1]) << "rank " << p->rdim << " specials " << rare;
    }
  }
}

// Not shared: a term reading the target at another element (each row adds
// the first row, which the loops have written before), a target written
// from every element of a loop it does not run along, and a formula too
// small to pay for the workers.
TEST_F(EngineShared, FormulasThatCouldRaceOrAreSmallStayOnTheCaller) {
  fill(7u, 0);
  const fm::Formula first_row = over_xy({fm::T(E(A, x, y)), fm::T(E(T, x, K(1)))});
  fm::Formula overwritten = over_xy({fm::T(E(A, x, y)), fm::T(E(B, x, y)), fm::T(E(C, x, y))});
  overwritten.target = E(S, x);
  fm::Formula small = over_xy({fm::T(E(A, x, y))});
  small.loops = {Z, X};
  for (const fm::Formula* fo : {&first_row, static_cast<const fm::Formula*>(&overwritten),
                                &static_cast<const fm::Formula&>(small)})
    EXPECT_EQ(agree(*fo, "unshared"), fm::Path::Direct);
}

}  // namespace
