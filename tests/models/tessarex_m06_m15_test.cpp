// TESSAREX statement routines M00006 to M00015: their formula statements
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
#include "models/tessarex/formulas_m06_m15.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/model_sets.hpp"
#include "models/tessarex/slice_engine.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

namespace tx = kv::tessarex;

const tx::FormulaRow* single(int routine) {
  for (const tx::FormulaRow& r : tx::m06_m15_formulas())
    if (r.routine == routine) return &r;
  return nullptr;
}

std::optional<tx::SliceMember> member(int routine) {
  for (const tx::SliceFamily& f : tx::m06_m15_families())
    for (int n = f.first; n <= f.last; ++n)
      for (bool temporary : {true, false}) {
        const tx::SliceMember m{&f, n, temporary};
        if (f.holds(n, temporary) && m.routine() == routine) return m;
      }
  return std::nullopt;
}

// ---- The statement lists ----

// Each family: its temporary, the stem of its slices, its slots, the
// statement and routine of the temporary of its first slot, the array of
// its first slice.
const char* const kFamilies = R"(
CURACCT_t CURACCT 15 20 365 152 104
EVFA_t EVFA 1 20 401 166 112
VKB_t VKB 1 20 462 206 133
EXPREVCC_t EXPREVCC 1 10 524 253 158
EXPTAXCC_t EXPTAXCC 1 10 557 274 170
IMPCOSCC_t IMPCOSCC 1 10 590 295 182
IMPTAXCC_t IMPTAXCC 1 10 623 316 194
CIFCOMP_t CIFCOMP 1 20 669 339 207
CIFFOBCC_t CIFFOBCC 1 10 722 380 229
CIFTRNCC_t CIFTRNCC 1 10 755 401 241
OUTDISP_t OUTDISP 1 20 842 455 262
DOMSALDISP_t DOMSALDISP 1 20 903 495 283
IMPSALDISP_t IMPSALDISP 1 20 964 535 304
VALOUT_t VALOUT 1 20 1025 575 325
SUFFICIENCY_ SUFFIC 1 18 1086 615 346
)";

// The single formulas: routine, statement, coefficient written.
const char* const kSingles = R"(
164 378 EVFA_  165 379 EVFA_  246 503 VALEXPORTS  247 504 VALEXPORTS
248 506 VALIMPORTS  249 507 VALIMPORTS  250 509 CIFDECOMP  251 510 CIFDECOMP
252 512 VALEXPREV_  273 545 VALEXPTAX_  294 578 VALIMPCOS_  315 611 VALIMPTAX_
336 645 CIFDECOMP_  337 646 CIFCOMP_tt  338 647 CIFDECOMP_  379 710 CIFDECFOB_
400 743 CIFDECTRN_  421 776 OUTDISP  422 777 OUTDISP  423 778 OUTDISP  424 779 OUTDISP
425 780 OUTDISP  426 784 DOMSALESDISP  427 785 DOMSALESDISP  428 786 DOMSALESDISP
429 787 DOMSALESDISP  430 788 DOMSALESDISP  431 789 DOMSALESDISP  432 790 DOMSALESDISP
433 791 DOMSALESD_RT  434 792 DOMSALESDISP  435 793 DOMSALESD_CT  436 794 DOMSALESDISP
437 798 IMPSALESDISP  438 799 IMPSALESDISP  439 800 IMPSALESDISP  440 801 IMPSALESDISP
441 802 IMPSALESDISP  442 803 IMPSALESDISP  443 804 IMPSALESD_RT  444 805 IMPSALESDISP
445 806 IMPSALESD_CT  446 807 IMPSALESDISP  447 810 VALOUTPUT  448 811 VALOUTPUT
449 812 VALOUTPUT  450 813 VALOUTPUT_  451 814 VALOUTPUT_  452 815 VALOUTPUT_
453 816 VALOUTPUT  454 820 SUFFICIENCY
)";

struct Entry {
  int statement;
  std::string coefficient;
};

