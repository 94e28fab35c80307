// The command-style choice of variables and components.
#include "simulation/command_choice.hpp"

#include <cstring>
#include <string>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"
#include "simulation/choice_support.hpp"
#include "simulation/component_parser.hpp"
#include "simulation/component_printer.hpp"
#include "simulation/pointer_lists.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// The command letters, in the order of their table.
constexpr const char* kCommands = "aswfqmc?";
// Longest variable name accepted in front of a bracketed argument list; CHASL stops with an
// internal error beyond it.
constexpr int kMaxName = 80;
// Upper limit of the command line width, tested by CHSSL before it allocates the line.
constexpr int kMaxLine = 200;

Text name_of(CStrs names, int v) { return Text(names.at(v), names.elen); }

// The position of name among one-letter commands (ignoring case), 0 for none.
int command_of(Text word, Text letters) {
  // Longer words are refused here, so "all" is not taken for "a"; an empty word gives 0 too.
  if (word.len != 1) return 0;
  // Both sides are lowered, so with the table above "Q" and "q" both give 5. Callers use the
  // position to fetch the letter from the table, which spares them the case of what was typed.
  for (int i = 1; i <= letters.len; ++i)
    if (lower_ascii(letters.at(i)) == lower_ascii(word.at(1))) return i;
  return 0;
}

// Appends v to the order list unless it is there; false after the error of
// a full list.
bool append_once(Trace& tr, const OrderList& order, int v) {
  // With the list switched off nothing else of it is touched, so its pointers may be null then.
  if (order.on == 0) return true;
  // A variable chosen a second time keeps its first place, so the list shows the order of first
  // choice.
  for (int k = 1; k <= *order.count; ++k)
    if (order.nums[k - 1] == v) return true;
  // Tested after the search for duplicates: a full list still accepts a variable it already holds.
  if (*order.count >= order.cap) {
    tr.internal("E-DVORD is too small");
    return false;
  }
  // The old count is the zero-based index of the new element: with two variables listed, nums[2]
  // is written and the count becomes 3.
  order.nums[(*order.count)++] = v;
  return true;
}

// The general help: one message per line of the table.
void general_help(Run& run, Text stateword, Text description, Status& st) {
  struct Row {
    const char* f1;
    const char* f2;
    char text;  // 's' state word, 'd' description, 'x' the fixed text, ' ' none
    const char* fixed;
  };
  // The letter in the third column selects the one text that KVTO2 receives for the %t or %s of
  // the row, whichever of the two formats holds it. A row's letter and its placeholder therefore
  // have to be changed together.
  static constexpr Row rows[] = {
      {"\\nThe commands are:\\n%s", "\\x", 'x', "COMMAND          MEANING"},
      {"a <list>         All  %t components of", "                 the variables in the list.", 's',
       nullptr},
      {"s <list>         Some %t components of", "                 the variables in the list.", 's',
       nullptr},
      {"m                Choose all %t MACRO variables.", "\\x", 's', nullptr},
      {"w                Which are the %t variables?", "\\x", 's', nullptr},
      {"c                Which are the %t variables (so far)?", "\\x", 'd', nullptr},
      {"f                Finish.", "\\x", ' ', nullptr},
      {"q                Quit. (Give up this attempt\\n%s", "\\x", 'x',
       "                 to choose a set of variables.)"},
      {"?                Help.\\n", "? <list>         Detailed help for the %s", 'x',
       "specified commands."},
  };
  for (const Row& r : rows) {
    // The fixed text is read just for 'x' rows, so the null pointers in the other rows are not
    // turned into a Text.
    const Text item = r.text == 's'   ? stateword
                      : r.text == 'd' ? description
                      : r.text == 'x' ? Text(r.fixed)
                                      : Text(" ");
    KVTO2(run, r.f1, r.f2, item, " ", 0, 0, st);
    if (st.error()) return;
  }
}

