// TESSAREX's trade and disposition routines: their formula statements
// against the lists of statements, routines and coefficients, and what the
// single formulas and the slice families compute on tiny tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/program_state.hpp"
#include "includes/formula_frame.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formulas_trade_disposition.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/model_sets.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "models/tessarex/statement_steps.hpp"
#include "modules/allocators.hpp"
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

const tx::FormulaRow* single(int routine) {
  for (const tx::FormulaRow& r : tx::trade_disposition_formulas())
    if (r.routine == routine) return &r;
  return nullptr;
}

std::optional<tx::SliceMember> member(int routine) {
  for (const tx::SliceFamily& f : tx::trade_disposition_families())
    for (int n = f.first; n <= f.last; ++n)
      for (bool temporary : {true, false}) {
        const tx::SliceMember m{&f, n, temporary};
        if (f.holds(n, temporary) && m.routine() == routine) return m;
      }
  return std::nullopt;
}

// ---- The statement lists ----

// Each family: its temporary, the stem of its slices, its slots.
const char* const kFamilies = R"(
CURACCT_t CURACCT 15 20
EVFA_t EVFA 1 20
VKB_t VKB 1 20
EXPREVCC_t EXPREVCC 1 10
EXPTAXCC_t EXPTAXCC 1 10
IMPCOSCC_t IMPCOSCC 1 10
IMPTAXCC_t IMPTAXCC 1 10
CIFCOMP_t CIFCOMP 1 20
CIFFOBCC_t CIFFOBCC 1 10
CIFTRNCC_t CIFTRNCC 1 10
OUTDISP_t OUTDISP 1 20
DOMSALDISP_t DOMSALDISP 1 20
IMPSALDISP_t IMPSALDISP 1 20
VALOUT_t VALOUT 1 20
SUFFICIENCY_ SUFFIC 1 18
)";

// The single formulas in routine order: the coefficient each writes.
const char* const kSingles = R"(
EVFA_ EVFA_ VALEXPORTS VALEXPORTS VALIMPORTS VALIMPORTS CIFDECOMP CIFDECOMP
VALEXPREV_ VALEXPTAX_ VALIMPCOS_ VALIMPTAX_ CIFDECOMP_ CIFCOMP_tt CIFDECOMP_ CIFDECFOB_
CIFDECTRN_ OUTDISP OUTDISP OUTDISP OUTDISP OUTDISP DOMSALESDISP DOMSALESDISP DOMSALESDISP
DOMSALESDISP DOMSALESDISP DOMSALESDISP DOMSALESDISP DOMSALESD_RT DOMSALESDISP DOMSALESD_CT
DOMSALESDISP IMPSALESDISP IMPSALESDISP IMPSALESDISP IMPSALESDISP IMPSALESDISP IMPSALESDISP
IMPSALESD_RT IMPSALESDISP IMPSALESD_CT IMPSALESDISP VALOUTPUT VALOUTPUT VALOUTPUT
VALOUTPUT_ VALOUTPUT_ VALOUTPUT_ VALOUTPUT SUFFICIENCY
)";

struct Entry {
  int statement;
  std::string coefficient;
};

int named(const std::string& name) {
  const int c = kvtest::txn::coefficient(name);
  EXPECT_NE(c, 0) << name;
  return c;
}

// The first formula routine of the block: the temporary of CURRENTACCT's
// fifteenth slice; the last: that of SUFFICIENCY's nineteenth.
int first_routine() { return desc::formula_routine(coef::CURACCT_t, 15); }
int last_routine() { return desc::formula_routine(coef::SUFFICIENCY_, 19); }
// The statement routines that hold them, first and last.
int first_statement_routine() {
  return kvtest::txn::routine_holding(kvtest::txn::statement_of(first_routine()));
}
int last_statement_routine() {
  return kvtest::txn::routine_holding(kvtest::txn::statement_of(last_routine()));
}

// Routine -> (statement, coefficient written) as the lists give them.
std::map<int, Entry> listed() {
  std::map<int, Entry> m;
  const auto put = [&](int routine, const std::string& name) {
    EXPECT_NE(routine, 0) << name;
    m[routine] = {kvtest::txn::statement_of(routine), name};
  };
  std::istringstream fam(kFamilies);
  std::string temp, stem;
  int first, last;
  while (fam >> temp >> stem >> first >> last)
    for (int n = first; n <= last; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", stem.c_str(), n);
      const int slice = named(name);
      put(desc::formula_routine(named(temp), n), temp);
      put(desc::formula_routine(slice, 1), name);
      // The slices of a family are consecutive arrays.
      std::snprintf(name, sizeof name, "%s%02d", stem.c_str(), first);
      EXPECT_EQ(slice, named(name) + n - first);
    }
  put(last_routine(), "SUFFICIENCY_");  // the temporary of slice 19; its sum follows later
  // Each single: the next formula of its coefficient after the one before it.
  std::istringstream sg(kSingles);
  int after = first_routine();
  for (std::string name; sg >> name;) {
    const int c = named(name);
    int r = after + 1;
    while (r <= desc::kNumFormulas && desc::kFormulas[static_cast<size_t>(r - 1)].writes != c) ++r;
    put(r <= desc::kNumFormulas ? r : 0, name);
    after = r;
  }
  return m;
}

// Routine -> (statement, coefficient written) as the description gives
// them, for the FORMULAs of the statement routines of trade and disposition.
std::map<int, Entry> described() {
  std::map<int, Entry> m;
  for (int r = first_statement_routine(); r <= last_statement_routine(); ++r)
    for (int s : kvtest::txn::formula_statements(r)) {
      const int routine = desc::kStatements[static_cast<size_t>(s - 1)].of;
      const int c = desc::kFormulas[static_cast<size_t>(routine - 1)].writes;
      m[routine] = {s, std::string(desc::kCoefficients[static_cast<size_t>(c - 1)].name)};
    }
  return m;
}

