// Reopening a logical data file for a statement: one file open for reading
// and one for writing at a time; a file opened for writing is positioned
// after its last record so that consecutive writes append.
#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

void QGCFN(Run& run, int mmnfl, const TArray<512>& afn, int i, int j, Status& st) {
  Trace tr(run, "QGCFN ", st);
  if (i < 1 || i > mmnfl) return tr.internal("E-ARG1 problem");
  if (j < 1 || j > 9) return tr.internal("E-ARG2 problem");
  if (!afn(i, j).is_blank()) return;
  KVTO2(run, "\\n [AFN(%i,%i) is blank.]", "\\x", " ", " ", i, j, st);
  if (st.error()) return;
  tr.internal("E-AFN problem");
}

void QGCOFL(Run& run, Text name, int unit, int& lfno, int& lfvs, char curform, DataUse use,
            char form, int i, int j, int mmnfl, CArray& afs, int recl, Status& st) {
  Trace tr(run, "QGCOFL", st);
  (void)mmnfl;
  if (form != 'h' && form != 't') return tr.internal("E-Unexpected form");
  const bool write = use == DataUse::Write;
  // Close what is open on the unit, keeping it. Its status goes into the
  // column of the version it was opened in.
  if (lfno != 0) {
    if (write && curform == 'h') {
      CLNWHF(run, unit, "keep", st);
    } else {
      CLSEQ(run, unit, "keep", st);
    }
    // A failed close leaves the file incomplete: the error exit keeps it
    // with a notice. (Duplicate headers are the closer's verdict on a
    // complete file.)
    const bool failed = write && st.error() && st.trim() != "E-Duplicate headers";
    afs(lfno, lfvs >= 1 && lfvs <= 9 ? lfvs : j) = failed ? 'd' : 'k';
    lfno = 0;
    lfvs = 0;
    if (st.error()) return;
  }
  const Text status = write ? "WRO" : "OLD";
  int opened = 0;
  if (form == 'h') {
    OPFLPN(run, unit, name, status, "HEADER", opened, st);
  } else {
    if (recl != 0) return tr.internal("E-Expect RECL=0");
    int granted = 0;
    OPSFPN(run, unit, name, status, "formatted", recl, granted, opened, st);
    if (!st.error() && opened && granted != recl) return tr.internal("E-ACREC differs from RECL");
  }
  if (st.error()) return;
  if (!opened) {
    st.set("E-New file not opened");
    return;
  }
  lfno = i;
  lfvs = j;
  afs(i, j) = write ? 'w' : 'r';
  if (!write) return;
  int reached = 0;
  ENDSEQ(run, unit, form == 'h' ? "header" : "formatted", reached, st);
  if (st.error()) return;
  if (!reached) st.set("E-Could not go to end of file");
}

void reopen_data_file(Run& run, int i, int j, DataUse use, char form, int recl, Status& st) {
  RVINC5& t = run.mod<RVINC5>();
  QGLFST& s = run.mod<QGLFST>();
  QGCFN(run, t.MMNFL, t.AFN, i, j, st);
  if (st.error()) return;
  const bool write = use == DataUse::Write;
  int& lfno = write ? s.LFNOWR : s.LFNORD;
  int& lfvs = write ? s.LFVSWR : s.LFVSRD;
  if (lfno == i && lfvs == j) return;
  QGCOFL(run, t.AFN(i, j), write ? s.WRUN : s.RDUN, lfno, lfvs, write ? s.LFFOWR : ' ', use, form,
         i, j, t.MMNFL, t.AFS, recl, st);
  if (st.error()) return;
  if (write) s.LFFOWR = form;
}

}  // namespace kv