// The detailed help of one command.
void command_help(Run& run, char c, Text stateword, Status& st) {
  // The letter must arrive in lower case; CHHLP lowers it first. Where a topic takes two messages,
  // the second is sent just when the first gave no error.
  switch (c) {
    case 'a':
      KVTO2(run, "\\n TO CHOOSE ALL %t COMPONENTS OF A VARIABLE",
            "\\n\\n Command:  a <list>     %s", stateword, "(for 'choosing ALL components')", 0, 0,
            st);
      if (!st.error())
        KVTO1(run, "\\n  <list>  is the variables which %s", "are to have all components selected.",
              0, st);
      break;
    case 's':
      KVTO2(run, "\\n TO CHOOSE SOME %t COMPONENTS OF A VARIABLE",
            "\\n\\n Command:  s <list>     %s", stateword, "(for 'choosing SOME components')", 0, 0,
            st);
      if (!st.error())
        KVTO1(run, "\\n  <list>  is the variables which %s",
              "are to have some components selected.", 0, st);
      break;
    case 'm':
      KVTO2(run, "\\n TO CHOOSE ALL %t MACRO VARIABLES", "\\n\\n Command:  m   (for 'MACRO')",
            stateword, " ", 0, 0, st);
      if (!st.error())
        KVTO1(run, "\\n [Here, MACRO just means %s", "variables with exactly 1 component.]", 0, st);
      break;
    case 'w':
      KVTO(run, "\\n TO BE REMINDED OF WHICH COMPONENTS OF", st);
      if (!st.error())
        KVTO2(run, " THE VARIABLES ARE %t", "\\n\\n%s", stateword, " Command:  w     (for 'WHICH')",
              0, 0, st);
      break;
    case 'c':
      KVTO(run, "\\n TO BE REMINDED OF WHICH COMPONENTS OF THE VARIABLES", st);
      if (!st.error())
        KVTO2(run, " HAVE ALREADY BEEN CHOSEN AS %t", "\\n\\n%s", stateword,
              " Command:  c     (for 'CHOSEN?')", 0, 0, st);
      break;
    case 'f':
      KVTO1(run, "\\n TO FINISH SELECTING A SET OF VARIABLES\\n\\n%s",
            " Command:  f     (for 'FINISH')", 0, st);
      break;
    case 'q':
      KVTO1(run, "\\n TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES\\n\\n%s",
            " Command  q     (for 'QUIT')", 0, st);
      if (!st.error())
        KVTO2(run, "\\n (Note that if you quit you will %s", "\\n and will be able to start %s",
              "lose any changes you have made,", "choosing a set of variables again.)", 0, 0, st);
      break;
    // "?" is in the letter table but has no detailed text, so asking for help on it prints nothing
    // and raises no complaint.
    default:
      break;
  }
}

}  // namespace

void CHHLP(Run& run, Text line, int pos, Text stateword, Text description, Text letters,
           Status& st) {
  Trace tr(run, "CHHLP ", st);
  int found = 0, ws = 0, we = 0;
  KVGNWL(run, line, pos, found, ws, we, st);
  if (st.error()) return;
  // With no word after the question mark the general list is shown. CHSSL relies on this when it
  // passes "? " with position 2, where just a blank is left.
  if (found == 0) return general_help(run, stateword, description, st);
  while (found != 0) {
    const Text w = line.sub(ws, we);
    // Several commands can be named at once: for "? a z" the text for "a" is printed, then the
    // message that there is no command "z", and the scan goes on.
    const int c = command_of(w, letters);
    if (c == 0) {
      KVTO1(run, "\\n There is no command called '%t'.", w, 0, st);
    } else {
      command_help(run, lower_ascii(letters.at(c)), stateword, st);
    }
    if (st.error()) return;
    // The search resumes behind the word just handled; starting at its beginning would find the
    // same word again and never end.
    KVGNWL(run, line, we + 1, found, ws, we, st);
    if (st.error()) return;
  }
}

