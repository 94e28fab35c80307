// Closing the logical data files: what is still open after the passes, the
// temporary versions a simulation no longer needs, and, at the end of the
// run, the temporary converted copies and (after an error) every new file,
// kept with a notice so that a failed run leaves the user's outputs.
#include <cstring>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_files.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

const char* const kRetained = "%%Information. Retained (possibly incomplete) file";

// Nothing read from model file i is updated: its versions 8 and 9 are the
// original file itself.
bool not_updated(const RVINC5& t, int i) { return t.FLUDST(i) != 'y' && !(t.FLTYP(i) == "wuv"); }

// The version of the file open on a unit: the one it was opened in, or the
// pass's version when that is not known.
int open_version(int recorded, int pass) {
  return recorded >= 1 && recorded <= 9 ? recorded : pass;
}

// Positions the header-array file on unit at its record "XXCR" and ends the
// file there; header gets the four characters found.
void cut_at_creation_info(Run& run, int unit, FixedStr<4>& header, Trace& tr, Status& st) {
  if (const int ios = rl_rewind(run, unit); ios > 0) {
    KVRERR(run, unit, ios, st);
    return tr.fail(st.text());
  }
  std::vector<unsigned char> rec;
  for (;;) {
    const int ios = rl_read(run, unit, rec);
    if (ios == kIosEof) {
      KVEOFE(run, unit, st);
      return tr.fail(st.text());
    }
    if (ios != 0) {
      KVRERR(run, unit, ios, st);
      return tr.fail(st.text());
    }
    if (rec.size() < 4) continue;
    const Text first(reinterpret_cast<const char*>(rec.data()), 4);
    if (trimmed(first).empty()) continue;
    if (eq_fixed_nocase(first, "XXCR")) {
      header = first;
      break;
    }
  }
  KVBSP(run, unit, 1, st);
  if (st.error()) return;
  KVWNDF(run, unit, st);
}

}  // namespace

