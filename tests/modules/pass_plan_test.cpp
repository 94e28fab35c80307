// The pass plan: DOIG of every action and CSCALC of every coefficient for
// READ, formula, WRITE, DISPLAY, SET and paired cases on the various passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "hafile/hafile.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/pass_plan.hpp"
#include "modules/set_tables.hpp"
#include "program/program_words.hpp"
#include "tables_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

// One action of a model. For a formula the first entry is the coefficient it calculates, or a
// negative mark, and the rest are its inputs; for a READ a second entry ties it to other READs or,
// as -1, to the preliminary pass.
struct Action {
  std::string kind;
  std::vector<int> entries;
  char postsim = 'n';
};

// A model: coefficients (a "f" in fixed marks a fixed one), the actions in
// model order and the value types of the WRITEs.
struct Model {
  std::string fixed;
  std::vector<Action> actions;
  // One letter for each WRITE, in order; a model without WRITEs leaves it empty.
  std::string wrvltp;
};

// Builds the tables QGRFTD reads from a Model. The allocators must run first, since the loops
// below write straight into their arrays. The tables count from 1 and the vectors and strings from
// 0, hence the k - 1, i - 1 and w - 1.
void load(kv::Run& run, const Model& m) {
  kv::Status st;
  const int ncs = static_cast<int>(m.fixed.size());
  kv::ALLCS(run, ncs, st);
  kv::ALLIG(run, static_cast<int>(m.actions.size()) + 5, st);
  int total = 0;
  for (const auto& a : m.actions) total += static_cast<int>(a.entries.size());
  kv::ALLRIG(run, total, st);
  // One place more than there are WRITEs, so a model with an empty wrvltp still asks for a table
  // of one.
  kv::ALLWR(run, static_cast<int>(m.wrvltp.size()) + 1, st);
  kv::ALLVC(run, 1, st);
  kv::ALLCMV(run, 1, st);
  // A failed ASSERT leaves only load, not the test that called it, and the tables are then
  // unfilled.
  ASSERT_TRUE(st.ok());
  auto& c = run.mod<kv::RVINC1>();
  c.NUMCS = ncs;
  for (int k = 1; k <= ncs; ++k) {
    const bool f = m.fixed[static_cast<size_t>(k - 1)] == 'f';
    c.CSMPDM(k) = f ? 1 : 0;
    c.CSMPCD(k) = f ? 2 : 0;
    c.CSOW(k) = 1;
    c.CSNUD(k) = 'n';
    c.CSPOSTSIM(k) = 'n';
  }
  auto& t = run.mod<kv::RVINC5>();
  t.NUMIG = static_cast<int>(m.actions.size());
  // p runs on across the actions, because CSRIG holds their entries end to end and NCSRIG gives
  // the length of each stretch. For kBasic CSRIG is 1, 2, 3, 1, 3, 2 with lengths 1, 1, 2, 1, 1.
  int p = 0;
  for (int i = 1; i <= t.NUMIG; ++i) {
    const auto& a = m.actions[static_cast<size_t>(i - 1)];
    t.IGTP(i) = a.kind;
    t.IGPOSTSIM(i) = a.postsim;
    t.NCSRIG(i) = static_cast<int>(a.entries.size());
    for (int e : a.entries) t.CSRIG(++p) = e;
  }
  t.NUMWR = static_cast<int>(m.wrvltp.size());
  for (int w = 1; w <= t.NUMWR; ++w) t.WRVLTP(w) = m.wrvltp[static_cast<size_t>(w - 1)];
}

// Joins the marks in action order, so the letter at place i belongs to action i and a whole plan
// compares as one string.
std::string doig(kv::Run& run) {
  auto& t = run.mod<kv::RVINC5>();
  std::string s;
  for (int i = 1; i <= t.NUMIG; ++i) s += t.DOIG(i);
  return s;
}
// The same for the coefficients: one letter for each, in coefficient order.
std::string cscalc(kv::Run& run) {
  auto& c = run.mod<kv::RVINC1>();
  std::string s;
  for (int k = 1; k <= c.NUMCS; ++k) s += c.CSCALC(k);
  return s;
}

