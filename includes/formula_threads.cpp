#include "includes/formula_threads.hpp"

#include <pthread.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kv::formula {

namespace {

inline void pause() {
#if defined(__x86_64__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long a thread waits on a word, spinning, before it sleeps: long
// enough to catch the next of big formulas that follow each other closely,
// short enough that a waiting worker gives its processor back soon on a
// machine where others want it.
constexpr std::chrono::microseconds kSpin{50};

// After a shared run that did not pay (its parts on the threads took longer
// than the caller's part times the parts, the caller's estimate of running
// them alone), this many runs of parts take the caller's thread alone
// before sharing is tried again; an explicit thread count always shares.
constexpr int kRestAfterLoss = 32;

// Spins until done() holds, for at most kSpin.
template <class Done>
void spin_until(Done&& done) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return;
      pause();
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

// Sleeps while *word holds `was`, counted in `asleep` (which whoever
// changes the word reads after the change, to wake the sleepers).
void sleep_on(std::atomic<uint32_t>& word, uint32_t was, std::atomic<int>& asleep) {
  asleep.fetch_add(1);
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, was, nullptr, nullptr,
          0);
#else
  if (word.load() == was) std::this_thread::yield();
#endif
  asleep.fetch_sub(1);
}
void wake(std::atomic<uint32_t>& word, int n) {
#if defined(__linux__)
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr,
          0);
#else
  (void)word;
  (void)n;
#endif
}

// The processors the process may use.
int default_processors() {
  int n = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) n = CPU_COUNT(&cpus);
#endif
  return std::max(n, 1);
}
int default_count() { return std::clamp(default_processors(), 1, kMaxThreads); }

