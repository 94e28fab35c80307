// READ statements: a coefficient, or the part its statement names, filled
// from a header-array file, a text file or the terminal; the read tables
// kept for later WRITEs; terminal input kept in the RDT file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/section_copy.hpp"
#include "hafile/hafile.hpp"
#include "includes/statement_roads.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "output/checked_reads.hpp"
#include "output/subset_transfers.hpp"

namespace kv::scrs {

namespace {

// The read number as four digits with leading zeros: 7 gives "0007". The clamp keeps the text to
// four characters, so every number above 9999 gives "9999".
FixedStr<4> read_header(int readno) {
  char h[8];
  std::snprintf(h, sizeof h, "%04d", std::clamp(readno, 0, 9999));
  return FixedStr<4>(h);
}

// Says which coefficient and which part of it is being read, for the checks made along with the
// header-array reads.
ReadCheckTarget check_target(const Stmt& s) {
  ReadCheckTarget t;
  t.name = s.CSNAME.text().sub(1, 12);
  t.nargs = s.NARGS;
  for (int i = 0; i < 7; ++i) {
    t.sets[i] = s.PRTSET[i];
    t.elts[i] = s.IEINT[i];
  }
  return t;
}

// Real data from a header-array file (the RDT file too).
void real_from_ha(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  // The element-name list: one name per index of the part, released with
  // this statement whichever way it ends.
  int64_t nlist = 0;
  for (int i = 0; i < 7; ++i) nlist += std::max(s.PRTEXT[i], 0);
  std::vector<FixedStr<12>> elnames(static_cast<size_t>(std::max<int64_t>(nlist, 1)));
  const NameStore el{Strs(elnames), static_cast<int>(elnames.size()), "MMRDEL declared in QGSCRS"};
  // An optional header that is absent is no error: the statement is marked ended, filled stays
  // unset and the coefficient keeps its values.
  if (s.OPTRD == 'y') {
    bool found = false;
    PS4BFSBS(run, s.READUN, s.HEADER, found, st);
    if (st.error()) return;
    if (!found) {
      if (call.ECHO1)
        KVTO1(run, "  [Header \"%t\" does not exist so nothing read.]", s.HEADER, 0, st);
      s.ended = true;
      return;
    }
  }
  KVRWK& rw = run.mod<KVRWK>();
  const ReadCheckTarget t = check_target(s);
  // A part reached through subset maps is not one regular block, so the header goes into the work
  // array first and is scattered from there. Other parts are read straight into their section of
  // rvals.
  if (s.ACTP == 'S') {
    int found[7] = {1, 1, 1, 1, 1, 1, 1};
    QGGTRV(run, s.READUN, s.HEADER, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA", 1}, found, 7,
           s.LONGNM, call.ECHO1 ? 1 : 0, s.CRSET, t, el, st);
    if (st.error()) return;
    bool same = false, exact = false;
    KVCHMD(run, s.PRTEXT, s.NARGS, found, same, exact, st);
    if (st.error()) return;
    // The sizes must agree before the scatter, which takes its shape from the statement's part and
    // not from what the header held.
    if (!same) return tr.fail("E-Size mismatch");
    QGTRSS(run, SubsetMove::Into, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, s.rvals, s.part(),
           run_subset_maps(run), s.map_steps(), st);
    if (st.error()) return;
  } else {
    QGGR7C(run, s.READUN, s.HEADER, s.rvals, Section7{s.DIMEXT, s.PRTFST, s.PRTEXT},
           call.ECHO1 ? 1 : 0, s.LONGNM, RealStore{rw.RWORK.data(), rw.DRWORK, " ", 1}, s.CRSET, t,
           el, st);
    if (st.error()) return;
  }
  s.filled = true;
}

// Integer data from a header-array file (no optional header, no check).
void int_from_ha(Run& run, Stmt& s, Trace& tr, Status& st) {
  if (s.ACTP == 'S') {
    KVIWK& iw = run.mod<KVIWK>();
    // The work array must have room for the whole part before GETIVN fills it.
    INCPAR(run, s.PRTEXT[0] * s.PRTEXT[1], iw.DIWORK, "DIWA", st);
    if (st.error()) return;
    int rows = 0, cols = 0;
    GETIVN(run, s.READUN, s.HEADER, iw.IWORK.data(), iw.DIWORK, 1, rows, cols, s.LONGNM, st);
    if (st.error()) return;
    // A header of integers gives only rows and columns, so the other extents are 1 and the
    // comparison covers two dimensions.
    const int found[7] = {rows, cols, 1, 1, 1, 1, 1};
    bool same = false, exact = false;
    KVCHMD(run, s.PRTEXT, 2, found, same, exact, st);
    if (st.error()) return;
    if (!same) return tr.fail("E-Size mismatch");
    QGTISS(run, SubsetMove::Into, IntStore{iw.IWORK.data(), iw.DIWORK, "DIWA"}, s.ivals, s.part(),
           run_subset_maps(run), s.map_steps(), st);
  } else {
    GETISC(run, s.READUN, s.HEADER, s.ivals, s.DIMEXT[0], s.DIMEXT[1], s.PRTFST[0], s.PRTFST[1],
           s.PRTEXT[0], s.PRTEXT[1], s.LONGNM, st);
  }
  if (!st.error()) s.filled = true;
}

// Text file or terminal.
void from_text(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  const bool real = s.CSTP == 'r';
  if (s.ACTP != 'S' && s.FLKIND == 'g') {
    s.ended = true;  // a GAMS file gives nothing to read
    return;
  }
  // Set by the text routines when they have read the values. It is looked at after the status, so
  // that an error they report is not replaced by the general failure below.
  bool done = false;
  if (s.ACTP != 'S') {
    if (real)
      text_real(run, call, s, s.rvals, true, done, st);
    else
      text_int(run, call, s, s.ivals, true, done, st);
    if (st.error()) return;
  } else if (real) {
    KVRWK& rw = run.mod<KVRWK>();
    text_real(run, call, s, rw.RWORK.data(), false, done, st);
    if (st.error()) return;
    // The work array is scattered into the coefficient only after a complete read, so a failed one
    // leaves the coefficient as it was.
    if (done)
      QGTRSS(run, SubsetMove::Into, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, s.rvals, s.part(),
             run_subset_maps(run), s.map_steps(), st);
  } else {
    KVIWK& iw = run.mod<KVIWK>();
    INCPAR(run, s.PRTEXT[0] * s.PRTEXT[1], iw.DIWORK, "DIWA", st);
    if (st.error()) return;
    text_int(run, call, s, iw.IWORK.data(), false, done, st);
    if (st.error()) return;
    if (done)
      QGTISS(run, SubsetMove::Into, IntStore{iw.IWORK.data(), iw.DIWORK, "DIWA"}, s.ivals, s.part(),
             run_subset_maps(run), s.map_steps(), st);
  }
  if (st.error()) return;
  if (!done)
    return tr.fail(real ? "E-Stop because of RWR7TX error" : "E-Stop because of RWI2TX error");
  s.filled = true;
}

// The values just typed at the terminal, kept in the RDT file.
void keep_typed(Run& run, StatementCall& call, Stmt& s, Status& st) {
  // The header comes from the read number, so each READ up to 9999 has a header of its own in the
  // RDT file.
  const FixedStr<4> h = read_header(s.READNO);
  std::string lntext = "Read number ";
  lntext.append(h.c, 4);
  lntext += " from terminal";
  const FixedStr<70> ln(lntext);
  static const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
  if (s.CSTP == 'r') {
    // The typed values already sit in the coefficient. A subset part is gathered from there into
    // the work array, where it lies packed and so is written from position 1 in each dimension.
    if (s.ACTP == 'S') {
      KVRWK& rw = run.mod<KVRWK>();
      QGTRSS(run, SubsetMove::OutOf, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, s.rvals,
             s.part(), run_subset_maps(run), s.map_steps(), st);
      if (st.error()) return;
      int d[7];
      // The declared extents are at least 1 even for an empty part, while PRTEXT still passes on
      // the true count of 0.
      for (int i = 0; i < 7; ++i) d[i] = std::max(s.PRTEXT[i], 1);
      PUT7R(run, call.RDTUN, h, rw.RWORK.data(), Section7{d, ones, s.PRTEXT}, ln, call.MMRLR,
            call.ECHO1 ? 1 : 0, st);
    } else {
      PUT7R(run, call.RDTUN, h, s.rvals, Section7{s.DIMEXT, s.PRTFST, s.PRTEXT}, ln, call.MMRLR,
            call.ECHO1 ? 1 : 0, st);
    }
  } else {
    if (s.ACTP == 'S') {
      KVIWK& iw = run.mod<KVIWK>();
      QGTISS(run, SubsetMove::OutOf, IntStore{iw.IWORK.data(), iw.DIWORK, "DIWA"}, s.ivals,
             s.part(), run_subset_maps(run), s.map_steps(), st);
      if (st.error()) return;
      PUTIM(run, call.RDTUN, h, iw.IWORK.data(), std::max(s.PRTEXT[0], 1), std::max(s.PRTEXT[1], 1),
            s.PRTEXT[0], s.PRTEXT[1], ln, st);
    } else {
      // The address of the part's first element, first index fastest: with DIMEXT[0] = 5 and a
      // part starting at (2,3) the offset is 1 + 2 * 5 = 11. DIMEXT[0] is then also the step from
      // column to column.
      const int32_t* at = s.ivals + (s.PRTFST[0] - 1) + int64_t{s.PRTFST[1] - 1} * s.DIMEXT[0];
      PUTIM(run, call.RDTUN, h, at, s.DIMEXT[0], s.DIMEXT[1], s.PRTEXT[0], s.PRTEXT[1], ln, st);
    }
  }
}

}  // namespace

void read_open(Run& run, StatementCall& call, Stmt& s, Status& st) {
  // The file is reopened only when it is not the one last read. The terminal (form 't' with unit
  // 0) is never reopened.
  if (s.FLNO >= 1 && (s.FLFORM == 'h' || s.TXUNIT != 0) && s.FLNO != files(run).LFNORD) {
    reopen_file(run, call, 'r', s.FLFORM, s.FLNO, files(run).RDFSNO, 0, st);
    if (st.error()) return;
  }
  if (s.FLFORM == 't' && s.TXUNIT == 0) {
    // A terminal READ shows its questions on the terminal even when the
    // run writes only its LOG file.
    KVLOG(run, s.logmode, s.logunit, st);
    if (st.error()) return;
    if (s.logmode != 'n') {
      bool cmf = false;
      KVCMDF(run, cmf, st);
      if (st.error()) return;
      char sti = 'n';
      int stiunit = 0;
      KVSTI(run, sti, stiunit, st);
      if (st.error()) return;
      if (cmf && sti == 'n') {
        KVSLOG(run, true, s.logunit, 'b', st);
        if (st.error()) return;
        // Remembered so that read_bookkeeping can put the log back to s.logmode once the read is
        // over.
        s.logswitched = true;
      }
    }
  }
}

void read_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  // The reads below write through rvals or ivals in memory, so a coefficient kept on the work file
  // (CSOW not 0) cannot come this way.
  if (s.CSTP == 'r' && s.CSOW != 0) return tr.internal("E-Expect UPDMOD,ISWR true but RD1ST false");
  if (s.CSTP == 'i' && s.CSOW != 0) return tr.internal("E-Integers should be in memory");
  // The integer header reads and the RDT copy look only at the first two dimensions.
  if (s.CSTP == 'i' && s.NARGS >= 3)
    return tr.internal("E-Int coeffs read must have dim at most 2 here");
  // Must come before the reads, which store through the statement's value pointers. A false return
  // ends the statement here.
  if (s.CSNO >= 1 && !fix_value_area(run, call, s, tr, st)) return;
  if (s.FLFORM == 'h') {
    if (s.CSTP == 'r')
      real_from_ha(run, call, s, tr, st);
    else
      int_from_ha(run, s, tr, st);
  } else {
    from_text(run, call, s, tr, st);
  }
}

