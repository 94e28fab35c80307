// Variable headers of model files.
#include "simulation/variable_headers.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "frame/consistency_checks.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_io.hpp"
#include "simulation/model_file_form.hpp"

namespace kv {

namespace {

constexpr Text kBlanks = ha::kBlanks4;

// The long name: text then the kind's suffix, cut to 70 characters; false
// (internal error) for an unknown kind.
bool kind_long_name(char kind, std::string_view text, std::string& ln, Trace& tr) {
  // The switch either sets the suffix or returns, so it is not null when the name is built.
  const char* suffix = nullptr;
  switch (kind) {
    case 'c':
      suffix = "(condensed only)";
      break;
    case 'b':
      suffix = "(condensed+backsolved)";
      break;
    case '?':
      // A single blank, so '?' adds nothing visible to the name.
      suffix = " ";
      break;
    default:
      tr.internal("E-Unexpected WhichVar:" + std::string(1, kind));
      return false;
  }
  ln = long_name70(std::string(text) + suffix);
  return true;
}

}  // namespace

void WRVARS(Run& run, int unit, Text wtype, char kind, int dsize, int n, CStrs names,
            const int32_t* ncomp, Status& st) {
  Trace tr(run, "WRVARS", st);
  WriteType wt;
  if (!model_write_type(wtype, wt, tr)) return;
  // The "4b" form has no long names, so kind plays no part in this branch and is not checked. Each
  // header record is followed directly by its data.
  if (wt == WriteType::FourB) {
    const int mmrli = ha_mmrli(run), mmrlch = ha_mmrlch(run);
    if (!header_record(run, unit, "VARS", tr, st)) return;
    WR1C1B(run, unit, dsize, names, 1, n, mmrlch, kBlanks, st);
    if (st.error()) return;
    WR1I1B(run, unit, dsize, ncomp, 1, n, mmrli, kBlanks, st);
    return;
  }
  std::string ln;
  if (!kind_long_name(kind, "Names of the variables ", ln, tr)) return;
  PUTCV(run, unit, "VARS", names, dsize, 1, n, 15, ln, st);
  if (st.error()) return;
  // On "ha" files the component counts get a header of their own, whereas the "4b" form puts them
  // straight after the names under VARS.
  PUTIV(run, unit, "VNCP", ncomp, dsize, 1, n, 1,
        "Number of components of variables at header VARS", st);
}

void WRVCAL(Run& run, int unit, Text wtype, char kind, int n, const int32_t* nargs, int dsetn,
            const int32_t* setnums, CStrs labels, Status& st) {
  Trace tr(run, "WRVCAL", st);
  WriteType wt;
  if (!model_write_type(wtype, wt, tr)) return;
  int mmrli = 0, mmrlch = 0;
  if (wt == WriteType::FourB) {
    mmrli = ha_mmrli(run);
    mmrlch = ha_mmrlch(run);
  }
  int total = 0;
  INTTOT(run, n, n, nargs, total, st);
  if (st.error()) return;
  // setnums must hold the arguments of all n variables. When the total is larger, TSTLEI is given
  // the two numbers and the call fails before anything is written.
  if (total > dsetn) {
    TSTLEI(run, total, dsetn, "E 1 110", st);
    return tr.fail();
  }
  // The declared sizes are kept at 1 or more, so that an empty list still has a valid dimension.
  const int dn = std::max(n, 1), dt = std::max(dsetn, 1);
  if (wt == WriteType::FourB) {
    if (!header_record(run, unit, "VCNA", tr, st)) return;
    WR1I1B(run, unit, dn, nargs, 1, n, mmrli, kBlanks, st);
    if (st.error()) return;
    if (!header_record(run, unit, "VCAR", tr, st)) return;
    WR1I1B(run, unit, dt, setnums, 1, total, mmrli, kBlanks, st);
    if (st.error()) return;
    if (!header_record(run, unit, "VCLB", tr, st)) return;
    WR1C1B(run, unit, dn, labels, 1, n, mmrlch, kBlanks, st);
    return;
  }
  std::string ln;
  // The kind is tested on this first name, before any header is written. The later calls use the
  // same kind, so their result needs no test.
  if (!kind_long_name(kind, "VCNIND - number of arguments for variables ", ln, tr)) return;
  PUTIV(run, unit, "VCNA", nargs, dn, 1, n, 1, ln, st);
  if (st.error()) return;
  kind_long_name(kind, "VCSTN - arguments for variables ", ln, tr);
  PUTIV(run, unit, "VCAR", setnums, dt, 1, total, 1, ln, st);
  if (st.error()) return;
  kind_long_name(kind, "VCLB - labelling information for variables ", ln, tr);
  PUTCV(run, unit, "VCLB", labels, dn, 1, n, 80, ln, st);
}

void WRVCST(Run& run, int unit, Text wtype, int n, const char* statuses, Status& st) {
  Trace tr(run, "WRVCST", st);
  WriteType wt;
  if (!model_write_type(wtype, wt, tr)) return;
  const int dn = std::max(n, 1);
  if (wt == WriteType::FourB) {
    const int mmrlch = ha_mmrlch(run);
    if (!header_record(run, unit, "VCST", tr, st)) return;
    // The statuses are one character each, so the plain char array is passed as strings of length
    // 1.
    WR1C1B(run, unit, dn, CStrs(statuses, 1), 1, n, mmrlch, kBlanks, st);
    return;
  }
  PUTCV(run, unit, "VCST", CStrs(statuses, 1), dn, 1, n, 1,
        "VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]", st);
}

void QGWCVA(Run& run, char kind, int unit, Text wtype, const VariableTablesView& vt, bool leaveout,
            int mmnst, int numst, const char* stpost, Status& st) {
  Trace tr(run, "QGWCVA", st);
  if (kind != 'c' && kind != 'b') return tr.internal("E-Unexpected ACTION");
  // Kind 'c' takes only condensed variables; kind 'b' takes the condensed ones as well as the
  // backsolved.
  auto taken = [&](int i) {
    const char s = vt.vcstat[i - 1];
    return s == 'c' || (kind == 'b' && s == 'b');
  };
  // A first pass counts the variables taken and their arguments, so the arrays can be sized; the
  // second pass below fills them.
  int n = 0;
  int64_t t = 0;
  for (int i = 1; i <= vt.numvc; ++i)
    if (taken(i)) {
      ++n;
      t += vt.vcnind[i - 1];
    }

  // At least one element is allocated, so the arrays are never empty even when nothing is taken.
  std::vector<int32_t> nargs(static_cast<size_t>(std::max(n, 1)), 0);
  std::vector<int32_t> sets(static_cast<size_t>(std::max<int64_t>(t, 1)), 0);
  std::vector<FixedStr<80>> labels(nargs.size());
  std::vector<char> stat(nargs.size(), ' ');
  int n2 = 0;
  // t2 is the next free place in the packed output, before the start of the current variable's set
  // numbers in the table. For argument counts 2, 1, 3 with statuses c, o, b and kind 'b', before
  // runs 0, 2, 3 while the two variables taken start at t2 = 0 and 2.
  int64_t t2 = 0, before = 0;
  for (int i = 1; i <= vt.numvc; ++i) {
    const int k = vt.vcnind[i - 1];
    if (taken(i)) {
      // The table's own places of this variable's set numbers must exist.
      if (k < 0 || before + k > vt.dvcstn || n2 >= n || t2 + k > t)
        return tr.internal("E-Count problem");
      nargs[n2] = k;
      labels[n2] = Text(vt.vclb.at(i), vt.vclb.elen);
      stat[n2] = vt.vcstat[i - 1];
      for (int a = 0; a < k; ++a) sets[t2 + a] = vt.vcstn[before + a];
      ++n2;
      t2 += k;
    }
    // This also moves past variables that are not taken, because the table packs the set numbers
    // of every variable.
    before += k;
  }
  if (n2 != n || t2 != t) return tr.internal("E-Count problem");

  if (leaveout) {
    // ord maps a set's number to its ordinal. If set 2 of 3 is a post-simulation set, ord is 1, 0,
    // 2 and the set numbers 3, 2, 1 are written as 2, 0, 1.
    std::vector<int32_t> ord(static_cast<size_t>(std::max(numst, 1)), 0);
    QGORDS(run, mmnst, numst, stpost, ord.data(), st);
    if (st.error()) return;
    for (int64_t j = 0; j < t; ++j) {
      const int s = sets[j];
      // A number outside 1..numst has no entry in ord and becomes 0 without an index being formed.
      sets[j] = s >= 1 && s <= numst ? ord[s - 1] : 0;
    }
  }
  if (n == 0) return tr.internal("E-Unexpected TempNUMVC");
  WRVCAL(run, unit, wtype, kind, n, nargs.data(), static_cast<int>(t), sets.data(), CStrs(labels),
         st);
  // The status header is needed only for kind 'b', since with 'c' every variable in the list is
  // condensed.
  if (st.error() || kind != 'b') return;
  WRVCST(run, unit, wtype, n, stat.data(), st);
}

}  // namespace kv
