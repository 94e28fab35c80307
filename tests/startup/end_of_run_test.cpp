// End of the run: completion lines, warning summary, arithmetic summary and
// the exit code.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cfenv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/warning_counter.hpp"
#include "startup/end_of_run.hpp"
#include "startup/report_file.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using kvtest::FrameRun;

// Turns the end of the run into a number a test can compare. KVSTOP ends by throwing kv::RunEnd,
// and its code is handed back here; -1 means that KVSTOP returned normally, which matches neither
// 0 nor 1 and so fails a test that expects either.
int stop(FrameRun& f, kv::Text status) {
  try {
    kv::KVSTOP(f.run, status);
  } catch (const kv::RunEnd& e) {
    return e.code;
  }
  return -1;
}

TEST(EndOfRun, PlainSuccessAndFailure) {
  // The floating-point flags belong to the thread and not to the run, so one left raised by
  // earlier code would be reported by this ending. LeftoverFlagsAreAnErrorOrAWarning shows the
  // effect: extra lines and, by default, exit code 1.
  std::feclearexcept(FE_ALL_EXCEPT);
  {
    FrameRun f;
    EXPECT_EQ(stop(f, " "), 0);
    EXPECT_EQ(f.take(), "  \n  (The program has completed without error.)\n  \n");
    // The run object is still usable after the exception has been caught, and from then on it
    // answers that it is stopping.
    bool stopping = false;
    kv::KVISTP(f.run, stopping);
    EXPECT_TRUE(stopping);
  }
  {
    FrameRun f;
    // A status starting with E gives exit code 1. Its text does not appear on the terminal; the
    // Report file carries it, as a later test shows.
    EXPECT_EQ(stop(f, "E-Read error"), 1);
    EXPECT_EQ(f.take(), "  \n  (The program terminated with an error.)\n  \n");
  }
}

TEST(EndOfRun, WarningStatusIsShownAsTheLastWarning) {
  std::feclearexcept(FE_ALL_EXCEPT);
  FrameRun f;
  kv::KVWRN(f.run, "in", 2);
  // This setting brings in the line about the Information file, which is absent from the otherwise
  // similar summary in ArithmeticProblemSummary.
  f.run.mod<kv::KVRCONM>().set(2, 'T');
  // The W status supplies the text after "The last was:" without its W- prefix. It adds nothing to
  // the count, which stays at the 2 given to KVWRN.
  EXPECT_EQ(stop(f, "W-Have been duplicate headers"), 0);
  EXPECT_EQ(f.take(),
            "  \n"
            "  (The program has completed without error.)\n"
            "  (There were         2 warnings.)\n"
            "  (If you have a LOG file, search for '%%W' to see them.)\n"
            "  (Alternatively, search the Information file for '%%W'.)\n"
            "  (The last was:\n"
            "   'Have been duplicate headers')\n"
            "  \n");
}

TEST(EndOfRun, ArithmeticProblemSummary) {
  struct Case {
    int n;
    std::string lines;
  };
  // The spacing is part of the expected text: 3 and 25 end a field of four columns after one
  // blank, 12345 a field of nine. The line about the first 20 appears for 25 and 12345 but not for
  // 3.
  const Case cases[] = {
      {3,
       "  %%WARNING. There have been    3 arithmetic problems.\n"
       "  Search for \"arithmetic problem\" in your LOG file to see them.\n"},
      {25,
       "  %%WARNING. There have been   25 arithmetic problems.\n"
       "  Search for \"arithmetic problem\" in your LOG file\n"
       "   to see the first    20 of these.\n"},
      {12345,
       "  %%WARNING. There have been     12345 arithmetic problems.\n"
       "  Search for \"arithmetic problem\" in your LOG file\n"
       "   to see the first    20 of these.\n"},
  };
  for (const Case& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    FrameRun f;
    f.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL = false;
    // The count is set directly and no flag is raised, so the summary tested here comes from the
    // counter alone.
    f.run.mod<kv::KVBAS1>().NUMBERARITHMETICPROBLEMSFOUND = c.n;
    EXPECT_EQ(stop(f, " "), 0);
    // However many problems there were, they add a single warning: 3, 25 and 12345 all lead to "1
    // warnings".
    EXPECT_EQ(f.take(), "  \n" + c.lines +
                            "  \n  (The program has completed without error.)\n"
                            "  (There were         1 warnings.)\n"
                            "  (If you have a LOG file, search for '%%W' to see them.)\n"
                            "  (The last was:\n"
                            "   'Have been arithmetic problems')\n  \n");
  }
}

