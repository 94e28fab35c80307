// Placing subset maps and coefficients in their growing stores.
#include "modules/store_placement.hpp"

#include <algorithm>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/store_growth.hpp"

namespace kv {

namespace {

// needed = used + max(1, size), refused when it does not fit in 32 bits.
bool needed_places(int used, int size, int& needed) {
  // The sum is formed in 64 bits so it cannot wrap before the test. A size of 0 still asks for one
  // place: used 10 and size 0 give 11. On refusal needed is left as it was.
  const int64_t n = int64_t{used} + std::max(1, size);
  if (n > INT32_MAX) return false;
  needed = static_cast<int>(n);
  return true;
}

}  // namespace

void place_subset_map(Run& run, int ss, int size, Status& st) {
  Trace tr(run, "place_subset_map", st);
  auto& t = run.mod<RVINC5>();
  if (ss < 1 || ss > t.NUMSS || ss >= t.SSMPST.size() + 1) {
    return tr.internal("E-Unexpected subset number");
  }
  // A start above 0 marks a map placed earlier, so a repeated call neither grows the store nor
  // counts the size twice.
  if (t.SSMPST(ss) > 0) return;
  auto& p = run.mod<QGPASS>();
  const int n = std::max(0, size);
  int needed = 0;
  if (!needed_places(p.TPSSMP, n, needed)) return tr.internal("E-Subset maps too large");
  // Growth comes before the bookkeeping, so a failure leaves the start and the count unchanged.
  QGINCP(run, needed, run.get<RVINC6>().DSSMP, "DSSMP", st);
  if (st.error()) return;
  // With 10 places in use and size 4 the start is 11 and the count 14. With size 0 the count stays
  // 10, so the next map placed also starts at 11.
  t.SSMPST(ss) = p.TPSSMP + 1;
  p.TPSSMP += n;
}

void place_coefficient(Run& run, int cs, int size, bool postsim, Status& st) {
  Trace tr(run, "place_coefficient", st);
  auto& c = run.mod<RVINC1>();
  if (cs < 1 || cs > c.NUMCS) return tr.internal("E - csno out of range");
  const char tp = c.CSTP(cs);
  if (tp != 'r' && tp != 'i') return tr.internal("E-Unexpected CSTP");
  auto& p = run.mod<QGPASS>();
  auto& ps = run.mod<PSIMMOD2>();
  const auto& g = run.get<RVINC4>();
  // The count, capacity and store name are picked together and must all belong to the same memory,
  // since QGINCP grows by name from the capacity given.
  int* used;
  int cap;
  const char* name;
  if (tp == 'r') {
    used = postsim ? &ps.TPRCMPS : &p.TPRCM;
    cap = postsim ? ps.DRCMEMPS : g.DRCMEM;
    name = postsim ? "DRCMEMPS" : "DRCMEM";
  } else {
    used = postsim ? &ps.TPICMPS : &p.TPICM;
    cap = postsim ? ps.DICMEMPS : g.DICMEM;
    name = postsim ? "DICMEMPS" : "DICMEM";
  }
  const int n = std::max(0, size);
  int needed = 0;
  if (!needed_places(*used, n, needed)) {
    return tr.internal("E-Coefficient memory too large");
  }
  QGINCP(run, needed, cap, name, st);
  if (st.error()) return;
  // There is no test for an earlier placement here: a second call for the same cs gives it a new
  // start and adds its size again.
  c.CSPOS(cs) = *used + 1;
  *used += n;
}

}  // namespace kv
