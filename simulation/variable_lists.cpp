// Condensed and backsolved variable bookkeeping.
#include "simulation/variable_lists.hpp"

#include "frame/consistency_checks.hpp"
#include "frame/trace.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/model_tables.hpp"

namespace kv {

void QGCVC(Run& run, char action, int n, CStrs names, const int32_t* ncomp, const char* stat,
           int expected, int cap, Strs outnames, int32_t* outcounts, Status& st) {
  Trace tr(run, "QGCVC ", st);
  if (action != 'c' && action != 'b') return tr.internal("E-Unexpected ACTION");
  int k = 0;
  for (int i = 1; i <= n; ++i) {
    const char s = stat[i - 1];
    if (s != 'c' && !(action == 'b' && s == 'b')) continue;
    // k goes on counting past cap while nothing more is stored, so the comparison with expected
    // sees the true count and the arrays are not overrun.
    if (++k <= cap) {
      assign_fixed(outnames.at(k), outnames.elen, Text(names.at(i), names.elen));
      outcounts[k - 1] = ncomp[i - 1];
    }
  }
  TSTEQI(run, k, expected, "E 1 100", st);
  if (st.error()) return tr.internal();
}

void QGLEVC(Run& run, int numvc, const char* stat, const int32_t* ncp, const int32_t* vclev,
            int numbvc, char* vclvc1, int& tlval, Status& st) {
  Trace tr(run, "QGLEVC", st);
  tlval = 0;
  int k = 0;
  for (int i = 1; i <= numvc; ++i) {
    if (stat[i - 1] != 'c' && stat[i - 1] != 'b') continue;
    ++k;
    const bool lev = vclev[i - 1] != 0;
    // Entries are numbered by k, the position among condensed and backsolved variables, not by i.
    // Past numbvc nothing is stored, and the count test at the end fails.
    if (k <= numbvc) vclvc1[k - 1] = lev ? 'y' : 'n';
    if (lev) tlval += ncp[i - 1];
  }
  if (k != numbvc) return tr.internal("E-Unexpected KBVC");
}

void QGETSP(Run& run, const float* endsol, int mbncol, float* simres, int64_t dsmres, Status& st) {
  Trace tr(run, "QGETSP", st);
  const RVINC1& v = run.get<RVINC1>();
  // p is the next place in simres and q the next in endsol, both counted from 1. For sizes 3, 2, 4
  // with statuses c, B, b, the blocks start at p = 1, 4, 6, while the last one reads from q = 4.
  int64_t p = 1, q = 1;
  for (int i = 1; i <= v.NUMVC; ++i) {
    const char s = v.VCSTAT(i);
    if (s != 'c' && s != 'b' && s != 'B') continue;
    int64_t size = 0;
    QGCVSIZ(run, "vc", i, size, st);
    if (st.error()) return;
    // The stored start must equal the running one, so the blocks follow each other without gaps or
    // overlap.
    if (v.VCWKST(i) != p) return tr.internal("E-VCWKST/SimResStart problem");
    // The blocks stay within the two vectors.
    if (p + size - 1 > dsmres || (s != 'B' && q + size - 1 > mbncol))
      return tr.internal("E-VCWKST/SimResStart problem");
    for (int64_t j = 0; j < size; ++j) simres[p - 1 + j] = s == 'B' ? 0.0f : endsol[q - 1 + j];
    // A 'B' variable has no values in endsol, so q stays where it is.
    if (s != 'B') q += size;
    p += size;
  }
}

}  // namespace kv
