// Routines that must not be called in these programs.
#include "frame/statement_stubs.hpp"

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

// The Trace is built before KVNCAL is called, so the error that call sets gets the routine's trace
// line on return. PADDED is the name filled with blanks to six characters, the form used for trace
// names.
#define KV_STUB(NAME, PADDED)       \
  void NAME(Run& run, Status& st) { \
    Trace tr(run, PADDED, st);      \
    KVNCAL(run, PADDED, st);        \
  }

KV_STUB(QBCDFA, "QBCDFA")
KV_STUB(QBCDSC, "QBCDSC")
KV_STUB(QBSAOR, "QBSAOR")
KV_STUB(QBSCVI, "QBSCVI")
KV_STUB(QBSEL, "QBSEL ")
KV_STUB(QBSESC, "QBSESC")
KV_STUB(QBSGNL, "QBSGNL")
KV_STUB(QBSGNT, "QBSGNT")
KV_STUB(QBSGSC, "QBSGSC")
KV_STUB(QBSME, "QBSME ")
KV_STUB(QBSSE, "QBSSE ")
KV_STUB(QBSSNM, "QBSSNM")
KV_STUB(QBTTK9, "QBTTK9")
KV_STUB(QBINCP, "QBINCP")
KV_STUB(QBTMO, "QBTMO ")

#undef KV_STUB

}  // namespace kv
