// The run's duplicate-header policy (run-control positions 16 and 18) and
// the end-of-run warning.
#include "startup/duplicate_policy.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"

namespace kv {

void KVDPHS(Run& run, char action, char& policy, char& occurred, int unit, Status& st) {
  Trace tr(run, "KVDPHS", st);
  KVRCONM& rc = run.mod<KVRCONM>();
  KVDPHSM& m = run.mod<KVDPHSM>();
  auto valid_policy = [](char c) { return c == 'd' || c == 'k' || c == 'w' || c == 'i'; };
  if (action == 's') {
    // The first file is forgotten before the policy is checked, so a refused 's' call clears it
    // too.
    m.firstfile.blank();
    if (!valid_policy(policy)) {
      rc.set(16, 'd');
      return tr.internal("E-Unexpected DUPFAT value to set");
    }
    // The policy is stored before occurred is looked at, so it stays set even when occurred is
    // refused; a blank occurred leaves position 18 as it was.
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
      // A unit without a name leaves firstfile blank, so a later 'o' call can still fill it.
      if (!f.empty()) m.firstfile = f;
    }
    policy = rc.pos(16);
    // An error already in st is kept and not replaced, but the policy is returned either way.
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
      // The bad value is replaced in the run control as well as in the result, so the next '?'
      // call finds a valid policy.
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
      // The warning goes only into a blank status: an error or an earlier warning keeps its text,
      // while KVWRN is called either way.
      if (st.blank()) st.set("W-Have been duplicate headers");
    }
    return;
  }
  if (!st.error()) {
    FixedStr<70> msg("E-Unexpected ACTION=");
    // Positions count from 1 and the text before is 20 characters long, so the action letter lands
    // right after the equals sign.
    msg[21] = action;
    tr.internal(msg);
  }
}

}  // namespace kv
