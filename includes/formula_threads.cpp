#include "includes/formula_threads.hpp"

#include <pthread.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif
#include <sched.h>
#include <sys/mman.h>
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
// before sharing is tried again, those no bigger than it (a bigger one
// judges for itself); an explicit thread count always shares.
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
// asleep on the generation counter. Every part, the caller's first among
// them, is taken from one word that holds the generation, how many more
// workers may join it, the count of its parts and the next part not yet
// taken, so that a part is taken only in its own generation: the caller
// waits for its parts to be done, never for a worker the machine has not
// yet woken (which then finds nothing left).
class Pool {
 public:
  // At most this many parts in one generation (the word's 12 bits).
  static constexpr int kMostParts = 0xFFF;

  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    grown();
    stop_.store(true);
    gen_.fetch_add(1);
    wake(gen_, INT32_MAX);
    for (std::thread& t : threads_) t.join();
  }

  // That many workers, where the pool has none yet: the caller makes the
  // first, which makes the others while the caller goes on (the next run
  // waits until they are made), so that no thread but the workers takes
  // memory of its own.
  void start_ahead(int workers) {
    if (workers < 1 || !threads_.empty()) return;
    threads_.reserve(static_cast<size_t>(workers));
    made_.reserve(static_cast<size_t>(workers));
    growing_.store(1);
    try {
      threads_.emplace_back([this, seen = gen_.load(), workers] {
        for (int k = 1; k < workers; ++k) {
          try {
            made_.emplace_back([this, seen] { work(seen); });
          } catch (const std::system_error&) {
            break;
          }
        }
        growing_.store(0);
        wake(growing_, INT32_MAX);
        work(seen);
      });
    } catch (const std::system_error&) {
      growing_.store(0);
    }
  }

  // Whether the next run of parts is to take the caller's thread alone,
  // after a shared run that did not pay.
  bool resting(double work) {
    if (rest_ == 0) return false;
    --rest_;
    return work == 0 || rest_work_ == 0 || work <= rest_work_;
  }

  // Parts 0 to n - 1 (n at most kMostParts) on up to `threads` threads: the
  // caller and the workers woken for them each take the next part not yet
  // taken.
  // A run that is not judged (judged false) leaves the next runs as they
  // were whatever it took.
  // A test machine's `paid` judges in place of the run's timing.
  void run(int n, int threads, void (*part)(void*, int), void* ctx, bool judged, double work,
           bool (*paid)(double work)) {
    // Where the system gives no more threads (no room for their stacks),
    // the parts go to the threads there are. Threads started for this run
    // may not have begun when its parts are gone: the run tells nothing of
    // what sharing pays.
    grown();
    const size_t had = threads_.size();
    threads = std::min(threads, grow(threads - 1) + 1);
    const bool started = threads_.size() != had || begun_.load() != static_cast<int>(had);
    part_ = part;
    ctx_ = ctx;
    flags_.store(0);
    error_ = nullptr;
    fegetenv(&env_);
    done_.store(0);
    const uint32_t g = gen_.load() + 1;
    take_.store(word(g, threads - 1, n));
    gen_.store(g);
    if (sleepers_.load() != 0) wake(gen_, threads - 1);
    std::exception_ptr own;
    const auto t0 = std::chrono::steady_clock::now();
    int mine = 0;
    // The caller takes parts until none is left, also after one of its own
    // failed (the run ends with the first such exception).
    for (int k, all; (k = take(g, all)) >= 0; ++mine) {
      try {
        part_(ctx_, k);
      } catch (...) {
        if (!own) own = std::current_exception();
      }
    }
    done_.fetch_add(static_cast<uint32_t>(mine));
    const auto t1 = std::chrono::steady_clock::now();
    const auto all = static_cast<uint32_t>(n);
    spin_until([&] { return done_.load(std::memory_order_relaxed) == all; });
    for (uint32_t v; (v = done_.load()) != all;) sleep_on(done_, v, caller_asleep_);
    // Did sharing pay? Alone the caller would have taken about its own
    // parts' time for each of the parts.
    const auto t2 = std::chrono::steady_clock::now();
    const bool lost = paid != nullptr
                          ? judged && !paid(work)
                          : judged && !started && mine > 0 && (t2 - t0) * mine >= (t1 - t0) * n;
    if (lost) {
      rest_ = kRestAfterLoss;
      rest_work_ = work;
    }
    const int flags = flags_.load();
    if (flags != 0) std::feraiseexcept(flags);
    if (own) std::rethrow_exception(own);
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // The word of generation gen with `workers` places for workers and n
  // parts, none taken.
  static uint64_t word(uint32_t gen, int workers, int n) {
    return uint64_t{gen} << 32 | uint64_t(static_cast<uint32_t>(workers)) << 24 |
           uint64_t(static_cast<uint32_t>(n)) << 12;
  }
  static constexpr uint64_t kOneWorker = uint64_t{1} << 24;

  // Whether a worker joins generation g: a place is left for it and a part
  // not yet taken.
  bool join(uint32_t g) {
    uint64_t w = take_.load();
    for (;;) {
      const bool open = static_cast<uint32_t>(w >> 32) == g && ((w >> 24) & 0xFF) != 0 &&
                        (w & 0xFFF) < ((w >> 12) & 0xFFF);
      if (!open) return false;
      if (take_.compare_exchange_weak(w, w - kOneWorker)) return true;
    }
  }

  // The next part of generation g not yet taken and the generation's count
  // of parts, or -1 when none is left (or the generation is over). A part
  // taken holds the generation open until it is done, so that what the
  // caller set out for it stays.
  int take(uint32_t g, int& n) {
    uint64_t w = take_.load();
    for (;;) {
      n = static_cast<int>((w >> 12) & 0xFFF);
      const int next = static_cast<int>(w & 0xFFF);
      if (static_cast<uint32_t>(w >> 32) != g || next >= n) return -1;
      if (take_.compare_exchange_weak(w, w + 1)) return next;
    }
  }

  // Part k on a worker, its exception kept (the first of the workers').
  void run_caught(int k) {
    try {
      part_(ctx_, k);
    } catch (...) {
      std::lock_guard<std::mutex> l(m_);
      if (!error_) error_ = std::current_exception();
    }
  }

  // Waits until the first worker has made the others (start_ahead), and
  // takes them into the pool.
  void grown() {
    spin_until([&] { return growing_.load(std::memory_order_relaxed) == 0; });
    std::atomic<int> asleep{0};
    for (uint32_t v; (v = growing_.load()) != 0;) sleep_on(growing_, v, asleep);
    for (std::thread& t : made_) threads_.push_back(std::move(t));
    made_.clear();
  }

  // Up to that many workers; the number there are.
  int grow(int workers) {
    while (static_cast<int>(threads_.size()) < workers) {
      // A new worker answers from the next generation on.
      try {
        threads_.emplace_back([this, seen = gen_.load()] { work(seen); });
      } catch (const std::system_error&) {
        break;
      }
    }
    return static_cast<int>(threads_.size());
  }

  void work(uint32_t seen) {
    begun_.fetch_add(1);
    for (;;) {
      spin_until([&] { return gen_.load(std::memory_order_relaxed) != seen; });
      while (gen_.load() == seen) sleep_on(gen_, seen, sleepers_);
      seen = gen_.load();
      if (stop_.load()) return;
      if (!join(seen)) continue;
      bool first = true;
      for (int k, all; (k = take(seen, all)) >= 0;) {
        if (first) {
          // The caller's control settings.
          fesetenv(&env_);
          first = false;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        run_caught(k);
        flags_.fetch_or(std::fetestexcept(FE_ALL_EXCEPT));
        if (done_.fetch_add(1) + 1 == static_cast<uint32_t>(all) && caller_asleep_.load() != 0)
          wake(done_, 1);
      }
    }
  }

  std::atomic<uint32_t> gen_{0};
  // The generation, the places left for workers, its count of parts and the
  // next part to take (join(), take()).
  std::atomic<uint64_t> take_{0};
  std::atomic<uint32_t> done_{0};                    // parts of the generation done
  std::atomic<int> sleepers_{0}, caller_asleep_{0};  // threads asleep on gen_, on done_
  std::atomic<int> flags_{0};
  std::atomic<int> begun_{0};  // workers that have begun to wait for work
  std::atomic<bool> stop_{false};
  // Set out before each generation, read by the threads that take its parts.
  void (*part_)(void*, int) = nullptr;
  void* ctx_ = nullptr;
  int rest_ = 0;          // runs still to take the caller's thread alone (the caller's own)
  double rest_work_ = 0;  // the work of the run that lost (0: not known)
  fenv_t env_{};
  std::mutex m_;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
  // The workers the first one makes (start_ahead), until the caller takes
  // them into threads_, and whether it is still making them.
  std::vector<std::thread> made_;
  std::atomic<uint32_t> growing_{0};
};

// The process's pool, made when first needed and ended at exit. A child
// made by fork has none of the parent's workers: it forgets the pool (its
// threads never ran there) and makes its own when it needs one.
struct Holder {
  Pool* pool = nullptr;
  Pool* forgotten = nullptr;  // a parent's, in a child made by fork
  pid_t owner = 0;
  std::atomic<int> count{0};                         // set by set_thread_count (0: the default)
  std::atomic<const TestMachine*> machine{nullptr};  // set_test_machine's (null: this one)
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
  if (n > 0) return n;
  const TestMachine* m = holder.machine.load();
  return m != nullptr ? std::clamp(m->processors, 1, kMaxThreads) : by_default;
}

void set_thread_count(int n) { holder.count.store(std::clamp(n, 0, kMaxThreads)); }

void set_test_machine(const TestMachine* m) { holder.machine.store(m); }

namespace {

// The processors free for a formula's threads now: those the process may
// use less the machine's load over the last minute, read again at most
// every tenth of a second (a test machine's own).
int free_processors() {
  if (const TestMachine* m = holder.machine.load()) return std::max(0, m->free);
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

namespace {

void shared_run(int n, void (*part)(void* ctx, int k), void* ctx, bool judged, double work) {
  int threads = std::min(n, thread_count());
  // With the default count, no more threads than the caller's and one for
  // each processor the machine leaves free.
  const bool by_default = holder.count.load() == 0;
  if (by_default && threads > 1) threads = std::min(threads, free_processors() + 1);
  if (threads <= 1 || n > Pool::kMostParts || (by_default && pool().resting(work))) {
    for (int k = 0; k < n; ++k) part(ctx, k);
    return;
  }
  const TestMachine* m = holder.machine.load();
  pool().run(n, threads, part, ctx, judged, work, m != nullptr ? m->paid : nullptr);
}

}  // namespace

void run_parts(int n, void (*part)(void* ctx, int k), void* ctx, double work) {
  shared_run(n, part, ctx, true, work);
}

void start_threads() {
  int threads = thread_count();
  if (holder.count.load() == 0 && threads > 1) threads = std::min(threads, free_processors() + 1);
  if (threads > 1) pool().start_ahead(threads - 1);
}

void take_fresh_pages(void* from, void* to) {
#if defined(__linux__)
  constexpr uintptr_t kPage = 4096, kLarge = uintptr_t{2} << 20;
  const uintptr_t a = reinterpret_cast<uintptr_t>(from), b = reinterpret_cast<uintptr_t>(to);
  if (b <= a) return;
  const uintptr_t p0 = a & ~(kPage - 1);
  std::vector<unsigned char> in((b - p0 + kPage - 1) / kPage);
  if (mincore(reinterpret_cast<void*>(p0), b - p0, in.data()) != 0) return;
  std::vector<char*> fresh;
  for (uintptr_t x = a; x < b; x = (x & ~(kLarge - 1)) + kLarge)
    if ((in[(x - p0) / kPage] & 1) == 0) fresh.push_back(reinterpret_cast<char*>(x));
  // A write that leaves the byte as it was, in one step.
  const auto touch = [](char* c) { __atomic_fetch_add(c, char{0}, __ATOMIC_RELAXED); };
  if (fresh.size() == 1 || thread_count() < 2) {
    for (char* c : fresh) touch(c);
    return;
  }
  if (fresh.empty()) return;
  struct Ctx {
    const std::vector<char*>* fresh;
    void (*touch)(char*);
  } c{&fresh, +touch};
  // Faults take as long as the system makes them: no measure of what
  // sharing pays.
  shared_run(
      static_cast<int>(fresh.size()),
      [](void* p, int k) {
        const Ctx& x = *static_cast<const Ctx*>(p);
        x.touch((*x.fresh)[static_cast<size_t>(k)]);
      },
      &c, false, 0);
#else
  (void)from;
  (void)to;
#endif
}

}  // namespace kv::formula