void CHWCH(Run& run, int unit, int N, CStrs names, const int32_t* ncomp, const int32_t* chosen,
           Marks choice, Text description, char chosenchar, int width, Status& st) {
  Trace tr(run, "CHWCH ", st);
  int total = 0;
  // The total comes from the counts per variable, not from the marks, so the counts must be up to
  // date before the call.
  for (int v = 1; v <= N; ++v) total += chosen[v - 1];
  KVTOG(run, 'u', unit, "\\n  TOTAL NUMBER OF %t VARIABLES (SO FAR) IS %i.",
        "\\n    THEY ARE AS FOLLOWS:\\n", "\\x", description, " ", " ", total, 0, 0, 0, st);
  if (st.error()) return;
  // Number of components belonging to the variables before v. With component counts 3 and 2, the
  // second variable's component 1 has its mark at position 3 + 1 = 4.
  int64_t base = 0;
  for (int v = 1; v <= N; ++v) {
    const int c = chosen[v - 1], nc = ncomp[v - 1];
    if (c != 0) {
      // A count that is negative or above the number of components means that counts and marks no
      // longer agree; the run reports it here instead of printing a wrong list.
      if (!check_le(run, tr, 0, c, "E 1 110", st)) return;
      if (!check_le(run, tr, c, nc, "E 1 120", st)) return;
      const Text vname(trimmed(name_of(names, v)));
      // A fully chosen variable needs one line; its marks are not read.
      if (c == nc) {
        KVTOG(run, 'u', unit, " All %i components of '%t'", "\\x", "\\x", vname, " ", " ", c, 0, 0,
              0, st);
      } else {
        KVTOG(run, 'u', unit, " Just %i of the %i components of '%t'",
              " -- namely components:", "\\x", vname, " ", " ", c, nc, 0, 0, st);
        ListLine acc(80);
        // The marks decide which numbers are listed, while the heading took its number from the
        // count. The number printed is j, counted within the variable, not the overall position.
        for (int j = 1; j <= nc && !st.error(); ++j)
          if (choice.at(base + j) == chosenchar) KVLSTC(run, unit, width, acc, 1, j, st);
        // The closing call has to follow the last number, since the numbers are gathered in acc
        // from one call to the next.
        if (!st.error()) KVLSTC(run, unit, width, acc, 0, 0, st);
      }
      if (st.error()) return;
    }
    // Done for variables with nothing chosen as well; otherwise the marks of the later variables
    // would be read from the wrong positions.
    base += nc;
  }
}

void CHGCN(Run& run, Text name, int maximum, Text description, NumberStore nom, int width,
           int& nnom, int& success, Status& st) {
  Trace tr(run, "CHGCN ", st);
  // Both results are cleared before the first prompt, so an early return on an error reports no
  // success and no numbers.
  success = 0;
  nnom = 0;
  const Text vname(trimmed(name));
  KVTO2(run, "\\n Type in the NUMBER of components of '%t' you", " wish to set %t.", vname,
        description, 0, 0, st);
  if (st.error()) return;
  // The count is asked for first, within 1 to maximum, because RDCMP below is told how many
  // numbers to read.
  KVBET(run, 1, maximum, nnom, st);
  if (st.error()) return;
  KVTO2(run, "\\n Type in the %i ACTUAL COMPONENT(S) of '%t' you", " wish to set %t.", vname,
        description, nnom, 0, st);
  if (st.error()) return;
  FixedStr<2> result;
  // The numbers go behind the NUM entries already in use, which in the dialogue of CHSSL are the
  // offsets of the variables. Overwriting those would misplace the marks.
  RDCMP(run, nom.list, nom.cap, nom.capname, nnom, nom.NUM, width, result, st);
  if (st.error()) return;
  // Any answer but "no" counts as success, including a result left blank.
  success = result == "no" ? 0 : 1;
}

