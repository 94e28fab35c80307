// The Command-file reader, the prototype word matcher and the statement
// error report.
#include "cmdfile/command_reader.hpp"

#include <cstdlib>

#include "cmdfile/prototypes.hpp"
#include "cmdfile/text_scan.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/install_params.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "startup/close_position.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

// Whether word matches the prototype word pw: "*" and "..." match any word,
// else word must begin exactly one of pw's "|"-separated alternatives (case
// aside), which is then the result.
bool matches_proto_word(Text word, std::string_view pw, std::string_view& result) {
  // A wildcard returns the word itself, in the case it was typed, whereas the alternatives below
  // return the prototype's own spelling.
  if (pw == "*" || pw == "...") {
    result = word.sv();
    return true;
  }
  // n counts the alternatives that word begins, and only n == 1 is a match. Against
  // "exogenous|endogenous", "ex" gives n = 1 and the result "exogenous", while "e" begins both,
  // gives n = 2 and fails. result may be set even then, so it has a meaning only when true is
  // returned.
  int n = 0;
  size_t b = 0;
  while (b <= pw.size()) {
    size_t e = pw.find('|', b);
    if (e == std::string_view::npos) e = pw.size();
    const std::string_view alt = pw.substr(b, e - b);
    // A word may be cut short but not run on: one longer than the alternative fails the length
    // test, and an empty word matches no alternative.
    if (word.len > 0 && static_cast<size_t>(word.len) <= alt.size() &&
        cmscan::same_nocase(word, Text(alt.substr(0, static_cast<size_t>(word.len))))) {
      ++n;
      result = alt;
    }
    b = e + 1;
  }
  return n == 1;
}

// The first blank-separated word of a prototype (as CMSUBW finds word 1),
// empty when it has none.
std::string_view first_proto_word(std::string_view proto) {
  const size_t b = proto.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const size_t e = proto.find(' ', b);
  return proto.substr(b, (e == std::string_view::npos ? proto.size() : e) - b);
}

// Characters kept of each line read; also the longest match CMMAT will hand back.
constexpr int kLineLen = 512;
// Applied to what is left of a line once its comment is removed, so a long comment does not count
// against it.
constexpr int kMaxUsable = 500;
constexpr int kVerbalWidth = 79;

// The state of one pass. run_all cuts lines into words and gives each to keyword (first word of a
// statement) or inner (later words), which store through put. The bool methods return false only
// when the pass must stop with st set. A syntax error is not such a case: it clears complete, and
// reading goes on so that later errors are reported too.
struct Reader {
  Run& run;
  CmfLines& file;
  const std::vector<std::string>& protos;
  bool count;
  KVCM& cm;
  Status& st;
  Trace tr;  // the reader's failures are CMRDF's

  Reader(Run& r, CmfLines& f, const std::vector<std::string>& p, bool c, KVCM& m, Status& s)
      : run(r), file(f), protos(p), count(c), cm(m), st(s), tr(r, "CMRDF ", s) {}

  int complete = 1;
  // Moves on in both passes, so after the count pass nfp - 1 is the number of characters the store
  // must hold.
  int nfp = 1;  // next free position of CMCH
  int lineno = 0;
  int proto = 0;  // matched prototype (0-based)
  // The 1-based prototype word that the next statement word is matched against.
  int wordidx = 0;
  bool at_start = true;
  // Set by a syntax error: words are dropped until a ";" ends the bad statement.
  bool skipping = false;
  bool verbal = false;
  bool verbal_words_after_eq = false;                  // words followed the "=" on its line
  bool verbal_text = false;                            // a verbal-text line is stored
  char tab_code = 9, ctrlz_code = 26, line_break = 1;  // installation parameters
  // A Control-Z that ended its line has been seen. It becomes an error only if a line that is not
  // blank follows, so its place is kept for that report.
  bool ctrlz = false;
  int ctrlz_pos = 0, ctrlz_line = 0;
  std::string lastword;

  bool fail(Text status) {
    tr.fail(status);
    return false;
  }

  // Stores text at the next free position (store pass), advancing it.
  bool put(std::string_view text) {
    const int n = static_cast<int>(text.size());
    if (!count) {
      // The room is asked for before the characters are written. With nfp = 11 and three
      // characters, size 13 is needed, positions 11 to 13 are filled and nfp becomes 14.
      INCPAR(run, nfp - 1 + n, cm.MMCMCH, "MMCMCH", st);
      if (st.error()) return false;
      for (int i = 0; i < n; ++i) cm.CMCH(nfp + i) = text[static_cast<size_t>(i)];
    }
    nfp += n;
    return true;
  }

