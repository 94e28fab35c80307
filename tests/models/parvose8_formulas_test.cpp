// PARVOSE8's formula kernels on tiny arrays: copies keep every bit,
// sums run in single precision in the order of the set, combined values
// are rounded once from extended precision, partial writes leave the rest,
// the block copies find the accounts through the nests, and the slice pairs
// cut one region out of ASAM.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/formula_table.hpp"
#include "tests/models/parvose8_fixture.hpp"
#include "tests/support/files.hpp"

namespace pv8test {
namespace {

using namespace kv::parvose8::coef;

using support::bits;
float from_bits(uint32_t u) {
  float x;
  std::memcpy(&x, &u, 4);
  return x;
}

// S00001: VIAM(c, a, r) = C00015(COMMCOM(c), P_3(ACTCOM(a)), r).
TEST_F(Pv8, CopiesMoveTheFourBytesUnchanged) {
  build({{set::MCOM, 3}, {set::TRAD_COMM, 2}, {set::ACT, 1}, {set::REG, 1}});
  I(COMMCOM).vec() = {2, 1, 2};
  I(ACTCOM).vec() = {2};
  place(subset::TRAD_COMM_in_OUTP_COMM,
        {3, 1});  // TRAD_COMM in set 7: the second good is at place 1
  const float nan = from_bits(0x7fc01234u);
  R(coef::FIRMIMP_MKT)(1, 1, 1) = -0.0f;
  R(coef::FIRMIMP_MKT)(2, 1, 1) = nan;
  R(coef::FIRMIMP_MKT)(1, 3, 1) = std::numeric_limits<float>::infinity();
  formula(desc::formula_routine(coef::VIAM, 1));
  EXPECT_EQ(bits(R(VIAM)(1, 1, 1)), bits(nan));
  EXPECT_EQ(bits(R(VIAM)(2, 1, 1)), bits(-0.0f));
  EXPECT_EQ(bits(R(VIAM)(3, 1, 1)), bits(nan));
}

// S00013: AVXWD(d, y, r) = sum over WW of VXWD(d, w, r), from +0.0 in a
// 4-byte accumulator in the order of WW: 1 + 1e8 loses the 1.
TEST_F(Pv8, SumsRunInSinglePrecisionInTheOrderOfTheSet) {
  build({{set::WW, 3}, {set::WW_ALL, 2}});
  struct Case {
    float a, b, c, sum;
  };
  for (const Case& k : {Case{1.0f, 1e8f, -1e8f, 0.0f}, Case{1e8f, -1e8f, 1.0f, 1.0f},
                        Case{-0.0f, -0.0f, -0.0f, 0.0f}}) {
    R(VXWD).vec() = {k.a, k.b, k.c};
    formula(desc::formula_routine(coef::AVXWD, 1));
    for (int y = 1; y <= 2; ++y) {
      EXPECT_EQ(R(AVXWD)(1, y, 1), k.sum) << k.a << " " << k.b;
      EXPECT_FALSE(std::signbit(R(AVXWD)(1, y, 1)));
    }
  }
}

// S00049: PTAXACT = V - (S1 + ... + S6) with S1 = 1, S2 = 2^-60, V = 1:
// only extended precision keeps 2^-60.
TEST_F(Pv8, CombinedValuesAreRoundedOnceFromExtendedPrecision) {
  build();
  R(VOM)(1, 1, 1) = 1.0f;
  R(VIAM)(1, 1, 1) = 1.0f;
  R(VDAM)(1, 1, 1) = std::ldexp(1.0f, -60);
  formula(desc::formula_routine(coef::PTAXACT, 1));
  EXPECT_EQ(R(PTAXACT)(1, 1, 1), -std::ldexp(1.0f, -60));
}

// S00015: the total of a margin commodity's sales is rounded to an 8-byte
// real before its margin services are added: 1 + 2^-60 becomes 1.
TEST_F(Pv8, TheOutputOfMarginsRoundsItsSalesToEightBytes) {
  build({{set::TRAD_COMM, 2}, {set::MARG_COMM, 1}});
  place(subset::MARG_COMM_in_TRAD_COMM, {2});  // the margin good is the second traded good
  R(coef::HOUDOM_MKT)(2, 1) = 1.0f;
  R(coef::FIRMDOM_MKT)(2, 1, 1) = std::ldexp(1.0f, -60);
  R(coef::MARGSERVICE)(1, 1) = -1.0f;
  R(coef::HOUDOM_MKT)(1, 1) = 5.0f;
  formula(desc::formula_routine(coef::VOM_QL, 1));
  formula(desc::formula_routine(coef::VOM_QL, 2));
  EXPECT_EQ(bits(R(VOM_QL)(2, 1)), bits(0.0f));
  EXPECT_EQ(R(VOM_QL)(1, 1), 5.0f);  // only the margin rows are rewritten
}

// S00019: a difference of equal operands is +0.0; an overflow goes on to
// the end of the loops and is reported with the coefficient's name.
TEST_F(Pv8, DifferencesAndTheirArithmeticProblems) {
  build({{set::TMM, 2}});
  I(COMMCOM).vec() = {1};
  I(REGTMM).vec() = {1, 1};
  R(coef::IMPORT_MKT)(1, 1, 1) = -0.0f;
  R(coef::IMPORT_CIF)(1, 1, 1) = -0.0f;
  formula(desc::formula_routine(coef::IMD, 1));
  EXPECT_EQ(bits(R(IMD)(1, 1, 1)), bits(0.0f));

  R(coef::IMPORT_MKT)(1, 1, 1) = 3e38f;
  R(coef::IMPORT_CIF)(1, 1, 1) = -3e38f;
  kv::Status st;
  kv::parvose8::run_formula(run(), 19, 'y', st);
  const std::string out = take();
  EXPECT_EQ(st.trim(), "E-Arithmetic problem -  arithmetic overflow");
  EXPECT_NE(out.find("while calculating formula for coefficient \"IMD\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: S00019)"), std::string::npos);
  EXPECT_TRUE(std::isinf(R(IMD)(1, 1, 1)));
  EXPECT_TRUE(std::isinf(R(IMD)(2, 1, 1)));
}

// A mapping value outside its range stops the formula with an internal
// error, whether the index it gives is taken element by element (S00001),
// once for a whole innermost loop (S00032) or once for a whole sum
// (S00039).
class Pv8Fault : public Pv8, public ::testing::WithParamInterface<int> {};

TEST_P(Pv8Fault, AMappingOutsideItsRangeIsAFaultOfTheFormula) {
  const int routine = GetParam();
  build();
  I(COMMCOM).vec() = {2};  // the traded goods have one element
  kv::Status st;
  kv::parvose8::run_formula(run(), routine, 'y', st);
  const std::string out = take();
  EXPECT_EQ(st.trim(), "E-Formula index outside its array");
  char line[48];
  std::snprintf(line, sizeof line, "(ERROR RETURN FROM ROUTINE: S%05d)", routine);
  EXPECT_NE(out.find(line), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Routines, Pv8Fault,
                         ::testing::Values(desc::formula_routine(coef::VIAM, 1),
                                           desc::formula_routine(coef::VTWR_QL1, 1),
                                           desc::formula_routine(coef::WWM, 1)));

TEST_F(Pv8, AStatementNotCarriedOutWritesNothing) {
  build();
  R(coef::FIRMIMP_MKT)(1, 1, 1) = 4.0f;
  R(VIAM)(1, 1, 1) = 7.0f;
  I(COMMCOM).vec() = {1};
  I(ACTCOM).vec() = {1};
  formula(desc::formula_routine(coef::VIAM, 1), 'n');
  EXPECT_EQ(R(VIAM)(1, 1, 1), 7.0f);
  EXPECT_EQ(take(), "");
}

// S00009 writes the diagonal only, S00011 reads what lies off it; S00037
// writes only where the margin commodities agree, S00038 sums only those.
TEST_F(Pv8, PartialWritesLeaveTheOtherElements) {
  build({{set::MARG_COMM, 2},
         {set::TRXM, 2},
         {set::TRMM, 2},
         {set::MARG_DCOM, 1},
         {set::DCOM, 3},
         {set::AMARG, 2}});
  R(VST_QL1).fill(9.0f);
  R(coef::MARGSERVICE).vec() = {1.0f, 2.0f};
  formula(desc::formula_routine(coef::VST_QL1, 1));
  EXPECT_EQ(R(VST_QL1).vec(), (std::vector<float>{1.0f, 9.0f, 9.0f, 2.0f}));

  I(MARGCOM).vec() = {2};
  I(MARGTRXM).vec() = {1, 2};
  place(subset::MARG_DCOM_in_DCOM, {3});  // the margin commodity is the third of DCOM
  formula(desc::formula_routine(coef::VST, 1));
  formula(desc::formula_routine(coef::VST, 2));
  EXPECT_EQ(R(VST)(3, 1, 1), 9.0f);  // VST_QL1(2, 1): off the diagonal
  EXPECT_EQ(R(VST)(3, 2, 1), 2.0f);
  EXPECT_EQ(R(VST)(1, 1, 1), 0.0f);

  I(MARGTRMM).vec() = {2, 1};
  I(REGTRMM).vec() = {1, 1};
  I(MARGAMARG).vec() = {1, 2};
  R(VTWR_X).vec() = {5.0f, 6.0f};
  formula(desc::formula_routine(coef::VTWR_EX, 1));
  formula(desc::formula_routine(coef::VTWR_EX, 2));
  EXPECT_EQ(R(VTWR_EX).vec(), (std::vector<float>{0.0f, 6.0f, 5.0f, 0.0f}));
  formula(desc::formula_routine(coef::AVTWR_EX, 1));
  EXPECT_EQ(R(AVTWR_EX).vec(), (std::vector<float>{5.0f, 0.0f, 0.0f, 6.0f}));
}

// S00081: the block of TSSMK (TSSM x set 6) in ASAM; with TSSM of 2, set 6
// of 3 and two regions exactly 12 elements change, bit for bit.
TEST_F(Pv8, BlockCopiesFillTheirBlockOfTheAccounts) {
  build({{set::TSSM, 2}, {set::INVG_COMM, 3}, {set::REG, 2}, {set::MCOM, 2}, {set::DCOM, 2}});
  R(ASAM).fill(-7.0f);
  for (int64_t k = 0; k < R(TSSMK).size(); ++k) R(TSSMK).flat(k) = static_cast<float>(k + 1);
  R(TSSMK)(2, 3, 2) = -0.0f;
  formula(desc::formula_routine(coef::ASAM, 19));
  int changed = 0;
  for (float v : R(ASAM).vec()) changed += v != -7.0f;
  EXPECT_EQ(changed, 12);
  for (int r = 1; r <= 2; ++r)
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 2; ++x)
        EXPECT_EQ(bits(R(ASAM)(account(set::ASAM_ACC, set::TSSM, x),
                               account(set::ASAM_ACC, set::INVG_COMM, y), r)),
                  bits(R(TSSMK)(x, y, r)));

  // Its twin in SAM: the same block through SAM's own nest.
  R(SAM).fill(-7.0f);
  formula(desc::formula_routine(coef::SAM, 19));
  for (int x = 1; x <= 2; ++x)
    EXPECT_EQ(bits(R(SAM)(account(set::SAM_ACC, set::TSSM, x),
                          account(set::SAM_ACC, set::INVG_COMM, 3), 2)),
              bits(R(TSSMK)(x, 3, 2)));
}

// S00063 clears the rows of MCOM in every column, and touches nothing
// else; S00064 then writes VIAM into the columns of ACT.
TEST_F(Pv8, TheRowsOfImportedGoodsAreClearedBeforeTheirBlocks) {
  build({{set::MCOM, 2}, {set::ACT, 2}, {set::REG, 2}});
  R(ASAM).fill(3.0f);
  R(VIAM).fill(-1.0f);
  formula(desc::formula_routine(coef::ASAM, 1));
  formula(desc::formula_routine(coef::ASAM, 2));
  const int n = size(set::ASAM_ACC);
  for (int r = 1; r <= 2; ++r)
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const bool mcom = i <= 2;  // MCOM comes first in the accounts
        const bool act =
            j == account(set::ASAM_ACC, set::ACT, 1) || j == account(set::ASAM_ACC, set::ACT, 2);
        const float want = !mcom ? 3.0f : (act ? -1.0f : 0.0f);
        ASSERT_EQ(R(ASAM)(i, j, r), want) << i << " " << j;
      }
}

// A slice pair: SAM_t keeps region P_1(n) of ASAM (-0 made +0, a NaN kept)
// and zero elsewhere; SAMnn sums it over the slice set. A pair beyond the
// slice set gives zero throughout.
TEST_F(Pv8, SlicePairsCutOneRegionOutOfAsam) {
  build({{set::REG, 3}, {set::SLICE_REG, 2}});
  place(subset::SLICE_REG_in_REG, {3, 1});
  const float nan = from_bits(0x7fc00042u);
  for (int64_t k = 0; k < R(ASAM).size(); ++k) R(ASAM).flat(k) = static_cast<float>(k);
  R(ASAM)(1, 1, 3) = -0.0f;
  R(ASAM)(2, 1, 3) = nan;
  formula(desc::formula_routine(coef::SAM_t, 1));  // SAM_t of pair 1
  formula(desc::formula_routine(coef::SAM01, 1));
  const int n = size(set::ASAM_ACC);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(bits(R(SAM_T)(i, j, 2)), bits(0.0f));
      if (i <= 2 && j == 1) continue;
      EXPECT_EQ(R(SAM01)(i, j), R(ASAM)(i, j, 3));
    }
  EXPECT_EQ(bits(R(SAM_T)(1, 1, 1)), bits(0.0f));
  EXPECT_EQ(bits(R(SAM01)(1, 1)), bits(0.0f));
  EXPECT_TRUE(std::isnan(R(SAM01)(2, 1)));

