// The threads of a formula's loops where the system gives no more threads
// (no room for their stacks): every part is run, once, by the threads
// there are.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "includes/formula_threads.hpp"

namespace {

TEST(FormulaThreads, NoRoomForMoreThreadsLeavesThePartsToThoseThereAre) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "an address-sanitizer build cannot run under a limit on the address space";
#else
  const pid_t pid = fork();
  if (pid == 0) {
    // A child has none of its parent's workers: it makes its own, here
    // with room for 2 MB more than it holds, less than a thread's stack.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit lim{};
    getrlimit(RLIMIT_AS, &lim);
    lim.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{2} << 20);
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(2);
    kv::formula::set_thread_count(kv::formula::kMaxThreads);
    static std::atomic<int> runs[32];
    kv::formula::run_parts(
        32, [](void* ctx, int k) { static_cast<std::atomic<int>*>(ctx)[k].fetch_add(1); }, runs);
    for (const std::atomic<int>& r : runs)
      if (r.load() != 1) _exit(1);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

}  // namespace
