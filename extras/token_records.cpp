// One record of a direct-access file, and the names of the token types.
#include "extras/token_records.hpp"

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"

namespace kv {

const char* tk_code(Tk t) {
  static const char* const codes[] = {"rv", "ar", "vv", "ln", "st", "in", "el", "jn",
                                      "os", "i*", "j*", "ex", "df", "mp", "np", "op",
                                      "rc", "fn", "hd", "lg", "$p", "ie"};
  return codes[static_cast<int>(t)];
}

void QBPTRC(Run& run, int IUNIT, int IREC, Text RECORD, Status& st) {
  const int ios = fl_write_rec(run, IUNIT, IREC, RECORD.p, static_cast<size_t>(RECORD.len));
  if (ios <= 0) return;
  KVTO1(run, "\\n [Attempting to write record number %i of direct %t.]", "access file", IREC, st);
  if (st.error()) return PERET(run, "QBPTRC");
  KVWERR(run, IUNIT, ios, st);
  PERETM(run, "QBPTRC", st.text());
}

void QBGTRC(Run& run, int IUNIT, int IREC, MutText RECORD, Status& st) {
  const int ios = fl_read_rec(run, IUNIT, IREC, RECORD.p, static_cast<size_t>(RECORD.len));
  if (ios <= 0) return;
  KVTO1(run, "\\n [Attempting to read record number %i of direct %t.]", "access file", IREC, st);
  if (st.error()) return PERET(run, "QBGTRC");
  KVRERR(run, IUNIT, ios, st);
  PERETM(run, "QBGTRC", st.text());
}

}  // namespace kv
