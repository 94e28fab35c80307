// makedb stopped while it writes a database: SIGINT, SIGTERM and SIGHUP
// each remove the file it was writing under its temporary name, and end it
// as the signal would; a file of the name made before stays as it was,
// also where the tests' own process ignores the signals. The runs stop
// themselves at the moment meant (MAKEDB_STOP_BEFORE), so that the test
// holds however fast the machine goes.
// A FIFO is written directly, and a stop ends its wait for a reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/sanitizers.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process_waits.hpp"

namespace {

TEST(MakedbStop, AStopSignalWhileWritingLeavesNoFile) {
#ifdef KV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the full size takes minutes to make in a sanitizer build";
#endif
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  const size_t n = std::size(signals);
  std::vector<std::unique_ptr<support::Folder>> folders;
  std::vector<pid_t> runs;
  // The three at once: most of a run is the making of the data, before
  // anything is written. Each stops itself before its second array, its
  // file part written; what it says goes to said.txt beside it.
  for (size_t i = 0; i < n; ++i) {
    folders.push_back(std::make_unique<support::Folder>("mk_makedb_stop"));
    const support::Folder& f = *folders.back();
    f.write("full.har", "an earlier file\n");
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(f.dir().c_str()) != 0) _exit(126);
      support::default_stop_signals();
      setenv("MAKEDB_STOP_BEFORE", "FDAG", 1);
      const int said = open("said.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(said, 1);
      dup2(said, 2);
      const std::string makedb = std::string(MK_BIN_DIR) + "/makedb";
      execl(makedb.c_str(), "makedb", "full", "full.har", static_cast<char*>(nullptr));
      _exit(127);
    }
    runs.push_back(pid);
  }
  const std::vector<std::string> skip = {"said.txt"};
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(signals[i]);
    const support::Folder& f = *folders[i];
    int status = 0;
    // Stopped while it writes, its file there under its temporary name;
    // then sent its signal and let go on.
    if (support::stops_in_time(runs[i], status)) {
      EXPECT_NE(f.files(skip), std::vector<std::string>{"full.har"});
      kill(runs[i], signals[i]);
      kill(runs[i], SIGCONT);
      EXPECT_TRUE(support::ends_in_time(runs[i], status)) << f.read("said.txt");
    } else {
      ADD_FAILURE() << "makedb did not stop while it wrote (status " << status << "):\n"
                    << f.read("said.txt");
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signals[i]) << status << "\n"
                                                                       << f.read("said.txt");
    EXPECT_EQ(f.files(skip), std::vector<std::string>{"full.har"});
    EXPECT_EQ(f.read("full.har"), "an earlier file\n");
  }
}

// The test above started by a parent that ignores SIGINT and SIGHUP (as
// nohup and a shell's background job leave it) and blocks SIGTERM: the runs
// of makedb it stops start with the dispositions it means all the same.
TEST(MakedbStop, TheStopTestHoldsUnderAParentThatIgnoresTheSignals) {
#ifdef KV_ADDRESS_SANITIZER
  GTEST_SKIP() << "the full size takes minutes to make in a sanitizer build";
#endif
  const support::Folder f("mk_makedb_ignored");
  const std::string said = f.at("said.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    execl("/proc/self/exe", "test_tools",
          "--gtest_filter=MakedbStop.AStopSignalWhileWritingLeavesNoFile",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  EXPECT_TRUE(support::ends_in_time(pid, status)) << f.read("said.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n"
                                                             << f.read("said.txt");
}

// A FIFO named as the output is written as the stream it is: its reader
// gets the file makedb writes to a regular one, and makedb exits 0; with no
// reader, a stop signal ends its wait, as the signal would, leaving the
// FIFO as it was.
TEST(MakedbStop, AFifoIsWrittenDirectlyAndItsWaitEndsAtAStop) {
  const support::Folder f("mk_makedb_fifo");
  const std::string makedb = std::string(MK_BIN_DIR) + "/makedb";
  ASSERT_EQ(mkfifo(f.at("out.har").c_str(), 0644), 0);
  const support::Outcome o =
      support::run_command("cd '" + f.dir().string() + "' && { " + support::timeout_prefix() +
                           "cat out.har >got.har & '" + makedb + "' small out.har && '" + makedb +
                           "' small plain.har; s=$?; wait; exit $s; } 2>&1");
  EXPECT_EQ(o.code, 0) << o.out;
  EXPECT_EQ(f.read("got.har"), f.read("plain.har"));
  EXPECT_FALSE(f.read("plain.har").empty());
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(f.dir().c_str()) != 0) _exit(126);
    support::default_stop_signals();
    freopen("/dev/null", "w", stdout);
    execl(makedb.c_str(), "makedb", "small", "out.har", static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_TRUE(support::waits_in_poll(pid)) << "makedb never waited for a reader";
  kill(pid, SIGTERM);
  int status = 0;
  if (!support::ends_in_time(pid, status)) ADD_FAILURE() << "makedb still waited";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(f.files(), (std::vector<std::string>{"got.har", "out.har", "plain.har"}));
  struct stat sb {};
  ASSERT_EQ(lstat(f.at("out.har").c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

}  // namespace
