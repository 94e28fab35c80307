// Counting what an Equations file holds.
#include "simulation/model_description.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/kvbas1.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "simulation/model_file_form.hpp"
#include "simulation/solution_top.hpp"
#include "simulation/variable_headers.hpp"

namespace kv {

namespace {

// The file's write type: the one given, or the file's own.
bool read_type(Run& run, int unit, bool typegiven, Text wtype, FixedStr<2>& wt, Trace& tr,
               Status& st) {
  // A given type is used without asking the file, but either way it must pass the test below, so
  // callers may take anything other than "ha" as "4b".
  if (typegiven) {
    wt = wtype;
  } else {
    KVFLWT(run, "rd", unit, wt, st);
    if (st.error()) return false;
  }
  if (!(wt == "4b") && !(wt == "ha")) {
    tr.internal("E-Unexpected ThisReadType:" + wt.str());
    return false;
  }
  return true;
}

// A count read from the file, as an int; a count no file of this size can
// hold (each entry takes at least a byte of it) is a damaged file.
bool file_count(Run& run, int unit, int64_t n, int& out, Trace& tr, Status& st) {
  // The test is made on the 64-bit value, before it is narrowed. The -1 of an absent header passes
  // it and reaches the caller unchanged.
  if (n > std::max<int64_t>(fl_size(run, unit), 0) || n > INT32_MAX) {
    KVRERR(run, unit, kIosBadMarker, st);
    tr.fail();
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

// Entries at the header (-1 when absent); false after an error.
bool count_at(Run& run, int unit, const FixedStr<2>& wt, Text header, bool must, bool& found,
              int& n, Trace& tr, Status& st) {
  int64_t c = 0;
  RHMDV2(run, unit, wt.text(), header, must, found, c, st);
  if (st.error()) return false;
  // True means only that no error arose; whether the header is there is told by found, which the
  // caller must test itself.
  return file_count(run, unit, c, n, tr, st);
}

}  // namespace

// Each count is taken and checked against the file's size before a work array is sized by it, so a
// damaged count is reported instead of leading to a huge allocation. Errors come back in st, with
// the fields filled so far left in c.
void RDNEQSL(Run& run, int unit, bool typegiven, Text wtype, EquationsFileCounts& c, Status& st) {
  Trace tr(run, "RDNEQSL", st);
  FixedStr<2> wt;
  if (!read_type(run, unit, typegiven, wtype, wt, tr, st)) return;
  const bool ha = wt == "ha";
  bool found = false;

  // Variables: names and component counts, for the largest count.
  int n = 0;
  if (!count_at(run, unit, wt, "VARS", true, found, n, tr, st)) return;
  {
    // At least one place is kept, so that the arrays passed on are not empty when the count is 0.
    std::vector<FixedStr<15>> names(static_cast<size_t>(std::max(n, 1)));
    std::vector<int32_t> ncmp(names.size(), 0);
    RDVARS(run, unit, true, wt, static_cast<int>(names.size()), "MMNVC - local to this routine",
           c.maxcmp, c.nvar, Strs(names), ncmp.data(), st);
    if (st.error()) return;
  }

  // Sets, and their elements when the element status is there.
  if (!count_at(run, unit, wt, "STNM", true, c.stnm, c.nset, tr, st)) return;
  // m takes the entry counts of headers for which only presence matters.
  int m = 0;
  if (!count_at(run, unit, wt, "ELST", false, c.elst, m, tr, st)) return;
  c.nel = 0;
  // Elements are counted only when both headers are there; otherwise nel keeps the 0 set above.
  if (c.stnm && c.elst) {
    const size_t room = static_cast<size_t>(std::max(c.nset, 1));
    std::vector<FixedStr<12>> names(room);
    std::vector<int32_t> sizes(room, 0);
    std::vector<FixedStr<80>> labels(room);
    int nset = 0;
    RDSTS(run, unit, true, wt, static_cast<int>(room), "MMNST - local to this routine", c.stnm,
          nset, Strs(names), sizes.data(), Strs(labels), st);
    if (st.error()) return;
    std::vector<FixedStr<1>> status(room);
    bool present = false;
    int64_t nel = 0;
    KVHMEL(run, unit, static_cast<int>(room), c.nset, sizes.data(), present, Strs(status), nel, st);
    if (st.error()) return;
    // A negative total is raised to 0 first, so nel does not carry the -1 that other counts use
    // for an absent header.
    if (!file_count(run, unit, std::max<int64_t>(nel, 0), c.nel, tr, st)) return;
  }

  // Variable arguments and labels.
  c.vclb = false;
  // Only an "ha" file is required to have VCAR. In a "4b" file without it nvcar is -1 and VCLB is
  // not looked for, which is why vclb is cleared beforehand.
  if (!count_at(run, unit, wt, "VCAR", ha, found, c.nvcar, tr, st)) return;
  if (found && !count_at(run, unit, wt, "VCLB", false, c.vclb, m, tr, st)) return;

  // Subsets and their maps.
  if (!count_at(run, unit, wt, ha ? "SSLS" : "SSI1", false, c.subsets, c.nsub, tr, st)) return;
  if (!c.subsets) return;
  // As the last step this needs no test of its result: an error stays in st for the caller.
  count_at(run, unit, wt, "SSMP", false, found, c.nssmp, tr, st);
}

// Finds the write type for its own headers, then passes the original arguments to RDNEQSL, which
// finds it again for itself. The model description is counted first, and an error there ends the
// routine before the matrix is looked at.
void RDNEQ(Run& run, int unit, bool typegiven, Text wtype, EquationsFileCounts& c, Status& st) {
  Trace tr(run, "RDNEQ ", st);
  FixedStr<2> wt;
  if (!read_type(run, unit, typegiven, wtype, wt, tr, st)) return;
  const bool ha = wt == "ha";
  RDNEQSL(run, unit, typegiven, wtype, c, st);
  if (st.error()) return;

  // The number of rows.
  if (ha) {
    FixedStr<70> ln;
    int32_t v = 0;
    GETIMC(run, unit, "NROW", &v, 1, 1, 1, 1, ln, st);
    if (st.error()) return;
    c.nrow = v;
  } else {
    char buf[4];
    POSFIL(run, unit, "NROW", buf, 4, st);
    if (st.error()) return;
    std::vector<unsigned char> rec;
    int ios = ha::read_record(run, unit, rec);
    PayloadIn in(rec);
    // The first 4 characters of the record are not part of the number; write_equations_file puts 4
    // blanks there.
    in.take(4);
    c.nrow = in.int4();
    // A record that was read without error but is too short for the number is turned into an error
    // code, so that it is reported like a failed read.
    if (ios == 0 && !in.ok()) ios = ha::short_record_ios();
    if (ios != 0) {
      if (ios == kIosEof)
        KVEOFE(run, unit, st);
      else
        KVRERR(run, unit, ios, st);
      return tr.fail();
    }
  }

  // The matrix.
  bool found = false;
  if (!count_at(run, unit, wt, "NONZ", true, found, c.nnonz, tr, st)) return;
  if (!count_at(run, unit, wt, "CPTR", true, found, c.ncptr, tr, st)) return;

  // The equations' names, arguments and labels.
  c.neqar = 0;
  c.eqlb = false;
  // A "4b" file may lack EQNM: neqnm is then -1, and neqar and eqlb keep the 0 and false set
  // above. The same line of reasoning ends the count at a missing EQAR, with neqar -1.
  if (!count_at(run, unit, wt, "EQNM", ha, found, c.neqnm, tr, st) || !found) return;
  if (!count_at(run, unit, wt, "EQAR", ha, found, c.neqar, tr, st) || !found) return;
  int m = 0;
  count_at(run, unit, wt, "EQLB", false, c.eqlb, m, tr, st);
}

// Each part is written in turn and st is tested before the next, so the first failure ends the
// writing and leaves the earlier parts on the file. The "ha" form names its arrays in the call
// that writes them; the "4b" form writes a header record and then the data.
void write_equations_file(Run& run, int unit, const EquationsMatrix& a, Status& st) {
  Trace tr(run, "write_equations_file", st);
  const FixedStr<2> wt = run.get<KVBAS1>().PROGRAMEQFILEWRITETYPE;
  WriteType form = WriteType::Ha;
  // An unknown write type ends the routine before anything is written.
  if (!model_write_type(wt.text(), form, tr)) return;
  const bool ha = form == WriteType::Ha;
  const RVINC1& v = run.get<RVINC1>();
  const RVINC5& s = run.get<RVINC5>();

  // The model and its condensed variables.
  WMODEL(run, unit, wt.text(), v.MODEL.text(), v.VERS, v.MODID.text(), st);
  if (st.error()) return;
  // The size passed is at least 1 while the true count follows it, so an empty list still has a
  // valid declared size.
  WRVARS(run, unit, wt.text(), 'c', std::max(v.NUMCVC, 1), v.NUMCVC, CStrs(v.CVCNAM.data()),
         v.CVCNCP.data(), st);
  if (st.error()) return;
  const VariableTablesView vt{v.NUMVC,  v.VCSTAT.data(), v.VCNIND.data(),
                              v.DVCSTN, v.VCSTN.data(),  CStrs(v.VCLB.data())};
  QGWCVA(run, 'c', unit, wt.text(), vt, false, s.MMNST, s.NUMST, s.STPOSTSIM.data(), st);
  if (st.error()) return;

  // The sets, their elements and the subsets.
  write_set_headers(run, unit, wt.text(), st);
  if (st.error()) return;

  // The number of rows and the matrix.
  const int32_t nrow = a.nrow;
  if (ha) {
    PUTIM(run, unit, "NROW", &nrow, 1, 1, 1, 1, "Number of rows of the equations matrix", st);
  } else if (header_record(run, unit, "NROW", tr, st)) {
    PayloadOut o;
    // The layout must match what RDNEQ reads at NROW: 4 characters, then the number.
    o.text(ha::kBlanks4, 4);
    o.int4(nrow);
    ha::put(run, unit, o, true, tr, st);
  }
  if (st.error()) return;
  // These are the true counts; the calls below pass them as the last entry to write, and
  // std::max(..., 1) as the declared size.
  const int nz = static_cast<int>(a.nonz.size()), nc = static_cast<int>(a.cptr.size());
  const int mmrlr = ha_mmrlr(run);
  if (ha) {
    PUTRV(run, unit, "NONZ", a.nonz.data(), std::max(nz, 1), 1, nz, 1,
          "Nonzeros of the equations matrix, column by column", st);
  } else if (header_record(run, unit, "NONZ", tr, st)) {
    WR1R1B(run, unit, std::max(nz, 1), a.nonz.data(), 1, nz, mmrlr, ha::kBlanks4, st);
  }
  // This also catches a failed header record, after which the data were skipped.
  if (st.error()) return;
  if (ha) {
    PUTIV(run, unit, "CPTR", a.cptr.data(), std::max(nc, 1), 1, nc, 1,
          "Start of each column among the nonzeros", st);
  } else if (header_record(run, unit, "CPTR", tr, st)) {
    WR1I1B(run, unit, std::max(nc, 1), a.cptr.data(), 1, nc, mmrlr, ha::kBlanks4, st);
  }
  if (st.error()) return;

  // The condensed equations: names, argument set numbers, labels.
  std::vector<FixedStr<20>> names;
  std::vector<FixedStr<80>> labels;
  std::vector<int32_t> args;
  for (int e = 1; e <= v.NUMEQ; ++e) {
    // Only equations with status 'c' are written, so names, labels and argument sets stay in the
    // same order with the others left out.
    if (v.EQSTAT(e) != 'c') continue;
    names.emplace_back(v.EQNAM(e).text());
    labels.emplace_back(v.EQLB(e).text());
    // The argument sets of all equations run on in one list. An equation with EQNIND 2 and EQSTNP
    // 5 adds EQSTN(5) and EQSTN(6).
    for (int k = 0; k < v.EQNIND(e); ++k) args.push_back(v.EQSTN(v.EQSTNP(e) + k));
  }
  // The counts must be taken before the resizing below, which gives an empty list one filler
  // place. With no condensed equation ne stays 0 although names then has size 1.
  const int ne = static_cast<int>(names.size()), na = static_cast<int>(args.size());
  names.resize(std::max<size_t>(names.size(), 1));
  labels.resize(names.size());
  args.resize(std::max<size_t>(args.size(), 1));
  if (ha) {
    PUTCV(run, unit, "EQNM", CStrs(names), static_cast<int>(names.size()), 1, ne, 20,
          "Names of the condensed equations", st);
    if (!st.error())
      PUTIV(run, unit, "EQAR", args.data(), static_cast<int>(args.size()), 1, na, 1,
            "Argument set numbers of the condensed equations", st);
    if (!st.error())
      PUTCV(run, unit, "EQLB", CStrs(labels), static_cast<int>(labels.size()), 1, ne, 80,
            "Labels of the condensed equations", st);
  } else {
    if (header_record(run, unit, "EQNM", tr, st))
      WR1C1B(run, unit, static_cast<int>(names.size()), CStrs(names), 1, ne, 30000, ha::kBlanks4,
             st);
    // A failure in one array keeps the later ones from being started.
    if (!st.error() && header_record(run, unit, "EQAR", tr, st))
      WR1I1B(run, unit, static_cast<int>(args.size()), args.data(), 1, na, mmrlr, ha::kBlanks4, st);
    if (!st.error() && header_record(run, unit, "EQLB", tr, st))
      WR1C1B(run, unit, static_cast<int>(labels.size()), CStrs(labels), 1, ne, 30000, ha::kBlanks4,
             st);
  }
}

}  // namespace kv