TEST(TxTradeDispositionTable, EveryFormulaStatementHasItsRoutineAndCoefficient) {
  const std::map<int, Entry> want = described();
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(want.begin()->first, first_routine());
  EXPECT_EQ(want.rbegin()->first, last_routine());
  // The lists name the description's formulas, each where it stands.
  for (const auto& [routine, e] : listed()) {
    ASSERT_TRUE(want.count(routine)) << routine << " " << e.coefficient;
    EXPECT_EQ(want.at(routine).coefficient, e.coefficient) << routine;
  }
  std::set<int> seen;
  for (const tx::FormulaRow& r : tx::trade_disposition_formulas()) {
    ASSERT_TRUE(want.count(r.routine)) << r.routine;
    EXPECT_TRUE(seen.insert(r.routine).second) << r.routine;
    EXPECT_EQ(tx::formula_row(r.routine)->statement, want.at(r.routine).statement) << r.routine;
    EXPECT_EQ(tx::coefficient(r.writes).name, want.at(r.routine).coefficient) << r.routine;
  }
  for (const auto& [routine, e] : want) {
    const auto m = member(routine);
    if (!m) continue;
    SCOPED_TRACE(routine);
    EXPECT_TRUE(seen.insert(routine).second);
    EXPECT_EQ(m->statement(), e.statement);
    EXPECT_EQ(tx::coefficient(m->target()).name, e.coefficient);
    EXPECT_EQ(m->reads(), m->temporary ? m->family->source : m->family->temp);
  }
  // Every formula of the routines has its row, once.
  EXPECT_EQ(seen.size(), want.size());
  // Nothing of the following routines (the sum of slice 19) is claimed here.
  EXPECT_FALSE(member(last_routine() + 1));
  EXPECT_FALSE(single(last_routine() + 1));
}

TEST(TxTradeDispositionTable, RoutinesSplitAtTheDescribedStatements) {
  // Each statement routine carries out the rows of its own formulas, in
  // statement order.
  const std::map<int, Entry> want = described();
  for (int m = 6; m <= 15; ++m) {
    std::vector<int> carried;
    for (const tx::Step& s : tx::routine_steps(m))
      if (s.kind == tx::StepKind::Formula) carried.push_back(tx::formula_row(s.a)->statement);
    EXPECT_EQ(carried, kvtest::txn::formula_statements(m)) << m;
  }
  // Statements and routines go up together.
  int last = 0;
  for (const auto& [routine, e] : want) {
    EXPECT_GT(e.statement, last) << routine;
    last = e.statement;
  }
}

// ---- The formulas on tiny tables ----

using support::bits;

class TxTradeDisposition : public ::testing::Test {
 protected:
  // Sets at the given sizes (the fixed ones at theirs), subset k listing
  // the given positions, and the coefficients allocated.
  void build(const std::map<int, int>& sizes, const std::map<int, std::vector<int>>& maps,
             const std::vector<int>& coefs) {
    kv::Status st;
    kvtest::tessarex_tables(f.run, st, 256);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = f.run.mod<kv::RVINC5>();
    // The column and part sets at the sizes the description fixes.
    for (int s : {set::CURACCT_COL, set::CIF_PARTS, set::OUTDISP_COL, set::SALES_COL,
                  set::VALOUT_COL, set::EXPVAL_PARTS, set::IMPVAL_PARTS})
      t.SSZ(s) = desc::kSets[static_cast<size_t>(s - 1)].fixed_size;
    for (const auto& [s, n] : sizes) t.SSZ(s) = n;
    int next = 1;
    for (const auto& [k, v] : maps) {
      t.SSMPST(k) = next;
      for (int x : v) f.run.mod<kv::RVINC6>().SSMP(next++) = x;
    }
    for (int c : coefs) {
      tx::SSAL1C(f.run, c, st);
      ASSERT_FALSE(st.error()) << c << st.trim();
    }
  }
  kv::RArray& R(int c) { return tx::real_coefficient(f.run, c); }
  void fill(int c, float base) {
    for (int64_t k = 0; k < R(c).size(); ++k) R(c).flat(k) = base + static_cast<float>(k);
  }
  // Formula routine `routine` in its frame.
  void formula(int routine, char doig = 'y') {
    kv::Status st;
    run(routine, doig, st);
    ASSERT_FALSE(st.error()) << routine << " " << st.trim() << f.take();
  }
  void run(int routine, char doig, kv::Status& st) { tx::run_formula(f.run, routine, doig, st); }
  // n formula routines from that of the k-th FORMULA of coefficient c.
  void formulas(int c, int k, int n) {
    const int from = desc::formula_routine(c, k);
    ASSERT_NE(from, 0);
    for (int r = from; r < from + n; ++r) formula(r);
  }
  kvtest::FrameRun f;
};

TEST_F(TxTradeDisposition, EndowmentRowsTotalRowAndRowsNoSubsetReaches) {
  // Set 13 of 5 rows: set 7 at rows 4 and 1; set 12 at rows 1 (its first)
  // and 5; set 2 holds regions 3 and 1.
  build({{set::REG, 3},
         {set::SLICE_REG, 2},
         {set::ENDW_COMM, 2},
         {set::OUTP_COMM, 2},
         {set::TOTAL_ROW, 2},
         {set::ENDW_ROWS, 5}},
        {{subset::SLICE_REG_in_REG, {3, 1}},
         {subset::ENDW_COMM_in_ENDW_ROWS, {4, 1}},
         {subset::TOTAL_ROW_in_ENDW_ROWS, {1, 5}}},
        {coef::ENDUSE_AGT, coef::EVFA_, coef::EVFA_t, coef::EVFA01, coef::EVFA02, coef::EVFA03});
  fill(coef::ENDUSE_AGT, 1.0f);
  R(coef::ENDUSE_AGT)(1, 1, 1) = -0.0f;
  R(coef::EVFA_).fill(-7.0f);  // what the rows no formula writes keep
  formulas(coef::EVFA_, 1, 2);
  for (int t = 1; t <= 2; ++t)
    for (int j = 1; j <= 2; ++j) {
      const int r = t == 1 ? 3 : 1;
      EXPECT_EQ(bits(R(coef::EVFA_)(4, j, t)), bits(R(coef::ENDUSE_AGT)(1, j, r)));
      // Row 1 holds the second endowment but is the first total row: the total.
      EXPECT_EQ(R(coef::EVFA_)(1, j, t),
                R(coef::ENDUSE_AGT)(2, j, r) + R(coef::ENDUSE_AGT)(1, j, r));
      for (int row : {2, 3, 5}) EXPECT_EQ(R(coef::EVFA_)(row, j, t), -7.0f);
    }
  EXPECT_EQ(bits(R(coef::EVFA_)(4, 1, 2)), bits(-0.0f));
  // The slices: region 3, then region 1; the negative zero becomes +0;
  // slice 3 of two slice regions is +0 throughout.
  formulas(coef::EVFA_t, 1, 6);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(R(coef::EVFA01)(i, j), R(coef::EVFA_)(i, j, 1));
      EXPECT_EQ(R(coef::EVFA02)(i, j), R(coef::EVFA_)(i, j, 2));
      EXPECT_EQ(bits(R(coef::EVFA03)(i, j)), bits(0.0f));
    }
  EXPECT_EQ(bits(R(coef::EVFA02)(4, 1)), bits(0.0f));
}

