// Shared steps of the allocators: action, release, one request, reports.
#include "modules/allocation_steps.hpp"

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

// Opens a trace under the given name for a caller that has none, then hands it to the overload
// below, which marks it failed when memory runs out.
bool request_arrays(Run& run, Text name, const std::function<void()>& release,
                    const std::function<void()>& create, Status& st) {
  Trace tr(run, name, st);
  return request_arrays(run, tr, release, create, st);
}

bool request_arrays(Run& run, Trace& tr, const std::function<void()>& release,
                    const std::function<void()>& create, Status& st) {
  bool ok = true;
  // Only these two exceptions become a false result; any other one passes on to the caller without
  // the release step.
  try {
    create();
  } catch (const std::bad_alloc&) {
    ok = false;
  } catch (const std::length_error&) {
    ok = false;
  }
  if (ok) return true;
  release();  // the group exists whole or not at all
  KVAERR(run, kStatNoMemory, st);
  tr.fail();
  return false;
}

bool run_allocator(Run& run, Text name, char action, Text actions, bool exists, long long extent,
                   long long N, const std::function<void()>& release,
                   const std::function<void()>& create, Status& st) {
  Trace tr(run, name, st);
  // With an empty list the action passed in is not looked at, and 'p' takes its place.
  if (actions.len > 0) {
    bool known = false;
    for (int i = 0; i < actions.len; ++i) known = known || actions.p[i] == action;
    if (!known) {
      tr.internal("E-Unexpected ACTION");
      return false;
    }
  } else {
    action = 'p';
  }
  switch (action) {
    case 'd':
      if (!exists) {
        KVDERR(run, kStatNotAllocated, st);
        tr.fail();
        return false;
      }
      release();
      break;
    case '?':
      // Keeping the group returns false without reporting an error, so a caller must read st to
      // tell this from a failure. With 100 places, N = 80 keeps the group, while N = 120 releases
      // it and makes it anew.
      if (exists && extent >= N) return false;
      if (exists) release();
      break;
    default:  // 'p'
      if (exists) {
        KVAERR(run, kStatAlreadyAllocated, st);
        tr.fail();
        return false;
      }
      break;
  }
  return request_arrays(run, tr, release, create, st);
}

}  // namespace kv
