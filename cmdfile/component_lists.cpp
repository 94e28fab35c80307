// Component lists in Command-file statements.
#include "cmdfile/component_lists.hpp"

#include <cstdlib>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "cmdfile/text_scan.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The word at or after relative position start, its first position and the
// position after it.
bool word_at(Run& run, int stmt, int start, std::string& w, int& wstart, int& next, const KVCM& cm,
             Status& st) {
  CMGNWC(run, w, stmt, start, next, 0, cm, st);
  if (st.error()) return false;
  // next is the position just after the word, so its length gives the start: next = 15 and four
  // letters give 11.
  wstart = next - static_cast<int>(w.size());
  return true;
}

// Relative positions count from 1 at the statement's first character, so with a start at 101,
// position 5 is 105 in CMCH.
int absolute(const KVCM& cm, int stmt, int rel) { return std::abs(cm.CMST(stmt)) + rel - 1; }

// A semantic error of the statement: the statement with the place marked,
// the note, then the routine's own error.
void semantic(Run& run, Trace& tr, int stmt, int rel, const KVCM& cm, Text fmt, Text item,
              Text status, Status& st) {
  // The marked statement comes before the note, and the failure is set last, once both messages
  // are out.
  CMSEP(run, "sm", stmt, absolute(cm, stmt, rel), cm, st);
  if (st.error()) return;
  KVTO1(run, fmt, item, 0, st);
  if (st.error()) return;
  tr.fail(status);
}

}  // namespace

// Reads a bracketed argument list that may spread over several words. vc gathers the arguments and
// says when the list is complete; next ends up after the last word used.
void CMGAS(Run& run, int stmt, int start, int& next, VariableChoice& vc, const KVCM& cm,
           Status& st) {
  Trace tr(run, "CMGAS ", st);
  std::string w;
  int ws = 0;
  if (!word_at(run, stmt, start, w, ws, next, cm, st)) return;
  const size_t open = w.find('(');
  if (open == std::string::npos) {
    tr.internal("E-no (");
    return;
  }
  bool found = false, complete = false;
  // 's' starts a list at the "(" itself, leaving out any name before it; 'c' below continues it
  // with whole words.
  vc.read_args('s', Text(w).sub(static_cast<int>(open) + 1, static_cast<int>(w.size())), found,
               complete, st);
  if (st.error()) return;
  while (true) {
    if (!found) {
      return tr.fail("E-Error reading set arguments");
    }
    if (complete) return;
    if (!word_at(run, stmt, next, w, ws, next, cm, st)) return;
    vc.read_args('c', Text(w), found, complete, st);
    if (st.error()) return;
  }
}

// Reads a variable name and the component numbers that may follow it. mode comes back 'a' when
// there are no numbers and 's' when there are some, and next is left at the first word that is not
// part of the list.
void CMGVCL(Run& run, int stmt, int start, int& next, std::string& name, char& mode,
            VariableChoice& vc, int& v, bool& found, const KVCM& cm, Status& st) {
  Trace tr(run, "CMGVCL", st);
  found = false;
  v = 0;
  int ws = 0;
  if (!word_at(run, stmt, start, name, ws, next, cm, st)) return;
  const int n = vc.num_variables();
  for (int i = 1; i <= n && !v; ++i)
    if (cmscan::same_nocase(Text(trimmed(Text(name))), Text(vc.variable_name(i)))) v = i;
  // Levels names are tried only when no linear name fits, so a name found in both lists means the
  // linear variable.
  if (!v && vc.has_levels_names()) {
    for (int i = 1; i <= n && !v; ++i)
      if (cmscan::same_nocase(Text(trimmed(Text(name))), Text(vc.levels_name(i)))) v = i;
  }
  if (!v) {
    CMSEP(run, "sm", stmt, absolute(cm, stmt, ws), cm, st);
    if (st.error()) return;
    KVTO1(run,
          vc.has_levels_names() ? " '%t' is not one of the variables (linear or levels)."
                                : " '%t' is not one of the variables.",
          Text(name), 0, st);
    if (st.error()) return;
    return tr.fail("E-Unknown variable");
  }
  found = true;
  mode = 'a';
  char cmode = 's';
  while (true) {
    std::string w;
    // The word is only looked at: its end goes to after, and next moves there once the word is
    // known to belong to the list.
    int after = 0;
    if (!word_at(run, stmt, next, w, ws, after, cm, st)) return;
    // A component list goes on only while words begin with a digit; any other word, or none, ends
    // it.
    if (w.empty() || w[0] < '0' || w[0] > '9') break;  // left for the caller
    mode = 's';
    bool got = false, complete = false;
    vc.read_components(v, cmode, Text(w), got, complete, st);
    if (st.error()) return;
    if (!got) return tr.fail("E- can not find components.");
    if (complete) break;  // the word is not part of the list: left for the caller
    // The first number word starts the list with 's'; later ones continue it with 'c'.
    cmode = 'c';
    next = after;
  }
  // With no numbers there is no list to end, so the 'e' call must not be made.
  if (mode != 's') return;
  bool got = false, complete = false;
  vc.read_components(v, 'e', " ", got, complete, st);  // a number still pending
  if (st.error()) return;
  if (!got) return tr.fail("E- can not find components.");
}