TEST_F(TxTradeDisposition, WithoutATotalRowTheTotalsAreNotWritten) {
  // Set 12 empty and its map never laid down: statements 379, 794 and 807
  // write nothing and read no map.
  build({{set::REG, 2},
         {set::SLICE_REG, 1},
         {set::TRAD_COMM, 1},
         {set::ENDW_COMM, 1},
         {set::OUTP_COMM, 1},
         {set::ENDW_ROWS, 2},
         {set::COMM_ROWS, 2}},
        {{subset::SLICE_REG_in_REG, {2}},
         {subset::ENDW_COMM_in_ENDW_ROWS, {2}},
         {subset::TRAD_COMM_in_COMM_ROWS, {1}}},
        {coef::ENDUSE_AGT, coef::EVFA_, coef::DOMSALESDISP, coef::DOMSALESD_CT, coef::IMPSALESDISP,
         coef::IMPSALESD_CT});
  const int totals[] = {coef::EVFA_, coef::DOMSALESDISP, coef::IMPSALESDISP};
  for (int c : totals) R(c).fill(5.0f);
  fill(coef::DOMSALESD_CT, 1.0f);
  fill(coef::IMPSALESD_CT, 1.0f);
  formula(desc::formula_routine(coef::EVFA_, 2));
  formula(desc::formula_routine(coef::DOMSALESDISP, 9));
  formula(desc::formula_routine(coef::IMPSALESDISP, 8));
  for (int c : totals)
    for (float v : R(c).vec()) EXPECT_EQ(v, 5.0f) << c;
}

TEST_F(TxTradeDisposition, CurrentAccountSlicesFifteenToTwentyAndASkippedTemporary) {
  // Set 2 of 16 slice regions; the 15th is region 2, the 16th region 5.
  std::vector<int> at(16, 1);
  at[14] = 2;
  at[15] = 5;
  build({{set::REG, 5}, {set::SLICE_REG, 16}, {set::COMM_ROWS, 2}},
        {{subset::SLICE_REG_in_REG, at}},
        {coef::CURRENTACCT, coef::CURACCT_t, coef::CURACCT15, coef::CURACCT16, coef::CURACCT17,
         coef::CURACCT18, coef::CURACCT19, coef::CURACCT20});
  fill(coef::CURRENTACCT, 10.0f);
  R(coef::CURRENTACCT)(5, 2, 1) = -3.5f;
  R(coef::CURRENTACCT)(5, 3, 1) = -0.0f;
  formulas(coef::CURACCT_t, 15, 12);
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(R(coef::CURACCT15)(i, k),
                R(coef::CURRENTACCT)(2, k, i));  // rows are the base's last index
      if (!(i == 1 && k == 3)) {
        EXPECT_EQ(R(coef::CURACCT16)(i, k), R(coef::CURRENTACCT)(5, k, i));
      }
      for (int c = coef::CURACCT17; c <= coef::CURACCT20; ++c)
        EXPECT_EQ(bits(R(c)(i, k)), bits(0.0f));
    }
  EXPECT_EQ(R(coef::CURACCT16)(1, 2), -3.5f);
  EXPECT_EQ(bits(R(coef::CURACCT16)(1, 3)), bits(0.0f));
  for (float v : R(coef::CURACCT_t).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  // The temporary of slice 16 not carried out: slice 16 sums slice 15's.
  formula(desc::formula_routine(coef::CURACCT_t, 15));
  formula(desc::formula_routine(coef::CURACCT15, 1));
  formula(desc::formula_routine(coef::CURACCT_t, 16), 'n');
  formula(desc::formula_routine(coef::CURACCT16, 1));
  EXPECT_EQ(R(coef::CURACCT16).vec(), R(coef::CURACCT15).vec());
}

TEST_F(TxTradeDisposition, SingleValueSlicesFollowTheSlicedRegions) {
  build({{set::REG, 3}, {set::SLICE_REG, 2}}, {{subset::SLICE_REG_in_REG, {3, 1}}},
        {coef::CAPSTOCK, coef::VKB_t, coef::VKB01, coef::VKB02, coef::VKB03});
  R(coef::CAPSTOCK)(1) = -0.0f;
  R(coef::CAPSTOCK)(2) = 2.0f;
  R(coef::CAPSTOCK)(3) = 3.0f;
  R(coef::VKB03)(1) = 9.0f;
  formulas(coef::VKB_t, 1, 6);
  EXPECT_EQ(R(coef::VKB01)(1), 3.0f);
  EXPECT_EQ(bits(R(coef::VKB02)(1)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::VKB03)(1)), bits(0.0f));  // slice 3 of two: written, +0
}

