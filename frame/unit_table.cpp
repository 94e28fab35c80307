// Unit table: hands out unit numbers, takes them back, and keeps each unit's
// description, output width and temporary-copy mark.
#include "frame/unit_table.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Position of the unit in the table, or 0 after the report.
int find_entry(KVUNI2M& t, int unit, Trace& tr) {
  int pos = 0;
  for (int p = 1; p <= KVUNI2M::kSize; ++p) {
    // UN is filled again during the search, so the position is always the unit minus 50: unit 57
    // is entry 7. INUSE is not looked at, so a free unit in 51..290 is found as well.
    t.UN[p] = 50 + p;
    if (t.UN[p] == unit) {
      pos = p;
      break;
    }
  }
  if (pos == 0) {
    tr.fail("E - LUNIT does not exist");
    return 0;
  }
  return pos;
}

}  // namespace

void KVUNI2(Run& run, Text action, int& unit, char* desc, int desclen, Status& st) {
  Trace tr(run, "KVUNI2", st);
  KVUNI2M& t = run.mod<KVUNI2M>();
  const Text act = action;
  // The width, asked before every line written to a unit, first.
  if (eq_fixed(act, "width")) {
    // The unit argument is overwritten by the width: 57 comes back as 80 if that is its width, so
    // a caller still needing the number must pass a copy. For an unknown unit it is unchanged and
    // the error is already reported.
    if (const int pos = find_entry(t, unit, tr)) unit = t.WIDTH[pos];
    return;
  }
  // Caught before the general "w" actions, which would take it for a width and try to convert "?"
  // to a number.
  if (eq_fixed(act, "w?")) {
    KVTOWE(run, 't', 0, 'x', "KVUNI2 called with invalid action = (w?)");
    tr.internal("E - bad KVUNIT action (w?)");
    return;
  }
  // Frees all entries; descriptions and widths stay in place until "new" overwrites them.
  if (eq_fixed(act, "begin")) {
    for (int p = 1; p <= KVUNI2M::kSize; ++p) {
      t.INUSE[p] = 0;
      t.IsTempCopyOpen[p] = '?';
    }
    return;
  }
  if (eq_fixed(act, "new")) {
    // The lowest free entry wins, so a number given back by "end" is soon handed out again.
    for (int p = 1; p <= KVUNI2M::kSize; ++p) {
      if (t.INUSE[p] == 0) {
        unit = 50 + p;
        t.INUSE[p] = 1;
        t.WIDTH[p] = 80;
        t.UNDESC[p] = Text(desc, desclen);
        t.IsTempCopyOpen[p] = 'n';
        return;
      }
    }
    tr.fail("E - No unit numbers left");
    return;
  }

  const bool is_width_set = act.len >= 1 && act.p[0] == 'w' && !eq_fixed(act, "width");
  // The action is checked before the unit, so an unknown action is reported as such even when the
  // unit is wrong too.
  const bool known = eq_fixed(act, "end") || eq_fixed(act, "width") || is_width_set ||
                     eq_fixed(act, "desc") || eq_fixed(act, "tempcopy") ||
                     eq_fixed(act, "nottempc") || eq_fixed(act, "tempc?");
  if (!known) {
    tr.fail(std::string("E - Unexpected Action - ") + act.str());
    return;
  }
  const int pos = find_entry(t, unit, tr);
  if (pos == 0) return;

  if (eq_fixed(act, "end")) {
    t.INUSE[pos] = 0;
    t.IsTempCopyOpen[pos] = '?';
  } else if (eq_fixed(act, "width")) {
    unit = t.WIDTH[pos];
  } else if (is_width_set) {
    // The digits follow the "w": "w512" has n = 4, so 2..4 is converted. A failed conversion
    // returns with the old width kept, and values above 999 are stored as 999.
    const int n = QBSLL(act);
    int v = 0;
    KVCHTI(run, act.sub(2, n), v, st);
    if (st.error()) return;
    t.WIDTH[pos] = v > 999 ? 999 : static_cast<int>(v);
  } else if (eq_fixed(act, "desc")) {
    assign_fixed(desc, desclen, t.UNDESC[pos].text());
  } else if (eq_fixed(act, "tempcopy")) {
    t.IsTempCopyOpen[pos] = 'y';
  } else if (eq_fixed(act, "nottempc")) {
    t.IsTempCopyOpen[pos] = 'n';
  } else {  // "tempc?"
    // Set first, so desc holds "z" when the mark is neither 'y' nor 'n', as for a free unit, whose
    // '?' leads to the internal error below.
    assign_fixed(desc, desclen, "z");
    const char m = t.IsTempCopyOpen[pos];
    if (m == 'y' || m == 'n') {
      assign_fixed(desc, desclen, std::string(1, m));
      return;
    }
    KVTOWE(run, 't', 0, 'x', " ");
    KVTOWE(run, 't', 0, 'x',
           "KVUNI2. ACTION=tempc?. UNIT=" + right_int(unit, 6) + ". UNDESC=" + t.UNDESC[pos].str());
    tr.internal(std::string("E-Unexpected value \"") + m + "\" in IsTempCopyOpen array");
  }
}

void KVUNIT(Run& run, Text action, int& unit, Status& st) {
  Trace tr(run, "KVUNIT", st);
  if (eq_fixed(action, "desc") || eq_fixed(action, "tempcopy") || eq_fixed(action, "nottempc") ||
      eq_fixed(action, "tempc?")) {
    tr.internal(std::string("E-Unexpected ACTION:") + action.str());
    return;
  }
  // Stands in for the description argument, which this routine's callers do not have; with "new"
  // its contents become the unit's description.
  FixedStr<6> blank;
  KVUNI2(run, action, unit, blank, st);
}

void KVFLATUN(Run& run, int unit, int report, Text kind, int& connected, Status& st) {
  Trace tr(run, "KVFLATUN", st);
  bool stopping = false;
  KVISTP(run, stopping);
  // Noted on entry, because an error already present or a stop under way changes the report: a
  // single line is written and no new error is set, so the first status survives.
  const bool had_error = st.error();
  connected = 0;
  if (fl_connected(run, unit)) {
    connected = 1;
    return;
  }
  // With report 0 a missing file shows only in connected; the status is not touched.
  if (report == 0) return;
  const std::string num = right_int(unit, 6);
  if (stopping || had_error) {
    KVTOWE(run, 't', 0, 'x', " [KVFLATUN. %% There is no file connected to unit " + num + "]");
  } else {
    KVTOWE(run, 't', 0, 'x', "  ");
    KVTOWE(run, 't', 0, 'x', " [ %% There is no file connected to unit " + num + "]");
  }
  KVTUN(run, unit);
  if (stopping || had_error) return;
  if (eq_fixed(kind, "fatal"))
    tr.fail("E-No file connected to unit");
  else
    tr.internal("E-No file connected to unit");
}

}  // namespace kv
