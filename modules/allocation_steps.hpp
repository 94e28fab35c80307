// The steps every allocator shares: the action, the release of an existing
// group and the single request that creates a group, with their reports.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/farray.hpp"
#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "modules/coefficient_memory.hpp"

namespace kv {

// Run-time status values reported for the allocation failures.
inline constexpr int kStatNoMemory = 41;
inline constexpr int kStatAlreadyAllocated = 151;
inline constexpr int kStatNotAllocated = 153;

// Runs the action of an allocator on a group.
//   actions: the actions the allocator takes ("" for none: behaves as "p").
//   exists: the group is allocated now; extent: its current places ("?").
//   release: frees every array of the group; create: the one request.
// Returns true when the group was created; false when it was kept ("?")
// or on failure (status set, trace written).
bool run_allocator(Run& run, Text name, char action, Text actions, bool exists, long long extent,
                   long long N, const std::function<void()>& release,
                   const std::function<void()>& create, Status& st);

// Creation of a group without an action.
inline bool create_group(Run& run, Text name, bool exists, const std::function<void()>& release,
                         const std::function<void()>& create, Status& st) {
  return run_allocator(run, name, 'p', "", exists, 0, 0, release, create, st);
}

// Releases every array given (the release step of a group).
template <class... A>
void release_all(A&... a) {
  (a.deallocate(), ...);
}

// Makes one request, for a group without an action assumed absent; a
// failure releases what was made and is reported.
bool request_arrays(Run& run, Text name, const std::function<void()>& release,
                    const std::function<void()>& create, Status& st);
// The same request made for an allocator that has its own guard.
bool request_arrays(Run& run, Trace& tr, const std::function<void()>& release,
                    const std::function<void()>& create, Status& st);

// Growth keeping contents: the first `count` places of an array (no more
// than it holds) are copied aside before it is created anew, then copied
// back as far as the new array reaches. False when the copy cannot be made.
template <class T>
bool save_leading(const FArray<T>& a, int64_t count, std::vector<T>& tmp) {
  const int64_t n = std::clamp<int64_t>(count, 0, a.size());
  try {
    tmp.assign(a.vec().begin(), a.vec().begin() + n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <class T>

// Copies tmp back into the first places of a, as far as a reaches.
void restore_leading(FArray<T>& a, const std::vector<T>& tmp) {
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(tmp.size()), a.size());
  for (int64_t k = 0; k < n; ++k) a.flat(k) = tmp[static_cast<size_t>(k)];
}

// A flat memory pool: the capacity takes N when the pool is made (even if
// the request then fails); "?" keeps a pool that is large enough. A pool
// made anew is filled with the coefficient-initialisation value while that
// setting is on and init_fill is asked for (integer pools truncate it).
template <class T>
void allocate_pool(Run& run, Text name, char action, Text actions, FArray<T>& pool, int32_t& cap,
                   int N, bool init_fill, Status& st) {
  const bool made = run_allocator(
      run, name, action, actions, pool.allocated(), pool.size(), N, [&] { pool.deallocate(); },
      [&] {
        cap = N;
        pool.allocate({N});
      },
      st);
  const auto& c = run.mod<RVINC4>();
  if (!made || !init_fill || !c.CSINIT) return;
  if constexpr (std::is_integral_v<T>) {
    pool.fill(static_cast<T>(std::trunc(c.CSINVL)));
  } else {
    pool.fill(c.CSINVL);
  }
}

}  // namespace kv
