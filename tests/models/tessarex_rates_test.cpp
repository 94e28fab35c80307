// TESSAREX's percentage tax rates 100 x (A / B - 1) with their
// zero-divide rules, the base copy of the government purchase values at
// their fourth index 2, and the government purchase slices of the last
// blocks of formulas.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/kvbas1.hpp"
#include "frame/program_state.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formulas_rates.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/models/tessarex_tables.hpp"

namespace {

namespace tx = kv::tessarex;
namespace coef = kv::tessarex::coef;
namespace set = kv::tessarex::set;
namespace subset = kv::tessarex::subset;
namespace desc = kv::tessarex::desc;

using kvtest::bits;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rates, rTO to rTMS.
constexpr int kRates[] = {coef::rTO,  coef::rTF,  coef::rTPD, coef::rTPI, coef::rTGD,
                          coef::rTGI, coef::rTFD, coef::rTFI, coef::rTXS, coef::rTMS};

class TxRates : public ::testing::Test {
 protected:
  // Set sizes by set number; subset 6 places set 7 in set 10 at `in10`,
  // subset 1 places set 2 in set 1 at `in1`.
  void build(const std::vector<std::pair<int, int>>& sizes, const std::vector<int>& in10 = {},
             const std::vector<int>& in1 = {}) {
    kv::Status st;
    kvtest::tessarex_tables(f.run, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = f.run.mod<kv::RVINC5>();
    for (int s = 1; s <= desc::kNumSets; ++s) t.SSZ(s) = 0;
    t.SSZ(set::SOURCE) = 2;
    for (auto [s, n] : sizes) t.SSZ(s) = n;
    auto& map = f.run.mod<kv::RVINC6>().SSMP;
    int at = 1;
    t.SSMPST(subset::SLICE_REG_in_REG) = at;
    for (int p : in1) map(at++) = p;
    t.SSMPST(subset::ENDW_COMM_in_DEMD_COMM) = at;
    for (int p : in10) map(at++) = p;
    for (int c : {coef::FIRMIMP_AGT, coef::FIRMDOM_AGT, coef::HOUIMP_AGT, coef::HOUDOM_AGT,
                  coef::GOVIMP_AGT,  coef::GOVDOM_AGT,  coef::EXPORT_MKT, coef::ENDUSE_MKT,
                  coef::FIRMIMP_MKT, coef::FIRMDOM_MKT, coef::HOUIMP_MKT, coef::HOUDOM_MKT,
                  coef::GOVIMP_MKT,  coef::GOVDOM_MKT,  coef::IMPORT_MKT, coef::EXPORT_FOB,
                  coef::IMPORT_CIF,  coef::VFA,         coef::VOA,        coef::VOM})
      alloc(c);
    for (int c : kRates) alloc(c);
    // Arithmetic problems are warnings; none is left from an earlier test.
    f.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL = false;
    std::feclearexcept(FE_ALL_EXCEPT);
    // The first rate gives the zero/zero default the 1.0 of the rates.
    f.run.mod<kv::QGPROGM>().ZERODIVDEF[0] = 0.0f;
    ASSERT_FALSE(rate(0).error());
    ASSERT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[0], 1.0f);
  }
  void alloc(int c) {
    kv::Status st;
    tx::SSAL1C(f.run, c, st);
    ASSERT_FALSE(st.error()) << c << st.trim();
  }
  kv::RArray& R(int c) { return tx::real_coefficient(f.run, c); }
  // The rate kRates[k], as its routine.
  kv::Status rate(int k, char doig = 'y') {
    kv::Status st;
    for (const tx::FormulaRow& r : tx::rows_rates())
      if (r.routine == desc::formula_routine(kRates[k], 1)) r.kernel(f.run, r, doig, st);
    return st;
  }
  void echo(bool on) { f.run.mod<kv::RVINC1>().ECHO1 = on; }
  kvtest::FrameRun f;
};

// rTPD = 100 x (C00009 / C00020 - 1) over (commodity, region).
TEST_F(TxRates, TheQuotientIsHeldInSinglePrecisionBeforeOneIsSubtracted) {
  struct Case {
    float a, b, rate;
  };
  const std::vector<Case> cases = {
      {110, 100, 10.000002f},  // 1.1 held as 1.10000002
      {1, 6, -83.333336f},     // not -83.33333: R - 1 is not narrowed
      {5, 5, 0.0f},           {0, 7, -100.0f},           {4, 2, 100.0f},
      {-3, 3, -200.0f},       {1e30f, 1e-30f, INFINITY},
  };
  build({{set::REG, 1}, {set::TRAD_COMM, static_cast<int>(cases.size())}});
  for (size_t k = 0; k < cases.size(); ++k) {
    R(coef::HOUDOM_AGT)(static_cast<int64_t>(k) + 1, 1) = cases[k].a;
    R(coef::HOUDOM_MKT)(static_cast<int64_t>(k) + 1, 1) = cases[k].b;
  }
  const kv::Status st = rate(2);
  // The overflow is reported by the check after the loops, as a warning.
  EXPECT_TRUE(st.warning()) << st.trim();
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(bits(R(coef::rTPD)(static_cast<int64_t>(k) + 1, 1)), bits(cases[k].rate))
        << cases[k].a << "/" << cases[k].b << " gives "
        << R(coef::rTPD)(static_cast<int64_t>(k) + 1, 1);
  EXPECT_NE(f.take().find("while calculating formula for coefficient \"rTPD\""), std::string::npos);
}

TEST_F(TxRates, ZeroOverZeroTakesTheDefaultAndIsCountedNaNCountingAsZero) {
  // B is tested first: -0 and NaN are zero divisors; a NaN dividend over a
  // zero divisor is zero over zero.
  const std::vector<std::pair<float, float>> zz = {
      {0, 0}, {0, -0.0f}, {kNaN, 0}, {0, kNaN}, {kNaN, kNaN}};
  build({{set::REG, 2}, {set::TRAD_COMM, static_cast<int>(zz.size())}});
  for (size_t k = 0; k < zz.size(); ++k)
    for (int r = 1; r <= 2; ++r) {
      R(coef::HOUIMP_AGT)(static_cast<int64_t>(k) + 1, r) = zz[k].first;
      R(coef::HOUIMP_MKT)(static_cast<int64_t>(k) + 1, r) = zz[k].second;
    }
  R(coef::HOUIMP_MKT)(1, 2) = 8.0f;  // one ordinary element: 0 / 8
  echo(true);
  kv::Status st = rate(3);  // rTPI
  EXPECT_FALSE(st.error()) << st.trim();
  for (size_t k = 0; k < zz.size(); ++k)
    EXPECT_EQ(bits(R(coef::rTPI)(static_cast<int64_t>(k) + 1, 1)), 0u);
  EXPECT_EQ(R(coef::rTPI)(1, 2), -100.0f);
  const std::string out = f.take();
  EXPECT_NE(out.find("(Number of ZERO DIVIDED BY ZERO operations was 9.)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Default value used was"), std::string::npos);
  EXPECT_EQ(out.find("NONZERO DIVIDED BY ZERO"), std::string::npos);
  // Comparing a NaN raised the invalid-operation flag, which the check after
  // the loops reports.
  EXPECT_TRUE(st.warning()) << st.trim();

  // With the default 0.0 (the second pass after a simulation, on which the
  // first rate leaves it alone) the rate is -100; without the echo nothing
  // is reported.
  f.run.mod<kv::QGPROGM>().ZERODIVDEF[0] = 0.0f;
  f.run.mod<kv::QGPROGM>().POSTSIMPASS = 2;
  EXPECT_FALSE(rate(0).error());
  EXPECT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[0], 0.0f);
  R(coef::HOUIMP_AGT).fill(0.0f);
  R(coef::HOUIMP_MKT).fill(0.0f);
  echo(false);
  st = rate(3);
  EXPECT_FALSE(st.error());
  for (float v : R(coef::rTPI).vec()) EXPECT_EQ(v, -100.0f);
  EXPECT_EQ(f.take().find("ZERO DIVIDED"), std::string::npos);
}

