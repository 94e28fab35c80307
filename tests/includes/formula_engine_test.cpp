// The formula engine: the arithmetic rules shown bit for bit on every
// special value (zeros of both signs, NaN of both kinds and signs,
// infinities, subnormals, the largest values), the loops run directly over
// their arrays giving the same bits and raising the same flags as the loops
// checked element by element, and a fault of an index ending the loops at
// the same element with the same elements written before it.
#include "includes/formula_engine.hpp"
#include "includes/formula_builders.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "includes/formula_frame.hpp"
#include "modules/allocators.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fm = kv::formula;

using support::bits;
using support::of_bits;

// The values every rule is shown on.
const std::vector<float>& specials() {
  static const std::vector<float> v = {
      0.0f,
      -0.0f,
      1.0f,
      -2.5f,
      std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::min(),
      FLT_MAX,
      -FLT_MAX,
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      of_bits(0x7fc00001u),  // quiet NaN with a payload
      of_bits(0xffc00002u),  // negative quiet NaN
      of_bits(0x7f800003u),  // signalling NaN
      3.0e38f,
      1.0e-38f,
  };
  return v;
}

// Sets 1 (size 4), 2 (size 3), 3 (empty); subset 1 = {2, 4} of set 1,
// subset 2 = {1, 5} (5 lies outside an array over set 1).
enum : int { I = 1, J = 2, EMPTY = 3 };
// Arrays: A, B, C over (I, J); T, U over (I, J); S over (I); M the mapping
// of set 2 onto set 1.
enum : int { A = 1, B, C, T, U, S, M, kN = M };

class Engine : public ::testing::Test {
 public:
  void SetUp() override {
    kv::Status st;
    kv::ALLST(f.run, 'p', 8, st);
    kv::ALLSS(f.run, 'p', 8, st);
    kv::ALLSSM(f.run, 'p', 16, st);
    ASSERT_FALSE(st.error());
    auto& t = f.run.mod<kv::RVINC5>();
    t.SSZ(I) = 4;
    t.SSZ(J) = 3;
    t.SSZ(EMPTY) = 0;
    auto& m = f.run.mod<kv::RVINC6>().SSMP;
    t.SSMPST(1) = 1;
    m(1) = 2;
    m(2) = 4;
    t.SSMPST(2) = 3;
    m(3) = 1;
    m(4) = 5;
    for (int c : {A, B, C, T, U}) real[c].allocate({4, 3});
    real[S].allocate({4});
    integer[M].allocate({3});
    integer[M](1) = 3;
    integer[M](2) = 1;
    integer[M](3) = 4;
    store = {real.data(), integer.data(), kN};
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  // A, B and C filled from the special values, each from its own place.
  void fill(size_t shift) {
    const std::vector<float>& v = specials();
    for (int c : {A, B, C})
      for (int64_t k = 0; k < real[c].size(); ++k)
        real[c].flat(k) =
            v[(static_cast<size_t>(k) * 5 + shift + static_cast<size_t>(c) * 3) % v.size()];
  }
  // Runs f both ways from the same values; the written arrays and the
  // flags raised must agree bit for bit. Returns the direct path's arrays.
  // Where x87 arithmetic meets two NaN the one it keeps is the
  // compiler's choice of operand order: `nan_as_one` takes every NaN as one.
  std::vector<uint32_t> both(const fm::Formula& fo, fm::Path want = fm::Path::Direct,
                             bool nan_as_one = false) {
    const std::vector<kv::RArray> start = {real[T], real[U], real[S]};
    std::feclearexcept(FE_ALL_EXCEPT);
    fm::Path path{};
    const bool ok = fm::run_loops(f.run, store, fo, &path);
    const int flags = std::fetestexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(path, want);
    const std::vector<uint32_t> direct = written(nan_as_one);
    real[T] = start[0];
    real[U] = start[1];
    real[S] = start[2];
    std::feclearexcept(FE_ALL_EXCEPT);
    const bool ok2 = fm::run_checked(f.run, store, fo);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), flags);
    EXPECT_EQ(ok, ok2);
    EXPECT_EQ(written(nan_as_one), direct);
    std::feclearexcept(FE_ALL_EXCEPT);
    return direct;
  }
  std::vector<uint32_t> written(bool nan_as_one = false) {
    std::vector<uint32_t> w;
    for (int c : {T, U, S})
      for (int64_t k = 0; k < real[c].size(); ++k) {
        const float x = real[c].flat(k);
        w.push_back(nan_as_one && std::isnan(x) ? 0x7fc00000u : bits(x));
      }
    return w;
  }
  float a(int c, int i, int j) { return real[c](i, j); }
  uint32_t t(int i, int j) { return bits(real[T](i, j)); }

  kvtest::FrameRun f;
  std::array<kv::RArray, kN + 1> real;
  std::array<kv::IArray, kN + 1> integer;
  fm::Store store;
};

