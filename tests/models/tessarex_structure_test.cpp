// TESSAREX's purchase values by agent, the basic-value and tax structure
// tables built from them, and the region slices of both with their base
// copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/program_state.hpp"
#include "models/tessarex/coefficient_store.hpp"
#include "models/tessarex/formula_kernels.hpp"
#include "models/tessarex/formulas_structure.hpp"
#include "models/tessarex/formulas_trade_disposition.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "modules/allocators.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/models/tessarex_tables.hpp"
#include "tests/support/files.hpp"

namespace {

namespace tx = kv::tessarex;
namespace coef = kv::tessarex::coef;
namespace set = kv::tessarex::set;
namespace subset = kv::tessarex::subset;
namespace desc = kv::tessarex::desc;

using support::bits;

class TxStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::Status st;
    kvtest::tessarex_tables(f.run, st, 200);
    ASSERT_FALSE(st.error()) << st.trim();
  }
  void size(int s, int n) { f.run.mod<kv::RVINC5>().SSZ(s) = n; }
  // Subset k's map: the positions of its elements in the big set.
  void subset(int k, const std::vector<int>& at) {
    auto& t = f.run.mod<kv::RVINC5>();
    t.SSMPST(k) = next_ + 1;
    for (int p : at) f.run.mod<kv::RVINC6>().SSMP(++next_) = p;
  }
  // Every coefficient the group's rows write or read, so that one added to
  // the group is allocated with the rest.
  static std::vector<int> group_coefficients() {
    std::vector<int> v;
    const auto note = [&v](int c) {
      if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    };
    for (const tx::FormulaRow& row : tx::group_rows_structure()) {
      note(row.writes);
      for (int c : row.reads) note(c);
    }
    return v;
  }
  void alloc(const std::vector<int>& coefs) {
    kv::Status st;
    for (int c : coefs) {
      tx::SSAL1C(f.run, c, st);
      ASSERT_FALSE(st.error()) << c << st.trim();
    }
  }
  kv::RArray& R(int c) { return tx::real_coefficient(f.run, c); }
  kv::IArray& I(int c) { return tx::integer_coefficient(f.run, c); }
  // Runs formula routine r of the group directly; rows found by routine.
  void formula(int r, char doig = 'y') {
    kv::Status st;
    for (const tx::FormulaRow& row : tx::group_rows_structure())
      if (row.routine == r) {
        row.kernel(f.run, row, doig, st);
        ASSERT_FALSE(st.error()) << r << " " << st.trim() << f.take();
        return;
      }
    FAIL() << "no row for routine " << r;
  }
  void formulas(int from, int to) {
    for (int r = from; r <= to; ++r) formula(r);
  }

  // Two regions; commodities a, b (set 3); one set-6 activity; one set-7
  // input. Sectors (set 9): a, b, the activity. Inputs (set 10): the set-7
  // input, a, b. Rows of the tables (set 40): the input, the domestic b
  // and a (DCOM maps to b, a), the imported a and b, the total. Columns
  // (set 42): a, b, the four single columns (set 25, sets 43 to 46 in
  // turn), the total.
  void structure_fixture() {
    const std::pair<int, int> sizes[] = {
        {set::REG, 2},         {set::TRAD_COMM, 2},    {set::INVG_COMM, 1},   {set::ENDW_COMM, 1},
        {set::OUTP_COMM, 3},   {set::DEMD_COMM, 3},    {set::COMM_ROWS, 3},   {set::TOTAL_COL, 1},
        {set::SALES_COL, 6},   {set::FINAL_USERS, 4},  {set::SOURCE, 2},      {set::TOTAL_ROWS, 1},
        {set::MCOM, 2},        {set::DCOM, 2},         {set::ENDW_DCOM, 3},   {set::INPUT_ROWS, 5},
        {set::STRUCT_ROWS, 6}, {set::STRUCT_USERS, 6}, {set::STRUCT_COLS, 7}, {set::INV_COL, 1},
        {set::PRIV_COL, 1},    {set::GOV_COL, 1},      {set::EXP_COL, 1}};
    for (auto [s, n] : sizes) size(s, n);
    subset(subset::TRAD_COMM_in_OUTP_COMM, {1, 2});
    subset(subset::INVG_COMM_in_OUTP_COMM, {3});
    subset(subset::ENDW_COMM_in_DEMD_COMM, {1});
    subset(subset::TRAD_COMM_in_DEMD_COMM, {2, 3});
    subset(subset::TRAD_COMM_in_COMM_ROWS, {2, 3});
    subset(subset::ENDW_COMM_in_ENDW_DCOM, {1});
    subset(subset::DCOM_in_ENDW_DCOM, {2, 3});
    subset(subset::ENDW_DCOM_in_INPUT_ROWS, {1, 2, 3});
    subset(subset::MCOM_in_INPUT_ROWS, {4, 5});
    subset(subset::INPUT_ROWS_in_STRUCT_ROWS, {1, 2, 3, 4, 5});
    subset(subset::TOTAL_ROWS_in_STRUCT_ROWS, {6});
    subset(subset::TRAD_COMM_in_STRUCT_USERS, {1, 2});
    subset(subset::FINAL_USERS_in_STRUCT_USERS, {3, 4, 5, 6});
    subset(subset::STRUCT_USERS_in_STRUCT_COLS, {1, 2, 3, 4, 5, 6});
    subset(subset::TOTAL_COL_in_STRUCT_COLS, {7});
    subset(subset::INV_COL_in_STRUCT_COLS, {3});
    subset(subset::PRIV_COL_in_STRUCT_COLS, {4});
    subset(subset::GOV_COL_in_STRUCT_COLS, {5});
    subset(subset::EXP_COL_in_STRUCT_COLS, {6});
    alloc(group_coefficients());
    I(coef::COMMCOM)(1) = 1;
    I(coef::COMMCOM)(2) = 2;
    I(coef::COMDCOM)(1) = 2;
    I(coef::COMDCOM)(2) = 1;
    for (int r = 1; r <= 2; ++r) {
      for (int j = 1; j <= 3; ++j) {
        R(coef::ENDUSE_MKT)(1, j, r) = static_cast<float>(10 * r + j);
        R(coef::ENDUSE_AGT)(1, j, r) = R(coef::ENDUSE_MKT)(1, j, r) + 1;
        for (int c = 1; c <= 2; ++c) {
          R(coef::FIRMDOM_MKT)(c, j, r) = static_cast<float>(100 * c + 10 * j + r);
          R(coef::FIRMIMP_MKT)(c, j, r) = static_cast<float>(1000 * c + 10 * j + r);
          R(coef::FIRMDOM_AGT)(c, j, r) = R(coef::FIRMDOM_MKT)(c, j, r) + 2;
          R(coef::FIRMIMP_AGT)(c, j, r) = R(coef::FIRMIMP_MKT)(c, j, r) + 3;
        }
      }
      for (int c = 1; c <= 2; ++c) {
        R(coef::HOUDOM_MKT)(c, r) = static_cast<float>(50 + c + r);
        R(coef::HOUIMP_MKT)(c, r) = static_cast<float>(60 + c + r);
        R(coef::HOUDOM_AGT)(c, r) = R(coef::HOUDOM_MKT)(c, r) + 4;
        R(coef::HOUIMP_AGT)(c, r) = R(coef::HOUIMP_MKT)(c, r) + 5;
        R(coef::GOVDOM_MKT)(c, r) = static_cast<float>(70 + c + r);
        R(coef::GOVIMP_MKT)(c, r) = static_cast<float>(80 + c + r);
        R(coef::GOVDOM_AGT)(c, r) = R(coef::GOVDOM_MKT)(c, r) + 6;
        R(coef::GOVIMP_AGT)(c, r) = R(coef::GOVIMP_MKT)(c, r) + 7;
        for (int s = 1; s <= 2; ++s) {
          R(coef::EXPORT_FOB)(c, r, s) = static_cast<float>(10 + c + r + s);
          R(coef::EXPORT_MKT)(c, r, s) = static_cast<float>(c + s);
        }
      }
      R(coef::DOMSALESDISP).fill(999.0f);
      for (int c = 1; c <= 2; ++c)
        for (int rr = 1; rr <= 2; ++rr)
          R(coef::DOMSALESDISP)(c + 1, 5, rr) = static_cast<float>(90 + c + rr);
    }
  }

  kvtest::FrameRun f;
  int next_ = 0;
};

