// TESSAREX's regional slices: the family table against the model's list of
// slice statements, and what a slice pair makes of its table.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "models/tessarex/slice_families.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/models/tessarex_tables.hpp"
#include "tests/support/files.hpp"

namespace {

namespace tx = kv::tessarex;
namespace coef = kv::tessarex::coef;
namespace set = kv::tessarex::set;
namespace subset = kv::tessarex::subset;
namespace desc = kv::tessarex::desc;

// The families of the national accounts and the slots M00003 to M00005
// hold of each.
const std::pair<int, int> kSliced[] = {
    {kv::tessarex::family::GDPCOMP, 20},
    {kv::tessarex::family::CAPACCT, 20},
    {kv::tessarex::family::CURACCT, 14},
};

TEST(TxSliceFamilies, TheFamiliesGiveEveryTabulatedStatementRoutineAndCoefficient) {
  int rows = 0;
  for (const auto& [family, slots] : kSliced)
    for (int n = 1; n <= slots; ++n) {
      ++rows;
      const desc::FamilySlice& e = kvtest::txn::slot(family, n);
      char name[24];
      std::snprintf(name, sizeof name, "%s%02d",
                    std::string(desc::kFamilies[static_cast<size_t>(family - 1)].name).c_str(), n);
      SCOPED_TRACE(name);
      const auto t = tx::slice_member(e.work_routine);
      const auto s = tx::slice_member(e.slice_routine);
      ASSERT_TRUE(t && s);
      EXPECT_TRUE(t->temporary);
      EXPECT_FALSE(s->temporary);
      EXPECT_EQ(t->slice, n);
      EXPECT_EQ(s->slice, n);
      EXPECT_EQ(t->routine(), e.work_routine);
      EXPECT_EQ(s->routine(), e.slice_routine);
      EXPECT_EQ(s->routine(), t->routine() + 1);
      EXPECT_EQ(t->statement(), kvtest::txn::statement_of(e.work_routine));
      EXPECT_EQ(s->statement(), kvtest::txn::statement_of(e.slice_routine));
      EXPECT_EQ(s->target(), e.coefficient);
      EXPECT_EQ(s->target(), kvtest::txn::slot(family, 1).coefficient + n - 1);
      EXPECT_EQ(tx::coefficient(s->target()).name, name);
      // The temporary is the family's X_t; the slice reads it.
      const std::string stem(name, std::strlen(name) - 2);
      EXPECT_EQ(tx::coefficient(t->target()).name, stem + "_t");
      EXPECT_EQ(s->reads(), t->target());
    }
  EXPECT_EQ(rows, 54);
}

class TxSlices : public ::testing::Test {
 protected:
  // Set 1 the regions (size r1), set 2 the sliced regions at positions
  // `at` of set 1, set 14 of size n14; sets 17 to 19 at their fixed sizes.
  void build(int r1, const std::vector<int>& at, int n14 = 2) {
    kv::Status st;
    kvtest::tessarex_tables(f.run, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = f.run.mod<kv::RVINC5>();
    t.SSZ(set::REG) = r1;
    t.SSZ(set::SLICE_REG) = static_cast<int>(at.size());
    t.SSZ(set::COMM_ROWS) = n14;
    t.SSZ(set::GDPCOMP_COL) = 11;
    t.SSZ(set::CAPACCT_COL) = 4;
    t.SSZ(set::CURACCT_COL) = 3;
    t.SSMPST(subset::SLICE_REG_in_REG) = 1;
    for (size_t i = 0; i < at.size(); ++i)
      f.run.mod<kv::RVINC6>().SSMP(static_cast<int>(i) + 1) = at[i];
    for (int c = coef::CAPITALACCT; c <= coef::CURACCT20; ++c) {
      if (c == coef::CURRENTACC_ || c == coef::CURRENTACCX) continue;
      tx::SSAL1C(f.run, c, st);
      ASSERT_FALSE(st.error()) << c << st.trim();
    }
  }
  kv::RArray& R(int c) { return tx::real_coefficient(f.run, c); }
  void formula(int routine, char doig = 'y') {
    kv::Status st;
    tx::run_formula(f.run, routine, doig, st);
    ASSERT_FALSE(st.error()) << routine << " " << st.trim() << f.take();
  }
  // A slice pair: the temporary routine of slice n of family `family`
  // (family::NAME), then its slice routine.
  void pair(int family, int n) {
    formula(kvtest::txn::slot(family, n).work_routine);
    formula(kvtest::txn::slot(family, n).slice_routine);
  }
  static uint32_t bits(float v) { return support::bits(v); }
  kvtest::FrameRun f;
};

TEST_F(TxSlices, ASliceIsItsRowButForMinusZeroAndBeyondTheSetIsZero) {
  build(4, {2, 4, 1});
  kv::RArray& g = R(coef::GDPCOMP);  // GDPCOMP over set 2 directly
  for (int64_t k = 0; k < g.size(); ++k) g.flat(k) = static_cast<float>(k + 1);
  g(2, 3) = -0.0f;
  g(2, 4) = INFINITY;
  g(2, 5) = 1e-45f;  // subnormal
  pair(kv::tessarex::family::GDPCOMP, 2);
  for (int c = 1; c <= 11; ++c) {
    if (c == 3) continue;
    EXPECT_EQ(bits(R(coef::GDPCOMP02)(c)), bits(g(2, c))) << c;
  }
  EXPECT_EQ(bits(R(coef::GDPCOMP02)(3)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::GDPCOMP_t)(2, 3)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::GDPCOMP_t)(1, 1)), bits(0.0f));

