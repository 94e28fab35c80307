// Duplicate headers: the report of headers equal apart from letter case, and
// the check made when a new header-array file is closed.
#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "startup/close_position.hpp"
#include "startup/duplicate_policy.hpp"
#include "startup/report_file.hpp"

namespace kv {

// Reports each group of headers that differ at most in letter case, and clears nodup if there is
// one. The warning text is put in st unless an error is already there.
void DUPHD(Run& run, int cap, int count, const FixedStr<4>* list, bool& nodup, Status& st) {
  Trace tr(run, "DUPHD", st);
  (void)cap;
  nodup = true;
  if (count < 2) return;
  bool any = false;
  Status ms;
  // Positions count from 1, as shown to the user, hence the - 1 on each access to list.
  auto row = [&](int pos) { KVTO1(run, "       %i                  %s", list[pos - 1], pos, ms); };
  // The positions of each header apart from letter case, in file order:
  // a group is reported at its first position, with the later ones.
  auto key = [&](int pos) {
    // The four lowered characters are packed into one integer, so equal keys mean equal headers
    // apart from case: "Abcd" and "aBCD" both give 0x64636261. The unsigned cast keeps a negative
    // char from spilling into the higher bytes.
    uint32_t k = 0;
    for (int c = 0; c < 4; ++c)
      k |= uint32_t{static_cast<unsigned char>(lower_ascii(list[pos - 1].c[c]))} << (8 * c);
    return k;
  };
  // Most files have no two such headers: their sorted keys say so at once.
  {
    std::vector<uint32_t> keys(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) keys[static_cast<size_t>(i - 1)] = key(i);
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) return;
  }
  std::unordered_map<uint32_t, std::vector<int>> at;
  for (int i = 1; i <= count; ++i) at[key(i)].push_back(i);
  // A group is handled at its first position and skipped at the later ones: for positions 2, 5 and
  // 9 all three rows appear when i is 2. The last position cannot start a group, so the loop stops
  // before it.
  for (int i = 1; i < count; ++i) {
    const std::vector<int>& same = at[key(i)];
    if (same.front() != i) continue;
    bool group = false;
    for (const int k : same) {
      if (k == i) continue;
      if (!any) {
        KVTO2(run, "\\n \\%\\%WARNING.   This Header Array file contains two or more",
              "\\n  different arrays with headers which are identical (apart", " ", " ", 0, 0, ms);
        KVTO2(run, "   from possible differences between upper and lower case", "\\n    letters).",
              " ", " ", 0, 0, ms);
        KVTO2(run, "\\n NOTE that a Header Array file should not contain two such",
              "\\n  headers because results of reading data from such a file", " ", " ", 0, 0, ms);
        KVTO2(run, "   are unpredictable.",
              "\\n\\n Details of such duplicate headers are displayed below.", " ", " ", 0, 0, ms);
        KVWRN(run, "in", 1);
        if (!st.error()) st.set("W-Duplicate headers");
        nodup = false;
        any = true;
      }
      if (!group) {
        KVTO1(run, "\\n\\n **** Below are details %s", "of two (or more) identical headers. ***", 0,
              ms);
        KVTO(run, "\\n   POSITION ON FILE        HEADER\\n", ms);
        row(i);
        group = true;
      }
      row(k);
    }
  }
  if (any) KVTO(run, "**** END OF WARNING about duplicate headers.  ********\\n", ms);
  if (ms.error()) st = ms;
}

// Closes a new file after checking its headers. A file to be deleted anyway is closed unchecked;
// with duplicates, KVDPHS decides whether the requested close status still applies.
void CLNWHF(Run& run, int unit, Text closestatus, Status& st) {
  Trace tr(run, "CLNWHF", st);
  if (closestatus.len == 6 && ha::eq_nocase(closestatus, "delete")) {
    CLSEQ(run, unit, "delete", st);
    return;
  }
  std::vector<FixedStr<4>> list;
  LSTHD2(run, unit, list, st);
  if (st.error()) return;
  const int count = static_cast<int>(list.size());
  // count was taken before this, so it stays 0 for an empty file; the one added element just gives
  // DUPHD a valid pointer and a capacity of 1.
  if (list.empty()) list.resize(1);
  bool nodup = true;
  DUPHD(run, static_cast<int>(list.size()), count, list.data(), nodup, st);
  if (st.error()) return;
  if (nodup) {
    CLSEQ(run, unit, closestatus, st);
    return;
  }
  {
    Status ns;
    KVIEFN(run, 0, unit, "Headers above are on file", ns);
  }
  Status own;
  char policy = ' ', occurred = 'y';
  KVDPHS(run, 'o', policy, occurred, unit, own);
  // This text from KVDPHS means that duplicates are an error here. The policy then overrides
  // closestatus: 'k' keeps the file, any other value deletes it. The close has its own status, so
  // the caller sees the duplicate error.
  if (own.trim() == "E-Duplicate headers") {
    st = own;
    if (policy == 'k') {
      KVTOWE(run, 't', 0, 'x', "This new Header Array file kept despite the above errors.");
      Status cs;
      CLSEQ(run, unit, "keep", cs);
    } else {
      KVTOWE(run, 't', 0, 'x', "This new Header Array file deleted because of the above errors.");
      Status cs;
      CLSEQ(run, unit, "delete", cs);
    }
    return;
  }
  // Another error of KVDPHS is passed on, but the file is still closed below.
  if (own.error() && !st.error()) {
    st = own;  // KVDPHS has traced its own error
    tr.traced();
  }
  Status cs;
  CLSEQ(run, unit, closestatus, cs);
  // A failed close is reported only if no earlier error is held.
  if (cs.error() && !st.error()) st = cs;
}

}  // namespace kv
