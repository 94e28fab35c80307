// Growing a store while keeping its contents: save the old places, create
// the store anew with the larger capacity, copy the old places back.
#include "modules/store_growth.hpp"

#include <string>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "modules/allocation_steps.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"

namespace kv {

namespace {

// The temporary copy of the old places; false when it cannot be made.
template <class T>
bool save(FArray<T>& a, int current, std::vector<T>& tmp) {
  try {
    tmp.assign(a.vec().begin(), a.vec().begin() + std::max<int64_t>(0, std::min<int64_t>(current, a.size())));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

template <class T>
void restore(FArray<T>& a, const std::vector<T>& tmp) {
  for (size_t k = 0; k < tmp.size() && static_cast<int64_t>(k) < a.size(); ++k) a.flat(static_cast<int64_t>(k)) = tmp[k];
}

template <class T, class Alloc>
void grow(Run& run, FArray<T>& a, int32_t& cap, int needed, int current, Alloc alloc, Status& st) {
  std::vector<T> tmp;
  if (!save(a, current, tmp)) {
    KVAERR(run, kStatNoMemory, st);
    return PERETM(run, "QGINCP", st.text());
  }
  const int64_t three_halves = (3 * static_cast<int64_t>(current)) / 2;
  int64_t want = needed > three_halves ? needed : three_halves;
  if (want > INT32_MAX) want = INT32_MAX;
  alloc(run, 'd', static_cast<int>(want), st);
  if (st.error()) return PERET(run, "QGINCP");
  restore(a, tmp);
  cap = static_cast<int32_t>(want);
}

}  // namespace

void QGINCP(Run& run, int needed, int current, Text name, Status& st) {
  if (needed <= current) return;
  const std::string_view nm = trimmed(name);
  auto curval = [&](const char* cap) {
    st.set(std::string("E-curval/") + cap + " problem");
    KVPGER(run, 0);
    PERETM(run, "QGINCP", st.text());
  };
  if (nm == "MMEL") {
    auto& m = run.mod<RVINC3>();
    if (current != m.MMEL) return curval("MMEL");
    grow(run, m.STEL, m.MMEL, needed, current, ALLEL, st);
  } else if (nm == "DRCMEM") {
    auto& m = run.mod<RVINC4>();
    if (current != m.DRCMEM) return curval("DRCMEM");
    grow(run, m.RCMEM, m.DRCMEM, needed, current, ALLRCM, st);
  } else if (nm == "DICMEM") {
    auto& m = run.mod<RVINC4>();
    if (current != m.DICMEM) return curval("DICMEM");
    grow(run, m.ICMEM, m.DICMEM, needed, current, ALLICM, st);
  } else if (nm == "DRCMEMPS") {
    auto& m = run.mod<PSIMMOD2>();
    if (current != m.DRCMEMPS) return curval("DRCMEMPS");
    grow(run, m.RCMEMPS, m.DRCMEMPS, needed, current, ALLRCMPS, st);
  } else if (nm == "DICMEMPS") {
    auto& m = run.mod<PSIMMOD2>();
    if (current != m.DICMEMPS) return curval("DICMEMPS");
    grow(run, m.ICMEMPS, m.DICMEMPS, needed, current, ALLICMPS, st);
  } else if (nm == "DSSMP") {
    auto& m = run.mod<RVINC6>();
    if (current != m.DSSMP) return curval("DSSMP");
    grow(run, m.SSMP, m.DSSMP, needed, current, ALLSSM, st);
  } else {
    st.set(std::string("E-Unexpected DNAME '") + name.str() + "'");
    KVPGER(run, 0);
    PERETM(run, "QGINCP", st.text());
  }
}

}  // namespace kv
