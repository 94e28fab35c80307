// The FILE statement checker: xfile [(qualifiers)] name ["actual"] [#info#] ;
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/statement_reader.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// The grammar position between two tokens. A plain statement goes Name, Tail and stays in Tail
// until ";". A qualifier list goes Name, Qualifier, AfterQual and back to Qualifier at each ",",
// and ")" returns to Name. SEPARATOR detours through SepEquals and SepValue before it reaches
// AfterQual.
enum class FlState {
  Name = 1,       // "(" of the qualifiers or the logical name
  Tail = 2,       // actual name, information or ";"
  Qualifier = 3,  // a qualifier word
  AfterQual = 4,  // "," or ")"
  SepEquals = 8,  // "=" after SEPARATOR
  SepValue = 9,   // the separator text
};

// Checks one FILE statement, writing straight into table row NUMFL + 1 as tokens arrive. The row
// counts as a file only once tail() raises NUMFL, so a refused statement leaves a half-filled row
// that the next statement overwrites.
struct FileCheck {
  FileCheck(Run& r, Status& st_, int& numfl, FileResult& res_)
      : run(r), st(st_), NUMFL(numfl), res(res_) {}
  Run& run;
  Status& st;
  // The caller's own count, held by reference.
  int& NUMFL;
  FileResult& res;
  // Initialised from run, so it has to stay declared after it.
  RVINC5& t = run.mod<RVINC5>();
  int k = 0;  // the new entry
  FlState state = FlState::Name;
  // Each flag records that its qualifier was seen, which tells a repeated qualifier from a first
  // one and a default from a chosen value.
  bool origin = false, form = false, order = false, sep = false;
  // Set by the ")" of the qualifier list; from then on name() takes no second "(".
  bool closed = false;
  int nqual = 0;
  bool actual = false, info = false;
  Token tk;

  // The message of what the state expects.
  void expect() {
    switch (state) {
      case FlState::Name:
        return xmsg(
            run, st,
            closed ? " Expected logical file name." : " Expected logical file name or '('.");
      case FlState::Tail:
        // The wording follows what has been read: after the information alone, the actual name and
        // ";" are still offered; after both, only ";".
        if (!actual && !info)
          return xmsg(run, st, " Expected actual file name, information or '%s'.", "\\x", "\\x",
                      ";");
        if (!actual) return xmsg(run, st, " Expected actual file name or '%s'.", "\\x", "\\x", ";");
        if (!info) return xmsg(run, st, " Expected information or '%s'.", "\\x", "\\x", ";");
        return xmsg(run, st, " Expected '%s'.", "\\x", "\\x", ";");
      case FlState::Qualifier:
        return xmsg(run, st, " Expected file qualifier [OLD/NEW], [HEADER/TEXT/GAMS],",
                    "\\n  [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE] or 'SEPARATOR'.");
      case FlState::AfterQual:
        // Four qualifiers is the fullest list: origin, form, order and separator, as in (NEW,
        // TEXT, SPREADSHEET, SEPARATOR = "x"). The count shapes only this message; step() still
        // accepts a "," after the fourth.
        return xmsg(run, st, nqual < 4 ? " Expected ',' or ')'." : " Expected ')'.");
      case FlState::SepEquals:
        return xmsg(run, st, " Expected '=' following 'SEPARATOR'.");
      case FlState::SepValue:
        return xmsg(run, st, " Expecting \"<ch>\" - SEPARATOR character.");
    }
  }
  // A syntax error at the token, then the state's expectation.
  void refuse() {
    QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
    if (st.error()) return;
    expect();
  }
  bool word(const char* w) const { return tk.is_word(w); }

  // Returns true when the statement is over.
  bool step() {
    switch (state) {
      case FlState::Name:
        return name();
      case FlState::Qualifier:
        return qualifier();
      case FlState::AfterQual:
        if (tk.op(")")) {
          closed = true;
          state = FlState::Name;
        } else if (tk.op(",")) {
          state = FlState::Qualifier;
        } else {
          refuse();
          return true;
        }
        return false;
      case FlState::SepEquals:
        if (!tk.op("=")) {
          refuse();
          return true;
        }
        state = FlState::SepValue;
        return false;
      case FlState::SepValue:
        return separator();
      case FlState::Tail:
        return tail();
    }
    return true;
  }

