// Memory reports of a run that reads and writes data without simulating.
#include <gtest/gtest.h>

#include "modules/memory_reports.hpp"
#include "modules/memory_sharing.hpp"
#include "program/program_words.hpp"
#include "tables_fixture.hpp"

namespace {

// The text is six characters wide for the first four values: two decimals and a trailing blank for
// 9.5, one decimal and no trailing blank from 10.0 on. 12345.0 needs seven characters, so it gets
// a field of ten instead.
TEST(MemoryReports, MegabyteText) {
  struct Case {
    float x;
    const char* text;
  };
  // 9.5 and 10.0 stand on either side of the change of format; 1234.56 is rounded to 1234.6 and
  // just fills its field.
  for (const Case c : {Case{0.0047f, " 0.00 "}, Case{9.5f, " 9.50 "}, Case{10.0f, "  10.0"},
                       Case{1234.56f, "1234.6"}, Case{12345.0f, "   12345.0"}}) {
    EXPECT_EQ(kv::megabyte_text(c.x), c.text) << c.x;
  }
}

// Terminal lines carry the leading blank of the message engine; the
// megabyte figure keeps the leading blank of its field.
TEST(MemoryReports, DataOnlyRun) {
  tablestest::Quiet q;
  kv::Status st;
  kv::Mem1Input m1;
  m1.NR = 1000;
  m1.NI = 200;
  kv::QGMEM1(q.run, m1, st);
  ASSERT_TRUE(st.ok()) << st.trim();
  const auto& w = q.run.mod<kv::QGMEMWF>();
  EXPECT_EQ(w.TMEM1, 4924);  // (1000 + 5) x 4 + (200 + 26) x 4
  // The coefficients' share of the figure above is (1000 + 200) x 4 = 4800 bytes; the remaining (5
  // + 26) x 4 = 124 bytes are overhead.
  EXPECT_EQ(w.COEFFMEM, 4800);
  // The whole text is compared, so an extra line or a changed blank fails here. take() also
  // empties the captured output, which lets the later comparisons hold just one report each.
  EXPECT_EQ(q.take(),
            "  \n"
            "  Memory required for coefficient and sim-related\n"
            "   arrays (QGMEM1 part) in this program is\n"
            "    approximately  0.00 MB (megabytes).\n"
            "   [This includes 4800 bytes for the Coefficients and\n"
            "    0 bytes for the Updated Coefficients.]\n");

  kv::Mem2Input m2;
  m2.NUMIG = 6;
  m2.A1 = 9;
  m2.NUMST = 3;
  m2.NUMSS = 1;
  m2.NUMCS = 4;
  m2.NCSSTN = 5;
  m2.NUMWR = 2;
  m2.NUMRD = 2;
  m2.NUMFL = 2;
  int64_t t2 = 0;
  kv::QGMEM2(q.run, m2, t2, st);
  ASSERT_TRUE(st.ok());
  // integers 6 + 9 + 24 + 4 + 64 + 5 + 2 + 20 + 10 = 144; bytes
  // 18 + 312 + 384 + 8 + 144 + 6155 = 7021.
  EXPECT_EQ(t2, 144 * 4 + 7021);
  EXPECT_EQ(q.take(),
            "  \n"
            "  Memory required for arrays whose size is\n"
            "    determined by the QORDA file and condensation\n"
            "   (the QGMEM2 part) in this program is 7597 bytes.\n");

  // No total is handed over: QGTMEM works from the figures the two calls before it left in the
  // run. With 4924 + 7597 bytes and a few more for the MMNZ arrays the total shows as 0.01, where
  // the first part alone would show as 0.00.
  kv::TMemInput tm;
  kv::QGTMEM(q.run, tm, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(q.take(),
            "  \n"
            "  Total memory used so far for all arrays is approximately  0.01 megabytes.\n"
            "  [This includes memory relating to MMNZ=1, MMNZ1=1 and MMNZ2=1.]\n"
            "  [Add about 5-10 megabytes for the memory used by the code.]\n");
}

TEST(MemoryReports, SharingLineNeedsBothFlags) {
  tablestest::Quiet q;
  kv::Status st;
  auto& w = q.run.mod<kv::QGMEMWF>();
  w.CSSHM = true;
  kv::TMemInput tm;
  tm.FB = true;
  kv::QGTMEM(q.run, tm, st);
  EXPECT_EQ(q.take().find("If memory sharing"), std::string::npos);
  // w refers to the run's own words, so the change reaches the next call directly. The take()
  // above has removed the first report, and the search below sees the second one alone.
  w.NZSHM = true;
  kv::QGTMEM(q.run, tm, st);
  EXPECT_NE(q.take().find(" [If memory sharing was not being used, this would be approx"),
            std::string::npos);
  ASSERT_TRUE(st.ok());
}

TEST(MemoryReports, UnknownCaller) {
  tablestest::Quiet q;
  kv::Status st;
  kv::Mem1Input m1;
  m1.caller = "xx";
  kv::QGMEM1(q.run, m1, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CALLER");
}

}  // namespace

namespace {

TEST(MemoryReports, DetailLinesAndFiguresKept) {
  tablestest::Quiet q;
  kv::Status st;
  kv::Mem1Input m1;
  m1.NR = 1000;
  m1.NI = 200;
  // This switch adds the bracketed detail lines; DataOnlyRun, with the same sizes and the switch
  // off, expects the text without them.
  q.run.mod<kv::QGDEBG>().DEBG[96] = 1;
  kv::QGMEM1(q.run, m1, st);
  ASSERT_TRUE(st.ok());
  const std::string out = q.take();
  EXPECT_NE(out.find("[FormulasMem is 4800, LUSolveMemExcMMNZ is 124.]"), std::string::npos) << out;
  EXPECT_NE(out.find("[BacksolveMem is 4800, UpdateMem is 4800.]"), std::string::npos);
  EXPECT_NE(out.find("[ExtrapMem is 0, UnShareableQGMem1 is 0.]"), std::string::npos);
  EXPECT_NE(out.find("[SubmatricesMem is 0, Sim1Mem is 124.]"), std::string::npos);
  EXPECT_EQ(out.find("XBNCOLMEM"), std::string::npos);  // no simulation part
  const auto& w = q.run.mod<kv::QGMEMWF>();
  // The figures must stay in QGMEMWF after the report, because QGTMEM reads them later.
  EXPECT_EQ(w.LUSOLVEMEMEXCMMNZ, 124);
  EXPECT_EQ(w.UNSHAREABLEQGMEM1, 0);
}

TEST(MemoryReports, TotalOfARunWithPostSimulationWork) {
  tablestest::Quiet q;
  kv::Status st;
  auto& w = q.run.mod<kv::QGMEMWF>();
  // These three words are set by hand in place of calls of QGMEM1 and QGMEM2, so the total can be
  // checked by itself.
  w.TMEM2 = 1000;
  w.COEFFMEM = 4800;
  w.LUSOLVEMEMEXCMMNZ = 124;
  kv::TMemInput tm;
  tm.FB = true;
  q.run.mod<kv::QGDEBG>().DEBG[96] = 1;
  kv::QGTMEM(q.run, tm, st);
  ASSERT_TRUE(st.ok());
  const std::string out = q.take();
  // 1000 + 4800 + 124 + 1 x 4 + (1 + 1) x 4 bytes.
  EXPECT_NE(out.find("approximately  0.01 megabytes."), std::string::npos) << out;
  // 12 is 1 x 4 + (1 + 1) x 4, and the next line adds the 124 set above to give 136. Neither
  // sharing flag is set, so the figures with and without sharing agree.
  EXPECT_NE(out.find("[MMNZMemUseIfShare=12, MMNZMemUseNoShare=12.]"), std::string::npos) << out;
  EXPECT_NE(out.find("[LUSolveMemUseIfShare=136, LUSolveMemUseNoShare=136.]"), std::string::npos);
}

}  // namespace