void read_bookkeeping(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  RVINC1& m1 = run.mod<RVINC1>();
  // READNO indexes both RDTXOR and RDLNM, so it is held to the declared count and to the size of
  // each.
  const bool readno_ok = s.READNO >= 1 && s.READNO <= m1.MMNRD && s.READNO <= m1.RDTXOR.size() &&
                         s.READNO <= m1.RDLNM.size();
  if (s.FLFORM == 't') {
    if (!readno_ok) return tr.internal("E-READNO out of range");
    if (!(s.TXOO == "row" || s.TXOO == "col" || s.TXOO == "sso"))
      return tr.internal("E-Unexpected TXOO");
    // One character of the order is kept per read, enough to tell the three accepted words apart.
    m1.RDTXOR(s.READNO) = s.TXOO[1];
  } else {
    if (!readno_ok) return tr.internal("E-READNO out of range");
    m1.RDLNM(s.READNO) = s.LONGNM;
  }
  // The flag is cleared before the status is looked at, so the switch back is tried only once.
  if (s.logswitched) {
    KVSLOG(run, true, s.logunit, s.logmode, st);
    s.logswitched = false;
    if (st.error()) return;
  }
  // Values are kept on the preliminary pass only, and only if the read filled them: an ended
  // statement has nothing to keep. This follows the switch back of the log, so any echo goes by
  // the run's own mode.
  if (s.TERMRD && s.FLFORM == 't' && prelim_pass(run) && s.filled) keep_typed(run, call, s, st);
}