  bool name() {
    if (!closed && tk.op("(")) {
      state = FlState::Qualifier;
      return false;
    }
    if (tk.kind == 'o') {
      syntax_error(run, tk.pos, st, " %t is reserved as an operator.",
                   " It cannot be used as the name of a FILE.", "\\n (See section 4.2.1 of KVD-2.)",
                   tk.t());
      return true;
    }
    // Kind 'd' is let through with 'n' so that the first-letter test below can give its more
    // precise message.
    if (tk.kind != 'n' && tk.kind != 'd') {
      refuse();
      return true;
    }
    // No qualifier can follow the name, so this is the point to settle what was left open: a bare
    // "xfile abc ;" becomes an old Header Array file, and (NEW, TEXT) without an order gets "row".
    if (!origin) t.FLTYP(k) = "old";
    if (!form) t.FLFM(k) = 'h';
    if (t.FLTYP(k) == "new" && t.FLFM(k) == 't' && !order) t.FLTOO(k) = "row";
    int letter = 0;
    KVISLT(tk.t(), letter, st);
    // A reported fault leaves the status blank, so the length and duplicate tests still run and
    // one pass can show several faults of the same name.
    if (letter == 0) {
      syntax_error(run, tk.pos, st, " Logical file names must begin with a letter.");
      if (st.error()) return true;
    }
    if (tk.len > 20) {
      syntax_error(run, tk.pos, st, " Logical file names are restricted to %i characters.", "\\x",
                   "\\x", " ", " ", " ", 20);
      if (st.error()) return true;
    }
    int found = 0, p = 0;
    // The bound is NUMFL, not k, which keeps whatever a refused statement left in row k out of the
    // search.
    find_name(run, tk.t(), t.FLLNAM, NUMFL, found, p, st);
    if (st.error()) return true;
    if (found) {
      semantic_error(run, tk.pos, st, " This has already been used as a logical file name.");
      if (st.error()) return true;
    }
    t.FLLNAM(k) = tk.t();
    // Stays 'u' unless tail() reads an actual file name and turns it into 'a'.
    t.FLSTAT(k) = 'u';
    state = FlState::Tail;
    actual = info = false;
    return false;
  }

  // Takes one qualifier word. Order in the list matters, because each test sees only what came
  // before: (NEW, GAMS) passes, while (GAMS, NEW) is reported since the origin is not yet "new". A
  // misused qualifier is reported and reading goes on; an unknown word ends the statement.
  bool qualifier() {
    if (tk.kind != 'n') {
      refuse();
      return true;
    }
    auto sem = [&](Text f1, Text f2 = "\\x", Text t1 = " ") {
      semantic_error(run, tk.pos, st, f1, f2, "\\x", t1);
    };
    if (word("OLD") || word("NEW") || word("FOR_UPDATES")) {
      if (origin) {
        sem(" File origin [OLD/NEW] has already been specified.");
      } else {
        t.FLTYP(k) = word("OLD") ? "old" : word("NEW") ? "new" : "wuv";
        // A nonzero XFLAG marks an extra statement, where this origin is refused.
        if (word("FOR_UPDATES") && run.get<QBSRDP>().XFLAG != 0)
          sem(" File qualifier FOR_UPDATES is not allowed in %s.", "\\x", "\"extra\" statements");
      }
      origin = true;
    } else if (word("HEADER") || word("TEXT") || word("GAMS")) {
      if (form) {
        sem(" File form [HEADER/TEXT/GAMS] has already been specified.");
      } else {
        t.FLFM(k) = word("HEADER") ? 'h' : word("TEXT") ? 't' : 'g';
        if (word("GAMS") && t.FLTYP(k) != "new") sem(" This is only valid for a NEW file.");
        form = true;
      }
    } else if (word("COL_ORDER") || word("ROW_ORDER") || word("SPREADSHEET") || word("SSE")) {
      if (t.FLFM(k) != 't' || t.FLTYP(k) != "new") {
        sem(" This is only valid for a NEW, TEXT file.");
      } else if (order) {
        sem("Text file output order [COL_ORDER/ROW_ORDER/SPREADSHEET/SSE]",
            " has already been specified.");
      } else {
        const bool ss = word("SPREADSHEET"), sse = word("SSE");
        t.FLTOO(k) = word("COL_ORDER") ? "col" : word("ROW_ORDER") ? "row" : ss ? "sso" : "sse";
        // Both spreadsheet orders start with a comma as separator; a later SEPARATOR replaces it.
        if (ss || sse) t.FLSPSP(k) = ',';
        order = true;
      }
    } else if (word("SEPARATOR")) {
      // FLTOO takes these values only after NEW, TEXT and the order were accepted, so this one
      // test covers all three.
      if (t.FLTOO(k) != "sso" && t.FLTOO(k) != "sse") {
        sem(" This is only valid for a NEW, TEXT file ", "with SPREADSHEET or SSE order.");
      } else if (sep) {
        sem("Spreadsheet output separator character", " has already been specified.");
      }
      if (st.error()) return true;
      // Leaves before the count below; separator() adds to nqual once the value has been read. The
      // "=" and the value are read even after a reported misuse.
      state = FlState::SepEquals;
      return false;
    } else {
      refuse();
      return true;
    }
    if (st.error()) return true;
    ++nqual;
    state = FlState::AfterQual;
    return false;
  }

