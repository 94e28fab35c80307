// Both programs run in this process without a LOG file, their screen a
// console that takes a given number of lines and then fails, as a pipe
// whose reader has gone: at whichever line the screen fails, the run ends
// with exit code 1 and one line on standard error, which says whether the
// outputs had taken their names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <climits>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/run.hpp"
#include "frame/kvbas1.hpp"
#include "models/parvose8/model_program.hpp"
#include "models/tessarex/model_program.hpp"
#include "program/main_program.hpp"
#include "startup/start_up.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

// Takes its first `lines` lines; every write after them fails.
class LinesConsole : public std::streambuf {
 public:
  explicit LinesConsole(int lines) : left_(lines) {}
  const std::string& taken() const { return taken_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* p, std::streamsize n) override {
    std::streamsize i = 0;
    for (; i < n && left_ > 0; ++i) {
      taken_ += p[i];
      if (p[i] == '\n') --left_;
    }
    if (i < n) errno = EPIPE;
    return i;
  }

 private:
  int left_;
  std::string taken_;
};

struct Outcome {
  int code = -1;
  std::string screen, err;
};

// One run of the program in the current folder with the Command file
// run.cmf, its screen taking `lines` lines.
Outcome run_program(const std::string& program, int lines) {
  LinesConsole console(lines);
  std::ostream out(&console);
  std::ostringstream err;
  std::istringstream in("");
  Outcome o;
  {
    kv::Run run;
    run.out = &out;
    run.err = &err;
    run.in = &in;
    run.mod<kv::KVBAS1>().ARGV = {program, "-cmf", "run.cmf"};
    run.mod<kv::KVPATHSRC>().exe_path = std::string(MK_BIN_DIR) + "/" + program;
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
      kv::QGPROG(run, program == "tessarex" ? kv::tessarex::model_program()
                                            : kv::parvose8::model_program());
    } catch (const kv::RunEnd& e) {
      o.code = e.code;
    }
  }
  o.screen = console.taken();
  o.err = err.str();
  return o;
}

ino_t inode(const fs::path& p) {
  struct stat s {};
  return ::stat(p.c_str(), &s) == 0 ? s.st_ino : 0;
}

// The line on standard error of a screen that failed, before the outputs
// took their names and after.
const std::string kStops =
    " **ERROR during write to standard output: Broken pipe. The run stops with an error.\n";
const std::string kComplete =
    " **ERROR during write to standard output: Broken pipe. The outputs are complete, but not "
    "the screen: the run ends with an error.\n";

// Over the outputs of an earlier run, the screen fails at the line naming
// the earlier file deleted (said through the message engine), at the very
// last line (said as a plain line, which no caller looks at), and at the
// third line, long before the outputs take their names.
TEST(LateConsole, AScreenThatFailsAtAnyLineEndsTheRunWithExitCodeOne) {
  const std::string db = std::string(MK_BIN_DIR) + "/../data/small.har";
  for (const std::string program : {"tessarex", "parvose8"}) {
    SCOPED_TRACE(program);
    const support::Folder folder("mk_late_console");
    ASSERT_FALSE(folder.dir().empty());
    const std::string output = program == "tessarex" ? "nat.har" : "out.har";
    folder.write("run.cmf",
                 program == "tessarex"
                     ? "display file = run.dsp ;\nfile BASEDATA = " + db +
                           " ;\nfile NATACCOUNTS = nat.har ;\nfile TRADEFLOWS = trade.har ;\n"
                           "file DISPOSITION = disp.har ;\nfile STRUCTURE = struct.har ;\n"
                     : "file BASEDATA = " + db + " ;\nfile SAMFILE = out.har ;\n");
    const fs::path back = fs::current_path();
    fs::current_path(folder.dir());
    // Two good runs: the second's screen, over the outputs of the first,
    // names the earlier files it deletes.
    EXPECT_EQ(run_program(program, INT_MAX).code, 0);
    const Outcome good = run_program(program, INT_MAX);
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_EQ(good.err, "");
    const std::vector<std::string> files = folder.files();
    const auto line_of = [&](size_t at) {
      return static_cast<int>(std::count(good.screen.begin(), good.screen.begin() + at, '\n'));
    };
    const size_t deleted = good.screen.find("(Existing file '" + output + "' has been deleted.)");
    ASSERT_NE(deleted, std::string::npos) << good.screen;
    const int last = line_of(good.screen.size()) - 1;
    struct Cut {
      int lines;  // the lines the screen takes
      bool committed;
    };
    for (const Cut c : {Cut{line_of(deleted), true}, Cut{last, true}, Cut{3, false}}) {
      SCOPED_TRACE("screen of " + std::to_string(c.lines) + " lines");
      const ino_t before = inode(output);
      const Outcome o = run_program(program, c.lines);
      EXPECT_EQ(o.code, 1) << o.err;
      EXPECT_EQ(o.err, c.committed ? kComplete : kStops);
      EXPECT_EQ(std::count(o.screen.begin(), o.screen.end(), '\n'), c.lines);
      if (c.committed) {
        // The outputs took their names, and nothing is kept beside them.
        EXPECT_NE(inode(output), before);
        EXPECT_EQ(folder.files(), files);
      } else {
        EXPECT_EQ(inode(output), before);
      }
    }
    fs::current_path(back);
  }
}

}  // namespace
