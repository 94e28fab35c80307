// Runs whose files meet a full disk.
#include "tests/core/disk_faults.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "models/parvose8/model_program.hpp"
#include "models/tessarex/model_program.hpp"
#include "tests/program/program_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

using kv::Status;
using progtest::Captured;

std::string text_of(const std::string& name) { return support::read_file(name); }

void talk(kv::Run& run, Status& st) {
  for (int i = 0; i < 3 && !st.error(); ++i) kv::KVTO(run, " A line of the statements.", st);
}

bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

constexpr const char* kDone = " (The program has completed without error.)\n";
constexpr const char* kFailed = " (The program terminated with an error.)\n";

// A run with a LOG file named in the Command file, on the disk d.
struct LogRun {
  Captured c;
  faults::Disk disk{c.run, "run.log"};
  int code = -1;
  std::string log;
  explicit LogRun(int64_t limit, bool interrupt = false, size_t chunk = 0,
                  const char* earlier = nullptr) {
    if (earlier) std::ofstream("run.log") << earlier;
    std::ofstream("x.cmf") << "log file = run.log ;\n";
    c.run.mod<kv::KVBAS1>().ARGV = {"test", "-cmf", "x.cmf"};
    disk.limit = limit;
    disk.interrupt = interrupt;
    disk.chunk = chunk;
    code = c.go(kv::ModelProgram{"TEST", "<TEST>", {talk}});
    log = text_of("run.log");
  }
  // The LOG without what differs between runs: the folder and the times.
  std::string steady() const {
    std::string r;
    size_t at = 0;
    const std::string d = c.dir.string();
    while (at < log.size()) {
      size_t e = log.find('\n', at);
      e = e == std::string::npos ? log.size() : e + 1;
      std::string line = log.substr(at, e - at);
      if (const size_t k = line.find(d); k != std::string::npos) line.replace(k, d.size(), "<dir>");
      if (!has(line, "created at") && !has(line, "This run ended")) r += line;
      at = e;
    }
    return r;
  }
};

TEST(DiskFaults, LogFileOnAFullDiskEndsTheRunWithAnError) {
  const LogRun good(-1);
  ASSERT_EQ(good.code, 0);
  // The closing lines: a blank line and the completion line.
  const size_t closing = good.log.find(std::string("  \n ") + kDone);
  ASSERT_NE(closing, std::string::npos);
  // A LOG full before the pass begins stops the run there, as a line that
  // cannot be written; one full only at its closing lines, at its close.
  const struct {
    int64_t limit;
    const char* trace;
  } cases[] = {
      {200, "   (ERROR RETURN FROM ROUTINE: KVTOW )\n   (E-WRITE ERROR in KVTOW)\n"},
      {static_cast<int64_t>(closing) - 1,
       "   (ERROR RETURN FROM ROUTINE: KVSTOP)\n   (E-WRITE ERROR)\n"},
  };
  for (const auto& [limit, trace] : cases) {
    SCOPED_TRACE("room for " + std::to_string(limit) + " bytes");
    const LogRun r(limit);
    EXPECT_EQ(r.code, 1);
    const std::string out = r.c.out.str();
    // The line naming the unit goes to the error output, whose last line
    // names the LOG, not only its unit.
    const std::string err = r.c.err.str();
    EXPECT_TRUE(has(err, "  ** ERROR during write to unit number ")) << err;
    EXPECT_TRUE(err.ends_with("\n      [File is '" + (r.c.dir / "run.log").string() + "']\n"))
        << err;
    EXPECT_TRUE(has(out, " No space left on device\n")) << out;
    EXPECT_TRUE(has(out, trace)) << out;
    EXPECT_TRUE(has(out, kFailed)) << out;
    EXPECT_FALSE(has(out, kDone)) << out;
    // The LOG holds what fitted, and no end of a run.
    EXPECT_LE(r.log.size(), static_cast<size_t>(limit));
    EXPECT_EQ(r.steady(), good.steady().substr(0, r.steady().size()));
    EXPECT_FALSE(has(r.log, "This run ended"));
  }
  // No room at all: the LOG file cannot be made.
  const LogRun none(0);
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(has(none.c.out.str(), "   (E-Unable to open log file)\n")) << none.c.out.str();
  EXPECT_TRUE(none.log.empty());
}

TEST(DiskFaults, NoRoomForTheEndOfTheLogFileIsReportedBeforeTheCompletionLine) {
  const LogRun good(-1);
  ASSERT_EQ(good.code, 0);
  const size_t closing = good.log.find(std::string("  \n ") + kDone);
  ASSERT_NE(closing, std::string::npos);
  for (const size_t limit : {closing + 1, closing + 10, good.log.size() - 1}) {
    SCOPED_TRACE("room for " + std::to_string(limit) + " bytes");
    const LogRun r(static_cast<int64_t>(limit));
    EXPECT_EQ(r.code, 1);
    const std::string out = r.c.out.str();
    const size_t error = out.find(" No space left on device\n");
    EXPECT_NE(error, std::string::npos) << out;
    EXPECT_TRUE(has(out, "   [File is '" + (r.c.dir / "run.log").string() + "']\n")) << out;
    EXPECT_LT(error, out.find(kFailed)) << out;
    EXPECT_FALSE(has(out, kDone)) << out;
    // The LOG is cut back to what it held before its end: no completion
    // line, no end of a run.
    EXPECT_EQ(r.steady(), good.steady().substr(0, r.steady().size()));
    EXPECT_LE(r.log.size(), closing);
    EXPECT_FALSE(has(r.log, "This run ended"));
  }
}

