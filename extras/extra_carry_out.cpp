// Carrying out the stored extra statements after the model's statement
// routines of a pass: the loop over the groups of the EXS file, and the
// subset and transfer groups.
#include <vector>

#include "core/record_layer.hpp"
#include "extras/exs_file.hpp"
#include "extras/extra_statements.hpp"
#include "frame/io_reports.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"
#include "includes/set_statements.hpp"
#include "includes/statement_input.hpp"
#include "includes/subset_statements.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/aux_statement.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/store_placement.hpp"
#include "startup/close_position.hpp"

namespace kv {

namespace {

bool first_pass(Run& run) { return run.get<QGPROGM>().FIRSTPASS != 0; }

// The executor of READ, WRITE and DISPLAY statements on the EXS file; the
// main program keeps the pass in the call, as for its statement routines.
void read_write_display(Run& run, StatementCall& c, int unit, Status& st) {
  const int stmtun = c.STMTUN;
  c.STMTUN = unit;
  c.CALLER = "qg";
  c.NSTMT = 1;
  QGSCRS(run, c, st);
  c.STMTUN = stmtun;
}

// On the pass that builds a subset's map, the map gets its place in the
// pool first, after the maps placed before it; the record is read again
// by the subset's executor.
ExtraFailure place_map(Run& run, int unit, Status& st) {
  const PassState ps = pass_state(run);
  if (!ps.prelim && !ps.postsim2) return ExtraFailure::None;
  int ssno = 0, small = 0;
  FixedStr<1> type, check;
  QGRSSI(run, unit, true, ssno, type, small, check, st);
  if (st.error()) return ExtraFailure::Callee;
  const RVINC5& t = run.get<RVINC5>();
  if (ssno < 1 || ssno > t.NUMSS || ssno > t.SSMPST.size() || small < 1 || small > t.NUMST) {
    st.set("E-Unexpected subset record on extra (EXS) file");
    return ExtraFailure::Internal;
  }
  const char part = t.SSPOSTSIM(ssno);
  if ((check == "C" || type == "n") &&
      ((part == 'n' && ps.prelim) || (part == 'y' && ps.postsim2)) && t.SSMPST(ssno) <= 0) {
    place_subset_map(run, ssno, t.SSZ(small), st);
    if (st.error()) return ExtraFailure::Callee;
  }
  return ExtraFailure::None;
}

}  // namespace

void QGDEAC(Run& run, ExtraPass& p, Text actp, Status& st) {
  Trace tr(run, "QGDEAC", st);
  if (p.lowmem) return tr.internal("E-Cannot work when LOWMEM is true");
  QGEXSM& x = run.mod<QGEXSM>();
  const int unit = run.get<QGRUNF>().EXSUN;
  x.LASTKIND = actp;
  QGLFST& f = run.mod<QGLFST>();
  if (eq_fixed(actp, "ss")) {
    int ssno = 0, small = 0;
    FixedStr<1> type, check;
    QGRSSI(run, unit, false, ssno, type, small, check, st);
    if (st.error()) return;
    x.LASTNUM = ssno;
    if (check == "C") {
      QGSSC(run, "rv", unit, first_pass(run), ssno, small, st);
    } else if (type == "n") {
      QGNISS(run, "rv", unit, ssno, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run), st);
    } else if (type == "i") {
      QGISS(run, "rv", unit, ssno, first_pass(run), st);
    } else {
      return tr.internal("E-Unexpected SETTP");
    }
    return;
  }
  if (eq_fixed(actp, "tr")) return QGTRHD(run, "rv", unit, p.transfer, st);
  tr.internal("E-Unexpected ACTP");
}

ExtraFailure carry_out_extras(Run& run, ExtraPass& p, Status& st) {
  QGEXSM& x = run.mod<QGEXSM>();
  if (!x.RECORDS) return ExtraFailure::None;
  const int unit = run.get<QGRUNF>().EXSUN;
  KVREW(run, unit, st);
  if (st.error()) return ExtraFailure::Callee;
  FixedStr<2>& actp = run.mod<RVINC1>().ACTP;
  for (;;) {
    x.LASTKIND = "??";
    x.LASTNUM = -4;
    std::vector<unsigned char> buf;
    const int ios = rl_read(run, unit, buf);
    if (ios == kIosEof) {
      KVEOFE(run, unit, st);
      return ExtraFailure::Own;
    }
    PayloadIn in(buf);
    in.take(4);
    in.text(actp, 2);
    if (ios != 0 || !in.ok()) {
      KVRERR(run, unit, ios != 0 ? ios : kIosRecordShort, st);
      return ExtraFailure::Own;
    }
    if (actp == "ss") {
      const ExtraFailure e = place_map(run, unit, st);
      if (e != ExtraFailure::None) return e;
      QGDEAC(run, p, actp, st);
    } else if (actp == "tr") {
      QGDEAC(run, p, actp, st);
    } else if (actp == "3t") {
      if (!p.call) {
        st.set("E-No executor call for extra statements");
        return ExtraFailure::Internal;
      }
      read_write_display(run, *p.call, unit, st);
      if (!st.error()) {
        x.LASTKIND = p.call->ISWR ? "wr" : "??";
        x.LASTNUM = p.call->ISWR ? p.call->WRIGNO : -4;
      }
    } else if (actp == "st") {
      QGLFST& f = run.mod<QGLFST>();
      int setno = 0;
      QGST(run, "rv", unit, setno, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run), p.strict, st);
      x.LASTKIND = "st";
      x.LASTNUM = setno;
    } else if (actp == "dn") {
      return ExtraFailure::None;
    } else {
      st.set("E-Unexpected ACTP on extra (EXS) file");
      return ExtraFailure::Internal;
    }
    if (st.error()) return ExtraFailure::Callee;
  }
}

}  // namespace kv