TEST_F(TxTradeDisposition, TradeTablesAndTheCifCompositionOfTheWorkedExample) {
  // Two regions, two commodities, set 14 = the commodities and one total
  // row; set 2 holds region 2, then region 1.
  build({{set::REG, 2},
         {set::SLICE_REG, 2},
         {set::TRAD_COMM, 2},
         {set::TOTAL_ROW, 1},
         {set::COMM_ROWS, 3}},
        {{subset::SLICE_REG_in_REG, {2, 1}},
         {subset::TRAD_COMM_in_COMM_ROWS, {1, 2}},
         {subset::TOTAL_ROW_in_COMM_ROWS, {3}}},
        {coef::EXPORT_MKT, coef::IMPORT_MKT, coef::EXPORT_FOB, coef::IMPORT_CIF, coef::VALEXPORTS,
         coef::VALIMPORTS, coef::CIFDECOMP, coef::CIFDECOMP_, coef::CIFCOMP_tt, coef::CIFCOMP_t,
         coef::CIFCOMP01, coef::CIFCOMP02, coef::CIFDECFOB_, coef::CIFFOBCC_t, coef::CIFFOBCC01,
         coef::CIFDECTRN_, coef::CIFTRNCC_t, coef::CIFTRNCC01});
  R(coef::EXPORT_FOB).fill(0.0f);
  R(coef::EXPORT_FOB)(1, 1, 1) = 1.5f;
  R(coef::EXPORT_FOB)(1, 1, 2) = 2.0f;
  R(coef::EXPORT_FOB)(2, 1, 1) = 4.0f;
  R(coef::EXPORT_FOB)(2, 1, 2) = 0.25f;
  R(coef::IMPORT_CIF).vec() = R(coef::EXPORT_FOB).vec();  // no transport
  fill(coef::EXPORT_MKT, 0.5f);
  R(coef::EXPORT_MKT)(2, 2, 2) = -0.0f;
  fill(coef::IMPORT_MKT, 3.0f);
  formulas(coef::VALEXPORTS, 1, 6);
  for (int s = 1; s <= 2; ++s)
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(bits(R(coef::VALEXPORTS)(c, r, s, 1)), bits(R(coef::EXPORT_MKT)(c, r, s)));
        EXPECT_EQ(R(coef::VALEXPORTS)(c, r, s, 2),
                  R(coef::EXPORT_FOB)(c, r, s) - R(coef::EXPORT_MKT)(c, r, s));
        EXPECT_EQ(R(coef::VALIMPORTS)(c, r, s, 1), R(coef::IMPORT_CIF)(c, r, s));
        EXPECT_EQ(R(coef::VALIMPORTS)(c, r, s, 2),
                  R(coef::IMPORT_MKT)(c, r, s) - R(coef::IMPORT_CIF)(c, r, s));
        EXPECT_EQ(R(coef::CIFDECOMP)(c, r, s, 1), R(coef::EXPORT_FOB)(c, r, s));
        EXPECT_EQ(bits(R(coef::CIFDECOMP)(c, r, s, 2)), bits(0.0f));
      }
  formulas(coef::CIFDECOMP_, 1, 3);
  EXPECT_EQ(R(coef::CIFDECOMP_)(1, 1, 1), 3.5f);
  EXPECT_EQ(R(coef::CIFDECOMP_)(2, 1, 1), 4.25f);
  EXPECT_EQ(R(coef::CIFDECOMP_)(3, 1, 1), 7.75f);
  EXPECT_EQ(R(coef::CIFCOMP_tt)(1, 1), 7.75f);
  EXPECT_EQ(R(coef::CIFCOMP_tt).vec(), (std::vector<float>{7.75f, 0, 0, 0}));
  formulas(coef::CIFCOMP_t, 1, 4);
  for (float v : R(coef::CIFCOMP01).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  EXPECT_EQ(R(coef::CIFCOMP02).vec(), (std::vector<float>{3.5f, 4.25f, 7.75f, 0, 0, 0}));

  // FOB and transport parts, and the first commodity of each.
  formula(desc::formula_routine(coef::CIFDECFOB_, 1));
  formulas(coef::CIFFOBCC_t, 1, 2);
  formula(desc::formula_routine(coef::CIFDECTRN_, 1));
  formulas(coef::CIFTRNCC_t, 1, 2);
  for (int s = 1; s <= 2; ++s)
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(R(coef::CIFFOBCC01)(r, s), R(coef::EXPORT_FOB)(1, r, s));
      EXPECT_EQ(bits(R(coef::CIFTRNCC01)(r, s)), bits(0.0f));
    }
}

TEST_F(TxTradeDisposition, OutputDispositionSumsInSinglePrecisionInOrder) {
  // Commodity 2 is the one margin commodity (set 4).
  build({{set::REG, 3}, {set::TRAD_COMM, 2}, {set::MARG_COMM, 1}},
        {{subset::MARG_COMM_in_TRAD_COMM, {2}}},
        {coef::EXPORT_MKT, coef::MARGSERVICE, coef::VDM, coef::OUTDISP});
  R(coef::EXPORT_MKT).fill(0.0f);
  R(coef::EXPORT_MKT)(1, 1, 1) = 1.0e8f;
  R(coef::EXPORT_MKT)(1, 1, 2) = 1.0f;
  R(coef::EXPORT_MKT)(1, 1, 3) = -1.0e8f;
  R(coef::EXPORT_MKT)(2, 1, 1) = 1.0e8f;
  R(coef::EXPORT_MKT)(2, 1, 2) = 1.0f;
  R(coef::EXPORT_MKT)(2, 1, 3) = -1.0e8f;
  fill(coef::MARGSERVICE, 2.5f);
  fill(coef::VDM, 1.0f);
  R(coef::VDM)(1, 2) = -0.0f;
  R(coef::OUTDISP).fill(9.0f);
  formulas(coef::OUTDISP, 1, 5);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(bits(R(coef::OUTDISP)(1, 1, r)), bits(R(coef::VDM)(1, r)));
    EXPECT_EQ(R(coef::OUTDISP)(2, 1, r), R(coef::VDM)(2, r));
    EXPECT_EQ(bits(R(coef::OUTDISP)(1, 2, r)), bits(0.0f));
    EXPECT_EQ(R(coef::OUTDISP)(2, 2, r), R(coef::MARGSERVICE)(1, r));
  }
  EXPECT_EQ(bits(R(coef::OUTDISP)(1, 1, 2)), bits(-0.0f));
  // (1e8 + 0) then 1 + 1e8 = 1e8, then -1e8 + 1e8 = 0: not 1.
  EXPECT_EQ(bits(R(coef::OUTDISP)(1, 3, 1)), bits(0.0f));
  EXPECT_EQ(R(coef::OUTDISP)(2, 3, 1), 2.5f);
  EXPECT_EQ(R(coef::OUTDISP)(2, 3, 2), R(coef::MARGSERVICE)(1, 2));
}