void CHSVS(Run& run, const ChoiceSpace& sp, Text stateword, Text description, int width,
           const VarArgs& args, int nsets, const int* sets, int& nfound, const OrderList& order,
           int eligtest, char final, Status& st) {
  Trace tr(run, "CHSVS ", st);
  nfound = 0;
  // Number of entries of the argument set table that belong to the variables before v.
  int64_t at = 0;
  // Without argument tables no variable can be matched by its sets.
  for (int v = 1; args.nind != nullptr && v <= sp.N && v <= args.n; ++v) {
    const int na = args.args(v);
    // A variable with nothing eligible is passed over, and the number of arguments must be equal.
    // For nsets 0 this leaves the variables without arguments, and sets may be null because the
    // loop below does not run.
    bool take = sp.elig_count(v) != 0 && na == nsets;
    // Sets are compared by number and in order, so (1,2) does not match (2,1). The bound is tested
    // before the table is read.
    for (int j = 1; take && j <= na; ++j)
      take = at + j <= args.stnsize && args.set(at + j) == sets[j - 1];
    // Must come before the continue: skipped variables own entries too. With argument counts 2, 0
    // and 1 the third variable's set is entry 3, reached with at = 2.
    at += na;
    if (!take) continue;
    ++nfound;
    int varno = 0, newly = 0, already = 0, ok = 0;
    CHAI1V(run, sp, stateword, description, sp.name(v), Which::All, final, 't', varno, Nominated{},
           eligtest, 'y', width, newly, already, ok, st);
    if (st.error()) return;
    // The name comes from the table itself and the variable has eligible components, so a refusal
    // cannot be the user's mistake and is treated as an internal error.
    if (ok == 0) return tr.internal("E-var by set arg choice not done correctly");
    if (!append_once(tr, order, v)) return;
  }
  if (nfound > 0) return;
  // The caller, not this routine, decides whether finding nothing ends a batch run; nfound stays 0
  // to tell it.
  if (nsets == 0) return KVTO(run, "\\n There are no macro variables available for selection.", st);
  const RVINC5& t = run.get<RVINC5>();
  std::string text = " '(";
  // Builds the form asked for: two sets named IND and REG give " '(IND,REG)'". A number outside
  // the table of sets adds no name but keeps its comma.
  for (int j = 1; j <= nsets; ++j) {
    const int s = sets[j - 1];
    if (s >= 1 && s <= t.NUMST) text += std::string(t.STNM(s).trim());
    text += j < nsets ? "," : ")'";
  }
  if (text.size() > 80) return tr.internal("E-LINE not long enough");
  KVTO(run, "\\n There are no variables of the form", st);
  if (!st.error()) KVTO2(run, "%t", "\\n available for selection.", Text(text), " ", 0, 0, st);
}