TEST_F(TxRates, ANonzeroOverZeroFinishesTheArrayThenStopsTheRun) {
  build({{set::REG, 1}, {set::TRAD_COMM, 5}});
  const float a[] = {3, 7, 0, 2, 9}, b[] = {6, 0, 0, kNaN, 3};
  for (int c = 1; c <= 5; ++c) {
    R(coef::GOVDOM_AGT)(c, 1) = a[c - 1];
    R(coef::GOVDOM_MKT)(c, 1) = b[c - 1];
  }
  echo(true);
  const kv::Status st = rate(4);  // rTGD
  ASSERT_TRUE(st.error());
  EXPECT_EQ(st.trim(), "E-Unexpected division of nonzero by zero");
  EXPECT_EQ(R(coef::rTGD)(1, 1), -50.0f);
  EXPECT_EQ(bits(R(coef::rTGD)(2, 1)), 0u);  // 7 / 0: rate 0
  EXPECT_EQ(R(coef::rTGD)(3, 1), 0.0f);      // 0 / 0 with the default 1.0
  EXPECT_EQ(bits(R(coef::rTGD)(4, 1)), 0u);  // 2 / NaN: a nonzero over zero
  EXPECT_EQ(R(coef::rTGD)(5, 1), 200.0f);    // computed after the faults
  const std::string out = f.take();
  EXPECT_NE(out.find("Division of a nonzero by zero when this is not allowed."), std::string::npos);
  EXPECT_NE(out.find("(This occurred while doing a formula.)"), std::string::npos);
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " +
                     tx::routine_name(desc::formula_routine(coef::rTGD, 1)) + ")"),
            std::string::npos);
  // Neither the zero-by-zero count nor the check after the loops.
  EXPECT_EQ(out.find("ZERO DIVIDED BY ZERO"), std::string::npos);
  EXPECT_EQ(out.find("while calculating"), std::string::npos);
}

