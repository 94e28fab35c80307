// The choice menu and its ways of choosing.
#include "simulation/choice_menu.hpp"

#include <cstring>
#include <string>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "simulation/apply_choice.hpp"
#include "simulation/choice_support.hpp"
#include "simulation/command_choice.hpp"
#include "simulation/component_printer.hpp"
#include "simulation/pointer_lists.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// The letters CHSS accepts. Each needs its own line in kMenu, since menu_line falls back to the
// "L" line for a letter it does not find.
constexpr const char* kLetters = "amn1fsLw";

// One menu letter: its full prompt line (two pieces; the texts are the
// state word and the description but where said) and its brief item.
struct MenuLine {
  char letter;
  const char* f1;
  const char* f2;
  const char* brief;
};

// The two texts fill the %t places in order across both pieces. For "a" both places are in the
// second piece, for "m" there is one in each, and for "w" the description is left unused.
constexpr MenuLine kMenu[] = {
    {'L', "  L     LISTS of %s", "\\n         components are to be %t.", "L(ists - the default)"},
    {'a', "  a     ALL components of ALL\\b ", "%t \\n         variables to be %t.", "A(ll)"},
    {'m', "  m     All %t MACRO", "\\n           variables to be %t.", "M(acros)"},
    {'n', "  n     NO %t", "\\n           variables to be %t.", "N(one)"},
    {'1', "  1     All components of ONE\\b ", "%t \\n         variable to be %t.", "1(one)"},
    {'f', "  f     All components of a FEW\\b ", "%t \\n         variables to be %t.", "F(ew)"},
    {'s', "  s     SOME components of SOME\\b ", "%t \\n         variables to be %t.", "S(ome)"},
    {'w', "  w     WHICH are the %t variables.", " ", "W(hich)"},
};

const MenuLine& menu_line(char c) {
  for (const MenuLine& m : kMenu)
    if (m.letter == c) return m;
  return kMenu[0];
}

Text name_of(CStrs names, int v) { return Text(names.at(v), names.elen); }

// Appends v to the order list; false after the error of a full list.
bool append(Trace& tr, const OrderList& order, int v) {
  // The capacity is tested before the write, so a full list stays intact and its count remains
  // valid.
  if (*order.count >= order.cap) {
    tr.internal("E-DVORD is too small");
    return false;
  }
  order.nums[(*order.count)++] = v;
  return true;
}

// The menu: its lines and the answer (blank means "L" when offered).
char ask_menu(Run& run, const std::string& letters, Text stateword, Text description, int width,
              Trace& tr, Status& st) {
  const bool hasL = letters.find('L') != std::string::npos;
  std::string order;  // "L" first when offered, then the others as given
  // The default is shown first wherever it stands in letters: "asL" is listed as L, a, s.
  if (hasL) order += 'L';
  for (char c : letters)
    if (c != 'L') order += c;
  KVTO(run, " Make ONE of the following choices:", st);
  if (st.error()) return ' ';
  bool full = false;
  KVFPRT(run, full, st);
  if (st.error()) return ' ';
  if (full) {
    for (char c : order) {
      const MenuLine& m = menu_line(c);
      if (c == 'L') {
        KVTO2(run, m.f1, m.f2, "variables, all or some of whose", description, 0, 0, st);
      } else {
        KVTO2(run, m.f1, m.f2, stateword, description, 0, 0, st);
      }
      if (st.error()) return ' ';
    }
    KVTO(run, hasL ? " Enter your choice now. ('L' is the default.)" : " Enter your choice now.",
         st);
  } else {
    std::string line = "  ";
    for (char c : order) line += std::string(menu_line(c).brief) + " ";
    // The brief menu is a single line, so its length is checked against both the caller's width
    // and 79. The letters "as" give 15 characters, counting the two leading blanks and the blank
    // after each item.
    const int len = static_cast<int>(line.size());
    INCPAR(run, len, width, "LLINEW in CHSS", st);
    if (st.error()) return ' ';
    INCPAR(run, len, 79, "LLTMPL in CHSS", st);
    if (st.error()) return ' ';
    KVTO1(run, "%t", Text(line), 0, st);
  }
  if (st.error()) return ' ';
  FixedStr<1> answer;
  // A blank is added to the accepted answers when "L" is offered, which is what lets the return
  // below turn a blank into "L".
  ANSCK(run, answer, Text(hasL ? letters + " " : letters), st);
  if (st.error()) return ' ';
  if (!check_le(run, tr, static_cast<int>(letters.size()) + (hasL ? 1 : 0), 20, "E 1 133", st))
    return ' ';
  return answer[1] == ' ' ? 'L' : answer[1];
}

}  // namespace

