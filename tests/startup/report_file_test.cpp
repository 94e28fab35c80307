// The Report file's lines, the messages naming an open file, and the files
// to delete at the end of the run.
#include <gtest/gtest.h>

#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "startup/basic_options.hpp"
#include "startup/end_of_run.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "tests/startup/startup_fixture.hpp"

namespace {

using kv::Status;
using startuptest::kIdLine;
using startuptest::Startup;

// Starts the run as a program would and opens the Report file through the option dialogue, so the
// tests see the lines written from start-up to the stop.
class Report : public Startup {
 protected:
  // Start-up without keys, then the RPT option with the name typed.
  void open_report(const std::string& name, Status& st) {
    args({});
    kv::KVSTRT(run, kIdLine, "2006-2007", false, false, "QGPROG", 34000, st);
    // The name must be waiting as typed input before KVPBOP handles "rpt", since that call asks
    // for it.
    answers(name + "\n");
    bool batch = false, brief = false, sif = false, log = false, templog = true, rpt = false,
         klg = false;
    char sti = 'n';
    kv::FixedStr<70> msg;
    kv::KVPBOP(run, '+', "rpt", batch, brief, sti, sif, log, msg, kIdLine, templog, rpt, klg, st);
    EXPECT_EQ(msg.trim(), "Writing a report file");
    EXPECT_TRUE(rpt);
  }
  int report_unit() { return run.mod<kv::KVRCONM>().KVIRCON[5]; }
};

TEST_F(Report, LinesOfARunEndingWithAnError) {
  Status st;
  open_report("run.rpt", st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  put_text("in.sti", "x\n");
  kv::FlOpenSpec sp;
  sp.readonly = true;
  ASSERT_EQ(kv::fl_open(run, 90, "in.sti", sp), 0);
  // Tells the run that unit 90 is its Stored-input file. The report's STI line takes the name from
  // the file open on that unit, so the open has to come first.
  kv::KVSSTI(run, 'u', 90, st);
  kv::KVSBOP(run, true, false, st);
  kv::KVLFRP(run, st);  // the temporary log is the log
  ASSERT_TRUE(st.blank()) << st.trim();
  // KVSTOP leaves by throwing RunEnd with the exit code: 1 after an error, 0 for the blank message
  // in the next test.
  try {
    kv::KVSTOP(run, "E-Something went wrong");
  } catch (const kv::RunEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  std::string rep = read("run.rpt");
  const std::string exe = run.mod<kv::KVBAS1>().PROGRAMFULLPATHNAME.str();
  const std::string tex(trimmed(kv::Text(exe)));
  // The program's path differs from one build to another, so it is replaced before the comparison.
  // This is done before masking, which could otherwise change part of the path and spoil the
  // search for it.
  rep.replace(rep.find(tex), tex.size(), "<path>");
  EXPECT_EQ(masked(rep),
            "[Result]\n"
            "KVVer Large = 90000\n"
            "PRVer Integer = 34000\n"
            "Compiler identifier = GNUCC\n"
            "Full path name of EXE known = yes\n"
            "Full path name of EXE = <path>\n"
            "Current directory known = yes\n"
            "CurrentDirectory = <dir>\n"
            "Release = 9.0   April 2005>\n"
            "STI file = <dir>/in.sti\n"
            "Log file = <dir>/kvxx1.log\n"
            "Status = error\n"
            "Error = E-Something went wrong\n");
}

TEST_F(Report, StatusOkAndNoReportFile) {
  Status st;
  open_report("ok.rpt", st);
  try {
    kv::KVSTOP(run, " ");
  } catch (const kv::RunEnd& e) {
    EXPECT_EQ(e.code, 0);
  }
  const std::string rep = read("ok.rpt");
  // "Status = ok" and its newline are 12 characters. Being the last of the file, they also show
  // that no Error line follows.
  EXPECT_EQ(rep.substr(rep.size() - 12), "Status = ok\n");

  kv::Run plain;
  kv::kvrcon_defaults(plain);
  Status st2;
  kv::KVFNRP(plain, "Log file", 55, st2);  // no Report file: nothing, no failure
  kv::KVLFRP(plain, st2);
  EXPECT_TRUE(st2.blank());
}

TEST_F(Report, InquireErrorOnlyWithoutEarlierError) {
  Status st;
  open_report("r.rpt", st);
  take();
  // No file is open on unit 200, so its name cannot be found. A blank status receives the error
  // and a message is printed; with an earlier error in the status both calls below print nothing
  // and leave it alone.
  kv::KVFNRP(run, "cvl file", 200, st);
  EXPECT_EQ(st.trim(), "E-INQUIRE ERROR");
  EXPECT_NE(take().find("   ** INQUIRE ERROR on unit number    200."), std::string::npos);
  Status earlier("E-first");
  kv::KVFNRP(run, "cvl file", 200, earlier);
  kv::KVIEFN(run, 0, 200, "Opened", earlier);
  EXPECT_EQ(earlier.trim(), "E-first");
  EXPECT_EQ(take(), "");
}

TEST_F(Startup, FileNamedOnOneOrTwoLines) {
  put_text("short.txt", "");
  // With its suffix the name has 74 characters, too many to share a line with the words before it.
  const std::string longname = std::string(70, 'n') + ".txt";
  put_text(longname, "");
  put_text("comments.txt", "");
  kv::FlOpenSpec sp;
  ASSERT_EQ(kv::fl_open(run, 60, "short.txt", sp), 0);
  ASSERT_EQ(kv::fl_open(run, 61, longname, sp), 0);
  kv::FlOpenSpec w;
  w.status = kv::FlStatus::Replace;
  ASSERT_EQ(kv::fl_open(run, 62, "comments.txt", w), 0);
  Status st;
  kv::KVIEFN(run, 0, 60, "Opened existing file", st);
  EXPECT_EQ(masked(take()), "  \n (Opened existing file '<dir>/short.txt'.)\n");
  kv::KVIEFN(run, 0, 61, "Opened existing file", st);
  // The first 27 characters reach just past the line break after the head, enough to show that the
  // name has moved to a line of its own.
  EXPECT_EQ(masked(take()).substr(0, 27), "  \n (Opened existing file\n ");
  // The second argument picks where the message goes: 0 is the terminal, while unit 62 gets it as
  // comment lines, each text line marked with "!".
  kv::KVIEFN(run, 62, 60, "Data from", st);
  kv::KVIEFN(run, 62, 61, "Data from", st);
  kv::fl_close(run, 62);
  const std::string c = masked(read("comments.txt"));
  EXPECT_EQ(c, "  \n ! (Data from '<dir>/short.txt'.)\n  \n ! (Data from\n ! '<dir>/" + longname +
                   "'.)\n");
  EXPECT_TRUE(st.blank());
}

// A notice of the system's takes one line of up to 78 columns, else the
// head has a line of its own and the name with the tail the next, the tail
// carried on at its blanks, each further line one blank further in than
// the head.
TEST_F(Startup, NoticesTakeOneLineOrWrapAtOneWidth) {
  const std::string logged = "(Output has also been written to log file";
  const std::string marks =
      " takes no marks: files left there by stopped runs are kept, but for the temporary files"
      " of outputs of runs that have ended.)";
  struct Case {
    std::string head, name, tail, out;
  };
  // The names sit on both sides of the limit. In the first case the leading blank, a head of 41,
  // blank and quote, 31 letters, quote and ".)" make exactly 78; one more letter wraps. In the
  // fourth the second line is 3 + 60 + 1 + 14 = 78, and with 61 letters the tail breaks at its
  // last blank.
  const Case cases[] = {
      {logged, std::string(31, 'a'), ".)", " " + logged + " '" + std::string(31, 'a') + "'.)\n"},
      {logged, std::string(32, 'a'), ".)", " " + logged + "\n  '" + std::string(32, 'a') + "'.)\n"},
      {"  (Folder", "/d", marks,
       "   (Folder\n    '/d' takes no marks: files left there by stopped runs are kept, but for\n"
       "    the temporary files of outputs of runs that have ended.)\n"},
      {"(Output file", std::string(60, 'n'), " is complete.)",
       " (Output file\n  '" + std::string(60, 'n') + "' is complete.)\n"},
      {"(Output file", std::string(61, 'n'), " is complete.)",
       " (Output file\n  '" + std::string(61, 'n') + "' is\n  complete.)\n"},
  };
  for (const Case& c : cases) {
    kv::say_notice(run, 0, c.head, c.name, c.tail);
    EXPECT_EQ(take(), c.out) << c.name;
  }
}

TEST_F(Startup, FilesToDelete) {
  Status st;
  bool flag = true;
  int unit = 0;
  kv::FixedStr<512> name("ignored");
  // The first letter of the action is "s" to store or "?" to ask, and the second picks one of two
  // separate entries. Asking for an entry that holds nothing overwrites all three variables with
  // false, -1000 and blanks.
  kv::KVDFRO(run, "?o", flag, unit, name, st);
  EXPECT_FALSE(flag);
  EXPECT_EQ(unit, -1000);
  EXPECT_TRUE(name.is_blank());
  flag = false;
  kv::KVDFRO(run, "so", flag, unit, name, st);
  kv::KVDFRO(run, "?o", flag, unit, name, st);
  EXPECT_FALSE(flag);
  EXPECT_EQ(unit, -1000);
  EXPECT_TRUE(name.is_blank());
  flag = true;
  unit = 57;
  name = "gone.txt";
  kv::KVDFRO(run, "se", flag, unit, name, st);
  // The variables are cleared between storing and asking, so the values checked below can only
  // have come from the run.
  flag = false;
  unit = 0;
  name.blank();
  kv::KVDFRO(run, "?e", flag, unit, name, st);
  EXPECT_TRUE(flag);
  EXPECT_EQ(unit, 57);
  EXPECT_EQ(name.trim(), "gone.txt");
  EXPECT_EQ(run.mod<kv::KVRCONM>().pos(22), 'y');
  EXPECT_TRUE(st.blank());
  // An unknown action sets an error naming it, but only in a status without an earlier one.
  kv::KVDFRO(run, "xx", flag, unit, name, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION xx");
  Status earlier("E-first");
  kv::KVDFRO(run, "xx", flag, unit, name, earlier);
  EXPECT_EQ(earlier.trim(), "E-first");
}

}  // namespace
