// Duplicate headers: the run's policy and its record of files with
// duplicates, the report of headers equal apart from letter case, and the
// check made when a new header-array file is closed.
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "startup/close_position.hpp"
#include "startup/report_file.hpp"
#include "startup/run_control.hpp"

namespace kv {

void KVDPHS(Run& run, char action, char& policy, char& occurred, int unit, Status& st) {
  Trace tr(run, "KVDPHS", st);
  KVRCONM& rc = run.mod<KVRCONM>();
  KVDPHSM& m = run.mod<KVDPHSM>();
  auto valid_policy = [](char c) { return c == 'd' || c == 'k' || c == 'w' || c == 'i'; };
  if (action == 's') {
    m.firstfile.blank();
    if (!valid_policy(policy)) {
      rc.set(16, 'd');
      return tr.internal("E-Unexpected DUPFAT value to set");
    }
    rc.set(16, policy);
    if (occurred == 'y' || occurred == 'n') {
      rc.set(18, occurred);
    } else if (occurred != ' ') {
      rc.set(18, 'n');
      return tr.internal("E-Unexpected DUPOCC value to set");
    }
    return;
  }
  if (action == 'o') {
    rc.set(18, occurred);
    if (m.firstfile.is_blank()) {
      const std::string f = fl_name(run, unit);
      if (!f.empty()) m.firstfile = f;
    }
    policy = rc.pos(16);
    if ((policy == 'd' || policy == 'k') && !st.error()) {
      st.set("E-Duplicate headers");
      tr.fail();
    }
    return;
  }
  if (action == '?') {
    policy = rc.pos(16);
    occurred = rc.pos(18);
    if (!valid_policy(policy)) {
      rc.set(16, 'd');
      policy = 'd';
      return tr.internal("E-Unexpected value in KVRCON(16:16)");
    }
    if (occurred != 'y' && occurred != 'n') {
      rc.set(18, 'n');
      occurred = 'n';
      return tr.internal("E-Unexpected value in KVRCON(18:18)");
    }
    return;
  }
  if (action == 'm') {
    const char p = rc.pos(16);
    if (rc.pos(18) == 'y' && (p == 'w' || p == 'i')) {
      KVTOWE(run, 't', 0, 'x', " ");
      KVTOWE(run, 't', 0, 'x',
             "%%WARNING. There have been duplicate headers on at least one file.");
      if (!m.firstfile.is_blank()) {
        KVTOWE(run, 't', 0, 'x', "First such file is");
        KVTOWE(run, 't', 0, 'x', m.firstfile.trim());
      }
      KVTOWE(run, 't', 0, 'x', "See the LOG file (if is one) for details.");
      KVTOWE(run, 't', 0, 'x', " ");
      KVWRN(run, "in", 1);
      if (st.blank()) st.set("W-Have been duplicate headers");
    }
    return;
  }
  if (!st.error()) {
    FixedStr<70> msg("E-Unexpected ACTION=");
    msg[21] = action;
    tr.internal(msg);
  }
}

void DUPHD(Run& run, int cap, int count, const FixedStr<4>* list, bool& nodup, Status& st) {
  Trace tr(run, "DUPHD", st);
  (void)cap;
  nodup = true;
  if (count < 2) return;
  bool any = false;
  Status ms;
  auto row = [&](int pos) { KVTO1(run, "       %i                  %s", list[pos - 1], pos, ms); };
  for (int i = 1; i < count; ++i) {
    bool earlier = false;
    for (int j = 1; j < i && !earlier; ++j)
      if (eq_fixed_nocase(list[j - 1], list[i - 1])) earlier = true;
    if (earlier) continue;
    bool group = false;
    for (int k = i + 1; k <= count; ++k) {
      if (!eq_fixed_nocase(list[k - 1], list[i - 1])) continue;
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

void CLNWHF(Run& run, int unit, Text closestatus, Status& st) {
  Trace tr(run, "CLNWHF", st);
  if (closestatus.len == 6 && ha::eq_nocase(closestatus, "delete")) {
    CLSEQ(run, unit, "delete", st);
    return;
  }
  int count = 0;
  FixedStr<4> one[1];
  LSTHD2(run, unit, true, 1, "MMHEAD", one, count, st);
  if (st.error()) return;
  std::vector<FixedStr<4>> list(static_cast<size_t>(std::max(count, 1)));
  LSTHD2(run, unit, false, std::max(count, 1), "MMHEAD", list.data(), count, st);
  if (st.error()) return;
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
  if (own.error() && !st.error()) {
    st = own;  // KVDPHS has traced its own error
    tr.traced();
  }
  Status cs;
  CLSEQ(run, unit, closestatus, cs);
  if (cs.error() && !st.error()) st = cs;
}

}  // namespace kv