  void end_statement() {
    // nfp is already past the ";" just stored, so the statement's last character is at nfp - 1.
    if (!count) cm.CMEN(cm.NCM) = nfp - 1;
    at_start = true;
    verbal = false;
  }

  // Returns true after reporting so that the caller carries on. The count pass says nothing, since
  // the store pass meets the same error and shows it under the echoed line.
  bool syntax_error(Text what, Text word) {
    complete = 0;
    if (!count) {
      KVTO2(run, " \\%\\% %t '%t'", "\\x", what, word, 0, 0, st);
      if (st.error()) return false;
    }
    skipping = true;
    verbal = false;
    return true;
  }

  // Returns false on every path: a control character stops the pass, unlike a syntax error.
  bool report_ctrl(bool is_ctrlz, int pos, int line, int code) {
    KVTOG(run, 't', 0,
          is_ctrlz ? "\\n \\%\\% Found a Control-Z character in the Command file"
                   : "\\n \\%\\% Found a Control Character in the Command file",
          "\\n   at character position %i of line number %i.",
          "\\n   Please remove this character and try again.\\n", " ", " ", " ", pos, line, 0, 0,
          st);
    if (st.error()) return false;
    if (is_ctrlz)
      KVTO2(run, "[Having such a character before the end of the file will",
            "  confuse some compilers and editors.]\\n", " ", " ", 0, 0, st);
    else
      KVTO1(run, "   [The offending character has ICHAR value %i.]\\n", " ", code, st);
    if (st.error()) return false;
    return fail("E-Control character in Command file");
  }

  // One line of the text of a verbal description.
  bool verbal_line(std::string text) {
    // Trailing blanks go first, so that the ";" test below sees the last real character and blanks
    // do not force a break.
    text.resize(static_cast<size_t>(cmscan::last_nonblank(Text(text))));
    // s is the number of characters already laid out, breaks included; the loop ends when at most
    // 79 remain after it.
    int s = 0;
    while (static_cast<int>(text.size()) - s > kVerbalWidth) {
      bool found = false;
      // Looks backwards for the last blank among positions 50 to 79 of the piece and turns it into
      // the break, so the length is unchanged. For 100 characters with that blank at 70, s becomes
      // 70 and the remaining 30 need no further break.
      for (int p = s + kVerbalWidth; p >= s + 50; --p) {
        if (text[static_cast<size_t>(p - 1)] == ' ') {
          text[static_cast<size_t>(p - 1)] = line_break;
          s = p;
          found = true;
          break;
        }
      }
      if (!found) {  // no blank to break at: break after 79 characters
        text.insert(static_cast<size_t>(s + kVerbalWidth), 1, line_break);
        // The inserted break lengthens the text by one, hence the extra 1 to step over it.
        s += kVerbalWidth + 1;
      }
    }
    // Words after the "=" were stored by inner without a break behind them, so the first text line
    // needs one in front. Later lines need none, as each stored line is closed by its own break.
    if (!verbal_text && verbal_words_after_eq && !put(std::string(1, line_break))) return false;
    verbal_text = true;
    if (!put(text)) return false;
    // Only a ";" at the end of a line closes the description; one in the middle is stored as text.
    if (!text.empty() && text.back() == ';') {
      end_statement();
      return true;
    }
    return put(std::string(1, line_break));
  }

  bool keyword(const std::string& word) {
    int nmatch = 0;
    std::string first_mt;
    // All prototypes are tried even after a match, because a second one makes the keyword
    // ambiguous. Two prototypes whose first words both accept the word therefore always clash.
    for (size_t p = 0; p < protos.size(); ++p) {
      // Most prototypes are not the statement's: passed over without the
      // routines' checks, which a prototype with no word still meets.
      const std::string_view first = first_proto_word(protos[p]);
      std::string_view alt;
      if (!first.empty() && !matches_proto_word(Text(word), first, alt)) continue;
      bool found = false;
      int ws = 0, we = 0;
      CMSUBW(run, Text(protos[p]), 1, found, ws, we, st);
      if (st.error()) return false;
      if (!found) {
        tr.internal("E-first word of a prototype command not found");
        return false;
      }
      int match = 0, mlen = 0;
      std::string mt;
      CMMAT(run, Text(word), Text(protos[p]).sub(ws, we), match, mt, mlen, st);
      if (st.error()) return false;
      if (match) {
        if (++nmatch == 1) {
          proto = static_cast<int>(p);
          first_mt = mt;
        }
      }
    }
    if (nmatch > 1) return syntax_error("Ambiguous keyword", Text(word));
    if (nmatch == 0) return syntax_error("Unknown keyword", Text(word));
    {
      bool found = false;
      int ws = 0, we = 0;
      CMSUBW(run, Text(protos[static_cast<size_t>(proto)]), 1, found, ws, we, st);
      // Remembered here because run_all must later switch from words to whole lines of text for
      // this statement.
      verbal = Text(protos[static_cast<size_t>(proto)]).sub(ws, we).sv() == "verbal";
      verbal_words_after_eq = false;
      verbal_text = false;
    }
    ++cm.NCM;
    if (!count) {
      INCPAR(run, cm.NCM, cm.MMCM, "MMCM", st);
      if (st.error()) return false;
      // Set before the keyword is stored, so that CMST points at its first character.
      cm.CMST(cm.NCM) = nfp;
    }
    at_start = false;
    wordidx = 2;  // a keyword is never "..."
    return put(first_mt);
  }