TEST_F(TxTradeDisposition, DomesticSalesTableWithItsRowAndColumnTotals) {
  // Set 14: commodity rows 2 and 3, total rows 4 (the first) and 1, row 5
  // reached by no subset. Users: set 9 = the two commodities (subset 4)
  // and one more (set 6, subset 5). Row totals over columns 2 and 5.
  build({{set::REG, 2},
         {set::TRAD_COMM, 2},
         {set::MARG_COMM, 1},
         {set::INVG_COMM, 1},
         {set::OUTP_COMM, 3},
         {set::TOTAL_ROW, 2},
         {set::COMM_ROWS, 5},
         {set::SALES_USERS, 2}},
        {{subset::MARG_COMM_in_TRAD_COMM, {2}},
         {subset::TRAD_COMM_in_OUTP_COMM, {1, 2}},
         {subset::INVG_COMM_in_OUTP_COMM, {3}},
         {subset::TRAD_COMM_in_COMM_ROWS, {2, 3}},
         {subset::TOTAL_ROW_in_COMM_ROWS, {4, 1}},
         {subset::SALES_USERS_in_SALES_COL, {2, 5}}},
        {coef::EXPORT_MKT, coef::MARGSERVICE, coef::FIRMDOM_MKT, coef::HOUDOM_MKT, coef::GOVDOM_MKT,
         coef::DOMSALESDISP, coef::DOMSALESD_RT, coef::DOMSALESD_CT});
  fill(coef::EXPORT_MKT, 1.0f);
  fill(coef::MARGSERVICE, 100.0f);
  fill(coef::FIRMDOM_MKT, 0.25f);
  fill(coef::HOUDOM_MKT, 3.0f);
  fill(coef::GOVDOM_MKT, 7.0f);
  R(coef::DOMSALESDISP).fill(-1.0f);
  formulas(coef::DOMSALESDISP, 1, 11);
  const auto& T = R(coef::DOMSALESDISP);
  for (int r = 1; r <= 2; ++r) {
    float ct[7] = {};
    for (int j = 1; j <= 2; ++j) {
      const int row = j + 1;
      EXPECT_EQ(T(row, 1, r),
                R(coef::FIRMDOM_MKT)(j, 2, r) + (R(coef::FIRMDOM_MKT)(j, 1, r) + 0.0f));
      EXPECT_EQ(T(row, 4, r), R(coef::FIRMDOM_MKT)(j, 3, r));
      EXPECT_EQ(T(row, 2, r), R(coef::HOUDOM_MKT)(j, r));
      EXPECT_EQ(T(row, 3, r), R(coef::GOVDOM_MKT)(j, r));
      float exports = 0.0f;
      for (int s = 1; s <= 2; ++s) exports = R(coef::EXPORT_MKT)(j, r, s) + exports;
      EXPECT_EQ(T(row, 5, r), j == 2 ? R(coef::MARGSERVICE)(1, r) + exports : exports);
      EXPECT_EQ(R(coef::DOMSALESD_RT)(j, r), T(row, 5, r) + (T(row, 2, r) + 0.0f));
      EXPECT_EQ(T(row, 6, r), R(coef::DOMSALESD_RT)(j, r));
      for (int k = 1; k <= 6; ++k) ct[k] = T(row, k, r) + ct[k];
    }
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(R(coef::DOMSALESD_CT)(k, r), ct[k]);
      EXPECT_EQ(T(4, k, r), ct[k]);
      EXPECT_EQ(bits(T(1, k, r)), bits(0.0f));  // the second total row
      EXPECT_EQ(T(5, k, r), -1.0f);             // the row no subset reaches
    }
  }
}

TEST_F(TxTradeDisposition, ImportedSalesRowTotalsReadColumnSixBeforeItIsWritten) {
  // Row totals over columns 5 and 6: column 5 is 0, column 6 is what the
  // array held; only then is column 6 written.
  build({{set::REG, 1},
         {set::TRAD_COMM, 1},
         {set::INVG_COMM, 0},
         {set::OUTP_COMM, 1},
         {set::TOTAL_ROW, 1},
         {set::COMM_ROWS, 2},
         {set::SALES_USERS, 2}},
        {{subset::TRAD_COMM_in_OUTP_COMM, {1}},
         {subset::TRAD_COMM_in_COMM_ROWS, {1}},
         {subset::TOTAL_ROW_in_COMM_ROWS, {2}},
         {subset::SALES_USERS_in_SALES_COL, {5, 6}}},
        {coef::FIRMIMP_MKT, coef::HOUIMP_MKT, coef::GOVIMP_MKT, coef::IMPSALESDISP,
         coef::IMPSALESD_RT, coef::IMPSALESD_CT});
  fill(coef::FIRMIMP_MKT, 1.0f);
  fill(coef::HOUIMP_MKT, 2.0f);
  fill(coef::GOVIMP_MKT, 3.0f);
  R(coef::IMPSALESDISP).fill(8.0f);
  formulas(coef::IMPSALESDISP, 1, 10);
  const auto& T = R(coef::IMPSALESDISP);
  EXPECT_EQ(T(1, 1, 1), 1.0f);
  EXPECT_EQ(bits(T(1, 4, 1)), bits(0.0f));  // empty set 6
  EXPECT_EQ(bits(T(1, 5, 1)), bits(0.0f));
  EXPECT_EQ(R(coef::IMPSALESD_RT)(1, 1), 8.0f);
  EXPECT_EQ(T(1, 6, 1), 8.0f);
  EXPECT_EQ(bits(R(coef::IMPSALESD_CT)(5, 1)), bits(0.0f));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(T(2, k, 1), T(1, k, 1)) << k;
}