TEST_F(TxRates, NotCarriedOutOrOverAnEmptySetNothingIsWritten) {
  build({{set::REG, 2}, {set::TRAD_COMM, 2}});
  R(coef::HOUDOM_AGT).fill(0.0f);
  R(coef::HOUDOM_MKT).fill(0.0f);
  R(coef::rTPD).fill(7.0f);
  echo(true);
  kv::Status st = rate(2, 'n');
  EXPECT_TRUE(st.trim().empty()) << st.trim();
  for (float v : R(coef::rTPD).vec()) EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(f.take().find("ZERO DIVIDED"), std::string::npos);

  f.run.mod<kv::RVINC5>().SSZ(set::TRAD_COMM) = 0;
  st = rate(2);
  EXPECT_TRUE(st.trim().empty()) << st.trim();
  for (float v : R(coef::rTPD).vec()) EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(f.take().find("ZERO DIVIDED"), std::string::npos);
}

// Every rate against its numerator and divisor by the rule of one quotient
// narrowed to single precision: rTF's numerator VFA through subset 6, the
// two- and three-index shapes with the first index fastest.
TEST_F(TxRates, EachRateDividesItsOwnArraysElementByElement) {
  build({{set::REG, 3},
         {set::TRAD_COMM, 2},
         {set::ENDW_COMM, 2},
         {set::OUTP_COMM, 2},
         {set::DEMD_COMM, 4},
         {set::NSAV_COMM, 3}},
        {4, 2});
  struct Pair {
    int k, num, den;
  };
  const Pair pairs[] = {{0, coef::VOA, coef::VOM},
                        {1, coef::VFA, coef::ENDUSE_MKT},
                        {2, coef::HOUDOM_AGT, coef::HOUDOM_MKT},
                        {3, coef::HOUIMP_AGT, coef::HOUIMP_MKT},
                        {4, coef::GOVDOM_AGT, coef::GOVDOM_MKT},
                        {5, coef::GOVIMP_AGT, coef::GOVIMP_MKT},
                        {6, coef::FIRMDOM_AGT, coef::FIRMDOM_MKT},
                        {7, coef::FIRMIMP_AGT, coef::FIRMIMP_MKT},
                        {8, coef::EXPORT_MKT, coef::EXPORT_FOB},
                        {9, coef::IMPORT_MKT, coef::IMPORT_CIF}};
  int seed = 1;
  for (const Pair& p : pairs) {
    for (float& v : R(p.num).vec()) v = static_cast<float>(seed++ % 13 + 1);
    for (float& v : R(p.den).vec()) v = static_cast<float>(seed++ % 7 + 1);
  }
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.k);
    ASSERT_FALSE(rate(p.k).error());
    kv::RArray& out = R(kRates[p.k]);
    kv::RArray& a = R(p.num);
    kv::RArray& b = R(p.den);
    ASSERT_EQ(out.size(), b.size());
    for (int64_t e = 0; e < out.size(); ++e) {
      float an;
      if (p.k == 1) {  // (i, j, r) of rTF reads VFA(position of i in set 10, j, r)
        const int64_t i = e % 2, rest = e / 2;
        an = a.flat((i == 0 ? 3 : 1) + 4 * rest);
      } else {
        an = a.flat(e);
      }
      const float q = an / b.flat(e);
      const double want = (static_cast<double>(q) - 1.0) * 100.0;
      EXPECT_EQ(out.flat(e), static_cast<float>(want)) << e;
    }
  }
}