// Routine -> (statement, coefficient written) as the lists give them.
std::map<int, Entry> listed() {
  std::map<int, Entry> m;
  std::istringstream fam(kFamilies);
  std::string temp, stem;
  int first, last, stmt, routine, array;
  while (fam >> temp >> stem >> first >> last >> stmt >> routine >> array)
    for (int n = first; n <= last; ++n) {
      const int k = 2 * (n - first);
      char name[16];
      std::snprintf(name, sizeof name, "%s%02d", stem.c_str(), n);
      m[routine + k] = {stmt + k, temp};
      m[routine + k + 1] = {stmt + k + 1, name};
      EXPECT_EQ(tx::coefficient(array + n - first).name, name);
    }
  m[651] = {1122, "SUFFICIENCY_"};  // the temporary of slice 19; its sum follows later
  std::istringstream sg(kSingles);
  std::string name;
  while (sg >> routine >> stmt >> name) m[routine] = {stmt, name};
  return m;
}

TEST(TxM06M15Table, EveryFormulaStatementHasItsRoutineAndCoefficient) {
  const std::map<int, Entry> want = listed();
  ASSERT_EQ(want.size(), 500u);
  EXPECT_EQ(want.begin()->first, 152);
  EXPECT_EQ(want.rbegin()->first, 651);
  std::set<int> seen;
  for (const tx::FormulaRow& r : tx::m06_m15_formulas()) {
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
  EXPECT_EQ(seen.size(), 500u);
  // Nothing of the following routines (the sum of slice 19) is claimed here.
  EXPECT_FALSE(member(652));
  EXPECT_FALSE(single(652));
}

TEST(TxM06M15Table, RoutinesSplitAtTheListedStatements) {
  // The first and last statement of each statement routine's fifty.
  const int borders[10][2] = {{365, 436}, {437, 510}, {512, 596}, {597, 681},  {682, 755},
                              {756, 814}, {815, 909}, {910, 980}, {981, 1051}, {1052, 1122}};
  const std::map<int, Entry> want = listed();
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(want.at(152 + 50 * k).statement, borders[k][0]) << k;
    EXPECT_EQ(want.at(201 + 50 * k).statement, borders[k][1]) << k;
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

class TxM06M15 : public ::testing::Test {
 protected:
  // Sets at the given sizes (the fixed ones at theirs), subset k listing
  // the given positions, and the coefficients allocated.
  void build(const std::map<int, int>& sizes, const std::map<int, std::vector<int>>& maps,
             const std::vector<int>& coefs) {
    kv::Status st;
    kv::ALLST(f.run, 'p', 60, st);
    kv::ALLSS(f.run, 'p', 60, st);
    kv::ALLCS(f.run, 620, st);
    kv::ALLSSM(f.run, 'p', 256, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = f.run.mod<kv::RVINC5>();
    for (const auto& [s, n] :
         std::map<int, int>{{19, 3}, {20, 2}, {21, 3}, {24, 6}, {30, 3}, {31, 2}, {32, 2}})
      t.SSZ(s) = n;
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
  void formulas(int from, int to) {
    for (int r = from; r <= to; ++r) formula(r);
  }
  kvtest::FrameRun f;
};

TEST_F(TxM06M15, EndowmentRowsTotalRowAndRowsNoSubsetReaches) {
  // Set 13 of 5 rows: set 7 at rows 4 and 1; set 12 at rows 1 (its first)
  // and 5; set 2 holds regions 3 and 1.
  build({{1, 3}, {2, 2}, {7, 2}, {9, 2}, {12, 2}, {13, 5}},
        {{1, {3, 1}}, {12, {4, 1}}, {13, {1, 5}}}, {4, 110, 111, 112, 113, 114});
  fill(4, 1.0f);
  R(4)(1, 1, 1) = -0.0f;
  R(110).fill(-7.0f);  // what the rows no formula writes keep
  formulas(164, 165);
  for (int t = 1; t <= 2; ++t)
    for (int j = 1; j <= 2; ++j) {
      const int r = t == 1 ? 3 : 1;
      EXPECT_EQ(bits(R(110)(4, j, t)), bits(R(4)(1, j, r)));
      // Row 1 holds the second endowment but is the first total row: the total.
      EXPECT_EQ(R(110)(1, j, t), R(4)(2, j, r) + R(4)(1, j, r));
      for (int row : {2, 3, 5}) EXPECT_EQ(R(110)(row, j, t), -7.0f);
    }
  EXPECT_EQ(bits(R(110)(4, 1, 2)), bits(-0.0f));
  // The slices: region 3, then region 1; the negative zero becomes +0;
  // slice 3 of two slice regions is +0 throughout.
  formulas(166, 171);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(R(112)(i, j), R(110)(i, j, 1));
      EXPECT_EQ(R(113)(i, j), R(110)(i, j, 2));
      EXPECT_EQ(bits(R(114)(i, j)), bits(0.0f));
    }
  EXPECT_EQ(bits(R(113)(4, 1)), bits(0.0f));
}

TEST_F(TxM06M15, WithoutATotalRowTheTotalsAreNotWritten) {
  // Set 12 empty and its map never laid down: statements 379, 794 and 807
  // write nothing and read no map.
  build({{1, 2}, {2, 1}, {3, 1}, {7, 1}, {9, 1}, {13, 2}, {14, 2}},
        {{1, {2}}, {12, {2}}, {14, {1}}}, {4, 110, 252, 254, 255, 257});
  for (int c : {110, 252, 255}) R(c).fill(5.0f);
  fill(254, 1.0f);
  fill(257, 1.0f);
  formula(165);
  formula(436);
  formula(446);
  for (int c : {110, 252, 255})
    for (float v : R(c).vec()) EXPECT_EQ(v, 5.0f) << c;
}

TEST_F(TxM06M15, CurrentAccountSlicesFifteenToTwentyAndASkippedTemporary) {
  // Set 2 of 16 slice regions; the 15th is region 2, the 16th region 5.
  std::vector<int> at(16, 1);
  at[14] = 2;
  at[15] = 5;
  build({{1, 5}, {2, 16}, {14, 2}}, {{1, at}}, {43, 89, 104, 105, 106, 107, 108, 109});
  fill(43, 10.0f);
  R(43)(5, 2, 1) = -3.5f;
  R(43)(5, 3, 1) = -0.0f;
  formulas(152, 163);
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(R(104)(i, k), R(43)(2, k, i));  // rows are the base's last index
      if (!(i == 1 && k == 3)) {
        EXPECT_EQ(R(105)(i, k), R(43)(5, k, i));
      }
      for (int c = 106; c <= 109; ++c) EXPECT_EQ(bits(R(c)(i, k)), bits(0.0f));
    }
  EXPECT_EQ(R(105)(1, 2), -3.5f);
  EXPECT_EQ(bits(R(105)(1, 3)), bits(0.0f));
  for (float v : R(89).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  // The temporary of slice 16 not carried out: slice 16 sums slice 15's.
  formula(152);
  formula(153);
  formula(154, 'n');
  formula(155);
  EXPECT_EQ(R(105).vec(), R(104).vec());
}

TEST_F(TxM06M15, SingleValueSlicesFollowTheSlicedRegions) {
  build({{1, 3}, {2, 2}}, {{1, {3, 1}}}, {12, 132, 133, 134, 135});
  R(12)(1) = -0.0f;
  R(12)(2) = 2.0f;
  R(12)(3) = 3.0f;
  R(135)(1) = 9.0f;
  formulas(206, 211);
  EXPECT_EQ(R(133)(1), 3.0f);
  EXPECT_EQ(bits(R(134)(1)), bits(0.0f));
  EXPECT_EQ(bits(R(135)(1)), bits(0.0f));  // slice 3 of two: written, +0
}

TEST_F(TxM06M15, TradeTablesAndTheCifCompositionOfTheWorkedExample) {
  // Two regions, two commodities, set 14 = the commodities and one total
  // row; set 2 holds region 2, then region 1.
  build({{1, 2}, {2, 2}, {3, 2}, {12, 1}, {14, 3}}, {{1, {2, 1}}, {14, {1, 2}}, {15, {3}}},
        {14, 23, 24, 25, 153, 154, 155, 204, 205, 206, 207, 208, 227, 228, 229, 239, 240, 241});
  R(24).fill(0.0f);
  R(24)(1, 1, 1) = 1.5f;
  R(24)(1, 1, 2) = 2.0f;
  R(24)(2, 1, 1) = 4.0f;
  R(24)(2, 1, 2) = 0.25f;
  R(25).vec() = R(24).vec();  // no transport
  fill(14, 0.5f);
  R(14)(2, 2, 2) = -0.0f;
  fill(23, 3.0f);
  formulas(246, 251);
  for (int s = 1; s <= 2; ++s)
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 2; ++c) {
        EXPECT_EQ(bits(R(153)(c, r, s, 1)), bits(R(14)(c, r, s)));
        EXPECT_EQ(R(153)(c, r, s, 2), R(24)(c, r, s) - R(14)(c, r, s));
        EXPECT_EQ(R(154)(c, r, s, 1), R(25)(c, r, s));
        EXPECT_EQ(R(154)(c, r, s, 2), R(23)(c, r, s) - R(25)(c, r, s));
        EXPECT_EQ(R(155)(c, r, s, 1), R(24)(c, r, s));
        EXPECT_EQ(bits(R(155)(c, r, s, 2)), bits(0.0f));
      }
  formulas(336, 338);
  EXPECT_EQ(R(204)(1, 1, 1), 3.5f);
  EXPECT_EQ(R(204)(2, 1, 1), 4.25f);
  EXPECT_EQ(R(204)(3, 1, 1), 7.75f);
  EXPECT_EQ(R(205)(1, 1), 7.75f);
  EXPECT_EQ(R(205).vec(), (std::vector<float>{7.75f, 0, 0, 0}));
  formulas(339, 342);
  for (float v : R(207).vec()) EXPECT_EQ(bits(v), bits(0.0f));
  EXPECT_EQ(R(208).vec(), (std::vector<float>{3.5f, 4.25f, 7.75f, 0, 0, 0}));

  // FOB and transport parts, and the first commodity of each.
  formula(379);
  formulas(380, 381);
  formula(400);
  formulas(401, 402);
  for (int s = 1; s <= 2; ++s)
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(R(229)(r, s), R(24)(1, r, s));
      EXPECT_EQ(bits(R(241)(r, s)), bits(0.0f));
    }
}

TEST_F(TxM06M15, OutputDispositionSumsInSinglePrecisionInOrder) {
  // Commodity 2 is the one margin commodity (set 4).
  build({{1, 3}, {3, 2}, {4, 1}}, {{2, {2}}}, {14, 15, 37, 251});
  R(14).fill(0.0f);
  R(14)(1, 1, 1) = 1.0e8f;
  R(14)(1, 1, 2) = 1.0f;
  R(14)(1, 1, 3) = -1.0e8f;
  R(14)(2, 1, 1) = 1.0e8f;
  R(14)(2, 1, 2) = 1.0f;
  R(14)(2, 1, 3) = -1.0e8f;
  fill(15, 2.5f);
  fill(37, 1.0f);
  R(37)(1, 2) = -0.0f;
  R(251).fill(9.0f);
  formulas(421, 425);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(bits(R(251)(1, 1, r)), bits(R(37)(1, r)));
    EXPECT_EQ(R(251)(2, 1, r), R(37)(2, r));
    EXPECT_EQ(bits(R(251)(1, 2, r)), bits(0.0f));
    EXPECT_EQ(R(251)(2, 2, r), R(15)(1, r));
  }
  EXPECT_EQ(bits(R(251)(1, 1, 2)), bits(-0.0f));
  // (1e8 + 0) then 1 + 1e8 = 1e8, then -1e8 + 1e8 = 0: not 1.
  EXPECT_EQ(bits(R(251)(1, 3, 1)), bits(0.0f));
  EXPECT_EQ(R(251)(2, 3, 1), 2.5f);
  EXPECT_EQ(R(251)(2, 3, 2), R(15)(1, 2));
}

