// The array-definition record that follows a header record: type, storage
// method, long name, dimension count and sizes, checked before any caller
// uses them.
#include <cstring>
#include <vector>

#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// Reads one record, hands its fields to the caller and then checks them. The outputs are therefore
// already filled when a check fails, and may be used only if st shows no error.
void RDR2HA(Run& run, int unit, char* type, int typelen, char* storage, int storlen, int cap,
            int& ndim, int* sizes, char* longname, int lnlen, Status& st) {
  Trace tr(run, "RDR2HA", st);
  // The three lengths must match the memcpy sizes below, which would otherwise overrun the
  // caller's buffers.
  if (typelen != 2) return tr.fail("E-UNEXPECTED DATA TYPE LENGTH");
  if (storlen != 4) return tr.fail("E-UNEXPECTED STORAGE METHOD LENGTH");
  if (lnlen != 70) return tr.fail("E-UNEXPECTED LONG NAME LENGTH");
  std::vector<unsigned char> buf;
  int ios = ha::read_record(run, unit, buf);
  ArrayDef d;
  FixedStr<4> lead;
  PayloadIn in(buf);
  // The capacity is brought into 0 to 7 for decoding: -1 becomes 0 and 10 becomes 7.
  const int c = cap < 0 ? 0 : (cap > 7 ? 7 : cap);
  if (ios == 0 && !decode_array_def(in, c, lead, d)) ios = ha::short_record_ios();
  if (ios != 0) return ha::read_report(run, unit, ios, 'd', tr, st);
  std::memcpy(type, d.type.c, 2);
  std::memcpy(storage, d.storage.c, 4);
  std::memcpy(longname, d.longname.c, 70);
  ndim = d.ndim;
  // The copy stops at the caller's room, before ndim itself has been checked. With ndim 9 and cap
  // 3, three sizes are copied and the check against cap then fails.
  const int n = d.ndim < 1 ? 0 : (d.ndim < c ? d.ndim : c);
  for (int i = 0; i < n; ++i) sizes[i] = d.sizes[i];
  // Both helpers return true when the check fails and has been reported, so each use reads "if
  // bad, return".
  const auto bad = [&](int a, int b, const char* what, Text code) {
    return !ha::record_le(run, unit, a, b, what, code, tr);
  };
  const auto badeq = [&](int a, int b, const char* what, Text code) {
    return !ha::record_eq(run, unit, a, b, what, code, tr);
  };
  if (bad(1, ndim, "its definition gives %2 dimensions (at least 1 is due).", "E 3 105")) return;
  if (bad(ndim, cap, "its definition gives %1 dimensions (at most %2 are allowed).", "E 3 110"))
    return;
  if (!(lead == "    ")) return (void)ha::no_blanks(run, unit, "E 3 120", tr);
  const bool known =
      d.type == "1C" || d.type == "2I" || d.type == "2R" || d.type == "RL" || d.type == "RE";
  if (!known)
    return (void)ha::damaged(run, unit,
                             "its definition gives the data type '" + d.type.str() +
                                 "' (1C, 2I, 2R, RL or RE are known).",
                             "E-UNEXPECTED DATA TYPE", tr);
  if (!(d.storage == "FULL")) return (void)ha::wrong_storage(run, unit, Text(d.storage), tr);
  const char* const dims = "its definition gives %1 dimensions where %2 are due.";
  const char* const size = "its definition gives dimension 1 the size %2.";
  const char* const size2 = "its definition gives dimension 2 the size %2.";
  if (d.type == "1C") {
    // With exactly 2 dimensions, and ndim already checked against cap, sizes[0] and sizes[1] are
    // known to be set. For 1C the first may be 0 but the second must be at least 1; for 2I and 2R
    // both may be 0. RL and RE have no size checks here.
    if (badeq(ndim, 2, dims, "E 3 230")) return;
    if (bad(0, sizes[0], size, "E 3 240")) return;
    if (bad(1, sizes[1], size2, "E 3 250")) return;
  } else if (d.type == "2I" || d.type == "2R") {
    if (badeq(ndim, 2, dims, "E 3 330")) return;
    if (bad(0, sizes[0], size, "E 3 340")) return;
    if (bad(0, sizes[1], size2, "E 3 350")) return;
  }
}

// This form takes the lengths from the fixed types, so the length checks of the other one hold.
void RDR2HA(Run& run, int unit, FixedStr<2>& type, FixedStr<4>& storage, int cap, int& ndim,
            int* sizes, FixedStr<70>& longname, Status& st) {
  RDR2HA(run, unit, type.c, 2, storage.c, 4, cap, ndim, sizes, longname.c, 70, st);
}

}  // namespace kv
