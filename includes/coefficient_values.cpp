// The coefficient-values files and the writer of one coefficient or
// variable.
#include "includes/coefficient_values.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "includes/statement_executor.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "output/array_comments.hpp"
#include "output/display_pages.hpp"
#include "output/integer_text_arrays.hpp"
#include "output/real_text_arrays.hpp"
#include "output/set_labels.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"

namespace kv {

// ---------------------------------------------------------------------
// One coefficient or variable.

namespace {

// The shape of the object written: its argument sets and their sizes.
struct Shape {
  int nargs = 0;
  int sets[7] = {};
  // Axes beyond nargs keep size 1, so a scalar counts one value and every unused dimension is a
  // valid extent.
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  // The product of the sizes, which is 0 as soon as one argument set is empty.
  int64_t count = 1;
};

// The text writers' arguments for a whole coefficient in "row" order.
void cvv_text_int(Run& run, int unit, const Shape& sh, const int32_t* values, Text name12,
                  int mxrecl, bool& done, Status& st) {
  IntTextArray a;
  a.ACTUN = unit;
  a.NARG = sh.nargs;
  a.IARRAY = const_cast<int32_t*>(values);
  a.SSWID = mxrecl;
  // The declared extents are at least 1 while NROW and NCOL keep the true sizes, so an empty set
  // is passed as 0 rows in an array of extent 1.
  a.LD1 = std::max(sh.sizes[0], 1);
  a.LD2 = std::max(sh.sizes[1], 1);
  a.NROW = sh.sizes[0];
  a.NCOL = sh.sizes[1];
  a.COEFNM = name12;
  a.SETD1 = sh.sets[0];
  a.SETD2 = sh.sets[1];
  a.sets = model_set_tables(run);
  a.ECHORW = 1;
  int rwok = 0;
  RWI2TX(run, a, rwok, st);
  // The outcome goes back apart from st, because the writer can return without an error and still
  // not have written the array; QGWCVV turns that into a failure.
  done = rwok == 1;
}
void cvv_text_real(Run& run, int unit, const Shape& sh, const float* values, Text name12,
                   int mxrecl, std::vector<float>& work, bool& done, Status& st) {
  RealTextArray a;
  a.ACTUN = unit;
  a.AVCH = 'a';
  a.NARG = sh.nargs;
  for (int j = 0; j < 7; ++j) {
    a.ADIM[j] = std::max(sh.sizes[j], 1);
    a.ORSZ[j] = sh.sizes[j];
    a.SETNO[j] = sh.sets[j];
  }
  a.ARRAY = const_cast<float*>(values);
  // The work vector belongs to the caller, which sizes it for all the values of the object.
  a.VEC = work.data();
  a.VECSZ = static_cast<int>(work.size());
  a.VECNM = "DRWALOC";
  a.SSWID = mxrecl;
  a.COEFNM = name12;
  a.sets = model_set_tables(run);
  a.ECHORW = 1;
  int rwok = 0;
  RWR7TX(run, a, rwok, st);
  done = rwok == 1;
}

// The whole coefficient on the Display file, with the run's Display
// settings.
void cvv_display(Run& run, int unit, const Shape& sh, const float* rv, const int32_t* iv, Text name,
                 Status& st) {
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  DisplayRequest d;
  d.CALLER = "qg";
  d.IUNIT = unit;
  DisplayArray& a = d.values;
  // Exactly one of rv and iv is given, and rv decides the type; the caller passes a null pointer
  // for the other.
  a.DTYPE = rv ? 'r' : 'i';
  a.RVALS = rv;
  a.IVALS = iv;
  // Only the extents of the type in use are filled in.
  int* ext = rv ? a.REXT : a.IEXT;
  for (int j = 0; j < 7; ++j) {
    ext[j] = std::max(sh.sizes[j], 1);
    a.NSIZE[j] = sh.sizes[j];
    d.FULSZ[j] = sh.sizes[j];
    d.CSETNO[j] = a.SETNO[j] = sh.sets[j];
  }
  a.NARG = sh.nargs;
  // Both work arrays get room for the whole object, at least one element, so their data pointers
  // are usable even for an empty object.
  std::vector<float> rw(static_cast<size_t>(std::max<int64_t>(sh.count, 1)));
  std::vector<int32_t> iw(rw.size());
  int rcap = static_cast<int>(rw.size()), icap = rcap;
  a.USEWK = 1;
  a.RCAP = &rcap;
  a.RCAPNM = "DRWALOC";
  a.RWORK = rw.data();
  a.ICAP = &icap;
  a.ICAPNM = "DIWALOC";
  a.IWORK = iw.data();
  a.NAME = name;
  a.MDO1 = o.oneDimAsRows;
  d.NEWPG = o.newPagePerCoeff;
  d.OMITID = o.omitIdentical;
  // Page number and used lines go in from the module state and are copied back after the call, so
  // that the next object continues on the Display file where this one ended.
  QGDSPM& pg = run.mod<QGDSPM>();
  d.PAGENO = pg.PAGENO;
  d.NUSED = pg.NUSED;
  d.DSPWID = o.pageWidth;
  d.DSPLPG = o.pageLength;
  d.DSPDEC = o.decimals;
  QGDSP(run, d, model_set_tables(run), st);
  pg.PAGENO = d.PAGENO;
  pg.NUSED = d.NUSED;
}

}  // namespace

// Checks the object, works out its shape, finds its values and then picks one writer by type and
// destination. The values come from the model's own array, a fresh copy, the interpreter's memory
// or the simulation results; rsrc or isrc ends up pointing at them. Nothing is written before all
// checks on number, destination, sets and memory range have passed.
void QGWCVV(Run& run, Text caller, Text kind, int number, Text writeto, int unit, Text header,
            Text longname, int wrcmnt, int wrasrl, Status& st) {
  Trace tr(run, "QGWCVV", st);
  const RVINC1& m1 = run.get<RVINC1>();
  const RVINC5& m5 = run.get<RVINC5>();
  const bool cs = eq_fixed(kind, "cs");
  const bool vc = eq_fixed(kind, "vc");
  // Cleared where a reason against writing has been reported but st is still clear. The internal
  // error comes later, after a message that also names the object.
  bool writable = true;
  FixedStr<15> name;
  if (cs) {
    if (number < 1 || number > m1.NUMCS) return tr.internal("E - csno out of range");
    name = m1.CSNAM(number);
  } else if (vc) {
    if (number < 1 || number > m1.NUMVC) return tr.internal("E - vcno out of range");
    name = m1.VCNAM(number);
    const char stat = m1.VCSTAT(number);
    const int pass = run.get<QGPROGM>().POSTSIMPASS;
    // Only variables with status b or c have values to write; others are reported and refused.
    if (stat != 'b' && stat != 'c') {
      KVTO1(run, " Variable %t number %i is not in condensed model", name, number, st);
      writable = false;
    } else if (pass != 2 && pass != 3) {
      KVTO(run, "Can only write variables in Postsim pass2 or 3", st);
      writable = false;
    }
    if (st.error()) return;
  } else {
    return tr.internal("E - bad csvctp (cs/vc)");
  }
  const bool qg = eq_fixed(caller, "qg");
  if (!qg && !eq_fixed(caller, "rv")) return tr.internal("E - caller should be qg or rv");
  constexpr int mmrlr = install_int("mmrlr"), mxrecl = install_int("mxrecl");
  if (st.error()) return;
  const std::string_view to = trimmed(writeto);
  const bool har = to == "har", ter = to == "ter", txt = to == "txt", dsp = to == "dsp";
  if (!(har || ter || txt || dsp))
    return tr.fail("E-Invalid WriteTo value:" + std::string(writeto.sub(1, 3).sv()));
  // The terminal is unit 0, whatever unit the caller gave.
  if (ter) unit = 0;

  // The shape, from the packed argument sets (checked: they come from the
  // Auxiliary Table file).
  Shape sh;
  const IArray& nind = cs ? m1.CSNIND : m1.VCNIND;
  const IArray& stnp = cs ? m1.CSSTNP : m1.VCSTNP;
  const IArray& stn = cs ? m1.CSSTN : m1.VCSTN;
  // A number beyond the table gives -1, which the range check below rejects along with counts
  // above 7.
  sh.nargs = number <= nind.size() ? nind(number) : -1;
  // The 1-based place of the first argument set in the packed list. With p0 = 5 and two arguments
  // the sets are entries 5 and 6, so the list must have at least 6 entries. A scalar needs no
  // valid place.
  const int64_t p0 = number <= stnp.size() ? stnp(number) : 0;
  if (sh.nargs < 0 || sh.nargs > 7 || (sh.nargs > 0 && (p0 < 1 || p0 + sh.nargs - 1 > stn.size())))
    return tr.internal("E-Unexpected argument sets");
  for (int j = 0; j < sh.nargs; ++j) {
    const int set = stn(p0 + j);
    // Size 0 is accepted, as a set may be empty; only a negative size is an error.
    if (set < 1 || set > m5.NUMST || m5.SSZ(set) < 0) return tr.internal("E-Unexpected SSZ");
    sh.sets[j] = set;
    sh.sizes[j] = m5.SSZ(set);
    sh.count *= sh.sizes[j];
  }
  // The limit makes the conversion of the count to int below exact.
  if (sh.count > INT32_MAX - 1) return tr.internal("E-Unexpected SSZ");
  const int n = static_cast<int>(sh.count);

  // The start position of the values.
  int64_t p = 1;
  if (vc) {
    // A start below 1 means that the variable has no place among the results. It is only noted
    // here, so the message naming the variable still follows.
    p = m1.VCWKST(number);
    if (p < 1) {
      KVTO(run, " VCWKST not set up", st);
      writable = false;
    }
  } else if (!qg) {
    // Needed only for caller "rv"; with "qg" the values start at position 1 of whichever array is
    // used.
    p = m1.CSWKST(number);
    if (p < 1) {
      KVTO(run, " CSWKST not set up", st);
      writable = false;
    }
  }
  if (st.error()) return;

  // The long name.
  FixedStr<70> ln;
  const std::string_view given = trimmed(longname);
  // Three cases: "%none%" gives a blank long name, other text is taken as it is, and a blank
  // argument leads to the defaults below.
  if (given == "%none%") {
    ln.blank();
  } else if (!given.empty()) {
    ln = longname;
  } else if (cs) {
    ln = m1.CSNAM(number);
  } else {
    // A variable VAR with label LAB gets "VAR #LAB#".
    std::string t = std::string(trimmed(m1.VCNAM(number))) + " #" + m1.VCLB(number).str();
    t.resize(std::min<size_t>(t.size(), 70));
    ln = t;
    const int last = QBSLL(ln);
    // The closing mark goes right after the text. If the text already fills all 70 places, the
    // mark replaces its last character instead of going past the end.
    ln[std::min(last + 1, 70)] = '#';
  }

  // Variables and real coefficients always take the real path; an integer coefficient does so only
  // on request.
  const bool asreal = vc || m1.CSTP(number) == 'r' || wrasrl != 0;
  // For caller "rv" the values of a post-simulation coefficient are in separate arrays, so the
  // choice of memory below depends on this.
  const bool postsim = cs && !qg && m1.CSPOSTSIM(number) == 'y';
  // The integer header and text writers used below take rows and columns only, while the Display
  // writer takes all seven dimensions. A larger integer array can still be written as reals.
  if (!asreal && sh.nargs > 2 && !dsp) {
    KVTO1(run, " Can only write integer coefficients upto 2 dimensions - this coefficient has %i.",
          " ", sh.nargs, st);
    if (st.error()) return;
    writable = false;
  }
  // By now the reason has been shown; this adds the name and number, then ends with an internal
  // error.
  if (!writable) {
    KVTO1(run,
          vc ? " Unable to write variable \"%t\". CSVCNO=%i in QGWCVV"
             : " Unable to write coefficient \"%t\". CSNO=%i in QGWCVV",
          name, number, st);
    if (st.error()) return;
    return tr.internal("E-Unable to write in QGWCVV");
  }
  if (cs && m1.CSTP(number) == 'i' && m1.CSOW(number) != 0)
    return tr.internal("E-Integers should be in memory");

  // The values at the start of the generic memory (caller "qg") or where
  // the interpreter keeps them.
  RVINC4& m4 = run.mod<RVINC4>();
  const bool intcoeff = cs && m1.CSTP(number) == 'i';
  // The model's own array where it gives it, in place of a copy.
  float* own_r = nullptr;
  int32_t* own_i = nullptr;
  int64_t own_n = 0;
  // SSAREA has to run first, since it sets the pointers and the length tested after it. The array
  // is used only if it holds at least count values and its type agrees with the coefficient's;
  // otherwise the copy below is made.
  const bool own = cs && qg && SSAREA(run, number, own_r, own_i, own_n) && own_n >= sh.count &&
                   intcoeff == (own_i != nullptr);
  if (cs && qg && !own) {
    // The array of the coefficient's type gets room for all n values and the other just one
    // element. A real 3 x 4 coefficient asks for 12 reals and 1 integer.
    ALLRCM(run, '?', intcoeff ? 1 : std::max(n, 1), st);
    if (!st.error()) ALLICM(run, '?', intcoeff ? std::max(n, 1) : 1, st);
    if (st.error()) return;
    SSCTRI(run, number, m4.DRCMEM, m4.RCMEM.data(), m4.DICMEM, m4.ICMEM.data(), st);
    if (st.error()) return;
  }
  const float* rsrc = nullptr;
  const int32_t* isrc = nullptr;
  // Checks the first and last 1-based positions: p = 11 with 12 values needs a capacity of at
  // least 22.
  auto in_range = [&](int64_t cap) { return p >= 1 && p + sh.count - 1 <= cap; };
  if (own) {
    rsrc = own_r;
    isrc = own_i;
  } else if (vc) {
    SIMRES0& r = run.mod<SIMRES0>();
    if (!in_range(r.SIMRES.size())) return tr.internal("E-CSPOS out of range, variable case");
    // Positions count from 1 and pointers from 0, hence the step back by one.
    rsrc = r.SIMRES.data() + (p - 1);
  } else if (intcoeff) {
    const IArray& mem = postsim ? run.get<PSIMMOD2>().ICMEMPS : m4.ICMEM;
    if (!in_range(mem.size())) return tr.internal("E-CSPOS out of range, ICMEM case");
    isrc = mem.data() + (p - 1);
  } else {
    const RArray& mem = postsim ? run.get<PSIMMOD2>().RCMEMPS : m4.RCMEM;
    if (!in_range(mem.size())) return tr.internal("E-CSPOS out of range, RCMEM case");
    rsrc = mem.data() + (p - 1);
  }
  // Declared at function level because rsrc may point into it until the writers have finished.
  std::vector<float> converted;
  // From here on the real path reads rsrc only, so an integer coefficient written as reals needs a
  // converted copy.
  if (asreal && intcoeff) {
    converted.resize(static_cast<size_t>(std::max(n, 1)));
    for (int k = 0; k < n; ++k) converted[static_cast<size_t>(k)] = static_cast<float>(isrc[k]);
    rsrc = converted.data();
  }
  // The writers get the first 12 characters of the 15-character name.
  const Text name12 = name.text().sub(1, 12);
  const bool echo = run.get<RVINC1>().ECHO1;

  // The integer path ends inside this block; everything after it works on reals.
  if (!asreal) {
    if (har)
      return PUTIM(run, unit, header, isrc, std::max(sh.sizes[0], 1), std::max(sh.sizes[1], 1),
                   sh.sizes[0], sh.sizes[1], ln, st);
    if (dsp) return cvv_display(run, unit, sh, nullptr, isrc, name, st);
    bool done = false;
    cvv_text_int(run, unit, sh, isrc, name12, mxrecl, done, st);
    // A writer that stopped without setting an error must not pass for success.
    if (!st.error() && !done) tr.fail("E-Stop because of RWI2TX error");
    return;
  }
  if (har) {
    const RVINC3& m3 = run.get<RVINC3>();
    HaSetInfo si;
    // The sets' names, statuses and element positions go along with the values, together with the
    // element table STEL, so that the header writer can label each dimension.
    si.dimsmatch = 1;
    si.nargs = sh.nargs;
    si.coeff = name12;
    si.setknown = 1;
    for (int j = 0; j < sh.nargs; ++j) {
      si.sets[j] = m5.STNM(sh.sets[j]);
      si.status[j] = m5.STELST(sh.sets[j]);
      si.elpos[j] = m5.ELAD(sh.sets[j]);
    }
    int d[7];
    // As with the text writers, an empty set gets extent 1 here, while sh.sizes still carries its
    // 0.
    for (int j = 0; j < 7; ++j) d[j] = std::max(sh.sizes[j], 1);
    static const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
    return PUT7RE(run, unit, header, rsrc, Section7{d, ones, sh.sizes}, 1, si, m3.MMEL,
                  CStrs(m3.STEL.data()), ln, mmrlr, echo ? 1 : 0, st);
  }
  // Comes before the comment lines, so wrcmnt has no effect on the Display file.
  if (dsp) return cvv_display(run, unit, sh, rsrc, nullptr, name, st);
  if (wrcmnt != 0) {
    static const int none[7] = {0, 0, 0, 0, 0, 0, 0};
    QGHWCT(run, unit, name, sh.nargs, sh.sizes, ",", " ", sh.sets, none, model_set_tables(run), st);
    if (st.error()) return;
  }
  std::vector<float> work(static_cast<size_t>(std::max(n, 1)));
  bool done = false;
  cvv_text_real(run, unit, sh, rsrc, name12, mxrecl, work, done, st);
  if (st.error()) return;
  if (!done) return tr.fail("E-Stop because of RWR7TX error");
}

// ---------------------------------------------------------------------
// The coefficient-values files.

namespace {

// On false g is left unset, so the caller must not use it.
bool parse_groups(Text code, CvlGroups& g) {
  const std::string_view c = trimmed(code);
  if (c == "all")
    g = CvlGroups::All;
  else if (c == "notstss")
    g = CvlGroups::NotSets;
  else if (c == "juststss")
    g = CvlGroups::JustSets;
  else if (c == "none")
    g = CvlGroups::None;
  else
    return false;
  return true;
}
// The same contract as parse_groups: f has a value only when the result is true.
bool parse_file(Text code, CvlFile& f) {
  const std::string_view c = trimmed(code);
  if (c == "slc")
    f = CvlFile::Slc;
  else if (c == "udctmp")
    f = CvlFile::UdcTemporary;
  else if (c == "udc")
    f = CvlFile::Udc;
  else if (c == "avc")
    f = CvlFile::Avc;
  else if (c == "top")
    f = CvlFile::Top;
  else
    return false;
  return true;
}

// Writers of the table headers.
class TableHeaders {
 public:
  TableHeaders(Run& run, int unit, Status& st) : run_(run), unit_(unit), st_(st) {}
  // An n x 1 integer array.
  void ints(Text header, const IArray& a, int64_t n, Text longname) {
    // After a failure every later call does nothing, so a run of calls needs only one check at its
    // end and st keeps the first error.
    if (st_.error()) return;
    // The count is held to the entries the array really has and to at least 0: n = 40 on an array
    // of 25 writes 25, and n = -1 writes none.
    const int count =
        static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(n, a.size()), 0, INT32_MAX));
    // An empty table is still written, with count 0 and extent 1; the writer then gets the address
    // of this dummy instead of that of an empty array.
    static const int32_t none = 0;
    PUTIM(run_, unit_, header, count > 0 ? a.data() : &none, std::max(count, 1), 1, count, 1,
          longname, st_);
  }
  void one(Text header, int value, Text longname) {
    if (st_.error()) return;
    const int32_t v = value;
    PUTIM(run_, unit_, header, &v, 1, 1, 1, 1, longname, st_);
  }
  // n one-character flags.
  void flags(Text header, const CArray& a, int64_t n, Text longname) {
    if (st_.error()) return;
    const int count =
        static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(n, a.size()), 0, INT32_MAX));
    // Each flag is a text of width 1, as the second argument of CStrs says.
    static const char blank = ' ';
    PUTCV(run_, unit_, header, CStrs(count > 0 ? a.data() : &blank, 1), std::max(count, 1), 1,
          count, 1, longname, st_);
  }
  // n texts of N characters (the first len of each).
  template <int N>
  void texts(Text header, const TArray<N>& a, int64_t n, int len, Text longname) {
    if (st_.error()) return;
    const int count =
        static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(n, a.size()), 0, INT32_MAX));
    // Stands in for an empty table, with the same text width N as the real entries.
    static const FixedStr<N> blank;
    PUTCV(run_, unit_, header, CStrs(count > 0 ? a.data() : &blank), std::max(count, 1), 1, count,
          len, longname, st_);
  }

 private:
  Run& run_;
  int unit_;
  Status& st_;
};