  bool inner(const std::string& word) {
    const std::string& pr = protos[static_cast<size_t>(proto)];
    bool found = false;
    int ws = 0, we = 0;
    CMSUBW(run, Text(pr), wordidx, found, ws, we, st);
    if (st.error()) return false;
    // A prototype must have a word for every step up to the ";" of its statement; running off its
    // end is an internal error, not the user's.
    if (!found) {
      tr.internal("E-Word not found in prototype command");
      return false;
    }
    const Text pw = Text(pr).sub(ws, we);
    int match = 0, mlen = 0;
    std::string mt;
    CMMAT(run, Text(word), pw, match, mt, mlen, st);
    if (st.error()) return false;
    if (!match) return syntax_error("Unexpected input...", Text(word));
    if (verbal && wordidx >= 4) verbal_words_after_eq = true;
    // The full alternative is stored, not the typed short form, after one blank. The ";" also gets
    // its blank, so a statement ends in " ;".
    if (!put(" ") || !put(mt)) return false;
    // The statement's word is tested, not the prototype's, so a ";" accepted by "..." still ends
    // the statement. Otherwise "..." stays the current word and takes any number of further words.
    if (word == ";") {
      end_statement();
    } else if (pw.sv() != "...") {
      ++wordidx;
    }
    return true;
  }

  bool params() {
    int tab = 9, cz = 26, n = 0;
    KVBNF1(run, "tab", tab, st);
    KVBNF1(run, "ctrlz", cz, st);
    std::string np(1, ' ');
    KVBNFC(run, "npch", MutText(np), n, st);
    if (st.error()) return false;
    tab_code = static_cast<char>(tab);
    ctrlz_code = static_cast<char>(cz);
    line_break = np[0];
    return true;
  }