  bool separator() {
    if (tk.kind != 'q') {
      refuse();
      return true;
    }
    if (tk.len == 1) {
      // One character is taken as it stands; the word TAB, in upper or lower case, gives the tab
      // character. Anything else, an empty text included, is reported.
      t.FLSPSP(k) = tk.text[1];
    } else if (eq_fixed_nocase(tk.t(), "TAB")) {
      int tab = 9;
      KVBNF1(run, "tab", tab, st);
      if (st.error()) return true;
      t.FLSPSP(k) = static_cast<char>(tab);
    } else {
      semantic_error(run, tk.pos, st,
                     " The SEPARATOR must be one character or \"TAB\" between double quotes.");
      if (st.error()) return true;
    }
    sep = true;
    ++nqual;
    state = FlState::AfterQual;
    return false;
  }

  // Takes the actual name and the information in either order, each at most once, returning false
  // to stay in this state. A repeat is reported and the first one kept.
  bool tail() {
    if (tk.kind == 'q') {
      if (actual) {
        syntax_error(run, tk.pos, st, " More than one actual file name given. All but the",
                     " first are ignored.");
      } else {
        if (tk.len > 40) {
          syntax_error(run, tk.pos, st, " Actual file names are restricted to %i characters.",
                       "\\x", "\\x", " ", " ", " ", 40);
          if (st.error()) return true;
        }
        if (trimmed(tk.t()).empty()) {
          semantic_error(run, tk.pos, st, " First character cannot be part of a legal file name.");
          if (st.error()) return true;
        }
        t.FLANAM(k) = tk.t();
        t.FLSTAT(k) = 'a';
      }
      actual = true;
      return st.error();
    }
    if (tk.kind == 'i') {
      if (info) {
        syntax_error(run, tk.pos, st, " More than one lot of information given.",
                     "  All but the first are ignored.");
      } else {
        // The information goes back through the result, whereas the names go into the table.
        res.info = tk.t();
        info = true;
      }
      return st.error();
    }
    if (tk.op(";")) {
      // The commit point: with NOERR at 0, NUMFL and res.newfl stay as they were, and the
      // statement is over all the same.
      if (run.get<QBSFLG>().NOERR != 0) {
        ++NUMFL;
        res.newfl = NUMFL;
      }
      return true;
    }
    refuse();
    return true;
  }

  void check() {
    Trace tr(run, "QBSFL ", st);
    res = FileResult();
    k = NUMFL + 1;
    // Has to succeed before the writes below, which would otherwise index past the table.
    INCPAR(run, k, t.MMNFL, "MMNFL", st);
    if (st.error()) return;
    // "und" is neither "old" nor "new", so qualifiers that need a NEW file are reported when no
    // origin came first. The blank FLTOO does the same for SEPARATOR. Resetting also clears what a
    // refused statement left here.
    t.FLTYP(k) = "und";
    t.FLFM(k) = 'u';
    t.FLTOO(k) = " ";
    t.FLSPSP(k) = ' ';
    t.FLANAM(k) = " ";
    for (;;) {
      QBSNT2(run, 1, tk, st);
      if (st.error()) return;
      if (tk.kind == 'f') {
        res.eof = 1;
        refuse();
        return;
      }
      // An 'e' token ends the statement with the expectation alone, without the call of QBSSE2
      // that refuse() makes.
      if (tk.kind == 'e') return expect();
      if (step() || st.error()) return;
    }
  }
};

}  // namespace

// Each call builds a fresh checker, so no flag or state carries over between statements; only the
// table, NUMFL and res outlast it.
void QBSFL(Run& run, int& NUMFL, FileResult& res, Status& st) {
  FileCheck c{run, st, NUMFL, res};
  c.check();
}

}  // namespace kv
