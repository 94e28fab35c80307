// TESSAREX's national accounts (its first formulas, VPA's to GDPCOMP's): the table of
// routines against the model's list of statements, the accounts on a small
// model of four commodities and three regions, and the arithmetic rules
// where they show: copies bit for bit, -0, 4-byte sums in order, one
// narrowing of an extended-precision expression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/formulas_accounts.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/statement_steps.hpp"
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

// The statements each of M00003 to M00005 carries out, in order.
std::vector<int> statements_of(int m) {
  std::vector<int> v;
  for (const tx::Step& s : tx::routine_steps(m)) {
    EXPECT_EQ(s.kind, tx::StepKind::Formula);
    const tx::FormulaRow* row = tx::formula_row(s.a);
    v.push_back(row != nullptr ? row->statement : 0);
  }
  return v;
}

TEST(TxAccountsTable, TheThreeRoutinesCarryOutTheirFormulaStatementsInOrder) {
  for (int m = 3; m <= 5; ++m) EXPECT_EQ(statements_of(m), kvtest::txn::formula_statements(m)) << m;
  // M00003 opens with the formula after VPA's, which ends M00002; the
  // slices of GDPCOMP follow GDPCOMP's last formula.
  const std::vector<int> m3 = statements_of(3);
  ASSERT_FALSE(m3.empty());
  EXPECT_EQ(m3.front(), kvtest::txn::statement(coef::PRIVEXP));
  EXPECT_GT(m3.front(), kvtest::txn::statement(coef::VPA));
  const auto gdpcomp = std::find(m3.begin(), m3.end(), kvtest::txn::statement(coef::GDPCOMP, 5));
  ASSERT_NE(gdpcomp, m3.end());
  ASSERT_NE(gdpcomp + 1, m3.end());
  EXPECT_EQ(gdpcomp[1], kvtest::txn::statement_of(
                            kvtest::txn::slot(kv::tessarex::family::GDPCOMP, 1).work_routine));
  // M00002 ends with its formulas, VPA's among them.
  const std::vector<int> m2 = kvtest::txn::formula_statements(2);
  ASSERT_FALSE(m2.empty());
  EXPECT_NE(std::find(m2.begin(), m2.end(), kvtest::txn::statement(coef::VPA)), m2.end());
  EXPECT_EQ(tx::routine_steps(2).back().kind, tx::StepKind::Formula);
  EXPECT_EQ(tx::routine_steps(2).back().a,
            desc::kStatements[static_cast<size_t>(m2.back() - 1)].of);
}

TEST(TxAccountsTable, EachRoutineHasItsStatementAndCoefficientAndReadsOnlyWhatCameBefore) {
  const std::vector<tx::FormulaRow> rows = tx::national_accounts_formulas();
  std::vector<int> written;
  for (size_t k = 0; k < rows.size(); ++k) {
    const tx::FormulaRow& r = rows[k];
    SCOPED_TRACE(tx::routine_name(r.routine));
    EXPECT_EQ(r.routine, static_cast<int>(k) + 1);
    EXPECT_EQ(tx::formula_row(r.routine)->statement, kvtest::txn::statement_of(r.routine));
    EXPECT_EQ(r.writes, desc::kFormulas[k].writes);
    // The block reads the base data and what its earlier formulas wrote,
    // never its own array.
    for (int c : r.reads) {
      const bool earlier = std::find(written.begin(), written.end(), c) != written.end();
      EXPECT_TRUE(kvtest::txn::read_in(c) || earlier) << "reads " << tx::coefficient(c).name;
      EXPECT_NE(c, r.writes);
    }
    written.push_back(r.writes);
  }
}