// Displays and writes are switched on here too, so a plan that leaves them out does so because the
// pass is the preliminary one.
kv::PassPlanInput prelim() {
  kv::PassPlanInput in;
  in.PRELIM = true;
  in.PD = in.PW = in.PD0 = in.PW0 = 1;
  return in;
}
kv::PassPlanInput ordinary(int pass) {
  kv::PassPlanInput in;
  in.pass = pass;
  in.step = 1;
  in.subint = 1;
  in.PD = in.PW = in.PD0 = in.PW0 = 1;
  // More than the number of actions in any model here, so no action counts as an extra statement
  // unless a test lowers N0.
  in.N0 = 100;
  return in;
}

// READ coef 1 (non-fixed), READ coef 2 (fixed), formula 3 <- 1,
// WRITE 3 ("c"), DISPLAY 2.
const Model kBasic{
    "nnn", {{"rd", {1}}, {"rd", {2}}, {"fm", {3, 1}}, {"wr", {3}}, {"ds", {2}}}, "c"};

// The two expected strings have one letter for each action and one for each coefficient of the
// model.
struct Case {
  const char* what;
  Model model;
  kv::PassPlanInput in;
  const char* doig;
  const char* cscalc;
};

TEST(PassPlan, DoigAndCalculationMarks) {
  Model fixedRead = kBasic;
  fixedRead.fixed = "nfn";
  Model valueWrite = kBasic;
  valueWrite.wrvltp = "v";
  // Switches off the model's own WRITEs but leaves PW on, which tells the two kinds of WRITE apart
  // in the cases below.
  auto noPW0 = ordinary(1);
  noPW0.PW0 = 0;
  auto extra = noPW0;
  extra.N0 = 3;  // the WRITE (action 4) is an extra statement
  // Pass 2 normally has no writes, so with AW set the WRITE of 3 is the sole need: it pulls
  // formula 3, which pulls the READ of 1.
  auto every = ordinary(2);
  every.AW = 1;
  auto doall = ordinary(2);
  doall.DOALLI = 1;
  // READs 1 and 2 share the second entry 7. The DISPLAY needs coefficient 2 alone, yet READ 1 is
  // carried out as its earlier partner; READ 3, with 8, stays out.
  const Model paired{"nnn", {{"rd", {1, 7}}, {"rd", {2, 7}}, {"rd", {3, 8}}, {"ds", {2}}}, ""};
  const Model prelimRead{"nn", {{"rd", {1, -1}}, {"rd", {2}}}, ""};
  // The negative second entry is what makes the first READ part of the preliminary pass; the
  // second READ has none and is not carried out.
  const Model setNeeds{
      "nnn", {{"rd", {1}}, {"st", {1}}, {"rd", {2}}, {"wr", {1}}, {"wr", {2}}}, "cc"};
  const Model postsim{
      "nnn", {{"rd", {1}, 'y'}, {"fm", {2, 1}, 'y'}, {"wr", {2}, 'y'}, {"rd", {3}}}, "c"};
  // The same model serves an ordinary pass and this one: here the WRITE of 2 pulls formula 2 and
  // the READ of 1, while the READ of 3, not marked as post-simulation, stays out.
  auto ps3 = ordinary(0);
  ps3.POSTSIMPASS3 = true;
  // Both formulas have a negative mark where the calculated coefficient would stand. -100 is the
  // assertion, whose input 1 must be read; -1 is the preliminary formula, so its input 2 is not.
  const Model assertion{"nn", {{"rd", {1}}, {"fm", {-100, 1}}, {"fm", {-1, 2}}}, ""};
  auto withAsserts = ordinary(2);
  withAsserts.P16 = 1;

  auto quietF1 = noPW0;
  // With displays off as well as the model's WRITEs, nothing asks for a coefficient, and a READ
  // that is still marked is there because its coefficient is fixed.
  quietF1.PD = 0;
  const std::vector<Case> cases = {
      {"F1: the write's formula pulls its READ; the display pulls the other READ", kBasic,
       ordinary(1), "yyyyy", "yyy"},
      {"second pass: no writes or displays, so nothing is needed", kBasic, ordinary(2), "nnnnn",
       "nnn"},
      {"fixed READ not repeated on a later pass", fixedRead, every, "ynyyn", "yny"},
      {"fixed READ on F1 without any need", fixedRead, quietF1, "nynnn", "nyn"},
      {"model WRITE skipped on F1 when PW0 is 0", fixedRead, noPW0, "nynny", "nyn"},
      {"value-type WRITE is written but needs no calculation", valueWrite, ordinary(1), "nynyy",
       "nyn"},
      {"extra WRITE needs only PW", kBasic, extra, "yyyyy", "yyy"},
      {"writes at every pass", kBasic, every, "ynyyn", "yny"},
      {"DOALLI: every non-fixed READ and formula", kBasic, doall, "yyynn", "yyy"},
      {"preliminary pass: no displays or writes", kBasic, prelim(), "nnnnn", "nnn"},
      {"paired READs on F1: earlier partners only, each then calculated", paired, ordinary(1),
       "yyny", "yyn"},
      {"READ tied to the preliminary pass", prelimRead, prelim(), "yn", "yn"},
      {"preliminary pass: SET marks, WRITE of a marked coefficient is ready", setNeeds, prelim(),
       "ynnyn", "ynn"},
      {"post-simulation actions skipped on ordinary passes", postsim, ordinary(1), "nnnn", "nnn"},
      {"post-simulation pass 3 carries out its own part", postsim, ps3, "yyyn", "yyn"},
      {"assertion on an ordinary pass pulls its READ; preliminary formula not", assertion,
       withAsserts, "yyn", "yn"},
  };
  for (const auto& c : cases) {
    // A new run for each case, so no marks or table sizes carry over from the one before.
    tablestest::Quiet q;
    load(q.run, c.model);
    kv::Status st;
    kv::QGRFTD(q.run, c.in, st);
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.trim();
    EXPECT_EQ(doig(q.run), c.doig) << c.what;
    EXPECT_EQ(cscalc(q.run), c.cscalc) << c.what;
  }
}

