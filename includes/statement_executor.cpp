// The frame of the READ, WRITE and DISPLAY executor: the statement's
// records, whether it runs on this pass, the memory and work arrays, the
// file form and unit, the echo line, the dispatch to the roads, and the
// copy back into the coefficient.
#include "includes/statement_executor.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "hafile/ha_payload.hpp"
#include "includes/statement_input.hpp"
#include "includes/statement_roads.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_coefficients.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/store_growth.hpp"
#include "startup/close_position.hpp"

namespace kv {

bool statement_runs(const StatementRule& r, const StatementCall& call, bool prelim, int postsim) {
  const bool post = postsim >= 1 && postsim <= 3;
  bool doit = false;
  switch (r.kind) {
    case StatementKind::Read:
      if (prelim)
        doit = r.PREPAS == 'y';
      else if (post)
        doit = r.DOIG == 'y';
      else if (r.UPDFLG == 'y' || call.FIRSTP)
        doit = !(call.PASSNO == 1 && call.SUBNO == 1 && r.PREPAS != 'y');
      if (r.DOIG == 'n') doit = false;
      return doit;
    case StatementKind::Display:
      doit = r.DOIG == 'y';
      break;
    case StatementKind::Write:
      if (r.UPDMOD == 0)
        doit = r.CSTP == 'S' ? (call.SUBNO2 == 1 && call.FIRSTP) || postsim == 3 : r.DOIG == 'y';
      else
        doit = r.CSPOSTSIM == 'n' && call.DOWR;
      break;
  }
  if (prelim || postsim == 1 || postsim == 2) {
    doit = false;
    if (r.kind == StatementKind::Write && r.FLNO == -1 && (prelim || postsim == 2))
      doit = r.DOIG == 'y';
  }
  return doit;
}

void note_required_reads(Run& run, int axsun) {
  SSALCK& ck = run.mod<SSALCK>();
  ck.required_known = false;
  ck.required.clear();
  // The statement unit's records from its position on, the unit put back
  // there after them.
  const int u = axsun;
  const int64_t at = fl_tell(run, u);
  if (at < 0) return;
  bool ok = true;
  std::vector<unsigned char> rec;
  bool data = false;  // the record after a READ's first record
  while (ok) {
    const int ios = rl_read(run, u, rec);
    if (ios == kIosEof) break;
    if (ios != 0) {
      ok = false;
      break;
    }
    if (!data) {
      // The first record of a READ: TFILPB, "rd" and the action number.
      data = rec.size() == 10 && rec[4] == 'r' && rec[5] == 'd';
      continue;
    }
    data = false;
    // Its data record, as read_statement reads it, up to OPTRD.
    PayloadIn in(rec);
    in.take(4 + 1 + 4);
    const int nargs = in.int4();
    if (!in.ok() || nargs < 0 || nargs > 7) continue;
    in.take(4 * static_cast<size_t>(nargs) + 4 + 4 + 1 + 4 + 4 + 4 + 1 + 4 + 15 + 4 + 1 + 3 + 1);
    const int readno = in.int4();
    in.take(1 + 80 + 1 + 4);
    const unsigned char* optrd = in.take(1);
    if (!in.ok() || optrd == nullptr || readno < 1 || readno > 10000000) continue;
    if (ck.required.size() <= static_cast<size_t>(readno))
      ck.required.resize(static_cast<size_t>(readno) + 1, 'n');
    if (*optrd != 'y') ck.required[static_cast<size_t>(readno)] = 'y';
  }
  ck.required_known = fl_seek(run, u, at) == 0 && ok;
}

namespace scrs {

bool is_variable(const Stmt& s) { return s.ISVAR != 0 || s.NEGCS; }

bool prelim_pass(Run& run) { return run.get<QGPROGM>().ALLOCATION != 0; }

bool fix_value_area(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  const bool real = s.CSTP == 'r';
  const bool qg = call.CALLER == "qg";
  const RVINC1& m1 = run.get<RVINC1>();
  RVINC4& m4 = run.mod<RVINC4>();
  PSIMMOD2& ps = run.mod<PSIMMOD2>();
  const int64_t p = s.VALPOS;
  auto out_of_range = [&](Text fmt, int cap, Text status) {
    KVTO2(run, fmt, "\\x", " ", " ", static_cast<int>(std::min<int64_t>(p, INT32_MAX)), cap, st);
    if (!st.error()) tr.internal(status);
    return false;
  };
  // The whole coefficient must lie in the memory from its position.
  auto fits = [&](int64_t cap) { return p >= 1 && p <= cap && p + s.CSSIZE - 1 <= cap; };
  if (s.inplace) return true;  // the model's own array, checked when it was taken
  if (real && is_variable(s) && !qg) {
    SIMRES0& r = run.mod<SIMRES0>();
    if (!fits(std::min<int64_t>(r.DSMRES, r.SIMRES.size())))
      return out_of_range("\\n \\%\\% CSPOS=%i, DSMRES=%i, CSPOS out of range", r.DSMRES,
                          "E-CSPOS out of range, variable case");
    s.rvals = r.SIMRES.data() + (p - 1);
    return true;
  }
  const bool postsim = !qg && !is_variable(s) && m1.CSPOSTSIM(s.CSNO) == 'y';
  if (!postsim) {
    if (real) {
      if (!fits(std::min<int64_t>(m4.DRCMEM, m4.RCMEM.size())))
        return out_of_range("\\n \\%\\% CSPOS=%i, DRCMEM=%i, CSPOS out of range", m4.DRCMEM,
                            "E-CSPOS out of range, RCMEM case");
      s.rvals = m4.RCMEM.data() + (p - 1);
    } else {
      if (!fits(std::min<int64_t>(m4.DICMEM, m4.ICMEM.size())))
        return out_of_range("\\n \\%\\% CSPOS=%i, DICMEM=%i, CSPOS out of range", m4.DICMEM,
                            "E-CSPOS out of range, ICMEM case");
      s.ivals = m4.ICMEM.data() + (p - 1);
    }
    return true;
  }
  if (real) {
    if (!fits(std::min<int64_t>(ps.DRCMEMPS, ps.RCMEMPS.size())))
      return out_of_range("\\n \\%\\% CSPOS=%i, DRCMEMPS=%i, CSPOS out of range", ps.DRCMEMPS,
                          "E-CSPOS out of range, RCMEMPS case");
    s.rvals = ps.RCMEMPS.data() + (p - 1);
  } else {
    if (!fits(std::min<int64_t>(ps.DICMEMPS, ps.ICMEMPS.size())))
      return out_of_range("\\n \\%\\% CSPOS=%i, DICMEMPS=%i, CSPOS out of range", ps.DICMEMPS,
                          "E-CSPOS out of range, ICMEMPS case");
    s.ivals = ps.ICMEMPS.data() + (p - 1);
  }
  return true;
}

namespace {

// A damaged statement file: the field, its value, and the fatal report.
void bad_record(Run& run, Text field, int value, Trace& tr) {
  Status ms;
  KVTO2(run, "\\n \\%\\% Statement record: %t is %i, ", "outside the range the model allows.",
        field, " ", value, 0, ms);
  tr.internal("E-Bad statement record");
}

// Reads one record of the statement file; false after the report.
bool read_record(Run& run, int unit, std::vector<unsigned char>& buf, Trace& tr, Status& st) {
  return statement_record(run, unit, buf, ReadReport::Standard, tr, st);
}
bool short_record(Run& run, int unit, const PayloadIn& in, Trace& tr, Status& st) {
  if (in.ok()) return false;
  record_too_short(run, unit, ReadReport::Standard, tr, st);
  return true;
}
char one(PayloadIn& in) {
  const unsigned char* c = in.take(1);
  return c ? static_cast<char>(*c) : ' ';
}

// The buffer of the statement records, kept from one statement to the next
// so that a record is read into room it already has.
struct StatementRecordBuffer {
  std::vector<unsigned char> buf;
};

// The element a slice holds, in place of the "%e" of the long name of its
// WRITE: the k-th element name of the sliced set, its number when the set
// has no names, "(none)" for a slice beyond the set's elements. The
// description refuses a long name that would not hold an element name of
// 12 characters there, so nothing is cut.
void name_slice_element(Run& run, const StatementCall& call, Stmt& s) {
  const std::string_view held = trimmed(s.LONGNM);
  const size_t at = held.find("%e");
  int set = 0, k = 0;
  if (at == std::string_view::npos || !call.SLICEOF(s.CSNO, set, k)) return;
  std::string ln(held);
  const RVINC5& m5 = run.get<RVINC5>();
  const RVINC3& m3 = run.get<RVINC3>();
  std::string element = "(none)";
  if (set >= 1 && set <= m5.NUMST && k >= 1 && k <= m5.SSZ(set)) {
    const int64_t p = static_cast<int64_t>(m5.ELAD(set)) + k - 1;
    element = m5.STELST(set) == 'k' && p >= 1 && p <= m3.STEL.size()
                  ? std::string(m3.STEL(p).trim())
                  : std::to_string(k);
  }
  ln.replace(at, 2, element);
  s.LONGNM = ln;
}

// Steps 5 to 10: the statement's records, checked before they are used.
bool read_statement(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  const int u = call.STMTUN;
  std::vector<unsigned char>& buf = run.mod<StatementRecordBuffer>().buf;
  if (!read_record(run, u, buf, tr, st)) return false;
  {
    PayloadIn in(buf);
    in.take(4);  // TFILPB, not tested
    in.text(s.IGTYPE, 2);
    s.IGNUM = in.int4();
    if (short_record(run, u, in, tr, st)) return false;
  }
  call.ISWR = false;
  s.READ = s.DISPLAY = s.WRITE = s.MAPWR = false;
  s.WMKIND = ' ';
  if (s.IGTYPE == "wm") {
    s.MAPWR = true;
    s.IGTYPE = "wr";
    if (!read_record(run, u, buf, tr, st)) return false;
    PayloadIn in(buf);
    in.take(4);
    s.WMKIND = one(in);
    s.MPCSNO = in.int4();
    in.text(s.MPNAME, 12);
    s.MPDOM = in.int4();
    s.MPRNG = in.int4();
    if (short_record(run, u, in, tr, st)) return false;
  }
  if (s.IGTYPE == "rd") {
    s.READ = true;
  } else if (s.IGTYPE == "wr") {
    s.WRITE = true;
    call.ISWR = true;
    call.WRIGNO = s.IGNUM;
  } else if (s.IGTYPE == "ds") {
    s.DISPLAY = true;
  } else {
    tr.internal("E-Unexpected IGTYPE");
    return false;
  }
  // The data record.
  if (!read_record(run, u, buf, tr, st)) return false;
  {
    PayloadIn in(buf);
    in.take(4);
    s.ACTP = one(in);
    s.CSNO = in.int4();
    s.NARGS = in.int4();
    if (in.ok() && (s.NARGS < 0 || s.NARGS > 7)) {
      bad_record(run, "the number of arguments", s.NARGS, tr);
      return false;
    }
    for (int i = 0; i < 7; ++i) s.ARGSET[i] = i < s.NARGS ? in.int4() : 0;
    s.FLNO = in.int4();
    s.NWFLNO = in.int4();
    s.FLKIND = one(in);
    in.text(s.HEADER, 4);
    in.text(s.XHEADR, 4);
    s.LNGLEN = in.int4();
    s.CSTP = one(in);
    s.CSOW = in.int4();
    in.text(s.CSNAME, 15);
    s.UPDMOD = in.int4();
    s.PREPAS = one(in);
    in.text(s.TXOO, 3);
    s.SEPAR = one(in);
    s.READNO = in.int4();
    s.UPDFLG = one(in);
    in.text(s.STLABL, 80);
    one(in);  // spare
    s.ISVAR = in.int4();
    s.OPTRD = one(in);
    if (short_record(run, u, in, tr, st)) return false;
  }
  const int n = QBSLL(s.CSNAME);
  if (n <= 12) {
    s.DNAME = s.CSNAME.text().sub(1, 12);
  } else {
    char cut[12];
    std::memcpy(cut, s.CSNAME.c, 10);
    cut[10] = cut[11] = '.';
    s.DNAME = Text(cut, 12);
  }
  s.NEGCS = false;
  if (s.DISPLAY && s.CSNO < 0) {
    s.NEGCS = true;
    s.CSNO = -s.CSNO;
  }
  if (s.NWFLNO == 0) s.NWFLNO = files(run).NUMFL + 1;
  s.LBLSEP = (s.SEPAR == ',' && (s.TXOO == "sso" || s.TXOO == "sse")) ? ':' : ',';
  if (s.WRITE) {
    if (s.LNGLEN < 0 || s.LNGLEN > 70) {
      bad_record(run, "the length of the long name", s.LNGLEN, tr);
      return false;
    }
    if (!read_record(run, u, buf, tr, st)) return false;
    PayloadIn in(buf);
    in.take(4);
    FixedStr<70> ln;
    if (s.LNGLEN > 0) in.text(ln, s.LNGLEN);
    if (short_record(run, u, in, tr, st)) return false;
    s.LONGNM = ln;
    if (call.SLICEOF != nullptr) name_slice_element(run, call, s);
    s.LNBLANK = s.LONGNM.is_blank();
    if (s.LONGNM.trim() == " % Blank long name %") {
      s.LNBLANK = false;
      s.LONGNM.blank();
    }
  }
  for (int i = 0; i < 7; ++i) {
    s.PRTSET[i] = i < s.NARGS ? s.ARGSET[i] : 0;
    s.IEINT[i] = 0;
    s.ARGSUB[i] = 0;
    s.NSSMAP[i] = 0;
  }
  s.NMPSK = 0;
  if (s.ACTP == 's') return true;
  if (s.ACTP == 'c') {
    if (!read_record(run, u, buf, tr, st)) return false;
    PayloadIn in(buf);
    in.take(4);
    for (int i = 0; i < s.NARGS; ++i) s.IEINT[i] = in.int4();
    in.int4();
    return !short_record(run, u, in, tr, st);
  }
  if (s.ACTP != 'S') {
    tr.internal("E-Unexpected ACTP");
    return false;
  }
  if (!read_record(run, u, buf, tr, st)) return false;
  PayloadIn in(buf);
  in.take(4);
  for (int i = 0; i < s.NARGS; ++i) s.IEINT[i] = in.int4();
  for (int i = 0; i < s.NARGS; ++i) s.ARGSUB[i] = in.int4();
  for (int i = 0; i < s.NARGS; ++i) s.NSSMAP[i] = in.int4();
  s.NMPSK = in.int4();
  const int kept = std::clamp(s.NMPSK, 0, kMaxMapSteps);
  for (int k = 0; k < kept; ++k) s.MPSK[k] = in.int4();
  in.int4();
  if (short_record(run, u, in, tr, st)) return false;
  for (int i = 0; i < s.NARGS; ++i) s.PRTSET[i] = s.ARGSUB[i];
  if (s.NMPSK > kMaxMapSteps) {
    tr.internal("E-MXMPSK too small");
    return false;
  }
  int total = 0;
  for (int i = 0; i < s.NARGS; ++i) {
    if (s.NSSMAP[i] < -kMaxMapSteps || s.NSSMAP[i] > kMaxMapSteps) {
      bad_record(run, "a count of subset maps", s.NSSMAP[i], tr);
      return false;
    }
    total += std::abs(s.NSSMAP[i]);
    if (s.IEINT[i] >= 1 && s.NSSMAP[i] != 0) {
      tr.internal("E-IEINT,NSSMAP error");
      return false;
    }
  }
  TSTEQI(run, total, s.NMPSK, "E 1 123", st);
  if (st.error()) {
    tr.fail(st.text());
    return false;
  }
  const RVINC5& m5 = run.get<RVINC5>();
  int pos = 0;
  for (int i = 0; i < s.NARGS; ++i) {
    if (s.IEINT[i] != 0) continue;
    const int m = s.NSSMAP[i];
    for (int k = 0; k < m; ++k) {
      const int sub = s.MPSK[pos + k];
      if (sub < 1 || sub > m5.NUMSS || sub > m5.SSMPST.size()) {
        bad_record(run, "a subset number", sub, tr);
        return false;
      }
      s.MPSK[pos + k] = m5.SSMPST(sub) - 1;
    }
    pos += std::abs(m);
  }
  TSTEQI(run, pos, s.NMPSK, "E 1 154", st);
  if (st.error()) {
    tr.fail(st.text());
    return false;
  }
  return true;
}

// Steps 11 to 15.
bool runs_now(Run& run, StatementCall& call, const Stmt& s, Trace& tr) {
  const RVINC5& m5 = run.get<RVINC5>();
  if (s.IGNUM < 1 || s.IGNUM > m5.NUMIG || s.IGNUM > m5.DOIG.size()) {
    bad_record(run, "the action number", s.IGNUM, tr);
    return false;
  }
  StatementRule r;
  r.kind = s.READ ? StatementKind::Read : s.WRITE ? StatementKind::Write : StatementKind::Display;
  r.PREPAS = s.PREPAS;
  r.UPDFLG = s.UPDFLG;
  r.UPDMOD = s.UPDMOD;
  r.CSTP = s.CSTP;
  r.FLNO = s.FLNO;
  r.DOIG = m5.DOIG(s.IGNUM);
  if (s.WRITE && s.UPDMOD != 0) {
    const RVINC1& m1 = run.get<RVINC1>();
    if (s.CSNO < 1 || s.CSNO > m1.NUMCS) {
      bad_record(run, "the coefficient number", s.CSNO, tr);
      return false;
    }
    r.CSPOSTSIM = m1.CSPOSTSIM(s.CSNO);
  }
  return statement_runs(r, call, prelim_pass(run), run.get<QGPROGM>().POSTSIMPASS);
}

bool post(Run& run, int k) { return run.get<QGPROGM>().POSTSIMPASS == k; }

// A READ of a later step of a simulation (its values from the updated
// memory).
bool later_step(Run& run, const StatementCall& call, const Stmt& s) {
  return s.READ && !prelim_pass(run) && !post(run, 1) && !post(run, 2) && !post(run, 3) &&
         !call.FIRSTP && !call.UCSHM;
}

// Whether the statement works on the model's own array in place of the
// generic memory: wherever the memory would take a copy of the whole
// coefficient (or a READ would fill it) only to give it back, and the model
// gives its array. Reading into the array and writing from it leave the
// same values as the two copies.
bool in_place(Run& run, const StatementCall& call, Stmt& s) {
  if (s.UPDMOD != 0 || is_variable(s) || later_step(run, call, s)) return false;
  if (s.CSTP != 'r' && s.CSTP != 'i') return false;
  if (run.get<RVINC1>().CSPOSTSIM(s.CSNO) == 'y' && !post(run, 2) && !post(run, 3)) return false;
  float* r = nullptr;
  int32_t* i = nullptr;
  int64_t n = 0;
  if (!SSAREA(run, s.CSNO, r, i, n) || n < s.CSSIZE) return false;
  if ((s.CSTP == 'r') != (r != nullptr)) return false;
  s.rvals = r;
  s.ivals = i;
  return true;
}

// Step 16: the memory holds the coefficient.
bool memory_setup(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  if (!(s.READ || s.WRITE || s.DISPLAY)) {
    tr.internal("E-Unexpected IGTYPE");
    return false;
  }
  if (s.UPDMOD != 0 && !s.WRITE) {
    tr.internal("E-Expect wr or wm in UPDMOD");
    return false;
  }
  const RVINC1& m1 = run.get<RVINC1>();
  RVINC4& m4 = run.mod<RVINC4>();
  const bool prelim = prelim_pass(run);
  if (s.CSNO >= 1) {
    QGCVSIZ(run, is_variable(s) ? "vc" : "cs", s.CSNO, s.CSSIZE, st);
    if (st.error()) return false;
    if (s.CSSIZE > INT32_MAX - 1) {
      bad_record(run, "the size of the coefficient",
                 static_cast<int>(std::min<int64_t>(s.CSSIZE, INT32_MAX)), tr);
      return false;
    }
    s.inplace = in_place(run, call, s);
    if (!s.inplace) {
      const int cap = static_cast<int>(std::max<int64_t>(s.CSSIZE, 1));
      if (s.CSTP == 'r') ALLRCM(run, '?', cap, st);
      if (s.CSTP == 'i') ALLICM(run, '?', cap, st);
      if (st.error()) return false;
    }
  }
  auto ensure_both = [&] {
    ALLRCM(run, '?', 1, st);
    if (!st.error()) ALLICM(run, '?', 1, st);
    return !st.error();
  };
  if (s.CSNO >= 1 && s.UPDMOD == 0 && !s.inplace &&
      (s.WRITE || s.DISPLAY || (s.READ && s.ACTP != 's'))) {
    if (is_variable(s)) {
      if (post(run, 3)) {
        const SIMRES0& r = run.get<SIMRES0>();
        const int64_t p0 = s.CSNO <= m1.VCWKST.size() ? m1.VCWKST(s.CSNO) : 0;
        if (p0 < 1 || p0 + s.CSSIZE - 1 > r.SIMRES.size() || s.CSSIZE > m4.RCMEM.size()) {
          tr.internal("E-CSPOS out of range, variable case");
          return false;
        }
        for (int64_t l = 0; l < s.CSSIZE; ++l) m4.RCMEM.flat(l) = r.SIMRES(p0 + l);
        s.copied_in = true;
      }
    } else if (m1.CSPOSTSIM(s.CSNO) != 'y' || post(run, 2) || post(run, 3)) {
      if (!ensure_both()) return false;
      SSCTRI(run, s.CSNO, m4.DRCMEM, m4.RCMEM.data(), m4.DICMEM, m4.ICMEM.data(), st);
      if (st.error()) return false;
      s.copied_in = true;
    }
  }
  auto updated_copy = [&] {
    ALLUCM(run, '?', static_cast<int>(std::max<int64_t>(s.CSSIZE, 1)), st);
    if (st.error()) return false;
    // The model's own copy into the updated memory (none in these
    // programs: the memory stays as the simulation left it).
    SSCTU(run, s.CSNO, st);
    return !st.error();
  };
  if (s.READ && s.CSNO >= 1 && s.UPDFLG == 'y' && s.UPDMOD == 0 && m1.CSPOSTSIM(s.CSNO) == 'n' &&
      !prelim && !call.FIRSTP && !post(run, 2) && !post(run, 3)) {
    if (!updated_copy()) return false;
  }
  if (s.WRITE && s.UPDMOD != 0 && s.CSNO >= 1 && m1.CSPOSTSIM(s.CSNO) == 'n') {
    if (s.UPDFLG == 'y') {
      if (!updated_copy()) return false;
    } else {
      if (!ensure_both()) return false;
      SSCTRI(run, s.CSNO, m4.DRCMEM, m4.RCMEM.data(), m4.DICMEM, m4.ICMEM.data(), st);
      if (st.error()) return false;
    }
  }
  if (!run.get<RVINC7>().UCMEM.allocated()) {
    ALLUCM(run, '?', 1, st);
    if (st.error()) return false;
  }
  return true;
}

// Step 17: the product of the argument sets' sizes and the work arrays.
bool work_arrays(Run& run, Stmt& s, Trace& tr, Status& st) {
  const RVINC5& m5 = run.get<RVINC5>();
  s.NPART = 1;
  for (int i = 0; i < s.NARGS; ++i) {
    const int set = s.ARGSET[i];
    if (set < 1 || set > m5.NUMST || set > m5.SSZ.size()) {
      bad_record(run, "a set number", set, tr);
      return false;
    }
    if (m5.SSZ(set) < 0) {
      tr.internal("E-Unexpected SSZ");
      return false;
    }
    s.NPART *= m5.SSZ(set);
    if (s.NPART > INT32_MAX - 1) {
      bad_record(run, "the size of the coefficient", INT32_MAX, tr);
      return false;
    }
  }
  // A WRITE of a coefficient or of elements of it to a header-array file
  // writes from the value area itself: its work arrays would never be used,
  // so none are made.
  if (s.WRITE && s.UPDMOD == 0 && s.FLKIND == 'h' && s.ACTP != 'S') return !st.error();
  const int n = static_cast<int>(std::max<int64_t>(s.NPART, 1));
  if (s.CSTP == 'r') {
    KVARW(run, n, st);
    if (!st.error()) KVAIW(run, 1, st);
  } else if (s.CSTP == 'i') {
    KVAIW(run, n, st);
    if (!st.error()) KVARW(run, 1, st);
  }
  return !st.error();
}

// Step 18: caller "rv" places its coefficient in the interpreter's memory.
bool rv_positions(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  RVINC1& m1 = run.mod<RVINC1>();
  const RVINC5& m5 = run.get<RVINC5>();
  QGPASS& ps = run.mod<QGPASS>();
  const bool prelim = prelim_pass(run);
  if (s.CSNO > m1.CSPOS.size() || s.CSNO > m1.NUMCS) {
    bad_record(run, "the coefficient number", s.CSNO, tr);
    return false;
  }
  if (ps.ARGSZK != 0 && !is_variable(s) && s.CSOW == 0) {
    s.VALPOS = m1.CSPOS(s.CSNO);
    return true;
  }
  if (is_variable(s)) {
    s.VALPOS = s.CSNO <= m1.VCWKST.size() ? m1.VCWKST(s.CSNO) : 0;
    return true;
  }
  if (m1.CSPOS(s.CSNO) >= 1) {
    s.VALPOS = m1.CSPOS(s.CSNO);
    return true;
  }
  if (!(prelim || post(run, 2))) return true;
  if (s.CSOW != 0) {
    tr.internal("E-CSOW/CSWKST problem");
    return false;
  }
  for (int i = 0; i < s.NARGS; ++i) {
    if (m5.SSZ(s.ARGSET[i]) < 0) {
      tr.internal("E-Unexpected SSZ");
      return false;
    }
    m1.CSDIM(s.CSNO, i + 1) = m5.SSZ(s.ARGSET[i]);
  }
  int* used = nullptr;
  Text name;
  int cap = 0;
  if (s.CSTP == 'r') {
    used = prelim ? &ps.TPRCM : &call.RVUSEDPS[0];
    name = prelim ? "DRCMEM" : "DRCMEMPS";
    cap = prelim ? run.get<RVINC4>().DRCMEM : run.get<PSIMMOD2>().DRCMEMPS;
  } else if (s.CSTP == 'i') {
    used = prelim ? &ps.TPICM : &call.RVUSEDPS[1];
    name = prelim ? "DICMEM" : "DICMEMPS";
    cap = prelim ? run.get<RVINC4>().DICMEM : run.get<PSIMMOD2>().DICMEMPS;
  } else {
    tr.internal("E-Unexpected CSTP");
    return false;
  }
  m1.CSPOS(s.CSNO) = *used + 1;
  s.VALPOS = *used + 1;
  const int64_t need = static_cast<int64_t>(*used) + std::max<int64_t>(s.NPART, 1);
  *used += static_cast<int>(s.NPART);
  QGINCP(run, static_cast<int>(std::min<int64_t>(need, INT32_MAX)), cap, name, st);
  return !st.error();
}

// Steps 19 to 21: the file form, the unit and the mode.
bool file_form(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  const RVINC5& m5 = run.get<RVINC5>();
  s.READUN = files(run).RDUN;
  s.WRCOL = files(run).WRFSNO;
  if (s.UPDMOD != 0 && !s.WRITE) {
    tr.internal("E-Expected write in update mode");
    return false;
  }
  if (s.READ || s.WRITE) {
    if (s.FLKIND == 'h') {
      s.FLFORM = 'h';
    } else if (s.UPDMOD != 0) {
      s.FLFORM = 'h';
      if (s.NWFLNO != files(run).NUMFL + 1) {
        tr.internal("E-Unexpected NWFLNO");
        return false;
      }
      s.FLNO = s.NWFLNO;
      if (files(run).WRFSNO == 2) s.WRCOL = 5;
    } else if (s.READ && call.XHFLAG) {
      s.FLFORM = 'h';
      s.HEADER = s.XHEADR;
      s.FLNO = s.NWFLNO;
    } else {
      s.FLFORM = 't';
    }
    if (s.FLNO != -1 && (s.FLNO < 1 || s.FLNO > m5.MMNFL)) {
      bad_record(run, "the logical file number", s.FLNO, tr);
      return false;
    }
  }
  if ((s.READ || s.WRITE) && s.FLFORM == 't') {
    if (s.UPDMOD != 0 || s.FLNO != -1) {
      if (s.UPDMOD == 0 && m5.AFN(s.FLNO, 1).is_blank())
        s.TXUNIT = 0;
      else
        s.TXUNIT = s.READ ? files(run).RDUN : files(run).WRUN;
    } else {
      s.TXUNIT = 0;
      if (s.READ) {
        s.TERMRD = true;
        if (call.PASSNO == 1 && call.SUBNO == 1 && run.get<QGPASS>().ARGSZK != 0) {
          // The values typed in the preliminary pass come back from the RDT file.
          s.FLFORM = 'h';
          s.READUN = call.RDTUN;
          char h[8];
          std::snprintf(h, sizeof h, "%04d", std::clamp(s.READNO, 0, 9999));
          s.HEADER = h;
          KVREW(run, call.RDTUN, st);
          if (st.error()) return false;
        }
      }
    }
  }
  s.RWMODE = s.READ ? 'r' : 'w';
  return true;
}

// Step 23: the extents of the coefficient and of the part.
bool argument_tables(Run& run, Stmt& s, Trace& tr) {
  const RVINC5& m5 = run.get<RVINC5>();
  for (int i = 0; i < 7; ++i) {
    s.DIMEXT[i] = s.PRTEXT[i] = s.PRTFST[i] = 1;
    s.ELEMNO[i] = 0;
  }
  for (int i = 0; i < s.NARGS; ++i) {
    const int sz = m5.SSZ(s.ARGSET[i]);
    s.DIMEXT[i] = std::max(sz, 1);
    s.PRTEXT[i] = sz;
    if ((s.ACTP == 'c' || s.ACTP == 'S') && s.IEINT[i] >= 1) {
      if (s.IEINT[i] > sz) {
        bad_record(run, "an element number", s.IEINT[i], tr);
        return false;
      }
      s.PRTEXT[i] = 1;
      s.PRTFST[i] = s.ELEMNO[i] = s.IEINT[i];
    } else if (s.IEINT[i] < 0) {
      bad_record(run, "an element number", s.IEINT[i], tr);
      return false;
    } else if (s.ACTP == 'S') {
      const int sub = s.PRTSET[i];
      if (sub < 1 || sub > m5.NUMST) {
        bad_record(run, "a set number", sub, tr);
        return false;
      }
      s.PRTEXT[i] = m5.SSZ(sub);
      if (s.PRTEXT[i] < 0 || s.PRTEXT[i] > sz) {
        bad_record(run, "the size of a subset", s.PRTEXT[i], tr);
        return false;
      }
    }
  }
  return true;
}

void echo_line(Run& run, StatementCall& call, const Stmt& s, Status& st) {
  if (!call.ECHO1) return;
  if (s.READ)
    KVTO1(run, "Reading '%t'", s.CSNAME, 0, st);
  else if (s.WRITE && s.UPDMOD != 0)
    return;
  else if (s.DISPLAY)
    KVTO1(run, "Displaying '%t'", s.CSNAME, 0, st);
  else if (s.CSNO >= 1)
    KVTO1(run, "Writing '%t'", s.CSNAME, 0, st);
  else if (s.CSTP == 's')
    KVTO1(run, "Writing elements of set '%t'", s.CSNAME, 0, st);
}

// Step 29: the memory image goes back into the coefficient.
void copy_back(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  if (!(call.CALLER == "qg") || s.CSNO < 1 || !s.READ || s.UPDMOD != 0) return;
  if (s.inplace || !(s.copied_in || s.filled)) return;
  RVINC4& m4 = run.mod<RVINC4>();
  if (!((s.CSTP == 'r' && m4.DRCMEM >= s.CSSIZE) || (s.CSTP == 'i' && m4.DICMEM >= s.CSSIZE)))
    return tr.internal("E-DRCMEM/DICMEM problem");
  ALLICM(run, '?', 1, st);
  if (!st.error()) ALLRCM(run, '?', 1, st);
  if (st.error()) return;
  SSRITC(run, s.CSNO, m4.DRCMEM, m4.RCMEM.data(), m4.DICMEM, m4.ICMEM.data(), st);
}

// Frees the statement's work arrays and puts the log state back on every
// way out, so that the next statement can make its own.
struct StatementEnd {
  Run& run;
  Stmt& s;
  ~StatementEnd() {
    Status ms;
    if (run.get<KVRWK>().RWORK.allocated()) KVDRW(run, ms);
    if (run.get<KVIWK>().IWORK.allocated()) KVDIW(run, ms);
    if (s.logswitched) {
      KVSLOG(run, true, s.logunit, s.logmode, ms);
      s.logswitched = false;
    }
  }
};

// One statement: steps 4 to 29.
void one_statement(Run& run, StatementCall& call, Trace& tr, Status& st) {
  Stmt s;
  s.CRSET =
      (call.SUBNO == 1 && call.FIRSTP) ? run.get<QGPROGM>().OPTS.checkOnRead : FixedStr<4>("nnnn");
  if (!read_statement(run, call, s, tr, st)) return;
  if (!runs_now(run, call, s, tr)) return;
  StatementEnd end{run, s};
  const bool qg = call.CALLER == "qg";
  if (qg && !memory_setup(run, call, s, tr, st)) return;
  if (!work_arrays(run, s, tr, st)) return;
  if (s.CSNO >= 1 && !qg) {
    QGCVSIZ(run, is_variable(s) ? "vc" : "cs", s.CSNO, s.CSSIZE, st);
    if (st.error() || !rv_positions(run, call, s, tr, st)) return;
  }
  if (later_step(run, call, s)) {
    if (!argument_tables(run, s, tr)) return;
    later_step_read(run, call, s, tr, st);
    if (!st.error()) copy_back(run, call, s, tr, st);
    return;
  }
  if (!file_form(run, call, s, tr, st)) return;
  if (s.WRITE && (call.SUBNO2 != 1 || !call.FIRSTP) && s.UPDMOD == 0 && !post(run, 3) &&
      !to_terminal(s))
    return;
  if (!argument_tables(run, s, tr)) return;
  if (s.WRITE) {
    write_names(run, call, s, tr, st);
    if (st.error()) return;
  }
  if (s.READ) {
    read_open(run, call, s, st);
    if (st.error()) return;
  }
  if (s.WRITE) {
    write_open(run, call, s, st);
    if (st.error()) return;
  }
  echo_line(run, call, s, st);
  if (st.error()) return;
  if (s.CSTP == 'r' || s.CSTP == 'i') {
    if (s.READ)
      read_road(run, call, s, tr, st);
    else
      write_road(run, call, s, tr, st);
    if (st.error()) return;
  } else if (s.CSTP == 's' || s.CSTP == 'S') {
    if (s.READ)
      return tr.internal(s.CSTP == 's' ? "E-Unexpected when CSTP=s" : "E-Problem when CSTP=S");
    set_element_road(run, call, s, tr, st);
    if (st.error()) return;
  }
  if (s.READ && !s.ended) {
    read_bookkeeping(run, call, s, tr, st);
    if (st.error()) return;
  }
  copy_back(run, call, s, tr, st);
}

}  // namespace
}  // namespace scrs

void SSCTU(Run& run, int csno, Status& st) {
  const SSCTUM& h = run.get<SSCTUM>();
  if (h.copy != nullptr) h.copy(run, csno, st);
}

void QGSCRS(Run& run, StatementCall& call, Status& st) {
  Trace tr(run, "QGSCRS", st);
  if (call.UCSHM) return tr.internal("E-Expect UCSHM to be false");
  for (int k = 1; k <= call.NSTMT; ++k) {
    scrs::one_statement(run, call, tr, st);
    if (st.error()) return;
  }
}

}  // namespace kv
