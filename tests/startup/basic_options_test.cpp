// Basic options: the command-line keys applied in order, the menu and its
// marks, refused selections, files to delete and the debug flags.
#include <gtest/gtest.h>

#include "frame/kvbas1.hpp"
#include "frame/run_control.hpp"
#include "startup/basic_options.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::kIdLine;
using startuptest::Startup;

// The fields below hold the option state from one select call to the next. KVPBOP gets them as
// arguments and changes some, so the order of selections inside a test matters.
class Options : public Startup {
 protected:
  // The arguments have to be in place before KVSTRT runs, because it acts on the command line. Its
  // result is left in st for the caller to check.
  void start(const std::vector<std::string>& a, Status& st) {
    args(a);
    kv::KVSTRT(run, kIdLine, "2006-2007", false, false, "QGPROG", 34000, st);
  }
  // One selection with an option state of the test's own.
  std::string select(char sign, const char* opt, Status& st) {
    kv::FixedStr<70> msg;
    kv::KVPBOP(run, sign, opt, batch, brief, sti, sif, log, msg, kIdLine, templog, rpt, klg, st);
    return std::string(msg.trim());
  }
  bool batch = false, brief = false, sif = false, log = false, templog = true, rpt = false,
       klg = false;
  char sti = 'n';
};

// The arguments name the stored-input file first and the log second, yet the log must already be
// open when the stored input is opened. Otherwise the "Opening Stored-input file" line would be
// missing from the log.
TEST_F(Options, LogBeforeStoredInputWhateverTheOrder) {
  put_text("run.sti", "answer\n");
  Status st;
  start({"-sti", "run.sti", "-lon", "run.log"}, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  const auto& rc = run.mod<kv::KVRCONM>();
  EXPECT_EQ(rc.pos(1), 'n');
  EXPECT_EQ(rc.pos(9), 'u');
  EXPECT_EQ(rc.pos(19), 'l');
  // Log only: once the LOG file is open nothing more reaches the screen.
  const std::string shown = take();
  EXPECT_NE(shown.find("(Opening log file 'run.log')"), std::string::npos);
  EXPECT_EQ(shown.find("Sending output just to a log file"), std::string::npos);
  // The log is still connected after start-up, on the unit kept in KVIRCON[3]. Closing it first
  // means the text read next is the whole file.
  kv::fl_close(run, rc.KVIRCON[3]);
  const std::string log = read("run.log");
  // Both positions are asserted as found before they are compared. npos is the largest size_t, so
  // a missing second message would otherwise satisfy l < s.
  const size_t l = log.find("Sending output just to a log file");
  const size_t s = log.find("(Opening Stored-input file 'run.sti')");
  ASSERT_NE(l, std::string::npos) << log;
  ASSERT_NE(s, std::string::npos) << log;
  EXPECT_LT(l, s);
  EXPECT_NE(log.find("Taking inputs from a Stored-input file"), std::string::npos);
}

TEST_F(Options, MenuMarksOptionsInEffect) {
  Status st;
  // Only the 'u' and the final true are switched on here, which puts the arrow on STI and LOG and
  // leaves the other four options unmarked.
  kv::KVDBOP(run, "KELVARO", "top", false, false, 'u', false, true, st);
  kv::KVDBOP(run, " ", "bot", false, false, 'u', false, true, st);
  EXPECT_EQ(take(),
            "  \n  \n  " + std::string(60, '+') +
                "\n  \n  \n                    KELVARO OPTIONS\n"
                "               ( --> indicates those in effect )\n"
                "  \n"
                "       BAT Run in batch          --> STI Take inputs from a Stored-input file\n"
                "       BPR Brief prompts             SIF Store inputs on a file\n"
                "   --> LOG Output to log file        ASI Add to incomplete Stored-input file\n"
                "  \n"
                "  Select an option   :  <opt>      Deselect an option      : -<opt>\n"
                "  Help for an option : ?<opt>      Help on all options     : ??\n"
                "  Redisplay options  : /           Finish option selection : Carriage return\n"
                "  \n");
  kv::KVDBOP(run, "X", "mid", false, false, 'n', false, false, st);
  EXPECT_EQ(st.trim(), "E-Unexpected PART");
}

TEST_F(Options, MenuSelections) {
  Status st;
  start({}, st);
  // In order: turn on brief prompts, ask for help on BAT, redisplay the menu, keep the temporary
  // log, and finish with an empty line.
  answers("bpr\n?bat\n/\nklg\n\n");
  // Drops the start-up output, so that the texts searched below can only come from the menu.
  take();
  kv::KVCBOP(run, kIdLine, false, false, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(5), 'b');
  const std::string shown = take();
  EXPECT_NE(shown.find(" Brief prompts\n"), std::string::npos);
  EXPECT_NE(shown.find("BAT  Run in batch"), std::string::npos);
  EXPECT_NE(shown.find("Keeping temporary log file"), std::string::npos);
  // The keep flag leaves the temporary log as the run's log.
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(19), 'b');
  EXPECT_TRUE(exists("kvxx1.log"));
}

