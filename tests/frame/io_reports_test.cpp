// I/O and memory error reports.
#include <gtest/gtest.h>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// Provokes I/O and memory error reports with fixed inputs and compares the captured terminal text
// and the resulting status. The first test runs seven reports, each on a fresh run; the others
// cover a status that already holds an error, the flag a write error leaves in the run, and the
// line that names a unit. Taking the terminal text also empties the capture, so a later take shows
// just what came after it.
TEST(IoReports, LinesAndStatusTexts) {
  struct Case {
    int which;
    std::string lines;
    const char* status;
  };
  const Case cases[] = {
      {0, "  \n  %% Unable to allocate sufficient memory.\n  (IOSTAT value is 41.)\n",
       "E-Insufficient memory"},
      {1, "  \n  %% Error deallocating memory.\n  (IOSTAT value is 41.)\n", "E-Deallocation error"},
      {2,
       "  \n   **STOP since end of file reached during\n     a read statement from unit number "
       "51.\n"
       "   [Unit is AXSUN ]\n",
       "E--END OF FILE DURING READ"},
      {3,
       "  \n   **STOP since error during read from unit number 51.\n      (IOSTAT value is 41.)\n"
       "   [Unit is AXSUN ]\n",
       "E-Read error"},
      {4,
       "  \n   ** ERROR during write to unit number 51.\n      (IOSTAT value is 41.)\n"
       "  Is the disk full?\n  \n   [Unit is AXSUN ]\n",
       "E-WRITE ERROR"},
      {5, "  \n   ** ERROR during internal write.\n      (IOSTAT value is 41.)\n",
       "E-Internal write error"},
      {6,
       "  \n   **STOP since error putting ENDFILE record on unit number 51.\n      (IOSTAT value "
       "is 41.)\n",
       "E-ENDFILE error"},
  };
  for (const Case& c : cases) {
    // A new run and status per case keep one report's error out of the next. KVUNI2 has to come
    // first: it supplies u, expected as 51, and the text AXSUN that the read, write and
    // end-of-file reports print.
    FrameRun f;
    Status st;
    int u = 0;
    kv::KVUNI2(f.run, "new", u, "AXSUN", st);
    switch (c.which) {
      case 0:
        kv::KVAERR(f.run, 41, st);
        break;
      case 1:
        kv::KVDERR(f.run, 41, st);
        break;
      case 2:
        kv::KVEOFE(f.run, u, st);
        break;
      case 3:
        kv::KVRERR(f.run, u, 41, st);
        break;
      case 4:
        kv::KVWERR(f.run, u, 41, st);
        break;
      case 5:
        kv::KVIWER(f.run, 41, st);
        break;
      case 6:
        kv::KVEFER(f.run, u, 41, st);
        break;
    }
    EXPECT_EQ(st.trim(), c.status);
    EXPECT_EQ(f.take(), c.lines) << c.status;
  }
}

TEST(IoReports, EndfileKeepsAnEarlierErrorAndWriteErrorIsRecorded) {
  FrameRun f;
  Status st("E-Read error");
  kv::KVEFER(f.run, 51, 3, st);
  EXPECT_EQ(st.trim(), "E-Read error");
  EXPECT_NE(f.take().find("ENDFILE record"), std::string::npos);
  // The '?' makes sure that the 'y' found below was put there by KVWERR and was not in position 25
  // beforehand.
  f.run.mod<kv::KVRCONM>().set(25, '?');
  Status st2;
  kv::KVWERR(f.run, 51, 3, st2);
  EXPECT_EQ(f.run.mod<kv::KVRCONM>().pos(25), 'y');
}

TEST(IoReports, UnitLineOnlyForAKnownUnitWithADescription) {
  FrameRun f;
  Status st;
  int u = 0;
  kv::KVUNIT(f.run, "new", u, st);  // blank description
  kv::KVTUN(f.run, u);
  EXPECT_EQ(f.take(), "");
  // KVTUN has no status argument, so for unit 999 the refusal can be seen only in the terminal
  // text.
  kv::KVTUN(f.run, 999);
  const std::string out = f.take();
  EXPECT_EQ(out.find("[Unit is"), std::string::npos);
  EXPECT_NE(out.find("(E - LUNIT does not exist)"), std::string::npos);
}

}  // namespace
