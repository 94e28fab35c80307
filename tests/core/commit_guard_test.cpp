// The guardian of a commit's renames, forked from its run: out of the
// run's session, holding none of its descriptors but its own, it puts back
// the renames of a run that dies inside its loop, and touches nothing of a
// loop the run let go, over the run's several commits.
#include "core/commit_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/process_waits.hpp"

namespace {

namespace fs = std::filesystem;

// A run's commit of two outputs over earlier files, each earlier file kept
// by a second name, as the file layer prepares it.
struct Commit {
  std::vector<std::string> temp, name, aside;
  std::vector<kv::GuardRename> plan;
  Commit(const support::Folder& f, const std::string& tag) {
    for (const char* n : {"a", "b"}) {
      name.push_back(f.at(n).string());
      temp.push_back(f.at("part-" + tag + "-" + n).string());
      aside.push_back(f.at("aside-" + tag + "-" + n).string());
      f.write("part-" + tag + "-" + n, tag + " new " + n);
      if (::link(name.back().c_str(), aside.back().c_str()) != 0) std::perror("link");
    }
    for (size_t i = 0; i < name.size(); ++i) {
      struct ::stat sb {};
      ::stat(temp[i].c_str(), &sb);
      kv::GuardRename r;
      r.temp = temp[i].c_str();
      r.name = name[i].c_str();
      r.aside = aside[i].c_str();
      r.dev = sb.st_dev;
      r.ino = sb.st_ino;
      plan.push_back(r);
    }
  }
};

// How the run ends: inside its last loop, after its first rename, or once
// its last loop is let go.
enum class Death { InsideLoop, AfterLetGo };

// What the test sees of the run's guardian.
struct Outcome {
  bool stopped = false, guardian_ended = false;
  size_t guardian_fds = 0;  // the descriptors it holds
  bool own_session = false;
};

// A run, a child of the test's, that makes `commits` commits of the two
// outputs in the folder (each but the last let go) with one guardian, and
// dies as told in the last, stopping itself first so that its guardian is
// found among its children. The guardian is waited for (the test takes in
// the run's orphans).
Outcome run_and_kill(const support::Folder& f, int commits, Death death) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t run = ::fork();
  if (run == 0) {
    kv::CommitGuard guard;
    guard.begin(kv::guard_fork, nullptr);
    for (int c = 1; c <= commits; ++c) {
      Commit k(f, std::to_string(c));
      if (!guard.start(k.plan.data(), k.plan.size(), kv::guard_fork, nullptr).empty()) ::_exit(2);
      const bool last = c == commits;
      const size_t made = last && death == Death::InsideLoop ? 1 : k.plan.size();
      for (size_t i = 0; i < made; ++i)
        if (::rename(k.temp[i].c_str(), k.name[i].c_str()) != 0) ::_exit(3);
      if (!last || death == Death::AfterLetGo) guard.let_go();
    }
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  Outcome o;
  int status = 0;
  o.stopped = ::waitpid(run, &status, WUNTRACED) == run && WIFSTOPPED(status);
  const std::vector<pid_t> guardians = support::children_of(run);
  if (guardians.size() == 1) {
    const pid_t g = guardians[0];
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(g) + "/fd", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      ++o.guardian_fds;
    o.own_session = ::getsid(g) == g;
  }
  ::kill(run, SIGKILL);
  ::waitpid(run, &status, 0);
  o.guardian_ended = guardians.size() == 1;
  for (const pid_t g : guardians)
    o.guardian_ended = support::ends_within_a_minute(g, status) && o.guardian_ended;
  return o;
}

TEST(CommitGuard, PutsBackALoopItsRunDiedInsideAndNothingOfOneLetGo) {
  struct Case {
    const char* what;
    int commits;
    Death death;
  };
  const Case cases[] = {
      {"one commit, killed inside its loop", 1, Death::InsideLoop},
      {"one commit, killed once it was let go", 1, Death::AfterLetGo},
      {"a second commit, killed inside its loop", 2, Death::InsideLoop},
      {"a second commit, killed once it was let go", 2, Death::AfterLetGo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::Folder f("mk_guard");
    ASSERT_FALSE(f.dir().empty());
    f.write("a", "earlier a");
    f.write("b", "earlier b");
    const Outcome o = run_and_kill(f, c.commits, c.death);
    ASSERT_TRUE(o.stopped);
    EXPECT_TRUE(o.guardian_ended);
    EXPECT_EQ(o.guardian_fds, 1u);  // its end of the pipe, nothing of the run's
    EXPECT_TRUE(o.own_session);
    // The last commit's outputs, and the files the names held before it.
    const std::string last = std::to_string(c.commits);
    const std::string before = c.commits == 1 ? "earlier " : "1 new ";
    for (const std::string n : {"a", "b"}) {
      SCOPED_TRACE(n);
      if (c.death == Death::InsideLoop) {
        EXPECT_EQ(f.read(n), before + n);  // the earlier file again
        EXPECT_EQ(f.read("part-" + last + "-" + n), last + " new " + n);
        EXPECT_FALSE(f.exists("aside-" + last + "-" + n));
      } else {
        EXPECT_EQ(f.read(n), last + " new " + n);  // untouched
        EXPECT_TRUE(f.exists("aside-" + last + "-" + n));
      }
    }
  }
}

}  // namespace
