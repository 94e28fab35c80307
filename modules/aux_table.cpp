// Reading the model tables from the Auxiliary Table file. Every array must
// have exactly the size the counts give and fit its table (the readers
// check both); lists derived from what was read are checked before use.
#include "modules/aux_table.hpp"

#include <cstdint>
#include <vector>

#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "modules/allocators.hpp"
#include "modules/aux_dates.hpp"
#include "modules/aux_statement.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/table_creation.hpp"

namespace kv {
namespace {

// An array that is not allocated has capacity 0, so the readers below can be called for it with
// zero entries.
int cap1(const FArray<char>& a) { return a.allocated() ? static_cast<int>(a.extent(1)) : 0; }
template <class T>
int cap1(const FArray<T>& a) {
  return a.allocated() ? static_cast<int>(a.extent(1)) : 0;
}

// Reads one array; false after a failure (traced by the routine's guard).
class TableReader {
 public:
  // Keeps references to the routine's Trace and Status, so a reader must not outlive the routine
  // that made it. Callers chain the reads with ||, so nothing more is read after the first
  // failure.
  TableReader(Run& run, int unit, Trace& tr, Status& st)
      : run_(run), unit_(unit), tr_(tr), st_(st) {}

  bool flags(Text header, CArray& a, int n) {
    return strs(header, Strs(a.allocated() ? a.data() : &dummy_c_, 1), cap1(a), n, 1);
  }
  // The length asked for is the table's own entry width N, so the type of the table fixes what the
  // header must hold.
  template <int N>
  bool texts(Text header, TArray<N>& a, int n) {
    return strs(header, Strs(a.allocated() ? a.data()->c : dummy_t_, N), cap1(a), n, N);
  }
  // The form that flags and texts end in. Entries 1 to n are asked for, and cap is the room in s.
  bool strs(Text header, Strs s, int cap, int n, int len) {
    FixedStr<70> ln;
    GETCVC(run_, unit_, header, s, cap, 1, n, len, ln, st_);
    return done();
  }
  // A vector is read as a matrix of one column, since n2 is 1 unless given. RDARG, for example, is
  // read with n1 = nrd and n2 = 7.
  bool ints(Text header, IArray& a, int n1, int n2 = 1) {
    const int d1 = cap1(a);
    const int d2 = a.allocated() && a.rank() >= 2 ? static_cast<int>(a.extent(2)) : 1;
    return ints(header, a.allocated() ? a.data() : &dummy_i_, d1, d2, n1, n2);
  }
  // For targets that are not a whole IArray: single numbers such as "TPCR", read as 1 by 1, and
  // CPINT, whose entries run along its second dimension.
  bool ints(Text header, int32_t* p, int d1, int d2, int n1, int n2) {
    FixedStr<70> ln;
    GETIMC(run_, unit_, header, p, d1, d2, n1, n2, ln, st_);
    return done();
  }
  // An inconsistent table: internal error.
  bool bad(Text msg) {
    // Gives false so that a check can report and leave in a single return statement.
    tr_.internal(msg);
    return false;
  }