// A LOG written beside an earlier one of its name that meets a full disk:
// the report names the file that failed and the name it was to take; the
// earlier LOG is left whole.
TEST(DiskFaults, AFullDiskUnderALogBesideAnEarlierOneNamesTheFileThatFailed) {
  const LogRun r(200, false, 0, "An earlier LOG.\n");
  EXPECT_EQ(r.code, 1);
  const std::string out = r.c.out.str(), d = r.c.dir.string();
  EXPECT_TRUE(std::regex_search(
      out, std::regex("\n   \\[File is '" + d +
                      "/part-[0-9]+-[0-9]+-run\\.log'\\]\n   \\[It was to take the name '" + d +
                      "/run\\.log'\\]\n")))
      << out;
  EXPECT_EQ(r.log, "An earlier LOG.\n");
}

TEST(DiskFaults, InterruptedCallsAndShortWritesDoNotChangeTheLogFile) {
  const LogRun good(-1);
  const LogRun r(-1, true, 5);
  EXPECT_GT(r.disk.interrupted, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(has(r.c.out.str(), kDone));
  EXPECT_EQ(r.steady(), good.steady());
  EXPECT_TRUE(has(r.log, "This run ended"));
}

TEST(DiskFaults, ReportFileOnAFullDiskIsNotLeftSayingAllWentWell) {
  Captured c;
  c.in.str("rpt\nrep.txt\n\n");  // the Report file chosen on the options screen
  faults::Disk disk(c.run, "rep.txt");
  disk.limit = 20;
  EXPECT_EQ(c.go(kv::ModelProgram{"TEST", "<TEST>", {talk}}), 1);
  const std::string out = c.out.str();
  EXPECT_TRUE(has(out, " No space left on device\n")) << out;
  EXPECT_TRUE(has(out, kFailed)) << out;
  EXPECT_EQ(text_of("rep.txt"), "[Result]\nKVVer Large");
}

// The files users keep, written by the programs themselves (run here, on
// the build's small database) on a disk that misbehaves for one of them.
struct Kept {
  const char* program;
  const char* file;
  const char* commands;
};

const char* const kParvose8Commands =
    "log file = run.log;\n"
    "file BASEDATA = base.har;\n"
    "file SAMFILE = sam.har;\n"
    "CVL file = run;\n";
const char* const kTessarexCommands =
    "log file = run.log;\n"
    "file BASEDATA = base.har;\n"
    "file NATACCOUNTS = nat.har;\n"
    "file TRADEFLOWS = trade.har;\n"
    "file DISPOSITION = disp.har;\n"
    "file STRUCTURE = struct.har;\n"
    "display file = run.dis;\n"
    "CVL file = run;\n"
    "xfile (new,text) MAPT \"map.txt\";\n"
    "xwrite COMMCOM to file MAPT;\n"
    "xwrite (BY_ELEMENTS) COMMCOM to file MAPT;\n"
    "xdisplay COMMCOM;\n";

const Kept kKept[] = {
    {"parvose8", "sam.har", kParvose8Commands},  {"parvose8", "run.cvl", kParvose8Commands},
    {"tessarex", "nat.har", kTessarexCommands},  {"tessarex", "trade.har", kTessarexCommands},
    {"tessarex", "disp.har", kTessarexCommands}, {"tessarex", "struct.har", kTessarexCommands},
    {"tessarex", "run.dis", kTessarexCommands},  {"tessarex", "run.cvl", kTessarexCommands},
    {"tessarex", "map.txt", kTessarexCommands},
};

// A folder holding the database as base.har, in which the programs run
// in-process, each run with a disk of its own.
class KeptFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir, back;
  void SetUp() override {
    dir = support::temp_folder("mk_kept_files");
    back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::copy_file(std::filesystem::path(MK_BIN_DIR) / ".." / "data" / "small.har",
                               dir / "base.har");
  }
  void TearDown() override {
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
  }
  struct Outcome {
    int code = -1;
    std::string out;
    int full = 0;         // writes refused for want of room
    int interrupted = 0;  // calls interrupted
  };
  // Runs the program with the Command file; the file named target has room
  // for limit bytes (-1: any), moves chunk bytes a write at most (0: all)
  // and has every other call interrupted when asked.
  Outcome go(const Kept& k, const std::string& target, int64_t limit, size_t chunk = 0,
             bool interrupt = false) {
    std::ofstream("run.cmf") << k.commands;
    progtest::CmfRun p(k.program, "run.cmf", std::string(MK_BIN_DIR) + "/" + k.program);
    const kv::ModelProgram& m = std::string(k.program) == "parvose8"
                                    ? kv::parvose8::model_program()
                                    : kv::tessarex::model_program();
    Outcome r;
    {
      faults::Disk disk(p.run, target);
      disk.limit = limit;
      disk.chunk = chunk;
      disk.interrupt = interrupt;
      r.code = p.go(m);
      r.full = disk.full;
      r.interrupted = disk.interrupted;
    }
    r.out = p.out.str();
    return r;
  }
  // The file's bytes, its creation times masked.
  static std::string unstamped(const std::string& name) {
    static const std::regex stamp(
        "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] on [0-9][0-9]-[A-Z][A-Z][A-Z]-[0-9]+");
    return std::regex_replace(text_of(name), stamp, "hh:mm:ss on dd-MMM-yyyy");
  }
  // Files in the folder whose names end in name but are not it: an output
  // kept under a temporary name of its own.
  std::vector<std::string> beside(const std::string& name) const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string f = e.path().filename().string();
      if (f != name && f.size() > name.size() &&
          f.compare(f.size() - name.size(), name.size(), name) == 0)
        v.push_back(f);
    }
    return v;
  }
};