// Sets and subsets of the small model (positions in the containing set):
//   1 regions 3; 2 sliced regions {3, 1} (subset 1)
//   3 commodities 4; 4 margins {2, 4} (subset 2); 5 the others {1, 3} (3)
//   6 capital goods 1; 7 endowments 2; 9 activities 5: the commodities
//     (subset 4) then the capital good (subset 5)
//   10 demanded goods 6: endowments (subset 6), commodities (subset 7)
//   11 produced goods 7: set 10 (subset 8) then set 9 from position 3 (10)
//   12 total rows 1; 14 current-account rows 5: commodities (14), total (15)
//   15, 16 in 17 at {1..5} and {7, 8, 9} (subsets 16, 17); 18, 19: 4, 3
class TxAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Status st;
    kvtest::tessarex_tables(f.run, st, 200);
    ASSERT_FALSE(st.error()) << st.trim();
    const std::pair<int, int> sizes[] = {
        {set::REG, 3},          {set::SLICE_REG, 2},   {set::TRAD_COMM, 4},  {set::MARG_COMM, 2},
        {set::NMRG_COMM, 2},    {set::INVG_COMM, 1},   {set::ENDW_COMM, 2},  {set::KEND_COMM, 1},
        {set::OUTP_COMM, 5},    {set::DEMD_COMM, 6},   {set::NSAV_COMM, 7},  {set::TOTAL_ROW, 1},
        {set::ENDW_ROWS, 1},    {set::COMM_ROWS, 5},   {set::GDPEXP_COL, 5}, {set::GDPSRC_COL, 3},
        {set::GDPCOMP_COL, 11}, {set::CAPACCT_COL, 4}, {set::CURACCT_COL, 3}};
    for (auto [s, n] : sizes) t().SSZ(s) = n;
    subset(subset::SLICE_REG_in_REG, {3, 1});
    subset(subset::MARG_COMM_in_TRAD_COMM, {2, 4});
    subset(subset::NMRG_COMM_in_TRAD_COMM, {1, 3});
    subset(subset::TRAD_COMM_in_OUTP_COMM, {1, 2, 3, 4});
    subset(subset::INVG_COMM_in_OUTP_COMM, {5});
    subset(subset::ENDW_COMM_in_DEMD_COMM, {1, 2});
    subset(subset::TRAD_COMM_in_DEMD_COMM, {3, 4, 5, 6});
    subset(subset::DEMD_COMM_in_NSAV_COMM, {1, 2, 3, 4, 5, 6});
    subset(subset::OUTP_COMM_in_NSAV_COMM, {3, 4, 5, 6, 7});
    subset(subset::TRAD_COMM_in_COMM_ROWS, {1, 2, 3, 4});
    subset(subset::TOTAL_ROW_in_COMM_ROWS, {5});
    subset(subset::GDPEXP_COL_in_GDPCOMP_COL, {1, 2, 3, 4, 5});
    subset(subset::GDPSRC_COL_in_GDPCOMP_COL, {7, 8, 9});
    support::statement_marks(f.run, desc::kNumStatements, 'y', st);
    for (int c = 3; c <= coef::CURACCT20; ++c) {
      tx::SSAL1C(f.run, c, st);
      ASSERT_FALSE(st.error()) << c << st.trim();
    }
    // Base data: small integers, some negative and some zero, so that
    // every sum is exact and any order gives it.
    for (int c = 1; c <= coef::CURACCT20; ++c)
      for (int64_t k = 0; c >= 3 && kvtest::txn::read_in(c) && k < R(c).size(); ++k)
        R(c).flat(k) = static_cast<float>((c * 7 + k * 5) % 13 - 4);
  }
  kv::RVINC5& t() { return f.run.mod<kv::RVINC5>(); }
  void subset(int k, const std::vector<int>& at) {
    t().SSMPST(k) = next_;
    for (int p : at) f.run.mod<kv::RVINC6>().SSMP(next_++) = p;
  }
  int m(int k, int i) { return f.run.mod<kv::RVINC6>().SSMP(t().SSMPST(k) + i - 1); }
  kv::RArray& R(int c) { return tx::real_coefficient(f.run, c); }
  void formula(int routine, char doig = 'y') {
    kv::Status st;
    const tx::FormulaRow& row = rows_[static_cast<size_t>(routine - 1)];
    ASSERT_EQ(row.routine, routine);
    row.kernel(f.run, row, doig, st);
    ASSERT_FALSE(st.error()) << routine << " " << st.trim() << f.take();
    EXPECT_EQ(st.trim(), "") << routine;  // no arithmetic flag raised
  }
  // The formulas of the block from routine `from` to the k-th of
  // coefficient c.
  void formulas_through(int c, int k, int from = 1) {
    const int last = kvtest::txn::routine(c, k);
    ASSERT_NE(last, 0);
    for (int r = from; r <= last; ++r) formula(r);
  }
  static uint32_t bits(float v) { return support::bits(v); }
  static float from_bits(uint32_t b) {
    float v;
    std::memcpy(&v, &b, 4);
    return v;
  }
  // Sum of g(i) for i = 1..n, in double (exact for the small integers).
  static double S(int n, const std::function<double(int)>& g) {
    double s = 0;
    for (int i = 1; i <= n; ++i) s += g(i);
    return s;
  }
  kvtest::FrameRun f;
  std::vector<tx::FormulaRow> rows_ = tx::national_accounts_formulas();
  int next_ = 1;
};

