// Statement-file records and the pass state of the executors.
#include "includes/statement_input.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Both styles end in tr.fail(). Standard leaves the message and the status to KVEOFE or KVRERR,
// while Stop writes its own two lines and then sets st. An ios of -1 is the end of the file and
// any other value is a read error.
void report(Run& run, int unit, int ios, ReadReport how, Trace& tr, Status& st) {
  if (how == ReadReport::Standard) {
    if (ios == -1) {
      KVEOFE(run, unit, st);
    } else {
      KVRERR(run, unit, ios, st);
    }
  } else {
    // The message goes out under a status of its own, so a failure while writing it replaces the
    // read error in st and skips the trace.
    Status ms;
    if (ios == -1) {
      KVTO2(run, "\\n  **STOP since end of file reached during",
            "\\n    a read statement from unit number %i.", " ", " ", unit, 0, ms);
    } else {
      KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
            "\\n     (IOSTAT value is %i.)", " ", " ", unit, ios, ms);
    }
    if (ms.error()) {
      st = ms;
      return;
    }
    st.set(ios == -1 ? "E--END OF FILE DURING READ" : "E--READ ERROR");
  }
  tr.fail();
}

}  // namespace

bool statement_record(Run& run, int unit, std::vector<unsigned char>& buf, ReadReport how,
                      Trace& tr, Status& st) {
  const int ios = rl_read(run, unit, buf);
  if (ios == 0) return true;
  report(run, unit, ios, how, tr, st);
  return false;
}

void record_too_short(Run& run, int unit, ReadReport how, Trace& tr, Status& st) {
  // An item past the record's end is reported as a read error with a fixed ios, so callers treat
  // both failures alike.
  report(run, unit, kIosRecordShort, how, tr, st);
}

bool tag_record(Run& run, int unit, FixedStr<2>& kind, ReadReport how, Trace& tr, Status& st) {
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, how, tr, st)) return false;
  PayloadIn in(buf);
  in.take(4);
  in.text(kind, 2);
  // One test after both items is enough to catch a record too short for either.
  if (in.ok()) return true;
  record_too_short(run, unit, how, tr, st);
  return false;
}

PassState pass_state(Run& run) {
  const QGPROGM& m = run.get<QGPROGM>();
  PassState p;
  p.prelim = m.ALLOCATION != 0;
  p.fstpas = m.FIRSTPASS != 0;
  p.argsizes = run.get<QGPASS>().ARGSZK != 0;
  // A POSTSIMPASS of 1 leaves both flags false.
  p.postsim2 = m.POSTSIMPASS == 2;
  p.postsim3 = m.POSTSIMPASS == 3;
  return p;
}

void open_for_reading(Run& run, int fln, int rdun, int& lfnord, int rdfsno, Status& st) {
  if (fln == lfnord) return;
  auto& t = run.mod<RVINC5>();
  // The name AFN(fln, rdfsno) is used only once QGCFN has succeeded for this file and version.
  QGCFN(run, t.MMNFL, t.AFN, fln, rdfsno, st);
  if (st.error()) return;
  QGCOFL(run, t.AFN(fln, rdfsno), rdun, lfnord, run.mod<QGLFST>().LFVSRD, ' ', DataUse::Read, 'h',
         fln, rdfsno, t.MMNFL, t.AFS, 0, st);
}

}  // namespace kv
