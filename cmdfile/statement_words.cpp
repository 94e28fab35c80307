// Words and values of stored Command-file statements.
#include "cmdfile/statement_words.hpp"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/text_scan.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The statement's characters from relative position start to its end, as a
// view of the store (the store holds them one after another from position 1).
Text from(const KVCM& cm, int stmt, int start) {
  // A taken statement has a negative CMST, hence the absolute value. With CMST -40, CMEN 50 and
  // start 3, s is 42 and the view covers 9 characters, beginning at index 41 of the array.
  const int s = std::abs(cm.CMST(stmt)) + start - 1;
  const int e = cm.CMEN(stmt);
  // A start beyond the statement's end gives an empty text, not an error.
  if (e < s) return Text();
  return Text(cm.CMCH.data() + (s - 1), e - s + 1);
}

// The n-th (1-based) blank-separated word of t, or false.
bool blank_word(Text t, int n, std::string_view& w) {
  int k = 0, i = 1;
  while (i <= t.len) {
    while (i <= t.len && t.at(i) == ' ') ++i;
    // Only trailing blanks were left, so there is no further word.
    if (i > t.len) break;
    int j = i;
    while (j + 1 <= t.len && t.at(j + 1) != ' ') ++j;
    if (++k == n) {
      w = t.sub(i, j).sv();
      return true;
    }
    i = j + 1;
  }
  return false;
}

}  // namespace

// Asks for word 1, 2 and so on until there is none; "start with mmnz =" gives 4 and a blank text
// 0.
int count_words(Text t) {
  int n = 0;
  std::string_view w;
  while (blank_word(t, n + 1, w)) ++n;
  return n;
}

void CMRFPC(Run& run, int stmt, int start, std::string& out, int outlen, const KVCM& cm,
            Status& st) {
  (void)run;
  (void)st;
  out.assign(from(cm, stmt, start).sv());
  out.resize(static_cast<size_t>(outlen), ' ');
}

// Steps through the words with cmscan::next_word and stops after passing n of them, so n = 0 takes
// the first. Running out of words is an internal error, so callers must know that the word exists.
void CMGNWC(Run& run, std::string& word, int stmt, int start, int& next, int n, const KVCM& cm,
            Status& st) {
  Trace tr(run, "CMGNWC", st);
  const Text buf = from(cm, stmt, start);
  int pos = 1, ws = 0, we = 0, count = 0;
  while (cmscan::next_word(run, buf, pos, "", true, true, ws, we)) {
    if (++count == n + 1) {
      word.assign(buf.p + (ws - 1), static_cast<size_t>(we - ws + 1));
      // we counts from start, with 1 as its first character: start 1 and a word ending at 5 give
      // next 6.
      next = start + we;
      return;
    }
    pos = we + 1;
  }
  tr.internal("E-Word not found");
}

// Searches in store order and compares only as many words as the keyword has, so text after them
// is free. Finding a statement changes the store: a repeated call moves on to the next match,
// which is how CMPSC notices duplicates.
void CMGNCK(Run& run, Text keyword, int& stmt, KVCM& cm, Status& st) {
  (void)run;
  (void)st;
  stmt = 0;
  // The keyword's own words, split once.
  std::vector<std::string_view> words;
  for (std::string_view w; blank_word(keyword, static_cast<int>(words.size()) + 1, w);)
    words.push_back(w);
  for (int i = 1; i <= cm.NCM; ++i) {
    if (cm.CMST(i) <= 0) continue;
    const Text s = from(cm, i, 1);
    bool all = true;
    // Whole words are compared, so "mmnz" does not match "mmnz1". A keyword without words would
    // match the first untaken statement.
    for (size_t k = 0; k < words.size() && all; ++k) {
      std::string_view b;
      all =
          blank_word(s, static_cast<int>(k) + 1, b) && cmscan::same_nocase(Text(words[k]), Text(b));
    }
    if (all) {
      stmt = i;
      // Negating keeps the position, which the other routines recover with std::abs.
      cm.CMST(i) = -cm.CMST(i);
      return;
    }
  }
}

// Fetches the word through CMGNWC and compares it without regard to case or outer blanks. Only on
// a mismatch is the statement scanned again, to find where to put the error mark.
void CMEXWD(Run& run, Text expected, int start, int& next, int n, int stmt, const KVCM& cm,
            Status& st) {
  Trace tr(run, "CMEXWD", st);
  std::string word;
  CMGNWC(run, word, stmt, start, next, n, cm, st);
  if (st.error()) return;
  if (trimmed(Text(word)).size() == trimmed(expected).size() &&
      cmscan::same_nocase(Text(trimmed(Text(word))), Text(trimmed(expected))))
    return;
  // Mark the word found: the start of the (n+1)-th word from start.
  const Text buf = from(cm, stmt, start);
  // If the second scan finds no such word, the mark stays at start.
  int pos = 1, ws = 0, we = 0, count = 0, mark = 1;
  while (cmscan::next_word(run, buf, pos, "", true, false, ws, we)) {
    if (++count == n + 1) {
      mark = ws;
      break;
    }
    pos = we + 1;
  }
  // Turns the relative mark into a position in the store: CMST 40, start 1 and mark 18 give 57.
  CMSEP(run, "sm", stmt, std::abs(cm.CMST(stmt)) + start - 1 + mark - 1, cm, st);
  if (st.error()) return;
  KVTO2(run, " Expected '%t' but found '%t'.", "\\x", trimmed(expected), Text(word), 0, 0, st);
  if (st.error()) return;
  tr.fail("E-Error in Command file statement");
}

