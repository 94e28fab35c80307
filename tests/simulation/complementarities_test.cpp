// Complementarity tolerances from the Command file, the settings of the
// approximate run and back, and the closure lists of the approximate run
// from the component states.
#include "simulation/complementarities.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "tests/cmdfile/cmdfile_fixture.hpp"

namespace {

class Tolerances : public ::testing::Test {
 protected:
  // Two complementarities, C1 and C2.
  void model(cmtest::CmRun& r) {
    auto& c = r.run.mod<kv::RVCOMP>();
    c.NUMCP = c.MMNCP = 2;
    c.CPCHAR.allocate({2});
    // The tolerances start at -1, which no case expects, so one that QGCPBT left unset would show
    // up in the comparison.
    c.CPEACTOL.allocate({2}, -1.0f);
    c.CPBACTOL.allocate({2}, -1.0f);
    c.CPCHAR(1) = "   C1";
    c.CPCHAR(2) = "   C2";
  }
  struct Tols {
    float e1, v1, e2, v2;
  };
  Tols run_lines(const std::vector<std::string>& lines, std::string& status, bool cmf = true) {
    cmtest::CmRun r;
    model(r);
    r.read(lines);
    EXPECT_FALSE(r.st.error()) << r.take();
    kv::Status st;
    kv::QGCPBT(r.run, cmf, r.cm(), st);
    status = std::string(st.trim());
    log = r.take();
    auto& c = r.run.mod<kv::RVCOMP>();
    return {c.CPEACTOL(1), c.CPBACTOL(1), c.CPEACTOL(2), c.CPBACTOL(2)};
  }
  std::string log;
};

TEST_F(Tolerances, NamedStatementsWinOverGeneralOnes) {
  struct Case {
    std::vector<std::string> lines;
    Tols want;
  };
  const float d = 2.0E-5f;
  // A general statement fills only what no named one has set, even when the named one comes first:
  // C1 keeps its expression tolerance of 1.0E-3 while the other three become 1.0E-6. A statement
  // for one kind leaves the other kind at the default d.
  const std::vector<Case> cases = {
      {{}, {d, d, d, d}},
      {{"complementarity expression_tolerance = 1.0E-3 C1 ;",
        "complementarity tolerance = 1.0E-6 ;"},
       {1.0E-3f, 1.0E-6f, 1.0E-6f, 1.0E-6f}},
      {{"complementarity expression_tolerance = 1.0E-3 ;"}, {1.0E-3f, d, 1.0E-3f, d}},
      {{"complementarity variable_tolerance = 5.0E-4 c2 ;"}, {d, d, d, 5.0E-4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "" : c.lines[0]);
    std::string status;
    const Tols t = run_lines(c.lines, status);
    EXPECT_EQ(status, "") << log;
    EXPECT_EQ(t.e1, c.want.e1);
    EXPECT_EQ(t.v1, c.want.v1);
    EXPECT_EQ(t.e2, c.want.e2);
    EXPECT_EQ(t.v2, c.want.v2);
  }
  // No Command file: the default everywhere.
  std::string status;
  // The statement is read, but with cmf false QGCPBT must not use it, so 1.0 would mean a failure
  // here.
  const Tols t = run_lines({"complementarity tolerance = 1.0 ;"}, status, false);
  EXPECT_EQ(t.e1, d);
  EXPECT_EQ(t.v2, d);
}

TEST_F(Tolerances, Refusals) {
  struct Case {
    std::vector<std::string> lines;
    const char* status;
    const char* note;
  };
  // Two statements of the same rank conflict. The plain tolerance covers both kinds, so it clashes
  // with a general expression_tolerance given before it, and two settings for C1 clash although
  // they are both named. The last two cases fail on the value and on the name.
  const std::vector<Case> cases = {
      {{"complementarity expression_tolerance = 1.0E-3 ;", "complementarity tolerance = 1.0E-6 ;"},
       "E-conflict in setting complementarity tolerance",
       "Complementarity expression_tolerance has already been set."},
      {{"complementarity variable_tolerance = 1.0 C1 ;",
        "complementarity variable_tolerance = 2.0 C1 ;"},
       "E-conflict in setting complementarity tolerance",
       "Complementarity variable_tolerance for complementarity C1"},
      {{"complementarity tolerance = small ;"},
       "E-real value complementarity tolerance not valid",
       "Expected real value for complementarity tolerance"},
      {{"complementarity tolerance = 1.0 C3 ;"},
       "E-Complementarity name not found",
       "Complementarity name \"C3\" not in model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::string status;
    run_lines(c.lines, status);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(log.find(c.note), std::string::npos) << log;
    EXPECT_NE(log.find("Semantic error in Command file statement"), std::string::npos);
  }
}

TEST(ApproximateRun, SettingsSwitchedAndRestored) {
  cmtest::CmRun r;
  kv::ComplementarityRun s;
  s.METHOD = "gragg";
  s.nmstsl = 3;
  s.MSTSL = {2, 4, 6};
  s.loops = 3;
  s.extrasol = s.autoacc = s.switch1 = s.switch2 = s.further = true;
  // kept holds the user's method, solutions and settings so that the accurate run can take them
  // back, and the same object is therefore passed to all the calls.
  kv::KeptMethod kept{s.METHOD, 3, {2, 4, 6}, true};
  kv::ApproxRunOptions o;
  o.keep2 = true;
  kv::Status st;
  kv::QGCPPR(r.run, "approx", o, kept, s, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // As many Euler steps as the user's solutions together.
  EXPECT_EQ(s.METHOD.trim(), "euler");
  EXPECT_EQ(s.nmstsl, 1);
  EXPECT_EQ(s.MSTSL[0], 12);
  EXPECT_EQ(s.loops, 1);
  EXPECT_FALSE(s.autoacc || s.extrasol || s.switch1);
  EXPECT_TRUE(s.switch2);
  EXPECT_NE(r.take().find("===> Beginning approximate complementarity run (12-step Euler)."),
            std::string::npos);
  kv::QGCPPR(r.run, "accurate", o, kept, s, st);
  EXPECT_EQ(s.METHOD.trim(), "gragg");
  EXPECT_EQ(s.MSTSL, (std::array<int, 3>{2, 4, 6}));
  EXPECT_EQ(s.loops, 3);
  EXPECT_TRUE(s.autoacc && s.extrasol && s.switch1);
  EXPECT_FALSE(s.further);
  // A later attempt with the steps given keeps what the first attempt kept.
  o.attempt = 2;
  // approxsteps takes the place of the sum 2 + 4 + 6 = 12 used before.
  o.approxsteps = 5;
  kv::QGCPPR(r.run, "approx", o, kept, s, st);
  EXPECT_EQ(s.MSTSL[0], 5);

  // On the first attempt, levels results off stops before any change.
  kv::ComplementarityRun t = s;
  // s is at euler after the last call, so its copy is put back to gragg to make an unwanted switch
  // visible.
  t.METHOD = "gragg";
  o.attempt = 1;
  o.levels = false;
  kv::QGCPPR(r.run, "approx", o, kept, t, st);
  EXPECT_EQ(st.trim(), "E-Ignoring levels results not allowed with complementarities");
  EXPECT_EQ(t.METHOD.trim(), "gragg");
  st.clear();
  // levels is still false, so getting the message about old Eq/BCV shows that this check comes
  // before the one on levels.
  o.oldeqbcv = true;
  kv::QGCPPR(r.run, "approx", o, kept, t, st);
  EXPECT_EQ(st.trim(), "E-Using old Eq/BCV not allowed with complementarities");
  st.clear();
  // Both refused options are still set, yet the capital A is what gets reported: the word is
  // checked first and its case counts.
  kv::QGCPPR(r.run, "Approx", o, kept, t, st);
  EXPECT_EQ(st.trim(), "E-Unexpected WHICH");
}

TEST(ApproximateRun, ListsFromComponentStates) {
  cmtest::CmRun r;
  auto& v = r.run.mod<kv::RVINC1>();
  auto& s = r.run.mod<kv::RVINC5>();
  v.NUMCVC = v.MMNCVC = 3;
  v.CVCNCP.allocate({3});
  v.EXCMP.allocate({3});
  v.ENDCMP.allocate({3});
  v.SHCOMP.allocate({3});
  // The states run through the variables in order: components 1 to 3 belong to the first, 4 to the
  // second, 5 and 6 to the third.
  v.CVCNCP(1) = 3;
  v.CVCNCP(2) = 1;
  v.CVCNCP(3) = 2;
  s.MMLIST = 10;
  for (auto* l : {&s.EXLST, &s.ENDLST, &s.SHLST}) l->allocate({10});
  s.CPXNAP.allocate({6});
  s.CPSHAP.allocate({6});
  // Split as xnx, x, nn the first string gives EXCMP 2, 1, 0 and ENDCMP 1, 0, 2; split as ynn, y,
  // ny the second gives SHCOMP 1, 1, 1.
  const std::string x = "xnxxnn", y = "ynnyny";
  for (int i = 1; i <= 6; ++i) {
    s.CPXNAP(i) = x[i - 1];
    s.CPSHAP(i) = y[i - 1];
  }
  kv::Status st;
  kv::QGCPEP(r.run, st);
  ASSERT_TRUE(st.blank()) << st.trim() << r.take();
  EXPECT_EQ(v.EXCMP.vec(), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(v.ENDCMP.vec(), (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(v.SHCOMP.vec(), (std::vector<int32_t>{1, 1, 1}));
  // Mixed variables list their components; whole ones none.
  EXPECT_EQ(s.TEXLST, 2);
  EXPECT_EQ(s.EXLST(1), 1);
  EXPECT_EQ(s.EXLST(2), 3);
  EXPECT_EQ(s.TNDLST, 1);
  EXPECT_EQ(s.ENDLST(1), 2);
  EXPECT_EQ(s.TSHLST, 2);
  EXPECT_EQ(s.SHLST(1), 1);
  // Component numbers start again at 1 in each variable: overall component 6 is listed as 2, the
  // second of the third variable.
  EXPECT_EQ(s.SHLST(2), 2);
  s.CPXNAP(4) = 'e';
  kv::QGCPEP(r.run, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CPXNAP character e");
}

}  // namespace
