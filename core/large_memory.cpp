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

}  // namespace kv