  // Slice 5 of three regions: +0.0 throughout, the table not read.
  R(coef::GDPCOMP05).fill(9.0f);
  pair(kv::tessarex::family::GDPCOMP, 5);
  for (float v : R(coef::GDPCOMP05).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  for (float v : R(coef::GDPCOMP_t).vec()) EXPECT_EQ(bits(v), bits(0.0f));
}

TEST_F(TxSlices, RegionSlicesFollowTheOrderOfTheSubset) {
  build(5, {3, 5});
  kv::RArray& cap = R(coef::CAPITALACCT);  // CAPITALACCT over set 1 x set 18
  kv::RArray& cur = R(coef::CURRENTACCT);  // CURRENTACCT over set 1 x set 19 x set 14
  for (int64_t k = 0; k < cap.size(); ++k) cap.flat(k) = static_cast<float>(100 + k);
  for (int64_t k = 0; k < cur.size(); ++k) cur.flat(k) = static_cast<float>(1000 + k);
  pair(kv::tessarex::family::CAPACCT, 2);
  for (int a = 1; a <= 4; ++a) EXPECT_EQ(R(coef::CAPACCT02)(a), cap(5, a)) << a;
  pair(kv::tessarex::family::CURACCT, 1);
  pair(kv::tessarex::family::CURACCT, 2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(R(coef::CURACCT01)(i, j), cur(3, j, i));
      EXPECT_EQ(R(coef::CURACCT02)(i, j), cur(5, j, i));
      EXPECT_EQ(R(coef::CURACCT_t)(i, 2, j), cur(5, j, i));
      EXPECT_EQ(R(coef::CURACCT_t)(i, 1, j), 0.0f);
    }
}

// The slice sums its temporary over the regions in a 4-byte sum in
// increasing order; a temporary left by an earlier pair is summed as it is.
TEST_F(TxSlices, TheSliceSumsItsTemporaryInSinglePrecisionInOrder) {
  build(3, {1, 2, 3});
  R(coef::GDPCOMP_t).fill(0.0f);
  R(coef::GDPCOMP_t)(1, 1) = 16777216.0f;
  R(coef::GDPCOMP_t)(2, 1) = 1.0f;
  R(coef::GDPCOMP_t)(3, 1) = 1.0f;
  R(coef::GDPCOMP_t)(1, 2) = 1.0f;
  R(coef::GDPCOMP_t)(2, 2) = 1.0f;
  R(coef::GDPCOMP_t)(3, 2) = 16777216.0f;
  formula(desc::formula_routine(coef::GDPCOMP01, 1));  // GDPCOMP01 from the temporary as it stands
  EXPECT_EQ(R(coef::GDPCOMP01)(1), 16777216.0f);
  EXPECT_EQ(R(coef::GDPCOMP01)(2), 16777218.0f);

  // A temporary routine not carried out leaves the temporary of slice 1.
  for (int64_t k = 0; k < R(coef::GDPCOMP).size(); ++k)
    R(coef::GDPCOMP).flat(k) = static_cast<float>(k + 1);
  pair(kv::tessarex::family::GDPCOMP, 1);
  formula(desc::formula_routine(coef::GDPCOMP_t, 2), 'n');
  formula(desc::formula_routine(coef::GDPCOMP02, 1));
  EXPECT_EQ(R(coef::GDPCOMP02).vec(), R(coef::GDPCOMP01).vec());
}

TEST_F(TxSlices, AnIndexOutsideItsArrayIsAnInternalError) {
  build(2, {1, 7});
  kv::Status st;
  const int routine = kvtest::txn::slot(kv::tessarex::family::CAPACCT, 2).work_routine;
  tx::run_formula(f.run, routine, 'y', st);  // CAPACCT_t of slice 2: region 7 of 2
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: " + tx::routine_name(routine) + ")"),
            std::string::npos);
}

