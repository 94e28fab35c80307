// The steps every allocator shares: the action, the release of an existing
// group and the single request that creates a group, with their reports.
#pragma once

#include <functional>
#include <new>
#include <stdexcept>

#include "frame/fixed_text.hpp"
#include "frame/run.hpp"
#include "frame/status.hpp"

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
bool run_allocator(Run& run, Text name, char action, Text actions, bool exists, long long extent, long long N,
                   const std::function<void()>& release, const std::function<void()>& create, Status& st);

// Creation of a group without an action.
inline bool create_group(Run& run, Text name, bool exists, const std::function<void()>& release,
                         const std::function<void()>& create, Status& st) {
  return run_allocator(run, name, 'p', "", exists, 0, 0, release, create, st);
}

// Makes one request; a failure releases what was made and is reported.
bool request_arrays(Run& run, Text name, const std::function<void()>& release, const std::function<void()>& create,
                    Status& st);

}  // namespace kv