TEST_F(TxM06M15, DomesticSalesTableWithItsRowAndColumnTotals) {
  // Set 14: commodity rows 2 and 3, total rows 4 (the first) and 1, row 5
  // reached by no subset. Users: set 9 = the two commodities (subset 4)
  // and one more (set 6, subset 5). Row totals over columns 2 and 5.
  build({{1, 2}, {3, 2}, {4, 1}, {6, 1}, {9, 3}, {12, 2}, {14, 5}, {22, 2}},
        {{2, {2}}, {4, {1, 2}}, {5, {3}}, {14, {2, 3}}, {15, {4, 1}}, {18, {2, 5}}},
        {14, 15, 18, 20, 22, 252, 253, 254});
  fill(14, 1.0f);
  fill(15, 100.0f);
  fill(18, 0.25f);
  fill(20, 3.0f);
  fill(22, 7.0f);
  R(252).fill(-1.0f);
  formulas(426, 436);
  const auto& T = R(252);
  for (int r = 1; r <= 2; ++r) {
    float ct[7] = {};
    for (int j = 1; j <= 2; ++j) {
      const int row = j + 1;
      EXPECT_EQ(T(row, 1, r), R(18)(j, 2, r) + (R(18)(j, 1, r) + 0.0f));
      EXPECT_EQ(T(row, 4, r), R(18)(j, 3, r));
      EXPECT_EQ(T(row, 2, r), R(20)(j, r));
      EXPECT_EQ(T(row, 3, r), R(22)(j, r));
      float exports = 0.0f;
      for (int s = 1; s <= 2; ++s) exports = R(14)(j, r, s) + exports;
      EXPECT_EQ(T(row, 5, r), j == 2 ? R(15)(1, r) + exports : exports);
      EXPECT_EQ(R(253)(j, r), T(row, 5, r) + (T(row, 2, r) + 0.0f));
      EXPECT_EQ(T(row, 6, r), R(253)(j, r));
      for (int k = 1; k <= 6; ++k) ct[k] = T(row, k, r) + ct[k];
    }
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(R(254)(k, r), ct[k]);
      EXPECT_EQ(T(4, k, r), ct[k]);
      EXPECT_EQ(bits(T(1, k, r)), bits(0.0f));  // the second total row
      EXPECT_EQ(T(5, k, r), -1.0f);             // the row no subset reaches
    }
  }
}