TEST(PassPlan, PairedReadsOnThePreliminaryPassLookBothWays) {
  tablestest::Quiet q;
  // READ 3 is tied to the preliminary pass; its partner with the same
  // second entry comes after it.
  load(q.run, {"nnn", {{"rd", {1, -1}}, {"rd", {2, 5}}, {"rd", {3, -1}}}, ""});
  kv::Status st;
  kv::QGRFTD(q.run, prelim(), st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(doig(q.run), "yny");
}

TEST(PassPlan, PlanStartsAfreshEachPass) {
  tablestest::Quiet q;
  load(q.run, kBasic);
  kv::Status st;
  kv::QGRFTD(q.run, ordinary(1), st);
  // The tables are not loaded again, so the first call's marks are still there: DOIG is "yyyyy"
  // and CSCALC "yyy" for this model on pass 1. The second call must clear both before planning, or
  // those marks would show as work on pass 2.
  kv::QGRFTD(q.run, ordinary(2), st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(doig(q.run), "nnnnn");
  EXPECT_EQ(cscalc(q.run), "nnn");
}

// Each case breaks one rule of the tables or the input, and QGRFTD must refuse it with a status
// that names the trouble.
TEST(PassPlan, FaultyTablesAreInternalErrors) {
  struct Bad {
    Model model;
    kv::PassPlanInput in;
    const char* status;
  };
  auto doallPrelim = prelim();
  doallPrelim.DOALLI = 1;
  // In order: a DISPLAY with two entries, a formula calculating coefficient 0, a value type other
  // than c or v, a paired action with two entries, a formula input of 0, and DOALLI on the
  // preliminary pass. The formula with the input 0 calculates coefficient 2, which the DISPLAY
  // after it needs.
  const std::vector<Bad> cases = {
      {{"nn", {{"ds", {1, 2}}}, ""}, ordinary(1), "E--TYPE: 1  POSITION: 110"},
      {{"nn", {{"fm", {0, 1}}}, ""}, ordinary(1), "E-Unexpected CSNO here"},
      {{"nn", {{"wr", {1}}}, "x"}, ordinary(1), "E-Expect WRVLTP to be c or v"},
      {{"nn", {{"zd", {1, 2}}}, ""}, ordinary(1), "E-NCSIV/zd problem"},
      {{"nn", {{"rd", {1}}, {"fm", {2, 0}}, {"ds", {2}}}, ""},
       ordinary(1),
       "E-Expect CSRIG positive except on PostSimPass3 or 2"},
      {kBasic, doallPrelim, "E-PRELIM/DOALLI problem"},
  };
  for (const auto& c : cases) {
    tablestest::Quiet q;
    load(q.run, c.model);
    kv::Status st;
    kv::QGRFTD(q.run, c.in, st);
    EXPECT_EQ(st.trim(), c.status);
    // The printed message must name the routine as well, since the status text alone does not.
    EXPECT_NE(q.out.str().find("QGRFTD"), std::string::npos);
  }
}

TEST(PassPlan, DebugListing) {
  tablestest::Quiet q;
  load(q.run, kBasic);
  auto in = ordinary(1);
  // Switches on the listing, which prints one DOIG per line after a blank; on pass 1 this model
  // has five y marks.
  q.run.mod<kv::QGDEBG>().DEBG[176] = 1;
  kv::Status st;
  kv::QGRFTD(q.run, in, st);
  ASSERT_TRUE(st.ok());
  EXPECT_NE(q.out.str().find("DOIG values at end of QGRFTD:\n y\n y\n y\n y\n y\n"),
            std::string::npos)
      << q.out.str();
}

}  // namespace

namespace {

// On F1 with range tests of initial values, the coefficients marked in
// "CSRC" of the Auxiliary Table file are calculated: here the formula of
// coefficient 3 and the READ of its input.
TEST(PassPlan, RangeTestMarksFromTheTableFile) {
  const std::string dir = support::temp_folder("tables_csrc");
  tablestest::Quiet q;
  kv::FlOpenSpec s;
  s.status = kv::FlStatus::Replace;
  s.form = kv::FlForm::Unformatted;
  ASSERT_EQ(kv::fl_open(q.run, 63, dir + "/t.axt", s), 0);
  kv::Status st;
  // One letter for each coefficient, so "nny" marks coefficient 3.
  kv::PUTCV(q.run, 63, "CSRC", kv::CStrs("nny", 1), 3, 1, 3, 1, "range test marks", st);
  ASSERT_TRUE(st.ok()) << st.trim();
  // The file is closed after writing and opened again as an old one, so the plan reads the marks
  // from the stored file.
  kv::fl_close(q.run, 63);
  s.status = kv::FlStatus::Old;
  ASSERT_EQ(kv::fl_open(q.run, 63, dir + "/t.axt", s), 0);
  // There is no WRITE or DISPLAY here, so the marks in the file are the one reason for formula 3
  // and the READ of 1; the READ of 2 stays out.
  load(q.run, {"nnn", {{"rd", {1}}, {"rd", {2}}, {"fm", {3, 1}}}, ""});
  auto in = ordinary(1);
  in.RTIV = 'y';
  // The plan gets the unit number, not a file name, so the unit must be open when QGRFTD is
  // called.
  in.AXTUN = 63;
  kv::QGRFTD(q.run, in, st);
  kv::fl_close(q.run, 63);
  // The cleanup stands before the ASSERT, which would leave the test on failure and keep the
  // folder on disk.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(st.ok()) << st.trim();
  EXPECT_EQ(doig(q.run), "yny");
  EXPECT_EQ(cscalc(q.run), "yny");
}

}  // namespace

namespace {

// Marks made before the sweep: coefficients of the variables the simulation
// needs, the equations' coefficients, all-coefficient requests and levels.
TEST(PassPlan, MarksBeforeTheSweep) {
  // One READ for each coefficient and nothing that uses them, so the DOIG string shows directly
  // which coefficients were marked in advance.
  const Model reads{"nnnn", {{"rd", {1}}, {"rd", {2}}, {"rd", {3}}, {"rd", {4}}}, ""};
  struct Case {
    const char* what;
    kv::PassPlanInput in;
    const char* doig;
  };
  auto smnd = ordinary(2);
  smnd.PGF2 = 1;
  auto nud = ordinary(2);
  nud.PGDSIM = true;
  auto all = ordinary(1);
  // The request covers coefficients whose CSOW is 0, which are 1 and 3 below. NUCS = 2 cuts it to
  // coefficient 1; ALLCSSW lifts that limit and brings in 3.
  all.ALLREQ1 = 1;
  all.NUCS = 2;
  auto every = all;
  every.ALLCSSW = 1;
  auto lev = ordinary(1);
  lev.LEVRES = 1;
  const std::vector<Case> cases = {
      {"variables needed by the simulation", smnd, "nnyy"},
      {"coefficients the equations need", nud, "nynn"},
      {"the first NUCS coefficients without their own values", all, "ynnn"},
      {"all coefficients without their own values", every, "ynyn"},
      {"levels results", lev, "nnny"},
  };
  for (const auto& c : cases) {
    tablestest::Quiet q;
    load(q.run, reads);
    auto& m = q.run.mod<kv::RVINC1>();
    // load makes room for one variable but does not set the count. Variable 1 is needed by the
    // simulation, has the two coefficients 3 and 4, and has its levels in coefficient 4.
    m.NUMVC = 1;
    m.SMND(1) = 'y';
    m.NCSMVC(1) = 2;
    m.VCLEV(1) = 4;
    kv::Status st;
    // load made this table with a single entry. It is released and made again with two before the
    // coefficient numbers go in, since the second would not fit.
    m.CSMVC.deallocate();
    kv::ALLCMV(q.run, 2, st);
    m.CSMVC(1) = 3;
    m.CSMVC(2) = 4;
    m.CSNUD(2) = 'y';
    m.CSOW(1) = 0;
    m.CSOW(3) = 0;
    kv::QGRFTD(q.run, c.in, st);
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.trim();
    EXPECT_EQ(doig(q.run), c.doig) << c.what;
  }
}

}  // namespace

namespace {

// Tables as a damaged table file could leave them: kinds, flags, counts and
// coefficient numbers out of every range. The plan either succeeds or
// fails with a status; it never reads outside a table.
TEST(PassPlan, DamagedTablesNeverLeaveTheirArrays) {
  // The seed is fixed, so the 200 rounds are the same on every run and a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&](int lo, int hi) {
    seed = seed * 1664525u + 1013904223u;
    // Both ends are included: next(1, 4) takes a remainder of 0 to 3 and adds 1. The lowest eight
    // bits are dropped because the low bits of such a generator repeat after few steps.
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  const char* kinds[] = {"rd", "fm", "wr", "ds", "st", "zd", "xx"};
  for (int round = 0; round < 200; ++round) {
    Model m;
    m.fixed = std::string(static_cast<size_t>(next(1, 4)), 'n');
    for (char& f : m.fixed) f = next(0, 1) ? 'f' : 'n';
    const int na = next(1, 6);
    for (int i = 0; i < na; ++i) {
      Action a;
      a.kind = kinds[next(0, 6)];
      // One action in four is post-simulation, one in eight has a flag that is neither y nor n,
      // and the rest are ordinary.
      a.postsim = next(0, 3) == 0 ? 'y' : (next(0, 5) == 0 ? '?' : 'n');
      const int n = next(0, 3);
      // There are at most four coefficients, so 5 and 6 are always out of range, and -101 lies
      // just past the assertion mark. An action may also have no entries at all.
      for (int j = 0; j < n; ++j) a.entries.push_back(next(-101, 6));
      m.actions.push_back(a);
    }
    // One or two value types whatever the number of WRITEs drawn, so the two counts often
    // disagree.
    m.wrvltp = next(0, 1) ? "cv" : "c";
    tablestest::Quiet q;
    load(q.run, m);
    auto in = next(0, 1) ? ordinary(next(1, 2)) : prelim();
    in.POSTSIMPASS2 = next(0, 4) == 0;
    in.N0 = next(0, 6);
    kv::Status st;
    kv::QGRFTD(q.run, in, st);
    const std::string d = doig(q.run);
    // The status is not checked, since success and refusal are both allowed. Even after a refusal
    // each DOIG must be y or n, so none may be left unset.
    EXPECT_EQ(d.find_first_not_of("yn"), std::string::npos);
  }
}

}  // namespace