TEST_F(TxTradeDisposition, ValueOfOutputHoldsOneStepInDoublePrecision) {
  // Commodity c stands in VOA and VOM at pos10(pos4(c)): 2 and 4.
  build({{set::REG, 1},
         {set::SLICE_REG, 1},
         {set::TRAD_COMM, 2},
         {set::OUTP_COMM, 3},
         {set::NSAV_COMM, 4},
         {set::TOTAL_ROW, 1},
         {set::COMM_ROWS, 3}},
        {{subset::SLICE_REG_in_REG, {1}},
         {subset::TRAD_COMM_in_OUTP_COMM, {1, 3}},
         {subset::OUTP_COMM_in_NSAV_COMM, {2, 3, 4}},
         {subset::TRAD_COMM_in_COMM_ROWS, {1, 2}},
         {subset::TOTAL_ROW_in_COMM_ROWS, {3}}},
        {coef::VOA, coef::VOM, coef::VALOUTPUT, coef::VALOUTPUT_, coef::VALOUT_t, coef::VALOUT01});
  R(coef::VOA).fill(5.0f);
  R(coef::VOM).fill(6.0f);
  const float tiny = std::ldexp(1.0f, -30);
  R(coef::VOM)(2, 1) = 1.0f;  // the first commodity: VOM 1, VOA 0
  R(coef::VOA)(2, 1) = 0.0f;
  R(coef::VOM)(4, 1) = tiny;  // the second: VOM 2^-30, VOA 1
  R(coef::VOA)(4, 1) = 1.0f;
  formulas(coef::VALOUTPUT, 1, 7);
  const auto& T = R(coef::VALOUTPUT);
  EXPECT_EQ(T(1, 1, 1), 0.0f);  // (row, region, column)
  EXPECT_EQ(T(1, 1, 2), 1.0f);
  EXPECT_EQ(T(2, 1, 2), tiny - 1.0f);
  EXPECT_EQ(T(2, 1, 3), tiny);
  // 1 + 2^-30 - 1 with the sum held in 8 bytes is 2^-30; in 4 bytes it would be 0.
  const float in_double = static_cast<float>(static_cast<double>(tiny) + 1.0 - 1.0);
  const float in_single = (tiny + 1.0f) - 1.0f;
  ASSERT_NE(in_double, in_single);
  EXPECT_EQ(R(coef::VALOUTPUT_)(1, 2), in_double);
  EXPECT_EQ(R(coef::VALOUTPUT_)(1, 1), 1.0f);
  EXPECT_EQ(R(coef::VALOUTPUT_)(1, 3), tiny + 1.0f);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(T(3, 1, k), R(coef::VALOUTPUT_)(1, k));
  // The region is the middle index of the slice pair.
  formulas(coef::VALOUT_t, 1, 2);
  for (int c = 1; c <= 3; ++c)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(R(coef::VALOUT01)(c, k), T(c, 1, k));
}

class TxSufficiency : public TxTradeDisposition {
 protected:
  // Two regions, three commodities at their own places in VOM.
  void SetUp() override {
    build({{set::REG, 2},
           {set::SLICE_REG, 1},
           {set::TRAD_COMM, 3},
           {set::OUTP_COMM, 3},
           {set::NSAV_COMM, 3}},
          {{subset::SLICE_REG_in_REG, {2}},
           {subset::TRAD_COMM_in_OUTP_COMM, {1, 2, 3}},
           {subset::OUTP_COMM_in_NSAV_COMM, {1, 2, 3}}},
          {coef::IMPORT_MKT, coef::VDM, coef::VOM, coef::SUFFICIENCY, coef::SUFFICIENCY_,
           coef::SUFFIC01});
    R(coef::IMPORT_MKT).fill(0.0f);
    R(coef::VDM).fill(4.0f);
    R(coef::VOM).fill(6.0f);
    R(coef::VDM)(1, 1) = 2.0f;  // 2 + (-2): a zero divisor, over VOM 0
    R(coef::IMPORT_MKT)(1, 2, 1) = -2.0f;
    R(coef::VOM)(1, 1) = 0.0f;
    R(coef::VDM)(2, 1) = 0.0f;  // a zero divisor over VOM 5
    R(coef::VOM)(2, 1) = 5.0f;
    R(coef::VDM)(3, 1) = NAN;  // a divisor that is not a number over VOM 3
    R(coef::VOM)(3, 1) = 3.0f;
    R(coef::VOM)(3, 2) = 0.0f;  // 0 / 4: a quotient, not counted
    R(coef::SUFFICIENCY).fill(9.0f);
    auto& m = f.run.mod<kv::QGPROGM>();
    m.ZERODIVDEF[0] = 1.0f;  // reset to 0 before the formula
    m.ZERODIVDEF[1] = 2.0f;
  }
};