TEST_F(TxM06M15, ImportedSalesRowTotalsReadColumnSixBeforeItIsWritten) {
  // Row totals over columns 5 and 6: column 5 is 0, column 6 is what the
  // array held; only then is column 6 written.
  build({{1, 1}, {3, 1}, {6, 0}, {9, 1}, {12, 1}, {14, 2}, {22, 2}},
        {{4, {1}}, {14, {1}}, {15, {2}}, {18, {5, 6}}}, {17, 19, 21, 255, 256, 257});
  fill(17, 1.0f);
  fill(19, 2.0f);
  fill(21, 3.0f);
  R(255).fill(8.0f);
  formulas(437, 446);
  const auto& T = R(255);
  EXPECT_EQ(T(1, 1, 1), 1.0f);
  EXPECT_EQ(bits(T(1, 4, 1)), bits(0.0f));  // empty set 6
  EXPECT_EQ(bits(T(1, 5, 1)), bits(0.0f));
  EXPECT_EQ(R(256)(1, 1), 8.0f);
  EXPECT_EQ(T(1, 6, 1), 8.0f);
  EXPECT_EQ(bits(R(257)(5, 1)), bits(0.0f));
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(T(2, k, 1), T(1, k, 1)) << k;
}

TEST_F(TxM06M15, ValueOfOutputHoldsOneStepInDoublePrecision) {
  // Commodity c stands in VOA and VOM at pos10(pos4(c)): 2 and 4.
  build({{1, 1}, {2, 1}, {3, 2}, {9, 3}, {11, 4}, {12, 1}, {14, 3}},
        {{1, {1}}, {4, {1, 3}}, {10, {2, 3, 4}}, {14, {1, 2}}, {15, {3}}},
        {29, 38, 258, 259, 324, 325});
  R(29).fill(5.0f);
  R(38).fill(6.0f);
  const float tiny = std::ldexp(1.0f, -30);
  R(38)(2, 1) = 1.0f;  // the first commodity: VOM 1, VOA 0
  R(29)(2, 1) = 0.0f;
  R(38)(4, 1) = tiny;  // the second: VOM 2^-30, VOA 1
  R(29)(4, 1) = 1.0f;
  formulas(447, 453);
  const auto& T = R(258);
  EXPECT_EQ(T(1, 1, 1), 0.0f);  // (row, region, column)
  EXPECT_EQ(T(1, 1, 2), 1.0f);
  EXPECT_EQ(T(2, 1, 2), tiny - 1.0f);
  EXPECT_EQ(T(2, 1, 3), tiny);
  // 1 + 2^-30 - 1 with the sum held in 8 bytes is 2^-30; in 4 bytes it would be 0.
  const float in_double = static_cast<float>(static_cast<double>(tiny) + 1.0 - 1.0);
  const float in_single = (tiny + 1.0f) - 1.0f;
  ASSERT_NE(in_double, in_single);
  EXPECT_EQ(R(259)(1, 2), in_double);
  EXPECT_EQ(R(259)(1, 1), 1.0f);
  EXPECT_EQ(R(259)(1, 3), tiny + 1.0f);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(T(3, 1, k), R(259)(1, k));
  // The region is the middle index of the slice pair.
  formulas(575, 576);
  for (int c = 1; c <= 3; ++c)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(R(325)(c, k), T(c, 1, k));
}