  formula(desc::formula_routine(coef::SAM_t, 2));  // pair 2: region 1
  formula(desc::formula_routine(coef::SAM02, 1));
  EXPECT_EQ(R(SAM01 + 1)(2, 2), R(ASAM)(2, 2, 1));
  // Pair 3 finds no third element of the slice set.
  R(coef::SAM03).fill(5.0f);
  formula(desc::formula_routine(coef::SAM_t, 3));
  formula(desc::formula_routine(coef::SAM03, 1));
  for (float v : R(coef::SAM03).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  for (float v : R(SAM_T).vec()) EXPECT_EQ(bits(v), bits(0.0f));
}

// Pair 5's SAM_t not carried out: SAM05 sums what pair 4 left.
TEST_F(Pv8, ASliceSumsWhateverTheWorkArrayHolds) {
  build({{set::REG, 5}, {set::SLICE_REG, 5}});
  for (int64_t k = 0; k < R(ASAM).size(); ++k) R(ASAM).flat(k) = static_cast<float>(k % 97);
  formula(desc::formula_routine(coef::SAM_t, 4));
  formula(desc::formula_routine(coef::SAM04, 1));
  formula(desc::formula_routine(coef::SAM_t, 5), 'n');
  formula(desc::formula_routine(coef::SAM05, 1));
  EXPECT_EQ(R(SAM01 + 4).vec(), R(SAM01 + 3).vec());
}

// The mappings and subset maps are trusted by the formulas; one that
// points outside an array is an internal error, never a stray access.
TEST_F(Pv8, AnIndexOutsideItsArrayIsAnInternalError) {
  build({{set::MCOM, 2}});
  I(COMMCOM).vec() = {1, 9};
  kv::Status st;
  kv::parvose8::run_formula(run(), 2, 'y', st);
  EXPECT_TRUE(st.error());
  const std::string out = take();
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: S00002)"), std::string::npos) << out;
}

}  // namespace
}  // namespace pv8test
