// The variables, sets and set elements a model file describes, read from
// files of either write type.
#include <algorithm>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// Both write types fill the same names and component counts, matched by position. If wtknown is
// false, the type is determined first and handed back in wtype.
void RDVARS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
            int& maxcmp, int& nvar, Strs names, int32_t* ncmp, Status& st) {
  Trace tr(run, "RDVARS", st);
  if (!wtknown) {
    KVFLWT(run, "rd", unit, wtype, st);
    if (st.error()) return;
  }
  if (wtype == "4b") {
    char buf[4];
    POSFIL(run, unit, "VARS", buf, 4, st);
    if (st.error()) return;
    R1C1BD(run, unit, cap, capname, names, 1, nvar, ha::kBlanks4, st);
    if (st.error()) return;
    int n = 0;
    // No search comes before this read, so the counts must directly follow the names on the file.
    // The ha branch looks them up by their own header instead.
    R1I1BD(run, unit, cap, capname, ncmp, 1, n, ha::kBlanks4, st);
    if (st.error()) return;
    if (!ha::record_eq(run, unit, n, nvar, "it gives %1 component counts for %2 variables.",
                       "E 2 110", tr))
      return;
  } else if (wtype == "ha") {
    FixedStr<70> ln;
    int len = 0;
    GETCVN(run, unit, "VARS", names, cap, 1, nvar, len, ln, st);
    if (st.error()) return;
    // The names must be 15 characters long on the file; any other length is refused.
    if (len != 15) return tr.internal("E-NCRead/LLVC problem");
    GETIMC(run, unit, "VNCP", ncmp, cap, 1, nvar, 1, ln, st);
    if (st.error()) return;
  } else {
    return tr.internal("E-Unexpected ReadType:" + wtype.str());
  }
  maxcmp = 0;
  // Stops at cap as well as nvar, so ncmp is not read past its capacity. Counts 5, 12 and 3 give
  // 12, and no variables give 0.
  for (int i = 0; i < nvar && i < cap; ++i) maxcmp = std::max(maxcmp, ncmp[i]);
}

// complete is the result to test: in a 4b file a missing header returns without an error but
// leaves complete false, possibly with names or sizes already filled.
void RDSTS(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, int cap, Text capname,
           bool& complete, int& nset, Strs names, int32_t* sizes, Strs labels, Status& st) {
  Trace tr(run, "RDSTS", st);
  if (!wtknown) {
    KVFLWT(run, "rd", unit, wtype, st);
    if (st.error()) return;
  }
  complete = false;
  if (wtype == "4b") {
    bool found = false;
    PS4BFS(run, unit, "STNM", found, st);
    if (st.error()) return;
    if (!found) return;
    R1C1BD(run, unit, cap, capname, names, 1, nset, ha::kBlanks4, st);
    if (st.error()) return;
    PS4BFS(run, unit, "STSZ", found, st);
    if (st.error()) return;
    if (!found) return;
    int n = 0;
    R1I1BD(run, unit, cap, capname, sizes, 1, n, ha::kBlanks4, st);
    if (st.error()) return;
    // Names, sizes and labels belong together by position, so the number of each must agree.
    if (!ha::record_eq(run, unit, n, nset, "it gives %1 set sizes for %2 sets.", "E 1 110", tr))
      return;
    PS4BFS(run, unit, "STLB", found, st);
    if (st.error()) return;
    if (!found) return;
    R1C1BD(run, unit, cap, capname, labels, 1, n, ha::kBlanks4, st);
    if (st.error()) return;
    if (!ha::record_eq(run, unit, n, nset, "it gives %1 set labels for %2 sets.", "E 1 120", tr))
      return;
    complete = true;
  } else if (wtype == "ha") {
    FixedStr<70> ln;
    int len = 0;
    GETCVN(run, unit, "STNM", names, cap, 1, nset, len, ln, st);
    if (st.error()) return;
    if (len != 12) return tr.internal("E-NCRead/LLST problem");
    GETIMC(run, unit, "SSZ ", sizes, cap, 1, nset, 1, ln, st);
    if (st.error()) return;
    int n = 0;
    GETCVN(run, unit, "STLB", labels, cap, 1, n, len, ln, st);
    if (st.error()) return;
    if (len != 80) return tr.internal("E-NCRead/LLABEL problem");
    complete = true;
  }
}

// present tells whether the ELST statuses were read, not whether elements exist: when STEL is
// found, nel comes from that array's sizes and present stays false.
void KVHMEL(Run& run, int unit, int cap, int nset, const int32_t* sizes, bool& present,
            Strs statuses, int64_t& nel, Status& st) {
  Trace tr(run, "KVHMEL", st);
  present = false;
  bool found = false;
  PS4BFS(run, unit, "STEL", found, st);
  if (st.error()) return;
  if (found) {
    HAHMD0(run, unit, nel, st);
    return;
  }
  PS4BFS(run, unit, "ELST", present, st);
  if (st.error()) return;
  if (!present) {
    nel = 0;
    return;
  }
  int n = 0;
  R1C1BD(run, unit, cap, "MMNST", statuses, 1, n, ha::kBlanks4, st);
  if (st.error()) return;
  if (n != nset) return tr.internal("E-NUMST problem");
  nel = 0;
  // Adds the sizes of sets whose status begins with k and skips negative sizes. Sizes 3, -1 and 5
  // with statuses k, k and u give 3.
  for (int i = 0; i < nset && i < cap; ++i)
    if (sizes[i] >= 0 && statuses.at(i + 1)[0] == 'k') nel += sizes[i];
}

}  // namespace kv
