// Messages to file units and to the LOG file: widths, modes and the
// connection check.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using kv::Status;

// Checks what message routines such as KVTOG, KVTOW and KVTO1 put on the terminal, in a file on a
// unit and on standard error. A test takes a unit from the fixture, sets its width through KVUNIT,
// sends text, then compares take() for the terminal and contents() for the file. Since contents()
// closes the unit, it has to come after the last write to it. The fixture removes its folder with
// all the files in it when the test ends.
struct UnitRun : kvtest::FrameRun {
  std::filesystem::path dir;
  UnitRun() { dir = support::temp_folder("mk_unit_output"); }
  ~UnitRun() { std::filesystem::remove_all(dir); }
  // A new formatted file on a fresh unit.
  int open(const std::string& name) {
    Status st;
    int u = 0;
    kv::KVUNI2(run, "new", u, "TESTUN", st);
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::New;
    EXPECT_EQ(kv::fl_open(run, u, (dir / name).string(), how), 0);
    return u;
  }
  std::string contents(int unit, const std::string& name) {
    // Closing comes first so that lines still held in a buffer are in the file when it is read by
    // its path.
    kv::fl_close(run, unit);
    return support::read_file(dir / name);
  }
};

TEST(UnitOutput, BothWritesTheTerminalAndTheUnitEachAtItsWidth) {
  UnitRun f;
  Status st;
  const int u = f.open("out.txt");
  // KVUNIT takes the unit by reference and may set it, so it gets the copy w and u stays const.
  int w = u;
  kv::KVUNIT(f.run, "w40", w, st);
  // 61 characters: too long for the unit's width of 40, which breaks the line at the blank, but a
  // single line on the terminal.
  const std::string msg = std::string(30, 'a') + " " + std::string(30, 'b');
  kv::KVTOG(f.run, 'b', u, msg, "\\x", "\\x", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(f.take(), " " + msg + "\n");
  EXPECT_EQ(f.contents(u, "out.txt"), std::string(30, 'a') + "\n" + std::string(30, 'b') + "\n");
}

TEST(UnitOutput, UnitDestinationHasNoLeadingBlankAndUsesTheFullWidth) {
  UnitRun f;
  Status st;
  const int u = f.open("out.txt");
  int w = u;
  kv::KVUNIT(f.run, "w10", w, st);
  // With no blank to break at, 13 characters at width 10 split into 10 and 3; the \n in the next
  // text then starts the line holding "end".
  kv::KVTOG(f.run, 'u', u, "0123456789abc", "\\nend", "\\x", " ", " ", " ", 0, 0, 0, 0, st);
  // A text that is nothing but \x still gives a line, holding one blank.
  kv::KVTOG(f.run, 'u', u, "\\x", "\\x", "\\x", " ", " ", " ", 0, 0, 0, 0, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(f.take(), "");
  EXPECT_EQ(f.contents(u, "out.txt"), "0123456789\nabc\nend\n \n");
}

TEST(UnitOutput, LogModesRouteTerminalLines) {
  for (char mode : {'b', 'l'}) {
    UnitRun f;
    Status st;
    const int log = f.open("run.log");
    kv::KVSLOG(f.run, true, log, mode, st);
    kv::KVTO1(f.run, "Reading '%t'", "data.har", 0, st);
    kv::PERET(f.run, "QGSCRS");
    EXPECT_TRUE(st.blank());
    // Lines routed to the log by its mode keep the terminal's leading blank, unlike those sent to
    // a unit with 'u'.
    const std::string lines = " Reading 'data.har'\n   (ERROR RETURN FROM ROUTINE: QGSCRS)\n";
    EXPECT_EQ(f.take(), mode == 'b' ? lines : "");
    EXPECT_EQ(f.contents(log, "run.log"), lines);
  }
}

TEST(UnitOutput, WidthAndConnectionFailures) {
  UnitRun f;
  Status st;
  int u = 0;
  kv::KVUNIT(f.run, "new", u, st);  // no file on it
  kv::KVTOW(f.run, 'f', u, 'a', "line", st);
  EXPECT_EQ(st.trim(), "E-No file connected to unit");
  std::string out = f.take();
  EXPECT_NE(out.find("  [ %% There is no file connected to unit     51]\n"), std::string::npos)
      << out;
  // The trace grows from the inside out: KVFLATUN names itself and the status, then KVTOW adds its
  // own name.
  EXPECT_NE(out.find("   (ERROR RETURN FROM ROUTINE: KVFLATUN)\n   (E-No file connected to unit)\n"
                     "   (ERROR RETURN FROM ROUTINE: KVTOW )\n"),
            std::string::npos)
      << out;

  const int v = f.open("narrow.txt");
  int w = v;
  Status st2;
  kv::KVUNIT(f.run, "w5", w, st2);
  // At width 5 these five characters are refused with 'x' but accepted with 'a' just below, so the
  // limit depends on this argument.
  kv::KVTOW(f.run, 'f', v, 'x', "12345", st2);
  EXPECT_EQ(st2.trim(), "E - Character string too long");
  Status st3;
  kv::KVTOW(f.run, 'f', v, 'a', "12345", st3);
  EXPECT_TRUE(st3.blank());
  w = v;
  kv::KVUNIT(f.run, "w1", w, st3);
  kv::KVTOW(f.run, 'f', v, 'a', "1", st3);
  EXPECT_EQ(st3.trim(), "E - Output line length too short");
  Status st4;
  w = v;
  kv::KVUNIT(f.run, "w0", w, st4);
  kv::KVTOG(f.run, 'u', v, "x", "\\x", "\\x", " ", " ", " ", 0, 0, 0, 0, st4);
  EXPECT_EQ(st4.trim(), "E Output width not positive integer");
  // Of the four writes to v only the accepted one leaves a line; the refused ones leave no part of
  // their text.
  EXPECT_EQ(f.contents(v, "narrow.txt"), "12345\n");
}

TEST(UnitOutput, FailedWritesAreReported) {
  UnitRun f;
  Status st;
  { std::ofstream(f.dir / "in.txt") << "x\n"; }
  int u = 0;
  kv::KVUNI2(f.run, "new", u, "INUN", st);
  kv::FlOpenSpec how;
  how.readonly = true;
  ASSERT_EQ(kv::fl_open(f.run, u, (f.dir / "in.txt").string(), how), 0);
  kv::KVTOW(f.run, 'f', u, 'a', "line", st);
  EXPECT_EQ(st.trim(), "E-WRITE ERROR in KVTOW");
  EXPECT_EQ(f.err.str(),
            "   ** ERROR during write to unit number           51\n"
            "      (IOSTAT value is           22.)\n"
            "      [File is '" +
                (f.dir / "in.txt").string() + "']\n");
  // The terminal gets the longer report, with the name given to KVUNI2 padded to six characters;
  // standard error gets the short one above.
  EXPECT_EQ(f.take(),
            "  \n  ?? Is the disk full?\n   [Unit is INUN  ]\n   [File is '" +
                (f.dir / "in.txt").string() +
                "']\n"
                "  \n %% Nyrol error message is:\n File is open for reading only\n  \n"
                "  \n   (ERROR RETURN FROM ROUTINE: KVTOW )\n   (E-WRITE ERROR in KVTOW)\n");
  // A failed write to standard output.
  Status st2;
  f.out.setstate(std::ios::badbit);
  kv::KVTOW(f.run, 't', 0, 'x', "line", st2);
  EXPECT_EQ(st2.trim(), "E-WRITE ERROR in KVTOW");
}

// A console that takes nothing, each write failing as one on a full disk.
class FullConsole : public std::streambuf {
 protected:
  // No put area is set, so single characters arrive here and strings in xsputn; both must fail and
  // set errno, which supplies the reason reported later.
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
};

// Standard output that failed first under a line whose write is not looked
// at (KVTOWE's) is reported at the write-out of the end of the run with the
// reason of that first failure, once, on standard error.
TEST(UnitOutput, AFailedConsoleIsReportedWithTheReasonOfItsFirstFailure) {
  UnitRun f;
  FullConsole full;
  std::ostream console(&full);
  f.run.out = &console;
  kv::KVTOWE(f.run, 't', 0, 'x', "a line no caller looks at");
  Status st;
  EXPECT_FALSE(kv::write_out_console(f.run, st));
  EXPECT_EQ(st.trim(), "E-WRITE ERROR in KVTOW");
  kv::KVTOW(f.run, 't', 0, 'x', "line", st);
  EXPECT_EQ(f.err.str(),
            " **ERROR during write to standard output: No space left on device. The run stops "
            "with an error.\n");
}

}  // namespace
