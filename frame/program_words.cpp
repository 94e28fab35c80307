// The main program's own command-line words.
#include "frame/program_words.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/messages.hpp"
#include "startup/kvbas1.hpp"

namespace kv {

namespace {

// Turns the command-line words left for the main program into a ProgramWords record, in three
// passes. The first splits each word into key, value and, where the value is all digits, an
// integer; the second acts on the option words in order; the third rejects words without a leading
// "-". Results are stored as each word is met, so an error halfway leaves the earlier settings and
// DEBG flags in place. Errors raised here go through one local helper that also sets own, while
// errors coming back from KVTO1 and KVTO2 leave own false.
struct Word {
  bool option = false;
  std::string key;    // without the leading "-"
  std::string value;
  bool has_value = false;
  bool is_int = false;
  int ival = 0;
};

// pending: KVCTIP (frame/conversion): the value up to its trimmed length is
// all digits.
bool digits_value(const std::string& v, int& out) {
  // An empty value is accepted and gives 0, because the loop finds no character to refuse;
  // int_list therefore tests for empty items itself.
  const std::string_view t = trimmed(Text(v));
  long long n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    // Holding n at the largest int after every digit keeps the next multiplication inside long
    // long and the final cast in range: 99999999999 comes out as 2147483647.
    if (n > 2147483647LL) n = 2147483647LL;
  }
  out = static_cast<int>(n);
  return true;
}

// pending: KVCHTR (frame/conversion): a decimal number.
bool real_value(const std::string& v, float& out) {
  const std::string s(trimmed(Text(v)));
  if (s.empty()) return false;
  std::string t = s;
  // strtof does not know the "d" exponent letter, so 1.5d2 is rewritten as 1.5E2 and read as 150.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'E';
  char* end = nullptr;
  const float r = std::strtof(t.c_str(), &end);
  // strtof skips leading blanks by itself, so blanks and tabs are looked for separately; *end
  // catches trailing characters, as in "5x". On failure out keeps its old value.
  if (end == t.c_str() || *end != '\0' || t.find_first_of(" \t") != std::string::npos) return false;
  out = r;
  return true;
}

// pending: KVPLI (frame/conversion): comma-separated non-negative integers.
bool int_list(const std::string& v, std::vector<int>& out) {
  const std::string s(trimmed(Text(v)));
  out.clear();
  if (s.empty()) return false;
  size_t start = 0;
  for (;;) {
    // For "2,4" the first turn finds the comma at 1 and takes "2", then start becomes 2, no comma
    // is found, and "4" ends the list. A trailing comma leaves an empty last item, which is
    // refused.
    const size_t k = s.find(',', start);
    const std::string item = s.substr(start, k == std::string::npos ? std::string::npos : k - start);
    int n = 0;
    if (trimmed(Text(item)).empty() || item[0] == ' ' || !digits_value(item, n)) return false;
    out.push_back(n);
    if (out.size() > 20) return false;
    if (k == std::string::npos) return true;
    start = k + 1;
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = lower_ascii(c);
  return s;
}

}  // namespace

void read_program_words(Run& run, ProgramWords& w, bool& own, Status& st) {
  own = false;
  // Clearing comes before the test for no words, so a run without any still gets the default
  // record.
  w = ProgramWords{};
  KVBAS1& b = run.mod<KVBAS1>();
  const int n = b.PGNUMOTHERWORDSCOMMANDLINE;
  if (n <= 0) return;
  auto fail = [&](const std::string& text) {
    own = true;
    st.set(text);
  };
  if (!b.CMFCML) return fail("E-Options on command line allowed only if also have \"-cmf\"");

  // First pass: key and value of each word.
  std::vector<Word> words(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The count and the vector are separate cells, so the index is checked; a place beyond the
    // vector counts as an empty word, which the third pass rejects.
    const std::string word(i < static_cast<int>(b.PGOTHERWORDSCOMMANDLINE.size())
                               ? trimmed(b.PGOTHERWORDSCOMMANDLINE[static_cast<size_t>(i)].text())
                               : std::string_view());
    Word& wd = words[static_cast<size_t>(i)];
    if (word.empty() || word[0] != '-') continue;
    wd.option = true;
    wd.key = word.substr(1);
    const size_t p = word.find('=');
    if (p != std::string::npos) {
      wd.has_value = true;
      wd.key = lower(word.substr(1, p - 1));
      wd.value = word.substr(p + 1);
      // Only a word with "=" gets here, so a bare "-si" keeps is_int false and is refused by
      // need_int.
      wd.is_int = digits_value(wd.value, wd.ival);
    }
  }

  // Second pass: the option words in order.
  for (const Word& wd : words) {
    if (!wd.option) continue;
    const Text key(wd.key);
    auto need_int = [&](const char* err) {
      // The caller has to return when this yields false; the error is already set by then.
      if (!wd.is_int) fail(err);
      return wd.is_int;
    };
    if (eq_fixed(key, "si")) {
      if (!need_int("E-si string not a positive integer")) return;
      w.si_given = true;
      w.si = wd.ival;
    } else if (eq_fixed(key, "meth")) {
      w.meth_given = true;
      w.meth = wd.value;
    } else if (eq_fixed(key, "shm")) {
      w.shm = true;
    } else if (eq_fixed(key, "aa")) {
      w.aa = true;
    } else if (eq_fixed(key, "ap")) {
      if (!real_value(wd.value, w.ap)) return fail("E-ap string not a positive integer");
      w.ap_given = true;
    } else if (eq_fixed(key, "af")) {
      if (!need_int("E-af string not a positive integer")) return;
      w.af_given = true;
      w.af = wd.ival;
    } else if (eq_fixed(key, "ac")) {
      w.ac_given = true;
      w.ac = wd.value;
    } else if (wd.key.rfind("aaflsi", 0) == 0) {
      // The branch takes every key that starts with "aaflsi", and the integer test precedes the
      // exact names: "-aaflsix" fails as a non-integer, "-aaflsix=3" as an unexpected word.
      if (!need_int("E-aaflsi string not a positive integer")) return;
      if (eq_fixed(key, "aaflsi")) {
        w.aaflsi_given = true;
        w.aaflsi = wd.ival;
      } else if (eq_fixed(key, "aaflsia")) {
        w.aaflsia_given = true;
        w.aaflsia = wd.ival;
      } else {
        return fail("E-Unexpected AAFLSI word:" + wd.key);
      }
    } else if (eq_fixed(key, "aafllast")) {
      w.aafllast = true;
    } else if (eq_fixed(key, "csifludexsi")) {
      if (!need_int("E-csifludexsi string not a positive integer")) return;
      w.csifludexsi_given = true;
      w.csifludexsi = wd.ival;
      KVTO1(run, " [CSIFLUDEXSI set to %i (command line)]", " ", wd.ival, st);
      // Returning without fail keeps own false, which marks the error as one from the called
      // routine.
      if (st.error()) return;
    } else if (eq_fixed(key, "csiflud")) {
      std::vector<int> v;
      if (!int_list(wd.value, v) || v.size() != 2) return fail("E-Expect two integers after \"-csiflud=\"");
      w.csiflud_given = true;
      w.csiflud[0] = v[0];
      w.csiflud[1] = v[1];
      KVTO2(run, " [CSIFLUD set to KSINT=%i, KMSTSL=%i (command line)]", "\\x", " ", " ", v[0], v[1], st);
      if (st.error()) return;
    } else if (eq_fixed(key, "tr")) {
      w.tr = true;
    } else if (eq_fixed(key, "m28")) {
      w.m28 = true;
    } else if (eq_fixed(key, "nosim")) {
      w.nosim = true;
    } else if (eq_fixed(key, "nps")) {
      w.nps = true;
    } else if (eq_fixed(key, "udc")) {
      w.udc = true;
    } else if (eq_fixed(key, "steps")) {
      w.steps_given = true;
      w.steps = wd.value;
    } else if (eq_fixed(key, "msc")) {
      w.msc_given = true;
      w.msc = wd.value;
    } else if (eq_fixed(key, "deb")) {
      if (!need_int("E-deb string not a positive integer")) return;
      // DEBG has 201 cells with cell 0 unused, so this range check must stay ahead of the
      // indexing.
      if (wd.ival < 1 || wd.ival > 200) return fail("E-\"-deb=\" value out of range");
      run.mod<QGDEBG>().DEBG[static_cast<size_t>(wd.ival)] = 1;
      KVTO1(run, "[DEBG(%i) set (from command line)]", " ", wd.ival, st);
      if (st.error()) return;
    } else {
      return fail("E-Unexpected option on command line: " + wd.key);
    }
  }

  // Third pass: every word is an option word.
  for (const Word& wd : words)
    if (!wd.option) return fail("E-Found unknown options on command line");
}

}  // namespace kv
