// Large arrays: the operating system is asked to back them with large
// pages where it can, which makes creating, first touching and freeing
// them much cheaper. Only a hint: nothing changes where it is refused.
#pragma once

#include <cstddef>

namespace kv {

// Arrays of at least this many bytes (one large page) are worth the hint.
inline constexpr size_t kLargeArrayBytes = size_t{2} << 20;

// Hints that the bytes from p (not yet touched) back a large array.
void advise_large(void* p, size_t bytes);

// An area of at least the given bytes straight from the system, aligned
// for large pages: fresh pages, which read as zero. nullptr when refused.
void* large_alloc(size_t bytes);
// Returns an area of large_alloc (the same byte count).
void large_free(void* p, size_t bytes);

}  // namespace kv