// Must run before each attempt that works on marks. It resets what an earlier failed attempt left
// and lays out the offsets that CHSS then hands on in its ChoiceSpace.
void start_choice(Run& run, Trace& tr, int N, const int32_t* ncomp, const PointerList& eligible,
                  Marks elig, const PointerList& chosen, Marks choice, Status& st) {
  int T = 0;
  for (int v = 1; v <= N; ++v) T += ncomp[v - 1];
  SSLTC(run, 'y', 'n', eligible, ncomp, T, N, elig.p, elig.size, elig.base + 1, st);
  if (st.error()) return;
  // Tested before the marks are written, as the loop below fills T places after choice.base.
  if (!check_le(run, tr, choice.base + int64_t{T}, choice.size, "E 1 110", st)) return;
  for (int k = 1; k <= T; ++k) choice.at(k) = 'n';
  for (int v = 1; v <= N; ++v) chosen.count(v) = 0;
  // The offsets need N entries of the chosen list, even if the final choice needs fewer.
  INCPAR(run, N, chosen.cap, chosen.capname, st);
  if (st.error()) return;
  int off = 0;
  for (int v = 1; v <= N; ++v) {
    // An offset is the number of components before the variable: ncomp 3, 1, 2 gives 0, 3, 4.
    chosen.entry(v) = off;
    off += ncomp[v - 1];
  }
}

// A macro is chosen whole, and a wholly chosen variable needs no entries, so chosentotal stays 0
// while nchosen counts the macros. With ncomp 1, 3, 1 and eligible 1, 3, 0 the chosen counts are
// 1, 0, 0 and nchosen is 1.
void MCPTR(int N, const int32_t* ncomp, const int32_t* eligible, int32_t* chosen,
           int32_t& chosentotal, int& nchosen) {
  chosentotal = 0;
  nchosen = 0;
  for (int v = 1; v <= N; ++v) {
    const bool macro = ncomp[v - 1] == 1 && eligible[v - 1] == 1;
    chosen[v - 1] = macro ? 1 : 0;
    if (macro) ++nchosen;
  }
}

// The old entries may stay in the list: with every count 0 none of them is reached.
void ZROPTR(int N, int32_t* counts, int32_t& total) {
  for (int v = 1; v <= N; ++v) counts[v - 1] = 0;
  total = 0;
}

// Shows how a pointer list is read. A count equal to ncomp means the whole variable and has no
// entries; a smaller positive count takes that many component numbers from the entries. With ncomp
// 3, 1, 2, counts 3, 0, 1 and first entry 2, the marks become yes yes yes no no yes.
void SSLTC(Run& run, char yes, char no, const PointerList& list, const int32_t* ncomp, int total,
           int N, char* marks, int size, int start, Status& st) {
  Trace tr(run, "SSLTC ", st);
  Trace tr2(run, "SSLTC2", st);
  if (start < 1 || int64_t{start} + total - 1 > size) {
    TSTLEI(run, start + total - 1, size, "E 1 110", st);
    // When start is below 1 the upper bound may still hold, so the comparison in TSTLEI need not
    // give an error; one is set here so that the failure is not lost.
    if (!st.error()) st.set("E 1 110");
    return tr2.internal();
  }
  for (int k = 0; k < total; ++k) marks[start - 1 + k] = no;
  int64_t p = start, e = 0;
  for (int v = 1; v <= N; ++v) {
    const int nc = ncomp[v - 1];
    const int c = list.count(v);
    if (c == nc) {
      for (int k = 0; k < nc; ++k) marks[p - 1 + k] = yes;
    } else if (c > 0) {
      for (int k = 1; k <= c; ++k) {
        const int64_t at = e + k;
        // A place beyond the capacity yields 0, which the range test then refuses, so the list is
        // not read past its end.
        const int j = at <= list.cap ? list.entry(at) : 0;
        if (j < 1 || j > nc) return tr2.internal("E-Entry out of range");
        marks[p + j - 2] = yes;
      }
      // Moves past entries for partly listed variables alone, because whole ones store none.
      // Advancing for those too would read another variable's numbers.
      e += c;
    }
    p += nc;
  }
}