class TxSufficiency : public TxM06M15 {
 protected:
  // Two regions, three commodities at their own places in VOM.
  void SetUp() override {
    build({{1, 2}, {2, 1}, {3, 3}, {9, 3}, {11, 3}}, {{1, {2}}, {4, {1, 2, 3}}, {10, {1, 2, 3}}},
          {23, 37, 38, 260, 345, 346});
    R(23).fill(0.0f);
    R(37).fill(4.0f);
    R(38).fill(6.0f);
    R(37)(1, 1) = 2.0f;  // 2 + (-2): a zero divisor, over VOM 0
    R(23)(1, 2, 1) = -2.0f;
    R(38)(1, 1) = 0.0f;
    R(37)(2, 1) = 0.0f;  // a zero divisor over VOM 5
    R(38)(2, 1) = 5.0f;
    R(37)(3, 1) = NAN;  // a divisor that is not a number over VOM 3
    R(38)(3, 1) = 3.0f;
    R(38)(3, 2) = 0.0f;  // 0 / 4: a quotient, not counted
    R(260).fill(9.0f);
    auto& m = f.run.mod<kv::QGPROGM>();
    m.ZERODIVDEF[0] = 1.0f;  // reset to 0 before the formula
    m.ZERODIVDEF[1] = 2.0f;
  }
};