TEST_F(TxAccounts, PrivatePurchasesAndGdpByExpenditure) {
  R(coef::VFA).fill(-99.0f);
  R(coef::VOA).fill(-99.0f);
  formulas_through(coef::GDPEXP, 5);
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    for (int c = 1; c <= 4; ++c) {
      EXPECT_EQ(R(coef::VPA)(c, r), R(coef::HOUIMP_AGT)(c, r) + R(coef::HOUDOM_AGT)(c, r));
      EXPECT_EQ(R(coef::VGA)(c, r), R(coef::GOVIMP_AGT)(c, r) + R(coef::GOVDOM_AGT)(c, r));
    }
    EXPECT_EQ(R(coef::PRIVEXP)(r), S(4, [&](int c) { return R(coef::VPA)(c, r); }));
    EXPECT_EQ(R(coef::GOVEXP)(r), S(4, [&](int c) { return R(coef::VGA)(c, r); }));
    // VFA: the endowments' rows copied, the commodities' rows the sum of
    // the two sources; nothing else in set 10.
    for (int j = 1; j <= 5; ++j) {
      for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(bits(R(coef::VFA)(i, j, r)), bits(R(coef::ENDUSE_AGT)(i, j, r)));
      for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(R(coef::VFA)(2 + c, j, r),
                  R(coef::FIRMIMP_AGT)(c, j, r) + R(coef::FIRMDOM_AGT)(c, j, r));
    }
    // VOA: endowments from C3, the activities' rows 3..7 the column sums of VFA.
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(bits(R(coef::VOA)(i, r)), bits(R(coef::ENDINCOME)(i, r)));
    for (int j = 1; j <= 5; ++j)
      EXPECT_EQ(R(coef::VOA)(2 + j, r), S(6, [&](int i) { return R(coef::VFA)(i, j, r); }));
    EXPECT_EQ(R(coef::REGINV)(r), R(coef::VOA)(7, r));  // REGINV: the capital good's row
    // Exports at fob prices of every commodity plus the margins' sales;
    // imports at cif prices.
    const double fob =
        S(4, [&](int c) { return S(3, [&](int s) { return R(coef::EXPORT_FOB)(c, r, s); }); });
    EXPECT_EQ(R(coef::VEXPORTS)(r), fob + R(coef::MARGSERVICE)(1, r) + R(coef::MARGSERVICE)(2, r));
    EXPECT_EQ(R(coef::VIMPORTS)(r), S(4, [&](int c) {
                return S(3, [&](int s) { return R(coef::IMPORT_CIF)(c, s, r); });
              }));
    const int totals[4] = {coef::PRIVEXP, coef::REGINV, coef::GOVEXP, coef::VEXPORTS};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(bits(R(coef::GDPEXP)(r, k + 1)), bits(R(totals[k])(r)));
    EXPECT_EQ(bits(R(coef::GDPEXP)(r, 5)), bits(-R(coef::VIMPORTS)(r)));
  }
  EXPECT_EQ(R(coef::VFA)(1, 1, 1), R(coef::ENDUSE_AGT)(1, 1, 1));
}

