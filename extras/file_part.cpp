// The part of a statement that names where data comes from or goes to.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_parts.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Handles one token per call; the caller keeps part between calls, starts it at substate 1 and
// stops when done is set. used 0 means the token was not taken and still belongs to the caller.
// For a write, TO FILE f HEADER "ABCD" ; runs through substates 1 to 6, and the ";" comes back
// unused with done set.
void QBSLOC(Run& run, LocKind kind, LocPart& part, const Token& tk, int hafile, int numfl,
            Status& st) {
  Trace tr(run, "QBSLOC", st);
  const RVINC5& t = run.get<RVINC5>();
  const bool read = kind == LocKind::Read;
  part.done = 0;
  // A token is presumed wrong until a case accepts it, so a plain break reports what was expected.
  part.error = 1;
  part.used = 1;
  // Guards the FLFM lookups: file is 0 after an unknown name and -1 for the terminal, neither of
  // which is a table row.
  auto known_file = [&] { return part.file > 0 && part.file <= t.MMNFL; };
  switch (part.substate) {
    case 1: {
      part.header.blank();
      part.file = 0;
      part.longname.blank();
      QBSXW(run, tk, read ? "FROM" : "TO", part.error, st);
      if (st.error()) return;
      // On a mismatch the substate stays 1, which has no entry in expect, so no further message is
      // added below.
      if (part.error == 0) part.substate = 2;
      break;
    }
    case 2:
      if (tk.is_word("FILE")) {
        part.error = 0;
        part.substate = 3;
      } else if (tk.is_word("TERMINAL")) {
        part.error = 0;
        part.file = -1;
        part.done = 1;
        if (hafile != 0) {
          syntax_error(run, tk.pos, st, " Header Array file required here.");
          if (st.error()) return;
          part.error = 1;
        }
      }
      break;
    case 3: {
      if (tk.kind != 'n') break;
      int found = 0, p = 0;
      find_name(run, tk.t(), t.FLLNAM, numfl, found, p, st);
      if (st.error()) return;
      if (found == 0) {
        part.file = 0;
        semantic_error(run, tk.pos, st, " Unknown logical file.");
      } else {
        part.file = p;
        // An "und" or "wuv" file fails both tests, as reading takes only "old" and writing only
        // "new".
        if (read && t.FLTYP(p) != "old") {
          semantic_error(run, tk.pos, st, " Wrong file type to read from.");
        } else if (!read && t.FLTYP(p) != "new") {
          semantic_error(run, tk.pos, st, " Wrong file type to write to.");
        }
        if (st.error()) return;
        if (hafile != 0 && t.FLFM(p) != 'h')
          semantic_error(run, tk.pos, st, " Header Array file expected.");
      }
      if (st.error()) return;
      // Semantic faults, even an unknown file, still count as accepted syntax, so the rest of the
      // part is parsed and checked.
      part.error = 0;
      part.substate = 4;
      break;
    }
    case 4: {
      part.error = 0;
      part.used = 0;
      // This kind takes no header: the part ends here and the token goes back to the caller.
      if (kind == LocKind::AllSets) break;
      const bool header = tk.is_word("HEADER");
      if (header) {
        part.substate = 5;
        part.used = 1;
      }
      // HEADER must be given exactly when the file's form is 'h'. An unknown file skips the test,
      // which would have nothing to compare.
      if (known_file()) {
        if (header && t.FLFM(part.file) != 'h') {
          semantic_error(run, tk.pos, st, " Header specified but file is not Header Array file.");
        } else if (!header && t.FLFM(part.file) == 'h') {
          semantic_error(run, tk.pos, st, " Header not specified but file is Header Array file.");
        }
        if (st.error()) return;
      }
      break;
    }
    case 5: {
      if (tk.kind != 'q') break;
      const Text h = tk.t();
      if (h.len > 4) {
        semantic_error(run, tk.pos, st, " Headers must not have more than 4 characters.");
      } else if (trimmed(h).empty()) {
        // The length test keeps sub(1, 2) within the text: "X" alone passes, while "XXA" and "xxa"
        // are both refused.
        semantic_error(run, tk.pos, st, " Headers must contain an nonblank character.");
      } else if (h.len >= 2 && eq_fixed_nocase(h.sub(1, 2), "XX")) {
        semantic_error(run, tk.pos, st, " Headers beginning with XX are reserved for system use.");
      }
      if (st.error()) return;
      part.header = h;
      part.error = 0;
      // A read ends with its header; a write has to see one more token to learn whether LONGNAME
      // follows.
      if (read) {
        part.done = 1;
      } else {
        part.substate = 6;
      }
      break;
    }
    case 6: {
      part.error = 0;
      part.used = 0;
      const bool lname = tk.is_word("LONGNAME");
      if (lname) {
        part.substate = 7;
        part.used = 1;
        if (known_file() && t.FLFM(part.file) != 'h') {
          semantic_error(run, tk.pos, st, " Longname specified but file is not Header Array file.");
          if (st.error()) return;
        }
      }
      break;
    }
    case 7: {
      if (tk.kind != 'q') break;
      if (tk.len > 70) {
        semantic_error(run, tk.pos, st, " Long names must not have more than 70 characters.");
        if (st.error()) return;
      }
      part.longname = tk.t();
      // A long name of blanks is replaced by this visible text instead of being stored blank.
      if (part.longname.is_blank()) part.longname = " % Blank long name %";
      part.error = 0;
      part.done = 1;
      break;
    }
    default:
      return checker_internal(run, tr, "E-Unexpected substate");
  }
  // Indexed by substate. Entries are null where this message cannot arise or is not wanted: 4 and
  // 6 accept whatever token comes. The substate moves on only together with error 0, so a failing
  // token is matched with the substate it failed in.
  static const char* const expect[8] = {
      nullptr,    nullptr, "'FILE' or 'TERMINAL'", "a logical file name", nullptr,
      "a header", nullptr, "a long name"};
  const int s = part.substate;
  if (s >= 1 && s <= 7 && expect[s] && part.error == 1) {
    syntax_error(run, tk.pos, st, " Expecting %t.", "\\x", "\\x", expect[s]);
    if (st.error()) return;
  }
  // An unused token means that the optional tail was absent, which completes the part.
  if (part.used == 0) part.done = 1;
}

}  // namespace kv