// The workers wait for a new generation of work, first spinning, then
// asleep on the generation counter; every worker answers every generation
// (those without a part at once), so that no worker still reads a
// generation's parts when the next is set out.
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    left_.store(static_cast<uint32_t>(threads_.size()));
    stop_.store(true);
    gen_.fetch_add(1);
    wake(gen_, INT32_MAX);
    for (std::thread& t : threads_) t.join();
  }

  // Whether the next run of parts is to take the caller's thread alone,
  // after a shared run that did not pay.
  bool resting() {
    if (rest_ == 0) return false;
    --rest_;
    return true;
  }

  // Parts 0 to n - 1 on `threads` threads: part t on thread t first (0 the
  // caller), then each thread takes the next part not yet taken.
  void run(int n, int threads, void (*part)(void*, int), void* ctx) {
    // Where the system gives no more threads (no room for their stacks),
    // the parts go to the threads there are.
    threads = std::min(threads, grow(threads - 1) + 1);
    part_ = part;
    ctx_ = ctx;
    n_ = n;
    threads_in_ = threads;
    next_.store(threads);
    flags_.store(0);
    error_ = nullptr;
    fegetenv(&env_);
    left_.store(static_cast<uint32_t>(threads_.size()));
    gen_.fetch_add(1);
    if (sleepers_.load() != 0) wake(gen_, INT32_MAX);
    std::exception_ptr own;
    const auto t0 = std::chrono::steady_clock::now();
    int mine = 0;
    try {
      mine = parts_from(0);
    } catch (...) {
      own = std::current_exception();
    }
    const auto t1 = std::chrono::steady_clock::now();
    spin_until([&] { return left_.load(std::memory_order_relaxed) == 0; });
    for (uint32_t v; (v = left_.load()) != 0;) sleep_on(left_, v, caller_asleep_);
    // Did sharing pay? Alone the caller would have taken about its own
    // parts' time for each of the parts.
    const auto t2 = std::chrono::steady_clock::now();
    if (mine > 0 && (t2 - t0) * mine >= (t1 - t0) * n) rest_ = kRestAfterLoss;
    const int flags = flags_.load();
    if (flags != 0) std::feraiseexcept(flags);
    if (own) std::rethrow_exception(own);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Up to that many workers; the number there are.
  int grow(int workers) {
    while (static_cast<int>(threads_.size()) < workers) {
      const int id = static_cast<int>(threads_.size()) + 1;
      // A new worker answers from the next generation on.
      try {
        threads_.emplace_back([this, id, seen = gen_.load()] { work(id, seen); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return static_cast<int>(threads_.size());
  }

  // Part k, then each part not yet taken; how many it ran.
  int parts_from(int k) {
    int ran = 0;
    while (k < n_) {
      part_(ctx_, k);
      ++ran;
      k = next_.fetch_add(1);
    }
    return ran;
  }

  void work(int id, uint32_t seen) {
    for (;;) {
      spin_until([&] { return gen_.load(std::memory_order_relaxed) != seen; });
      while (gen_.load() == seen) sleep_on(gen_, seen, sleepers_);
      seen = gen_.load();
      if (stop_.load()) return;
      if (id < threads_in_) {
        // The caller's control settings, every flag clear.
        fesetenv(&env_);
        std::feclearexcept(FE_ALL_EXCEPT);
        try {
          parts_from(id);
        } catch (...) {
          std::lock_guard<std::mutex> l(m_);
          if (!error_) error_ = std::current_exception();
        }
        flags_.fetch_or(std::fetestexcept(FE_ALL_EXCEPT));
      }
      if (left_.fetch_sub(1) == 1 && caller_asleep_.load() != 0) wake(left_, 1);
    }
  }

  std::atomic<uint32_t> gen_{0};
  std::atomic<uint32_t> left_{0};
  std::atomic<int> sleepers_{0}, caller_asleep_{0};  // threads asleep on gen_, on left_
  std::atomic<int> flags_{0};
  std::atomic<bool> stop_{false};
  // Set out before each generation, read by the workers after it.
  void (*part_)(void*, int) = nullptr;
  void* ctx_ = nullptr;
  int n_ = 0;
  int threads_in_ = 0;
  int rest_ = 0;  // runs still to take the caller's thread alone (the caller's own)
  std::atomic<int> next_{0};
  fenv_t env_{};
  std::mutex m_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

// The process's pool, made when first needed and ended at exit. A child
// made by fork has none of the parent's workers: it forgets the pool (its
// threads never ran there) and makes its own when it needs one.
struct Holder {
  Pool* pool = nullptr;
  Pool* forgotten = nullptr;  // a parent's, in a child made by fork
  pid_t owner = 0;
  std::atomic<int> count{0};  // set by set_thread_count (0: the default)
  ~Holder() {
    if (pool != nullptr && owner == getpid()) delete pool;
  }
};
Holder holder;

void forget_in_child() {
  holder.forgotten = holder.pool;
  holder.pool = nullptr;
}

Pool& pool() {
  if (holder.pool == nullptr) {
    static const bool once = [] {
      return pthread_atfork(nullptr, nullptr, &forget_in_child) == 0;
    }();
    (void)once;
    holder.pool = new Pool;
    holder.owner = getpid();
  }
  return *holder.pool;
}

}  // namespace

int thread_count() {
  static const int by_default = default_count();
  const int n = holder.count.load();
  return n > 0 ? n : by_default;
}

void set_thread_count(int n) { holder.count.store(std::clamp(n, 0, kMaxThreads)); }

namespace {

// The processors free for a formula's threads now: those the process may
// use less the machine's load over the last minute, read again at most
// every tenth of a second.
int free_processors() {
  static std::atomic<int64_t> next{0};
  static std::atomic<int> free{kMaxThreads};
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (now >= next.load(std::memory_order_relaxed)) {
    next.store(now + 100, std::memory_order_relaxed);
    double load = 0;
    static const int processors = default_processors();
    if (getloadavg(&load, 1) == 1)
      free.store(std::max(0, processors - static_cast<int>(load + 0.5)), std::memory_order_relaxed);
  }
  return free.load(std::memory_order_relaxed);
}

}  // namespace

void run_parts(int n, void (*part)(void* ctx, int k), void* ctx) {
  int threads = std::min(n, thread_count());
  // With the default count, no more threads than the caller's and one for
  // each processor the machine leaves free.
  const bool by_default = holder.count.load() == 0;
  if (by_default && threads > 1) threads = std::min(threads, free_processors() + 1);
  if (threads <= 1 || (by_default && pool().resting())) {
    for (int k = 0; k < n; ++k) part(ctx, k);
    return;
  }
  pool().run(n, threads, part, ctx);
}

}  // namespace kv::formula