TEST_F(TxAccounts, GdpBySourceAndNetTaxes) {
  formulas_through(coef::GDPSRC, 3);
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(R(coef::NETFACTINC)(r),
              R(coef::ENDINCOME)(1, r) + R(coef::ENDINCOME)(2, r) - R(coef::DEPREC)(r));
    for (int c = 1; c <= 4; ++c)
      EXPECT_EQ(R(coef::VDM)(c, r), R(coef::GOVDOM_MKT)(c, r) + R(coef::HOUDOM_MKT)(c, r) +
                                        S(5, [&](int j) { return R(coef::FIRMDOM_MKT)(c, j, r); }));
    // VOM: endowments, margins (with C15), the other commodities, the
    // capital good (a copy of VOA).
    for (int i = 1; i <= 2; ++i)
      EXPECT_EQ(R(coef::VOM)(i, r), S(5, [&](int j) { return R(coef::ENDUSE_MKT)(i, j, r); }));
    const auto exported = [&](int c) {
      return S(3, [&](int s) { return R(coef::EXPORT_MKT)(c, r, s); });
    };
    EXPECT_EQ(R(coef::VOM)(4, r), R(coef::VDM)(2, r) + exported(2) + R(coef::MARGSERVICE)(1, r));
    EXPECT_EQ(R(coef::VOM)(6, r), R(coef::VDM)(4, r) + exported(4) + R(coef::MARGSERVICE)(2, r));
    EXPECT_EQ(R(coef::VOM)(3, r), R(coef::VDM)(1, r) + exported(1));
    EXPECT_EQ(R(coef::VOM)(5, r), R(coef::VDM)(3, r) + exported(3));
    EXPECT_EQ(bits(R(coef::VOM)(7, r)), bits(R(coef::VOA)(7, r)));
    // Net taxes: market less agents' values, summed over all ten parts.
    double tax = S(7, [&](int i) { return R(coef::VOM)(i, r) - R(coef::VOA)(i, r); });
    tax += S(5, [&](int j) {
      return S(2, [&](int i) { return R(coef::VFA)(i, j, r) - R(coef::ENDUSE_MKT)(i, j, r); });
    });
    const int agents[4] = {coef::HOUIMP_AGT, coef::HOUDOM_AGT, coef::GOVIMP_AGT, coef::GOVDOM_AGT};
    const int markets[4] = {coef::HOUIMP_MKT, coef::HOUDOM_MKT, coef::GOVIMP_MKT, coef::GOVDOM_MKT};
    for (int p = 0; p < 4; ++p)
      tax += S(4, [&](int c) { return R(agents[p])(c, r) - R(markets[p])(c, r); });
    tax += S(5, [&](int j) {
      return S(4, [&](int c) {
        return R(coef::FIRMIMP_AGT)(c, j, r) - R(coef::FIRMIMP_MKT)(c, j, r) +
               R(coef::FIRMDOM_AGT)(c, j, r) - R(coef::FIRMDOM_MKT)(c, j, r);
      });
    });
    tax += S(4, [&](int c) {
      return S(3, [&](int s) {
        return R(coef::EXPORT_FOB)(c, r, s) - R(coef::EXPORT_MKT)(c, r, s) +
               R(coef::IMPORT_MKT)(c, s, r) - R(coef::IMPORT_CIF)(c, s, r);
      });
    });
    EXPECT_EQ(R(coef::NETAXES)(r), tax);
    EXPECT_EQ(bits(R(coef::GDPSRC)(r, 1)), bits(R(coef::NETFACTINC)(r)));
    EXPECT_EQ(bits(R(coef::GDPSRC)(r, 2)), bits(R(coef::NETAXES)(r)));
    EXPECT_EQ(bits(R(coef::GDPSRC)(r, 3)), bits(R(coef::DEPREC)(r)));
  }
}