// The slice loops against the two formulas written out element by element,
// on tables holding -0, quiet and signalling NaNs, infinities, subnormals
// and values whose sums overflow: every stored bit and every exception
// flag the same.
class TxSliceLoops : public TxSlices {
 protected:
  static float from_bits(uint32_t b) {
    float v;
    std::memcpy(&v, &b, 4);
    return v;
  }
  // The temporary of slice n, element by element over the held extents.
  std::vector<float> reference_temporary(const tx::SliceFamily& fam, int n) {
    const kv::RArray& src = R(fam.source);
    const kv::RArray& tmp = R(fam.temp);
    std::vector<float> out(static_cast<size_t>(tmp.size()));
    for (int64_t k = 0; k < tmp.size(); ++k) {
      int64_t i[5] = {1, 1, 1, 1, 1};
      for (int d = 0, rem = static_cast<int>(k); d < tmp.rank(); ++d) {
        i[d] = rem % tmp.extent(d + 1) + 1;
        rem /= static_cast<int>(tmp.extent(d + 1));
      }
      float v = 0.0f;
      if (i[fam.rdim] == n) {
        int64_t off = 0, mul = 1;
        for (int d = 0; d < src.rank(); ++d) {
          int64_t x = i[fam.from[static_cast<size_t>(d)]];
          if (fam.from[static_cast<size_t>(d)] == fam.rdim && fam.subset != 0)
            x = f.run.mod<kv::RVINC6>().SSMP(
                static_cast<int>(f.run.mod<kv::RVINC5>().SSMPST(fam.subset) + x - 1));
          off += (x - 1) * mul;
          mul *= src.extent(d + 1);
        }
        v = src.flat(off);
      }
      out[static_cast<size_t>(k)] = v + 0.0f;
    }
    return out;
  }
  // The slice: each element the sum over r of the temporary, r increasing.
  std::vector<float> reference_slice(const tx::SliceFamily& fam) {
    const kv::RArray& tmp = R(fam.temp);
    int64_t inner = 1;
    for (int d = 1; d <= fam.rdim; ++d) inner *= tmp.extent(d);
    const int64_t nr = tmp.extent(fam.rdim + 1);
    std::vector<float> out(static_cast<size_t>(tmp.size() / nr));
    for (size_t k = 0; k < out.size(); ++k) {
      const int64_t a = static_cast<int64_t>(k) % inner, b = static_cast<int64_t>(k) / inner;
      float s = 0.0f;
      for (int64_t r = 0; r < nr; ++r) s = tmp.flat(a + inner * (r + nr * b)) + s;
      out[k] = s;
    }
    return out;
  }
  template <class V>
  static std::vector<uint32_t> all_bits(const V& v) {
    std::vector<uint32_t> b(v.size());
    for (size_t k = 0; k < v.size(); ++k) b[k] = bits(v[k]);
    return b;
  }
  // Runs one member, returning the flags it raised.
  int run(const tx::SliceFamily& fam, int n, bool temporary) {
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(tx::slice_loops(f.run, tx::SliceMember{&fam, n, temporary}));
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    return raised;
  }
  template <class F>
  static int flags_of(F&& body) {
    std::feclearexcept(FE_ALL_EXCEPT);
    body();
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    return raised;
  }
  const float qnan = from_bits(0x7fc00321u), snan = from_bits(0x7f800321u);
};

