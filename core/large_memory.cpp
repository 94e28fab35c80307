#include "core/large_memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace kv {

void advise_large(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Whole pages inside the area only.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (a + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (a + bytes) & ~(kPage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

namespace {
constexpr size_t kSmallPage = 4096;
constexpr size_t kLargePage = size_t{2} << 20;
size_t whole_pages(size_t bytes) { return (bytes + kSmallPage - 1) & ~(kSmallPage - 1); }
}  // namespace

void* large_alloc(size_t bytes) {
  const size_t len = whole_pages(bytes);
  // Mapped with room to start on a large-page boundary; the rest given back.
  void* m =
      mmap(nullptr, len + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  const uintptr_t a = reinterpret_cast<uintptr_t>(m);
  const uintptr_t start = (a + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
  if (start > a) munmap(m, start - a);
  const uintptr_t end = a + len + kLargePage;
  if (end > start + len) munmap(reinterpret_cast<void*>(start + len), end - (start + len));
  return reinterpret_cast<void*>(start);
}

void large_free(void* p, size_t bytes) {
  if (p != nullptr) munmap(p, whole_pages(bytes));
}

}  // namespace kv
