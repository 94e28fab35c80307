// Accuracy summaries on model files, and the checks of the automatic
// accuracy and Newton settings.
#include <sstream>

#include "sim_fixture.hpp"
#include "simulation/accuracy_summaries.hpp"
#include "simulation/method_checks.hpp"

namespace {

using V = std::vector<std::string>;

class Summaries : public simtest::Sim {
 protected:
  kv::KVACCSUM& sums() { return run.mod<kv::KVACCSUM>(); }
  // Replaces one whole summary, since v, n and type refer to that summary's own fields in the
  // module; assign clears the lines of an earlier fill. v has room for five lines, and a longer
  // list would write past its end. Blank lines count in n.
  void fill(std::vector<kv::FixedStr<132>>& v, int& n, char& type, std::vector<std::string> lines,
            char t) {
    v.assign(5, kv::FixedStr<132>());
    for (size_t i = 0; i < lines.size(); ++i) v[i] = lines[i];
    n = static_cast<int>(lines.size());
    type = t;
  }
  // Reads back the strings at header h, their stored length into len and the header's long name
  // into ln. At most five strings fit. Trimming takes off trailing blanks only, so leading ones
  // can still be compared.
  V strings(int unit, const char* h, int& len, std::string& ln) {
    std::vector<kv::FixedStr<132>> v(5);
    int n = 0;
    kv::FixedStr<70> l;
    kv::GETCVN(run, unit, h, kv::Strs(v), 5, 1, n, len, l, st);
    ln = std::string(l.trim());
    V r;
    for (int i = 0; i < n; ++i) r.emplace_back(v[i].trim());
    return r;
  }
};

TEST_F(Summaries, WrittenCutToTheLongestLineAndCopied) {
  auto& m = sums();
  fill(m.VARACCSUMSTRINGS, m.NUMVARSUMSTRINGS, m.VARACCSUMTYPE, {"  12 at 4 figures", "ok"}, 'o');
  fill(m.DATAACCSUMSTRINGS, m.NUMDATASUMSTRINGS, m.DATAACCSUMTYPE, {"", "   "}, '1');
  // The echo is turned on first so that the checks below can show both that KVWIACS silences it
  // while writing and that it restores the caller's setting.
  kv::KVSEHA(run, "on", st);
  open_new(50, "acc.har");
  kv::KVWIACS(run, "w", 50, 0, st);
  close(50);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("acc.har"), (V{"ACSV", "ACSD"}));
  // The echo was off while they were written, and is on again.
  EXPECT_EQ(out.str().find("character strings"), std::string::npos);
  kv::FixedStr<5> echo;
  kv::KVEHA(run, echo, st);
  EXPECT_EQ(echo.trim(), "on");
  open_old(51, "acc.har");
  int len = 0;
  std::string ln;
  EXPECT_EQ(strings(51, "ACSV", len, ln), (V{"  12 at 4 figures", "ok"}));
  // The longest line sets the stored length: 2 leading blanks and 15 characters make 17, although
  // the module's lines hold 132.
  EXPECT_EQ(len, 17);
  EXPECT_EQ(ln, "Overall Variable Accuracy Summary");
  // A summary of blank lines: strings of length 1.
  EXPECT_EQ(strings(51, "ACSD", len, ln).size(), 2u);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(ln, "Updated Data Accuracy Summary");
  close(51);

