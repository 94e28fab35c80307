// The array-definition record that follows a header record: type, storage
// method, long name, dimension count and sizes, checked before any caller
// uses them.
#include <cstring>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

void RDR2HA(Run& run, int unit, char* type, int typelen, char* storage, int storlen, int cap,
            int& ndim, int* sizes, char* longname, int lnlen, Status& st) {
  Trace tr(run, "RDR2HA", st);
  if (typelen != 2) return tr.fail("E-UNEXPECTED DATA TYPE LENGTH");
  if (storlen != 4) return tr.fail("E-UNEXPECTED STORAGE METHOD LENGTH");
  if (lnlen != 70) return tr.fail("E-UNEXPECTED LONG NAME LENGTH");
  std::vector<unsigned char> buf;
  int ios = ha::read_record(run, unit, buf);
  ArrayDef d;
  FixedStr<4> lead;
  PayloadIn in(buf);
  const int c = cap < 0 ? 0 : (cap > 7 ? 7 : cap);
  if (ios == 0 && !decode_array_def(in, c, lead, d)) ios = ha::short_record_ios();
  if (ios != 0) return ha::read_report(run, unit, ios, 'd', tr, st);
  std::memcpy(type, d.type.c, 2);
  std::memcpy(storage, d.storage.c, 4);
  std::memcpy(longname, d.longname.c, 70);
  ndim = d.ndim;
  const int n = d.ndim < 1 ? 0 : (d.ndim < c ? d.ndim : c);
  for (int i = 0; i < n; ++i) sizes[i] = d.sizes[i];
  auto bad = [&](int a, int b, Text code) { return !ha::check_le(run, a, b, code, tr, st); };
  auto badeq = [&](int a, int b, Text code) { return !ha::check_eq(run, a, b, code, tr, st); };
  if (bad(1, ndim, "E 3 105")) return;
  if (bad(ndim, cap, "E 3 110")) return;
  if (!(lead == "    ")) {
    TSTEQC(run, lead, "    ", "E 3 120", st);
    if (!st.error()) st.set("E--TYPE: 3  POSITION: 120");
    return tr.fail();
  }
  const bool full = d.storage == "FULL";
  if (d.type == "1C") {
    if (!full) return tr.fail("E-UNEXPECTED STORAGE METHOD");
    if (badeq(ndim, 2, "E 3 230")) return;
    if (bad(0, sizes[0], "E 3 240")) return;
    if (bad(1, sizes[1], "E 3 250")) return;
  } else if (d.type == "2I" || d.type == "2R") {
    if (!full) return tr.fail("E-UNEXPECTED STORAGE METHOD");
    if (badeq(ndim, 2, "E 3 330")) return;
    if (bad(0, sizes[0], "E 3 340")) return;
    if (bad(0, sizes[1], "E 3 350")) return;
  } else if (d.type == "RL" || d.type == "RE") {
    if (!full) return tr.fail("E-UNEXPECTED STORAGE METHOD");
  } else {
    return tr.fail("E-UNEXPECTED DATA TYPE");
  }
}

void RDR2HA(Run& run, int unit, FixedStr<2>& type, FixedStr<4>& storage, int cap, int& ndim,
            int* sizes, FixedStr<70>& longname, Status& st) {
  RDR2HA(run, unit, type.c, 2, storage.c, 4, cap, ndim, sizes, longname.c, 70, st);
}

}  // namespace kv