TEST_F(TxStructure, PurchaseValuesSplitBySourceAndComponent) {
  structure_fixture();
  R(coef::NVFA).fill(7.0f);
  R(coef::ENDUSE_MKT)(1, 2, 1) = -0.0f;
  R(coef::ENDUSE_AGT)(1, 2, 1) = 1.0f;
  formulas(desc::formula_routine(coef::NVFA, 1), desc::formula_routine(coef::NVGA, 4));
  for (int r = 1; r <= 2; ++r)
    for (int j = 1; j <= 3; ++j) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(j));
      // The set-7 input (row 1): no imported part.
      EXPECT_EQ(bits(R(coef::NVFA)(1, j, r, 1, 1)), bits(R(coef::ENDUSE_MKT)(1, j, r)));
      EXPECT_EQ(bits(R(coef::NVFA)(1, j, r, 2, 1)), bits(0.0f));
      EXPECT_EQ(R(coef::NVFA)(1, j, r, 1, 2), 1.0f);
      EXPECT_EQ(bits(R(coef::NVFA)(1, j, r, 2, 2)), bits(0.0f));
      // The commodities (rows 2 and 3).
      for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(R(coef::NVFA)(c + 1, j, r, 1, 1), R(coef::FIRMDOM_MKT)(c, j, r));
        EXPECT_EQ(R(coef::NVFA)(c + 1, j, r, 2, 1), R(coef::FIRMIMP_MKT)(c, j, r));
        EXPECT_EQ(R(coef::NVFA)(c + 1, j, r, 1, 2), 2.0f);
        EXPECT_EQ(R(coef::NVFA)(c + 1, j, r, 2, 2), 3.0f);
      }
    }
  EXPECT_TRUE(std::signbit(R(coef::NVFA)(1, 2, 1, 1, 1)));
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) {
      const float p[4] = {R(coef::NVPA)(c, r, 1, 1), R(coef::NVPA)(c, r, 2, 1),
                          R(coef::NVPA)(c, r, 1, 2), R(coef::NVPA)(c, r, 2, 2)};
      const float g[4] = {R(coef::NVGA)(c, r, 1, 1), R(coef::NVGA)(c, r, 2, 1),
                          R(coef::NVGA)(c, r, 1, 2), R(coef::NVGA)(c, r, 2, 2)};
      EXPECT_EQ(p[0], 50.0f + c + r);
      EXPECT_EQ(p[1], 60.0f + c + r);
      EXPECT_EQ(p[2], 4.0f);
      EXPECT_EQ(p[3], 5.0f);
      EXPECT_EQ(g[0], 70.0f + c + r);
      EXPECT_EQ(g[1], 80.0f + c + r);
      EXPECT_EQ(g[2], 6.0f);
      EXPECT_EQ(g[3], 7.0f);
    }
  // A tax part is the difference rounded once: 1 - 2^-30 is 1.0 in four
  // bytes, and a subsidy stays negative.
  R(coef::HOUDOM_AGT)(1, 1) = 1.0f;
  R(coef::HOUDOM_MKT)(1, 1) = std::ldexp(1.0f, -30);
  R(coef::HOUDOM_AGT)(2, 1) = 3.0f;
  R(coef::HOUDOM_MKT)(2, 1) = 5.0f;
  formula(desc::formula_routine(coef::NVPA, 3));
  EXPECT_EQ(R(coef::NVPA)(1, 1, 1, 2), 1.0f);
  EXPECT_EQ(R(coef::NVPA)(2, 1, 1, 2), -2.0f);
}

