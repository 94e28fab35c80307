// The convergence problems of a run.
#include "simulation/convergence_report.hpp"

#include <algorithm>
#include <cstdint>

#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "includes/component_text.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Walks the columns of MVSINT, turns each one with a positive entry into a list entry and a
// component, and shows its name with that entry as the subinterval number. The heading is shown
// once, before the first such column, and the warning status is set after the last.
void QGWMVE(Run& run, Status& st) {
  Trace tr(run, "QGWMVE", st);
  const RVINC5& t = run.get<RVINC5>();
  const RVINC1& m = run.get<RVINC1>();
  // An unallocated table counts as no columns, so the routine ends silently.
  const int ncol =
      t.MVSINT.allocated() ? static_cast<int>(std::min<int64_t>(t.QBCOL, t.MVSINT.size())) : 0;
  bool any = false;
  for (int c = 1; c <= ncol; ++c) {
    const int sub = t.MVSINT(c);
    if (sub <= 0) continue;
    // The list entry holding column c, and its component there.
    int entry = 0, before = 0;
    for (int e = 1; e <= m.NUMBVC && e <= m.BVCNCP.size(); ++e) {
      // With component counts 3 and 2, column 4 lies past entry 1 and falls in entry 2 as
      // component 4 - 3 = 1.
      if (c <= before + m.BVCNCP(e)) {
        entry = e;
        break;
      }
      before += m.BVCNCP(e);
    }
    if (entry == 0) return tr.internal("E-I,BVC problem");
    if (!any) {
      KVTO2(run, "\\%\\%WARNING. One or more convergence problems have %s;",
            "\\n search for '\\%\\%Convergence problem' in your log %s.", "been reported",
            "file to see them", 0, 0, st);
      if (st.error()) return;
      any = true;
    }
    FixedStr<512> name;
    int len = 0;
    const int a[7] = {};
    QGCVAC(run, "vb", entry, 1, c - before, a, ",", 0, name, len, st);
    if (st.error()) return;
    KVTOG(run, 't', 0, " \\%\\% %t in subinterval number %i.", "\\x", "\\x",
          name.text().sub(1, std::max(1, len)), " ", " ", sub, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
  }
  if (any) st.set("W-Convergence problems");
}

}  // namespace kv