  // Copying from a file holding only ACSD copies ACSD alone.
  kv::KVSEHA(run, "off", st);
  open_new(50, "only.har");
  // A count of 0 is enough to leave the variable summary out, whatever its strings and type still
  // hold. The data summary keeps its two blank lines, so ACSD is written.
  m.NUMVARSUMSTRINGS = 0;
  kv::KVWIACS(run, "w", 50, 0, st);
  close(50);
  open_old(51, "only.har");
  open_new(52, "copy.har");
  kv::KVWIACS(run, "rw", 52, 51, st);
  close(52);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("copy.har"), (V{"ACSD"}));
  EXPECT_EQ(bytes("copy.har"), bytes("only.har"));

  // After clearing, nothing is written.
  kv::KVWIACS(run, "i", 0, 0, st);
  EXPECT_EQ(m.VARACCSUMTYPE, ' ');
  open_new(50, "none.har");
  kv::KVWIACS(run, "w", 50, 0, st);
  close(50);
  EXPECT_TRUE(headers("none.har").empty());
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(Summaries, Refusals) {
  auto& m = sums();
  fill(m.VARACCSUMSTRINGS, m.NUMVARSUMSTRINGS, m.VARACCSUMTYPE, {"line"}, 'x');
  open_new(50, "bad.har");
  kv::KVWIACS(run, "w", 50, 0, st);
  EXPECT_EQ(st.trim(), "E-Unexpected VarAccSumType:x");
  st.clear();
  // Actions are matched with their case: "W" is not "w".
  kv::KVWIACS(run, "W", 50, 0, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION:W");
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
  // The echo stays off after a failure.
  kv::FixedStr<5> echo;
  st.clear();
  kv::KVEHA(run, echo, st);
  EXPECT_EQ(echo.trim(), "off");
  close(50);
}

TEST(AutomaticAccuracy, FirstFailingCheckWins) {
  struct Case {
    bool newton;
    bool low;
    bool final;
    char ssl, sup;
    const char* status;
    const char* item;
  };
  // The rows overlap and so fix the order of the checks. The first has Newton and low memory both
  // set and reports Newton; the second has low memory and no final updates and reports low memory;
  // the third has no final updates and sup 'y' and reports NUD.
  const std::vector<Case> cases = {
      {true, true, true, 'n', 'n', "E-Aut acc and Newton incompatible", "Newton's method."},
      {false, true, false, 'n', 'n', "E-Aut acc and low memory options incompatible",
       "low memory options LMC,ECS,SCS,UCS."},
      {false, false, false, 'n', 'y', "E-Aut acc and NUD incompatible", "not doing final updates."},
      {false, false, true, 'l', 'n', "E-Aut acc and SUP,SSL incompatible",
       "SUP or SSL are selected."},
      {false, false, true, 'n', 'n', "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    kv::Run run;
    std::ostringstream out;
    run.out = &out;
    kv::kvrcon_defaults(run);
    kv::Status st;
    const bool low[4] = {false, false, c.low, false};
    kv::QGCAA(run, c.newton, low, c.final, c.ssl, c.sup, st);
    EXPECT_EQ(st.trim(), c.status);
    EXPECT_NE(out.str().find(c.item), std::string::npos);
  }
}

class Newton : public simtest::Sim {
 protected:
  // A middle pass, number 2 where passcount is 4, and neither preliminary nor extrapolation. Tests
  // change single fields of their copy.
  kv::NewtonPass pass() {
    kv::NewtonPass p;
    p.equations = p.simulates = true;
    p.pass = 2;
    p.solution = 1;
    p.nsolutions = 1;
    return p;
  }
  // The results land in the fixture's members. passcount goes in as well as out, with the
  // corrections added to it, so its value carries over to the next call of a test.
  void call(const kv::NewtonPass& p, bool newton, const char* method,
            const kv::NewtonSettings& ns) {
    kv::QGNEWT(run, p, newton, method, ns, possible, answer, corrections, passcount, st);
  }
  bool possible = false;
  char answer = '?';
  int corrections = -1, passcount = 4;
};

TEST_F(Newton, CorrectionsFromTheCommandFile) {
  kv::NewtonSettings ns;
  // A middle step gets 2 corrections, the last step 2 + 4.
  call(pass(), true, "euler", ns);
  EXPECT_EQ(corrections, 2);
  EXPECT_EQ(answer, 'c');
  EXPECT_EQ(passcount, 6);
  kv::NewtonPass last = pass();
  // Pass equal to passcount makes this the last step: 6 corrections take passcount from 4 to 10.
  // The trailing blank in the method name is ignored.
  last.pass = passcount = 4;
  call(last, true, "euler ", ns);
  EXPECT_EQ(corrections, 6);
  EXPECT_EQ(passcount, 10);
  ASSERT_FALSE(st.error()) << out.str();

  // The preliminary pass: usual shocks, none; the extra solution: none possible.
  kv::NewtonPass pre = pass();
  pre.prelim = true;
  call(pre, true, "euler", ns);
  EXPECT_EQ(answer, 'u');
  EXPECT_EQ(corrections, 0);
  EXPECT_TRUE(possible);
  kv::NewtonPass ext = pass();
  ext.extrap = true;
  call(ext, true, "euler", ns);
  EXPECT_EQ(answer, 'n');
  EXPECT_FALSE(possible);
  // Without Newton's method nothing follows.
  passcount = 4;
  // The method is judged only when Newton's method is on, so "gragg" passes here and is refused
  // below.
  call(pass(), false, "gragg", ns);
  EXPECT_EQ(answer, 'u');
  EXPECT_EQ(passcount, 4);

  // Newton's method with another method is refused.
  call(pass(), true, "gragg", ns);
  EXPECT_EQ(st.trim(), "E - Newton solution needs Euler method");
  EXPECT_NE(out.str().find("select Newton's  method or Euler's method."), std::string::npos);
}

TEST_F(Newton, AskedAtTheTerminal) {
  // One line for each question: the answer, then the number of corrections. The -3 ends as 0
  // corrections, which leaves passcount at 4.
  std::istringstream in("u\n-3\n");
  run.in = &in;
  kv::NewtonSettings ns;
  ns.ask = true;
  call(pass(), true, "euler", ns);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(answer, 'u');
  EXPECT_EQ(corrections, 0);
  EXPECT_EQ(passcount, 4);
  EXPECT_NE(out.str().find("subsequent Newton corrections do you want?"), std::string::npos);
}

}  // namespace
