// Applying a choice to one variable.
#include "simulation/apply_choice.hpp"

#include <string>

#include "cmdfile/command_reader.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/command_store.hpp"
#include "simulation/choice_support.hpp"
#include "simulation/component_names.hpp"
#include "simulation/component_printer.hpp"

namespace kv {

namespace {

// Marks components of one variable as chosen and tells the user the outcome, and prints the
// choices held in a pointer list. CAI1V2 finds the variable, checks eligibility and the nominated
// numbers, then works in two passes over the marks in ChoiceSpace: the first sets provisional
// marks and counts, the second reports the components and sets the final marks. CHAI1V runs it
// with the optional parts left out. AVLC stands apart: it reads a list and changes no marks.
constexpr int kDescriptionLength = 80;

}  // namespace

// success becomes 1 as the very last step, so 0 means that the name was not found, the choice was
// refused or st holds an error. After a refusal varno still holds the number of the variable that
// was found.
void CAI1V2(Run& run, const ChoiceSpace& sp, Text stateword, Text description, Text namegiven,
            Which which, char final, char temp, int& varno, const Nominated& nom, int eligtest,
            char eligchar, int width, int& newly, int& already, CStrs second,
            const VarArgs* fullnames, const CmfReport& cmf, int& success, Status& st) {
  Trace tr(run, "CAI1V2", st);
  success = 0;
  newly = 0;
  already = 0;
  bool cmfile = false;
  KVCMDF(run, cmfile, st);
  if (st.error()) return;
  if (width > 80) return tr.internal("E-LINE not long enough");
  const std::string desc(trimmed(description));
  // The description alone does not turn on shock mode; the temporary and final marks must fit as
  // well, otherwise old marks are simply overwritten.
  const bool shock = desc == "shocked" && temp == '?' && (final == 'a' || final == 't');
  const char upper = final == 'a' ? 'A' : 'T';
  if (static_cast<int>(desc.size()) > kDescriptionLength)
    return tr.internal("E-SSDSC2 not long enough");
  const std::string said = !shock ? desc : final == 'a' ? "\"ashocked\"" : "\"tshocked\"";

  // The end of a refusal or of a name not found.
  auto not_done = [&]() { ask_again(run, tr, st); };

  varno = find_name(run, namegiven, sp.names, sp.N, st);
  if (st.error()) return;
  if (varno == 0 && second.p != nullptr) {
    varno = find_name(run, namegiven, second, sp.N, st);
    if (st.error()) return;
  }
  if (varno == 0) {
    KVTO1(run, " '%t' is not one of the variables.", namegiven, 0, st);
    return not_done();
  }
  const int v = varno;
  const int nc = sp.nc(v);
  // The marks of the variables share one array: component k of this variable is entry off + k,
  // with k from 1.
  const int off = sp.off(v);
  const std::string vname(trimmed(sp.name(v)));

  // A refusal: the Command-file report, the reasons, then no change.
  auto refuse_start = [&]() {
    if (!cmfile || cmf.on == 0) return;
    const KVCM& cm = run.get<KVCM>();
    // abs drops the sign of the stored statement start before wordpos is added: a start of -120
    // and a wordpos of 8 give position 128.
    CMSEP(run, "sm", cmf.stmt, std::abs(cm.CMST(cmf.stmt)) + cmf.wordpos, cm, st);
  };
  auto refuse_end = [&]() {
    if (st.error()) return;
    KVTO1(run, " (No change made to components of '%t'.)", Text(vname), 0, st);
    not_done();
  };

  if (eligtest != 0) {
    const int cnt = which == Which::All ? sp.elig_count(v) : nom.count;
    if (sp.elig_count(v) == 0 && (which == Which::All || cnt > 0)) {
      // For All, cnt is the eligible count and so is 0 here, while for Some it is above 0. The
      // exemptions therefore apply to All alone.
      const bool exempt =
          cnt <= 0 && (nc == 0 || desc == "summed over" ||
                       (desc == "shocked" && run.get<QGPROGM>().OPTS.shockNoneExogOk != 0));
      if (!exempt) {
        refuse_start();
        if (!st.error())
          KVTO2(run, "\\n No components of '%t' are %t.", "\\x", Text(vname), stateword, 0, 0, st);
        if (!st.error()) KVTO1(run, " Hence none can be chosen to be %t.", description, 0, st);
        return refuse_end();
      }
    }
  }
  if (which == Which::Some) {
    if (nom.count > nc) {
      refuse_start();
      if (!st.error())
        KVTO1(run, "\\n The number of components nominated (%i) %s", "is out of range.", nom.count,
              st);
      if (!st.error())
        KVTO2(run, " Variable '%t' only has %i components.", "\\x", Text(vname), " ", nc, 0, st);
      return refuse_end();
    }
    // Every nominated number is tested before a mark is touched, so a refusal at the last one
    // still leaves the variable unchanged.
    for (int j = 1; j <= nom.count; ++j) {
      const int k = nom.at(j);
      if (k < 1 || k > nc) {
        refuse_start();
        if (!st.error()) KVTO1(run, "\\n Component number %i chosen is out of range.", " ", k, st);
        if (!st.error())
          KVTO2(run, " Variable '%t' only has %i components.", "\\x", Text(vname), " ", nc, 0, st);
        return refuse_end();
      }
      if (eligtest != 0 && sp.elig.at(off + k) != eligchar) {
        refuse_start();
        if (st.error()) return;
        if (fullnames != nullptr) {
          FixedStr<128> full;
          int len = 0;
          KVCTA2(run, v, k, sp.N, sp.names, *fullnames, ",", 1, full, len, st);
          if (st.error()) return;
          KVTO2(run, "\\n %t [this is component number %i] is not\\b %t", "\\x", Text(full.c, len),
                stateword, k, 0, st);
        } else {
          KVTO2(run, "\\n Component number %i of variable '%t'", " is not\\b %t", Text(vname),
                stateword, k, 0, st);
        }
        if (!st.error()) KVTO1(run, "  and so it cannot be chosen to be %t.", description, 0, st);
        return refuse_end();
      }
    }
  }

  // Apply.
  int processed = 0, fresh = 0;
  const int limit = which == Which::All ? nc : nom.count;
  for (int j = 1; j <= limit; ++j) {
    const int64_t c = off + (which == Which::All ? j : nom.at(j));
    if (eligtest != 0 && sp.elig.at(c) != eligchar) continue;
    char& m = sp.choice.at(c);
    // The old mark must be read before it is overwritten below. In shock mode an a counts as
    // already chosen when the final mark is t, but a t does not when the final mark is a.
    if (m == final || (shock && final == 't' && m == 'a')) ++already;
    // In shock mode the provisional mark remembers the past: ? for a component that was n, + for
    // one that was y, a or t. A component nominated twice would meet its own provisional mark and
    // end in the internal error.
    if (!shock) {
      m = temp;
    } else if (m == 'n') {
      ++fresh;
      m = '?';
    } else if (m == 'y' || m == 'a' || m == 't') {
      m = '+';
    } else {
      return tr.internal("E-Unexpected SUBSET case 0");
    }
    ++processed;
  }
  // Outside shock mode, five processed with two already chosen add 3. In shock mode just the
  // components that were n are added, since the others were shocked before.
  sp.chosen_count(v) += shock ? fresh : processed - already;
  if (which == Which::All && eligtest != 0 && processed != sp.elig_count(v))
    return tr.internal("E-BGCOMP,BIGSET,BIGVAL problem");

  // Confirm, and give the chosen components their final marks.
  auto finalise = [&](char& m) -> bool {
    if (!shock) {
      m = final;
    } else if (m == '?') {
      m = 'N';
    } else if (m == '+') {
      m = upper;
    } else {
      tr.internal("E-Unexpected SUBSET case 1");
      return false;
    }
    return true;
  };
  // With all components processed there is nothing to pick out, so no list is printed. A variable
  // without components also comes here, and the loop does nothing.
  if (processed == nc) {
    KVTO2(run, " (All components of '%t' chosen to be\\b %t.)", "\\x", Text(vname), Text(said), 0,
          0, st);
    if (st.error()) return;
    for (int j = 1; j <= nc; ++j)
      if (!finalise(sp.choice.at(off + j))) return;
  } else {
    ListLine acc(80);
    int listed = 0;
    for (int j = 1; j <= nc; ++j) {
      char& m = sp.choice.at(off + j);
      // Chosen components are recognised by their provisional marks, so temp must differ from the
      // marks of the components left out; otherwise listed and processed disagree below.
      if (m != temp && !(shock && m == '+')) continue;
      if (listed == 0) {
        KVTO2(run, " (The following components of '%t'",
              " have been chosen to be\\b %t :", Text(vname), Text(said), 0, 0, st);
        if (st.error()) return;
      }
      KVLSTC(run, 0, width, acc, 1, j, st);
      if (st.error()) return;
      if (!finalise(m)) return;
      ++listed;
    }
    if (listed != processed) {
      TSTEQI(run, listed, processed, "E 1 320", st);
      return tr.fail();
    }
    if (processed > 0) {
      KVLSTC(run, 0, width, acc, 0, 0, st);
      if (st.error()) return;
    }
  }
  if (already > 0) {
    KVTO1(run, "\\n (%i of these components were already %t.)", Text(said), already, st);
    if (st.error()) return;
  }
  // In shock mode this can differ from the change in the chosen count. With final mark a and old
  // marks n, t and a, processed is 3 and already is 1, so newly is 2, but the chosen count rises
  // by 1.
  newly = processed - already;
  success = 1;
}

void CHAI1V(Run& run, const ChoiceSpace& sp, Text stateword, Text description, Text namegiven,
            Which which, char final, char temp, int& varno, const Nominated& nom, int eligtest,
            char eligchar, int width, int& newly, int& already, int& success, Status& st) {
  Trace tr(run, "CHAI1V", st);
  // The default CmfReport has on at 0, so a refusal makes no semantic error report even when a
  // Command file is in use.
  CAI1V2(run, sp, stateword, description, namegiven, which, final, temp, varno, nom, eligtest,
         eligchar, width, newly, already, CStrs(), nullptr, CmfReport{}, success, st);
}

void AVLC(Run& run, Text stateword, int n, int v, CStrs names, const int32_t* ncomp,
          const PointerList& list, int start, int width, Status& st) {
  Trace tr(run, "AVLC  ", st);
  (void)n;
  const int cnt = list.count(v);
  const int nc = ncomp[v - 1];
  // A variable with no entries in the list is an error here, so callers must pass one that has at
  // least one.
  if (!check_le(run, tr, 1, cnt, "E 1 110", st)) return;
  if (!check_le(run, tr, cnt, nc, "E 1 120", st)) return;
  const std::string vname(trimmed(Text(names.at(v), names.elen)));
  KVTO(run, " ", st);
  if (st.error()) return;
  if (cnt == nc) {
    const std::string_view sw = trimmed(stateword);
    if (sw.empty() || sw == "original") {
      KVTO2(run, " Variable '%t' has %i components.", "\\x", Text(vname), " ", nc, 0, st);
    } else {
      KVTO2(run, " All %i components of variable '%t' are", "\\n     %t.", Text(vname), stateword,
            nc, 0, st);
    }
  } else {
    KVTO2(run, " Just %i of the %i components of variable '%t' are",
          "\\n   %t. These are components numbered:", Text(vname), stateword, cnt, nc, st);
    if (st.error()) return;
    PRCMP(run, 0, list.cap, list.entries, cnt, start, width, st);
  }
  if (st.error()) return;
  KVTO(run, " ", st);
}

}  // namespace kv