// Region 2 of both tables, typed by hand from the fixture's data.
TEST_F(TxStructure, TheStructureTablesOfARegion) {
  structure_fixture();
  R(coef::BVSTRUCT_D).fill(7.0f);
  R(coef::BVSTRUCT).fill(7.0f);
  formulas(desc::formula_routine(coef::NVFA, 1), desc::formula_routine(coef::NVGA, 4));
  formulas(desc::formula_routine(coef::BVSTRUCT_D, 1), desc::formula_routine(coef::TXSTRUCT, 6));
  const float bv[6][7] = {{21, 22, 0, 0, 0, 0, 43},
                          {212, 222, 232, 54, 74, 94, 888},
                          {112, 122, 132, 53, 73, 93, 585},
                          {1012, 1022, 1032, 63, 83, 0, 3212},
                          {2012, 2022, 2032, 64, 84, 0, 6214},
                          {3369, 3410, 3428, 234, 314, 187, 10942}};
  const float txs[6][7] = {{1, 1, 0, 0, 0, 0, 2},   {2, 2, 2, 4, 6, 24, 40},
                           {2, 2, 2, 4, 6, 24, 40}, {3, 3, 3, 5, 7, 0, 21},
                           {3, 3, 3, 5, 7, 0, 21},  {11, 11, 10, 18, 26, 48, 124}};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 7; ++j) {
      EXPECT_EQ(R(coef::BVSTRUCT)(i, j, 2), bv[i - 1][j - 1]) << "BVSTRUCT " << i << "," << j;
      EXPECT_EQ(R(coef::TXSTRUCT)(i, j, 2), txs[i - 1][j - 1]) << "TXSTRUCT " << i << "," << j;
    }
  EXPECT_EQ(R(coef::BVSTRUCT)(1, 1, 1), 11.0f);
  EXPECT_EQ(R(coef::BVSTRUCT_RT)(5, 2), 6214.0f);   // the row total of the imported b
  EXPECT_EQ(R(coef::BVSTRUCT_CT)(7, 2), 10942.0f);  // the column total of the total column
  // The tables by origin are written in the set-3 and single columns only.
  EXPECT_EQ(R(coef::BVSTRUCT_D)(1, 7, 2), 7.0f);
  EXPECT_EQ(R(coef::BVSTRUCT_D)(1, 6, 1), 93.0f);
}

