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
// for large pages where it can hold one: fresh pages, which read as zero.
// nullptr when refused.
void* large_alloc(size_t bytes);
// Returns an area of large_alloc (the same byte count).
void large_free(void* p, size_t bytes);

// Puts the heap's next bytes on one large page, once a process (later
// calls do nothing): the many small allocations of a run then take one
// fault, not one for each small page. A chunk of the system's is taken and
// freed first, so that malloc (which then raises its own thresholds, as for
// any such chunk freed) takes the large page's bytes from the heap; the
// break is moved to a large-page boundary, and that page gets the hint
// before anything touches it. Only a hint: nothing changes where it is
// refused.
void heap_on_large_page();

// The shared area: arrays that are made together and live together (a
// model's coefficients) are laid out one after the other in a few areas of
// many large pages with the hint, rather than each in fresh pages of its
// own (small ones, for an array under a large page or the tail of a larger
// one). A place reads as zero when it is handed out: fresh, or taken from
// the space of arrays freed before it (which is then zeroed), so that a run
// that frees and makes arrays again and again holds no more than its arrays
// need at once; an area is given back to the system when the last array in
// it is freed.
//
// While a SharedAreaScope lives on a thread, the arrays made on that thread
// (FArray) take their places in the shared area; area_holds tells a place
// of the area from any other, on any thread.
class SharedAreaScope {
 public:
  SharedAreaScope();
  ~SharedAreaScope();
  SharedAreaScope(const SharedAreaScope&) = delete;
  SharedAreaScope& operator=(const SharedAreaScope&) = delete;
  // True while a scope lives on this thread (and the shared area is in use
  // in this build).
  static bool active();
};
// A place of the given bytes in the shared area, fresh (zero); nullptr
// when the system refuses.
void* area_alloc(size_t bytes);
// True when p is a place that area_alloc handed out.
bool area_holds(const void* p);
// Gives back a place of area_alloc of the given bytes.
void area_free(void* p, size_t bytes);
// The bytes of the shared area that places ever took (what is not yet
// given back to the system), whether in use now or free for the next.
size_t area_extent();

}  // namespace kv