void write_sets(Run& run, TableHeaders& h) {
  const RVINC5& m5 = run.get<RVINC5>();
  const RVINC3& m3 = run.get<RVINC3>();
  const RVINC6& m6 = run.get<RVINC6>();
  const int ns = m5.NUMST, nss = m5.NUMSS;
  h.ints("SZUB", m5.SZUB, ns, "SZUB");
  h.ints("SSZ ", m5.SSZ, ns, "SSZ - set sizes");
  h.ints("SIST", m5.STIST, ns, "STIST - intertemporal set start positions");
  h.texts("STNM", m5.STNM, ns, 12, "STNM - set names");
  h.flags("STTP", m5.STTP, ns, "STTP - set types: i (intertemporal) or n (non-intertemporal)");
  h.texts("STIM", m5.STISTM, ns, 6, "STISTM - intertemporal set element stems");
  h.flags("ELST", m5.STELST, ns, "STELST");
  h.texts("STLB", m5.STLB, ns, 80, "STLB");
  h.ints("ELAD", m5.ELAD, ns, "ELAD");
  // Finds the last element place used by a set whose status is k, so that STEL is written no
  // further than needed. A set with ELAD 11 and size 5 reaches place 15. Without such sets the
  // table is written empty.
  int64_t e = 0;
  for (int s = 1; s <= ns; ++s)
    if (m5.STELST(s) == 'k') e = std::max<int64_t>(e, int64_t{m5.ELAD(s)} + m5.SSZ(s) - 1);
  h.texts("STEL", m3.STEL, e, 12, "STEL");
  h.ints("SSMP", m6.SSMP, run.get<QGCVLM>().NSSMPUSED, "SSMAP");
  h.ints("SSIO", m5.SSIOS, nss, "SSIOS");
  // This table has one entry more than there are subsets.
  h.ints("SSMS", m5.SSMPST, int64_t{nss} + 1, "SSMPST");
  h.ints("SSLS", m5.SSLTSN, nss, "SSLTSN");
  h.ints("SSBS", m5.SSBGSN, nss, "SSBGSN");
  h.flags("STPS", m5.STPOSTSIM, ns, "STPOSTSIM");
  h.flags("SSPS", m5.SSPOSTSIM, nss, "SSPOSTSIM");
}