TEST(EndOfRun, LeftoverFlagsAreAnErrorOrAWarning) {
  // Volatile operands force the divisions to be done at run time. With plain constants the
  // compiler could fold them, and no flag would be raised.
  volatile float zero = 0.0f;
  volatile float sink = 0.0f;
  {
    FrameRun f;
    // Cleared after the run is built and right before the division, so that division by zero is
    // the one problem left to report.
    std::feclearexcept(FE_ALL_EXCEPT);
    sink = 1.0f / zero;
    EXPECT_EQ(stop(f, " "), 1);
    EXPECT_EQ(f.take(),
              " %% Have encountered the arithmetic problem:\n"
              "  division by zero\n"
              "  \n  (The program terminated with an error.)\n  \n");
  }
  {
    FrameRun f;
    f.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL = false;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Zero over zero raises the invalid flag and not the division-by-zero flag. With the fatal
    // switch off the same kind of leftover becomes a warning with exit code 0, and no warning
    // count line follows it.
    sink = zero / zero;
    EXPECT_EQ(stop(f, " "), 0);
    EXPECT_EQ(f.take(),
              " %%WARNING. Have encountered the arithmetic problem:\n"
              "  invalid operation\n"
              "  \n  (The program has completed without error.)\n  \n");
  }
  (void)sink;
}

// A run with a LOG file and a Report file in a temporary directory.
struct FileRun : FrameRun {
  std::filesystem::path dir;
  int log = 0, rpt = 0;
  FileRun() {
    dir = support::temp_folder("mk_end_of_run");
    log = open("run.log");
    rpt = open("run.rpt");
    kv::Status st;
    // With 'b' the closing lines reach both the LOG and the terminal;
    // LogOnlyModeShowsClosingLinesUnlessSilent switches the same LOG to 'l' later. Both units have
    // to be open before they are registered here.
    kv::KVSLOG(run, true, log, 'b', st);
    kv::KVSRPT(run, true, rpt, st);
  }
  // Removes the folder while the FrameRun base still exists, since a derived destructor runs
  // first. A test must therefore read its files before the FileRun goes out of scope.
  ~FileRun() { std::filesystem::remove_all(dir); }
  int open(const std::string& name) {
    kv::Status st;
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::New;
    // EXPECT_EQ because a gtest ASSERT needs a function returning void. After a failed open the
    // unit is still returned and the test goes on.
    EXPECT_EQ(kv::fl_open(run, u, (dir / name).string(), how), 0);
    return u;
  }
  std::string file(const std::string& name) { return support::read_file(dir / name); }
};

TEST(EndOfRun, LogAndReportFilesAreFinishedAndClosed) {
  std::feclearexcept(FE_ALL_EXCEPT);
  {
    FileRun f;
    EXPECT_EQ(stop(f, " "), 0);
    EXPECT_FALSE(kv::fl_connected(f.run, f.log));
    EXPECT_FALSE(kv::fl_connected(f.run, f.rpt));
    const std::string log = f.file("run.log");
    // rfind with start 0 can match at the very beginning only, so this is a prefix test. Whatever
    // follows "This run ended" is left uncompared.
    EXPECT_EQ(
        log.rfind("  \n  (The program has completed without error.)\n  \n  \n  This run ended", 0),
        0u)
        << log;
    EXPECT_EQ(f.file("run.rpt"), "Status = ok\n");
    // After the log was turned off the screen still saw the closing lines.
    EXPECT_NE(f.take().find("(The program has completed without error.)"), std::string::npos);
  }
  {
    FileRun f;
    EXPECT_EQ(stop(f, "E-Read error"), 1);
    // The Report file keeps the whole status, E- prefix included.
    EXPECT_EQ(f.file("run.rpt"), "Status = error\nError = E-Read error\n");
  }
}