TEST_F(TxSliceLoops, TheTemporaryAndTheSliceMatchTheElementLoopsBitsAndFlags) {
  build(5, {3, 5, 1, 4});
  const float special[] = {-0.0f,  3.5f, qnan,    INFINITY,  -2.25f,  snan,
                           1e-45f, 0.0f, FLT_MAX, -INFINITY, -1e-45f, 7.0f};
  for (const tx::SliceFamily& fam : tx::slice_families_accounts()) {
    kv::RArray& src = R(fam.source);
    for (int64_t k = 0; k < src.size(); ++k) src.flat(k) = special[k % 12];
    for (int n : {1, 2, 4, 5}) {  // 5: beyond the four slots, +0.0 throughout
      SCOPED_TRACE(std::string(fam.name()) + " slice " + std::to_string(n));
      R(fam.temp).fill(snan);  // whatever an earlier routine left
      std::vector<float> want;
      const int want_flags = flags_of([&] { want = reference_temporary(fam, n); });
      const int got_flags = run(fam, n, true);
      EXPECT_EQ(all_bits(R(fam.temp).vec()), all_bits(want));
      EXPECT_EQ(got_flags, want_flags);
      std::vector<float> sum;
      const int sum_flags = flags_of([&] { sum = reference_slice(fam); });
      EXPECT_EQ(run(fam, n, false), sum_flags);
      EXPECT_EQ(all_bits(R(fam.slice(n)).vec()), all_bits(sum));
    }
  }
}

// A temporary holding anything at all (another routine's values) is summed
// as it stands: each column of GDPCOMP_t one case of the additions.
TEST_F(TxSliceLoops, TheSliceSumsAnyTemporaryAsTheElementLoopDoes) {
  build(4, {1, 2, 3, 4});
  const tx::SliceFamily gdp = tx::slice_families_accounts().front();
  const std::vector<std::vector<float>> columns = {
      {-0.0f, -0.0f, -0.0f, -0.0f},      {1.0f, -0.0f, qnan, 2.0f},
      {0.0f, snan, 1.0f, 0.0f},          {INFINITY, 1.0f, 0.0f, -0.0f},
      {INFINITY, -INFINITY, 1.0f, 0.0f}, {FLT_MAX, FLT_MAX, 0.0f, 0.0f},
      {1e-45f, -1e-45f, -0.0f, 0.0f},    {16777216.0f, 1.0f, 1.0f, 0.0f},
      {snan, qnan, 0.0f, 1.0f},          {-INFINITY, -0.0f, -1.0f, 0.0f},
      {1e-38f, -0.5e-38f, 1e-45f, 0.0f},
  };
  kv::RArray& tmp = R(gdp.temp);
  ASSERT_EQ(tmp.extent(2), static_cast<int64_t>(columns.size()));
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t r = 0; r < 4; ++r)
      tmp(static_cast<int64_t>(r) + 1, static_cast<int64_t>(c) + 1) = columns[c][r];
  for (int n : {1, 3}) {
    std::vector<float> want;
    const int want_flags = flags_of([&] { want = reference_slice(gdp); });
    EXPECT_EQ(run(gdp, n, false), want_flags) << n;
    EXPECT_EQ(all_bits(R(gdp.slice(n)).vec()), all_bits(want)) << n;
  }
  EXPECT_NE(flags_of([&] { reference_slice(gdp); }) & FE_INVALID, 0);
  EXPECT_NE(flags_of([&] { reference_slice(gdp); }) & FE_OVERFLOW, 0);
}

}  // namespace
