// The executor's calls into the file openers and the text, GAMS and Display
// writers, each in one place.
//
#include <string>

#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/statement_roads.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"
#include "output/array_comments.hpp"
#include "output/display_pages.hpp"
#include "output/gams_files.hpp"
#include "output/integer_text_arrays.hpp"
#include "output/real_text_arrays.hpp"
#include "output/set_labels.hpp"
#include "output/set_writes.hpp"

namespace kv::scrs {

void reopen_file(Run& run, StatementCall&, char type, char form, int flno, int version, int reclen,
                 Status& st) {
  // Only 'w' selects writing; any other type opens the file for reading.
  reopen_data_file(run, flno, version, type == 'w' ? DataUse::Write : DataUse::Read, form, reclen,
                   st);
}

// The values reach RWR7TX in one of two forms. In place, ARRAY is the whole coefficient and the
// start positions pick the part out of it; otherwise ARRAY is null and VEC holds just the part. A
// caller that mixes up vals and inplace makes the writer index with the wrong extents.
void text_real(Run& run, StatementCall& call, Stmt& s, float* vals, bool inplace, bool& done,
               Status& st) {
  KVRWK& rw = run.mod<KVRWK>();
  RealTextArray a;
  a.ACTTP = s.RWMODE == 'r' ? TextAct::Read : TextAct::Write;
  a.ACTUN = s.TXUNIT;
  a.AVCH = inplace ? 'a' : 'v';
  a.NARG = s.NARGS;
  for (int i = 0; i < 7; ++i) {
    // With DIMEXT 5,3, PRTFST 2,1 and PRTEXT 3,3, the form in place gives extents 5,3 and starts
    // 2,1. The vector form gives ones for both, and only ORSZ still carries 3,3.
    a.ADIM[i] = inplace ? s.DIMEXT[i] : 1;
    a.ORST[i] = inplace ? s.PRTFST[i] : 1;
    a.ORSZ[i] = s.PRTEXT[i];
    a.SETNO[i] = i < s.NARGS ? s.PRTSET[i] : 0;
    a.ELTNO[i] = s.ELEMNO[i];
  }
  a.ARRAY = inplace ? vals : nullptr;
  // The values of a part moved out of the coefficient are the work vector.
  a.VEC = inplace ? rw.RWORK.data() : vals;
  // The capacity is that of RWORK in both forms, so a part moved out is expected to lie in that
  // array.
  a.VECSZ = rw.DRWORK;
  a.VECNM = "DWA";
  a.DFTOPT = s.TXOO;
  a.SSSEP = s.SEPAR;
  a.SSWID = s.TXRECL;
  a.NOLABS = call.TXOPTN ? 1 : 0;
  a.ALTLAY = 1;
  // CSNAME has 15 characters and COEFNM takes 12, so a longer name is cut.
  const FixedStr<12> name(s.CSNAME.text().sub(1, 12));
  a.COEFNM = name;
  a.sets = model_set_tables(run);
  a.ECHORW = call.ECHO1 ? 1 : 0;
  // Starting from 0 makes a return before the flag is set count as not done.
  int rwok = 0;
  RWR7TX(run, a, rwok, st);
  done = rwok == 1;
}

// The integer counterpart of text_real handles two dimensions only: extents, starts and sets
// beyond the second argument are not passed on. The one pointer vals serves both forms, which
// differ in LD1, LD2, IST1 and IST2.
void text_int(Run& run, StatementCall& call, Stmt& s, int32_t* vals, bool inplace, bool& done,
              Status& st) {
  IntTextArray a;
  a.ACTTP = s.RWMODE == 'r' ? TextAct::Read : TextAct::Write;
  a.ACTUN = s.TXUNIT;
  a.DFTOPT = s.TXOO;
  a.NARG = s.NARGS;
  a.IARRAY = vals;
  a.SSSEP = s.SEPAR;
  a.SSWID = s.TXRECL;
  // A part moved out is its own array, so its row count is the leading dimension. An empty part
  // with PRTEXT 0,4 gets LD1 1, while NROW stays 0.
  a.LD1 = inplace ? s.DIMEXT[0] : std::max(s.PRTEXT[0], 1);
  a.LD2 = inplace ? s.DIMEXT[1] : std::max(s.PRTEXT[1], 1);
  a.IST1 = inplace ? s.PRTFST[0] : 1;
  a.IST2 = inplace ? s.PRTFST[1] : 1;
  a.NROW = s.PRTEXT[0];
  a.NCOL = s.PRTEXT[1];
  a.NOLABS = call.TXOPTN ? 1 : 0;
  a.ALTLAY = 1;
  const FixedStr<12> name(s.CSNAME.text().sub(1, 12));
  a.COEFNM = name;
  a.SETD1 = s.NARGS >= 1 ? s.PRTSET[0] : 0;
  a.SETD2 = s.NARGS >= 2 ? s.PRTSET[1] : 0;
  a.sets = model_set_tables(run);
  a.ECHORW = call.ECHO1 ? 1 : 0;
  int rwok = 0;
  RWI2TX(run, a, rwok, st);
  done = rwok == 1;
}

void text_comments(Run& run, StatementCall&, Stmt& s, Status& st) {
  // Entries beyond NARGS stay 0, so no set or element is named for an unused argument.
  int setno[7] = {}, eltno[7] = {};
  for (int i = 0; i < s.NARGS; ++i) {
    setno[i] = s.PRTSET[i];
    eltno[i] = s.ELEMNO[i];
  }
  QGHWCT(run, s.TXUNIT, s.CSNAME, s.NARGS, s.PRTEXT, Text(&s.LBLSEP, 1), s.STLABL, setno, eltno,
         model_set_tables(run), st);
}

void element_tuple(Run& run, Stmt& s, FixedStr<70>& text, int& len, Status& st) {
  int setno[7] = {}, eltno[7] = {};
  for (int i = 0; i < s.NARGS; ++i) {
    setno[i] = s.PRTSET[i];
    eltno[i] = s.ELEMNO[i];
  }
  KVSES2(run, s.NARGS, ":", setno, eltno, model_set_tables(run), MutText(text), len, st);
}

// GAMS output takes the whole coefficient: it uses DIMEXT and ARGSET, not the extents and sets of
// the part.
void gams_values(Run& run, StatementCall& call, Stmt& s, Status& st) {
  GamsValues v;
  v.DATTP = s.CSTP == 'r' ? 'r' : 'i';
  // The extents go into the array that matches DATTP; the other one is left untouched.
  for (int i = 0; i < 7; ++i) (s.CSTP == 'r' ? v.RDIM : v.IDIM)[i] = s.DIMEXT[i];
  v.RVAL = s.rvals;
  v.IVAL = s.ivals;
  int setno[7] = {};
  for (int i = 0; i < s.NARGS; ++i) setno[i] = s.ARGSET[i];
  const FixedStr<12> name(s.CSNAME.text().sub(1, 12));
  QGWRIG(run, s.TXUNIT, v, s.NARGS, name, setno, model_set_tables(run), call.ECHO1 ? 1 : 0, " ",
         st);
}

void set_elements(Run& run, StatementCall&, Stmt& s, int unit, Status& st) {
  // CSNO is handed over negated: a statement with CSNO -4 gives QGWSE the number 4.
  QGWSE(run, s.FLKIND, unit, -s.CSNO, model_set_tables(run), s.HEADER, s.LONGNM, st);
}

void all_sets(Run& run, StatementCall& call, Stmt& s, Status& st) {
  // The first-pass flag comes from the caller's fields, not from pass_state: it needs both the
  // first subinterval and FIRSTP.
  const bool fstpas = call.SUBNO2 == 1 && call.FIRSTP;
  QGWASE(run, s.FLKIND, files(run).WRUN, fstpas ? 1 : 0,
         run.get<QGPROGM>().POSTSIMPASS == 3 ? 1 : 0, model_set_tables(run), st);
}

void mapping_text(Run& run, StatementCall&, Stmt& s, Trace& tr, Status& st) {
  const RVINC5& m5 = run.get<RVINC5>();
  const int dom = s.MPDOM, rng = s.MPRNG;
  // The range tests must stand before SSZ(dom), which they guard. The domain may not have more
  // elements than the CSSIZE values of the coefficient that ivals points to.
  if (dom < 1 || dom > m5.NUMST || rng < 1 || rng > m5.NUMST || m5.SSZ(dom) > s.CSSIZE)
    return tr.internal("E-Bad statement record");
  WRMPTX(run, s.WMKIND, s.TXUNIT, s.MPNAME, static_cast<int>(s.CSSIZE), s.ivals, dom, rng,
         model_set_tables(run), st);
}

void display_values(Run& run, StatementCall& call, Stmt& s, const float* rv, const int32_t* iv,
                    bool inplace, Status& st) {
  DisplayRequest d;
  d.CALLER = "qg";
  d.IUNIT = call.DSPUN;
  DisplayArray& a = d.values;
  a.DTYPE = s.CSTP == 'r' ? 'r' : 'i';
  a.RVALS = rv;
  a.IVALS = iv;
  // The extents are written through this pointer, so DTYPE has to be set before it.
  int* ext = a.DTYPE == 'r' ? a.REXT : a.IEXT;
  const RVINC5& m5 = run.get<RVINC5>();
  bool whole = true;
  for (int i = 0; i < 7; ++i) {
    // The part in place has the coefficient's extents; a part moved out
    // of it is an array of its own sizes.
    ext[i] = inplace ? s.DIMEXT[i] : s.PRTEXT[i];
    a.NSTART[i] = inplace ? s.PRTFST[i] : 1;
    a.NSIZE[i] = s.PRTEXT[i];
    // FULSZ and CSETNO describe the sets the coefficient is declared over, while SETNO and NSIZE
    // describe the part shown.
    d.FULSZ[i] = i < s.NARGS ? m5.SSZ(s.ARGSET[i]) : 1;
    d.CSETNO[i] = i < s.NARGS ? s.ARGSET[i] : 0;
    a.SETNO[i] = i < s.NARGS ? s.PRTSET[i] : 0;
    a.ELTNO[i] = s.ELEMNO[i];
    // A part moved out has its own sizes as extents and starts at 1, so it counts as whole. Only a
    // true section in place, such as elements 2 to 4 of 5, clears the flag and gets work arrays of
    // NPART values.
    if (a.NSIZE[i] != ext[i] || a.NSTART[i] != 1) whole = false;
  }
  a.NARG = s.NARGS;
  // The writer's own work arrays, apart from the values it is given; a
  // whole coefficient is shown from its values and needs none.
  std::vector<float> rw(static_cast<size_t>(whole ? 1 : std::max<int64_t>(s.NPART, 1)));
  std::vector<int32_t> iw(rw.size());
  int rcap = static_cast<int>(rw.size()), icap = rcap;
  a.USEWK = whole ? 0 : 1;
  // The request keeps pointers to these locals, so they must live until QGDSP has returned.
  a.RCAP = &rcap;
  a.RCAPNM = "DWA";
  a.RWORK = rw.data();
  a.ICAP = &icap;
  a.ICAPNM = "DIWA";
  a.IWORK = iw.data();
  a.NAME = s.CSNAME;
  a.MDO1 = call.DSPROWS1 ? 1 : 0;
  d.LABLIN.push_back(s.STLABL);
  d.NEWPG = call.DSPNEWPAGE ? 1 : 0;
  d.OMITID = call.DSPNOIDENT ? 1 : 0;
  QGDSPM& pg = run.mod<QGDSPM>();
  d.PAGENO = pg.PAGENO;
  d.NUSED = pg.NUSED;
  d.DSPWID = call.DSPWID;
  d.DSPLPG = call.DSPLEN;
  d.DSPDEC = call.DSPDEC;
  QGDSP(run, d, model_set_tables(run), st);
  // The page state is stored back whatever st holds, so the next DISPLAY goes on from where the
  // writer stopped.
  pg.PAGENO = d.PAGENO;
  pg.NUSED = d.NUSED;
}

}  // namespace kv::scrs
