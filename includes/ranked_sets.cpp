// The element names of ranked sets.
#include <vector>

#include "frame/sorting.hpp"
#include "frame/trace.hpp"
#include "includes/set_statements.hpp"
#include "modules/set_tables.hpp"

namespace kv {

void QGSTRNK(Run& run, int n, int decreasing, int firsts, int firstr, const float* values,
             Status& st) {
  Trace tr(run, "QGSTRNK", st);
  if (n <= 0) return;
  auto& el = run.mod<RVINC3>();
  // Added up in 64 bits, so that a large start plus n cannot overflow and slip past the bound.
  if (firsts < 1 || firstr < 1 || int64_t{firsts} - 1 + n > el.MMEL ||
      int64_t{firstr} - 1 + n > el.MMEL) {
    return tr.internal("E-Element position problem");
  }
  std::vector<float> sorted(static_cast<size_t>(n));
  std::vector<int> order(static_cast<size_t>(n));
  KVRANK(n, decreasing, values, sorted.data(), order.data());
  // The names are copied out first, so the ranked set may overlap its source. order holds 1-based
  // positions in the source: order[0] = 3 puts the third name first.
  std::vector<FixedStr<12>> from(el.STEL.data() + (firsts - 1), el.STEL.data() + (firsts - 1 + n));
  for (int k = 1; k <= n; ++k)
    el.STEL(firstr + k - 1) = from[static_cast<size_t>(order[k - 1] - 1)];
}

}  // namespace kv
