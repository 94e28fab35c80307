// Single records of direct-access files.
#include "startup/direct_records.hpp"

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

void QBPTRC(Run& run, int IUNIT, int IREC, Text RECORD, Status& st) {
  Trace tr(run, "QBPTRC", st);
  const int ios = fl_write_rec(run, IUNIT, IREC, RECORD.p, static_cast<size_t>(RECORD.len));
  // Only a positive code is taken as a failed transfer; zero and negative codes return without a
  // report.
  if (ios <= 0) return;
  KVTO1(run, "\\n [Attempting to write record number %i of direct %t.]", "access file", IREC, st);
  // An error already in st at this point stands, and the I/O code is then not reported.
  if (st.error()) return;
  KVWERR(run, IUNIT, ios, st);
  tr.fail();
}

void QBGTRC(Run& run, int IUNIT, int IREC, MutText RECORD, Status& st) {
  Trace tr(run, "QBGTRC", st);
  const int ios = fl_read_rec(run, IUNIT, IREC, RECORD.p, static_cast<size_t>(RECORD.len));
  if (ios <= 0) return;
  // As in QBPTRC, the record number is given first, ahead of the I/O report.
  KVTO1(run, "\\n [Attempting to read record number %i of direct %t.]", "access file", IREC, st);
  if (st.error()) return;
  KVRERR(run, IUNIT, ios, st);
  tr.fail();
}

}  // namespace kv
