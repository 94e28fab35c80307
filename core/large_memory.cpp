#include "core/large_memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "core/sanitizers.hpp"

namespace kv {

void advise_large(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // An area under a large page holds none.
  if (bytes < (size_t{2} << 20)) return;
  // Whole pages inside the area only.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (a + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (a + bytes) & ~(kPage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
#endif
}

namespace {
constexpr size_t kSmallPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;
size_t whole_pages(size_t bytes) { return (bytes + kSmallPage - 1) & ~(kSmallPage - 1); }
}  // namespace

namespace {
void* map_aligned(size_t bytes, int flags) {
  const size_t len = whole_pages(bytes);
  if (len < kLargePage) {
    // Too small to hold a large page: where it starts does not matter.
    void* m =
        mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
    return m == MAP_FAILED ? nullptr : m;
  }
  // Mapped with room to start on a large-page boundary; the rest given back.
  void* m = mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | flags, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t a = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (a + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
  if (start > a) munmap(m, start - a);
  const uintptr_t end = a + len + kLargePage;
  if (end > start + len) munmap(reinterpret_cast<void*>(start + len), end - (start + len));
  return reinterpret_cast<void*>(start);
}
}  // namespace

void* large_alloc(size_t bytes) { return map_aligned(bytes, 0); }

void heap_on_large_page() {
#if defined(MADV_HUGEPAGE) && !defined(KV_ADDRESS_SANITIZER)
  static bool done = false;
  if (done) return;
  done = true;
  // A freed chunk of the system's raises malloc's threshold to its size:
  // what is asked below it comes from the heap.
  void* seed = std::malloc(kLargePage + (size_t{64} << 10));
  asm volatile("" : : "r"(seed) : "memory");  // made and freed, not left out
  std::free(seed);
  // The break one small page below a large-page boundary: malloc writes
  // its bookkeeping there, not on the large page.
  const uintptr_t at = reinterpret_cast<uintptr_t>(sbrk(0));
  if (at == ~uintptr_t{0}) return;
  const uintptr_t page = (at + kSmallPage + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
  if (sbrk(static_cast<intptr_t>(page - kSmallPage - at)) == reinterpret_cast<void*>(-1)) return;
  // One chunk over the whole page, its end and the heap's top past it: the
  // heap reaches over the page before the page is first touched.
  void* over = std::malloc(kLargePage + kSmallPage);
  asm volatile("" : : "r"(over) : "memory");
  const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  if (over != nullptr && reinterpret_cast<uintptr_t>(over) < page && end >= page + kLargePage)
    madvise(reinterpret_cast<void*>(page), kLargePage, MADV_HUGEPAGE);
  std::free(over);
#endif
}

void large_free(void* p, size_t bytes) {
  if (p != nullptr) munmap(p, whole_pages(bytes));
}

// ---- The shared area ----

namespace {

// An area is first asked for as large as the machine's memory (at most
// kMostReserved; reserved only: a page is taken when first touched), so
// that all the arrays lie in one; where that is refused (a limit on the
// address space), kAreaBytes or the place's own bytes. Places are laid out
// one after the other in the open area, and one that does not fit opens
// the next. Areas are whole large pages. A place given back joins the
// area's free runs (next to a free neighbour, one run with it), from which
// the next places are taken first, zeroed; the large-page hint is given to
// a large page of an area once places cover it whole, so that a run whose
// arrays are small touches small pages only.
constexpr size_t kAreaBytes = size_t{64} << 20;
constexpr size_t kMostReserved = size_t{1} << 36;
// Places start on a cache line.
constexpr size_t kAlign = 64;
constexpr int kMaxAreas = 1024;

size_t in_large_pages(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

size_t machine_memory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && size > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(size) : 0;
}

// The areas: their bounds, read by area_holds on any thread without the
// lock (an unused slot holds 0 and 0); the rest under the lock.
struct Areas {
  std::atomic<uintptr_t> lo[kMaxAreas]{};
  std::atomic<uintptr_t> hi[kMaxAreas]{};
  std::atomic<int> used{0};                                  // slots ever used
  std::atomic<uintptr_t> lowest{~uintptr_t{0}}, highest{0};  // bounds of every area ever made
  std::mutex m;
  size_t next[kMaxAreas]{};    // the first byte never handed out
  size_t hinted[kMaxAreas]{};  // the large pages below this byte have the hint
  size_t live[kMaxAreas]{};    // places handed out and not given back
  // Bytes given back below next, by their first byte: runs that neither
  // touch nor overlap one another.
  std::map<size_t, size_t> free_runs[kMaxAreas];
  int open = -1;  // the area new places come from
};
Areas& areas() {
  static Areas* a = new Areas;  // outlives every array (never destroyed)
  return *a;
}

thread_local int scopes = 0;

// The bytes a place of the given bytes takes.
size_t place_bytes(size_t bytes) {
  return (std::max<size_t>(bytes, 1) + kAlign - 1) & ~(kAlign - 1);
}

int slot_of(Areas& a, uintptr_t p) {
  const int n = a.used.load(std::memory_order_acquire);
  for (int k = 0; k < n; ++k)
    if (p >= a.lo[k].load(std::memory_order_relaxed) && p < a.hi[k].load(std::memory_order_relaxed))
      return k;
  return -1;
}

// A new area for a place of `want` bytes in a free slot; -1 when refused.
int new_area(Areas& a, size_t want) {
  int k = 0;
  const int used = a.used.load();
  while (k < used && a.hi[k].load() != 0) ++k;
  if (k == kMaxAreas) return -1;
  size_t bytes = in_large_pages(std::max(want, std::min(machine_memory(), kMostReserved)));
  void* p = map_aligned(bytes, MAP_NORESERVE);
  if (p == nullptr) {
    bytes = in_large_pages(std::max(want, kAreaBytes));
    p = map_aligned(bytes, 0);
  }
  if (p == nullptr) return -1;
  const uintptr_t lo = reinterpret_cast<uintptr_t>(p);
  a.next[k] = 0;
  a.hinted[k] = 0;
  a.live[k] = 0;
  a.free_runs[k].clear();
  a.lo[k].store(lo);
  a.hi[k].store(lo + bytes);
  if (k == used) a.used.store(used + 1, std::memory_order_release);
  if (lo < a.lowest.load()) a.lowest.store(lo);
  if (lo + bytes > a.highest.load()) a.highest.store(lo + bytes);
  return k;
}

// A fresh place at the end of what area k handed out.
void* hand_out(Areas& a, int k, size_t bytes) {
  const uintptr_t lo = a.lo[k].load();
  void* p = reinterpret_cast<void*>(lo + a.next[k]);
  a.next[k] += bytes;
  ++a.live[k];
  // Every large page the places now cover whole gets the hint before its
  // first touch (a place made with the fill 0 is not touched when made).
  const size_t covered = a.next[k] & ~(kLargePage - 1);
  if (covered > a.hinted[k]) {
    advise_large(reinterpret_cast<void*>(lo + a.hinted[k]), covered - a.hinted[k]);
    a.hinted[k] = covered;
  }
  return p;
}

// A place of the given bytes from area k's free runs (the first that
// holds it), zeroed; nullptr when none does.
void* reuse(Areas& a, int k, size_t bytes) {
  auto& runs = a.free_runs[k];
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    if (it->second < bytes) continue;
    const size_t at = it->first, left = it->second - bytes;
    runs.erase(it);
    if (left > 0) runs.emplace(at + bytes, left);
    ++a.live[k];
    void* p = reinterpret_cast<void*>(a.lo[k].load() + at);
    std::memset(p, 0, bytes);
    return p;
  }
  return nullptr;
}

// Puts the place of the given bytes at offset `at` of area k among its
// free runs, joined with the free runs it touches.
void give_back(Areas& a, int k, size_t at, size_t bytes) {
  auto& runs = a.free_runs[k];
  auto after = runs.lower_bound(at);
  if (after != runs.end() && after->first == at + bytes) {
    bytes += after->second;
    after = runs.erase(after);
  }
  if (after != runs.begin()) {
    const auto before = std::prev(after);
    if (before->first + before->second == at) {
      before->second += bytes;
      return;
    }
  }
  runs.emplace_hint(after, at, bytes);
}

}  // namespace

SharedAreaScope::SharedAreaScope() { ++scopes; }
SharedAreaScope::~SharedAreaScope() { --scopes; }

bool SharedAreaScope::active() {
#if defined(KV_ADDRESS_SANITIZER)
  // The address checker watches the heap's arrays one by one.
  return false;
#else
  return scopes > 0;
#endif
}

void* area_alloc(size_t bytes) {
  Areas& a = areas();
  const size_t want = place_bytes(bytes);
  std::lock_guard<std::mutex> l(a.m);
  const int used = a.used.load();
  for (int k = 0; k < used; ++k)
    if (a.hi[k].load() != 0 && !a.free_runs[k].empty())
      if (void* p = reuse(a, k, want)) return p;
  if (a.open < 0 || a.next[a.open] + want > a.hi[a.open].load() - a.lo[a.open].load()) {
    // What is left of the open area stays untouched.
    a.open = new_area(a, want);
    if (a.open < 0) return nullptr;
  }
  return hand_out(a, a.open, want);
}

bool area_holds(const void* p) {
  Areas& a = areas();
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  if (v < a.lowest.load(std::memory_order_relaxed) ||
      v >= a.highest.load(std::memory_order_relaxed))
    return false;
  return slot_of(a, v) >= 0;
}

void area_free(void* p, size_t bytes) {
  Areas& a = areas();
  std::lock_guard<std::mutex> l(a.m);
  const uintptr_t v = reinterpret_cast<uintptr_t>(p);
  const int k = slot_of(a, v);
  if (k < 0) return;
  const uintptr_t lo = a.lo[k].load(), hi = a.hi[k].load();
  if (--a.live[k] != 0) {
    give_back(a, k, v - lo, place_bytes(bytes));
    return;
  }
  a.lo[k].store(0);
  a.hi[k].store(0);
  a.free_runs[k].clear();
  if (a.open == k) a.open = -1;
  large_free(reinterpret_cast<void*>(lo), hi - lo);
}

size_t area_extent() {
  Areas& a = areas();
  std::lock_guard<std::mutex> l(a.m);
  size_t bytes = 0;
  const int used = a.used.load();
  for (int k = 0; k < used; ++k)
    if (a.hi[k].load() != 0) bytes += a.next[k];
  return bytes;
}

}  // namespace kv