void QGCDF(Run& run, char phase, const DataFileRun& r, Status& st) {
  Trace tr(run, "QGCDF ", st);
  RVINC5& t = run.mod<RVINC5>();
  QGLFST& s = run.mod<QGLFST>();
  auto closed_status = [](int v) { return v >= 3 && v <= 7 ? 'd' : 'k'; };
  if (s.LFNORD != 0) {
    CLSEQ(run, s.RDUN, "keep", st);
    t.AFS(s.LFNORD, open_version(s.LFVSRD, s.RDFSNO)) =
        closed_status(open_version(s.LFVSRD, s.RDFSNO));
    s.LFNORD = 0;
    s.LFVSRD = 0;
    if (st.error()) return;
  }
  if (s.LFNOWR != 0) {
    if (s.LFFOWR == 'h') {
      CLNWHF(run, s.WRUN, "keep", st);
    } else {
      CLSEQ(run, s.WRUN, "keep", st);
    }
    // A file whose close failed is no longer on the unit but may be
    // incomplete: the error exit reopens it by name, keeps it and says so.
    const int v = open_version(s.LFVSWR, s.WRFSNO);
    const bool failed = st.error() && st.trim() != "E-Duplicate headers";
    t.AFS(s.LFNOWR, v) = failed ? 'd' : closed_status(v);
    s.LFNOWR = 0;
    s.LFVSWR = 0;
    s.LFFOWR = ' ';
    if (st.error()) return;
  }
  if (phase == 'e' && r.AUTOACC == 0) return;
  if (phase != 'u' && phase != 'c' && phase != 'e') return tr.internal("E-Unexpected PHASE");

  const int numfl = s.NUMFL;
  bool textfile = false;
  for (int i = 1; i <= numfl; ++i)
    textfile = textfile ||
               (t.FLSM(i) != 0 && t.FLFM(i) == 't' && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv"));
  int nx = numfl;
  if ((s.EXTIF != 0 || textfile) &&
      ((phase == 'u' && (s.RDFSNO == 3 || s.RDFSNO == 4) && r.LOWMEM != 0) ||
       (phase == 'c' && (s.RDFSNO == 8 || s.RDFSNO == 9)) || phase == 'e')) {
    nx = numfl + 1;
    TSTLEI(run, nx, t.MMNFL, "E 1 430", st);
    if (st.error()) return;
  }
  const bool keepall = run.get<QGDEBG>().DEBG[6] != 0 || r.APPROX != 0;
  for (int i = 1; i <= nx; ++i) {
    const bool extra = i > numfl;
    if (!extra &&
        !(t.FLSM(i) != 0 && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv") && t.FLFM(i) == 'h'))
      continue;
    int v = 0;
    if (phase == 'u' && r.LOWMEM != 0 && (s.RDFSNO == 3 || s.RDFSNO == 4)) {
      if (extra || !not_updated(t, i)) v = s.RDFSNO;
    } else if ((phase == 'c' && (s.RDFSNO == 8 || s.RDFSNO == 9)) || phase == 'e') {
      const bool no = keepall || (!extra && not_updated(t, i)) ||
                      (phase == 'c' && r.AUTOACC != 0) ||
                      (phase == 'e' && r.SUBINT == 1 && r.EFLAG != 0);
      if (!no) {
        if (phase == 'c') {
          v = s.RDFSNO;
        } else if (r.SUBINT == r.NSUBINT && r.EFLAG == 0) {
          v = 2;
        } else if (r.SUBINT % 2 == 0) {
          v = r.EFLAG != 0 ? 8 : 9;
        } else {
          v = r.EFLAG != 0 ? 9 : 8;
        }
      }
    }
    if (v == 0) continue;
    if (extra && v == 2 && t.AFN(i, 2).is_blank()) continue;
    QGCFN(run, t.MMNFL, t.AFN, i, v, st);
    if (st.error()) return;
    int opened = 0;
    OPFLPN(run, s.WRUN, t.AFN(i, v), "wro", "unformatted", opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail("E-Unable to open file");
    const char form = extra ? 't' : t.FLFM(i);
    if (phase == 'e' && r.AUTOACC != 0 && v == 2 && r.EFLAG == 0 && form == 'h') {
      FixedStr<4> header;
      cut_at_creation_info(run, s.WRUN, header, tr, st);
      if (st.error()) return;
      CLSEQ(run, s.WRUN, "keep", st);
      if (st.error()) return;
      KVTO2(run, "[QGCDF. Repositioned final updated file number %i after %t.]", "\\x", header, " ",
            i, 0, st);
      if (st.error()) return;
    } else {
      CLSEQ(run, s.WRUN, "delete", st);
      if (st.error()) return;
      t.AFS(i, v) = 'n';
      bool echo = false;
      KVEFO(run, echo, st);
      if (st.error()) return;
      if (echo) KVTO(run, "      ... and has now been deleted.", st);
      if (st.error()) return;
    }
  }
}

void QGCDFE(Run& run, bool ownunits, const int units[4], Status& st) {
  RVINC5& t = run.mod<RVINC5>();
  QGLFST& s = run.mod<QGLFST>();
  const bool fatal = st.error();
  const Status saved = st;
  Status ws;

  // Temporary converted copies, whatever the outcome.
  {
    int u = 0;
    KVUNIT(run, "new", u, ws);
    for (int i = 1; i <= t.MMNFL && !ws.error(); ++i) {
      if (t.FLTEMPCOPY(i) != 'y') continue;
      if (s.LFNORD == i && open_version(s.LFVSRD, s.RDFSNO) == 1) {
        CLSEQ(run, s.RDUN, "keep", ws);
        s.LFNORD = 0;
        s.LFVSRD = 0;
      }
      int opened = 0, rl = 0;
      if (!ws.error()) OPSEQ(run, u, t.AFN(i, 1), "old", "unformatted", 0, rl, opened, ws);
      if (!ws.error() && opened) {
        CLSEQ(run, u, "delete", ws);
        if (!ws.error()) {
          t.FLTEMPCOPY(i) = 'n';
          KVTOWE(run, 't', 0, 'x',
                 "Deleted following file - it is a temporary copy of an original file:");
          KVTOWE(run, 't', 0, 'x', Text(std::string(t.AFN(i, 1).trim())));
        }
      }
      if (ws.error() && fatal) ws.clear();
    }
    if (!ws.error()) {
      KVUNIT(run, "end", u, ws);
      if (fatal) ws.clear();
    }
  }
  if (!fatal) {
    if (ws.error()) {
      st = ws;
      PERET(run, "QGCDFE");
    }
    return;
  }

  // The error exit: close what is open and keep the new files.
  ws.clear();
  KVSEFO(run, false, ws);
  ws.clear();
  const int nx = std::min(t.MMNFL, s.NUMFL + 1);
  auto form_of = [&](int i, int j, bool own) -> char {
    if (i > s.NUMFL) {
      if (!own && s.EXTIF == 0) {
        KVTOWE(run, 't', 0, 'x', "[EXTIF problem]");
        return ' ';
      }
      return j == 2 ? 't' : 'h';
    }
    return own && j != 2 ? 'h' : t.FLFM(i);
  };
  // Reopens a written version on the read unit and keeps it with a notice
  // (versions 1 and 2) or deletes it.
  auto settle = [&](int i, int j, char form) {
    Status cs;
    int opened = 0, rl = 0;
    OPSEQ(run, s.RDUN, t.AFN(i, j), "wro", form == 't' || form == 'g' ? "formatted" : "unformatted",
          0, rl, opened, cs);
    if (!opened) return;
    if (j == 1 || j == 2) {
      close_new_after_error(run, s.RDUN, kRetained, cs);
    } else {
      CLSEQ(run, s.RDUN, "delete", cs);
    }
  };
  if (!ownunits) {
    if (s.LFNORD > 0) {
      const int v = open_version(s.LFVSRD, s.RDFSNO);
      Status cs;
      if (t.AFS(s.LFNORD, v) == 'r') {
        const bool keep =
            v == 1 || ((v == 8 || v == 9) && s.LFNORD <= s.NUMFL && not_updated(t, s.LFNORD));
        CLSEQ(run, s.RDUN, keep ? "keep" : "delete", cs);
      } else {
        KVTOWE(run, 't', 0, 'x', "[Inconsistent LFNORD]");
      }
      s.LFNORD = 0;
      s.LFVSRD = 0;
    }
    if (s.LFNOWR > 0) {
      const int v = open_version(s.LFVSWR, s.WRFSNO);
      Status cs;
      if (t.AFS(s.LFNOWR, v) == 'w' && !fl_connected(run, s.WRUN)) {
        // Its close failed (the unit is free again): reopened by name.
        t.AFS(s.LFNOWR, v) = 'd';
      } else if (t.AFS(s.LFNOWR, v) == 'w') {
        if (v == 1 || v == 2) {
          close_new_after_error(run, s.WRUN, kRetained, cs);
        } else {
          CLSEQ(run, s.WRUN, "delete", cs);
        }
      } else {
        KVTOWE(run, 't', 0, 'x', "[Inconsistent LFNOWR]");
      }
      s.LFNOWR = 0;
      s.LFVSWR = 0;
      s.LFFOWR = ' ';
    }
    for (int i = 1; i <= nx; ++i) {
      for (int j = 1; j <= 9; ++j) {
        if (t.AFS(i, j) != 'd') continue;
        const char form = form_of(i, j, false);
        if (form != ' ') settle(i, j, form);
      }
    }
  } else {
    const int versions[] = {2, 5, 6, 7, 8, 9};
    for (int i = 1; i <= nx; ++i) {
      for (int j : versions) {
        if (t.AFS(i, j) == 'r' || t.AFS(i, j) == 'w') {
          const int unit = j >= 5 && j <= 7 ? units[j - 5] : units[3];
          Status cs;
          CLSEQ(run, unit, "delete", cs);
        } else if (t.AFS(i, j) == 'd') {
          settle(i, j, form_of(i, j, true));
        }
      }
    }
  }
  st = saved;
}

}  // namespace kv