TEST_F(Options, RefusedSelections) {
  Status st;
  start({"-log", "x.log"}, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // KVPBOP judges by the state passed in, not by the command line alone, so the fields are set by
  // hand to match a run with a log named by -log.
  log = true;
  templog = false;
  EXPECT_EQ(select('-', "log", st), "Cannot turn off since -LOG or -LON was on command line");
  EXPECT_TRUE(kv::fl_connected(run, run.mod<kv::KVRCONM>().KVIRCON[3]));
  EXPECT_EQ(select('-', "dro", st), "Invalid option");
  EXPECT_TRUE(st.blank());  // interactive: only the message
  put_text("a.sti", "");
  answers("\na.sti\n");  // terminal too (the default), then the file's name
  EXPECT_EQ(select('+', "sti", st), "Taking inputs from a Stored-input file");
  // Taking stored input also switches batch on. From here the same mistakes that gave only a
  // message set an error status too.
  EXPECT_TRUE(batch);
  select('+', "sti", st);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  EXPECT_NE(take().find(" Input is already being taken from a Stored-input file."),
            std::string::npos);
  // st already holds an error, so a new Status is needed to see this one. An invalid option gave a
  // blank status above while batch was false; now it gives an error as well as the message.
  Status st2;
  EXPECT_EQ(select('+', "xyz", st2), "Invalid option");
  EXPECT_EQ(st2.trim(), "E-Unexpected input in non-recovery mode");
  Status st3;
  select('*', "bat", st3);
  EXPECT_EQ(st3.trim(), "E-Unexpcted ONOFF");
  // The starting value is the opposite of each expected result: true before BAT must become false,
  // and that false must become true for dre. A call that left the flag alone would fail.
  bool basic = true;
  kv::KVBOP("BAT", basic, st3);
  EXPECT_FALSE(basic);
  kv::KVBOP("dre", basic, st3);
  EXPECT_TRUE(basic);
}

// Choosing DRO asks for the file name and connects the file. KVDFRO with "?o" then reads back what
// was stored: the flag, the unit and the name.
TEST_F(Options, FileToDeleteIfRunOk) {
  Status st;
  start({}, st);
  put_text("scratch.txt", "x\n");
  answers("scratch.txt\n");
  EXPECT_EQ(select('+', "dro", st), "Deleting specified file if run ok");
  bool flag = false;
  int unit = 0;
  kv::FixedStr<512> name;
  kv::KVDFRO(run, "?o", flag, unit, name, st);
  EXPECT_TRUE(flag);
  EXPECT_EQ(name.trim(), "scratch.txt");
  EXPECT_TRUE(kv::fl_connected(run, unit));
  EXPECT_EQ(select('+', "dro", st), "DRO already chosen");
}

TEST_F(Options, DebugFlags) {
  // The first answer is how many numbers follow. Of 0, 5 and 201 only 5 lies within 1 to 200, and
  // option 5 is element 4 of the array.
  answers("3\n0 5 201\n");
  Status st;
  int flags[200];
  // Filling with 7 shows that KVDBSL clears the whole array itself. The sum below can be 1 only if
  // the other 199 elements were set to zero.
  for (int& f : flags) f = 7;
  kv::KVDBSL(run, 200, flags, st);
  EXPECT_TRUE(st.blank());
  int set = 0;
  for (int i = 0; i < 200; ++i) set += flags[i];
  EXPECT_EQ(set, 1);
  EXPECT_EQ(flags[4], 1);
  const std::string shown = take();
  EXPECT_NE(shown.find(" DEBUG option number 0 is invalid and has been ignored."),
            std::string::npos);
  EXPECT_NE(shown.find(" DEBUG option number 201 is invalid and has been ignored."),
            std::string::npos);
  answers("101\n");
  // Turns recovery off, so that the count of 101 ends in the error status checked below.
  kv::KVSREC(run, false, st);
  kv::KVDBSL(run, 200, flags, st);
  EXPECT_EQ(st.trim(), "E-INVALID INPUT IN NON-RECOVERY MODE");  // at most 100
}

}  // namespace