TEST(TxGovernmentSlices, TheBaseCopyTakesTheRegionOfEachSlotAtFourthIndexTwo) {
  kvtest::FrameRun f;
  std::feclearexcept(FE_ALL_EXCEPT);
  kv::Status st;
  kvtest::tessarex_tables(f.run, st);
  auto& t = f.run.mod<kv::RVINC5>();
  t.SSZ(set::REG) = 4;
  t.SSZ(set::SLICE_REG) = 3;
  t.SSZ(set::TRAD_COMM) = 2;
  t.SSZ(set::SOURCE) = 2;
  t.SSMPST(subset::SLICE_REG_in_REG) = 1;
  const int at[] = {4, 1, 3};  // the regions of slots 1 to 3
  for (int k = 0; k < 3; ++k) f.run.mod<kv::RVINC6>().SSMP(k + 1) = at[k];
  for (int c : {coef::NVGA, coef::NVGAMKT_, coef::NVGAMKT_t, coef::NVGACOMTAX_, coef::NVGACOMTAX_t})
    tx::SSAL1C(f.run, c, st);
  for (int fam : {kv::tessarex::family::NVGAMKT, kv::tessarex::family::NVGACOMTAX})
    for (int n = 1; n <= 20; ++n) tx::SSAL1C(f.run, kvtest::txn::slot(fam, n).coefficient, st);
  ASSERT_FALSE(st.error()) << st.trim();
  kv::RArray& nvga = tx::real_coefficient(f.run, coef::NVGA);
  for (int64_t k = 0; k < nvga.size(); ++k) nvga.flat(k) = static_cast<float>(k + 1);
  nvga(2, 1, 2, 2) = -0.0f;  // region 1 = slot 2

  for (const tx::FormulaRow& r : tx::rows_rates())
    if (r.routine == desc::formula_routine(coef::NVGACOMTAX_, 1)) r.kernel(f.run, r, 'y', st);
  ASSERT_FALSE(st.error()) << st.trim() << f.take();
  kv::RArray& base = tx::real_coefficient(f.run, coef::NVGACOMTAX_);
  for (int c = 1; c <= 2; ++c)
    for (int i = 1; i <= 2; ++i)
      for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(bits(base(c, i, s)), bits(nvga(c, at[s - 1], i, 2))) << c << i << s;
  EXPECT_EQ(bits(base(2, 2, 2)), bits(-0.0f));

  // The two families of the group, slot then slice in order: NVGACOMTAX
  // slice n is its slot's region of NVGA at fourth index 2 (-0 made +0),
  // NVGAMKT slice n its base array at slot n; beyond three regions +0.
  kv::RArray& mkt = tx::real_coefficient(f.run, coef::NVGAMKT_);
  for (int64_t k = 0; k < mkt.size(); ++k) mkt.flat(k) = static_cast<float>(100 + k);
  const std::vector<tx::SliceFamily> fam = tx::families_rates();
  ASSERT_EQ(fam.size(), 2u);
  for (const tx::SliceFamily& fm : fam)
    for (int n = fm.first; n <= fm.last; ++n) {
      kv::RArray& slice = tx::real_coefficient(f.run, fm.slice(n));
      slice.fill(5.0f);
      for (bool temporary : {true, false})
        ASSERT_TRUE(tx::slice_loops(f.run, tx::SliceMember{&fm, n, temporary}));
      const kv::RArray& src = tx::real_coefficient(f.run, fm.source);
      for (int c = 1; c <= 2; ++c)
        for (int i = 1; i <= 2; ++i) {
          const float want = n <= 3 ? src(c, i, n) + 0.0f : 0.0f;
          EXPECT_EQ(bits(slice(c, i)), bits(want)) << fm.name() << n;
        }
    }
  EXPECT_EQ(bits(tx::real_coefficient(f.run, coef::NVGACOMTAX02)(2, 2)),
            0u);  // NVGACOMTAX02 of the -0
}