using fm::E;
using fm::K;
using fm::Sum;
using fm::V;
// T(i, j) = terms over j (outer), i (inner).
fm::Formula over_ij(std::vector<fm::Term> terms) {
  fm::Formula fo;
  fo.nloops = 2;
  fo.loops = {J, I};
  fo.target = E(T, V(1), V(0));
  fo.terms = std::move(terms);
  return fo;
}

// Each rule against its plain statement, on every special value in every
// place of its operands.
TEST_F(Engine, TheArithmeticRulesHoldBitForBitOnEverySpecialValue) {
  using Ref = std::function<uint32_t(Engine&, int, int)>;
  struct Case {
    const char* name;
    fm::Formula fo;
    Ref want;
  };
  // Kept from the optimiser, which may fold a conversion and its reverse.
  const auto ld = [](float x) {
    volatile long double y = x;
    return static_cast<long double>(y);
  };
  fm::Formula lone_ext = over_ij({fm::neg(fm::T(E(A, V(1), V(0))))});
  lone_ext.rules.flip_lone_negated = false;
  fm::Formula pair_double = over_ij({fm::T(E(A, V(1), V(0))), fm::neg(fm::T(E(B, V(1), V(0))))});
  pair_double.rules.in_double = true;
  fm::Formula grouped = over_ij({fm::T(E(A, V(1), V(0))), fm::T(E(B, V(1), V(0))),
                                 fm::T(E(C, V(1), V(0))), fm::T(E(A, V(1), V(0)))});
  grouped.group = {2, '-', true};
  fm::Term less = Sum(I, 1, E(A, V(1), V(0)));
  less.minus = E(B, V(1), V(0));
  fm::Formula sum_less;
  sum_less.nloops = 1;
  sum_less.loops = {J};
  sum_less.target = E(T, K(1), V(0));
  sum_less.terms = {less};
  fm::Formula sum_i = sum_less;
  sum_i.terms = {Sum(I, 1, E(A, V(1), V(0)))};
  fm::Formula sum_neg = sum_i;
  sum_neg.terms[0].sign = '-';
  const Case cases[] = {
      {"lone copy", over_ij({fm::T(E(A, V(1), V(0)))}),
       [](Engine& e, int i, int j) { return bits(e.a(A, i, j)); }},
      {"lone negated, sign flipped", over_ij({fm::neg(fm::T(E(A, V(1), V(0))))}),
       [](Engine& e, int i, int j) { return bits(e.a(A, i, j)) ^ 0x80000000u; }},
      {"lone negated in extended precision", lone_ext,
       [&](Engine& e, int i, int j) { return bits(static_cast<float>(-ld(e.a(A, i, j)))); }},
      {"no term", over_ij({}), [](Engine&, int, int) { return 0u; }},
      {"pair in extended precision, narrowed once",
       over_ij({fm::T(E(A, V(1), V(0))), fm::neg(fm::T(E(B, V(1), V(0)))), fm::T(E(C, V(1), V(0)))}),
       [&](Engine& e, int i, int j) {
         return bits(static_cast<float>((ld(e.a(A, i, j)) - ld(e.a(B, i, j))) + ld(e.a(C, i, j))));
       }},
      {"pair in double", pair_double,
       [](Engine& e, int i, int j) {
         return bits(static_cast<float>(static_cast<double>(e.a(A, i, j)) -
                                        static_cast<double>(e.a(B, i, j))));
       }},
      {"group rounded to double", grouped,
       [&](Engine& e, int i, int j) {
         const long double head = ld(e.a(A, i, j)) + ld(e.a(B, i, j));
         const long double tail = static_cast<double>(ld(e.a(C, i, j)) + ld(e.a(A, i, j)));
         return bits(static_cast<float>(head - tail));
       }},
      {"4-byte sum from +0.0 in increasing position", sum_i,
       [](Engine& e, int i, int j) {
         if (i != 1) return bits(e.real[T](i, j));
         float acc = 0.0f;
         for (int x = 1; x <= 4; ++x) acc = fm::add(e.a(A, x, j), acc);
         return bits(acc);
       }},
      {"negated sum", sum_neg,
       [](Engine& e, int i, int j) {
         if (i != 1) return bits(e.real[T](i, j));
         float acc = 0.0f;
         for (int x = 1; x <= 4; ++x) acc = fm::add(e.a(A, x, j), acc);
         return bits(-acc);
       }},
      {"sum step less a term in extended precision", sum_less,
       [&](Engine& e, int i, int j) {
         if (i != 1) return bits(e.real[T](i, j));
         float acc = 0.0f;
         for (int x = 1; x <= 4; ++x)
           acc = static_cast<float>((ld(e.a(A, x, j)) + acc) - ld(e.a(B, x, j)));
         return bits(acc);
       }},
  };
  for (size_t shift = 0; shift < specials().size(); ++shift) {
    for (const Case& c : cases) {
      fill(shift);
      real[T].fill(of_bits(0x12345678u));
      // Two NaN in x87 arithmetic: the one kept is the compiler's choice.
      const bool x87 = std::string(c.name).find("extended") != std::string::npos ||
                       std::string(c.name).find("group") != std::string::npos;
      both(c.fo, fm::Path::Direct, x87);
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 4; ++i) {
          const uint32_t want = c.want(*this, i, j);
          if (x87 && std::isnan(of_bits(want)) && std::isnan(real[T](i, j))) continue;
          ASSERT_EQ(t(i, j), want) << c.name << " at " << i << "," << j << " shift " << shift;
        }
    }
  }
}

