// TESSAREX statement routines M00006 to M00015: their formula statements
// against the lists of statements, routines and coefficients, and what the
// single formulas and the slice families compute on tiny tables.
#include <gtest/gtest.h>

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
#include "models/tessarex/slice_engine.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

namespace tx = kv::tessarex;

const tx::FormulaRow* single(int routine) {
  for (const tx::FormulaRow& r : tx::m06_m15_formulas())
    if (r.routine == routine) return &r;
  return nullptr;
}

std::optional<tx::SliceMember> member(int routine) {
  for (const tx::SliceFamily& f : tx::m06_m15_families()) {
    const int k = routine - f.routine1;
    if (k < 0 || k >= 2 * (f.last - f.first + 1)) continue;
    if (f.holds(f.first + k / 2, k % 2 == 0))
      return tx::SliceMember{&f, f.first + k / 2, k % 2 == 0};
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
    EXPECT_EQ(r.statement, want.at(r.routine).statement) << r.routine;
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

uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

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
  void run(int routine, char doig, kv::Status& st) {
    if (const tx::FormulaRow* r = single(routine)) return r->kernel(f.run, *r, doig, st);
    const auto m = member(routine);
    ASSERT_TRUE(m) << routine;
    const std::string name = tx::routine_name(routine);
    const kv::FormulaCall call{name, tx::coefficient(m->target()).name, doig};
    if (!kv::formula_starts(f.run, call, st)) return;
    ASSERT_TRUE(tx::slice_loops(f.run, *m)) << routine;
    kv::formula_ends(f.run, call, nullptr, kv::FormulaOutcome{}, st);
  }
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

}  // namespace