  bool run_all() {
    if (!params()) return false;
    if (!count) {
      KVTO(run, "\\n --> Reading the Command file.\\n", st);
      if (st.error()) return false;
    }
    // Both passes read the same file from its first line.
    const int rc = file.rewind();
    if (rc != 0) {
      KVTO2(run, "\\n Error rewinding unit %i.", "\\n     (IOSTAT value is %i.) ", " ", " ",
            file.unit(), rc, st);
      return fail("E-ERROR REWINDING FILE");
    }
    cm.NCM = 0;
    std::string raw;
    while (true) {
      const int r = file.read(raw);
      if (r > 0) {
        KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
              "\\n     (IOSTAT value is %i.) ", " ", " ", file.unit(), r, st);
        return fail("E--READ ERROR");
      }
      if (r < 0) break;
      if (raw.size() > static_cast<size_t>(kLineLen)) raw.resize(static_cast<size_t>(kLineLen));
      ++lineno;
      const int lnb = cmscan::last_nonblank(Text(raw));
      // The earlier Control-Z was not at the end of the file after all. Blank lines after it are
      // accepted.
      if (ctrlz && lnb > 0) return report_ctrl(true, ctrlz_pos, ctrlz_line, ctrlz_code);
      // raw stays as read, so that the offending character can be fetched from it by position.
      std::string line = raw;
      const int ctl = cmscan::clean_controls(run, line, tab_code);
      if (ctl > 0) {
        const char c = raw[static_cast<size_t>(ctl - 1)];
        // Being the last non-blank character of its line, the Control-Z may be an end-of-file
        // mark, so judgement waits for the next lines.
        if (c == ctrlz_code && ctl == lnb) {
          ctrlz = true;
          ctrlz_pos = ctl;
          ctrlz_line = lineno;
        } else {
          return report_ctrl(c == ctrlz_code, ctl, lineno, static_cast<unsigned char>(c));
        }
      }
      const int cl = cmscan::last_nonblank(Text(line));
      if (!count) {
        KVTO1(run, "%t", Text(line.data(), cl), 0, st);
        if (st.error()) return false;
      }
      const int usable = cmscan::remove_comment(line, cl);
      if (usable == 0) continue;
      if (!count && usable > kMaxUsable) {
        // Shows the last 41 usable characters. The start cannot fall before the line, as usable is
        // above 500 here: for 505 it shows characters 465 to 505.
        KVTOG(run, 't', 0, "\\n \\%\\% This line of the Command file is too long.",
              "\\n  At most %i characters are allowed in each line.",
              "\\n The line in question ends with \\n  '%t'.", Text(line.data() + usable - 41, 41),
              " ", " ", kMaxUsable, 0, 0, 0, st);
        if (st.error()) return false;
        return fail("E-Line too long");
      }
      const Text text(line.data(), usable);
      // Once the "=" is matched, a new line of a verbal statement is stored as text and not split
      // into words. What follows the "=" on its own line still goes through inner.
      if (verbal && !at_start && !skipping && wordidx >= 4) {
        if (!verbal_line(std::string(text.sv()))) return false;
        continue;
      }
      int pos = 1, ws = 0, we = 0;
      while (cmscan::next_word(run, text, pos, "=;", true, !count, ws, we)) {
        const std::string word(text.sub(ws, we).sv());
        pos = we + 1;
        lastword = word;
        // After the ";" the rest of the same line is read as a new statement.
        if (skipping) {
          if (word == ";") {
            skipping = false;
            at_start = true;
          }
          continue;
        }
        if (!(at_start ? keyword(word) : inner(word))) return false;
      }
    }
    // The file ended inside a statement. If words were being skipped, its error has been reported
    // already.
    if (!at_start && !skipping) {
      if (!syntax_error("Last command not complete", Text(lastword))) return false;
    }
    if (count) {
      // The count pass hands its character total to read_command_file through CMST(1), which holds
      // no statement start at that point.
      if (cm.CMST.size() >= 1) cm.CMST(1) = nfp - 1;
      return true;
    }
    KVTO(run, "\\n (Finished reading the command file.)", st);
    if (st.error()) return false;
    // Closed after the store pass only; the count pass leaves the file open for the next rewind.
    file.close();
    return true;
  }
};

}  // namespace

void CMSUBW(Run& run, Text proto, int n, bool& found, int& ws, int& we, Status& st) {
  Trace tr(run, "CMSUBW", st);
  found = false;
  ws = we = 0;
  TSTLEI(run, 1, n, "E 1 110", st);
  if (st.error()) return tr.fail();
  int k = 0, i = 1;
  while (i <= proto.len) {
    while (i <= proto.len && proto.at(i) == ' ') ++i;
    if (i > proto.len) break;
    int j = i;
    while (j + 1 <= proto.len && proto.at(j + 1) != ' ') ++j;
    // In "a  bc" word 2 gives ws = 4 and we = 5. With too few words found stays false and no error
    // is set, so the caller decides what that means.
    if (++k == n) {
      found = true;
      ws = i;
      we = j;
      return;
    }
    i = j + 1;
  }
}

void CMMAT(Run& run, Text word, Text protoword, int& match, std::string& matched, int& mlen,
           Status& st) {
  Trace tr(run, "CMMAT ", st);
  match = 0;
  // Without a match the caller gets one blank and length 1, not an empty text.
  matched = " ";
  mlen = 1;
  std::string_view result;
  match = matches_proto_word(word, protoword.sv(), result) ? 1 : 0;
  if (!match) return;
  if (result.size() > static_cast<size_t>(kLineLen)) {
    match = 0;
    return tr.internal("E-MATCH too short");
  }
  matched.assign(result);
  mlen = static_cast<int>(result.size());
}

std::string stored_statement(const KVCM& cm, int i) {
  // The sign of CMST is ignored: its magnitude is the start position.
  const int s = std::abs(cm.CMST(i));
  const int e = cm.CMEN(i);
  std::string t;
  for (int k = s; k <= e; ++k) t += cm.CMCH(k);
  return t;
}