TEST_F(TxSufficiency, ZeroDivisorsTakeTheDefaultsAndAreCountedWhenEchoed) {
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  kv::Status st;
  run(desc::formula_routine(coef::SUFFICIENCY, 1), 'y', st);
  // The comparison with a value that is not a number is an invalid
  // operation, found by the check after the loops (fatal in this run).
  EXPECT_EQ(st.trim(), "E-Arithmetic problem -  invalid operation");
  const std::string out = f.take();
  EXPECT_EQ(bits(R(coef::SUFFICIENCY)(1, 1)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::SUFFICIENCY)(2, 1)), bits(0.0f));
  EXPECT_EQ(bits(R(coef::SUFFICIENCY)(3, 1)), bits(0.0f));
  EXPECT_EQ(R(coef::SUFFICIENCY)(1, 2), 1.5f);
  EXPECT_EQ(R(coef::SUFFICIENCY)(2, 2), 1.5f);
  EXPECT_EQ(R(coef::SUFFICIENCY)(3, 2), 0.0f);
  EXPECT_NE(out.find(" (Number of ZERO DIVIDED BY ZERO operations was 1.)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("  < Number of NONZERO DIVIDED BY ZERO operations was 2. >"),
            std::string::npos)
      << out;
  ASSERT_NE(out.find("invalid operation"), std::string::npos) << out;
  EXPECT_LT(out.find("operations was 2."), out.find("invalid operation")) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " +
                     tx::routine_name(desc::formula_routine(coef::SUFFICIENCY, 1)) + ")"),
            std::string::npos)
      << out;
  EXPECT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[0], 0.0f);
  EXPECT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[1], 0.0f);
  // Its slice: region 2, the one slice region.
  formulas(coef::SUFFICIENCY_, 1, 2);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(R(coef::SUFFIC01)(c), R(coef::SUFFICIENCY)(c, 2));
}

TEST_F(TxSufficiency, WithoutTheEchoNothingIsReportedAndNotCarriedOutNothingIsComputed) {
  R(coef::VDM)(3, 1) = 1.0f;
  kv::Status st;
  run(desc::formula_routine(coef::SUFFICIENCY, 1), 'n', st);
  EXPECT_EQ(R(coef::SUFFICIENCY)(1, 1), 9.0f);
  run(desc::formula_routine(coef::SUFFICIENCY, 1), 'y', st);
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_EQ(f.take(), "");
  EXPECT_EQ(bits(R(coef::SUFFICIENCY)(1, 1)), bits(0.0f));
  EXPECT_EQ(R(coef::SUFFICIENCY)(3, 1), 3.0f);
}

TEST_F(TxTradeDisposition, ACommoditySliceCarriedIntoTheNextRoutineAndASkippedTemporary) {
  build({{set::REG, 1}, {set::TRAD_COMM, 6}}, {},
        {coef::VALIMPORTS, coef::VALIMPCOS_, coef::IMPCOSCC_t, coef::IMPCOSCC04, coef::IMPCOSCC05});
  fill(coef::VALIMPORTS, 1.0f);
  formula(desc::formula_routine(coef::VALIMPCOS_, 1));
  // The temporary of slice 4 ends one statement routine, its sum begins
  // the next.
  formula(desc::formula_routine(coef::IMPCOSCC_t, 4));
  formula(desc::formula_routine(coef::IMPCOSCC04, 1));
  EXPECT_EQ(R(coef::IMPCOSCC04)(1, 1), R(coef::VALIMPORTS)(4, 1, 1, 1));
  formula(desc::formula_routine(coef::IMPCOSCC_t, 5), 'n');
  formula(desc::formula_routine(coef::IMPCOSCC05, 1));
  EXPECT_EQ(R(coef::IMPCOSCC05)(1, 1), R(coef::IMPCOSCC04)(1, 1));
}

TEST_F(TxTradeDisposition, ARowOutsideItsArrayIsAnInternalError) {
  // The margin commodity's map names commodity 7 of 2.
  build({{set::REG, 1}, {set::TRAD_COMM, 2}, {set::MARG_COMM, 1}},
        {{subset::MARG_COMM_in_TRAD_COMM, {7}}}, {coef::MARGSERVICE, coef::OUTDISP});
  kv::Status st;
  run(desc::formula_routine(coef::OUTDISP, 3), 'y', st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: " +
                          tx::routine_name(desc::formula_routine(coef::OUTDISP, 3)) + ")"),
            std::string::npos);
}

// ---- The statement routines ----

class TxTradeDispositionRoutines : public TxTradeDisposition {
 protected:
  // Every set of one element (or its fixed size) but the sliced regions (set 1 and set 2 of
  // nine, set 2 in reverse), every subset map to its first places; every
  // array these routines read or write allocated; every statement carried
  // out.
  void SetUp() override {
    std::map<int, int> sizes;
    for (int s = 1; s <= tx::kNumSets; ++s) sizes[s] = std::max(1, tx::fixed_set_size(s));
    sizes[set::REG] = sizes[set::SLICE_REG] = 9;
    std::map<int, std::vector<int>> maps;
    for (int k = 1; k <= desc::kNumSubsets; ++k) maps[k] = {1};
    maps[subset::SLICE_REG_in_REG] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Every array the rows of the routines' formulas write or read.
    std::vector<int> coefs;
    const auto note = [&coefs](int c) {
      if (std::find(coefs.begin(), coefs.end(), c) == coefs.end()) coefs.push_back(c);
    };
    for (int m = first_statement_routine(); m <= last_statement_routine(); ++m)
      for (int s : kvtest::txn::formula_statements(m)) {
        const tx::FormulaRow* row =
            tx::formula_row(desc::kStatements[static_cast<size_t>(s - 1)].of);
        ASSERT_NE(row, nullptr) << s;
        note(row->writes);
        for (int c : row->reads) note(c);
      }
    build(sizes, maps, coefs);
    kv::Status st;
    support::statement_marks(f.run, desc::kNumStatements, 'y', st);
    ASSERT_FALSE(st.error()) << st.trim();
    for (int c : coefs) fill(c, 1.0f);
    f.run.mod<kv::RVINC1>().ECHO1 = true;
  }
  // The names announced by routine m.
  std::vector<std::string> announced(int m) {
    kv::Status st;
    tx::run_routine(f.run, m, st);
    EXPECT_FALSE(st.error()) << m << " " << st.trim();
    const std::string out = f.take();
    std::vector<std::string> names;
    for (size_t p = out.find(" Formula for '"); p != std::string::npos;
         p = out.find(" Formula for '", p + 1))
      names.push_back(out.substr(p + 14, out.find('\'', p + 14) - p - 14));
    return names;
  }
};