// A 4-byte addition keeps its first operand's NaN where both are NaN.
TEST(EngineAdd, TheFirstOperandsNaNIsKept) {
  const float p = of_bits(0x7fc00001u), n = of_bits(0xffc00002u), s = of_bits(0x7f800003u);
  EXPECT_EQ(bits(fm::add(p, n)), 0x7fc00001u);
  EXPECT_EQ(bits(fm::add(n, p)), 0xffc00002u);
  EXPECT_EQ(bits(fm::add(s, n)), 0x7fc00003u);
  EXPECT_EQ(bits(fm::add(1.0f, n)), 0xffc00002u);
  EXPECT_EQ(bits(fm::add(-0.0f, -0.0f)), 0x80000000u);
  EXPECT_EQ(bits(fm::add(-0.0f, 0.0f)), 0u);
}

// The zero-divide rules of a quotient on every pair of special values: the
// quotient, the default taken and counted, or the fault code and the fault
// value; NaN counts as zero and its test raises the invalid-operation flag.
TEST(EngineQuotient, ZeroDivideRulesOnEverySpecialValue) {
  const kv::ZeroDivide both{true, 7.0f, true, 9.0f}, none{false, 0.0f, false, 0.0f};
  for (const kv::ZeroDivide* zd : {&both, &none})
    for (float a : specials())
      for (float b : specials()) {
        std::feclearexcept(FE_ALL_EXCEPT);
        kv::FormulaOutcome out;
        const float q = fm::quotient(a, b, *zd, out, -1.0f);
        const int flags = std::fetestexcept(FE_ALL_EXCEPT);
        const bool bz = std::isnan(b) || b == 0.0f, az = std::isnan(a) || a == 0.0f;
        std::feclearexcept(FE_ALL_EXCEPT);
        float want = !az ? (zd->nz_default ? 9.0f : -1.0f) : (zd->zz_default ? 7.0f : -1.0f);
        int want_flags = (std::isnan(b) || (bz && std::isnan(a))) ? FE_INVALID : 0;
        if (!bz) {
          volatile float va = a, vb = b;
          want = va / vb;
#if defined(__x86_64__)
          asm volatile("" : : "x"(want) : "memory");  // the division before the flags are read
#endif
          want_flags |= std::fetestexcept(FE_ALL_EXCEPT);
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        ASSERT_EQ(bits(q), bits(want)) << a << " / " << b;
        EXPECT_EQ(flags, want_flags) << a << " / " << b;
        EXPECT_EQ(out.nzz, bz && az && zd->zz_default ? 1 : 0);
        EXPECT_EQ(out.nnz, bz && !az && zd->nz_default ? 1 : 0);
        EXPECT_EQ(out.ier, !bz || (az ? zd->zz_default : zd->nz_default) ? 0 : az ? 3 : 4);
      }
}

// The nested sums, the conditions, the mappings and subset maps, the fixed
// positions and a loop over only the first element: the direct loops give
// the bits and flags of the checked ones on every special value.
TEST_F(Engine, DirectLoopsAgreeWithCheckedLoops) {
  std::vector<fm::Formula> all;
  std::vector<bool> extended;  // whether x87 arithmetic meets the terms
  // S(i) = sum over j of (sum over i2 of A(i2, j)) with C(i, j) added each step.
  {
    fm::Formula fo;
    fo.nloops = 1;
    fo.loops = {I};
    fo.target = E(S, V(0));
    fm::Term t = Sum(J, 1, E(A, V(2), V(1)));
    t.set2 = I;
    t.var2 = 2;
    t.plus = E(C, V(0), V(1));
    fo.terms = {t, fm::neg(fm::T(E(B, V(0), K(2))))};
    all.push_back(fo);
    extended.push_back(true);
    t.plus = {};
    fo.terms = {t};
    all.push_back(fo);
    extended.push_back(false);
    fo.rules.inner_first = true;
    all.push_back(fo);
    extended.push_back(false);
  }
  // T(i, j) over the subset and the mapping, where a condition holds.
  {
    fm::Formula fo = over_ij({});
    fo.target = E(U, V(1), V(0));
    fo.terms = {fm::T(E(A, fm::MV(0, M), V(0))), Sum(I, 2, E(B, V(2), V(0)))};
    fo.cond = {true, {0, 0, M, {}}, V(1)};
    all.push_back(fo);
    extended.push_back(true);
    fo.cond = {};
    fo.terms[1].cond = {true, V(2), {0, 0, M, {}}};
    all.push_back(fo);
    extended.push_back(true);
  }
  // The first element only; a loop over an empty set; a sum over it.
  {
    fm::Formula fo = over_ij({Sum(EMPTY, 2, E(A, V(1), V(0)))});
    fo.first_only = 0;
    all.push_back(fo);
    extended.push_back(false);
    fo.first_only = -1;
    fo.loops = {EMPTY, I};
    all.push_back(fo);
    extended.push_back(false);
  }
  for (size_t shift = 0; shift < specials().size(); ++shift)
    for (size_t k = 0; k < all.size(); ++k) {
      fill(shift);
      real[S].fill(-0.0f);
      real[U].fill(-0.0f);
      real[T].fill(-0.0f);
      both(all[k], fm::Path::Direct, extended[k]);
    }
}

// An index outside its array: the loops take the checked path, stop at the
// element of the fault and keep what they wrote before it; so does a set
// that does not exist and an array that is not allocated.
TEST_F(Engine, AFaultEndsTheLoopsWhereTheCheckedLoopsEnd) {
  fill(0);
  real[T].fill(7.0f);
  // T(p2(i), j) for i in set 2's first three places: p2 = {1, 5} and i = 3
  // lies outside the subset's map too.
  fm::Formula fo = over_ij({fm::T(E(A, V(0), V(1)))});
  fo.loops = {J, J};
  fo.target = E(T, V(1, 2), V(0));
  fo.terms = {fm::T(E(A, V(1), V(0)))};
  both(fo, fm::Path::Checked);
  fm::Path path{};
  real[T].fill(7.0f);
  EXPECT_FALSE(fm::run_loops(f.run, store, fo, &path));
  EXPECT_EQ(bits(real[T](1, 1)), bits(real[A](1, 1)));
  EXPECT_EQ(real[T](2, 1), 7.0f);  // the second element was never reached
  fo.target = E(T, V(1), V(0));
  fo.loops = {9, I};
  both(fo, fm::Path::Checked);
  EXPECT_FALSE(fm::run_loops(f.run, store, fo));
  fo.loops = {J, I};
  real[C].deallocate();
  fo.terms = {fm::T(E(C, V(1), V(0)))};
  EXPECT_FALSE(fm::run_loops(f.run, store, fo, &path));
  EXPECT_EQ(path, fm::Path::Checked);
}

// A slice pair over T(i, q), q the slice set J, cut from A: the temporary
// and the slice on the direct path give the checked path's bits and flags,
// and the slice is A's part at n + 0.0 (+0.0 beyond the slice set).
TEST_F(Engine, ASlicePairIsItsTablesPartOnEverySpecialValue) {
  fm::SlicePair p;
  p.work = T;
  p.rank = 2;
  p.sets = {I, J};
  p.rdim = 1;
  p.source = E(A, V(0), V(1));
  for (size_t shift = 0; shift < specials().size(); ++shift)
    for (int n = 0; n <= 4; ++n) {
      fill(shift);
      std::vector<uint32_t> got[2];
      int flags[2] = {};
      for (int k = 0; k < 2; ++k) {
        // Held over more than the slice set's size, the work array is
        // written element by element, each checked as reached (and summed
        // over the slice set's places only).
        if (k == 0)
          real[T].allocate({4, 3});
        else
          real[T].allocate({4, 4});
        real[T].fill(of_bits(0x12345678u));
        real[S].fill(-0.0f);
        std::feclearexcept(FE_ALL_EXCEPT);
        fm::Path a{}, b{};
        ASSERT_TRUE(fm::slice_temporary(f.run, store, p, n, &a));
        ASSERT_TRUE(fm::slice_sum(f.run, store, p, S, &b));
        flags[k] = std::fetestexcept(FE_ALL_EXCEPT);
        const fm::Path want = k == 0 ? fm::Path::Direct : fm::Path::Checked;
        EXPECT_EQ(a, want);
        EXPECT_EQ(b, fm::Path::Direct);
        for (int q = 1; q <= 3; ++q)
          for (int i = 1; i <= 4; ++i) got[k].push_back(bits(real[T](i, q)));
        for (int i = 1; i <= 4; ++i) got[k].push_back(bits(real[S](i)));
        if (k == 1) {
          for (int i = 1; i <= 4; ++i) EXPECT_EQ(bits(real[T](i, 4)), 0x12345678u);
        }
      }
      real[T].allocate({4, 3});
      EXPECT_EQ(got[0], got[1]) << "slice " << n << " shift " << shift;
      EXPECT_EQ(flags[0], flags[1]) << "slice " << n << " shift " << shift;
      for (int i = 1; i <= 4; ++i) {
        const float want = n >= 1 && n <= 3 ? a(A, i, n) + 0.0f : 0.0f;
        EXPECT_EQ(bits(real[S](i)), bits(want)) << i << " slice " << n << " shift " << shift;
      }
    }
  // A source that is not allocated: the checked path stops at the slice's
  // first element.
  real[A].deallocate();
  real[T].fill(7.0f);
  fm::Path path{};
  EXPECT_FALSE(fm::slice_temporary(f.run, store, p, 2, &path));
  EXPECT_EQ(path, fm::Path::Checked);
  EXPECT_EQ(bits(real[T](4, 1)), 0u);
  EXPECT_EQ(real[T](1, 2), 7.0f);
}

// A right side of the model's own: the direct path gives it the elements in
// the checked path's order, with the terms' values as the rules form them.
TEST_F(Engine, AModelsOwnRightSideSeesTheTermsInTheLoopsOrder) {
  fill(3);
  fm::Formula fo = over_ij({fm::T(E(A, V(1), V(0))), Sum(I, 2, E(B, V(2), V(0)))});
  const auto run = [&](bool direct) {
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    auto value = [&](const float* y, kv::FormulaOutcome&) {
      seen.emplace_back(bits(y[0]), bits(y[1]));
      return static_cast<float>(seen.size());
    };
    fm::Path path{};
    if (direct) {
      EXPECT_TRUE(fm::run_loops_with(f.run, store, fo, value, nullptr, &path));
      EXPECT_EQ(path, fm::Path::Direct);
    } else {
      using Fn = decltype(value);
      fm::Combine c{static_cast<void*>(&value), [](void* ctx, kv::FormulaOutcome& o, const float* y,
                                                   int nt, int n, float* out) {
                      for (int x = 0; x < n; ++x) {
                        float v[2] = {y[x], y[n + x]};
                        EXPECT_EQ(nt, 2);
                        out[x] = (*static_cast<Fn*>(ctx))(v, o);
                      }
                    }};
      EXPECT_TRUE(fm::run_checked(f.run, store, fo, &c));
    }
    return std::make_pair(seen, written());
  };
  const auto d = run(true), c = run(false);
  EXPECT_EQ(d, c);
  ASSERT_EQ(d.first.size(), 12u);
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) {
      float sum = 0.0f;
      for (int x = 1; x <= 4; ++x) sum = fm::add(a(B, x, j), sum);
      const size_t k = static_cast<size_t>((j - 1) * 4 + i - 1);
      EXPECT_EQ(d.first[k].first, bits(a(A, i, j)));
      EXPECT_EQ(d.first[k].second, bits(sum));
      EXPECT_EQ(real[T](i, j), static_cast<float>(k + 1));
    }
}