// Each step of the tax column of set 46 is C00024 + sum - C00014 rounded
// once from extended precision: 2^24 + 2 + 0.5 - 1 gives 2^24 + 2, where a
// difference rounded first (2^24 + 1 to even, 2^24) would give 2^24.
TEST_F(TxStructure, TheTaxColumnOfSet46RoundsOncePerTerm) {
  structure_fixture();
  formulas(desc::formula_routine(coef::NVFA, 1), desc::formula_routine(coef::NVGA, 4));
  R(coef::EXPORT_FOB)(2, 2, 1) = 0.5f;
  R(coef::EXPORT_MKT)(2, 2, 1) = 0.0f;
  R(coef::EXPORT_FOB)(2, 2, 2) = 16777218.0f;
  R(coef::EXPORT_MKT)(2, 2, 2) = 1.0f;
  formula(desc::formula_routine(coef::TXSTRUCT_D, 5));
  EXPECT_EQ(R(coef::TXSTRUCT_D)(1, 6, 2), 16777218.0f);  // DCOM 1 is commodity b
}

// With set 43 empty its column is not written, whatever the map of
// subset 35 points at.
TEST_F(TxStructure, AnEmptySingleColumnSetWritesNothing) {
  structure_fixture();
  formulas(desc::formula_routine(coef::NVFA, 1), desc::formula_routine(coef::NVGA, 4));
  R(coef::BVSTRUCT_D).fill(7.0f);
  R(coef::BVSTRUCT_M).fill(7.0f);
  size(set::INV_COL, 0);
  formula(desc::formula_routine(coef::BVSTRUCT_D, 2));
  formula(desc::formula_routine(coef::BVSTRUCT_M, 2));
  for (float v : R(coef::BVSTRUCT_D).vec()) EXPECT_EQ(v, 7.0f);
  for (float v : R(coef::BVSTRUCT_M).vec()) EXPECT_EQ(v, 7.0f);
  R(coef::TXSTRUCT_D).fill(7.0f);
  size(set::PRIV_COL, 0);
  formula(desc::formula_routine(coef::TXSTRUCT_D, 3));
  for (float v : R(coef::TXSTRUCT_D).vec()) EXPECT_EQ(v, 7.0f);
}