// Opens no input file: the values are taken from the coefficient's copy in UCMEM and put back over
// the same part of its current values. Without UPDFLG 'y' nothing is restored.
void later_step_read(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  if (call.ECHO1) {
    KVTO1(run, "Reading '%t'", s.CSNAME.text().sub(1, 12), 0, st);
    if (st.error()) return;
  }
  if (s.UPDFLG != 'y') return;
  RVINC1& m1 = run.mod<RVINC1>();
  RVINC4& m4 = run.mod<RVINC4>();
  RVINC7& m7 = run.mod<RVINC7>();
  // For caller "qg" the copy starts at position 1 of UCMEM; otherwise the table gives its start.
  const int64_t upos = call.CALLER == "qg" ? 1 : m1.UCWKST(s.CSNO);
  int64_t total = 1;
  for (int i = 0; i < 7; ++i) total *= s.DIMEXT[i];
  // Both ends are checked for the whole coefficient, not just the part: in 100 values a start at
  // 91 leaves room for 10, not 11.
  if (upos < 1 || upos + total - 1 > m7.UCMEM.size())
    return tr.internal("E-CSPOS out of range, RCMEM case");
  float* upd = m7.UCMEM.data() + (upos - 1);
  const Dims7 d{s.DIMEXT[0], s.DIMEXT[1], s.DIMEXT[2], s.DIMEXT[3],
                s.DIMEXT[4], s.DIMEXT[5], s.DIMEXT[6]};
  const Dims7 f{s.PRTFST[0], s.PRTFST[1], s.PRTFST[2], s.PRTFST[3],
                s.PRTFST[4], s.PRTFST[5], s.PRTFST[6]};
  const Dims7 n{s.PRTEXT[0], s.PRTEXT[1], s.PRTEXT[2], s.PRTEXT[3],
                s.PRTEXT[4], s.PRTEXT[5], s.PRTEXT[6]};
  KVRWK& rw = run.mod<KVRWK>();
  // Copies the statement's part from upd to the same place in target. A subset part goes by way of
  // the work array, gathered from one and scattered into the other with the same maps, so elements
  // outside it are untouched.
  auto into = [&](float* target) {
    if (s.ACTP != 'S') return KVEQAR(run, d, upd, target, f, n, st);
    QGTRSS(run, SubsetMove::OutOf, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, upd, s.part(),
           run_subset_maps(run), s.map_steps(), st);
    if (st.error()) return;
    QGTRSS(run, SubsetMove::Into, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, target, s.part(),
           run_subset_maps(run), s.map_steps(), st);
  };
  // CSOW 0 means the values are in memory and can be changed in place.
  if (s.CSOW == 0) {
    const int64_t vpos = call.CALLER == "qg" ? 1 : m1.CSPOS(s.CSNO);
    if (vpos < 1 || vpos + total - 1 > m4.RCMEM.size())
      return tr.internal("E-CSPOS out of range, RCMEM case");
    into(m4.RCMEM.data() + (vpos - 1));
    if (!st.error()) s.filled = true;
    return;
  }
  // The coefficient is kept on the copy work file from record CSPOS.
  static const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
  const int rec = m1.CSPOS(s.CSNO);
  // The record is replaced by all of upd, so the old one need not be read first.
  if (s.ACTP == 's') {
    WR7RM(run, call.CWKUN, "dir", " ", rec, upd, Section7{s.DIMEXT, ones, s.DIMEXT}, call.CPRECL,
          st);
    return;
  }
  RVINC8& m8 = run.mod<RVINC8>();
  if (total > m8.DRCOW) {
    if (call.CALLER == "qg") return tr.internal("E-DRCOW error");
    // INCPAR takes an int, so a larger 64-bit total is capped instead of wrapping round.
    INCPAR(run, static_cast<int>(std::min<int64_t>(total, INT32_MAX)), m8.DRCOW, "DRCOW", st);
    return;
  }
  // The work file is written a whole coefficient at a time, so its record is read, the part
  // replaced and everything written back. Without the read, the elements outside the part would be
  // overwritten with whatever RCOW held.
  R7RDC(run, call.CWKUN, rec, s.DIMEXT, m8.RCOW.data(), ones, s.DIMEXT, st);
  if (st.error()) return;
  into(m8.RCOW.data());
  if (st.error()) return;
  WR7RM(run, call.CWKUN, "dir", " ", rec, m8.RCOW.data(), Section7{s.DIMEXT, ones, s.DIMEXT},
        call.CPRECL, st);
}

}  // namespace kv::scrs