// In the formula frame, a slice that follows its own temporary, and the
// next temporary, take the work array as known: the same bits as the whole
// loops on every special value. Another formula routine started between
// them ends what is known.
TEST_F(Engine, ASliceAfterItsTemporaryTakesTheKnownPlane) {
  fm::SlicePair p;
  p.work = T;
  p.rank = 2;
  p.sets = {I, J};
  p.rdim = 1;
  p.source = E(A, V(0), V(1));
  kv::Status st;
  const auto framed = [&](int target, int n, bool temporary) {
    const kv::FormulaCall call{"S00001", "T", 'y'};
    // The frame's checks of the flags are not what is shown here.
    std::feclearexcept(FE_ALL_EXCEPT);
    st = kv::Status{};
    EXPECT_TRUE(kv::formula_starts(f.run, call, st));
    fm::Path path{};
    EXPECT_TRUE(temporary ? fm::slice_temporary(f.run, store, p, n, &path)
                          : fm::slice_sum(f.run, store, p, target, &path));
    std::feclearexcept(FE_ALL_EXCEPT);
    kv::formula_ends(f.run, call, nullptr, kv::FormulaOutcome{}, st);
    return path;
  };
  for (size_t shift = 0; shift < specials().size(); ++shift) {
    fill(shift);
    real[T].fill(of_bits(0x12345678u));
    // Slices 1, 2, beyond the set (4), 3: each temporary and its slice.
    std::vector<uint32_t> known, whole;
    std::vector<fm::Path> paths;
    for (int n : {1, 2, 4, 3}) {
      paths.push_back(framed(0, n, true));
      paths.push_back(framed(S, n, false));
      known.push_back(bits(real[S](1)));
      for (uint32_t b : written()) known.push_back(b);
    }
    EXPECT_EQ(paths.front(), fm::Path::Direct);
    for (size_t k = 1; k < paths.size(); ++k) EXPECT_EQ(paths[k], fm::Path::Known) << k;
    real[T].fill(of_bits(0x12345678u));
    for (int n : {1, 2, 4, 3}) {
      ASSERT_TRUE(fm::slice_temporary(f.run, store, p, n));
      ASSERT_TRUE(fm::slice_sum(f.run, store, p, S));
      whole.push_back(bits(real[S](1)));
      for (uint32_t b : written()) whole.push_back(b);
    }
    EXPECT_EQ(known, whole) << "shift " << shift;
  }
  // The loops outside the frame leave nothing known.
  EXPECT_EQ(framed(0, 2, true), fm::Path::Direct);
  EXPECT_EQ(framed(S, 2, false), fm::Path::Known);
  const kv::FormulaCall other{"S00002", "U", 'y'};
  std::feclearexcept(FE_ALL_EXCEPT);
  st = kv::Status{};
  ASSERT_TRUE(kv::formula_starts(f.run, other, st));
  kv::formula_ends(f.run, other, nullptr, kv::FormulaOutcome{}, st);
  EXPECT_EQ(framed(S, 2, false), fm::Path::Direct);
  EXPECT_EQ(framed(0, 3, true), fm::Path::Direct);
}