// A full disk at k bytes of the file: the run ends with exit code 1 and
// the error, never the completion line, and the file does not read back
// whole under its name: the earlier file of the name is as it was.
TEST_F(KeptFiles, AFullDiskEndsTheRunAndNoKeptFileReadsBackWhole) {
  for (const Kept& k : kKept) {
    const std::string key = std::string(k.program) + " " + k.file;
    std::filesystem::remove(k.file);
    const Outcome whole = go(k, "none", -1);
    ASSERT_EQ(whole.code, 0) << whole.out;
    const std::string bytes = text_of(k.file);
    ASSERT_GT(bytes.size(), 2u) << key;
    const auto size = static_cast<int64_t>(bytes.size());
    for (const int64_t limit : {int64_t{0}, size / 2, size - 1}) {
      SCOPED_TRACE(key + " with room for " + std::to_string(limit) + " bytes");
      for (const std::string& f : beside(k.file)) std::filesystem::remove(f);
      const std::string earlier = "An earlier " + std::string(k.file) + ".\n";
      std::ofstream(k.file) << earlier;
      const Outcome r = go(k, k.file, limit);
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_GT(r.full, 0);
      // No room at all: the file cannot be made.
      EXPECT_TRUE(has(r.out, limit > 0 ? "No space left on device" : "UNABLE TO OPEN NEW FILE"))
          << r.out;
      EXPECT_TRUE(has(r.out, kFailed)) << r.out;
      EXPECT_FALSE(has(r.out, "completed without error")) << r.out;
      const std::string now = text_of(k.file);
      EXPECT_NE(now, bytes);
      // The run's own part is under a name of its own, if it could be made
      // at all: the earlier file of the name is as it was.
      EXPECT_EQ(now, earlier);
      // Each retained file is named once, by the name it is kept under.
      const std::string o = std::regex_replace(r.out, std::regex("\n  ?'"), " '");
      const std::regex kept("Retained \\(possibly incomplete\\) file '([^']*)'");
      std::vector<std::string> named;
      for (std::sregex_iterator it(o.begin(), o.end(), kept), end; it != end; ++it)
        named.push_back((*it)[1].str());
      for (const std::string& n : named) {
        EXPECT_EQ(std::count(named.begin(), named.end(), n), 1) << n << o;
        EXPECT_NE(std::filesystem::path(n).filename().string(), k.file) << o;
        EXPECT_TRUE(std::filesystem::exists(n)) << n;
      }
    }
  }
}

// Short writes and interrupted calls are retried by the file layer: the
// run completes and every file is whole.
TEST_F(KeptFiles, ShortWritesAndInterruptedCallsLeaveEveryFileWhole) {
  for (const char* program : {"parvose8", "tessarex"}) {
    std::vector<const Kept*> files;
    for (const Kept& k : kKept)
      if (std::string(k.program) == program) files.push_back(&k);
    const Outcome whole = go(*files[0], "none", -1);
    ASSERT_EQ(whole.code, 0) << whole.out;
    std::map<std::string, std::string> good;
    for (const Kept* k : files) good[k->file] = unstamped(k->file);
    for (const Kept* k : files) {
      for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(std::string(program) + " " + k->file +
                     (interrupt ? ", calls interrupted" : ", short writes"));
        const Outcome r = go(*k, k->file, -1, interrupt ? 0 : 7, interrupt);
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(has(r.out, kDone)) << r.out;
        if (interrupt) {
          EXPECT_GT(r.interrupted, 0);
        }
        for (const auto& [f, bytes] : good) EXPECT_EQ(unstamped(f), bytes) << f;
        EXPECT_TRUE(beside(k->file).empty());
      }
    }
  }
}

}  // namespace
