// How much memory the program could still allocate, found by trial
// allocations (doubling from one megabyte, then bisecting to within ten),
// reported with a label. Nothing stays allocated.
#pragma once

#include <functional>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Tests may replace the trial allocation (true: count reals could be
// allocated) and the release (false: it failed).
struct KVHMEMM {
  std::function<bool(long long count)> probe;
  std::function<bool()> release_fails;
};

// Finds the megabytes the program could still allocate and reports them with label.
void KVHMEM(Run& run, Text label, float& megabytes, Status& st);

}  // namespace kv