TEST_F(TxTradeDispositionRoutines, EachRoutineAnnouncesItsFormulasInStatementOrder) {
  // A family's temporary is announced before each of its slices, in
  // whichever routine the slice falls.
  std::map<std::string, int> temporaries;
  for (int m = first_statement_routine(); m <= last_statement_routine(); ++m) {
    SCOPED_TRACE(m);
    const std::vector<std::string> names = announced(m);
    EXPECT_EQ(names, kvtest::txn::formula_names(m));
    for (const char* t : {"IMPSALDISP_t", "VALOUT_t", "SUFFICIENCY_"})
      temporaries[t] += static_cast<int>(std::count(names.begin(), names.end(), t));
  }
  // Those of the routines' families, every one; the self-sufficiency
  // family's last ones come with the next group.
  const auto slices = [](int c) {
    int n = 0;
    while (desc::formula_routine(c, n + 1) != 0 &&
           kvtest::txn::statement_routine(c, n + 1) <= last_statement_routine())
      ++n;
    return n;
  };
  EXPECT_EQ(temporaries["IMPSALDISP_t"],
            desc::kFamilies[kv::tessarex::family::IMPSALDISP - 1].count);
  EXPECT_EQ(temporaries["VALOUT_t"], desc::kFamilies[kv::tessarex::family::VALOUT - 1].count);
  EXPECT_EQ(temporaries["SUFFICIENCY_"], slices(coef::SUFFICIENCY_));
  EXPECT_GT(temporaries["SUFFICIENCY_"], 0);
}

TEST_F(TxTradeDispositionRoutines, ASelectionCarriedIntoTheNextRoutineOrNotCarriedOut) {
  // A slot of a family over the sliced regions (slot k is region 10 - k)
  // whose temporary ends one statement routine of these and whose slice
  // begins the next, the first the description has (after the first slot,
  // so that the slot before holds another region); its table's last index
  // is the region, so that the slice is the table's last block of its size
  // there.
  namespace txn = kvtest::txn;
  const desc::Family* fam = nullptr;
  int k = 0;
  for (const desc::Family& f : desc::kFamilies) {
    const kv::tessarex::CoefShape& table = tx::coefficient(f.table);
    if (fam != nullptr || f.over != set::SLICE_REG || table.nargs < 2 ||
        table.sets[static_cast<size_t>(table.nargs - 1)] != set::REG)
      continue;
    for (int n = 2; n <= std::min(9, f.count) && fam == nullptr; ++n) {
      const desc::FamilySlice& s = f.slices[static_cast<size_t>(n - 1)];
      const int from = txn::routine_holding(txn::statement_of(s.work_routine));
      const int to = txn::routine_holding(txn::statement_of(s.slice_routine));
      if (from >= first_statement_routine() && to <= last_statement_routine() && from != to)
        fam = &f, k = n;
    }
  }
  if (fam == nullptr)
    GTEST_SKIP() << "the description has no slot of a family over the regions whose temporary "
                    "and slice fall in two of these statement routines";
  SCOPED_TRACE(std::string(fam->name) + " slot " + std::to_string(k));
  const desc::FamilySlice& at = fam->slices[static_cast<size_t>(k - 1)];
  const int slice = at.coefficient;
  const int before = fam->slices[static_cast<size_t>(k - 2)].coefficient;
  // From the routine of the slot before's temporary to that of the slice.
  const int from =
      txn::routine_holding(txn::statement_of(fam->slices[static_cast<size_t>(k - 2)].work_routine));
  const int to = txn::routine_holding(txn::statement_of(at.slice_routine));
  const auto run_slot = [&] {
    kv::Status st;
    for (int m = from; m <= to; ++m) tx::run_routine(f.run, m, st);
    ASSERT_FALSE(st.error()) << st.trim();
  };
  const int64_t n = R(slice).size();
  const auto table_at = [&](int64_t e) { return R(fam->table).flat(e + (9 - k) * n); };
  ASSERT_EQ(R(fam->table).size() % n, 0);
  fill(fam->table, 10.0f);
  run_slot();
  for (int64_t e = 0; e < n; ++e) EXPECT_EQ(R(slice).flat(e), table_at(e)) << e;
  // The slot's temporary not carried out: its slice sums the slot before's.
  f.run.mod<kv::RVINC5>().DOIG(txn::statement_of(at.work_routine)) = 'n';
  run_slot();
  EXPECT_EQ(R(slice).vec(), R(before).vec());
  EXPECT_NE(R(before).flat(0), table_at(0));
}

// The routine that holds slice 9 of the imported sales: a fault left by
// earlier work stops its first FORMULA, which writes nothing, and the
// routine with it, before its next FORMULA is announced.
TEST_F(TxTradeDispositionRoutines, AnErrorStopsTheRoutineWithItsTraceLine) {
  const int m = kvtest::txn::statement_routine(coef::IMPSALDISP09);
  const std::vector<int> fs = kvtest::txn::formula_statements(m);
  ASSERT_GE(fs.size(), 2u);
  const auto routine_of = [](int s) { return desc::kStatements[static_cast<size_t>(s - 1)].of; };
  const int first = desc::kFormulas[static_cast<size_t>(routine_of(fs[0]) - 1)].writes;
  const std::string next = kvtest::txn::formula_names(m)[1];
  R(first).fill(-1.0f);
  std::feraiseexcept(FE_OVERFLOW);  // left by earlier work: the first check finds it
  kv::Status st;
  tx::run_routine(f.run, m, st);
  EXPECT_TRUE(st.error());
  const std::string out = f.take();
  const size_t s =
      out.find("(ERROR RETURN FROM ROUTINE: " + tx::routine_name(routine_of(fs[0])) + ")");
  ASSERT_NE(s, std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " + kvtest::txn::routine_label(m) + ")", s),
            std::string::npos)
      << out;
  for (float v : R(first).vec()) EXPECT_EQ(v, -1.0f);
  EXPECT_EQ(out.find("Formula for '" + next + "'"), std::string::npos) << out;
}

}  // namespace
