// Run-control string: start-up values, strict and repairing getters, the
// setters with checks.
#include <gtest/gtest.h>

#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

using kv::Status;
using kvtest::FrameRun;

// Each flag starts as the opposite of what is expected, so a getter that leaves its argument
// untouched fails the test. KVISTP is the one getter here without a status argument.
TEST(RunControl, StartUpValues) {
  FrameRun f;
  Status st;
  bool rec = false, full = false, cmdf = true, efo = false, eci = false, sil = true, sif = true,
       rpt = true, tlf = false, conv = false, rep = false, stp = true;
  char sti = '?';
  int u = -5;
  kv::FixedStr<5> eha;
  kv::KVREC(f.run, rec, st);
  kv::KVFPRT(f.run, full, st);
  kv::KVCMDF(f.run, cmdf, st);
  kv::KVEHA(f.run, eha, st);
  kv::KVEFO(f.run, efo, st);
  kv::KVECI(f.run, eci, st);
  kv::KVSIL(f.run, sil, st);
  kv::KVSTI(f.run, sti, u, st);
  kv::KVSIF(f.run, sif, u, st);
  kv::KVRPT(f.run, rpt, u, st);
  kv::KVTLF(f.run, tlf, st);
  kv::KVCLF(f.run, conv, rep, st);
  kv::KVISTP(f.run, stp);
  EXPECT_TRUE(st.blank());
  EXPECT_TRUE(rec && full && !cmdf && efo && eci && !sil && !sif && !rpt && tlf && conv && rep &&
              !stp);
  EXPECT_EQ(sti, 'n');
  EXPECT_EQ(eha, "on");
  // Reading valid positions prints nothing.
  EXPECT_EQ(f.take(), "");
}

TEST(RunControl, RepairingGetterResetsAndReportsOnce) {
  FrameRun f;
  // Position 8 holds the flag KVSIL reads, and '?' is not a value it accepts. The getter puts 'n'
  // back, and the error text names the position as (8:8).
  f.run.mod<kv::KVRCONM>().set(8, '?');
  Status st;
  bool sil = true;
  kv::KVSIL(f.run, sil, st);
  EXPECT_EQ(st.trim(), "E-Unexpected Report info in KVRCON(8:8)");
  EXPECT_EQ(f.run.mod<kv::KVRCONM>().pos(8), 'n');
  const std::string out = f.take();
  EXPECT_NE(out.find("A fatal error has occurred"), std::string::npos);
  EXPECT_NE(
      out.find(
          "   (ERROR RETURN FROM ROUTINE: KVSIL )\n   (E-Unexpected Report info in KVRCON(8:8))\n"),
      std::string::npos);
  // With an error already standing, only the repair.
  f.run.mod<kv::KVRCONM>().set(19, 'x');
  // KVLOG keeps the error it is handed and stays silent, yet still sets position 19 from 'x' back
  // to 'n' and returns that as the mode.
  Status err("E-earlier");
  char mode = '?';
  int unit = 0;
  kv::KVLOG(f.run, mode, unit, err);
  EXPECT_EQ(err.trim(), "E-earlier");
  EXPECT_EQ(mode, 'n');
  EXPECT_EQ(f.run.mod<kv::KVRCONM>().pos(19), 'n');
  EXPECT_EQ(f.take(), "");
  // KVREC repairs without the banner.
  f.run.mod<kv::KVRCONM>().set(1, 'q');
  Status st3;
  bool rec = true;
  kv::KVREC(f.run, rec, st3);
  EXPECT_FALSE(rec);
  EXPECT_EQ(st3.trim(), "E-UNEXPECTED VALUE OF KVRCON(1:1)");
  EXPECT_EQ(f.take().find("fatal error"), std::string::npos);
}

