// Runs whose files meet a full disk.
#include "tests/core/disk_faults.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "frame/messages.hpp"
#include "tests/program/program_fixture.hpp"

namespace {

using kv::Status;
using progtest::Captured;

std::string text_of(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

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
  explicit LogRun(int64_t limit, bool interrupt = false, size_t chunk = 0) {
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
  for (const int64_t limit : {int64_t{200}, static_cast<int64_t>(closing) - 1}) {
    SCOPED_TRACE("room for " + std::to_string(limit) + " bytes");
    const LogRun r(limit);
    EXPECT_EQ(r.code, 1);
    const std::string out = r.c.out.str();
    EXPECT_TRUE(has(out, "  ** ERROR during write to unit number ")) << out;
    EXPECT_TRUE(has(out, " No space left on device\n")) << out;
    EXPECT_TRUE(has(out, "   (ERROR RETURN FROM ROUTINE: KVSTOP)\n   (E-WRITE ERROR)\n")) << out;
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

}  // namespace