// Only shows the place and leaves it to the caller to set the error. pos counts from the start of
// CMCH, not of the statement.
void CMSEP(Run& run, Text type, int stmt, int pos, const KVCM& cm, Status& st) {
  Trace tr(run, "CMSEP ", st);
  const int S = std::abs(cm.CMST(stmt));
  const int E = cm.CMEN(stmt);
  int P = pos;
  // A position up to three past the end is marked at the last character.
  if (P > E && P <= E + 3) P = E;
  if (P < S || P > E + 3) {
    KVTO2(run, "\\n \\%\\% START=%i, END=%i", "\\x", " ", " ", S, E, st);
    KVTO1(run, " but CMCHPS=%i", " ", pos, st);
    return tr.internal("E-CMCHPS is out of range");
  }
  const std::string whole = stored_statement(cm, stmt);
  const int len = E - S + 1;
  std::string text;
  int marker = 0;
  if (len <= 76) {
    text = whole;
    marker = P - S + 1;
  } else if (E - P <= 38) {
    text = whole.substr(static_cast<size_t>(len - 76));
    marker = 76 - (E - P);
  } else if (P - S <= 38) {
    text = whole.substr(0, 76);
    marker = P - S + 1;
  } else {
    // Here P is more than 38 from both ends, so the window has 37 characters before it and 38
    // after. With S = 101 and P = 200 it starts at offset 62.
    text = whole.substr(static_cast<size_t>(P - 37 - S), 76);
    marker = 38;
  }
  text.resize(76, ' ');
  if (marker < 1 || marker > 76) {
    return tr.internal("E-Unexpected LNPOS");
  }
  std::string mark(76, ' ');
  mark[static_cast<size_t>(marker - 1)] = '?';
  Text kind;
  if (type.sv() == "sy") {
    kind = "Syntax";
  } else if (type.sv() == "sm") {
    kind = "Semantic";
  } else {
    return tr.internal("E-Unexpected TYPE");
  }
  KVTO2(run, "\\n %t\\n %t", "\\x", Text(text), Text(mark), 0, 0, st);
  if (st.error()) return;
  KVTOG(run, 't', 0, " \\%\\% %t error in Command file statement number %i near",
        "\\n      character number %i.", "\\x", kind, " ", " ", stmt, P - S + 1, 0, 0, st);
}

void CMRDF(Run& run, CmfLines& file, const std::vector<std::string>& protos, bool count_pass,
           KVCM& cm, int& complete, Status& st) {
  Reader r{run, file, protos, count_pass, cm, st};
  // The result can be dropped, because a stopped pass has set st, which the callers test.
  r.run_all();
  complete = r.complete;
}

void QGRCMF(Run& run, CmfLines& file, KVCM& cm, bool count_pass, const DebugFlags& debg,
            Status& st) {
  Trace tr(run, "QGRCMF", st);
  const std::vector<std::string> protos = command_prototypes(debg[130] != 0);
  int complete = 1;
  CMRDF(run, file, protos, count_pass, cm, complete, st);
  if (st.error()) return;
  // Syntax errors in the count pass are passed over here; the store pass finds them again and ends
  // in the failure below.
  if (count_pass || complete) return;
  KVTO(run, "\\n There is at least one error in your Command file.", st);
  if (st.error()) return;
  char mode = 'n';
  int lunit = 0;
  KVLOG(run, mode, lunit, st);
  if (st.error()) return;
  if (mode != 'n') {
    KVIEFN(run, 0, lunit, "To see the error(s), look at the LOG file", st);
    if (st.error()) return;
    KVTO(run, "(Search for \\%\\% in this LOG file.)", st);
    if (st.error()) return;
  }
  tr.fail("E-Error in command file input");
}

void QGRCMF(Run& run, int unit, KVCM& cm, bool count_pass, const DebugFlags& debg, Status& st) {
  UnitLines lines(run, unit);
  QGRCMF(run, lines, cm, count_pass, debg, st);
}

void read_command_file(Run& run, CmfLines& file, const DebugFlags& debg, Status& st) {
  KVCM& cm = run.mod<KVCM>();
  // A store of size 1 comes first, because the count pass needs CMST(1) to return its total. The
  // second KVALCM call then gets the counted statements and characters.
  KVALCM(run, 'p', 1, 1, st);
  if (st.error()) return;
  QGRCMF(run, file, cm, true, debg, st);
  if (st.error()) return;
  KVALCM(run, 'd', cm.NCM, cm.CMST(1), st);
  if (st.error()) return;
  QGRCMF(run, file, cm, false, debg, st);
}

// ---- Lines of a unit ------------------------------------------------------

int UnitLines::rewind() { return fl_rewind(run_, unit_); }

int UnitLines::read(std::string& line) { return fl_read_line(run_, unit_, line); }

void UnitLines::close() {
  // A failure to close stays in this local status and does not reach the caller.
  Status own;
  CLSEQ(run_, unit_, "keep", own);
}

}  // namespace kv