// Goes on searching after the first match, so a second statement with the same keyword is an
// error, not an override. When nothing matches, found is 0, word is one blank and both numbers are
// -1.
void CMPSC(Run& run, Text keyword, char kind, int valword, int& found, std::string& word, int& ival,
           float& rval, KVCM& cm, Status& st) {
  Trace tr(run, "CMPSC ", st);
  word.assign(1, ' ');
  ival = -1;
  rval = -1.0f;
  found = 0;
  const std::string_view key = trimmed(keyword);
  while (true) {
    int stmt = 0;
    CMGNCK(run, keyword, stmt, cm, st);
    if (st.error()) return;
    // The normal way out, both when the statement is absent and after a single one has been read.
    if (stmt == 0) return;
    const int S = std::abs(cm.CMST(stmt));
    if (found) {
      CMSEP(run, "sm", stmt, S, cm, st);
      if (st.error()) return;
      KVTO2(run, "\\%\\% Found more than one command beginning with \\n '%t'",
            "\\n This should not happen.", Text(key), " ", 0, 0, st);
      if (st.error()) return;
      return tr.fail("E-Repeated command not allowed here");
    }
    found = 1;
    std::string w;
    int next = 0;
    // CMGNWC counts the words to skip, hence valword - 1. In "start with mmnz = 500 ;" with
    // valword 5, skipping 4 gives "500", and the later check skips 5 to reach ";".
    CMGNWC(run, w, stmt, 1, next, valword - 1, cm, st);
    if (st.error()) return;
    auto bad = [&](Text msg, Text status) {
      // Marks the place just after the keyword and one blank: S 40 and the 17 characters of "start
      // with mmnz =" give 58.
      CMSEP(run, "sm", stmt, S + static_cast<int>(key.size()) + 1, cm, st);
      if (st.error()) return;
      KVTO1(run, msg, Text(key), 0, st);
      if (st.error()) return;
      tr.fail(status);
    };
    switch (kind) {
      case 'c':
        // A ";" here means that the statement ended before its value.
        if (w == ";")
          return bad("Expected word after \\b\"%t\".", "E-Expected word in Command file statement");
        word = w;
        break;
      case 'i':
        if (!cmscan::digits_value(run, Text(w), ival))
          return bad("Expected integer after \\b\"%t\".",
                     "E-Expected integer in Command file statement");
        break;
      case 'r':
        if (!cmscan::real_value(run, Text(w), rval))
          return bad("Expected real number after \\b\"%t\".",
                     "E-Expected real number in Command file statement");
        break;
      default:
        return tr.internal("E-Unexpected EXVAL");
    }
    CMEXWD(run, ";", 1, next, valword, stmt, cm, st);
    if (st.error()) return;
  }
}

// Reads the value as a word through CMPSC, which also deals with duplicates and the closing ";".
// Only the first character decides, so "yes" and "y" are equal.
void CMPSOC(Run& run, Text keyword, int valword, Text letters, int& found, char& letter, KVCM& cm,
            Status& st) {
  Trace tr(run, "CMPSOC", st);
  std::string w;
  int iv = 0;
  float rv = 0;
  CMPSC(run, keyword, 'c', valword, found, w, iv, rv, cm, st);
  if (st.error()) return;
  if (!found) return;
  const char c = w.empty() ? ' ' : w[0];
  for (int i = 0; i < letters.len; ++i) {
    if (lower_ascii(letters.p[i]) == lower_ascii(c)) {
      // Returns the letter as spelled in letters, not as typed, so callers can compare it without
      // regard to case.
      letter = letters.p[i];
      return;
    }
  }
  KVTOG(run, 't', 0, "\\n \\%\\% Unexpected word number %i \"%t\" in Command file",
        "\\n    statement beginning \"%t\".", " [Please check the allowed options for this %t.]",
        Text(w), trimmed(keyword), "statement in KVD-3", valword, 0, 0, 0, st);
  if (st.error()) return;
  tr.fail("E-Unexpected option " + w + " in Command file statement");
}

void CMPYN(Run& run, Text keyword, int& flag, Text yestext, Text notext, KVCM& cm, Status& st) {
  Trace tr(run, "CMPYN ", st);
  // The keyword comes without its "=", so the value is two words further on: "nud" gives 3 for
  // "nud = yes ;". Callers of CMPSC that include the "=" count it themselves.
  const int valword = count_words(keyword) + 2;
  int found = 0;
  char letter = ' ';
  CMPSOC(run, keyword, valword, "yn", found, letter, cm, st);
  if (st.error()) return;
  if (!found) return;
  if (letter == 'y') {
    flag = 1;
    KVTO1(run, "\\n (%t.)", trimmed(yestext), 0, st);
  } else if (letter == 'n') {
    flag = 0;
    std::string no(trimmed(notext));
    if (no.empty()) {
      std::string y(trimmed(yestext));
      if (!y.empty()) {
        const char c = y[0];
        // Switches the case of the first letter, as it no longer opens the sentence: "Doing
        // writes" becomes "Not doing writes".
        y[0] = (c >= 'a' && c <= 'z') ? upper_ascii(c) : lower_ascii(c);
      }
      no = "Not " + y;
    }
    KVTO1(run, "\\n (%t.)", Text(no), 0, st);
  } else {
    // CMPSOC was given only "yn", so this guards against a change to that list.
    return tr.internal("E-Unexpected CH");
  }
}

}  // namespace kv
