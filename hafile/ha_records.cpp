// The header-array routines' record access, on the record layer and the
// direct-access records of the file layer.
#include <cstring>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "startup/close_position.hpp"

namespace kv::ha {

// The file-layer status goes back to the caller with no report made here; put is the form that
// reports.
int write_record(Run& run, int unit, const PayloadOut& o, bool known) {
  return rl_write(run, unit, o.data(), o.size(), known);
}

int write_direct(Run& run, int unit, int recno, const PayloadOut& o) {
  return fl_write_rec(run, unit, recno, o.data(), o.size());
}

int read_record(Run& run, int unit, std::vector<unsigned char>& buf) {
  return rl_read(run, unit, buf);
}

// The record length comes from the unit's connection, so the unit is looked up first; both early
// returns leave buf as it was.
int read_direct(Run& run, int unit, int recno, std::vector<unsigned char>& buf) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  const int recl = u->how.recl;
  // Tested before the cast below, which would turn a negative length into a huge size.
  if (recl <= 0) return kIosBadRecl;
  buf.resize(static_cast<size_t>(recl));
  return fl_read_rec(run, unit, recno, buf.data(), buf.size());
}

int read_prefix(Run& run, int unit, unsigned char* out, int n) {
  return rl_read_prefix(run, unit, out, n);
}

// Unlike the reads and writes above, positioning gives its outcome through st.
void rewind(Run& run, int unit, Status& st) { KVREW(run, unit, st); }

void backspace(Run& run, int unit, int count, Status& st) { KVBSP(run, unit, count, st); }

}  // namespace kv::ha