TEST_F(TxStructure, NotCarriedOutAndBadMappingValues) {
  structure_fixture();
  formulas(desc::formula_routine(coef::NVFA, 1), desc::formula_routine(coef::NVGA, 4));
  R(coef::BVSTRUCT_D).fill(7.0f);
  formula(desc::formula_routine(coef::BVSTRUCT_D, 1), 'n');
  for (float v : R(coef::BVSTRUCT_D).vec()) EXPECT_EQ(v, 7.0f);
  I(coef::COMDCOM)(2) = 1000;  // beyond TRAD_COMM and the subset maps
  kv::Status st;
  for (const tx::FormulaRow& row : tx::group_rows_structure())
    if (row.routine == desc::formula_routine(coef::BVSTRUCT_D, 1)) row.kernel(f.run, row, 'y', st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: " +
                          tx::routine_name(desc::formula_routine(coef::BVSTRUCT_D, 1)) + ")"),
            std::string::npos);
}

// The routine of the structure tables on the first pass checks each
// mapping just before the first formula that uses it: a mapping that
// misses a commodity, or goes outside the commodities, stops the routine
// there, and its values are not stored.
TEST_F(TxStructure, TheStructureRoutineStopsAtABadMapping) {
  const struct {
    std::vector<int> comdcom;
    const char* status;
    std::vector<const char*> lines;
  } cases[] = {
      {{1, 1},
       "E-Mapping COMDCOM      is not onto",
       {"Set mapping \"COMDCOM\" is not onto since nothing from",
        "maps onto element number 2 of set \"TRAD_COMM\"."}},
      {{0, 3},
       "E-Set mapping goes out of range",
       {"The value 0 in position 1 of set mapping 'COMDCOM'",
        "The value 3 in position 2 of set mapping 'COMDCOM'",
        "(This value should be between 1 and 2.)"}},
  };
  structure_fixture();
  kv::Status st;
  support::statement_marks(f.run, desc::kNumStatements, 'n', st);
  kv::ALLSMV(f.run, 'p', 10, st);
  kv::ALL_SMVLST(f.run, 620, st);
  ASSERT_FALSE(st.error()) << st.trim();
  auto& t = f.run.mod<kv::RVINC5>();
  t.NUMST = desc::kNumSets;
  t.DOIG(kvtest::txn::statement(coef::BVSTRUCT_D)) = 'y';  // right after the check
  const int m = kvtest::txn::statement_routine(coef::BVSTRUCT_D);
  f.run.mod<kv::QGPROGM>().FIRSTPASS = 1;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    I(coef::COMDCOM).vec().assign(k.comdcom.begin(), k.comdcom.end());
    R(coef::BVSTRUCT_D).fill(7.0f);
    kv::Status s2;
    tx::run_routine(f.run, m, s2);
    EXPECT_EQ(s2.trim(), k.status);
    const std::string out = f.take();
    for (const char* line : k.lines) EXPECT_NE(out.find(line), std::string::npos) << line << out;
    EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " + kvtest::txn::routine_label(m) + ")"),
              std::string::npos)
        << out;
    for (float v : R(coef::BVSTRUCT_D).vec()) EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(f.run.mod<kv::SMVLST0>().SMVLST(2), -1);  // nothing stored
  }
}

// ---- The slice families with a base ----

// The families with a base, in the order of their routines, and the last
// slot each of their routines holds.
struct FamilyRow {
  const char* name;
  int family, last;
};
constexpr FamilyRow kFamilies[] = {
    {"BVSTRUCT", kv::tessarex::family::BVSTRUCT, 20},
    {"TXSTRUCT", kv::tessarex::family::TXSTRUCT, 20},
    {"NVFADOMMKT", kv::tessarex::family::NVFADOMMKT, 20},
    {"NVFAIMPMKT", kv::tessarex::family::NVFAIMPMKT, 20},
    {"NVFADOMCTX", kv::tessarex::family::NVFADOMCTX, 20},
    {"NVFAIMPCTX", kv::tessarex::family::NVFAIMPCTX, 20},
    {"NVPAMKT", kv::tessarex::family::NVPAMKT, 20},
    {"NVPACOMTAX", kv::tessarex::family::NVPACOMTAX, 20},
    {"NVGAMKT", kv::tessarex::family::NVGAMKT, 4},
};