TEST_F(TxAccounts, CapitalAndCurrentAccountsAgreeWithTheirParts) {
  R(coef::CURRENTACCT).fill(-99.0f);
  formulas_through(coef::CAPITALACCT, 4);
  const std::vector<float> first(R(coef::CURRENTACCT).vec().begin(),
                                 R(coef::CURRENTACCT).vec().end());
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(R(coef::NETINV)(r), R(coef::REGINV)(r) - R(coef::DEPREC)(r));
    EXPECT_EQ(bits(R(coef::CAPITALACCT)(r, 1)), bits(R(coef::REGSAVING)(r)));
    EXPECT_EQ(bits(R(coef::CAPITALACCT)(r, 2)), bits(-R(coef::NETINV)(r)));
    EXPECT_EQ(R(coef::CAPITALACCT)(r, 3), R(coef::REGSAVING)(r) - R(coef::NETINV)(r));
    EXPECT_EQ(R(coef::CAPITALACCT)(r, 4),
              R(coef::REGSAVING)(r) - R(coef::NETINV)(r) - R(coef::CURRENTACC_)(r, 3));
    for (int c = 1; c <= 4; ++c) {
      const bool margin = c == 2 || c == 4;
      const double fob = S(3, [&](int s) { return R(coef::EXPORT_FOB)(c, r, s); });
      EXPECT_EQ(R(coef::CURRENTACCT)(r, 1, c),
                fob + (margin ? R(coef::MARGSERVICE)(c / 2, r) : 0.0));
      EXPECT_EQ(R(coef::CURRENTACCT)(r, 2, c),
                -S(3, [&](int s) { return R(coef::IMPORT_CIF)(c, s, r); }));
      EXPECT_EQ(R(coef::CURRENTACCT)(r, 3, c),
                R(coef::CURRENTACCT)(r, 1, c) + R(coef::CURRENTACCT)(r, 2, c));
      EXPECT_EQ(bits(R(coef::CURRENTACCX)(r, c)), bits(R(coef::CURRENTACCT)(r, 1, c)));
    }
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(R(coef::CURRENTACC_)(r, k),
                S(4, [&](int c) { return R(coef::CURRENTACCT)(r, k, c); }));
      EXPECT_EQ(bits(R(coef::CURRENTACCT)(r, k, 5)),
                bits(R(coef::CURRENTACC_)(r, k)));  // the total row
    }
  }
  // A second pass on the same inputs changes nothing: the total row does
  // not feed back into the totals.
  formulas_through(coef::CAPITALACCT, 4, kvtest::txn::routine(coef::NETINV));
  EXPECT_EQ(R(coef::CURRENTACCT).vec(), first);
}

TEST_F(TxAccounts, GdpComponentsOfTheSlicedRegionsInTheirOrder) {
  formulas_through(coef::GDPCOMP, 5);
  for (int r = 1; r <= 2; ++r) {
    SCOPED_TRACE(r);
    const int reg = m(subset::SLICE_REG_in_REG, r);  // 3, then 1
    for (int c = 1; c <= 5; ++c)
      EXPECT_EQ(bits(R(coef::GDPCOMP)(r, c)), bits(R(coef::GDPEXP)(reg, c)));
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(bits(R(coef::GDPCOMP)(r, 6 + c)), bits(R(coef::GDPSRC)(reg, c)));
    EXPECT_EQ(R(coef::GDPCOMP)(r, 6), S(5, [&](int c) { return R(coef::GDPEXP)(reg, c); }));
    EXPECT_EQ(R(coef::GDPCOMP)(r, 10), S(3, [&](int c) { return R(coef::GDPSRC)(reg, c); }));
    EXPECT_EQ(bits(R(coef::GDPCOMP)(r, 11)),
              bits(R(coef::GDPCOMP)(r, 6) - R(coef::GDPCOMP)(r, 10)));
  }
}

TEST_F(TxAccounts, NegationsGiveMinusZeroAndCopiesKeepNaNBitForBit) {
  R(coef::IMPORT_CIF).fill(0.0f);  // no imports
  const uint32_t snan = 0x7fa00001u;
  R(coef::ENDUSE_AGT)(2, 3, 1) = from_bits(snan);
  formula(desc::formula_routine(coef::VFA, 1));
  EXPECT_EQ(bits(R(coef::VFA)(2, 3, 1)), snan);  // and no flag raised
  R(coef::ENDUSE_AGT)(2, 3, 1) = 0.0f;
  formulas_through(coef::GDPEXP, 5);
  EXPECT_EQ(bits(R(coef::VIMPORTS)(1)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::GDPEXP)(1, 5)), bits(-0.0f));
  R(coef::DEPREC).fill(0.0f);
  R(coef::REGINV).fill(0.0f);
  formula(desc::formula_routine(coef::NETINV, 1));  // NETINV = +0
  formula(desc::formula_routine(coef::CAPITALACCT, 2));
  formula(desc::formula_routine(coef::CURRENTACCT, 3));
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(bits(R(coef::CAPITALACCT)(r, 2)), bits(-0.0f));
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(bits(R(coef::CURRENTACCT)(r, 2, c)), bits(-0.0f));
  }
}