void WHICHC(Run& run, int unit, int N, CStrs names, const int32_t* ncomp, const PointerList& list,
            Text stateword, int width, Status& st) {
  Trace tr(run, "WHICHC", st);
  if (!check_le(run, tr, 0, unit, "E 1 110", st)) return;
  int total = 0;
  // This total counts components, including those of whole variables that have no entries in the
  // list.
  for (int v = 1; v <= N; ++v) total += list.count(v);
  KVTOG(run, 'u', unit, "\\n  TOTAL NUMBER OF %t VARIABLES IS %i.",
        "\\n    THEY ARE AS FOLLOWS:\\n", "\\x", stateword, " ", " ", total, 0, 0, 0, st);
  if (st.error()) return;
  int first = 0;
  for (int v = 1; v <= N; ++v) {
    const int c = list.count(v), nc = ncomp[v - 1];
    if (c == 0) continue;
    if (!check_le(run, tr, 0, c, "E 1 110", st)) return;
    if (!check_le(run, tr, c, nc, "E 1 120", st)) return;
    const Text vname(trimmed(name_of(names, v)));
    if (c == nc) {
      KVTOG(run, 'u', unit, " All %i components of '%t'", "\\x", "\\x", vname, " ", " ", c, 0, 0, 0,
            st);
    } else {
      KVTOG(run, 'u', unit, " Just %i of the %i components of '%t'",
            " -- namely components:", "\\x", vname, " ", " ", c, nc, 0, 0, st);
      if (st.error()) return;
      PRCMP(run, unit, list.cap, list.entries, c, first, width, st);
      // The number of entries already used, which tells PRCMP where the next partly listed
      // variable begins. Whole variables leave it unchanged.
      first += c;
    }
    if (st.error()) return;
  }
}