// Goes through the statements that begin with keyword and builds one choice in vc from all of
// them; deflt decides when there is none. A subtotal differs: it uses one statement, whose list
// ends at "=" and is followed by a description.
void CMCHSS(Run& run, Text kind, Text keyword, char deflt, VariableChoice& vc, KVCM& cm,
            std::string& subtotal, int sublen, Status& st) {
  Trace tr(run, "CMCHSS", st);
  const std::string key(trimmed(keyword));
  const bool sub = key.rfind("subtotal", 0) == 0;
  const std::string ender = sub ? "=" : ";";
  const std::string said = sub ? "summed over" : key;
  // The keyword may have several words; nkey - 1 of them are passed over below to land on its last
  // one, so that next starts at the list.
  const int nkey = count_words(keyword);
  bool any = false;
  while (true) {
    int stmt = 0;
    CMGNCK(run, keyword, stmt, cm, st);
    if (st.error()) return;
    if (!stmt) {
      // The default applies only when no statement was found. After at least one, running out of
      // statements is the normal end.
      if (!any) {
        switch (deflt) {
          case 'a':
            vc.choose_all(st);
            break;
          case 'n':
            vc.choose_none(st);
            break;
          case 'd':
            vc.choose_default(st);
            break;
          case '?':
            tr.internal("E-Unexpected DEFLT");
            return;
          default:
            KVTO1(run, "\\n The %t variables have not been specified.", Text(key), 0, st);
            if (st.error()) return;
            return tr.fail("E-set not specified");
        }
      }
      if (st.error()) return;
      break;
    }
    // The first statement replaces any earlier choice; later ones add to it, so clearing again
    // would lose components.
    if (!any) vc.clear_choice(st);
    if (st.error()) return;
    any = true;
    std::string w;
    int ws = 0, next = 0;
    CMGNWC(run, w, stmt, 1, next, nkey - 1, cm, st);  // the keyword's last word
    if (st.error()) return;
    while (true) {
      int after = 0;
      if (!word_at(run, stmt, next, w, ws, after, cm, st)) return;
      // next is moved past the ender because a subtotal's description is read from there.
      if (w == ender) {
        next = after;
        break;
      }
      if (w[0] == '%') {
        std::string g = w.substr(1);
        // Lower case lets "%ALL" work like "%all".
        for (char& c : g) c = lower_ascii(c);
        const bool len_ok = w.size() >= 2 && w.size() <= 6;
        if (len_ok && g == "all") {
          vc.choose_all(st);
        } else if (len_ok && g == "none") {
          vc.choose_none(st);
        } else if (len_ok && (g == "macro" || g == "scalar")) {
          const bool chosen = vc.choose_matching(kind, Text(g), st);
          if (st.error()) return;
          if (!chosen) return tr.fail("E-No macros chosen");
        } else {
          semantic(run, tr, stmt, ws, cm, "\\n Unknown \\% command '%t',.", Text(w),
                   "E-Unknown % command", st);
          return;
        }
        if (st.error()) return;
        next = after;
      } else if (w[0] == '(') {
        if (!vc.has_set_info()) {
          KVTO1(run, "Cannot process '%t'.", Text(w), 0, st);
          KVTO(run, "\\n Set name and/or variable argument info is not available.", st);
          if (st.error()) return;
          return tr.fail("E-Set or variable info not available");
        }
        // Starts again at ws, not after the word, because CMGAS must see the "(" itself. It also
        // has to run before choose_matching, which relies on the arguments it left in vc.
        CMGAS(run, stmt, ws, next, vc, cm, st);
        if (st.error()) return;
        const bool chosen = vc.choose_matching(kind, Text(w), st);
        if (st.error()) return;
        if (!chosen) return tr.fail("E-None chosen from set specification");
      } else if (w.find('(') != std::string::npos) {
        if (!vc.has_subset_info()) {
          KVTO1(run, "Cannot process '%t'.", Text(w), 0, st);
          KVTO(run, "\\n Set,subset and/or variable argument info is not available.", st);
          if (st.error()) return;
          return tr.fail("E-Set or variable info not available");
        }
        // The name is the part before the "("; the arguments after it go to vc through CMGAS
        // before components_of looks the name up.
        const std::string name = w.substr(0, w.find('('));
        CMGAS(run, stmt, ws, next, vc, cm, st);
        if (st.error()) return;
        bool ok = false;
        int v = 0;
        vc.components_of(Text(name), ok, v, st);
        if (st.error()) return;
        if (!ok) return tr.internal("E-CLCMPA error");
        int notnew = 0;
        vc.add_components(v, 's', stmt, ws, ok, notnew, st);
        if (st.error()) return;
        if (!ok) return tr.internal("E-CHAI1V error");
        // Naming a component twice is an error here, not a harmless repeat.
        if (notnew > 0) {
          semantic(run, tr, stmt, ws, cm,
                   "\\n Some components of '%t' have been specified more than once.", Text(name),
                   "E-NOTNEW > 0 after CLCMPA called.", st);
          return;
        }
      } else {
        std::string name;
        char mode = 'a';
        int v = 0;
        bool found = false;
        // Reads the name again from ws, then takes its numbers, so next comes back after the whole
        // list.
        CMGVCL(run, stmt, ws, next, name, mode, vc, v, found, cm, st);
        if (st.error()) return;
        bool ok = false;
        int notnew = 0;
        vc.add_components(v, mode, stmt, ws, ok, notnew, st);
        if (st.error()) return;
        if (!ok) return tr.internal("E-CHAI1V error");
        if (notnew > 0) {
          semantic(run, tr, stmt, ws, cm,
                   "\\n Some components of '%t' have been specified more than once.", Text(name),
                   "E-NOTNEW > 0 after CHAI1V called.", st);
          return;
        }
      }
    }
    if (sub) {
      std::string rest;
      // The length asked for is that of the whole statement, which is enough for any rest of it:
      // from 101 to 300 it is 200.
      CMRFPC(run, stmt, next, rest, std::abs(cm.CMEN(stmt) - std::abs(cm.CMST(stmt))) + 1, cm, st);
      std::string desc(trimmed(Text(rest)));
      // The stored form has a blank before the ";", so "total ;" becomes "total " and needs
      // trimming a second time.
      if (!desc.empty() && desc.back() == ';') desc.pop_back();
      desc = std::string(trimmed(Text(desc)));
      while (!desc.empty() && desc.front() == ' ') desc.erase(0, 1);
      if (static_cast<int>(desc.size()) > sublen) {
        CMSEP(run, "sm", stmt, absolute(cm, stmt, next), cm, st);
        if (st.error()) return;
        KVTO2(run, "\\n Subtotal description is too long.",
              "\\n  (Subtotal descriptions cannot exceed %i characters.)", " ", " ", sublen, 0, st);
        if (st.error()) return;
        return tr.fail("E-Subtotal too long");
      }
      subtotal = desc;
      KVTO1(run, " (Subtotal description is\\b '%s'.)", Text(desc), 0, st);
      if (st.error()) return;
      // A subtotal ends with its first statement; other keywords loop back to look for another.
      break;
    }
  }
  // Reached from both ways out of the loop, so a default choice is finished and counted like a
  // specified one.
  vc.finish(st);
  if (st.error()) return;
  int total = 0;
  for (int v = 1; v <= vc.num_variables(); ++v) total += vc.chosen_count(v);
  KVTOG(run, 't', 0, "\\n  Total number (of components) chosen to", "\\n   be %t is %i.\\n", "\\x",
        Text(said), " ", " ", total, 0, 0, 0, st);
}

}  // namespace kv
