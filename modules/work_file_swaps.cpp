// Work-file swaps. Each write and read starts at the rewound beginning, so a
// work file holds only the latest copy of its group.
#include "modules/work_file_swaps.hpp"

#include <algorithm>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"

namespace kv {

// Writes TNUMMV entries of each array: four real arrays, then MVSINT, then MVXTPC. The file is
// read back by position, so QGRMVK must keep exactly this order.
void QGWMVK(Run& run, Status& st) {
  Trace tr(run, "QGWMVK", st);
  const auto& w = run.get<QGMEMWF>();
  if (!w.USEMVWK) return;
  auto& m = run.mod<RVINC5>();
  const int mmrlr = ha::param(run, "mmrlr");
  const int mmrli = ha::param(run, "mmrli");
  const int mmrlch = ha::param(run, "mmrlch");
  const int u = w.MVWKUN;
  ha::rewind(run, u, st);
  if (st.error()) return;
  const int n = m.TNUMMV;
  for (RArray* a : {&m.MVMAXP, &m.MVMAXC, &m.MVMEAP, &m.MVMEAC}) {
    WR1R1(run, u, static_cast<int>(a->size()), a->data(), 1, n, mmrlr, st);
    if (st.error()) return;
  }
  WR1I1(run, u, static_cast<int>(m.MVSINT.size()), m.MVSINT.data(), 1, n, mmrli, st);
  if (st.error()) return;
  WR1C1(run, u, static_cast<int>(m.MVXTPC.size()), CStrs(m.MVXTPC.data(), 1), 1, n, mmrlch, st);
}

// Mirrors the order of QGWMVK. Each read hands back its count in n, which becomes TNUMMV, so after
// a failure partway TNUMMV is the count of the last read that succeeded.
void QGRMVK(Run& run, Status& st) {
  Trace tr(run, "QGRMVK", st);
  const auto& w = run.get<QGMEMWF>();
  if (!w.USEMVWK) return;
  auto& m = run.mod<RVINC5>();
  const int u = w.MVWKUN;
  ha::rewind(run, u, st);
  if (st.error()) return;
  int n = 0;
  for (RArray* a : {&m.MVMAXP, &m.MVMAXC, &m.MVMEAP, &m.MVMEAC}) {
    RD1R1(run, u, static_cast<int>(a->size()), a->data(), 1, n, st);
    if (st.error()) return;
    m.TNUMMV = n;
  }
  RD1I1(run, u, static_cast<int>(m.MVSINT.size()), m.MVSINT.data(), 1, n, st);
  if (st.error()) return;
  m.TNUMMV = n;
  RD1C1(run, u, static_cast<int>(m.MVXTPC.size()), Strs(m.MVXTPC.data(), 1), 1, n, st);
  if (st.error()) return;
  m.TNUMMV = n;
}

void QGARMV(Run& run, int read, Status& st) {
  Trace tr(run, "QGARMV", st);
  DALLMV(run, st);
  if (st.error()) return;
  // TNUMMV still gives the size after the arrays are freed. The floor of 1 keeps the arrays in
  // being when there are no entries.
  ALLMV(run, std::max(1, run.get<RVINC5>().TNUMMV), st);
  if (st.error()) return;
  if (read != 0) {
    QGRMVK(run, st);
    if (st.error()) return;
  }
}

void QGWDMV(Run& run, Status& st) {
  Trace tr(run, "QGWDMV", st);
  // The write has to come before the arrays are freed; if it fails, they are kept in memory.
  QGWMVK(run, st);
  if (st.error()) return;
  DALLMV(run, st);
}

namespace {
// The first DMSTSL x QBCOL x (MMSBT + 1) values of MSTSOL in storage order,
// listed as one real array.
void show_mstsol(Run& run, int qbcol, Status& st) {
  const auto& m = run.get<RVINC5>();
  const auto show = run.get<QGMEMWF>().SHOWVALUES;
  // The cast on the first factor makes the product 64-bit. DMSTSL 2, qbcol 100 and MMSBT 1 give
  // 400 values.
  const int64_t n = static_cast<int64_t>(m.DMSTSL) * qbcol * (m.MMSBT + 1);
  // Listing is optional: with no SHOWVALUES function set, or nothing to list, this returns without
  // an error.
  if (show == nullptr || n <= 0 || m.MSTSOL.size() == 0) return;
  show(run, m.MSTSOL.data(), static_cast<int>(std::min<int64_t>(n, m.MSTSOL.size())), st);
}
}  // namespace

void QGWDMSTSOL(Run& run, int C, int print, Status& st) {
  Trace tr(run, "QGWDMSTSOL", st);
  const auto& m = run.get<RVINC5>();
  const auto& w = run.get<QGMEMWF>();
  // The values are listed while they are still in memory, and this happens even when no work file
  // is used.
  if (print != 0) {
    show_mstsol(run, C, st);
    if (st.error()) return;
  }
  // Without a work file MSTSOL stays whole in memory, and QGARMSTSOL leaves it alone under the
  // same condition.
  if (!w.USEMSTSOLWK) return;
  const int mmrlr = ha::param(run, "mmrlr");
  const int u = w.MSTSOLWKUN;
  ha::rewind(run, u, st);
  if (st.error()) return;
  const int d1 = static_cast<int>(m.MSTSOL.extent(1));
  // One record per pair (j, k). The first index runs fastest in storage, so the C values from
  // MSTSOL(1, j, k) on are contiguous. The reading loops in QGARMSTSOL must nest the same way.
  for (int j = 1; j <= m.MMSBT + 1; ++j) {
    for (int k = 1; k <= m.DMSTSL; ++k) {
      WR1R1(run, u, d1, &m.MSTSOL(1, j, k), 1, C, mmrlr, st);
      if (st.error()) return;
    }
  }
  // Reached only when every record was written, so a failed write does not lose the values.
  DALL_MSTSOL(run, st);
  if (st.error()) return;
  ALL_MSTSOL(run, 1, st);
}

void QGARMSTSOL(Run& run, int read, int& C, int print, Status& st) {
  Trace tr(run, "QGARMSTSOL", st);
  auto& m = run.mod<RVINC5>();
  const auto& w = run.get<QGMEMWF>();
  if (w.USEMSTSOLWK) {
    DALL_MSTSOL(run, st);
    if (st.error()) return;
    // The array has to regain its full row count before reading, because QGWDMSTSOL left it with
    // size 1.
    ALL_MSTSOL(run, m.MBNCOL, st);
    if (st.error()) return;
    if (read != 0) {
      const int u = w.MSTSOLWKUN;
      ha::rewind(run, u, st);
      if (st.error()) return;
      // Taken after the new array is made, as the first extent has just changed.
      const int d1 = static_cast<int>(m.MSTSOL.extent(1));
      for (int j = 1; j <= m.MMSBT + 1; ++j) {
        for (int k = 1; k <= m.DMSTSL; ++k) {
          // Each record sets C again, so the caller ends with the count of the last one. When read
          // is zero C keeps the caller's value.
          RD1R1(run, u, d1, &m.MSTSOL(1, j, k), 1, C, st);
          if (st.error()) return;
        }
      }
    }
  }
  // Comes last so that the listing shows the values just read and uses the C that came with them.
  if (print != 0) show_mstsol(run, C, st);
}

}  // namespace kv
