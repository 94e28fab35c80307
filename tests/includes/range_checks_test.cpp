// Range checks of coefficient values and the texts that name a failing
// component.
#include "includes/range_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <limits>

#include "frame/program_state.hpp"
#include "includes/component_text.hpp"
#include "includes/run_flags.hpp"
#include "model_fixture.hpp"

namespace {

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
int count_of(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// A test queues statements with check, writes them out with open_statements and then executes them
// one at a time with run_check. The order matters, since run_check reads from the statement file
// and not from the queue.
class RangeChecks : public modeltest::Model {
 protected:
  // The sets must exist before the coefficient, because coef takes its number of values from their
  // sizes: V gets 5 x 3 = 15 zeros, with the REG argument running fastest.
  void SetUp() override {
    Model::SetUp();
    reg = set("REG", {"usa", "eu", "row", "jpn", "chn"});
    com = set("COM", {"food", "mfg", "svces"});
    v = coef("V", 'r', {reg, com});
  }
  // Queues one statement as two records, the tag "cv" and then the details. The order and widths
  // of the fields are what the executor reads back, so they must change together with it.
  void check(const char* when, const char* op, const char* bound, int cs, const char* name,
             int noinit = 0) {
    tag("cv");
    auto& r = record();
    r.text(when, 1);
    r.text(op, 2);
    r.text(bound, 20);
    r.int4(cs);
    const int n = coefs().CSNIND(cs);
    r.int4(n);
    // CSSTNP holds the 1-based place of the coefficient's first set in CSSTN, so j counts from 0.
    // A scalar writes no set numbers.
    for (int j = 0; j < n; ++j) r.int4(coefs().CSSTN(coefs().CSSTNP(cs) + j));
    r.text(name, 12);
    r.int4(noinit);
  }
  // Executes the next statement in the file on the test's own values, passed directly without the
  // copy procedures. The settings and both flags live in the fixture and carry over from call to
  // call, so a test that calls twice resets ok itself.
  void run_check(int cs, kv::Status& st) {
    kv::QGPCUV(run(), "qg", kStmt, static_cast<int64_t>(rvalues(cs).size()), rvalues(cs).data(), rs,
               warn, ok, st);
  }
  kv::RangeSettings rs;
  int warn = 1, ok = 0;
  int reg = 0, com = 0, v = 0;
};

TEST_F(RangeChecks, InitialValuesWarnShowingTheFirstFive) {
  auto& x = rvalues(v);
  for (size_t k = 0; k < x.size(); ++k) x[k] = k % 2 == 0 ? -1.0f : 2.0f;  // 8 negative
  // Zero meets GE 0, so the last of the eight even places no longer fails.
  x[14] = 0.0f;                                                            // 7 negative
  // Pass 0 reads the record and tests nothing; pass 1 tests.
  check("s", "GE", "0", v, "V");
  // Each run_check uses up one statement, so the two passes need two copies; at_end below confirms
  // that both were read.
  check("s", "GE", "0", v, "V");
  open_statements();
  kv::Status st;
  rs.pass = 0;
  run_check(v, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(take(), "");
  EXPECT_EQ(ok, 1);
  rs.pass = 1;
  ok = 0;
  run_check(v, st);
  EXPECT_EQ(st.trim(), "W-Initial value out of range");
  const std::string out = take();
  EXPECT_EQ(count_of(out, "(Checking that values of 'V' are in the required range.)"), 1);
  EXPECT_EQ(count_of(out, "%% Test that initial values of V GE 0 fails since"), 5);
  // Places 0 and 2 hold the first two negatives. REG runs fastest, so they are usa and row, both
  // with food; place 1 (eu) holds 2.0 and is passed over.
  const std::string first_two =
      "  (Checking that values of 'V' are in the required range.)\n"
      "  \n  %% Test that initial values of V GE 0 fails since\n"
      "    V(\"usa\",\"food\")=-1.0000000\n"
      "  \n  %% Test that initial values of V GE 0 fails since\n"
      "    V(\"row\",\"food\")=-1.0000000\n";
  EXPECT_EQ(out.substr(0, first_two.size()), first_two);
  // All seven failures are counted although five are shown, and the summary at the end of the run
  // reports this count.
  EXPECT_EQ(run().mod<kv::QGRGWN>().NRGWNI, 7);
  EXPECT_EQ(warn, 1);  // only a warning: the run goes on
  EXPECT_TRUE(at_end());
  // The end of the run sums them up.
  kv::Status end;
  kv::QGERWA(run(), end);
  EXPECT_NE(take().find("There have been 7 range-check warnings."), std::string::npos);
}

TEST_F(RangeChecks, TestOfInitialValuesRequiredStopsTheRun) {
  rvalues(v)[3] = -5.0f;
  rs.rtesti = 'y';
  check("s", "GE", "0", v, "V");
  open_statements();
  kv::Status st;
  run_check(v, st);
  EXPECT_EQ(st.trim(), "W-Initial value out of range");
  // The status is the same warning as in the test above; only warn dropping to 0 tells the caller
  // to stop.
  EXPECT_EQ(warn, 0);  // the main program then ends with "E-Coeff out of range"
}

TEST_F(RangeChecks, NoTestWhenSwitchedOffOrNotInitial) {
  rvalues(v)[0] = -5.0f;
  rs.rtesti = 'n';
  check("s", "GE", "0", v, "V");
  check("s", "GE", "0", v, "V", 1);
  open_statements();
  for (int k = 0; k < 2; ++k) {
    kv::Status st;
    ok = 0;
    run_check(v, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(ok, 1);
    // The second round no longer has the test switched off by 'n', so its silence must come from
    // the noinit value 1 in the second record.
    rs.rtesti = 'w';
  }
  EXPECT_EQ(take(), "");
  EXPECT_TRUE(at_end());
}

// The bound 1.5 is exact in binary, so equality is truly tested: GE and LE accept it, GT and LT do
// not.
TEST_F(RangeChecks, ComparisonsAtTheBound) {
  const int s = coef("S", 'r', {});
  struct {
    const char* op;
    float value;
    bool fails;
  } cases[] = {{"GE", 1.5f, false}, {"GT", 1.5f, true}, {"LE", 1.5f, false},
               {"LT", 1.5f, true},  {"GE", 1.0f, true}, {"LE", 2.0f, true}};
  for (const auto& c : cases) {
    rvalues(s) = {c.value};
    check("s", c.op, "0.15E+01", s, "S");
    // Rewrites the file from the queue and empties the queue, so each round sees only its own
    // statement.
    open_statements();
    kv::Status st;
    run_check(s, st);
    const std::string out = take();
    EXPECT_EQ(st.warning(), c.fails) << c.op << c.value;
    if (c.fails) {
      // A scalar is named by the coefficient's name alone.
      EXPECT_NE(out.find(std::string("values of S ") + c.op + " 0.15E+01 fails since\n    S="),
                std::string::npos)
          << out;
    }
  }
}

// A value that is not a number fails the strict tests only (it is neither
// greater nor less than the bound), an infinity as any value beyond the
// bound; no test raises a flag, also when it shows the failing value.
TEST_F(RangeChecks, SpecialValuesRaiseNoFlag) {
  const int s = coef("S", 'r', {});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    const char* op;
    float value;
    bool fails;
  } cases[] = {{"GE", nan, false},  {"GT", nan, true},   {"LE", nan, false}, {"LT", nan, true},
               {"GE", -inf, true},  {"LE", inf, true},   {"GT", inf, false}, {"LT", -inf, false},
               {"GE", -0.0f, true}, {"LT", -0.0f, false}};
  for (const auto& c : cases) {
    rvalues(s) = {c.value};
    check("s", c.op, "0.15E+01", s, "S");
    open_statements();
    kv::Status st;
    // Cleared just before the call so that only the check itself can raise a flag. An ordinary <
    // or > on a NaN raises FE_INVALID, which is what this guards against; FE_INEXACT is left out
    // because ordinary rounding raises it.
    std::feclearexcept(FE_ALL_EXCEPT);
    run_check(s, st);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0)
        << c.op << c.value;
    EXPECT_EQ(st.warning(), c.fails) << c.op << c.value;
    take();
  }
}

TEST_F(RangeChecks, BoundThatIsNotANumber) {
  // V is all zeros, so no value is at fault here: the error comes from reading the bound's text,
  // before any component is reported.
  check("s", "GE", "zero", v, "V");
  open_statements();
  kv::Status st;
  run_check(v, st);
  EXPECT_EQ(st.trim(), "E-Not a real");
  EXPECT_EQ(take().find("Test that"), std::string::npos);
}

TEST_F(RangeChecks, DebugFlagShowsEveryFailure) {
  std::fill(rvalues(v).begin(), rvalues(v).end(), -1.0f);
  // With this entry set the limit of five no longer applies, and all 15 values are shown.
  run().mod<kv::QGDEBG>().DEBG[76] = 1;
  check("s", "GE", "0", v, "V");
  open_statements();
  kv::Status st;
  run_check(v, st);
  EXPECT_EQ(count_of(take(), "Test that initial values"), 15);
}

TEST_F(RangeChecks, ComponentNumbersAndTexts) {
  int args[7] = {};
  const int sz[3] = {2, 3, 4};
  struct {
    int cmpno;
    int a1, a2, a3;
  } cases[] = {{1, 1, 1, 1}, {2, 2, 1, 1}, {7, 1, 1, 2}, {24, 2, 3, 4}};
  for (const auto& c : cases) {
    kv::Status st;
    kv::KVCNTA(run(), c.cmpno, 3, 7, sz, args, st);
    EXPECT_EQ((std::vector<int>{args[0], args[1], args[2]}), (std::vector<int>{c.a1, c.a2, c.a3}));
  }
  kv::Status big;
  kv::KVCNTA(run(), 25, 3, 7, sz, args, big);
  EXPECT_EQ(big.trim(), "E-CMPNO too big");
  EXPECT_NE(take().find(" CMPNO=25, NARG=3, N1=4.0000000, SETSZ(NARG)=4.0000000\n"),
            std::string::npos);
  kv::Status zero;
  kv::KVCNTA(run(), 0, 3, 7, sz, args, zero);
  EXPECT_EQ(zero.trim(), "E-Argument out of range");
  // An empty set before the last argument makes the divisor zero, which must come back as an error
  // status.
  const int empty_first[2] = {0, 3};
  kv::Status div;
  kv::KVCNTA(run(), 1, 2, 7, empty_first, args, div);
  EXPECT_EQ(div.trim(), "E-Cannot divide by DIV here");

  // Argument texts: names (quoted) where known, positions elsewhere.
  const int u = sized("U", 4);
  // Quotes go around names only, so the position 3 in the nameless set U stays bare. One argument
  // gets no parentheses, and none at all gives "1".
  struct {
    int narg;
    int a[2];
    int s[2];
    int quote;
    const char* text;
  } texts[] = {{0, {0, 0}, {0, 0}, 1, "1"},
               {1, {2, 0}, {reg, 0}, 1, "\"eu\""},
               {2, {2, 3}, {reg, com}, 0, "(eu,svces)"},
               {2, {3, 1}, {u, com}, 1, "(3,\"food\")"}};
  for (const auto& t : texts) {
    kv::FixedStr<40> out;
    int len = 0;
    kv::Status st;
    kv::KVATC2(run(), t.narg, 7, t.a, t.s, ",", t.quote, out, len, st);
    EXPECT_EQ(out.text().sub(1, len).str(), t.text);
    EXPECT_EQ(std::string(out.trim()), t.text);
  }
}

TEST_F(RangeChecks, FullNamesOfComponentsAndObjects) {
  kv::FixedStr<128> out;
  int len = 0;
  kv::Status st;
  const int tax = coef("TAX", 'r', {com, reg});
  // One position per argument, with room for seven: element 2 of COM is mfg and element 1 of REG
  // is usa.
  const int pos[7] = {2, 1, 1, 1, 1, 1, 1};
  kv::QGCVAC(run(), "cs", tax, 0, 0, pos, ",", 1, out, len, st);
  EXPECT_EQ(out.text().sub(1, len).str(), "TAX(\"mfg\",\"usa\")");
  const int sc = coef("SCALAR", 'r', {});
  kv::QGCVAC(run(), "cs", sc, 0, 0, pos, ",", 1, out, len, st);
  EXPECT_EQ(out.text().sub(1, len).str(), "SCALAR");
  // Seven quoted names of 12 characters fit the 128 characters.
  const int l = set("LONG", {"abcdefghijkl"});
  const int seven = coef("SEVEN", 'r', {l, l, l, l, l, l, l});
  const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::QGCVAC(run(), "cs", seven, 0, 0, ones, ",", 1, out, len, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  // Five letters of SEVEN, two parentheses, seven names of 12 characters plus two quotes, and six
  // commas: 111 characters.
  EXPECT_EQ(len, 5 + 2 + 7 * 14 + 6);

  // A variable with its argument sets.
  kv::ALLVC(run(), 3, st);
  kv::ALLVCS(run(), 10, st);
  auto& c = coefs();
  // VCSTNP is set before NVCSTN moves on, so it points at the variable's first set. The tables
  // were allocated for 3 variables and 10 set entries, so further cases may need more room.
  auto var = [&](const char* name, std::vector<int> over) {
    const int k = ++c.NUMVC;
    c.VCNAM(k) = name;
    c.VCNIND(k) = static_cast<int>(over.size());
    c.VCSTNP(k) = c.NVCSTN + 1;
    for (int s : over) c.VCSTN(++c.NVCSTN) = s;
    return k;
  };
  // Braced initialisers are evaluated from left to right, so X becomes variable 1, which the call
  // after the loop relies on.
  const struct {
    int v;
    const char* text;
  } vars[] = {
      {var("X", {com, reg}), "X(COM,REG)"}, {var("Y", {com}), "Y(COM)"}, {var("Z", {}), "Z"}};
  for (const auto& x : vars) {
    kv::QGCVAC(run(), "va", x.v, 1, 0, pos, ",", 0, out, len, st);
    EXPECT_EQ(out.text().sub(1, len).str(), x.text);
  }
  // A component number of 3 is given here, and it decides the elements instead of pos: COM has
  // three elements, so 3 is (svces,usa), while pos would give mfg.
  kv::QGCVAC(run(), "va", 1, 1, 3, pos, ",", 0, out, len, st);
  EXPECT_EQ(out.text().sub(1, len).str(), "X(svces,usa)");
  kv::Status bad;
  kv::QGCVAC(run(), "xx", 1, 0, 0, pos, ",", 1, out, len, bad);
  EXPECT_EQ(bad.trim(), "E-Unexpected CSVCTP:xx");
}

}  // namespace
