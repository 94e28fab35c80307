// TESSAREX run from the build on the medium database where the machine
// refuses it something: too little memory, a terminal that goes away, a
// LOG file that cannot grow. Each run ends through its close-down or
// completes; none ends in a crash report or leaves a scratch file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/sanitizers.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

using hatest::Outcome;

const char* const kOutputs[] = {"nat.har",    "trade.har", "disp.har",
                                "struct.har", "run.dsp",   "run.cvl"};

bool has(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

class Limits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new support::Folder("mk_limits_db");
    database_ = runtest::database("medium", data_->dir());
  }
  static void TearDownTestSuite() {
    delete data_;
    data_ = nullptr;
  }

  // A fresh folder holding the database and the Command file.
  void SetUp() override { fresh(); }
  void fresh() {
    folder_.reset();
    folder_ = std::make_unique<support::Folder>("mk_limits");
    fs::copy_file(database_, folder_->at("base.har"));
    folder_->write("run.cmf", runtest::kTessarexCommands);
  }
  std::string dir() const { return folder_->dir().string(); }
  std::string program() const { return std::string(MK_BIN_DIR) + "/tessarex"; }
  // Runs the shell command in the folder: what it wrote on both streams.
  Outcome in_folder(const std::string& cmd) const {
    return hatest::shell("cd '" + dir() + "' && " + cmd);
  }
  // The run's files that are scratch files (or a leftover of one).
  std::vector<std::string> scratch() const {
    std::vector<std::string> v;
    for (const std::string& f : folder_->files())
      if (f.ends_with(".rdt") || f.ends_with(".exs") || f.ends_with(".el2")) v.push_back(f);
    return v;
  }
  // The outputs' digests (creation times and the folder's name masked).
  std::map<std::string, std::string> digests() const {
    std::map<std::string, std::string> m;
    for (const char* f : kOutputs) m[f] = support::digest(folder_->at(f).string(), dir());
    return m;
  }

  static inline support::Folder* data_ = nullptr;
  static inline fs::path database_;
  std::unique_ptr<support::Folder> folder_;
};

// Under a limit on the address space, at sizes from where the program can
// hardly start to where it completes: every run that starts ends with exit
// code 1 through the error close-down, naming the failed allocation, or
// completes; never a crash report, never a scratch file left.
TEST_F(Limits, TooLittleMemoryEndsThroughTheCloseDown) {
#ifdef KV_ADDRESS_SANITIZER
  GTEST_SKIP() << "an address-sanitizer build cannot run under a limit on the address space";
#else
  int closed_down = 0;
  int completed = 0;
  std::vector<int> sizes;
  for (int kb = 4000; kb <= 16000; kb += 250) sizes.push_back(kb);
  sizes.push_back(200000);
  for (const int kb : sizes) {
    SCOPED_TRACE(kb);
    fresh();
    const Outcome o = in_folder("sh -c 'ulimit -v " + std::to_string(kb) + "; exec \"" + program() +
                                "\" -cmf run.cmf' </dev/null");
    EXPECT_FALSE(has(o.out, "terminate called")) << o.out;
    EXPECT_EQ(scratch(), std::vector<std::string>{});
    if (o.code == 0) {
      EXPECT_TRUE(has(o.out, "(The program has completed without error.)")) << o.out;
      ++completed;
    } else if (o.code == 1) {
      // The close-down, or where it cannot be made, the plain line.
      EXPECT_TRUE(has(o.out, "%% Unable to allocate sufficient memory.")) << o.out;
      if (has(o.out, "(E-Insufficient memory)")) {
        EXPECT_TRUE(has(o.out, "(The program terminated with an error.)")) << o.out;
        ++closed_down;
      }
    } else {
      // Below what the program needs to start at all the system refuses
      // it before it runs: it has written nothing.
      EXPECT_FALSE(has(o.out, "(Opened") || has(o.out, "QORDA")) << o.code << o.out;
    }
  }
  EXPECT_GT(closed_down, 0);
  EXPECT_GT(completed, 0);
#endif
}

// A terminal that goes (a pipe whose reader has read enough, or gone
// before the run began) is not the run's end: the run completes with exit
// code 0, its outputs as in a run with its terminal, its LOG file whole.
TEST_F(Limits, ARunWhoseTerminalGoesCompletes) {
  const Outcome plain = in_folder("'" + program() + "' -cmf run.cmf </dev/null 2>/dev/null");
  ASSERT_EQ(plain.code, 0) << plain.out;
  const auto outputs = digests();
  const std::string log_end = "(The program has completed without error.)";
  ASSERT_TRUE(has(folder_->read("run.log"), log_end));

  // The first 100 characters read, then the pipe closed.
  fresh();
  const Outcome head = in_folder("{ '" + program() +
                                 "' -cmf run.cmf </dev/null; echo $? >code.txt; } | head -c 100");
  EXPECT_EQ(head.out, plain.out.substr(0, 100));
  EXPECT_EQ(folder_->read("code.txt"), "0\n");
  EXPECT_EQ(digests(), outputs);
  EXPECT_TRUE(has(folder_->read("run.log"), log_end));
  EXPECT_EQ(scratch(), std::vector<std::string>{});

  // A pipe without a reader from the start: every write to it fails.
  fresh();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    if (chdir(dir().c_str()) != 0) _exit(126);
    execl(program().c_str(), "tessarex", "-cmf", "run.cmf", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(digests(), outputs);
  EXPECT_TRUE(has(folder_->read("run.log"), log_end));
  EXPECT_EQ(scratch(), std::vector<std::string>{});
}

// A LOG file that the file-size limit stops within its first pages (in
// blocks of 512 bytes): the failed write is reported when it is found, as
// the temporary log is copied into the LOG file or as the LOG's lines are
// written out at a pass, and the run stops there with exit code 1 rather
// than computing on.
TEST_F(Limits, ALogThatCannotBeWrittenStopsTheRun) {
  const struct {
    int blocks;
    const char* status;
  } cases[] = {{4, "(E-Error closing unit)"}, {8, "(E-WRITE ERROR in KVTOW)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    fresh();
    const Outcome o =
        in_folder("sh -c \"ulimit -f " + std::to_string(c.blocks) + "; trap '' XFSZ; exec '" +
                  program() + "' -cmf run.cmf\" </dev/null");
    EXPECT_EQ(o.code, 1) << o.out;
    EXPECT_TRUE(has(o.out, "** ERROR during write to unit number")) << o.out;
    EXPECT_TRUE(has(o.out, "?? Is the disk full?")) << o.out;
    EXPECT_TRUE(has(o.out, "[File is '" + dir() + "/run.log']")) << o.out;
    EXPECT_TRUE(has(o.out, c.status)) << o.out;
    EXPECT_TRUE(has(o.out, "(The program terminated with an error.)")) << o.out;
    // Stopped before the pass that computes the model's tables.
    EXPECT_FALSE(has(o.out, "Beginning the reads, formulas")) << o.out;
    EXPECT_EQ(scratch(), std::vector<std::string>{});
  }
}

}  // namespace
