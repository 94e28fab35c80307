// Allocation of the Command-file store.
#include "modules/command_store.hpp"

#include "modules/allocation_steps.hpp"

namespace kv {

// Hands run_allocator the release and create steps with a flag saying whether the store exists.
// CMST stands for all three arrays there, because they are released and created together.
void KVALCM(Run& run, char action, int nstat, int nchar, Status& st) {
  auto& m = run.mod<KVCM>();
  const bool exists = m.CMST.allocated();
  m.MMCM = nstat;
  m.MMCMCH = nchar;
  auto release = [&] {
    m.CMST.deallocate();
    m.CMEN.deallocate();
    m.CMCH.deallocate();
  };
  auto create = [&] {
    // A negative count gives empty arrays.
    m.CMST.allocate({nstat < 0 ? 0 : nstat});
    m.CMEN.allocate({nstat < 0 ? 0 : nstat});
    m.CMCH.allocate({nchar < 0 ? 0 : nchar}, ' ');
  };
  run_allocator(run, "KVALCM", action, "pd", exists, m.CMST.size(), nstat, release, create, st);
}

}  // namespace kv