// Writes tables for coefficients 1 to lcn only. The caller has already held lcn to the range 0 to
// NUMCS, so the loop below can index CSNIND directly.
void write_coefficient_tables(Run& run, TableHeaders& h, int lcn) {
  const RVINC1& m1 = run.get<RVINC1>();
  const RVINC5& m5 = run.get<RVINC5>();
  h.flags("RDTX", m1.RDTXOR, m1.NUMRD, "RDTXOR");
  h.texts("RDLN", m1.RDLNM, m1.NUMRD, 70, "RDLNM");
  h.one("LCNH", lcn, "Last coefficient number which may be here");
  h.texts("CSNM", m1.CSNAM, lcn, 12, "CSNAM");
  h.ints("CSNI", m1.CSNIND, lcn, "CSNIND");
  int64_t t = 0;
  // CSSTN packs the argument sets of all coefficients one after another, so its used length is the
  // sum of the argument counts: counts 2, 0 and 3 give 5 entries.
  for (int i = 1; i <= lcn; ++i) t += std::max(m1.CSNIND(i), 0);
  h.ints("CSSN", m1.CSSTN, t, "CSSTN");
  h.texts("CSLB", m1.CSLB, lcn, 80, "CSLB");
  h.flags("CSTP", m1.CSTP, lcn, "CSTP");
  h.ints("CSMD", m1.CSMPDM, lcn, "CSMPDM");
  h.ints("CSMC", m1.CSMPCD, lcn, "CSMPCD");
  h.flags("CSPS", m1.CSPOSTSIM, lcn, "CSPOSTSIM");
  h.flags("IGPS", m5.IGPOSTSIM, m5.NUMIG, "IGPOSTSIM");
}

