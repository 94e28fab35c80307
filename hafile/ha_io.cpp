// Shared helpers of the header-array routines: writing a record with its
// error report, the record capacities, internal-error and failure reports.
#include "hafile/ha_io.hpp"

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "hafile/hafile.hpp"
#include "startup/file_layer.hpp"
#include "startup/install_params.hpp"

namespace kv::ha {

bool put(Run& run, int unit, const PayloadOut& o, bool known, Text name, Status& st) {
  const int ios = write_record(run, unit, o, known);
  if (ios == 0) return true;
  KVWERR(run, unit, ios, st);
  PERETM(run, name, st.text());
  return false;
}

int param(Run& run, Text key) {
  int v = 0;
  Status st;
  KVBNF1(run, key, v, st);
  return v;
}

void internal(Run& run, Text name, Text msg, Status& st) {
  st.set(msg);
  KVPGER(run, 0);
  PERETM(run, name, st.text());
}

void fail(Run& run, Text name, Text msg, Status& st) {
  st.set(msg);
  PERETM(run, name, st.text());
}

}  // namespace kv::ha

namespace kv {
int ha_mmrlch(Run& run) { return ha::param(run, "mmrlch"); }
int ha_mmrli(Run& run) { return ha::param(run, "mmrli"); }
int ha_mmrlr(Run& run) { return ha::param(run, "mmrlr"); }
}  // namespace kv

namespace kv::ha {

void read_report(Run& run, int unit, int ios, char form, Text name, Status& st) {
  Status ms;
  if (form == 'k') {
    if (ios == -1) KVEOFE(run, unit, st);
    else KVRERR(run, unit, ios, st);
    PERETM(run, name, st.text());
    return;
  }
  if (ios == -1) {
    if (form == 'd')
      KVTO2(run, "\\n  ** END OF FILE reached during", "\\n    a read statement from unit number %i.", " ", " ", unit, 0,
            ms);
    else
      KVTO2(run, "\\n  **STOP since end of file reached during", "\\n    a read statement from unit number %i.", " ",
            " ", unit, 0, ms);
    st.set("E--END OF FILE DURING READ");
  } else {
    if (form == 'd')
      KVTO2(run, "\\n  ** ERROR during read from unit number %i.", "\\n     (IOSTAT value is %i.)", " ", " ", unit, ios,
            ms);
    else
      KVTO2(run, "\\n  **STOP since error during read from unit number %i.", "\\n     (IOSTAT value is %i.)", " ", " ",
            unit, ios, ms);
    st.set("E--READ ERROR");
  }
  if (ms.error()) {
    st = ms;
    PERET(run, name);
    return;
  }
  PERETM(run, name, st.text());
}

}  // namespace kv::ha

namespace kv::ha {
int short_record_ios() { return kIosRecordShort; }
}  // namespace kv::ha
