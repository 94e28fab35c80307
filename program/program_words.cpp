// The main program's own command-line words.
#include "program/program_words.hpp"

#include <string>
#include <vector>

#include "frame/conversion.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"

namespace kv {

namespace {

// Turns the command-line words held in KVBAS1 into the fields of ProgramWords. One pass splits
// each word at "=" and tries its value as an integer, the next matches the keys in order and fills
// the fields, and the last rejects words that do not start with "-". The first error ends the
// reading, so a bad option is reported before a stray word, wherever the two stand. Some options
// also act at once: deb sets a debug flag, and a few print a line.
struct Word {
  bool option = false;
  std::string key;  // without the leading "-"
  FixedStr<512> value;
  bool has_value = false;
  bool is_int = false;
  int ival = 0;
};

}  // namespace

void read_program_words(Run& run, ProgramWords& w, bool& own, Status& st) {
  own = false;
  // The reset comes before the first return, so a run with no words gets the defaults. An error
  // part way leaves the fields filled up to that point, so w is complete only when st holds no
  // error.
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
  // An index beyond the stored table gives an empty word. It stays a non-option, so the last pass
  // rejects it rather than the loop reading out of range.
  for (int i = 0; i < n; ++i) {
    const std::string word(i < static_cast<int>(b.PGOTHERWORDSCOMMANDLINE.size())
                               ? trimmed(b.PGOTHERWORDSCOMMANDLINE[static_cast<size_t>(i)].text())
                               : std::string_view());
    Word& wd = words[static_cast<size_t>(i)];
    if (word.empty() || word[0] != '-') continue;
    wd.option = true;
    wd.key = word.substr(1);
    // For "-si=12" p is 3: the key is the two characters from position 1, "si", and the value
    // starts at position 4, "12". The split is at the first "=", so a later one belongs to the
    // value.
    const size_t p = word.find('=');
    if (p != std::string::npos) {
      wd.has_value = true;
      FixedStr<512> k(word.substr(1, p - 1));
      QBTRCS(run, k, "lower", st);
      if (st.error()) return;
      wd.key = std::string(trimmed(k.text()));
      wd.value = word.substr(p + 1);
      int ok = 0;
      KVCTIP(run, wd.value, ok, wd.ival, st);
      if (st.error()) return;
      wd.is_int = ok == 1;
    }
  }

  // Second pass: the option words in order.
  for (const Word& wd : words) {
    if (!wd.option) continue;
    const Text key(wd.key);
    // A word without "=" never reaches the integer conversion and keeps is_int false, so a bare
    // "-si" fails here just as "-si=x" does.
    auto need_int = [&](const char* err) {
      if (!wd.is_int) fail(err);
      return wd.is_int;
    };
    if (eq_fixed(key, "si")) {
      if (!need_int("E-si string not a positive integer")) return;
      w.si_given = true;
      w.si = wd.ival;
    } else if (eq_fixed(key, "meth")) {
      w.meth_given = true;
      w.meth = wd.value.text();
    } else if (eq_fixed(key, "shm")) {
      w.shm = true;
    } else if (eq_fixed(key, "aa")) {
      w.aa = true;
    } else if (eq_fixed(key, "ap")) {
      int ok = 0;
      KVCHTR(run, wd.value.text().sub(1, QBSLL(wd.value)), ok, w.ap, st);
      if (st.error()) return;
      if (ok != 1) return fail("E-ap string not a positive integer");
      w.ap_given = true;
    } else if (eq_fixed(key, "af")) {
      if (!need_int("E-af string not a positive integer")) return;
      w.af_given = true;
      w.af = wd.ival;
    } else if (eq_fixed(key, "ac")) {
      w.ac_given = true;
      w.ac = wd.value.text();
    } else if (wd.key.rfind("aaflsi", 0) == 0) {
      // The branch takes each key that begins with aaflsi, and the integer is tested before the
      // exact key. Thus "-aaflsib=3" is reported as unexpected, but "-aaflsib" as lacking an
      // integer. The key aafllast differs at its sixth letter and passes on to its own branch.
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
      if (st.error()) return;
    } else if (eq_fixed(key, "csiflud")) {
      int v[20] = {};
      int count = 0, ok = 0;
      // The list has room for 20 integers, but exactly two are accepted.
      KVPLI(run, wd.value, 20, count, v, ok, st);
      if (st.error()) return;
      if (ok != 1 || count != 2) return fail("E-Expect two integers after \"-csiflud=\"");
      w.csiflud_given = true;
      w.csiflud[0] = v[0];
      w.csiflud[1] = v[1];
      KVTO2(run, " [CSIFLUD set to KSINT=%i, KMSTSL=%i (command line)]", "\\x", " ", " ", v[0],
            v[1], st);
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
      w.steps = wd.value.text();
    } else if (eq_fixed(key, "msc")) {
      w.msc_given = true;
      w.msc = wd.value.text();
    } else if (eq_fixed(key, "deb")) {
      if (!need_int("E-deb string not a positive integer")) return;
      // The value is used directly as an index into DEBG, so the range test has to stay ahead of
      // the write.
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
