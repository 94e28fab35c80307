// The guardian of a commit's renames, started by its run at each commit
// (the run's program again, as posix_spawn starts a process): holding
// none of the run's memory, in a process group of its own, holding none of its descriptors but its
// pipe and the held folder, it puts back the renames of a run that dies inside its loop, in the
// folder wherever it was moved, and touches nothing of a loop the run let go, over the run's
// several commits.
#include "core/commit_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/kcmp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "core/file_layer.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process_waits.hpp"

namespace {

namespace fs = std::filesystem;

// A run's commit of two outputs over earlier files in the folder sub of
// f, each earlier file kept by a second name, as the file layer prepares
// it: the folder held, the names reached through it.
struct Commit {
  std::vector<std::string> temp, name, aside;
  std::vector<kv::GuardRename> plan;
  int dir = -1;
  Commit(const support::Folder& f, const std::string& sub, const std::string& tag) {
    dir = ::open(f.at(sub).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const char* n : {"a", "b"}) {
      name.push_back(f.at(sub + "/" + n).string());
      temp.push_back(f.at(sub + "/part-" + tag + "-" + n).string());
      aside.push_back(f.at(sub + "/aside-" + tag + "-" + n).string());
      f.write(sub + "/part-" + tag + "-" + n, tag + " new " + n);
      if (::link(name.back().c_str(), aside.back().c_str()) != 0) std::perror("link");
    }
    for (size_t i = 0; i < name.size(); ++i) {
      struct ::stat sb {};
      ::stat(temp[i].c_str(), &sb);
      kv::GuardRename r;
      r.dir = dir;
      r.temp = temp[i].c_str();
      r.name = name[i].c_str();
      r.aside = aside[i].c_str();
      r.dev = sb.st_dev;
      r.ino = sb.st_ino;
      plan.push_back(r);
    }
  }
  // Rename i, through the folder held.
  bool rename(size_t i) const {
    return ::renameat(dir, fs::path(temp[i]).filename().c_str(), dir,
                      fs::path(name[i]).filename().c_str()) == 0;
  }
};

// How the guardian's program is named: by the system's name of the run's
// own, or as read from it under valgrind's tools (seen from what they
// preload).
enum class Made { Spawned, UnderAChecker };

// How the run ends: inside its last loop, after its first rename, or once
// its last loop is let go.
enum class Death { InsideLoop, AfterLetGo };

// What the test sees of the run's guardian while the run is stopped.
struct Outcome {
  bool stopped = false, guardian_ended = false;
  size_t guardians = 0;     // the run's children then
  size_t guardian_fds = 0;  // the descriptors the live one holds
  bool own_group = false;
  int shares_memory = -1;  // 1 it shares the run's memory, 0 not, -1 the system does not say
};

// A run, a child of the test's, that makes `commits` commits of the two
// outputs in the folder "out" (each but the last let go), a guardian for
// each, and dies as told in the last, stopping itself first so that its
// guardian is found among its children; meanwhile runs while it is
// stopped (a move of the folder). Every guardian is waited for (the test
// takes in the run's orphans).
Outcome run_and_kill(const support::Folder& f, int commits, Death death,
                     const std::function<void()>& meanwhile, Made made) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t run = ::fork();
  if (run == 0) {
    kv::FlSys sys = kv::fl_system_calls();
    if (made == Made::UnderAChecker)
      ::setenv("LD_PRELOAD", "/usr/libexec/valgrind/vgpreload_core-amd64-linux.so", 1);
    kv::CommitGuard guard;
    for (int c = 1; c <= commits; ++c) {
      Commit k(f, "out", std::to_string(c));
      bool started = false;
      if (!guard.start(sys, k.plan.data(), k.plan.size(), started).empty() || !started) ::_exit(2);
      const bool last = c == commits;
      const size_t made = last && death == Death::InsideLoop ? 1 : k.plan.size();
      for (size_t i = 0; i < made; ++i)
        if (!k.rename(i)) ::_exit(3);
      if (!last || death == Death::AfterLetGo) guard.let_go();
    }
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  Outcome o;
  int status = 0;
  o.stopped = ::waitpid(run, &status, WUNTRACED) == run && WIFSTOPPED(status);
  const std::vector<pid_t> guardians = support::children_of(run);
  o.guardians = guardians.size();
  if (guardians.size() == 1 && death == Death::InsideLoop) {
    const pid_t g = guardians[0];
    // It closes the run's descriptors on its own time: looked at until it
    // holds two.
    support::eventually([&] {
      o.guardian_fds = 0;
      std::error_code ec;
      for (auto it = fs::directory_iterator("/proc/" + std::to_string(g) + "/fd", ec);
           !ec && it != fs::directory_iterator(); it.increment(ec))
        ++o.guardian_fds;
      return o.guardian_fds <= 2;
    });
    o.own_group = ::getpgid(g) == g;
    const long same = ::syscall(SYS_kcmp, run, g, KCMP_VM, 0, 0);
    if (same >= 0) o.shares_memory = same == 0 ? 1 : 0;
  }
  if (meanwhile) meanwhile();
  ::kill(run, SIGKILL);
  ::waitpid(run, &status, 0);
  o.guardian_ended = true;
  for (const pid_t g : guardians)
    o.guardian_ended = support::ends_in_time(g, status) && o.guardian_ended;
  return o;
}

TEST(CommitGuard, PutsBackALoopItsRunDiedInsideAndNothingOfOneLetGo) {
  struct Case {
    const char* what;
    int commits;
    Death death;
    bool moved;  // the folder is moved while the run is stopped
  };
  const Case cases[] = {
      {"one commit, killed inside its loop", 1, Death::InsideLoop, false},
      {"one commit, killed once it was let go", 1, Death::AfterLetGo, false},
      {"a second commit, killed inside its loop", 2, Death::InsideLoop, false},
      {"a second commit, killed once it was let go", 2, Death::AfterLetGo, false},
      {"killed inside its loop, its folder moved", 1, Death::InsideLoop, true},
      {"a second commit, let go, its folder moved", 2, Death::AfterLetGo, true},
  };
  for (const Made made : {Made::Spawned, Made::UnderAChecker})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (made == Made::Spawned ? "" : ", valgrind"));
      support::Folder f("mk_guard");
      ASSERT_FALSE(f.dir().empty());
      fs::create_directory(f.at("out"));
      f.write("out/a", "earlier a");
      f.write("out/b", "earlier b");
      const std::string where = c.moved ? "moved/" : "out/";
      const Outcome o = run_and_kill(
          f, c.commits, c.death,
          [&] {
            if (c.moved) fs::rename(f.at("out"), f.at("moved"));
          },
          made);
      ASSERT_TRUE(o.stopped);
      EXPECT_TRUE(o.guardian_ended);
      // A guardian let go is ended at once (its zombie reaped at the next
      // commit or the run's end); only the last commit's is left.
      EXPECT_LE(o.guardians, 1u);
      if (c.death == Death::InsideLoop) {
        EXPECT_EQ(o.guardians, 1u);
        // Its end of the link and the folder, nothing else of the run's.
        EXPECT_EQ(o.guardian_fds, 2u);
        EXPECT_TRUE(o.own_group);
        EXPECT_NE(o.shares_memory, 1);  // none of the run's memory
      }
      // The last commit's outputs, and the files the names held before it.
      const std::string last = std::to_string(c.commits);
      const std::string before = c.commits == 1 ? "earlier " : "1 new ";
      for (const std::string n : {"a", "b"}) {
        SCOPED_TRACE(n);
        if (c.death == Death::InsideLoop) {
          EXPECT_EQ(f.read(where + n), before + n);  // the earlier file again
          EXPECT_EQ(f.read(where + "part-" + last + "-" + n), last + " new " + n);
          EXPECT_FALSE(f.exists(where + "aside-" + last + "-" + n));
        } else {
          EXPECT_EQ(f.read(where + n), last + " new " + n);  // untouched
          EXPECT_TRUE(f.exists(where + "aside-" + last + "-" + n));
        }
      }
    }
}

}  // namespace