// All names must be accepted for success to become 1. After one refused name in recovery mode the
// routine returns with success 0 and no error, and CHSS starts the whole choice again, including
// the names already accepted.
void CHFEW(Run& run, const ChoiceSpace& sp, Text stateword, Text description, int numcho,
           const OrderList& order, int width, int& success, Status& st) {
  Trace tr(run, "CHFEW ", st);
  success = 0;
  if (!check_le(run, tr, sp.names.elen, 80, "E 1 110", st)) return;
  if (order.on != 0) *order.count = 0;
  int n = numcho;
  if (numcho == 0) {
    KVTO2(run, "\\n  Type in the NUMBER of %t vector variables you", "\\n   wish to be %t.",
          stateword, description, 0, 0, st);
    if (st.error()) return;
    int eligible = 0;
    // Counts variables, not components: eligible counts 4, 0, 2 let the user ask for 1 or 2 names.
    for (int v = 1; v <= sp.N; ++v) eligible += sp.elig_count(v) > 0 ? 1 : 0;
    // With nothing eligible the number 1 is still accepted, so the dialogue
    // cannot hang; the name given is then refused.
    KVBET(run, 1, eligible > 0 ? eligible : 1, n, st);
    if (st.error()) return;
  } else if (numcho < 0) {
    return tr.internal("E-Unexpected NUMCHO");
  }
  if (n > 1) {
    KVTO2(run, "\\n  Type in the %i NAMES of the vectors you want",
          "\\n   to be %t    (one per line).", description, " ", n, 0, st);
    if (st.error()) return;
  }
  bool rec = false;
  KVREC(run, rec, st);
  if (st.error()) return;
  for (int k = 1; k <= n; ++k) {
    // The words carry their own blanks because the prompt has none around its %s. For three names
    // they are first, next and last.
    const char* which = n == 1 ? " " : k == 1 ? " first " : k == n ? " last " : " next ";
    KVTO2(run, " Enter the NAME of the%svector to be %t.", "\\x", which, description, 0, 0, st);
    if (st.error()) return;
    FixedText name(sp.names.elen);
    KVINCS(run, name, st);
    if (st.error()) return;
    int v = 0, newly = 0, already = 0, ok = 0;
    CHAI1V(run, sp, stateword, description, name, Which::All, 'y', 't', v, Nominated{}, 1, 'y',
           width, newly, already, ok, st);
    if (st.error()) return;
    // The order of these tests matters: v is used to look up a count and a name only after CHAI1V
    // has accepted the name.
    bool failed = ok == 0;
    if (!failed && sp.chosen_count(v) == 0) {
      KVTO2(run, "\\n   No components of '%t' are %t.", "\\x", Text(trimmed(sp.name(v))), stateword,
            0, 0, st);
      failed = true;
    } else if (!failed && already > 0) {
      KVTO2(run, "\\n   This is a repetition since vector '%t' has\\n",
            "    already been chosen to be %t.", Text(trimmed(sp.name(v))), description, 0, 0, st);
      failed = true;
    }
    if (st.error()) return;
    if (failed) {
      if (rec) return;
      return tr.fail("E - Error in non-recovery mode");
    }
    // Added after the name has passed every test, so the order list follows the order of typing.
    if (order.on != 0 && !append(tr, order, v)) return;
  }
  success = 1;
}

// Goes through the variables in order and keeps asking about one until its answer is accepted. A
// mistake in recovery mode repeats that variable alone, and the choices for earlier ones stand.
void CHSOME(Run& run, const ChoiceSpace& sp, Text stateword, Text description,
            const PointerList& eligible, int width, NumberStore nom, int& success, Status& st) {
  Trace tr(run, "CHSOME", st);
  success = 0;
  KVTO1(run, "\\n What follows is a list of all the %t variables.", stateword, 0, st);
  if (st.error()) return;
  bool full = false, rec = false;
  KVFPRT(run, full, st);
  if (!st.error()) KVREC(run, rec, st);
  if (st.error()) return;
  if (full) {
    KVTO1(run, "\\n In each case type:     a, s or n     and RETURN\\n%s",
          " depending on whether you wish  ALL, SOME or NONE  of the", 0, st);
    if (!st.error())
      KVTO2(run, " %t components of this variable to", "\\n  be %t.", stateword, description, 0, 0,
            st);
    if (!st.error())
      KVTO1(run, " (Alternatively, type:   w   and RETURN  to find out %s", " which are the ", 0,
            st);
    if (!st.error()) KVTO1(run, "  %t components of this variable.", stateword, 0, st);
  } else {
    KVTO2(run, "   In each case enter A(ll)/S(ome)/N(one)/W(hich) to ",
          "say which \\n     are to be %t.", description, " ", 0, 0, st);
  }
  if (!st.error()) KVTO(run, " ", st);
  if (st.error()) return;
  for (int i = 1; i <= sp.N; ++i) {
    // No question is put for a variable with nothing eligible, so Stored-input must hold no answer
    // for it.
    if (sp.elig_count(i) == 0) {
      sp.chosen_count(i) = 0;
      continue;
    }
    const Text vname(trimmed(sp.name(i)));
    while (true) {
      KVTO1(run, "%t", vname, 0, st);
      if (st.error()) return;
      FixedStr<1> answer;
      while (true) {
        ANSCK(run, answer, "asnw", st);
        if (st.error()) return;
        // The answer "w" shows the eligible components and asks again; the other three answers
        // leave this inner loop.
        if (answer[1] != 'w') break;
        int start = 0;
        // Finds how many entries belong to earlier variables, leaving out whole ones, which have
        // none. With ncomp 3, 4, 2 and eligible counts 3, 2, 1, the third variable has start 2.
        for (int k = 1; k < i; ++k) {
          const int c = eligible.count(k);
          if (c > 0 && c < sp.nc(k)) start += c;
        }
        AVLC(run, stateword, sp.N, i, sp.names, sp.ncomp, eligible, start, width, st);
        if (!st.error())
          KVTO2(run, " Now enter a response  (a/s/n) ", " for variable '%t'.", vname, " ", 0, 0,
                st);
        if (st.error()) return;
      }
      if (answer[1] == 'n') {
        sp.chosen_count(i) = 0;
        break;
      }
      // For "a" these values stand: nothing is nominated, and CHAI1V is called directly. For "s"
      // CHGCN must first collect the component numbers.
      int nnom = 0, ok = 1;
      if (answer[1] == 's') {
        CHGCN(run, sp.name(i), sp.elig_count(i), description, nom, width, nnom, ok, st);
        if (st.error()) return;
      }
      if (ok != 0) {
        int v = 0, newly = 0, already = 0;
        CHAI1V(run, sp, stateword, description, sp.name(i),
               answer[1] == 'a' ? Which::All : Which::Some, 'y', 't', v,
               Nominated{nom.list, nom.NUM, nnom}, 1, 'y', width, newly, already, ok, st);
        if (st.error()) return;
        if (ok != 0) {
          // CHAI1V finds the variable by its name, so the number it returns is compared with the
          // one being asked about. A name that led to another variable would put the choice in the
          // wrong place.
          if (v != i) {
            TSTEQI(run, v, i, "E 1 200", st);
            return tr.fail();
          }
          break;
        }
      }
      if (!rec) return tr.fail("E - Error in non-recovery mode");
      KVTO2(run, " Please enter the information for ", "variable '%t' again.", vname, " ", 0, 0,
            st);
      if (!st.error())
        KVTO1(run, " Begin by entering again the %s", "response (a/s/n/w) for this variable.", 0,
              st);
      if (st.error()) return;
    }
  }
  success = 1;
}