// Outputs renamed over earlier files without their guardian, which could
// not be started (no process left to the user; no descriptor left for its
// link): the LOG and the terminal say so once, and why.
TEST(EndOfRun, OutputsRenamedUnguardedAreSaidOnce) {
  struct Case {
    const char* call;
    int err;
  };
  for (const Case& c : {Case{"posix_spawn", EAGAIN}, Case{"pipe", EMFILE}}) {
    SCOPED_TRACE(c.call);
    const std::string call = c.call;
    std::feclearexcept(FE_ALL_EXCEPT);
    FileRun f;
    kv::FlSys& sys = f.run.mod<kv::KVFLAY>().sys;
    if (call != "pipe")
      sys.spawn = [](void*, pid_t*, const char*, char* const*, const int*, size_t) {
        // The two failures are reported in different ways: posix_spawn returns the error number
        // itself, while pipe returns -1 and leaves the number in errno. Both must end up as the
        // same kind of message.
        return EAGAIN;
      };
    if (call == "pipe")
      sys.pipe = [](void*, int*, size_t) -> long {
        errno = EMFILE;
        return -1;
      };
    kv::FlOpenSpec how{kv::FlStatus::New};
    // Staging lets a New open succeed although the file already exists; the earlier file is
    // replaced by a rename.
    how.staged = true;
    // Two outputs, because with one a message repeated per rename would go unnoticed.
    for (const char* n : {"a.har", "b.har"}) {
      std::ofstream(f.dir / n) << "earlier\n";
      kv::Status st;
      int u = 0;
      kv::KVUNIT(f.run, "new", u, st);
      ASSERT_EQ(kv::fl_open(f.run, u, (f.dir / n).string(), how), 0);
      kv::fl_close(f.run, u);
    }
    EXPECT_EQ(stop(f, " "), 0);
    const std::string said = " (Outputs renamed without their guardian, which did not start:\n  " +
                             std::string(c.call) + ": " + std::strerror(c.err) + ".)\n";
    for (const std::string& text : {f.take(), f.file("run.log")}) {
      const size_t at = text.find(said);
      EXPECT_NE(at, std::string::npos) << text;
      // Searching again from one past the first hit proves that the text occurs once.
      EXPECT_EQ(text.find(said, at + 1), std::string::npos) << text;
    }
    // Nothing was written to the units, so an empty file shows that "earlier" was replaced even
    // without the guardian.
    EXPECT_TRUE(std::filesystem::is_empty(f.dir / "a.har"));
    EXPECT_TRUE(std::filesystem::is_empty(f.dir / "b.har"));
  }
}

TEST(EndOfRun, LogOnlyModeShowsClosingLinesUnlessSilent) {
  std::feclearexcept(FE_ALL_EXCEPT);
  for (bool silent : {false, true}) {
    FileRun f;
    kv::Status st;
    kv::KVSLOG(f.run, true, f.log, 'l', st);
    kv::KVSSIL(f.run, silent, st);
    EXPECT_EQ(stop(f, " "), 0);
    const std::string out = f.take();
    EXPECT_EQ(out.find("(The program has completed without error.)") != std::string::npos, !silent)
        << out;
    EXPECT_NE(f.file("run.log").find("  (The program has completed without error.)\n"),
              std::string::npos);
  }
}

TEST(EndOfRun, FileNamedForDeletionByTheOutcome) {
  std::feclearexcept(FE_ALL_EXCEPT);
  for (bool fail : {false, true}) {
    FileRun f;
    kv::Status st;
    // Both units are still connected when the run ends, so the ending has to deal with open files.
    int uok = f.open("ok.tmp"), uerr = f.open("err.tmp");
    bool on = true;
    std::string nok = (f.dir / "ok.tmp").string(), nerr = (f.dir / "err.tmp").string();
    // "so" names the file to delete after success and "se" the one to delete after an error. A
    // good run removes ok.tmp and keeps err.tmp; a failed run does the reverse.
    kv::KVDFRO(f.run, "so", on, uok, nok, st);
    kv::KVDFRO(f.run, "se", on, uerr, nerr, st);
    ASSERT_TRUE(st.blank());
    EXPECT_EQ(stop(f, fail ? "E-Failed" : " "), fail ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(f.dir / "ok.tmp"), fail);
    EXPECT_EQ(std::filesystem::exists(f.dir / "err.tmp"), !fail);
    const std::string out = f.take();
    const std::string lines =
        fail
            ? "  \n (Ran with error so deleting specified file)\n (Specified file is " + nerr + "\n"
            : "  \n (Ran ok so deleting specified file)\n (Specified file is " + nok + "\n";
    EXPECT_NE(out.find(lines), std::string::npos) << out;
  }
}

}  // namespace