TEST(RunControl, StrictGetterLeavesThePosition) {
  FrameRun f;
  f.run.mod<kv::KVRCONM>().set(7, 'x');
  // Unlike KVLOG above, KVCMDF replaces an error already in the status with its own, and the bad
  // 'x' is still in position 7 afterwards.
  Status st("E-overwritten");
  bool on = true;
  kv::KVCMDF(f.run, on, st);
  EXPECT_EQ(st.trim(), "E-UNEXPECTED VALUE OF KVRCON(7:7)");
  EXPECT_EQ(f.run.mod<kv::KVRCONM>().pos(7), 'x');
  EXPECT_NE(f.take().find("A fatal error has occurred"), std::string::npos);
  // KVFPRT reports the same kind of error for position 5, but without the fatal error banner.
  f.run.mod<kv::KVRCONM>().set(5, 'x');
  Status st2;
  bool full = false;
  kv::KVFPRT(f.run, full, st2);
  EXPECT_EQ(st2.trim(), "E-UNEXPECTED VALUE OF KVRCON(5:5)");
  EXPECT_EQ(f.take().find("A fatal error has occurred"), std::string::npos);
}

TEST(RunControl, HeaderArrayEcho) {
  FrameRun f;
  Status st;
  // The length of the receiving string matters: KVEHA fills one of 5 characters but refuses the
  // one of 3 further down.
  kv::FixedStr<5> v;
  kv::KVSEHA(f.run, "local", st);
  kv::KVEHA(f.run, v, st);
  EXPECT_EQ(v, "local");
  kv::KVSEHA(f.run, "off", st);
  kv::KVEHA(f.run, v, st);
  EXPECT_EQ(v, "off");
  EXPECT_TRUE(st.blank());
  // The words are case-sensitive: "ON" is refused although "on" is the start-up value.
  kv::KVSEHA(f.run, "ON", st);
  EXPECT_EQ(st.trim(), "E-Unexpected EHA");
  Status st2;
  // Two letters and four blanks make six characters, one more than "local", so the length check
  // fails although the trimmed word is valid.
  kv::KVSEHA(f.run, "on    ", st2);
  EXPECT_EQ(st2.trim(), "E-LEN(EHA) problem");
  Status st3;
  kv::FixedStr<3> shortv;
  kv::KVEHA(f.run, shortv, st3);
  EXPECT_EQ(st3.trim(), "E-LLEHA problem");
  EXPECT_NE(f.take().find("(ERROR RETURN FROM ROUTINE: KVEHA )"), std::string::npos);
}

TEST(RunControl, SettersWithChecksAndUnits) {
  FrameRun f;
  kv::KVRCONM& m = f.run.mod<kv::KVRCONM>();
  Status st;
  // The check does not undo the store: 'x' is reported as an error and still ends up in position
  // 9.
  kv::KVSSTI(f.run, 'x', 5, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ISSTI");
  EXPECT_EQ(m.pos(9), 'x');
  Status st2;
  // A refused mode leaves the call half done: unit 12 is already in KVIRCON[3], while position 19
  // reads 'n' and not 'z'.
  kv::KVSLOG(f.run, true, 12, 'z', st2);
  EXPECT_EQ(st2.trim(), "E-Unexpected OUTCH");
  EXPECT_EQ(m.KVIRCON[3], 12);
  EXPECT_EQ(m.pos(19), 'n');
  Status st3;
  // In both calls position 12 follows the first flag, whatever the second one says.
  kv::KVSCLF(f.run, false, true, st3);
  EXPECT_EQ(m.pos(12), 'n');
  kv::KVSCLF(f.run, true, false, st3);
  EXPECT_EQ(m.pos(12), 'y');
  // Switching off keeps the unit entry.
  kv::KVSRPT(f.run, true, 60, st3);
  kv::KVSRPT(f.run, false, 61, st3);
  EXPECT_EQ(m.KVIRCON[5], 60);
  bool on = true;
  int u = 0;
  kv::KVRPT(f.run, on, u, st3);
  EXPECT_FALSE(on);
  // An accepted state and its unit come back unchanged through KVSTI.
  kv::KVSSTI(f.run, 'a', 70, st3);
  char state = ' ';
  kv::KVSTI(f.run, state, u, st3);
  EXPECT_EQ(state, 'a');
  EXPECT_EQ(u, 70);
  EXPECT_TRUE(st3.blank());
  // With no status to report through, KVISTP reads the unknown '?' as false.
  m.set(21, '?');
  bool stp = true;
  kv::KVISTP(f.run, stp);
  EXPECT_FALSE(stp);
}

}  // namespace