TEST_F(TxSufficiency, ZeroDivisorsTakeTheDefaultsAndAreCountedWhenEchoed) {
  f.run.mod<kv::RVINC1>().ECHO1 = true;
  kv::Status st;
  run(454, 'y', st);
  // The comparison with a value that is not a number is an invalid
  // operation, found by the check after the loops (fatal in this run).
  EXPECT_EQ(st.trim(), "E-Arithmetic problem -  invalid operation");
  const std::string out = f.take();
  EXPECT_EQ(bits(R(260)(1, 1)), bits(0.0f));
  EXPECT_EQ(bits(R(260)(2, 1)), bits(0.0f));
  EXPECT_EQ(bits(R(260)(3, 1)), bits(0.0f));
  EXPECT_EQ(R(260)(1, 2), 1.5f);
  EXPECT_EQ(R(260)(2, 2), 1.5f);
  EXPECT_EQ(R(260)(3, 2), 0.0f);
  EXPECT_NE(out.find(" (Number of ZERO DIVIDED BY ZERO operations was 1.)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("  < Number of NONZERO DIVIDED BY ZERO operations was 2. >"),
            std::string::npos)
      << out;
  ASSERT_NE(out.find("invalid operation"), std::string::npos) << out;
  EXPECT_LT(out.find("operations was 2."), out.find("invalid operation")) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: S00454)"), std::string::npos) << out;
  EXPECT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[0], 0.0f);
  EXPECT_EQ(f.run.mod<kv::QGPROGM>().ZERODIVDEF[1], 0.0f);
  // Its slice: region 2, the one slice region.
  formulas(615, 616);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(R(346)(c), R(260)(c, 2));
}

TEST_F(TxSufficiency, WithoutTheEchoNothingIsReportedAndNotCarriedOutNothingIsComputed) {
  R(37)(3, 1) = 1.0f;
  kv::Status st;
  run(454, 'n', st);
  EXPECT_EQ(R(260)(1, 1), 9.0f);
  run(454, 'y', st);
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_EQ(f.take(), "");
  EXPECT_EQ(bits(R(260)(1, 1)), bits(0.0f));
  EXPECT_EQ(R(260)(3, 1), 3.0f);
}

TEST_F(TxM06M15, ACommoditySliceCarriedIntoTheNextRoutineAndASkippedTemporary) {
  build({{1, 1}, {3, 6}}, {}, {154, 180, 181, 185, 186});
  fill(154, 1.0f);
  formula(294);
  formula(301);  // the temporary of slice 4: the last statement of M00008
  formula(302);  // its sum: the first of M00009
  EXPECT_EQ(R(185)(1, 1), R(154)(4, 1, 1, 1));
  formula(303, 'n');
  formula(304);
  EXPECT_EQ(R(186)(1, 1), R(185)(1, 1));
}