// 2^24: the first integer whose successor a 4-byte real cannot hold.
constexpr float kBig = 16777216.0f;

TEST_F(TxAccounts, SumsAreFourByteRealsInIncreasingPosition) {
  R(coef::HOUIMP_AGT).fill(0.0f);
  R(coef::HOUDOM_AGT).fill(0.0f);
  R(coef::HOUIMP_AGT)(1, 1) = kBig;  // then 1, 1, 1: each lost against 2^24
  R(coef::HOUIMP_AGT)(2, 1) = R(coef::HOUIMP_AGT)(3, 1) = R(coef::HOUIMP_AGT)(4, 1) = 1.0f;
  R(coef::HOUIMP_AGT)
  (1, 2) = R(coef::HOUIMP_AGT)(2, 2) = R(coef::HOUIMP_AGT)(3, 2) =
      1.0f;  // 1 + 1 + 1 kept before 2^24
  R(coef::HOUIMP_AGT)(4, 2) = kBig;
  formulas_through(coef::PRIVEXP, 1);
  EXPECT_EQ(R(coef::PRIVEXP)(1), kBig);
  EXPECT_EQ(R(coef::PRIVEXP)(2), kBig + 4.0f);
}

// Expressions of several operations are narrowed once: each case's value
// differs from that of narrowing after every operation.
TEST_F(TxAccounts, LongerExpressionsAreNarrowedOnce) {
  // CAPITALACCT(r, 4) = C5 - NETINV - CURRENTACC_(r, 3): 2^24 + 1 - 1.
  R(coef::REGSAVING).fill(kBig);
  R(coef::NETINV).fill(-1.0f);
  R(coef::CURRENTACC_).fill(1.0f);
  formula(desc::formula_routine(coef::CAPITALACCT, 4));
  EXPECT_EQ(R(coef::CAPITALACCT)(1, 4), kBig);  // stepwise: 2^24 - 1

  // A step of a net-tax sum: (2^24 + 1) - 1 after a first step of 1.
  for (int c = 3; c <= 28; ++c) R(c).fill(0.0f);
  R(coef::VOM).fill(0.0f);
  R(coef::VOA).fill(0.0f);
  R(coef::VOM)(1, 2) = 1.0f;
  R(coef::VOM)(2, 2) = kBig;
  R(coef::VOA)(2, 2) = 1.0f;
  formula(desc::formula_routine(coef::NETAXES, 1));
  EXPECT_EQ(R(coef::NETAXES)(2), kBig);  // stepwise: 2^24 - 1
  EXPECT_EQ(bits(R(coef::NETAXES)(1)), bits(0.0f));

  // Exports: the margins' part adds C15 to each inner total in one
  // expression, (1 + 2^24) + 1 for the second margin.
  R(coef::MARGSERVICE)(1, 3) = 1.0f;
  R(coef::MARGSERVICE)(2, 3) = 1.0f;
  R(coef::EXPORT_FOB)(4, 3, 2) = kBig;  // the second margin is commodity 4
  formula(desc::formula_routine(coef::VEXPORTS, 1));
  EXPECT_EQ(R(coef::VEXPORTS)(3), kBig + 2.0f);  // stepwise: 2^24
}

TEST_F(TxAccounts, FlagOfTheStatementAndPositionsOutsideTheArrays) {
  R(coef::VPA).fill(7.0f);
  formula(desc::formula_routine(coef::VPA, 1), 'n');
  for (float x : R(coef::VPA).vec()) EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(f.take(), "");
  formula(desc::formula_routine(coef::VPA, 1), ' ');
  EXPECT_EQ(R(coef::VPA)(1, 1), R(coef::HOUIMP_AGT)(1, 1) + R(coef::HOUDOM_AGT)(1, 1));

  // An endowment mapped past the end of set 10.
  f.run.mod<kv::RVINC6>().SSMP(t().SSMPST(subset::ENDW_COMM_in_DEMD_COMM) + 1) = 9;
  kv::Status st;
  const tx::FormulaRow& row = rows_[static_cast<size_t>(desc::formula_routine(coef::VFA, 1) - 1)];
  row.kernel(f.run, row, 'y', st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: " + tx::routine_name(row.routine) + ")"),
            std::string::npos);
}