// The rate step in double against the extended-precision step: every
// special value, the bounds of where double is said to be exact, ties and
// near-ties of the narrowing; beyond the bounds double can differ.
TEST(EngineRates, TheStepInDoubleIsTheExtendedStepWhereItIsTaken) {
  std::vector<float> cases = specials();
  for (uint32_t edge : {0x35800000u, 0x53800000u})  // 2^-20, 2^40
    for (uint32_t sign : {0u, 0x80000000u})
      for (int d = -2; d <= 2; ++d) cases.push_back(of_bits((edge + d) | sign));
  // 1 + m 2^-23 with 25 m odd and of 25 bits: (r - 1) * 100 lies halfway
  // between two floats; its neighbours lie just beside the midpoint.
  for (uint32_t m : {671089u, 671091u, 1000001u, 1342177u})
    for (int d = -1; d <= 1; ++d)
      cases.push_back(1.0f + std::ldexp(static_cast<float>(m + d), -23));
  for (float r : {0.999999940f, 1.00000012f, -1.0f, 3.0f, 1.0e10f, 123456.7f, 1.0e-7f})
    cases.push_back(r);
  int taken = 0;
  for (float r : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const float x = fm::rate_step(r);
    const int fx = std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
    if (!fm::rate_exact_in_double(r)) continue;
    ++taken;
    std::feclearexcept(FE_ALL_EXCEPT);
    const float d = fm::rate_step_in_double(r);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), fx) << r;
    EXPECT_EQ(bits(d), bits(x)) << std::hexfloat << r;
  }
  EXPECT_GT(taken, 30);
  // Just below 2^-20 and beyond 2^40 double is not claimed exact.
  EXPECT_FALSE(fm::rate_exact_in_double(of_bits(0x35800000u - 1)));
  EXPECT_FALSE(fm::rate_exact_in_double(of_bits(0x53800000u + 1)));
  EXPECT_FALSE(fm::rate_exact_in_double(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(fm::rate_exact_in_double(of_bits(0x7fc00001u)));
  // Near 2^56 the extended step rounds the product and then narrows it,
  // which double does not follow.
  int rounded_twice = 0;
  for (uint32_t u = 0x5b800000u; u < 0x5b800000u + 4096; ++u) {  // from 2^56
    const float r = of_bits(u);
    rounded_twice += bits(fm::rate_step_in_double(r)) != bits(fm::rate_step(r));
  }
  EXPECT_GT(rounded_twice, 0);
}

// The rates of many quotients at once against the element statement on
// every pair of special values and a run of ordinary ones, under each kind
// of default: the bits, the counts, the first fault's code (a nonzero over
// zero and a zero over zero in either order within four elements) and the
// flags.
TEST(EngineRates, RatesSideBySideAreTheElementStatement) {
  std::vector<float> a, b;
  for (float x : specials())
    for (float y : specials()) {
      a.push_back(x);
      b.push_back(y);
    }
  for (int k = 0; k < 40; ++k) {
    a.push_back(1.0f + 0.013f * k);
    b.push_back(k % 3 == 0 ? 0.0f : 1.0f - 0.007f * k);
  }
  const std::vector<std::pair<std::vector<float>, std::vector<float>>> orders = {
      {{1, 2, 0, 5, 3, 0, 7, 1}, {1, 1, 0, 0, 1, 1, 1, 1}},  // zero over zero first
      {{1, 2, 5, 0, 3, 0, 7, 1}, {1, 1, 0, 0, 1, 1, 1, 1}},  // nonzero over zero first
  };
  const kv::ZeroDivide kinds[] = {{true, 1.0f, false, 0.0f},
                                  {false, 0.0f, true, 4.0f},
                                  {true, 3.0e38f, true, -0.0f},
                                  {false, 0.0f, false, 0.0f}};
  for (const kv::ZeroDivide& zd : kinds) {
    std::vector<std::pair<std::vector<float>, std::vector<float>>> inputs = orders;
    inputs.emplace_back(a, b);
    for (const auto& [x, y] : inputs)
      for (size_t from : {size_t{0}, size_t{1}, size_t{3}}) {
        const int n = static_cast<int>(x.size() - from);
        std::vector<float> got(x.size()), want(x.size());
        kv::FormulaOutcome o1, o2;
        std::feclearexcept(FE_ALL_EXCEPT);
        fm::rates(x.data() + from, y.data() + from, n, zd, o1, 1.0f, got.data());
        const int f1 = std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT);
        std::feclearexcept(FE_ALL_EXCEPT);
        for (size_t k = from; k < x.size(); ++k)
          want[k - from] = fm::rate_step(fm::quotient(x[k], y[k], zd, o2, 1.0f));
        EXPECT_EQ(f1, std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT));
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(o1.nzz, o2.nzz);
        EXPECT_EQ(o1.nnz, o2.nnz);
        EXPECT_EQ(o1.ier, o2.ier);
        for (int k = 0; k < n; ++k)
          ASSERT_EQ(bits(got[static_cast<size_t>(k)]), bits(want[static_cast<size_t>(k)]))
              << x[static_cast<size_t>(k) + from] << " / " << y[static_cast<size_t>(k) + from];
      }
  }
}

