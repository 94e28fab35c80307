// One part of a coefficient moved between the generic memory and a work
// vector through the subset maps of its arguments.
#include "output/subset_transfers.hpp"

#include <cstdlib>
#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Copies a part of a coefficient between its array and a dense vector, reaching the array
// positions through chains of subset steps. run_subset_maps collects the tables that the steps are
// read through, limiting their lengths to what is really stored, and hands out pointers into the
// run's own memory. QGTRSS and QGTISS turn their stores into a start and a room and share
// move_part, which resolves all positions before it copies the first value.
SubsetMaps run_subset_maps(Run& run) {
  const RVINC6& m6 = run.get<RVINC6>();
  const RVINC5& m5 = run.get<RVINC5>();
  SubsetMaps m;
  m.dssmp = static_cast<int>(std::min<int64_t>(m6.DSSMP, m6.SSMP.size()));
  m.ssmp = m6.SSMP.data();
  m.mmnss = static_cast<int>(std::min<int64_t>(m5.MMNSS, m5.SSIOS.size()));
  m.ssios = m5.SSIOS.data();
  return m;
}

namespace {

template <class T>
void move_part(Run& run, Text name, SubsetMove act, int64_t dsvect, Text capnam, T* vect,
               const int n[7], const int bd[7], T* array, const int bs[7], const SubsetMaps& maps,
               const int nstep[7], int dstep, const int32_t* step, Status& st) {
  Trace tr(run, name, st);
  int64_t total = 1;
  for (int d = 0; d < 7; ++d) total *= n[d];
  if (total > dsvect) {
    if (act != SubsetMove::OutOf || eq_fixed(capnam, "?")) return tr.internal("E-DSVECT problem");
    INCPAR(run, static_cast<int>(std::min<int64_t>(total, INT32_MAX)),
           static_cast<int>(std::min<int64_t>(dsvect, INT32_MAX)), capnam, st);
    return;
  }
  for (int d = 0; d < 7; ++d)
    if (static_cast<int64_t>(bs[d]) + n[d] - 1 > bd[d]) return tr.internal("E-BS,N,BD problem");
  // A start past 1 is allowed only for a single position; a longer run must start at 1.
  for (int d = 0; d < 7; ++d)
    if (bs[d] > 1 && n[d] > 1) return tr.internal("E-BS,N problem");
  for (int d = 0; d < 7; ++d)
    if (n[d] <= 0) return;  // an empty part moves nothing

  // The array index of every subset position, per dimension. A step or a
  // position outside the subset tables or the array's extent marks tables
  // that do not fit the statement: nothing is moved.
  std::vector<int64_t> jmap[7];
  // Place in the step list where the current dimension's steps begin.
  int64_t first = 0;
  for (int d = 0; d < 7; ++d) {
    // The sign of nstep tells the kind of step and its size the number of steps.
    const int ns = std::abs(nstep[d]);
    if (first + ns > dstep) return tr.internal("E-Subset map steps out of range");
    jmap[d].resize(static_cast<size_t>(n[d]));
    for (int i = 1; i <= n[d]; ++i) {
      // The position goes through the steps in turn. From p = 2, a map step of 10 reads SSMP(12),
      // while an offset step of 3 adds SSIOS(3).
      int64_t p = i;
      for (int k = 0; k < ns; ++k) {
        const int64_t sv = step[first + k];
        if (nstep[d] > 0) {
          if (p + sv < 1 || p + sv > maps.dssmp) return tr.internal("E-Subset map out of range");
          p = maps.ssmp[p + sv - 1];
        } else {
          if (sv < 1 || sv > maps.mmnss) return tr.internal("E-Subset map out of range");
          p += maps.ssios[sv - 1];
        }
      }
      // For a run bs is 1 and j equals p; for a single position with no steps p is 1 and j equals
      // bs.
      const int64_t j = bs[d] + p - 1;
      if (j < 1 || j > bd[d]) return tr.internal("E-Subset map out of range");
      jmap[d][static_cast<size_t>(i - 1)] = j;
    }
    first += ns;
  }
  int64_t stride[7];
  int64_t mul = 1;
  for (int d = 0; d < 7; ++d) {
    stride[d] = mul;
    mul *= bd[d] < 0 ? 0 : bd[d];
  }
  int i[7] = {0, 0, 0, 0, 0, 0, 0};  // 0-based subset positions
  for (int64_t v = 0; v < total; ++v) {
    int64_t off = 0;
    // The stored indices start at 1, hence the - 1 before the stride.
    for (int d = 0; d < 7; ++d) off += (jmap[d][static_cast<size_t>(i[d])] - 1) * stride[d];
    if (act == SubsetMove::Into)
      array[off] = vect[v];
    else
      vect[v] = array[off];
    // Counts up like an odometer and stops at the first dimension that is not full: sizes 2 and 3
    // give (0,0), (1,0), (0,1). This keeps the vector in first-index-fastest order.
    for (int d = 0; d < 7 && ++i[d] == n[d]; ++d) i[d] = 0;
  }
}

}  // namespace

void QGTRSS(Run& run, SubsetMove act, RealStore vect, float* array, Section7 sec,
            const SubsetMaps& maps, SubsetSteps steps, Status& st) {
  // Only the room from vect.first onward counts: capacity 100 with first 21 leaves 80 places,
  // starting at vec + 20.
  move_part(run, "QGTRSS", act, vect.cap - vect.first + 1, vect.capname,
            vect.vec + (vect.first - 1), sec.n, sec.d, array, sec.s, maps, steps.nstep, steps.dstep,
            steps.step, st);
}

void QGTISS(Run& run, SubsetMove act, IntStore vect, int32_t* array, Section7 sec,
            const SubsetMaps& maps, SubsetSteps steps, Status& st) {
  move_part(run, "QGTISS", act, vect.cap - vect.first + 1, vect.capname,
            vect.vec + (vect.first - 1), sec.n, sec.d, array, sec.s, maps, steps.nstep, steps.dstep,
            steps.step, st);
}

}  // namespace kv