 private:
  bool done() const { return st_.ok(); }
  Run& run_;
  int unit_;
  Trace& tr_;
  Status& st_;
  char dummy_c_ = ' ';
  char dummy_t_[80] = {};
  int32_t dummy_i_ = 0;
};

// Start of each entry's packed list from the argument counts; the counts
// must be 0..7 and fill the packed list exactly.
bool packed_starts(TableReader& r, const IArray& nind, IArray& start, int n, int packed, Text msg) {
  // Counts 2, 0, 3 give the starts 1, 3, 3 and leave p at 6, so packed must be 5. An entry with
  // count 0 has the same start as the next one, so code that walks a list must go by the count and
  // not by the start alone.
  int64_t p = 1;
  for (int i = 1; i <= n; ++i) {
    const int k = nind(i);
    if (k < 0 || k > kMaxArgs) return r.bad(msg);
    start(i) = static_cast<int32_t>(p);
    p += k;
  }
  if (p - 1 != packed) return r.bad(msg);
  return true;
}

// Numbers that index other tables must lie within them: a damaged file
// must not send a later statement outside a table.
bool in_range(TableReader& r, Run& run, Text header, const IArray& a, int n, int lo, int hi) {
  // Both ends are allowed, and the first bad entry ends the check. With lo 1 and hi 5, an entry 7
  // is reported as above 5 and an entry 0 as below 1. The status of the message itself is not
  // passed on; the caller gets the internal error.
  for (int i = 1; i <= n; ++i) {
    const int v = a(i);
    if (v >= lo && v <= hi) continue;
    Status ms;
    KVTO2(run, "\\n \\%\\% Header '%s' of the Auxiliary Table file holds %i,",
          v < lo ? " below %i." : " above %i.", header, " ", v, v < lo ? lo : hi, ms);
    return r.bad("E-Auxiliary table entry out of range");
  }
  return true;
}

// Keeps the echo setting in echo and turns echo off while the tables are
// read.
bool echo_off(Run& run, FixedStr<5>& echo, Status& st) {
  // The setting has to be fetched before it is changed, or the routines could not put it back at
  // their end. When fetching fails, echo is not switched off.
  KVEHA(run, echo, st);
  if (st.ok()) KVSEHA(run, "off", st);
  return st.ok();
}

}  // namespace

// The tables must already be created with the counts of the Statement file, CSVRST included.
// Arrays are read group by group; lists that are derived from them are built as soon as their
// sources are in, and most index numbers are checked after the last array.
void QGRXT1(Run& run, int unit, Text caller, FixedStr<40>& dtxt, int pgfa, int pgfb, int numfl,
            int ncsrig, int& nucs, Status& st) {
  (void)caller;
  (void)pgfa;
  (void)pgfb;
  Trace tr(run, "QGRXT1", st);
  auto& m = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  FixedStr<5> echo;
  if (!echo_off(run, echo, st)) return;
  TableReader r(run, unit, tr, st);

  // Read into a local first, so dtxt changes only when the read succeeded.
  FixedStr<40> dt;
  if (!r.strs("DTXT", Strs(dt.c, 40), 1, 1, 40)) return;
  dtxt = dt;
  const int nig = t.NUMIG;
  // CSRIG holds the coefficient lists of the actions one after another in action order, and NCSRIG
  // says how many entries belong to each. The matching of READs further down depends on this
  // layout.
  if (!r.texts("IGTP", t.IGTP, nig) || !r.ints("NCSR", t.NCSRIG, nig) ||
      !r.ints("CSRI", t.CSRIG, ncsrig) || !r.flags("IGPS", t.IGPOSTSIM, nig))
    return;

  const int ncs = m.NUMCS;
  if (ncs > 0) {
    if (!r.texts("CSNM", m.CSNAM, ncs) || !r.ints("CNIN", m.CSNIND, ncs) ||
        !r.ints("CSTN", m.CSSTN, m.NCSSTN))
      return;
    // CSSTNP is not read but derived: it gives the place in CSSTN where each coefficient's sets
    // begin. It needs both CSNIND and CSSTN to have been read.
    if (!packed_starts(r, m.CSNIND, m.CSSTNP, ncs, m.NCSSTN, "E-CNIN/CSTN problem")) return;
    // "CSOW" passes through the storage of CSTP, which "CSTP" then fills.
    if (!r.flags("CSOW", m.CSTP, ncs)) return;
    // This loop has to finish before "CSTP" is read, because that read overwrites the letters. A
    // letter other than 'y' or 'n' is refused.
    for (int i = 1; i <= ncs; ++i) {
      if (m.CSTP(i) == 'y')
        m.CSOW(i) = 1;
      else if (m.CSTP(i) == 'n')
        m.CSOW(i) = 0;
      else {
        r.bad("E-Unexpected CSOW");
        return;
      }
    }
    if (!r.flags("CSSM", m.CSSMCH, ncs) || !r.flags("CSTP", m.CSTP, ncs) ||
        !r.flags("CSAS", m.CSAS, ncs) || !r.flags("CSNU", m.CSNUD, ncs) ||
        !r.ints("CSMD", m.CSMPDM, ncs) || !r.ints("CSMC", m.CSMPCD, ncs) ||
        !r.flags("CSIU", m.CSIUFM, ncs) || !r.ints("CSDI", m.CSDIF, ncs) ||
        !r.texts("CSLB", m.CSLB, ncs) || !r.ints("CSRP", m.CSVRP, ncs))
      return;
    int32_t tp = 0;
    // TPCSVR is the number of entries of CSVRST, so it must be known before "CSRT" is read.
    // read_table_file reads the same header earlier in order to create that table.
    if (!r.ints("TPCR", &tp, 1, 1, 1, 1)) return;
    m.TPCSVR = tp;
    if (!r.flags("CSRT", m.CSVRST, m.TPCSVR)) return;
    // nucs is set only in this branch. For a model without coefficients the caller's value stays
    // as it was.
    int32_t nu = 0;
    if (!r.ints("NUCS", &nu, 1, 1, 1, 1)) return;
    nucs = nu;
    if (!r.flags("CSPI", m.CSPOSTSIM, ncs)) return;
  }

  const int nst = t.NUMST;
  if (nst > 0) {
    if (!r.texts("STNM", t.STNM, nst) || !r.ints("SZUB", t.SZUB, nst) ||
        !r.ints("ELAD", t.ELAD, nst) || !r.texts("STLB", t.STLB, nst) ||
        !r.texts("STEH", t.STELHD, nst) || !r.ints("STEF", t.STELFN, nst) ||
        !r.flags("ELST", t.STELST, nst) || !r.flags("STTP", t.STTP, nst) ||
        !r.ints("STIS", t.STISCN, nst) || !r.ints("STIE", t.STIECN, nst) ||
        !r.ints("STSI", t.STISIN, nst) || !r.ints("STEI", t.STIEIN, nst) ||
        !r.texts("STTM", t.STISTM, nst) || !r.flags("STPS", t.STPOSTSIM, nst))
      return;
  }
  // There is no test for zero here, unlike for the sets: a model without subsets still goes
  // through these reads, with zero entries asked for.
  const int nss = t.NUMSS;
  if (!r.ints("SSLS", t.SSLTSN, nss) || !r.ints("SSBS", t.SSBGSN, nss) ||
      !r.ints("SSEF", t.SSENFN, nss) || !r.texts("SSEH", t.SSENHD, nss) ||
      !r.flags("SSPS", t.SSPOSTSIM, nss))
    return;

  if (numfl > 0) {
    // "FLSM" passes through the storage of FLSTAT, which "FLST" then fills.
    if (!r.flags("FLSM", t.FLSTAT, numfl)) return;
    // More lenient than CSOW: every letter other than 'y' becomes 0, and none is refused. The loop
    // must come before the read of "FLST", which replaces the letters.
    for (int i = 1; i <= numfl; ++i) t.FLSM(i) = t.FLSTAT(i) == 'y' ? 1 : 0;
    if (!r.texts("FLTP", t.FLTYP, numfl) || !r.flags("FLST", t.FLSTAT, numfl) ||
        !r.flags("FLFM", t.FLFM, numfl) || !r.texts("FLLN", t.FLLNAM, numfl) ||
        !r.texts("FLAN", t.FLANAM, numfl) || !r.texts("FLTO", t.FLTOO, numfl) ||
        !r.flags("FLSP", t.FLSPSP, numfl))
      return;
  }
  // Has one entry more than there are logical files and is read even when numfl is 0. The range
  // check of "WRFN" below allows the same extra number, numfl + 1.
  if (!r.flags("FLUS", t.FLUDST, numfl + 1)) return;

  const int nrd = m.NUMRD;
  if (nrd > 0) {
    if (!r.ints("RDFN", m.RDFLN, nrd) || !r.ints("RDAG", m.RDARG, nrd, 7) ||
        !r.flags("RDIN", m.RDINIT, nrd) || !r.texts("RDHD", m.RDHD, nrd))
      return;
    // The k-th READ of the tables is the k-th "rd" action; its coefficient
    // is the first entry listed for that action.
    int64_t p = 0;
    // p counts the CSRIG entries of the actions already passed, and k the READs found so far. With
    // counts 2, 1, 3 and "rd" as action 2, p is 2 on reaching it, so RDCSN(1) takes entry 3 of
    // CSRIG.
    int k = 0;
    for (int i = 1; i <= nig; ++i) {
      const int n = t.NCSRIG(i);
      if (n < 0 || p + n > ncsrig) {
        r.bad("E-NCSR/CSRI problem");
        return;
      }
      if (t.IGTP(i) == "rd") {
        // n of at least 1 makes entry p + 1 belong to this action, and k below nrd leaves room in
        // RDCSN. The test before it has already made sure that the entry lies within ncsrig.
        if (n < 1 || k >= nrd) {
          r.bad("E-NCSR/CSRI problem");
          return;
        }
        m.RDCSN(++k) = t.CSRIG(p + 1);
      }
      p += n;
    }
  }

  const int ntr = t.NUMTR;
  if (!r.ints("TRF1", t.TRFLN1, ntr) || !r.ints("TRF2", t.TRFLN2, ntr) ||
      !r.texts("TRHD", t.TRHD, ntr))
    return;
  const int nwr = t.NUMWR;
  if (nwr > 0) {
    if (!r.ints("WRFN", t.WRFLN, nwr) || !r.texts("WRHD", t.WRHD, nwr) ||
        !r.flags("WRVL", t.WRVLTP, nwr))
      return;
  }
  if (ncs > 0 && !in_range(r, run, "CSTN", m.CSSTN, m.NCSSTN, 1, nst)) return;
  // Entries of CSRIG may be zero or negative, down to -100, so one must be tested before it is
  // used as a coefficient number.
  if (!in_range(r, run, "CSRI", t.CSRIG, ncsrig, -100, ncs)) return;
  // RDCSN is taken from CSRIG but held to a narrower range, from 1 up, since a READ needs a real
  // coefficient. File numbers of READs may go down to -1.
  if (nrd > 0 && (!in_range(r, run, "RDFN", m.RDFLN, nrd, -1, numfl) ||
                  !in_range(r, run, "RDHD", m.RDCSN, nrd, 1, ncs)))
    return;
  if (!in_range(r, run, "SSLS", t.SSLTSN, nss, 1, nst) ||
      !in_range(r, run, "SSBS", t.SSBGSN, nss, 1, nst) ||
      !in_range(r, run, "SSEF", t.SSENFN, nss, 0, numfl))
    return;
  if (nst > 0 && !in_range(r, run, "STEF", t.STELFN, nst, 0, numfl)) return;
  // TRFLN1 must be a logical file number, while TRFLN2 may also be zero or the negative of one.
  if (!in_range(r, run, "TRF1", t.TRFLN1, ntr, 1, numfl) ||
      !in_range(r, run, "TRF2", t.TRFLN2, ntr, -numfl, numfl))
    return;
  if (nwr > 0 && !in_range(r, run, "WRFN", t.WRFLN, nwr, -1, numfl + 1)) return;
  KVSEHA(run, echo, st);
}

// Apart from ncsmvc, the counts come from the modules RVINC1, RVINC5 and RVCOMP, which must hold
// them before the call.
void QGRXT2(Run& run, int unit, Text caller, int pgf2, bool pgdsim, int ncsmvc, Status& st) {
  (void)caller;
  Trace tr(run, "QGRXT2", st);
  auto& m = run.mod<RVINC1>();
  auto& cp = run.mod<RVCOMP>();
  const int nst = run.get<RVINC5>().NUMST;
  FixedStr<5> echo;
  if (!echo_off(run, echo, st)) return;
  TableReader r(run, unit, tr, st);

  const int nvc = m.NUMVC;
  // With pgf2 zero nothing is read for variables or equations even when their counts are not zero,
  // so a count alone does not show that the tables are filled.
  if (nvc >= 1 && pgf2 != 0) {
    if (!r.texts("VCNM", m.VCNAM, nvc) || !r.flags("VCST", m.VCSTAT, nvc) ||
        !r.ints("VNIN", m.VCNIND, nvc) || !r.ints("VSTN", m.VCSTN, m.NVCSTN))
      return;
    if (!packed_starts(r, m.VCNIND, m.VCSTNP, nvc, m.NVCSTN, "E-VNIN/VSTN problem")) return;
    if (!r.flags("VCPG", m.VCPGCH, nvc) || !r.texts("VCLB", m.VCLB, nvc) ||
        !r.ints("NCSV", m.NCSMVC, nvc) || !r.ints("CSMV", m.CSMVC, ncsmvc) ||
        !r.ints("VCLV", m.VCLEV, nvc) || !r.texts("VCLC", m.VCLEVC, nvc) ||
        !r.flags("VCTP", m.VCTP, nvc))
      return;
    if (!in_range(r, run, "VSTN", m.VCSTN, m.NVCSTN, 1, nst) ||
        !in_range(r, run, "CSMV", m.CSMVC, ncsmvc, 1, m.NUMCS))
      return;
    // These two lists go by component, NUMCVC and NUMBVC long, and not by variable. The count is
    // passed as the capacity too, so the tables must have been created with at least that many
    // entries.
    if (pgdsim) {
      if (!r.strs("CVTP", Strs(m.CVCTP.allocated() ? m.CVCTP.data() : nullptr, 1), m.NUMCVC,
                  m.NUMCVC, 1) ||
          !r.strs("BVTP", Strs(m.BVCTP.allocated() ? m.BVCTP.data() : nullptr, 1), m.NUMBVC,
                  m.NUMBVC, 1))
        return;
    }
  }
  const int neq = m.NUMEQ;
  if (neq > 0 && pgf2 != 0) {
    if (!r.texts("EQNM", m.EQNAM, neq) || !r.texts("EQLB", m.EQLB, neq) ||
        !r.flags("EQST", m.EQSTAT, neq) || !r.ints("ENIN", m.EQNIND, neq) ||
        !r.ints("ESTN", m.EQSTN, m.NEQSTN))
      return;
    if (!packed_starts(r, m.EQNIND, m.EQSTNP, neq, m.NEQSTN, "E-ENIN/ESTN problem")) return;
    if (!r.flags("EQPG", m.EQPGCH, neq) || !in_range(r, run, "ESTN", m.EQSTN, m.NEQSTN, 1, nst))
      return;
  }
  const int ncp = cp.NUMCP;
  // Each complementarity takes 11 numbers along the first dimension, so the room for entries is
  // the second extent.
  const int dcp = cp.CPINT.allocated() ? static_cast<int>(cp.CPINT.extent(2)) : 0;
  int32_t dummy = 0;
  if (!r.ints("CPIN", cp.CPINT.allocated() ? cp.CPINT.data() : &dummy, 11, dcp, 11, ncp) ||
      !r.texts("CPCH", cp.CPCHAR, ncp))
    return;
  KVSEHA(run, echo, st);
}

// Errors stay in the local status and come out as false, so a caller that is only wording a
// message is not handed another error.
bool table_writes_file(Run& run, int axtun, std::string_view logical) {
  Status st;
  FixedStr<5> echo;
  if (!echo_off(run, echo, st)) return false;
  // The logical names and the types of the files, each as long as the
  // file holds it.
  auto strings = [&](Text header, int& n, int& len, std::vector<char>& v) {
    // The tables may not exist yet, so the buffer is sized by the count and width FNDARR finds in
    // the file. An array of another type, or an empty one, makes the answer false.
    FixedStr<2> type;
    FixedStr<70> ln;
    bool found = false;
    FNDARR(run, axtun, header, type, n, len, ln, found, st);
    if (!found || st.error() || !(type == "1C") || n < 1 || len < 1) return false;
    v.assign(static_cast<size_t>(n) * static_cast<size_t>(len), ' ');
    GETCVC(run, axtun, header, Strs(v.data(), len), n, 1, n, len, ln, st);
    return st.ok();
  };
  int nn = 0, ln = 0, nt = 0, lt = 0;
  std::vector<char> names, types;
  bool writes = false;
  if (strings("FLLN", nn, ln, names) && strings("FLTP", nt, lt, types) && nn == nt) {
    // The names and types are matched by position, which is why their counts must agree. Entries
    // lie end to end in the buffers: with width 12, i = 2 begins at byte 24. Only the names are
    // compared without regard to case.
    for (int i = 0; i < nn && !writes; ++i)
      writes =
          eq_fixed_nocase(Text(names.data() + static_cast<size_t>(i) * ln, ln), Text(logical)) &&
          eq_fixed(Text(types.data() + static_cast<size_t>(i) * lt, lt), "new");
  }
  // st may hold an error by now, so echo is put back under a fresh status.
  Status es;
  KVSEHA(run, echo, es);
  return writes;
}

void read_model_tables(Run& run, int axsun, int axtun, const ExtraCounts& extra, bool check_dates,
                       AxsCounts& c, bool& complement, FixedStr<40>& axtdat, int& nucs,
                       Status& st) {
  Trace tr(run, "read_model_tables", st);
  QGRAXS(run, axsun, kAuxFileVersion, c, complement, st);
  if (st.ok()) create_model_tables(run, c, extra, st);
  // Has to start false: after an earlier error read_table_file is skipped, and the test below must
  // then add nothing.
  bool own = false;
  if (st.ok()) read_table_file(run, axtun, c, check_dates, axtdat, nucs, own, st);
  if (own) tr.fail();
}

void read_table_file(Run& run, int axtun, const AxsCounts& c, bool check_dates,
                     FixedStr<40>& axtdat, int& nucs, bool& own, Status& st) {
  // The callees' errors come back with their own trace only, as when the
  // main program makes these calls itself.
  own = false;
  // The program keeps no creation text of its own: the Statement file's is
  // passed in its place.
  if (check_dates) QGCAXD(run, "qg", c.AXSDAT, axtdat, axtun, c.AXSDAT, st);
  if (st.error()) return;
  int32_t tp = 0;
  FixedStr<70> ln;
  GETIMC(run, axtun, "TPCR", &tp, 1, 1, 1, 1, ln, st);
  if (st.error()) return;
  // The upper limit is 100 * 100000 = 10000000. It is tested here because ALCSVR gets the number
  // next.
  if (tp < 0 || tp > 100 * kMaxAuxEntries) {
    Status ms;
    KVTO2(run, "\\n \\%\\% Header 'TPCR' of the Auxiliary Table file holds %i,",
          tp < 0 ? " below %i." : " above %i.", " ", " ", tp, tp < 0 ? 0 : 100 * kMaxAuxEntries,
          ms);
    own = true;
    return st.set("E-Auxiliary table entry out of range");
  }
  auto& m = run.mod<RVINC1>();
  // TPCSVR and CSVRST must both be in place before QGRXT1, which reads "CSRT" into that table.
  m.TPCSVR = tp;
  ALCSVR(run, tp, st);
  // QGRXT1 also fills axtdat from "DTXT", so the caller gets the text even when the date check is
  // left out.
  if (st.ok())
    QGRXT1(run, axtun, "qg", axtdat, c.PGFLAG[0], c.PGFLAG[1], c.NUMFL, c.NCSRIG, nucs, st);
  // PGFLAG counts from 0, so index 1 is program flag 2 and index 4 is program flag 5.
  if (st.ok()) QGRXT2(run, axtun, "qg", c.PGFLAG[1], c.PGFLAG[4] != 0, c.NCSMVC, st);
}

}  // namespace kv