// Sums whose steps are taken side by side (in double where that is exact,
// the inner sums carried together along the outer SUM's index, rows
// gathered from across an array) against the checked loops: nested SUMs
// with and without the minus and plus steps, lone SUMs with a minus step
// and two plain terms, under each rule, along and across their arrays, on ordinary values
// of near and far magnitudes with zeros of both signs, then with every
// special value among them: the same bits and the same flags.
TEST(EngineSums, StepsSideBySideAreTheCheckedLoopsOnManyValues) {
  kvtest::FrameRun f;
  kv::Status st;
  kv::ALLST(f.run, 'p', 8, st);
  kv::ALLSS(f.run, 'p', 8, st);
  kv::ALLSSM(f.run, 'p', 4, st);
  ASSERT_FALSE(st.error());
  enum : int { X = 1, P, Q };
  auto& t = f.run.mod<kv::RVINC5>();
  t.SSZ(X) = 9;
  t.SSZ(P) = 7;
  t.SSZ(Q) = 5;
  // A, B over (P, Q, X), A2, B2 over (X, P, Q), C over (P, X); the target
  // R over X.
  enum : int { A = 1, B, A2, B2, C, R, kN = R };
  std::array<kv::RArray, kN + 1> real;
  std::array<kv::IArray, kN + 1> integer;
  for (int c : {A, B}) real[c].allocate({7, 5, 9});
  for (int c : {A2, B2}) real[c].allocate({9, 7, 5});
  real[C].allocate({7, 9});
  real[R].allocate({9});
  const fm::Store store{real.data(), integer.data(), kN};
  const fm::Elem none{};
  const auto E3 = [](int c, fm::Ix a, fm::Ix b, fm::Ix d) { return fm::Elem{c, 3, {a, b, d}}; };
  // R(x) = SUM(v1 in s1, SUM(v2 in s2, e [- m]) [+ p]), or without s2 a
  // lone SUM.
  const auto sum = [&](int s1, int s2, fm::Elem e, fm::Elem m, fm::Elem p, fm::Rules rules) {
    fm::Formula fo;
    fo.nloops = 1;
    fo.loops = {X};
    fo.target = E(R, V(0));
    fm::Term term = Sum(s1, 1, e);
    term.set2 = s2;
    term.var2 = s2 != 0 ? 2 : 0;
    term.minus = m;
    term.plus = p;
    fo.terms = {term};
    fo.rules = rules;
    return fo;
  };
  std::vector<fm::Formula> all;
  for (fm::Rules rules :
       {fm::Rules{}, fm::Rules{true, true, false}, fm::Rules{true, false, true}}) {
    for (bool minus : {false, true})
      for (bool plus : {false, true}) {
        const fm::Elem p = plus ? E(C, V(1), V(0)) : none;
        // Along the outer SUM's index, across it, and along the row.
        all.push_back(
            sum(P, Q, E3(A, V(1), V(2), V(0)), minus ? E3(B, V(1), V(2), V(0)) : none, p, rules));
        all.push_back(
            sum(Q, P, E3(A, V(2), V(1), V(0)), minus ? E3(B, V(2), V(1), V(0)) : none, p, rules));
        all.push_back(
            sum(P, Q, E3(A2, V(0), V(1), V(2)), minus ? E3(B2, V(0), V(1), V(2)) : none, p, rules));
      }
    all.push_back(sum(P, 0, E3(A2, V(0), V(1), K(3)), E3(B2, V(0), V(1), K(3)), none, rules));
    all.push_back(sum(P, 0, E3(A, V(1), K(4), V(0)), E3(B, V(1), K(4), V(0)), none, rules));
    // Two plain terms, along the row and across it, with each sign.
    for (char s0 : {'+', '-'})
      for (char s1 : {'+', '-'}) {
        fm::Formula two = sum(P, 0, none, none, none, rules);
        two.terms = {fm::T(E3(A2, V(0), K(2), K(3))), fm::T(E3(B, K(1), K(5), V(0)))};
        two.terms[0].sign = s0;
        two.terms[1].sign = s1;
        all.push_back(two);
      }
  }
  uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 6; ++round) {
    const int spread = round % 3 == 0 ? 4 : round % 3 == 1 ? 30 : 120;
    for (int c : {A, B, A2, B2, C})
      for (int64_t k = 0; k < real[c].size(); ++k) {
        const uint32_t r = next();
        float x =
            std::ldexp(1.0f + static_cast<float>(r % 1000) / 1000.0f,
                       static_cast<int>(r / 1000 % static_cast<uint32_t>(spread)) - spread / 2);
        if (r % 2 == 0) x = -x;
        if (r % 11 == 0) x = r % 3 == 0 ? -0.0f : 0.0f;
        if (round >= 3 && r % 13 == 0) x = specials()[r / 13 % specials().size()];
        real[c].flat(k) = x;
      }
    for (const fm::Formula& fo : all) {
      std::feclearexcept(FE_ALL_EXCEPT);
      fm::Path path{};
      ASSERT_TRUE(fm::run_loops(f.run, store, fo, &path));
      EXPECT_EQ(path, fm::Path::Direct);
      const int flags = std::fetestexcept(FE_ALL_EXCEPT);
      const kv::RArray direct = real[R];
      real[R].fill(1.0f);
      std::feclearexcept(FE_ALL_EXCEPT);
      ASSERT_TRUE(fm::run_checked(f.run, store, fo));
      EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), flags) << "round " << round;
      for (int64_t k = 0; k < real[R].size(); ++k) {
        const float want = real[R].flat(k), got = direct.flat(k);
        // Where NaN meets NaN in a step formed in extended precision or
        // double the one kept is the compiler's choice of operand order.
        const fm::Term& term = fo.terms[0];
        if (std::isnan(want) && std::isnan(got) &&
            (fo.terms.size() > 1 || term.minus.coef != 0 || term.plus.coef != 0))
          continue;
        EXPECT_EQ(bits(got), bits(want)) << "round " << round << " element " << k;
      }
      std::feclearexcept(FE_ALL_EXCEPT);
    }
  }
}

}  // namespace
