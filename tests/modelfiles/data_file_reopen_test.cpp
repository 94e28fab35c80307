// Reopening logical data files for the statements: one file on each unit,
// writes appended after what a file holds.
#include "modelfiles_fixture.hpp"

using kv::DataUse;
using kv::Status;
using mftest::ModelFiles;

namespace {

class Reopen : public ModelFiles {
 protected:
  // Files named and opened as at start-up: originals in1..in5 (in.har
  // files), new files A, B, C.
  void start() {
    files({{"in1", "old", 'h'},
           {"in2", "old", 'h'},
           {"in3", "old", 'h'},
           {"A", "new", 'h'},
           {"B", "new", 'h'},
           {"C", "new", 'h'},
           {"T", "new", 't'}});
    std::vector<std::string> lines;
    for (int k = 1; k <= 3; ++k) {
      ha_file("in" + std::to_string(k) + ".har");
      lines.push_back("file in" + std::to_string(k) + " = in" + std::to_string(k) + ".har ;");
    }
    for (const char* n : {"A", "B", "C", "T"})
      lines.push_back(std::string("file ") + n + " = " + n + (n[0] == 'T' ? ".txt ;" : ".har ;"));
    command_file("run.cmf", lines);
    Status st;
    kv::DataFileRun r;
    kv::QGOADF(run, r, mftest::kIdLine, st);
    ASSERT_TRUE(st.blank()) << st.trim() << out.str();
    out.str("");
  }
  void write_array(const std::string& header) {
    const int32_t v[2] = {7, 8};
    Status st;
    kv::PUTIV(run, state().WRUN, header, v, 2, 1, 2, 1, "x", st);
    ASSERT_TRUE(st.blank()) << st.trim();
  }
};

}  // namespace

TEST_F(Reopen, ReadingAnotherFileClosesTheOneOpenOnTheReadUnit) {
  start();
  Status st;
  kv::reopen_data_file(run, 3, 1, DataUse::Read, 'h', 0, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  kv::reopen_data_file(run, 1, 1, DataUse::Read, 'h', 0, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(tab().AFS(3, 1), 'k');
  EXPECT_EQ(tab().AFS(1, 1), 'r');
  EXPECT_EQ(state().LFNORD, 1);
  // Positioned at its start: the array is found.
  bool found = false;
  kv::PS4BFS(run, state().RDUN, "ARR1", found, st);
  EXPECT_TRUE(found);
}

// WRITEs to A, then B, then A again: A holds both of its arrays in order.
TEST_F(Reopen, WritesAppendAndNeverTruncate) {
  start();
  Status st;
  kv::reopen_data_file(run, 4, 1, DataUse::Write, 'h', 0, st);
  write_array("AAA1");
  kv::reopen_data_file(run, 5, 1, DataUse::Write, 'h', 0, st);
  write_array("BBB1");
  kv::reopen_data_file(run, 4, 1, DataUse::Write, 'h', 0, st);
  write_array("AAA2");
  kv::reopen_data_file(run, 4, 1, DataUse::Write, 'h', 0, st);  // open already: stays
  write_array("AAA3");
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(tab().AFS(5, 1), 'k');
  EXPECT_EQ(tab().AFS(4, 1), 'w');
  kv::DataFileRun r;
  kv::QGCDF(run, 'c', r, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(tab().AFS(4, 1), 'k');
  EXPECT_EQ(state().LFNOWR, 0);
  EXPECT_EQ(state().LFFOWR, ' ');
  EXPECT_EQ(headers("A.har"), (std::vector<std::string>{"XXCR", "XXCD", "AAA1", "AAA2", "AAA3"}));
  EXPECT_EQ(headers("B.har"), (std::vector<std::string>{"XXCR", "XXCD", "BBB1"}));
}

TEST_F(Reopen, TextFilesAppendLinesAndTheRightCloserIsUsed) {
  start();
  Status st;
  kv::reopen_data_file(run, 7, 1, DataUse::Write, 't', 0, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(state().LFFOWR, 't');
  kv::fl_write_line(run, state().WRUN, "first");
  // A header-array file after a text file: the text file gets the plain
  // closer; then a header-array file closed by the new-file closer, which
  // lists its headers and finds the duplicate.
  kv::reopen_data_file(run, 4, 1, DataUse::Write, 'h', 0, st);
  write_array("DUPL");
  write_array("DUPL");
  kv::reopen_data_file(run, 7, 1, DataUse::Write, 't', 0, st);
  EXPECT_EQ(st.trim(), "E-Duplicate headers");
  EXPECT_TRUE(has(take(), "DUPL"));
  EXPECT_EQ(tab().AFS(4, 1), 'k');
  st.clear();
  kv::reopen_data_file(run, 7, 1, DataUse::Write, 't', 0, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  kv::fl_write_line(run, state().WRUN, "second");
  kv::fl_close(run, state().WRUN);
  const std::string text = read("T.txt");
  EXPECT_TRUE(has(text, "first\nsecond\n")) << text;
}

// The file closed to make room keeps its status in the column of the
// version it was open in, not in that of the version being opened.
TEST_F(Reopen, ClosedFileStatusGoesToItsOwnVersion) {
  start();
  tab().AFN(2, 2) = "in1.har";  // an updated version of in2 (a synthetic name)
  Status st;
  kv::reopen_data_file(run, 3, 1, DataUse::Read, 'h', 0, st);
  kv::reopen_data_file(run, 2, 2, DataUse::Read, 'h', 0, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(tab().AFS(3, 1), 'k');
  EXPECT_EQ(tab().AFS(3, 2), 'n');
  EXPECT_EQ(tab().AFS(2, 2), 'r');
  EXPECT_EQ(state().LFVSRD, 2);
}

TEST_F(Reopen, FailuresOfTheChecksAndTheOpener) {
  start();
  struct Case {
    int i, j;
    std::string status;
    bool banner;
  };
  const std::vector<Case> cases = {
      {0, 1, "E-ARG1 problem", true},
      {8, 1, "E-ARG1 problem", true},
      {1, 10, "E-ARG2 problem", true},
      {1, 2, "E-AFN problem", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Status st;
    kv::QGCFN(run, tab().MMNFL, tab().AFN, c.i, c.j, st);
    EXPECT_EQ(st.trim(), c.status);
    const std::string o = take();
    EXPECT_EQ(has(o, "A fatal error has occurred"), c.banner);
    EXPECT_TRUE(has(o, "(ERROR RETURN FROM ROUTINE: QGCFN )")) << o;
  }
  Status st;
  kv::QGCFN(run, tab().MMNFL, tab().AFN, 1, 2, st);
  EXPECT_TRUE(has(take(), "[AFN(1,2) is blank.]"));

  // A text file with a record length: refused before anything is opened.
  st.clear();
  kv::reopen_data_file(run, 7, 1, DataUse::Write, 't', 81, st);
  EXPECT_EQ(st.trim(), "E-Expect RECL=0");
  EXPECT_FALSE(kv::fl_connected(run, state().WRUN));

  // An original that has gone: not opened, the open state unchanged.
  st.clear();
  std::filesystem::remove("in2.har");
  kv::reopen_data_file(run, 2, 1, DataUse::Read, 'h', 0, st);
  EXPECT_EQ(st.trim(), "E-New file not opened");
  EXPECT_EQ(state().LFNORD, 0);
  EXPECT_EQ(tab().AFS(2, 1), 'k');
  EXPECT_TRUE(has(take(), "(ERROR RETURN FROM ROUTINE: QGCOFL)"));
}
