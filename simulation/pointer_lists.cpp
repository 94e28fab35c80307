// Component pointer lists on files, copied and built from state characters.
#include "simulation/pointer_lists.hpp"

#include <string>

#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "simulation/choice_support.hpp"
#include "simulation/variable_headers.hpp"

namespace kv {

namespace {

// Moves component pointer lists between memory and files, copies them, and derives them from state
// characters. A list is a count per variable, a total, and one packed run of entries; a variable
// with none or all of its components chosen has no entries. SSCTL builds lists by that rule and
// RPTRD checks them against it. WRPTR writes counts before entries, RPTRD reads them back in that
// order, and WREN4 puts two such lists behind a model and its variables on one file.
constexpr Text kBlanks("    ", 4);

// The list header: the first three characters of header and "L".
FixedStr<4> list_header(Text header) {
  FixedStr<4> h(header);
  // Positions in the string count from 1, so "OREX" becomes "OREL".
  h[4] = 'L';
  return h;
}

}  // namespace

void WRPTR(Run& run, int unit, Text header, Text wtype, Text longname, int n, int dimcounts,
           const PointerList& list, Status& st) {
  Trace tr(run, "WRPTR ", st);
  const std::string_view wt = trimmed(wtype);
  if (wt != "ha" && wt != "4b") return tr.internal("E-Unexpected WriteType:" + std::string(wt));
  const int total = *list.total;
  // The limits are tested before anything is written, so a list that breaks them adds nothing to
  // the file. A total of 0 passes; n must be at least 1.
  if (!check_le(run, tr, total, list.cap, "E 1 110", st)) return;
  if (!check_le(run, tr, 1, n, "E 1 120", st)) return;
  if (!check_le(run, tr, n, dimcounts, "E 1 130", st)) return;
  if (wt == "4b") {
    int mmrli = 0;
    KVBNF1(run, "mmrli", mmrli, st);
    if (st.error()) return;
    const FixedStr<4> h(header);
    const int ios = rl_write(run, unit, h.c, 4, true);
    if (ios != 0) {
      KVWERR(run, unit, ios, st);
      return tr.fail();
    }
    // Only the counts of variables 1 to n go out, though the array has dimcounts places; the
    // entries likewise stop at total, not at the capacity.
    WR1I1B(run, unit, dimcounts, list.counts, 1, n, mmrli, kBlanks, st);
    if (st.error()) return;
    WR1I1B(run, unit, list.cap, list.entries, 1, total, mmrli, kBlanks, st);
    return;
  }
  PUTIV(run, unit, header, list.counts, dimcounts, 1, n, 1, longname, st);
  if (st.error()) return;
  const FixedStr<4> lh = list_header(header);
  // A header already ending in "L", such as "ABCL", would put counts and entries under the same
  // name, and RPTRD finds each array by its header.
  if (lh == FixedStr<4>(header)) return tr.internal("E-Headers must not agree");
  const FixedStr<70> lname("LIST for " + std::string(trimmed(longname)));
  PUTIV(run, unit, lh, list.entries, list.cap, 1, total, 1, lname, st);
}

void RPTRD(Run& run, int unit, Text header, int wtgiven, Text wtype, int n, const int32_t* ncomp,
           const PointerList& list, Status& st) {
  Trace tr(run, "RPTRD ", st);
  if (!check_le(run, tr, 1, n, "E 1 110", st)) return;
  FixedStr<2> wt(wtype);
  if (wtgiven == 0) {
    KVFLWT(run, "rd", unit, wt, st);
    if (st.error()) return;
  }
  if (wt == "4b") {
    char buf[4];
    POSFIL(run, unit, header, buf, 4, st);
    if (st.error()) return;
    int nread = 0;
    RD1I1B(run, unit, n, list.counts, 1, nread, kBlanks, st);
    if (st.error()) return;
    // The loops further down pair counts and ncomp by index, so the record must cover exactly n
    // variables.
    if (nread != n) {
      TSTEQI(run, nread, n, "E 2 150", st);
      return tr.fail();
    }
    int total = 0;
    R1I1BD(run, unit, list.cap, list.capname, list.entries, 1, total, kBlanks, st);
    if (st.error()) return;
    *list.total = total;
  } else if (wt == "ha") {
    FixedStr<70> ln;
    GETIMC(run, unit, header, list.counts, n, 1, n, 1, ln, st);
    if (st.error()) return;
    int rows = 0, cols = 0;
    GETIVN(run, unit, list_header(header), list.entries, list.cap, 1, rows, cols, ln, st);
    if (st.error()) return;
    if (cols != 1) return tr.internal("E-Expect NCREAD=1");
    *list.total = rows;
  } else {
    return tr.internal("E-Unexpected ReadType:" + wt.str());
  }
  // The total and the counts are already in the caller's list here, so after an error below the
  // list holds data that has not passed the checks.
  const int total = *list.total;
  if (!check_le(run, tr, total, list.cap, "E 3 160", st)) return;
  for (int v = 1; v <= n; ++v) {
    if (!check_le(run, tr, 0, list.count(v), "E 2 210", st)) return;
    if (!check_le(run, tr, list.count(v), ncomp[v - 1], "E 2 220", st)) return;
  }
  // The position is 64-bit so that adding a count to it cannot overflow an int.
  int64_t pos = 0;
  bool ordered = true;
  for (int v = 1; v <= n; ++v) {
    const int c = list.count(v);
    // With ncomp 3, 2, 4 and counts 3, 0, 2 only the third variable has entries, so pos ends at 2
    // and total must be 2.
    if (c <= 0 || c >= ncomp[v - 1]) continue;
    if (!check_le(run, tr, pos + c, total, "E 4 230", st)) return;
    for (int k = 1; k <= c; ++k) {
      const int e = list.entry(pos + k);
      if (!check_le(run, tr, 1, e, "E 2 230", st)) return;
      if (!check_le(run, tr, e, ncomp[v - 1], "E 2 240", st)) return;
    }
    for (int k = 1; k < c; ++k) {
      const int a = list.entry(pos + k), b = list.entry(pos + k + 1);
      // Equal neighbours are reported too: 2, 2 fails just as 3, 2 does. Reading goes on after a
      // report, and ms keeps the status of the messages apart from st.
      if (b > a) continue;
      Status ms;
      KVTO1(run, "\\n \\%\\%WARNING IN %t", "RPTRD", 0, ms);
      KVTO1(run, " Components in list for variable number  %i", " ", v, ms);
      KVTO(run, " are not in strictly increasing order.", ms);
      KVTO1(run, " When J= %i", " ", k, ms);
      KVTO2(run, " N3= %i and N4= %i\\n", "\\x", " ", " ", a, b, ms);
      KVWRN(run, "in", 1);
      ordered = false;
    }
    pos += c;
  }
  if (pos != total) {
    TSTEQI(run, static_cast<int>(pos), total, "E 4 240", st);
    return tr.fail();
  }
  // Set last, so this warning is given only for a list that has passed all the other checks.
  if (!ordered) st.set("W-Components not in increasing order");
}

void EQPTR(int n, const PointerList& from, const PointerList& to) {
  // The target needs room for n counts and for the source's total of entries; its capacity is not
  // consulted here.
  for (int v = 1; v <= n; ++v) to.count(v) = from.count(v);
  *to.total = *from.total;
  for (int k = 1; k <= *from.total; ++k) to.entry(k) = from.entry(k);
}

void SSCTL(Run& run, char chosen, const char* states, int start, int n, const int32_t* ncomp,
           const int32_t* expected, int expoff, int32_t* entries, int cap, Text capname, int entoff,
           int& added, Status& st) {
  Trace tr(run, "SSCTL ", st);
  added = 0;
  int64_t p = start;
  for (int v = 1; v <= n; ++v) {
    const int nc = ncomp[v - 1];
    // Both p and k count from 1: p = 1 and k = 1 give states[0].
    auto state = [&](int k) { return states[p + k - 2]; };
    bool uniform = true;
    for (int k = 2; k <= nc && uniform; ++k) uniform = state(k) == state(1);
    int count = 0;
    // A single component is always uniform, so its variable never gets entries. A variable without
    // components takes the other branch, where the loop does not run and the count stays 0.
    if (nc >= 1 && uniform) {
      count = state(1) == chosen ? nc : 0;
    } else {
      for (int k = 1; k <= nc; ++k) {
        if (state(k) != chosen) continue;
        ++count;
        ++added;
        // INCPAR is given the place needed before the store, so an error from it stops the write.
        INCPAR(run, entoff + added, cap, capname, st);
        if (st.error()) return;
        entries[entoff + added - 1] = k;
      }
    }
    // With ncomp 2, 3, states "xxxnx" and 'x' chosen, both counts are 2, but only the second
    // variable stores entries, 1 and 3, and added ends at 2.
    if (count != expected[expoff + v - 1]) return tr.internal("E-Count mismatch");
    p += nc;
  }
}

void WREN4(Run& run, int unit, Text model, int version, Text ident, int n, CStrs names,
           const int32_t* ncomp, const PointerList& exo, const PointerList& endo, Status& st) {
  Trace tr(run, "WREN4 ", st);
  const FixedStr<2> wt = run.get<KVBAS1>().PROGRAMENVFILEWRITETYPE;
  WMODEL(run, unit, wt, model, version, ident, st);
  if (st.error()) return;
  WRVARS(run, unit, wt, '?', n, n, names, ncomp, st);
  if (st.error()) return;
  // The two headers must differ in their first three characters, as these become "OREL" and "ORNL"
  // for the entries.
  WRPTR(run, unit, "OREX", wt, "Exogenous components", n, n, exo, st);
  if (st.error()) return;
  WRPTR(run, unit, "ORND", wt, "Endogenous components", n, n, endo, st);
}

}  // namespace kv
