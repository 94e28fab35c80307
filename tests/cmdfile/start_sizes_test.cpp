// The starting nonzero sizes: the "start with" statements of the Command file
// (QGSNZ) and the sizes the storage layout settles from them.
#include <gtest/gtest.h>

#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/start_sizes.hpp"
#include "modules/storage_layout.hpp"
#include "tests/modules/tables_fixture.hpp"

namespace {

TEST(StartSizes, SettledFromTheStatements) {
  struct Case {
    int64_t mmnz, mmnz1, mmnz2;
    int ma48;
    int64_t w, w1, w2;
    const char* status;
  };
  // A size of -1 means not given. Row one spreads 5000 to the other two. Row two, without MA48,
  // leaves MMNZ at -1 and copies 3000 to MMNZ2. Row three, with MA48, stops with an error while
  // MMNZ2 is still -1. In row four MMNZ1=50 is raised to the 100 of MMNZ.
  const std::vector<Case> cases = {
      {5000, -1, -1, 1, 5000, 5000, 5000, ""},
      {-1, 3000, -1, 0, -1, 3000, 3000, ""},
      {-1, 3000, -1, 1, 3000, 3000, -1, "E-Negative integer not allowed here"},
      {100, 50, -1, 0, 100, 100, 100, ""},
  };
  for (const auto& c : cases) {
    tablestest::Quiet q;
    kv::StartSizes s{c.mmnz, c.mmnz1, c.mmnz2};
    kv::Status st;
    kv::settle_start_sizes(q.run, "qg", c.ma48, false, s, st);
    EXPECT_EQ(s.MMNZ, c.w);
    EXPECT_EQ(s.MMNZ1, c.w1);
    EXPECT_EQ(s.MMNZ2, c.w2);
    EXPECT_EQ(st.trim(), c.status);
  }
  tablestest::Quiet q;
  // The first row's sizes again, this time to check the line that reports all three settled
  // values.
  kv::StartSizes s{5000, -1, -1};
  kv::Status st;
  kv::settle_start_sizes(q.run, "qg", 1, false, s, st);
  EXPECT_NE(q.out.str().find("(Starting with MMNZ=5000, MMNZ1=5000, MMNZ2=5000.)"),
            std::string::npos);
}

TEST(StartSizes, UnknownCaller) {
  tablestest::Quiet q;
  int64_t a, b, c;
  kv::Status st;
  kv::QGSNZ(q.run, "zz", 1, false, a, b, c, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CALLER: zz");
}

}  // namespace

namespace {

// The starting sizes read from a Command file held in memory.
struct CmfRun : tablestest::Quiet {
  kv::Status st;
  // The lines are read and stored before KVSCMF is called. Both calls share st, so a test must
  // check it before going on to QGSNZ.
  explicit CmfRun(const std::vector<std::string>& lines) {
    kv::MemoryLines f(lines);
    kv::DebugFlags debg{};
    kv::read_command_file(run, f, debg, st);
    kv::KVSCMF(run, true, st);
  }
};

TEST(StartSizes, FromTheCommandFile) {
  // The keyword is given once in capitals and once in small letters, and both must be found. The
  // result matches the last row of the table above: 50 is raised to 100.
  CmfRun r({"start with MMNZ = 100 ;", "start with mmnz1 = 50 ;"});
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  int64_t a = 0, b = 0, c = 0;
  kv::QGSNZ(r.run, "qg", 0, false, a, b, c, r.st);
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 100);
  EXPECT_EQ(c, 100);
  EXPECT_NE(r.out.str().find("(Starting with MMNZ=100, MMNZ1=100, MMNZ2=100.)"), std::string::npos);
}

TEST(StartSizes, OtherStartWithStatementRefused) {
  CmfRun r({"start with MMNZ3 = 100 ;"});
  // Reading accepts the statement; only QGSNZ, which knows the sizes allowed after "start with",
  // refuses it.
  ASSERT_TRUE(r.st.ok()) << r.st.trim();
  int64_t a = 0, b = 0, c = 0;
  kv::QGSNZ(r.run, "qg", 1, false, a, b, c, r.st);
  EXPECT_EQ(r.st.trim(), "E-Unexpected \"start with\" statement");
  EXPECT_NE(r.out.str().find("Unexpected statement."), std::string::npos);
}

TEST(StartSizes, NoCommandFileGivesNothing) {
  tablestest::Quiet q;
  kv::Status st;
  int64_t a = 0, b = 0, c = 0;
  kv::QGSNZ(q.run, "vo", 1, false, a, b, c, st);
  ASSERT_TRUE(st.ok());
  // The sum is -3 when all three come back as -1. They start at 0, so the call must have set them.
  EXPECT_EQ(a + b + c, -3);
}

}  // namespace