TEST_F(TxM06M15, ARowOutsideItsArrayIsAnInternalError) {
  // The margin commodity's map names commodity 7 of 2.
  build({{1, 1}, {3, 2}, {4, 1}}, {{2, {7}}}, {15, 251});
  kv::Status st;
  run(423, 'y', st);
  EXPECT_TRUE(st.error());
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: S00423)"), std::string::npos);
}

// ---- The statement routines ----

class TxM06M15Routines : public TxM06M15 {
 protected:
  // Every set of one element (or its fixed size) but the sliced regions (set 1 and set 2 of
  // nine, set 2 in reverse), every subset map to its first places; every
  // array these routines read or write allocated; every statement carried
  // out.
  void SetUp() override {
    std::map<int, int> sizes;
    for (int s = 1; s <= tx::kNumSets; ++s) sizes[s] = std::max(1, tx::fixed_set_size(s));
    sizes[1] = sizes[2] = 9;
    std::map<int, std::vector<int>> maps;
    for (int k = 1; k <= 38; ++k) maps[k] = {1};
    maps[1] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<int> coefs;
    for (int c : {4, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 37, 38, 43, 89})
      coefs.push_back(c);
    for (int c = 104; c <= 365; ++c) coefs.push_back(c);
    build(sizes, maps, coefs);
    kv::Status st;
    kv::ALLIG(f.run, 1200, st);
    ASSERT_FALSE(st.error()) << st.trim();
    for (int i = 1; i <= 1200; ++i) f.run.mod<kv::RVINC5>().DOIG(i) = 'y';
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

TEST_F(TxM06M15Routines, EachRoutineAnnouncesItsFiftyFormulasInStatementOrder) {
  const std::map<int, Entry> want = listed();
  for (int m = 6; m <= 15; ++m) {
    SCOPED_TRACE(m);
    const std::vector<std::string> names = announced(m);
    ASSERT_EQ(names.size(), 50u);
    for (int k = 0; k < 50; ++k)
      EXPECT_EQ(names[static_cast<size_t>(k)], want.at(152 + 50 * (m - 6) + k).coefficient);
    if (m == 14) {
      EXPECT_EQ(std::count(names.begin(), names.end(), "IMPSALDISP_t"), 11);
      EXPECT_EQ(std::count(names.begin(), names.end(), "VALOUT_t"), 14);
    }
    if (m == 15) {
      EXPECT_EQ(std::count(names.begin(), names.end(), "SUFFICIENCY_"), 19);
    }
  }
}

TEST_F(TxM06M15Routines, ASelectionCarriedIntoTheNextRoutineOrNotCarriedOut) {
  fill(255, 10.0f);
  kv::Status st;
  tx::run_routine(f.run, 13, st);
  tx::run_routine(f.run, 14, st);
  ASSERT_FALSE(st.error()) << st.trim();
  // Slot 9 is region 1: its temporary ends M00013, its sum begins M00014.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(R(312)(1, k), R(255)(1, k, 1)) << k;
  // Statement 980 not carried out: slice 9 sums slot 8's temporary.
  f.run.mod<kv::RVINC5>().DOIG(980) = 'n';
  tx::run_routine(f.run, 13, st);
  tx::run_routine(f.run, 14, st);
  ASSERT_FALSE(st.error()) << st.trim();
  EXPECT_EQ(R(312).vec(), R(311).vec());
  EXPECT_NE(R(311)(1, 1), R(255)(1, 1, 1));
}

TEST_F(TxM06M15Routines, AnErrorStopsTheRoutineWithItsTraceLine) {
  R(312).fill(-1.0f);
  std::feraiseexcept(FE_OVERFLOW);  // left by earlier work: the first check finds it
  kv::Status st;
  tx::run_routine(f.run, 14, st);
  EXPECT_TRUE(st.error());
  const std::string out = f.take();
  const size_t s = out.find("(ERROR RETURN FROM ROUTINE: S00552)");
  ASSERT_NE(s, std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: M00014)", s), std::string::npos) << out;
  EXPECT_EQ(R(312)(1, 1), -1.0f);
  EXPECT_EQ(out.find("Formula for 'IMPSALDISP_t'"), std::string::npos);
}

}  // namespace