void CHASL(Run& run, Text line, int pos, const ChoiceSpace& sp, Text stateword, Text description,
           Which command, char final, char temp, NumberStore nom, int eligtest, char eligchar,
           int width, const ChoiceTables& tables, int maxargs, const OrderList& order, Status& st) {
  Trace tr(run, "CHASL ", st);
  // Tested before any ParsedArgs is made with this size; CHSSL passes 7.
  if (maxargs >= 16) return tr.internal("E-XMMARG too small");
  bool rec = false;
  KVREC(run, rec, st);
  if (st.error()) return;
  // Outside recovery mode a choice that cannot be made ends the run.
  auto batch_end = [&]() -> bool {
    // False lets the caller carry on after a message. True means the error is already set, and the
    // caller has to return at once.
    if (rec) return false;
    tr.fail("E-Unexpected input in non-recovery mode");
    return true;
  };
  const RVINC5& t = run.get<RVINC5>();
  const CStrs setnames(t.STNM.data());
  const int linelen = QBSLL(line);
  // The bracketed list at position from: false when the routine is to
  // return (after an error, or ignoring the rest of the line); skip when
  // the word is passed over; p moves after the list.
  auto read_list = [&](int from, int elements, ParsedArgs& a, int& p, bool& skip) -> bool {
    skip = false;
    // The text runs from the bracket to the end of the line, not just to the end of the word,
    // because a list such as "(IND, REG)" may contain blanks and so spread over several words.
    CLAS(run, ArgText::Whole, line.sub(from, linelen), t.NUMST, setnames, elements, a, 0, st);
    if (st.error()) return false;
    const bool success = a.syntaxok != 0 && a.meaningok != 0;
    // Brackets read without fault may still hold no argument; that case is kept apart from a
    // failed reading.
    const bool list = a.NARG > 0;
    if (success && a.endfound == 0) {
      tr.internal("E-FNDEND should be TRUE");
      return false;
    }
    // The end position is relative to the text passed, which starts at from. A list starting at 5
    // with end position 5 closes at 9, and the scan goes on at 10.
    if (success) p = from + a.endpos;
    // In batch mode a faulty list and an empty one both end the run; in recovery mode they part
    // ways below.
    if ((!success || !list) && batch_end()) return false;
    if (!success) {
      KVTO(run, "\\n Ignoring the rest of this input line.", st);
      return false;
    }
    // For an empty list the end is known, so just this word is dropped. After a faulty one it is
    // not, which is why the rest of the line was given up above.
    skip = !list;
    return true;
  };
  // Tables the caller does not have: the word cannot be read, and neither
  // can the rest of the line.
  auto unavailable = [&](Text word, Text what) {
    KVTO2(run, "Cannot process '%t'.", what, word, " ", 0, 0, st);
    if (st.error() || batch_end()) return;
    KVTO(run, "\\n Ignoring the rest of this input line.", st);
  };

  int p = pos;
  // Tells a line without variables from the normal end of the scan, as both show up as "no further
  // word".
  bool any = false;
  while (true) {
    int found = 0, ws = 0, we = 0;
    KVGNWL(run, line, p, found, ws, we, st);
    if (st.error()) return;
    if (found == 0) {
      if (any) return;
      KVTO(run, "\\n No variables specified. (No change made.)", st);
      if (st.error()) return;
      batch_end();
      return;
    }
    any = true;
    const Text word = line.sub(ws, we);
    // Provisional: read_list moves p further when a bracketed list reaches beyond this word.
    p = we + 1;
    int varno = 0, newly = 0, already = 0, ok = 0;
    if (command == Which::Some) {
      // The name is looked up before the dialogue, since CHGCN needs the number of components as
      // its maximum. An unknown name asks no questions and goes on to CHAI1V with no nominations.
      const int v = find_name(run, word, sp.names, sp.N, st);
      if (st.error()) return;
      int nnom = 0;
      if (v != 0) {
        int got = 0;
        CHGCN(run, sp.name(v), sp.nc(v), description, nom, width, nnom, got, st);
        if (st.error()) return;
        // The refused variable keeps its earlier choice, and in recovery mode the next word of the
        // line is taken.
        if (got == 0) {
          KVTO1(run, " No change made to the variable '%t'.)", word, 0, st);
          if (st.error() || batch_end()) return;
          continue;
        }
      }
      // Base NUM matches where CHGCN stored the numbers, so the nominations are entries NUM + 1 to
      // NUM + nnom.
      CHAI1V(run, sp, stateword, description, word, Which::Some, final, temp, varno,
             Nominated{nom.list, nom.NUM, nnom}, eligtest, eligchar, width, newly, already, ok, st);
      if (st.error()) return;
      if (ok != 0 && !append_once(tr, order, varno)) return;
      continue;
    }
    // Reached for the "a" command; "s" has left the loop body above. The place of the first
    // bracket selects the form: "(IND)" takes variables by their arguments, "x(IND)" some
    // components of x, and "x" all of x.
    const char* open = static_cast<const char*>(std::memchr(word.p, '(', word.len));
    if (open == word.p) {
      if (tables.arginfo == 0)
        return unavailable(word, "\\n Set name and/or variable argument info is not available.");
      ParsedArgs a(maxargs);
      bool skip = false;
      if (!read_list(ws, 0, a, p, skip)) return;
      if (skip) continue;
      int nfound = 0;
      // CHSVS enters the variables it takes in the order list itself, so nothing is appended here.
      CHSVS(run, sp, stateword, description, width, tables.args, a.NARG, a.ARGSET.data(), nfound,
            order, eligtest, final, st);
      if (st.error()) return;
      if (nfound == 0 && batch_end()) return;
      continue;
    }
    if (open != nullptr) {
      // The named form needs the subset tables as well as the argument tables, unlike the form
      // without a name.
      if (tables.arginfo == 0 || tables.subsetinfo == 0)
        return unavailable(word, "\\n Set,subset and/or variable argument info is not available.");
      const int nlen = static_cast<int>(open - word.p);
      if (nlen > kMaxName) return tr.internal("E-VNAME not long enough");
      const Text vname(word.p, nlen);
      ParsedArgs a(maxargs);
      bool skip = false;
      // The list starts at the bracket: for "x(IND)" at position 3 the name has length 1, and
      // reading begins at 4.
      if (!read_list(ws + nlen, 1, a, p, skip)) return;
      if (skip) continue;
      int count = 0, sorted = 0;
      // Turns the argument list into component numbers behind entry NUM and sets count, which is
      // then handed on like numbers typed by the user. No levels names are offered here.
      CLCMPA(run, vname, a, VarTable{sp.N, sp.names, CStrs(), tables.args}, nom, count, 0, ok,
             sorted, st);
      if (st.error()) return;
      if (ok == 0) {
        if (!rec) return tr.internal("E-CLCMPA error");
        continue;
      }
      CHAI1V(run, sp, stateword, description, vname, Which::Some, final, temp, varno,
             Nominated{nom.list, nom.NUM, count}, eligtest, eligchar, width, newly, already, ok,
             st);
      if (st.error()) return;
      if (ok == 0) {
        if (!rec) return tr.internal("E-CHAI1V error");
        continue;
      }
      // Overlapping lists are tolerated in recovery mode: the message is given and the variable
      // still goes to the order list. In batch mode the overlap ends the run.
      if (already > 0) {
        KVTO2(run, "\\n Some components of '%t' have been specified ", "more than once.",
              Text(trimmed(sp.name(varno))), " ", 0, 0, st);
        if (st.error() || batch_end()) return;
      }
      if (!append_once(tr, order, varno)) return;
      continue;
    }
    CHAI1V(run, sp, stateword, description, word, Which::All, final, temp, varno, Nominated{},
           eligtest, eligchar, width, newly, already, ok, st);
    if (st.error()) return;
    // A variable that was refused must not enter the order list, because varno then need not name
    // a chosen one.
    if (ok != 0 && !append_once(tr, order, varno)) return;
  }
}