// The header of coefficient i: four digits, or on the SLC file in
// post-simulation pass 1 a letter and three digits. False when no header
// can be made.
bool value_header(int i, bool lettered, FixedStr<4>& h) {
  int digits = i;  // the last three or four
  if (!lettered) {
    // Four digits can't hold a larger number, and cutting it would repeat another coefficient's
    // header.
    if (i > 9999) return false;
    // Coefficient 1234 gets the header "1234", and coefficient 7 gets "0007".
    h[1] = static_cast<char>('0' + digits / 1000);
  } else {
    // The thousands choose the letter and the rest gives the digits: 1234 becomes "V234" and 7005
    // becomes "A005". The first character is never a digit, so these headers can't clash with the
    // plain ones. From 25000 on there is no header.
    const int q = i / 1000;
    digits = i % 1000;
    if (q <= 6)
      h[1] = static_cast<char>(85 + q);
    else if (q <= 23)
      h[1] = static_cast<char>(58 + q);
    else if (q == 24)
      h[1] = 'T';
    else
      return false;
  }
  // The remainder by 10 matters for plain headers, where digits still includes the thousands.
  h[2] = static_cast<char>('0' + digits / 100 % 10);
  h[3] = static_cast<char>('0' + digits / 10 % 10);
  h[4] = static_cast<char>('0' + digits % 10);
  return true;
}

}  // namespace

