// The closure, shock and levels-shock flags of a Command file, and the
// store left as it was found.
#include "simulation/closure_statements.hpp"
#include "tests/cmdfile/cmdfile_fixture.hpp"

namespace {

struct Flags {
  int closure, shock, levels;
};

TEST(ClosureStatements, FlagsFromTheStatements) {
  struct Case {
    std::vector<std::string> lines;
    Flags want;
  };
  const std::vector<Case> cases = {
      // Shocks without a closure are not looked at.
      {{"shock x = 1 ;", "method = euler ;"}, {0, 0, 0}},
      // A levels statement needs no shock statement.
      {{"exogenous x ;", "change x = 2 ;"}, {1, 1, 1}},
      {{"rest endogenous ;", "Shock x = uniform 3 ;", "Shock y = RATE% 2 ;"}, {1, 1, 1}},
      {{"exogenous x ;", "shock x = rate % 2 ;"}, {1, 1, 0}},
      {{"swap a = b ;", "ashock x = 2 ;"}, {1, 1, 0}},
      {{"exogenous x ;"}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1 % c.lines.size()]);
    cmtest::CmRun r;
    r.read(c.lines);
    ASSERT_FALSE(r.st.error()) << r.take();
    const auto before = r.stored();
    const std::vector<int32_t> marks(r.cm().CMST.vec().begin(), r.cm().CMST.vec().end());
    Flags f{-1, -1, -1};
    kv::Status st;
    kv::QGCLOS(r.run, r.cm(), f.closure, f.shock, f.levels, st);
    EXPECT_TRUE(st.blank()) << st.trim() << r.take();
    EXPECT_EQ(f.closure, c.want.closure);
    EXPECT_EQ(f.shock, c.want.shock);
    EXPECT_EQ(f.levels, c.want.levels);
    EXPECT_EQ(r.stored(), before);
    EXPECT_EQ(r.cm().CMST.vec(), marks);
  }
}

TEST(ClosureStatements, StatementsTakenBeforeStayTaken) {
  cmtest::CmRun r;
  r.read({"exogenous x ;", "shock x = 1 ;", "shock y = rate% 2 ;"});
  ASSERT_FALSE(r.st.error()) << r.take();
  // Another reader has taken the second shock statement.
  r.cm().CMST(3) = -r.cm().CMST(3);
  int closure = 0, shock = 0, levels = 0;
  kv::Status st;
  kv::QGCLOS(r.run, r.cm(), closure, shock, levels, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(shock, 1);
  EXPECT_EQ(levels, 0);  // the taken statement is not seen
  EXPECT_GT(r.cm().CMST(2), 0);
  EXPECT_LT(r.cm().CMST(3), 0);
}

}  // namespace