// The members' routines and statements against the model's list: slot
// routine, its statement, slice routine, its statement, the slice.
TEST(TxGovernmentSlices, TheFamiliesNumberTheirMembersAsTheModelLists) {
  struct Row {
    const char* family;
    int slot;
  };
  const Row rows[] = {{"NVGAMKT", 5},    {"NVGAMKT", 12},   {"NVGAMKT", 20},    {"NVGACOMTAX", 1},
                      {"NVGACOMTAX", 8}, {"NVGACOMTAX", 9}, {"NVGACOMTAX", 10}, {"NVGACOMTAX", 20}};
  const std::vector<tx::SliceFamily> fam = tx::families_rates();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.family) + std::to_string(r.slot));
    const tx::SliceFamily* f = nullptr;
    for (const tx::SliceFamily& x : fam)
      if (x.name() == r.family) f = &x;
    ASSERT_NE(f, nullptr);
    int number = 0;
    for (size_t k = 0; k < desc::kFamilies.size(); ++k)
      if (desc::kFamilies[k].name == r.family) number = static_cast<int>(k) + 1;
    ASSERT_NE(number, 0);
    const desc::FamilySlice& e = kvtest::txn::slot(number, r.slot);
    const tx::SliceMember slot{f, r.slot, true}, slice{f, r.slot, false};
    EXPECT_EQ(slot.routine(), e.work_routine);
    EXPECT_EQ(slot.statement(), kvtest::txn::statement_of(e.work_routine));
    EXPECT_EQ(slice.routine(), e.slice_routine);
    EXPECT_EQ(slice.statement(), kvtest::txn::statement_of(e.slice_routine));
    EXPECT_EQ(slice.target(), e.coefficient);
    EXPECT_EQ(tx::coefficient(slot.target()).name, std::string(r.family) + "_t");
    EXPECT_EQ(tx::coefficient(slot.reads()).name, std::string(r.family) + "_");
  }
}

}  // namespace