// The names the echo announced, in order.
std::vector<std::string> echoed(const std::string& out) {
  std::vector<std::string> v;
  const std::string key = " Formula for '";
  for (size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1)) {
    const size_t b = p + key.size();
    v.push_back(out.substr(b, out.find('\'', b) - b));
  }
  return v;
}

TEST_F(TxAccounts, EachRoutineAnnouncesItsFormulasWhenTheEchoIsOn) {
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  for (int m = 3; m <= 5; ++m) {
    kv::Status st;
    tx::run_routine(f.run, m, st);
    ASSERT_FALSE(st.error()) << m << st.trim() << f.take();
    const std::vector<std::string> names = echoed(f.take());
    EXPECT_EQ(names, kvtest::txn::formula_names(m)) << m;
    if (m == 3) {
      EXPECT_EQ(names.front(), "PRIVEXP");
      EXPECT_EQ(names.back(), "GDPCOMP04");
    }
    if (m == 4) {
      EXPECT_EQ(names.front() + " " + names.back(), "GDPCOMP_t CAPACCT09");
    }
    if (m == 5) {
      EXPECT_EQ(names.front() + " " + names.back(), "CAPACCT_t CURACCT14");
    }
  }
  EXPECT_EQ(R(coef::GDPCOMP02)(1), R(coef::GDPCOMP)(2, 1));  // GDPCOMP02: the second sliced region
}

// "n": not announced, not computed; any other mark: computed silently.
TEST_F(TxAccounts, TheStatementsMarksDecideTheEchoAndTheComputation) {
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  t().DOIG(kvtest::txn::statement(coef::GDPCOMP02)) = 'n';
  t().DOIG(kvtest::txn::statement(coef::PRIVEXP)) = ' ';
  R(coef::GDPCOMP02).fill(5.0f);
  const int m = kvtest::txn::statement_routine(coef::PRIVEXP);
  ASSERT_EQ(kvtest::txn::statement_routine(coef::GDPCOMP02), m);
  kv::Status st;
  tx::run_routine(f.run, m, st);
  ASSERT_FALSE(st.error()) << st.trim();
  const std::vector<std::string> names = echoed(f.take());
  EXPECT_EQ(names.size(), kvtest::txn::formula_statements(m).size() - 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "PRIVEXP"), 0);
  for (float x : R(coef::GDPCOMP02).vec()) EXPECT_EQ(x, 5.0f);
  EXPECT_EQ(R(coef::PRIVEXP)(1), S(4, [&](int c) { return R(coef::VPA)(c, 1); }));
}

// A formula that fails ends its routine: the statements after it are not
// carried out, and the trace names the formula, then the routine.
TEST_F(TxAccounts, AFailingFormulaEndsTheRoutine) {
  R(coef::NETAXES).fill(-7.0f);
  R(coef::PRIVEXP).fill(-7.0f);
  R(coef::ENDUSE_MKT).deallocate();  // read first by VOM's first formula
  const int m = kvtest::txn::statement_routine(coef::VOM);
  ASSERT_EQ(kvtest::txn::statement_routine(coef::NETAXES), m);
  kv::Status st;
  tx::run_routine(f.run, m, st);
  EXPECT_TRUE(st.error());
  const std::string out = f.take();
  const size_t s19 = out.find(
      "(ERROR RETURN FROM ROUTINE: " + tx::routine_name(desc::formula_routine(coef::VOM, 1)) + ")");
  ASSERT_NE(s19, std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " + kvtest::txn::routine_label(m) + ")", s19),
            std::string::npos);
  for (float x : R(coef::NETAXES).vec()) EXPECT_EQ(x, -7.0f);
  EXPECT_EQ(R(coef::PRIVEXP)(1), S(4, [&](int c) { return R(coef::VPA)(c, 1); }));  // came before
}

}  // namespace