// Turns the two codes into their enum values and calls the other overload. An unknown code ends
// the call before a unit is chosen or anything is written.
void QGWACV(Run& run, Text stssact, Text acttp, const CoefficientValuesCall& call, Status& st) {
  Trace tr(run, "QGWACV", st);
  CvlGroups g;
  CvlFile f;
  if (!parse_groups(stssact, g))
    return tr.internal("E-Unexpected STSSACT:" +
                       std::string(Text(stssact.p, std::min(stssact.len, 8)).sv()));
  if (!parse_file(acttp, f))
    return tr.internal("E-Unexpected ACTTP: " + std::string(trimmed(acttp)));
  tr.traced();
  QGWACV(run, g, f, call, st);
}

// Chooses the unit, announces the file, turns the echo off, writes the table headers and then one
// header per selected coefficient through QGWCVV. Last it closes the file if no later pass is to
// add to it. The order matters: the tables precede the values, and the echo setting is restored
// before the closing steps.
void QGWACV(Run& run, CvlGroups groups, CvlFile file, const CoefficientValuesCall& call,
            Status& st) {
  Trace tr(run, "QGWACV", st);
  QGCVLM& cv = run.mod<QGCVLM>();
  const RVINC1& m1 = run.get<RVINC1>();
  // The temporary UDC file holds values only, whatever groups the caller asks for.
  const bool headers = file != CvlFile::UdcTemporary && groups != CvlGroups::None;
  const int post = run.get<QGPROGM>().POSTSIMPASS;

  // The unit.
  int unit = 0;
  bool cvlfile = false;
  switch (file) {
    case CvlFile::UdcTemporary: {
      KVUNI2(run, "new", unit, "UDCTUN", st);
      if (st.error()) return;
      // The suffix tells the solutions apart: solution 1 gives ".uc5" and solution 3 gives ".uc7".
      // The clamp keeps it to one digit.
      const std::string suffix = ".uc" + std::to_string(std::clamp(call.SOLUTION + 4, 0, 9));
      // A copy, because KVOMSF needs writable text and the call's arguments are const.
      FixedStr<512> root = call.UDCNAME;
      KVOMSF(run, MutText(root), ".udc", st);
      if (st.error()) return;
      FixedStr<512> used;
      int opened = 0;
      OPFLPS(run, unit, "new", "unformatted", root, suffix, MutText(used), opened, st);
      if (st.error()) return;
      // The opening can fail without an error in st, so the flag needs its own test.
      if (!opened) return tr.fail("E-Could not open temporary UDC file");
      break;
    }
    case CvlFile::Udc:
    case CvlFile::Top:
      unit = call.UDCUN;
      break;
    case CvlFile::Avc:
      unit = call.AVCUN;
      break;
    case CvlFile::Slc:
      // With no SLC file open, this call either writes a CVL file on the same unit variable, if
      // one is wanted, or has nothing to do. The flag cvlfile keeps the two cases apart for the
      // messages and the closing.
      if (!cv.SLCOPEN) {
        if (!call.CVLWANTED) return;
        cvlfile = true;
        name_on_disk(run, 0, cv.SLCUN, "CVL (Coefficient Values) file [for CORBINTAL] is", st);
        if (st.error()) return;
      }
      if (cv.SHCIRUN != 0) return;
      unit = cv.SLCUN;
      break;
  }

  // The announcement.
  if (file == CvlFile::UdcTemporary) {
    KVTO(run, "\\n (Writing Coefficient values to temporary UDC file.)\\n", st);
  } else if (call.ECHO1) {
    if (cvlfile)
      KVTO(run, "\\n (Writing the Coefficient Values (CVL) file.)", st);
    else if (file == CvlFile::Slc)
      KVTO(run,
           groups == CvlGroups::JustSets ? "\\n (Completing the Solution Coefficients (SLC) file.)"
                                         : "\\n (Writing the Solution Coefficients (SLC) file.)",
           st);
    else if (file == CvlFile::Udc)
      KVTO1(run, "\\n (Writing post-simulation values of all %t.)\\n", "Coefficients to UDC file",
            0, st);
  }
  if (st.error()) return;

  // The last coefficient to consider. With NUMCS = 120 and NUCS = 90 it is 90, or 120 when the
  // system-initiated ones are included.
  const int lcn = std::clamp(call.SYSCOEFFS ? m1.NUMCS : call.NUCS, 0, m1.NUMCS);

  // The writers below are quiet.
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  // Puts the caller's echo setting back on every way out. The normal paths call now with the real
  // status, so a failure is reported; the destructor covers early returns with a status of its own
  // and so leaves the first error alone.
  struct Restore {
    Run& run;
    FixedStr<5>& echo;
    bool done = false;
    void now(Status& s) {
      if (done) return;
      // Set before the call, so that a failed attempt is not repeated by the destructor.
      done = true;
      KVSEHA(run, echo.text().sub(1, QBSLL(echo)), s);
    }
    ~Restore() {
      Status s;
      now(s);
    }
  } restore{run, echo};

  // Cleared when this call writes tables only; the closing steps at the end are still reached.
  bool values = true;
  if (headers) {
    TableHeaders h(run, unit, st);
    // The version is left out when only the set headers are written, as it goes with the
    // coefficient tables.
    if (groups != CvlGroups::JustSets) h.one("VRNO", 5, "SLC version number");
    if (groups != CvlGroups::NotSets) write_sets(run, h);
    if (groups != CvlGroups::JustSets) write_coefficient_tables(run, h, lcn);
    if (st.error()) return;
    // Completing a file with the set headers adds values only in pass 3.
    if (groups == CvlGroups::JustSets && post != 3) values = false;
    // After its headers this file is finished here, and its unit stays open for the caller.
    if (file == CvlFile::Top) {
      restore.now(st);
      return;
    }
  }
  if (values) {
    // In pass 1 the AVC file gets its tables but no values.
    if (file == CvlFile::Avc && post == 1) {
      restore.now(st);
      return;
    }
    const bool lettered = file == CvlFile::Slc && post == 1;
    for (int i = 1; i <= lcn; ++i) {
      // The initial-values pass, pass 1 and the temporary file leave out post-simulation
      // coefficients; pass 3 writes only those not marked n. In other passes this mark excludes
      // nothing.
      if (call.INITIALPASS || post == 1 || file == CvlFile::UdcTemporary) {
        if (m1.CSPOSTSIM(i) == 'y') continue;
      } else if (post == 3) {
        if (m1.CSPOSTSIM(i) == 'n') continue;
      }
      if (m1.CSCALC(i) == 'n') continue;
      if (m1.CSOW(i) == 1) return tr.internal("E-CSCALC,CSOW mismatch");
      FixedStr<4> hd;
      // The header comes from the coefficient's number, not from a running count, so skipped
      // coefficients leave gaps: writing 1 and 3 gives "0001" and "0003".
      if (!value_header(i, lettered, hd)) return tr.internal("E-Not enough headers");
      FixedStr<70> ln;
      if (lettered) {
        ln = "[Updated] ";
        // The prefix takes 10 of the 70 characters, which leaves 60 for the name.
        assign_fixed(ln.c + 10, 60, m1.CSNAM(i).text());
      } else if (m1.CSPOSTSIM(i) == 'y')
        ln = std::string(m1.CSNAM(i).trim()) + " [Postsim]";
      else
        ln = m1.CSNAM(i);
      // An integer coefficient with more than two arguments has to go out as reals, because QGWCVV
      // refuses it as integers.
      const int wrasrl = m1.CSTP(i) == 'i' && m1.CSNIND(i) <= 2 ? 0 : 1;
      QGWCVV(run, call.CALLER, "cs", i, "har", unit, hd, ln, 0, wrasrl, st);
      if (st.error()) return;
    }
  }
  // Done here rather than left to the destructor, so that the closing steps run under the caller's
  // echo setting and a failure reaches st.
  restore.now(st);
  if (st.error()) return;
  if (values && post != 3) {
    // The unit was taken in this call, so it is also closed and given back here.
    if (file == CvlFile::UdcTemporary) {
      CLNWHF(run, unit, "keep", st);
      if (!st.error()) KVUNIT(run, "end", unit, st);
      return;
    }
    if (cvlfile) {
      KVFNRP(run, "cvl file", cv.SLCUN, st);
      if (!st.error()) CLNWHF(run, cv.SLCUN, "keep", st);
      if (st.error()) return;
      // The return below keeps a CVL file away from the SLC completion, which would mark the SLC
      // file as done.
      cv.CVLOPEN = false;
      KVUNIT(run, "end", cv.SLCUN, st);
      return;
    }
  }
  // Completion of the SLC and UDC files. A model with complementarities
  // has its SLC file completed as any other: the program makes no accurate
  // run after the approximate run, so the run that wrote the file's initial
  // values is the only one to write it.
  if (unit == cv.SLCUN && file == CvlFile::Slc &&
      ((post == 1 && !cv.DOPOSTSIM3) || post == 3 || (call.INITIALPASS && !cv.DOPOSTSIM1))) {
    // Reached when no later pass will add values: after pass 1 if no pass 3 follows, after pass 3,
    // or after the initial pass if there is no pass 1. The state changes only once the file has
    // been closed without error.
    KVFNRP(run, "SLC file", cv.SLCUN, st);
    if (!st.error()) CLNWHF(run, cv.SLCUN, "keep", st);
    if (st.error()) return;
    cv.SLCDONE = 1;
    cv.SLCOPEN = false;
  }
  // Unlike the SLC file, the UDC file is not closed after the initial pass.
  if (file == CvlFile::Udc && ((post == 1 && !cv.DOPOSTSIM3) || post == 3)) {
    KVFNRP(run, "UDC file", call.UDCUN, st);
    if (!st.error()) CLNWHF(run, call.UDCUN, "keep", st);
  }
}

}  // namespace kv