TEST(TxStructureFamilies, TheFamiliesGiveTheTabulatedRoutinesStatementsAndArrays) {
  using kvtest::txn::slot;
  using kvtest::txn::statement_of;
  const std::vector<tx::SliceFamily> fams = tx::group_families_structure();
  const std::vector<tx::FormulaRow> rows = tx::group_rows_structure();
  ASSERT_EQ(fams.size(), std::size(kFamilies) + 1);  // and the end of SUFFIC
  for (size_t i = 0; i < std::size(kFamilies); ++i) {
    const FamilyRow& e = kFamilies[i];
    const tx::SliceFamily& fam = fams[i];
    SCOPED_TRACE(e.name);
    const int base_array = kvtest::txn::coefficient(std::string(e.name) + "_");
    const int base_routine = desc::formula_routine(base_array, 1);
    const auto base = std::find_if(rows.begin(), rows.end(), [&](const tx::FormulaRow& r) {
      return r.routine == base_routine;
    });
    ASSERT_NE(base, rows.end());
    EXPECT_EQ(tx::formula_row(base->routine)->statement, statement_of(base_routine));
    EXPECT_EQ(tx::coefficient(base->writes).name, std::string(e.name) + "_");
    const tx::SliceMember sel{&fam, 1, true}, s1{&fam, 1, false}, last{&fam, e.last, false};
    EXPECT_EQ(sel.routine(), slot(e.family, 1).work_routine);
    EXPECT_EQ(sel.statement(), statement_of(sel.routine()));
    EXPECT_EQ(tx::coefficient(sel.target()).name, std::string(e.name) + "_t");
    EXPECT_EQ(sel.reads(), base_array);
    EXPECT_EQ(s1.target(), slot(e.family, 1).coefficient);
    EXPECT_EQ(tx::coefficient(s1.target()).name, std::string(e.name) + "01");
    EXPECT_EQ(last.routine(), slot(e.family, e.last).slice_routine);
    EXPECT_EQ(last.statement(), statement_of(last.routine()));
    EXPECT_EQ(fam.last, e.last);
  }
  // The pair split between two statement routines: slice 07 of NVFAIMPMKT.
  const tx::SliceMember m{&fams[3], 7, false};
  const int split = slot(kv::tessarex::family::NVFAIMPMKT, 7).slice_routine;
  EXPECT_EQ(m.routine(), split);
  EXPECT_EQ(m.statement(), statement_of(split));
  // SUFFIC: the sum of slice 19 and the pair of slice 20, not the
  // temporary of slice 19 (the routines before hold it).
  const tx::SliceFamily& suffic = fams.back();
  EXPECT_FALSE(suffic.holds(19, true));
  const tx::SliceMember s19{&suffic, 19, false}, t20{&suffic, 20, true}, s20{&suffic, 20, false};
  const int suffic_family = kv::tessarex::family::SUFFIC;
  EXPECT_EQ(s19.routine(), slot(suffic_family, 19).slice_routine);
  EXPECT_EQ(s19.statement(), statement_of(s19.routine()));
  EXPECT_EQ(tx::coefficient(s19.target()).name, "SUFFIC19");
  EXPECT_EQ(t20.routine(), slot(suffic_family, 20).work_routine);
  EXPECT_EQ(t20.statement(), statement_of(t20.routine()));
  EXPECT_EQ(tx::coefficient(t20.target()).name, "SUFFICIENCY_");
  EXPECT_EQ(s20.routine(), slot(suffic_family, 20).slice_routine);
  EXPECT_EQ(s20.statement(), statement_of(s20.routine()));
  EXPECT_EQ(tx::coefficient(s20.target()).name, "SUFFIC20");
  EXPECT_EQ(s19.routine() + 1, t20.routine());
  EXPECT_EQ(t20.routine() + 1, s20.routine());
}

