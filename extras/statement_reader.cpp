// Reading an extra statement in place from the Command-file store and
// splitting it into tokens.
#include "extras/statement_reader.hpp"

#include <cstring>

#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/statement_stubs.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/command_store.hpp"

namespace kv {

namespace {

// Explicit ASCII ranges keep the answer independent of the locale. "$" is left out, so it can
// start a word but ends one that is already running.
bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == '@';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// strchr also finds the terminating zero of its list, so a zero character has to be excluded
// first.
bool is_operator_char(char c) { return c != '\0' && std::strchr(",()+-*/=[]{}^:<>&", c); }

// An empty text would count as all digits. The tokenizer asks only after it has stored at least
// one character.
bool all_digits(Text t) {
  for (int i = 0; i < t.len; ++i)
    if (!is_digit(t.p[i])) return false;
  return true;
}

// The keywords the tokenizer turns into operators: whole tokens, any case.
bool is_keyword(Text t) {
  // The lists are grouped by length, so a token is compared only with words of its own length:
  // "SUM" matches, while "SUMS" is looked up among the four-letter words and stays a name.
  static const char* const k2[] = {"LT", "LE", "GT", "GE", "EQ", "NE", "OR", "IF"};
  static const char* const k3[] = {"AND", "NOT", "SUM"};
  static const char* const k4[] = {"PROD", "MAXS", "MINS"};
  auto in = [&](const char* const* list, int n) {
    for (int i = 0; i < n; ++i)
      if (eq_fixed_nocase(t, Text(list[i]))) return true;
    return false;
  };
  if (t.len == 2) return in(k2, 8);
  if (t.len == 3) return in(k3, 3);
  if (t.len == 4) return in(k4, 3);
  return false;
}

}  // namespace

// Words that QBSNT2 has turned into operators have kind 'o', so asking here for "IF" or "SUM"
// gives false; op() is the test for those.
bool Token::is_word(Text word) const {
  if (kind != 'n') return false;
  int eq = 0;
  Status s;
  ICCHEQ(t(), word, eq, s);
  return eq == 1;
}

// RDCPOS is the position of the last character consumed, so it moves forward before the fetch.
// With RDCPOS 10 and ENDPOS 12 the calls return characters 11 and 12; after that each call sets
// eot and leaves RDCPOS at 12, so the end can be read repeatedly.
void QBSGNC(Run& run, int lrflag, int& eot, int& eol, char& ch, Status& st) {
  Trace tr(run, "QBSGNC", st);
  (void)lrflag;
  QBSRDP& rp = run.mod<QBSRDP>();
  eot = 0;
  eol = 0;
  if (rp.XFLAG == 0) {
    // The line reader of the model translator is not part of these programs.
    QBSGNL(run, st);
    return;
  }
  if (rp.RDCPOS >= rp.ENDPOS) {
    ch = ' ';
    eot = 1;
    return;
  }
  ++rp.RDCPOS;
  ch = run.get<KVCM>().CMCH(rp.RDCPOS);
}

// A small state machine over QBSGNC: 'u' while no token has begun, 'n' inside a name or digit run,
// 'r' after a decimal point. One-character operators, relations and quoted texts are completed
// within 'u'. On return RDCPOS stands on the last character used, which is where the next call
// goes on from.
void QBSNT2(Run& run, int lrflag, Token& tk, Status& st) {
  Trace tr(run, "QBSNT2", st);
  QBSRDP& rp = run.mod<QBSRDP>();
  const KVCM& cm = run.get<KVCM>();
  int tab = 9;
  KVBNF1(run, "tab", tab, st);
  if (st.error()) return;
  tk.kind = ' ';
  tk.len = 1;
  tk.text.blank();
  char state = 'u';
  // Appends a character to the token text; words beyond 80 characters are
  // consumed whole but keep only their first 80.
  auto append = [&](char c) {
    if (tk.len < 80) tk.text.c[tk.len] = c;
    if (tk.len < 80) ++tk.len;
  };
  // The tail of kinds 'e' and 'f'.
  auto tail = [&] {
    tk.len = 1;
    tk.text.blank();
  };
  auto report = [&](int pos) -> bool {
    QBSSE2(run, rp.RDLINE, pos, st);
    return !st.error();
  };

  for (;;) {
    int eot = 0, eol = 0;
    char c = ' ';
    QBSGNC(run, lrflag, eot, eol, c, st);
    if (st.error()) return;
    if (state == 'u') {
      if (eot) {
        tk.kind = 'f';
        tk.pos = rp.RDCPOS;
        return tail();
      }
      if (eol || c == ' ' || static_cast<unsigned char>(c) == tab) continue;
      if (is_operator_char(c)) {
        tk.kind = 'o';
        tk.len = 1;
        tk.text.c[0] = c;
        tk.pos = rp.RDCPOS;
        if (c != '<' && c != '>') return;
        // Relations written with "<" or ">".
        const char first = c;
        // A look ahead that consumes nothing; past the end it yields a blank, so a final "<" is
        // still LT. For "<=" the relation becomes LE and RDCPOS moves over the "=". For "> =" the
        // blank gives GT, and "=" becomes the next token.
        const char next = rp.RDCPOS < rp.ENDPOS ? cm.CMCH(rp.RDCPOS + 1) : ' ';
        const char* rel = first == '<' ? "LT" : "GT";
        bool second = true;  // the next character belongs to the relation
        if (next == '=') {
          rel = first == '<' ? "LE" : "GE";
        } else if (first == '<' && next == '>') {
          rel = "NE";
        } else {
          second = false;
        }
        if (second) ++rp.RDCPOS;
        tk.text = rel;
        tk.len = 2;
        return;
      }
      if (c == ';') {
        tk.kind = 'o';
        tk.len = 1;
        tk.text.c[0] = ';';
        tk.pos = rp.RDCPOS;
        return;
      }
      if (c == '!') {
        if (!report(rp.RDCPOS)) return;
        xmsg(run, st, " QORDA-like comments are not allowed in \"extra\" statements.");
        if (st.error()) return;
        tk.kind = 'e';
        tk.pos = rp.RDCPOS;
        return tail();
      }
      if (c == '"' || c == '#') {
        // A quoted text, up to 80 characters.
        const char delim = c;
        const int start = rp.RDCPOS;
        tk.pos = start;
        tk.text.blank();
        tk.len = 1;
        bool complete = false;
        // The closing delimiter is searched directly in the store, so blanks, semicolons and
        // operators inside the text are kept as they are.
        int k = start + 1;
        for (; k <= rp.ENDPOS; ++k) {
          if (cm.CMCH(k) == delim) {
            rp.RDCPOS = k;
            complete = true;
            break;
          }
          // m is the place of the character within the text. With the opening quote at 10 and "ab"
          // closed at 13, m runs 1, 2 and len ends as 2. The delimiter is tested before this
          // limit, so a text of exactly 80 characters is accepted, and the 81st character makes it
          // an error.
          const int m = k - start;
          if (m > 80) {
            rp.RDCPOS = k - 1;
            break;
          }
          tk.text.c[m - 1] = cm.CMCH(k);
          tk.len = m;
        }
        // The loop ran out without a delimiter and k is ENDPOS + 1; RDCPOS must not pass the end
        // of the statement.
        if (k > rp.ENDPOS) rp.RDCPOS = rp.ENDPOS;
        if (complete) {
          tk.kind = delim == '"' ? 'q' : 'i';
          return;
        }
        tk.kind = 'e';
        if (!report(rp.RDCPOS)) return;
        xmsg(run, st, " Expected '%s'.", "\\x", "\\x", Text(&delim, 1));
        if (st.error()) return;
        return tail();
      }
      if (c == '.') {
        state = 'r';
        tk.pos = rp.RDCPOS;
        tk.len = 1;
        tk.text.c[0] = '.';
        continue;
      }
      if (is_name_char(c) || c == '$') {
        state = 'n';
        tk.pos = rp.RDCPOS;
        tk.len = 1;
        tk.text.c[0] = c;
        continue;
      }
      tk.kind = 'e';
      tk.pos = rp.RDCPOS;
      if (!report(rp.RDCPOS)) return;
      xmsg(run, st, " Unexpected character '%s'.", "\\n   [ICHAR value is %i.]", "\\x", Text(&c, 1),
           " ", " ", static_cast<unsigned char>(c));
      if (st.error()) return;
      return tail();
    }
    if (state == 'n') {
      // A point continues the token only after digits: "12." turns into a number, whereas in
      // "a1.5" the name ends at "a1" and ".5" is the next token.
      if (!eot && !eol && c == '.' && all_digits(tk.t())) {
        state = 'r';
        append('.');
        continue;
      }
      if (!eot && !eol && is_name_char(c)) {
        append(c);
        continue;
      }
      // The end of a name or digit run: the ending character is read again
      // by the next call.
      tk.kind = all_digits(tk.t()) ? 'd' : 'n';
      // The character that ended the run was already consumed, so it is given back: in "ab)" with
      // "a" at 5, ")" was read at 7 and RDCPOS returns to 6. At the end of the text nothing was
      // consumed, so nothing is given back.
      if (!eot) --rp.RDCPOS;
      if (tk.kind == 'n' && is_keyword(tk.t())) {
        // op() compares exactly, so the keyword is put in upper case before callers see it.
        QBTRCS(run, MutText(tk.text.c, tk.len), "UPPER", st);
        if (st.error()) return;
        tk.kind = 'o';
        return;
      }
      // Since "$" is no name character it can only be the first one. $POS in any case is stored in
      // capitals; other words of this form are errors.
      if (tk.kind == 'n' && tk.text.c[0] == '$') {
        if (tk.len == 4 && eq_fixed_nocase(tk.t(), "$POS")) {
          tk.text = "$POS";
          tk.kind = '$';
          return;
        }
        if (!report(rp.RDCPOS)) return;
        xmsg(run, st, " Unexpected word.");
        if (st.error()) return;
        tk.kind = 'e';
        return tail();
      }
      return;
    }
    if (state == 'r') {
      // Only digits continue a number here, so an exponent is not part of it: "1.5E" gives "1.5"
      // and then the name "E".
      if (!eot && !eol && is_digit(c)) {
        append(c);
        continue;
      }
      if (!eot && !eol && c == '.') {
        if (!report(rp.RDCPOS)) return;
        xmsg(run, st, " Two decimal points.");
        if (st.error()) return;
        tk.kind = 'e';
        return tail();
      }
      tk.kind = 'r';
      if (!eot) --rp.RDCPOS;
      return;
    }
    return checker_internal(run, tr, "E-Unexpected state");
  }
}

// A second save replaces the first, so save and restore pairs cannot be nested.
void QBSSRP(Run& run) {
  QBSRDP& rp = run.mod<QBSRDP>();
  rp.SVLINE = rp.RDLINE;
  rp.SVCPOS = rp.RDCPOS;
  rp.SVLBUF = rp.LNBUF;
  rp.SVLLEN = rp.LNLEN;
  rp.STORED = true;
}

void QBSRRP(Run& run, Status& st) {
  Trace tr(run, "QBSRRP", st);
  QBSRDP& rp = run.mod<QBSRDP>();
  if (!rp.STORED) return checker_internal(run, tr, "E-values not stored");
  rp.RDLINE = rp.SVLINE;
  rp.RDCPOS = rp.SVCPOS;
  rp.LNBUF = rp.SVLBUF;
  rp.LNLEN = rp.SVLLEN;
  // Each save serves one restore; a further restore without a new save is an internal error.
  rp.STORED = false;
}

}  // namespace kv
