#include "includes/formula_threads.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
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

// Rounds of waiting on a flag before a thread sleeps: the formulas of a run
// follow each other closely, so a worker that has just ended its part is
// often asked again within microseconds.
constexpr int kSpins = 4000;

int default_count() {
  int n = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) n = CPU_COUNT(&cpus);
#endif
  return std::clamp(n, 1, kMaxThreads);
}

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void run(int n, void (*part)(void*, int), void* ctx) {
    grow(n - 1);
    {
      std::lock_guard<std::mutex> l(m_);
      part_ = part;
      ctx_ = ctx;
      n_ = n;
      flags_ = 0;
      error_ = nullptr;
      fegetenv(&env_);
      left_.store(n - 1);
      gen_.fetch_add(1);
    }
    wake_.notify_all();
    std::exception_ptr own;
    try {
      part(ctx, 0);
    } catch (...) {
      own = std::current_exception();
    }
    for (int i = 0; i < kSpins && left_.load() != 0; ++i) pause();
    int flags = 0;
    std::exception_ptr theirs;
    {
      std::unique_lock<std::mutex> l(m_);
      ended_.wait(l, [&] { return left_.load() == 0; });
      flags = flags_;
      theirs = error_;
    }
    if (flags != 0) std::feraiseexcept(flags);
    if (own) std::rethrow_exception(own);
    if (theirs) std::rethrow_exception(theirs);
  }

 private:
  void grow(int workers) {
    while (static_cast<int>(threads_.size()) < workers) {
      const int id = static_cast<int>(threads_.size()) + 1;
      threads_.emplace_back([this, id] { work(id); });
    }
  }

  void work(int id) {
    uint64_t seen = 0;
    for (;;) {
      for (int i = 0; i < kSpins && gen_.load() == seen; ++i) pause();
      void (*part)(void*, int) = nullptr;
      void* ctx = nullptr;
      fenv_t env;
      {
        std::unique_lock<std::mutex> l(m_);
        wake_.wait(l, [&] { return stop_ || gen_.load() != seen; });
        if (stop_) return;
        seen = gen_.load();
        if (id >= n_) continue;
        part = part_;
        ctx = ctx_;
        env = env_;
      }
      // The caller's control settings, every flag clear.
      fesetenv(&env);
      std::feclearexcept(FE_ALL_EXCEPT);
      std::exception_ptr error;
      try {
        part(ctx, id);
      } catch (...) {
        error = std::current_exception();
      }
      const int flags = std::fetestexcept(FE_ALL_EXCEPT);
      {
        std::lock_guard<std::mutex> l(m_);
        flags_ |= flags;
        if (error && !error_) error_ = error;
        if (left_.fetch_sub(1) == 1) ended_.notify_one();
      }
    }
  }

  std::mutex m_;
  std::condition_variable wake_, ended_;
  std::atomic<uint64_t> gen_{0};
  std::atomic<int> left_{0};
  void (*part_)(void*, int) = nullptr;
  void* ctx_ = nullptr;
  int n_ = 0;
  fenv_t env_{};
  int flags_ = 0;
  std::exception_ptr error_;
  bool stop_ = false;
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

void run_parts(int n, void (*part)(void* ctx, int k), void* ctx) {
  if (n <= 1) {
    if (n == 1) part(ctx, 0);
    return;
  }
  pool().run(n, part, ctx);
}

}  // namespace kv::formula