class TxBaseSlices : public TxStructure {
 protected:
  // Three regions, slots 1 and 2 of set 2 at regions 3 and 1.
  void slots() {
    const std::pair<int, int> sizes[] = {
        {set::REG, 3},       {set::SLICE_REG, 2}, {set::TRAD_COMM, 2},   {set::OUTP_COMM, 2},
        {set::DEMD_COMM, 3}, {set::SOURCE, 2},    {set::STRUCT_ROWS, 2}, {set::STRUCT_COLS, 2}};
    for (auto [s, n] : sizes) size(s, n);
    subset(subset::SLICE_REG_in_REG, {3, 1});
  }
  void pair(const tx::SliceFamily& fam, int n) {
    for (bool temporary : {true, false})
      ASSERT_TRUE(tx::slice_loops(f.run, tx::SliceMember{&fam, n, temporary}));
  }
};

// Every base copies its table at the region of each slot, with the fixed
// positions of its block; checked against each family's formula.
TEST_F(TxBaseSlices, EachBaseCopiesItsBlockAtTheRegionsOfTheSlots) {
  slots();
  alloc({coef::NVFA, coef::NVPA, coef::NVGA, coef::BVSTRUCT, coef::TXSTRUCT, coef::BVSTRUCT_,
         coef::TXSTRUCT_, coef::NVFADOMMKT_, coef::NVFAIMPMKT_, coef::NVFADOMCTX_,
         coef::NVFAIMPCTX_, coef::NVPAMKT_, coef::NVPACOMTAX_, coef::NVGAMKT_});
  for (int c : {coef::NVFA, coef::NVPA, coef::NVGA, coef::BVSTRUCT, coef::TXSTRUCT})
    for (int64_t k = 0; k < R(c).size(); ++k) R(c).flat(k) = static_cast<float>(c * 1000 + k);
  using Get = std::function<float(int, int, int)>;  // base (d1, d2, region)
  const struct {
    int base;
    Get src;
  } cases[] = {
      {coef::BVSTRUCT_, [&](int i, int j, int r) { return R(coef::BVSTRUCT)(i, j, r); }},
      {coef::TXSTRUCT_, [&](int i, int j, int r) { return R(coef::TXSTRUCT)(i, j, r); }},
      {coef::NVFADOMMKT_, [&](int c, int j, int r) { return R(coef::NVFA)(c, j, r, 1, 1); }},
      {coef::NVFAIMPMKT_, [&](int c, int j, int r) { return R(coef::NVFA)(c, j, r, 2, 1); }},
      {coef::NVFADOMCTX_, [&](int c, int j, int r) { return R(coef::NVFA)(c, j, r, 1, 2); }},
      {coef::NVFAIMPCTX_, [&](int c, int j, int r) { return R(coef::NVFA)(c, j, r, 2, 2); }},
      {coef::NVPAMKT_, [&](int c, int i, int r) { return R(coef::NVPA)(c, r, i, 1); }},
      {coef::NVPACOMTAX_, [&](int c, int i, int r) { return R(coef::NVPA)(c, r, i, 2); }},
      {coef::NVGAMKT_, [&](int c, int i, int r) { return R(coef::NVGA)(c, r, i, 1); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.base);
    bool found = false;
    for (const tx::FormulaRow& row : tx::group_rows_structure())
      if (row.writes == k.base) {
        formula(row.routine);
        found = true;
      }
    ASSERT_TRUE(found);
    const kv::RArray& b = R(k.base);
    for (int t = 1; t <= 2; ++t)
      for (int j = 1; j <= b.extent(2); ++j)
        for (int i = 1; i <= b.extent(1); ++i)
          EXPECT_EQ(b(i, j, t), k.src(i, j, t == 1 ? 3 : 1)) << i << "," << j << "," << t;
  }
}

TEST_F(TxBaseSlices, SlicesOfABaseFollowTheSlotsAndDropMinusZero) {
  slots();
  alloc({coef::NVPA});
  alloc({coef::NVPAMKT_, coef::NVPAMKT_t});
  for (int n = 1; n <= 20; ++n)
    alloc({kvtest::txn::slot(kv::tessarex::family::NVPAMKT, n).coefficient});
  kv::RArray& p = R(coef::NVPA);
  for (int64_t k = 0; k < p.size(); ++k) p.flat(k) = static_cast<float>(k + 1);
  p(2, 3, 2, 1) = -0.0f;     // commodity 2, region 3 (slot 1), imported
  p(1, 1, 1, 1) = NAN;       // region 1 (slot 2)
  p(1, 2, 1, 1) = INFINITY;  // region 2, in no slot
  const std::vector<tx::SliceFamily> fams = tx::group_families_structure();
  const tx::SliceFamily& fam = fams[6];  // NVPAMKT
  ASSERT_EQ(fam.name(), "NVPAMKT");
  formula(desc::formula_routine(coef::NVPAMKT_, 1));
  EXPECT_TRUE(std::signbit(R(coef::NVPAMKT_)(2, 2, 1)));
  R(coef::NVPAMKT03).fill(9.0f);  // slice 03
  for (int n = 1; n <= 3; ++n) pair(fam, n);
  for (int c = 1; c <= 2; ++c)
    for (int i = 1; i <= 2; ++i) {
      if (c == 2 && i == 2) {
        EXPECT_EQ(bits(R(coef::NVPAMKT01)(c, i)), bits(0.0f));
      } else {
        EXPECT_EQ(R(coef::NVPAMKT01)(c, i), p(c, 3, i, 1)) << c << "," << i;
      }
      if (c == 1 && i == 1)
        EXPECT_TRUE(std::isnan(R(coef::NVPAMKT02)(c, i)));
      else
        EXPECT_EQ(R(coef::NVPAMKT02)(c, i), p(c, 1, i, 1)) << c << "," << i;
      EXPECT_EQ(bits(R(coef::NVPAMKT03)(c, i)), bits(0.0f));  // slice 3 of two slots
    }
  for (float v : R(coef::NVPAMKT_t).vec()) EXPECT_EQ(bits(v), bits(0.0f));
}

// The selection of slot 19 made by the routines before is summed into
// SUFFIC19; slot 20's selection reads SUFFICIENCY at its region directly.
TEST_F(TxBaseSlices, TheLastSelfSufficiencySlicesFollowTheSelectionOfSlot19) {
  const std::pair<int, int> sizes[] = {{set::REG, 21}, {set::SLICE_REG, 20}, {set::TRAD_COMM, 2}};
  for (auto [s, n] : sizes) size(s, n);
  std::vector<int> at;
  for (int t = 1; t <= 20; ++t) at.push_back(22 - t);  // slot t at region 22 - t
  subset(subset::SLICE_REG_in_REG, at);
  alloc({coef::SUFFICIENCY, coef::SUFFICIENCY_, coef::SUFFIC19, coef::SUFFIC20});
  for (int64_t k = 0; k < R(coef::SUFFICIENCY).size(); ++k)
    R(coef::SUFFICIENCY).flat(k) = static_cast<float>(k + 1);
  const std::vector<tx::SliceFamily>& before = tx::trade_disposition_families();
  ASSERT_EQ(before.back().name(), "SUFFIC");
  ASSERT_TRUE(tx::slice_loops(f.run, tx::SliceMember{&before.back(), 19, true}));
  const std::vector<tx::SliceFamily> fams = tx::group_families_structure();
  const tx::SliceFamily& end = fams.back();
  ASSERT_TRUE(tx::slice_loops(f.run, tx::SliceMember{&end, 19, false}));
  pair(end, 20);
  for (int c = 1; c <= 2; ++c) {
    EXPECT_EQ(R(coef::SUFFIC19)(c), R(coef::SUFFICIENCY)(c, 3));  // slot 19 at region 3
    EXPECT_EQ(R(coef::SUFFIC20)(c), R(coef::SUFFICIENCY)(c, 2));
    EXPECT_EQ(R(coef::SUFFICIENCY_)(c, 20), R(coef::SUFFICIENCY)(c, 2));
    EXPECT_EQ(R(coef::SUFFICIENCY_)(c, 19), 0.0f);
  }
}

}  // namespace
