// The condensed and backsolved lists, their levels marks and the layout of
// the solved values in the simulation results.
#include "simulation/variable_lists.hpp"
#include "sim_fixture.hpp"

namespace {

class VariableLists : public simtest::Sim {};

TEST_F(VariableLists, ListsByAction) {
  const kv::FixedStr<15> names[5] = {"a", "b", "c", "d", "e"};
  const int32_t ncomp[5] = {3, 4, 5, 6, 7};
  const char stat[5] = {'c', 's', 'b', 'o', 'c'};
  struct Case {
    char action;
    int expected;
    std::vector<int32_t> counts;
    const char* status;
  };
  const std::vector<Case> cases = {
      {'b', 3, {3, 5, 7}, ""},
      {'c', 2, {3, 7}, ""},
      {'c', 3, {3, 7}, "E--TYPE: 1  POSITION: 100"},
      {'x', 0, {}, "E-Unexpected ACTION"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    st.clear();
    std::vector<kv::FixedStr<15>> on(5);
    std::vector<int32_t> oc(5, 0);
    kv::QGCVC(run, c.action, 5, kv::CStrs(names), ncomp, stat, c.expected, 5, kv::Strs(on),
              oc.data(), st);
    EXPECT_EQ(st.trim(), c.status);
    if (c.action == 'x') continue;
    oc.resize(c.counts.size());
    EXPECT_EQ(oc, c.counts);
    EXPECT_EQ(on[1].trim(), c.action == 'b' ? "c" : "e");
  }
  // No variables: the check passes only for an expected count of 0.
  st.clear();
  kv::QGCVC(run, 'b', 0, kv::CStrs(names), ncomp, stat, 0, 5, kv::Strs(), nullptr, st);
  EXPECT_FALSE(st.error());

  // Levels values only on the backsolved variable.
  const int32_t lev[5] = {0, 1, 1, 0, 0};
  char marks[3] = {};
  int tlval = -1;
  kv::QGLEVC(run, 5, stat, ncomp, lev, 3, marks, tlval, st);
  EXPECT_FALSE(st.error());
  EXPECT_EQ(std::string(marks, 3), "nyn");
  EXPECT_EQ(tlval, 5);
  kv::QGLEVC(run, 5, stat, ncomp, lev, 2, marks, tlval, st);
  EXPECT_EQ(st.trim(), "E-Unexpected KBVC");
}

TEST_F(VariableLists, SolvedValuesInTheResults) {
  small_model();
  auto& v = run.mod<kv::RVINC1>();
  // p (6 components) condensed, q (3) a block of zeros, z omitted, x (2)
  // condensed.
  v.VCSTAT(2) = 'B';
  v.VCSTAT(3) = 'o';
  v.VCWKST(1) = 1;
  v.VCWKST(2) = 7;
  v.VCWKST(4) = 10;
  const std::vector<float> endsol = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<float> res(11, -1.0f);
  kv::QGETSP(run, endsol.data(), 8, res.data(), 11, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(res, (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0, 7, 8}));
  // A start position that is not where the block begins.
  v.VCWKST(2) = 8;
  kv::QGETSP(run, endsol.data(), 8, res.data(), 11, st);
  EXPECT_EQ(st.trim(), "E-VCWKST/SimResStart problem");
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
}

}  // namespace