// Every turn picks a letter and then builds the chosen list in one of two ways. "a", "n" and "m"
// set the list directly; "L", "s", "1" and "f" work on marks that SSCTL turns into a list at the
// end. An unsuccessful attempt loops back in recovery mode and ends with an error otherwise.
void CHSS(Run& run, Text stateword, Text description, Text letters, int N, CStrs names,
          const int32_t* ncomp, const PointerList& eligible, const PointerList& chosen, int& total,
          int width, Marks elig, Marks choice, const ChoiceTables& tables, const OrderList& order,
          Status& st) {
  Trace tr(run, "CHSS  ", st);
  const std::string offered(trimmed(letters));
  for (char c : offered)
    if (std::strchr(kLetters, c) == nullptr || c == '\0')
      return tr.fail("E--UNEXPECTED CHOICE IN GLOBANSCHOICE");
  // A heading is shown when there is a menu or when the single letter leads to a dialogue by name.
  // With "a" alone the choice is made without a heading or a closing total.
  const bool heading =
      offered.size() > 1 || (offered.size() == 1 && std::strchr("1fs", offered[0]) != nullptr);
  // When "n" is among the letters, an empty result is accepted from the other letters as well.
  const bool hasN = offered.find('n') != std::string::npos;
  while (true) {
    // Cleared at every turn, so numbers recorded by a failed attempt do not remain in the order
    // list.
    if (order.on != 0) *order.count = 0;
    if (heading) {
      KVTO2(run, "\\n   CHOICE OF WHICH %t VARIABLES YOU WANT", "\\n                TO BE %t.",
            stateword, description, 0, 0, st);
      if (st.error()) return;
    }
    // A single offered letter is taken as the answer without asking, so Stored-input holds no line
    // for it.
    const char ch = offered.size() == 1
                        ? offered[0]
                        : ask_menu(run, offered, stateword, description, width, tr, st);
    if (st.error()) return;
    bool again = false;
    if (ch == 'w') {
      WHICHC(run, 0, N, names, ncomp, eligible, stateword, width, st);
      if (!st.error())
        KVTO2(run, "\\n You will now be asked again to choose the", "\\n      %t variables.",
              description, " ", 0, 0, st);
      if (st.error()) return;
      continue;
    } else if (ch == 'a') {
      EQPTR(N, eligible, chosen);
    } else if (ch == 'n') {
      ZROPTR(N, chosen.counts, *chosen.total);
    } else if (ch == 'm') {
      int nch = 0;
      MCPTR(N, ncomp, eligible.counts, chosen.counts, *chosen.total, nch);
      if (nch == 0) {
        KVTO1(run, "\\n  None of the %t variables are macros.", stateword, 0, st);
        if (st.error()) return;
        again = true;
      }
    } else {
      start_choice(run, tr, N, ncomp, eligible, elig, chosen, choice, st);
      if (st.error()) return;
      // The entries of the chosen list serve as the offsets here, so this view is valid after
      // start_choice and until SSCTL writes the final entries.
      const ChoiceSpace sp{N,    names,  ncomp,           chosen.entries,
                           elig, choice, eligible.counts, chosen.counts};
      int ok = 0;
      if (ch == 'L') {
        int quit = 0, t = 0;
        CHSSL(run, N, ncomp, names, eligible, elig, stateword, description, quit, t, chosen, choice,
              width, tables, order, st);
        ok = quit == 0;
      } else if (ch == 's') {
        // Nominated numbers go in after entry N, because the first N entries hold the offsets that
        // are still needed.
        CHSOME(run, sp, stateword, description, eligible, width,
               NumberStore{chosen.entries, chosen.cap, chosen.capname, N}, ok, st);
      } else {
        CHFEW(run, sp, stateword, description, ch == '1' ? 1 : 0, order, width, ok, st);
      }
      if (st.error()) return;
      if (ok == 0) {
        again = true;
      } else {
        int added = 0;
        // Turns the "y" marks into counts and entries. This comes last because the entries replace
        // the offsets in the same array.
        SSCTL(run, 'y', choice.p, choice.base + 1, N, ncomp, chosen.counts, 0, chosen.entries,
              chosen.cap, chosen.capname, 0, added, st);
        if (st.error()) return;
        *chosen.total = added;
      }
    }
    if (again) {
      KVTO(run, "\\n Please make your choice again.", st);
      if (st.error()) return;
      bool rec = false;
      KVREC(run, rec, st);
      if (st.error()) return;
      if (rec) continue;
      return tr.fail("E-Unexpected input in non-recovery mode");
    }
    // Counts components, whereas *chosen.total counts entries. Choosing all 3 components of one
    // variable and 1 of 2 of another gives 4 here and 1 there.
    total = 0;
    for (int v = 1; v <= N; ++v) total += chosen.count(v);
    if (heading) {
      KVTO2(run, "\\n  Total number (of components) chosen to", "\\n   be %t is %i.", description,
            " ", total, 0, st);
      if (st.error()) return;
    }
    if (!hasN && total == 0) {
      // Asked again in batch mode too: the choice must not be empty.
      KVTO(run, "This is not a valid choice since there must be at least one.", st);
      if (!st.error()) KVTO(run, "   Please choose again. ", st);
      if (st.error()) return;
      continue;
    }
    KVTO(run, " ", st);
    if (st.error()) return;
    // For these letters the order list is made in variable order. "1" and "f" have filled it in
    // CHFEW as the names were typed, and "L" was given the list in CHSSL, so rebuilding it would
    // lose their order. Names typed for variables 5 and 2 stay 5, 2.
    if (order.on != 0 && (ch == 'a' || ch == 'm' || ch == 's' || ch == 'n')) {
      *order.count = 0;
      for (int v = 1; v <= N; ++v)
        if (chosen.count(v) > 0 && !append(tr, order, v)) return;
    }
    return;
  }
}

}  // namespace kv
