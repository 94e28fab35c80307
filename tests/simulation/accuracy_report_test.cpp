// Face numbers from accuracy counts, the stop or warning when accuracy is
// too low, and the summary of equations not satisfied accurately.
#include "simulation/accuracy_report.hpp"
#include "frame/program_state.hpp"
#include "sim_fixture.hpp"

namespace {

class Faces : public simtest::Sim {
 protected:
  // Counts for figures 0 to 6 (machf is 6), the rest 0.
  static std::vector<int32_t> counts(std::vector<int32_t> c) {
    c.resize(21, 0);
    return c;
  }
  void call(const char* when, char which, const std::vector<int32_t>& vars,
            const std::vector<int32_t>& data, int subint = 1, int nsub = 1, bool autoacc = false) {
    const kv::AccuracyCounts c{20, data.data(), vars.data()};
    kv::QGFACE(run, when, which, 3, autoacc, subint, nsub, c, toolow, vface, dface, st);
  }
  bool toolow = false;
  int vface = -2, dface = -2;
};

TEST_F(Faces, ScoresRoundHalvesAwayFromZero) {
  struct Case {
    std::vector<int32_t> c;
    int face;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0, 10, 30}, 9},  // 5.75 figures: 57.5 gives 58
      {{15, 85}, 1},                 // 8.5 gives 9
      {{16, 84}, 0},                 // 8.4 gives 8
      {{0, 0, 0, 5, 95}, 5},         // 39.5 gives 40
      {{0, 0, 0, 6, 94}, 4},         // 39.4
      {{0, 35, 65}, 2},              // 16.5 gives 17
      {{0, 0, 0, 0, 0, 0, 7}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    out.str("");
    call("end", 'b', counts(c.c), counts({0, 0, 0, 0, 0, 0, 2}));
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(vface, c.face);
    EXPECT_EQ(dface, 10);
    EXPECT_NE(out.str().find("  Variable accuracy \"face\" number is " + std::to_string(c.face) +
                             " (out of 10).\n  Data accuracy \"face\" number is 10 (out of 10)."),
              std::string::npos)
        << out.str();
  }
  // Nothing counted: no face and no message; only the variables asked.
  out.str("");
  call("end", 'v', counts({}), counts({0, 1}));
  EXPECT_EQ(vface, -1);
  EXPECT_EQ(dface, -1);
  EXPECT_EQ(out.str(), "");
  // Two multi-step solutions: nothing at all.
  const auto v = counts({5});
  const kv::AccuracyCounts c{20, v.data(), v.data()};
  kv::QGFACE(run, "oops", 'q', 2, false, 1, 1, c, toolow, vface, dface, st);
  EXPECT_FALSE(st.error());
  EXPECT_EQ(out.str(), "");
}

TEST_F(Faces, TooLowStopsOrWarns) {
  const auto three = counts({0, 0, 0, 10});  // face 3
  const auto good = counts({0, 0, 0, 0, 0, 0, 10});
  // An earlier subinterval: the run stops at once.
  call("endint", 'b', three, good, 1, 4);
  EXPECT_EQ(st.trim(), "E-Accuracy too low");
  EXPECT_FALSE(toolow);
  EXPECT_NE(out.str().find("Stopping because accuracy is too low."), std::string::npos);
  // The last one: a warning, the flag, and the stop only at the very end.
  st.clear();
  call("endint", 'b', three, good, 4, 4);
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(toolow);
  EXPECT_NE(out.str().find("Since this is the last subinterval"), std::string::npos);
  out.str("");
  call("veryend", 'b', three, good);
  EXPECT_EQ(st.trim(), "E-Accuracy too low");
  EXPECT_NE(out.str().find("was too low at the end of the final subinterval."), std::string::npos);
  // A data face alone is never too low; nor an "endint" call under
  // automatic accuracy.
  st.clear();
  toolow = false;
  call("endint", 'b', counts({}), three, 1, 4);
  EXPECT_EQ(dface, 3);
  call("endint", 'b', three, good, 1, 4, true);
  EXPECT_FALSE(st.error());
  EXPECT_FALSE(toolow);
  // Debug flag 171: every subinterval warns; 191: nothing is judged.
  run.mod<kv::QGDEBG>().DEBG[171] = 1;
  call("endint", 'b', three, good, 1, 4);
  EXPECT_FALSE(st.error());
  EXPECT_TRUE(toolow);
  out.str("");
  call("veryend", 'b', three, good);
  EXPECT_NE(out.str().find("was too low at the end of one subinterval."), std::string::npos);
  EXPECT_NE(out.str().find("at the end of each subinterval."), std::string::npos);
  st.clear();
  toolow = false;
  run.mod<kv::QGDEBG>().DEBG[171] = 0;
  run.mod<kv::QGDEBG>().DEBG[191] = 1;
  call("endint", 'b', three, good, 1, 4);
  EXPECT_FALSE(st.error());
  EXPECT_FALSE(toolow);
  // Unexpected arguments.
  call("end", 'x', three, good);
  EXPECT_EQ(st.trim(), "E-Unexpected CASE:x");
  st.clear();
  call("ende", 'b', three, good);
  EXPECT_EQ(st.trim(), "E-Unexpected WhenCalled:ende");
}

TEST_F(Faces, EquationWarningsAtTheEnd) {
  kv::VORENS(run, 0, st);
  EXPECT_EQ(out.str(), "");
  kv::VORENS(run, 100, st);
  EXPECT_FALSE(st.error());
  EXPECT_NE(
      out.str().find("  %%Warning. There have been 100 warnings about\n   equations not being "
                     "satisfied very accurately."),
      std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("VERY CAREFULLY"), std::string::npos);
  kv::VORENS(run, 101, st);
  EXPECT_EQ(st.trim(), "E-Too many equations not well satisfied");
  EXPECT_NE(out.str().find("VERY CAREFULLY"), std::string::npos);
}

}  // namespace
