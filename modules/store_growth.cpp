// Growing a store while keeping its contents: save the old places, create
// the store anew with the larger capacity, copy the old places back.
#include "modules/store_growth.hpp"

#include <string>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/allocation_steps.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"

namespace kv {

namespace {

template <class T, class Alloc>
void grow(Run& run, Trace& tr, FArray<T>& a, int32_t& cap, int needed, int current, Alloc alloc,
          Status& st) {
  std::vector<T> tmp;
  if (!save_leading(a, current, tmp)) {
    KVAERR(run, kStatNoMemory, st);
    return tr.fail();
  }
  const int64_t three_halves = (3 * static_cast<int64_t>(current)) / 2;
  int64_t want = needed > three_halves ? needed : three_halves;
  if (want > INT32_MAX) want = INT32_MAX;
  alloc(run, 'd', static_cast<int>(want), st);
  if (st.error()) return;
  restore_leading(a, tmp);
  cap = static_cast<int32_t>(want);
}

}  // namespace

void QGINCP(Run& run, int needed, int current, Text name, Status& st) {
  Trace tr(run, "QGINCP", st);
  if (needed <= current) return;
  const std::string_view nm = trimmed(name);
  // The store named by its capacity variable: the current size given must
  // be the capacity it was made with.
  auto one = [&](auto& store, int32_t& cap, auto alloc) {
    if (current != cap) return tr.internal(std::string("E-curval/") + std::string(nm) + " problem");
    grow(run, tr, store, cap, needed, current, alloc, st);
  };
  auto& el = run.mod<RVINC3>();
  auto& cm = run.mod<RVINC4>();
  auto& ps = run.mod<PSIMMOD2>();
  auto& sm = run.mod<RVINC6>();
  if (nm == "MMEL") return one(el.STEL, el.MMEL, ALLEL);
  if (nm == "DRCMEM") return one(cm.RCMEM, cm.DRCMEM, ALLRCM);
  if (nm == "DICMEM") return one(cm.ICMEM, cm.DICMEM, ALLICM);
  if (nm == "DRCMEMPS") return one(ps.RCMEMPS, ps.DRCMEMPS, ALLRCMPS);
  if (nm == "DICMEMPS") return one(ps.ICMEMPS, ps.DICMEMPS, ALLICMPS);
  if (nm == "DSSMP") return one(sm.SSMP, sm.DSSMP, ALLSSM);
  tr.internal(std::string("E-Unexpected DNAME '") + name.str() + "'");
}

}  // namespace kv