void CHSSL(Run& run, int N, const int32_t* ncomp, CStrs names, const PointerList& eligible,
           Marks elig, Text stateword, Text description, int& quit, int& total,
           const PointerList& chosen, Marks choice, int width, const ChoiceTables& tables,
           const OrderList& order, Status& st) {
  Trace tr(run, "CHSSL ", st);
  // Old entries of the list are not erased; setting the count to 0 is enough, as append_once
  // writes from there.
  if (order.on != 0) *order.count = 0;
  // The argument tables may cover more variables than the choice but not fewer, since they are
  // read by the same variable number.
  if (tables.arginfo != 0 && !check_le(run, tr, N, tables.args.n, "E 1 95", st)) return;
  bool rec = false;
  KVREC(run, rec, st);
  if (st.error()) return;
  if (width > kMaxLine) return tr.internal("E-Variable LINE not long enough");
  quit = 0;
  start_choice(run, tr, N, ncomp, eligible, elig, chosen, choice, st);
  if (st.error()) return;
  // While the dialogue runs, entries 1 to N of the chosen list serve as the offsets. The counts
  // are shared with the caller's lists, so choices show there at once.
  const ChoiceSpace sp{N,    names,  ncomp,           chosen.entries,
                       elig, choice, eligible.counts, chosen.counts};
  // Nominations share the same array behind the offsets: with N = 3 they start at entry 4. The
  // capacity must cover both uses.
  const NumberStore nom{chosen.entries, chosen.cap, chosen.capname, N};
  const Text letters(kCommands);
  while (true) {
    KVTO(run, "\\n > Next command (or ? for help)", st);
    if (st.error()) return;
    FixedText line(width > 0 ? width : 1);
    KVINCS(run, line, st);
    if (st.error()) return;
    const std::string_view lt = trimmed(line);
    // These commands stand alone on their line. With anything after the letter, as in "m x", the
    // line falls through to the refusal further down.
    if (lt.size() == 1 && std::strchr("mwcfqMWCFQ", lt[0]) != nullptr) {
      const char c = lower_ascii(lt[0]);
      if (c == 'f') break;
      if (c == 'm') {
        int nfound = 0;
        CHSVS(run, sp, stateword, description, width > 80 ? 80 : width, tables.args, 0, nullptr,
              nfound, order, 1, 'y', st);
      } else if (c == 'w') {
        WHICHC(run, 0, N, names, ncomp, eligible, stateword, width, st);
      } else if (c == 'c') {
        CHWCH(run, 0, N, names, ncomp, chosen.counts, choice, description, 'y', 79, st);
      } else {
        // Preset to "y" so that a batch run, which is not asked, quits directly.
        FixedStr<1> answer("y");
        if (rec) {
          KVTO(run, "\\n Are you sure [y/n] ?   ", st);
          if (!st.error()) ANSCK(run, answer, "yn", st);
        }
        if (st.error()) return;
        if (answer[1] == 'y') {
          // Quitting leaves the loop just as finishing does: the list below is still built from
          // the marks, and the caller has to look at quit.
          quit = 1;
          break;
        }
      }
      if (st.error()) return;
      continue;
    }
    int found = 0, ws = 0, we = 0;
    KVGNWL(run, line, 1, found, ws, we, st);
    if (st.error()) return;
    // A blank line is no error in either mode; the prompt is repeated.
    if (found == 0) continue;
    const Text word = line.text().sub(ws, we);
    // Just the first character is tested, and help starts right behind it, so "?a" and "? a" both
    // explain "a".
    if (word.at(1) == '?') {
      CHHLP(run, line, ws + 1, stateword, description, letters, st);
      if (st.error()) return;
      continue;
    }
    const int c = command_of(word, letters);
    // A blank stands for an unknown command, which keeps letters.at from being called with
    // position 0.
    const char cmd = c != 0 ? letters.at(c) : ' ';
    if (cmd == 'a' || cmd == 's') {
      CHASL(run, line, we + 1, sp, stateword, description, cmd == 'a' ? Which::All : Which::Some,
            'y', 't', nom, 1, 'y', width > 80 ? 80 : width, tables, 7, order, st);
      if (st.error()) return;
      continue;
    }
    KVTO(run, "\\n This is not one of the expected commands.", st);
    if (st.error()) return;
    if (!rec) return tr.fail("E - Error in non-recovery mode");
    KVTO(run, " Do you want a list of the legal commands?   [Y/n]", st);
    if (st.error()) return;
    FixedStr<1> answer;
    ANSCK(run, answer, " yn", st);
    if (st.error()) return;
    // An empty answer counts as yes, as the capital Y of the prompt suggests.
    if (answer[1] == 'y' || answer[1] == ' ') {
      CHHLP(run, "? ", 2, stateword, description, letters, st);
      if (st.error()) return;
    }
  }
  int added = 0;
  // Has to be the last use of the marks: the chosen entries written here replace the offsets and
  // nominations, so sp and nom can no longer be used afterwards.
  SSCTL(run, 'y', choice.p, choice.base + 1, N, ncomp, chosen.counts, 0, chosen.entries, chosen.cap,
        chosen.capname, 0, added, st);
  if (st.error()) return;
  *chosen.total = added;
  // Counts components, while added counts list entries. A variable chosen whole with 5 components
  // and another with 2 of 4 give a total of 7 but 2 entries.
  total = 0;
  for (int v = 1; v <= N; ++v) total += chosen.count(v);
}

}  // namespace kv
