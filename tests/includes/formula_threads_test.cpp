// The threads of a formula's loops where the system gives no more threads
// (no room for their stacks): every part is run, once, by the threads
// there are. The fresh pages of a target taken before a shared run: each
// large page in the range is in memory after, and every byte keeps its
// value. Workers started ahead of the first shared run: the run that
// follows at once takes every part once, and one thread's count starts none.
// A shared run that did not pay keeps the runs no bigger than it after it on
// the caller's thread, and no bigger one.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/sanitizers.hpp"
#include "includes/formula_threads.hpp"

namespace {

TEST(FormulaThreads, NoRoomForMoreThreadsLeavesThePartsToThoseThereAre) {
#ifdef KV_ADDRESS_SANITIZER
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

// The threads of the process.
int tasks() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(FormulaThreads, WorkersStartedAheadTakeTheNextRunsParts) {
  // In a child, whose pool is its own and has no workers yet.
  const pid_t pid = fork();
  if (pid == 0) {
    kv::formula::set_thread_count(1);
    kv::formula::start_threads();
    if (tasks() != 1) _exit(3);
    kv::formula::set_thread_count(4);
    // Twice: the second while the first may still be making them.
    kv::formula::start_threads();
    kv::formula::start_threads();
    static std::atomic<int> runs[64];
    for (int round = 0; round < 2; ++round) {
      for (std::atomic<int>& r : runs) r.store(0);
      kv::formula::run_parts(
          64, [](void* ctx, int k) { static_cast<std::atomic<int>*>(ctx)[k].fetch_add(1); }, runs);
      for (const std::atomic<int>& r : runs)
        if (r.load() != 1) _exit(1);
    }
    // The caller and three workers; the thread that made them has ended.
    _exit(tasks() == 4 ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Parts that note the thread each ran on.
struct Parts {
  std::thread::id threads[2];
  static void part(void* ctx, int k) {
    static_cast<Parts*>(ctx)->threads[k] = std::this_thread::get_id();
  }
  bool on_the_caller() const {
    return threads[0] == std::this_thread::get_id() && threads[1] == threads[0];
  }
};

TEST(FormulaThreads, ALossRestsOnlyRunsNoBiggerThanIt) {
  // In a child, whose pool is its own, with the default thread count on a
  // machine of two free processors where the second shared run lost: the
  // runs judged (the shared runs) are told by the machine, whatever the
  // scheduler does with the threads.
  const pid_t pid = fork();
  if (pid == 0) {
    static std::vector<double> judged;
    static const kv::formula::TestMachine two{2, 2, [](double work) {
                                                judged.push_back(work);
                                                return judged.size() != 2;
                                              }};
    kv::formula::set_test_machine(&two);
    kv::formula::set_thread_count(0);
    if (kv::formula::thread_count() != 2) _exit(2);
    kv::formula::start_threads();
    constexpr double kWork = 1e6;
    // Each run's work, and whether it took the caller's thread alone.
    const double works[] = {kWork, kWork, kWork / 2, 0, kWork, 2 * kWork, kWork};
    std::vector<bool> alone;
    for (const double w : works) {
      Parts p;
      kv::formula::run_parts(2, Parts::part, &p, w);
      alone.push_back(p.on_the_caller());
    }
    // Shared: the first two (the second lost) and the bigger one; the runs
    // no bigger than the loss rest on the caller's thread, before and after
    // the bigger one.
    if (judged != std::vector<double>{kWork, kWork, 2 * kWork}) _exit(3);
    const std::vector<bool> rested = {false, false, true, true, true, false, true};
    for (size_t i = 0; i < rested.size(); ++i)
      if (rested[i] && !alone[i]) _exit(4);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(FormulaThreads, FreshPagesAreTakenWithTheirBytesKept) {
  constexpr size_t kLarge = size_t{2} << 20, kBytes = 5 * kLarge;
  for (const int threads : {kv::formula::kMaxThreads, 1}) {
    kv::formula::set_thread_count(threads);
    void* m = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    auto* p = static_cast<unsigned char*>(m);
    // Some pages written before, one of them at the range's first byte.
    const size_t from = kLarge / 2 + 3, to = kBytes - 5;
    const size_t written[] = {from, kLarge + 7, 3 * kLarge + 4096, to - 1};
    for (size_t w : written) p[w] = static_cast<unsigned char>(w % 251 + 1);
    kv::formula::take_fresh_pages(p + from, p + to);
    std::vector<unsigned char> in(kBytes / 4096);
    ASSERT_EQ(mincore(m, kBytes, in.data()), 0);
    // The range's first byte in each large page.
    for (size_t x = from; x < to; x = (x / kLarge + 1) * kLarge)
      EXPECT_EQ(in[x / 4096] & 1, 1) << threads << " threads, byte " << x;
    for (size_t w : written) EXPECT_EQ(p[w], w % 251 + 1) << w;
    for (size_t x = 0; x < kBytes; x += 4096) {
      if (x != 3 * kLarge + 4096 && x / 4096 != from / 4096 && x / 4096 != (to - 1) / 4096 &&
          x / 4096 != (kLarge + 7) / 4096) {
        EXPECT_EQ(p[x], 0) << x;
      }
    }
    munmap(m, kBytes);
  }
  kv::formula::set_thread_count(0);
}

}  // namespace
