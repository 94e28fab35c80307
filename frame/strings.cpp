// Routines on fixed-length texts and short lists.
#include "frame/strings.hpp"

#include "frame/install_params.hpp"
#include "frame/trace.hpp"

#include <algorithm>
#include <cstring>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"

namespace kv {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale; accented letters are not
// letters here.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Swaps the case of an ASCII letter, whose two forms lie 32 apart ('a' 97, 'A' 65), and returns
// other characters as they are.
char switch_case(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  return c;
}
bool occurs(char c, Text list) {
  return list.len > 0 && std::memchr(list.p, c, static_cast<size_t>(list.len));
}
bool all_blank(Text t) { return trimmed(t).empty(); }

// The tab character of the installation.
char tab_char(Run& run) {
  // The lookup has a status of its own, so a failure stays here and the caller's status is
  // untouched; the ordinary tab is then used.
  Status own;
  int code = 9;
  KVBNF1(run, "tab", code, own);
  return own.error() ? '\t' : static_cast<char>(code);
}

}  // namespace

void QBTRCS(Run& run, MutText text, Text kind, Status& st) {
  Trace tr(run, "QBTRCS", st);
  // An empty text returns before kind is looked at, so a wrong kind goes unreported in that case.
  if (text.len == 0) return;
  if (kind.len == 0) return tr.fail("E - Empty TYPE");
  const std::string_view k = trimmed(kind);
  bool upper;
  if (k == "UPPER" || k == "upper") {
    upper = true;
  } else if (k == "LOWER" || k == "lower") {
    upper = false;
  } else {
    return tr.fail("E - Invalid TYPE of case translation");
  }
  for (int i = 0; i < text.len; ++i)
    text.p[i] = upper ? upper_ascii(text.p[i]) : lower_ascii(text.p[i]);
}

void ICCHEQ(Text first, Text second, int& equal, Status& st) {
  (void)st;
  equal = 0;
  if (first.len != second.len) return;
  for (int i = 0; i < first.len; ++i) {
    const char a = first.p[i], b = second.p[i];
    // Just the first text's character is switched: that covers both directions, 'a' against 'A'
    // and 'A' against 'a', while digits and signs must be identical.
    if (a != b && switch_case(a) != b) return;
  }
  equal = 1;
}

void ICCEQ2(Text first, Text second, int& equal, Status& st) {
  // Declared lengths may differ here: "ab  " and "AB" both have the trimmed length 2, and only
  // those parts go to ICCHEQ, which demands equal lengths.
  const int la = QBSLL(first), lb = QBSLL(second);
  if (la != lb) {
    equal = 0;
    return;
  }
  ICCHEQ(first.sub(1, la), second.sub(1, lb), equal, st);
}

void KVISDG(Text ch, int& flag, Status& st) {
  (void)st;
  flag = (ch.len >= 1 && is_digit(ch.p[0])) ? 1 : 0;
}

void KVISLT(Text ch, int& flag, Status& st) {
  (void)st;
  flag = (ch.len >= 1 && is_letter(ch.p[0])) ? 1 : 0;
}

void INITCH(Run& run, MutText text, Text ch, Status& st) {
  Trace tr(run, "INITCH", st);
  if (ch.len != 1) return tr.fail("E-LEN(CH) not 1");
  if (text.len > 0) std::memset(text.p, ch.p[0], static_cast<size_t>(text.len));
}

void KVOMQ(Run& run, MutText text, Status& st) {
  Trace tr(run, "KVOMQ ", st);
  if (text.len > 1024) return tr.internal("E-NEWSTR not long enough");
  // Fewer than three characters cannot hold two quotes with something between them, so a bare pair
  // of quotes stays as it is.
  if (text.len < 3 || text.p[0] != '"') return;
  const Text rest = text.text().sub(2, text.len);
  // k counts within rest, which begins after the opening quote: for "ab" in quotes the closing
  // quote is at k = 3 and the inner text is 1..2.
  int k = 0;
  for (int i = 1; i <= rest.len; ++i) {
    if (rest.at(i) == '"') {
      k = i;
      break;
    }
  }
  // 0 means there is no closing quote and 1 that nothing stands between the quotes; both leave the
  // text unchanged.
  if (k <= 1) return;
  if (!all_blank(rest.sub(k + 1, rest.len))) return;
  // A copy is needed because assign writes over the very characters that rest views.
  const std::string inner = rest.sub(1, k - 1).str();
  text.assign(inner);
}

void KVOMSF(Run& run, MutText name, Text suffix, Status& st) {
  Trace tr(run, "KVOMSF", st);
  KVOMQ(run, name, st);
  if (st.error()) return;
  const int ls = QBSLL(suffix);
  const int ln = QBSLL(name);
  if (ln > 1024) return tr.internal("E-STR2 too short");
  // A name no longer than the suffix is kept, so a name consisting of the suffix alone never
  // becomes empty.
  if (ln <= ls) return;
  int eq = 0;
  // Compares the last ls characters: "run.DAT" with suffix ".dat" has ln = 7 and ls = 4, so 4..7
  // are compared and "run" remains.
  ICCHEQ(name.text().sub(ln - ls + 1, ln), suffix.sub(1, ls), eq, st);
  if (eq == 1) {
    const std::string head = name.text().sub(1, ln - ls).str();
    name.assign(head);
  }
}

void KVRMCC(Run& run, Text input, Text toblank, Text keep, MutText output, int& found,
            int& position, Status& st) {
  Trace tr(run, "KVRMCC", st);
  found = 0;
  position = 0;
  output.assign(Text(""));
  if (input.len > output.len) return tr.internal("E-OUTSTR not long enough");
  for (int i = 1; i <= input.len; ++i) {
    char c = input.at(i);
    // This comes before the control-character test, so a control character listed in toblank is
    // blanked without being reported in found and position, even if keep lists it too.
    if (occurs(c, toblank)) c = ' ';
    // Unsigned, because where char is signed the codes from 128 up would be negative and pass the
    // test for at most 31.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u <= 31 || u == 127) && !occurs(c, keep)) {
      c = ' ';
      if (found == 0) {
        found = 1;
        position = i;
      }
    }
    output.p[i - 1] = c;
  }
}

void KVCSCA(Run& run, Text text, int capacity, Text pname, std::vector<char>& store, int used,
            Status& st, int elemlen) {
  Trace tr(run, "KVCSCA", st);
  TSTLEI(run, 0, used, "E 1 110", st);
  if (!st.error()) TSTEQI(run, elemlen, 1, "E 1 130", st);
  if (st.error()) {
    tr.internal();
    return;
  }
  INCPAR(run, used + text.len, capacity, pname, st);
  if (st.error()) return;
  const size_t need = static_cast<size_t>(used) + static_cast<size_t>(text.len);
  // The store grows just as far as this text needs and never shrinks; a gap between its old end
  // and used is filled with blanks.
  if (store.size() < need) store.resize(need, ' ');
  if (text.len > 0) std::memcpy(store.data() + used, text.p, static_cast<size_t>(text.len));
}

void KVGNW3(Run& run, Text line, int start, int usesep, Text seps, int usequotes, int& found,
            int& wstart, int& wend, Status& st) {
  Trace tr(run, "KVGNW3", st);
  found = 0;
  if (start < 1) start = 1;
  // With nothing but blanks left, found is 0 and wstart and wend keep the caller's values, so test
  // found before using them.
  if (start <= line.len && all_blank(line.sub(start, line.len))) return;
  const char tab = tab_char(run);
  auto is_space = [&](char c) { return c == ' ' || c == tab; };
  for (int i = start; i <= line.len; ++i) {
    const char c = line.at(i);
    // Tested before blanks are skipped, so a blank or tab listed in seps is itself a word when
    // separators are in use.
    if (usesep != 0 && occurs(c, seps)) {
      wstart = wend = i;
      found = 1;
      return;
    }
    // A quote counts only where a word begins; inside an ordinary word it is a character like
    // others, so ab"c d" yields ab"c first.
    if (usequotes != 0 && c == '"') {
      int j = 0;
      for (int k = i + 1; k <= line.len; ++k) {
        if (line.at(k) == '"') {
          j = k;
          break;
        }
      }
      if (j == 0) {
        // No matching quote: show the line with a marker under the quote.
        std::string marker(512, ' ');
        if (i + 1 <= 512) marker[static_cast<size_t>(i)] = '?';
        KVTO2(run, "\\n%t", "\\n%t", line, marker, 0, 0, st);
        if (!st.error())
          KVTO1(run, "\\n \\%\\% No matching quote for quote in position %i.", " ", i, st);
        found = 0;
        return;
      }
      wstart = i;
      wend = j;
      found = 1;
      return;
    }
    if (is_space(c)) continue;
    // The word runs up to the next blank, tab or separator. With "," as separator, "  abc, de"
    // from 1 gives 3..5; starting again at wend+1 = 6 gives the comma.
    int j = i + 1;
    while (j <= line.len) {
      const char d = line.at(j);
      if (is_space(d) || (usesep != 0 && occurs(d, seps))) break;
      ++j;
    }
    wstart = i;
    wend = j - 1;
    found = 1;
    return;
  }
}

void KVGNW2(Run& run, Text line, int start, int usesep, Text seps, int& found, int& wstart,
            int& wend, Status& st) {
  Trace tr(run, "KVGNW2", st);
  KVGNW3(run, line, start, usesep, seps, 0, found, wstart, wend, st);
}

void KVGNWL(Run& run, Text line, int start, int& found, int& wstart, int& wend, Status& st) {
  Trace tr(run, "KVGNWL", st);
  // With usesep 0 the separator list is never consulted, so words end at blanks and tabs only.
  KVGNW2(run, line, start, 0, " ", found, wstart, wend, st);
}

void INTTOT(Run& run, int size, int count, const int* array, int& total, Status& st) {
  Trace tr(run, "INTTOT", st);
  // Set before the checks, so a rejected count returns a total of 0, as does a count of 0.
  total = 0;
  TSTLEI(run, 0, count, "E 1 110", st);
  // The array holds size values: never read beyond it.
  if (!st.error()) TSTLEI(run, count, size, "E 1 120", st);
  if (st.error()) return;
  uint32_t t = 0;  // wraps as the 32-bit sum would, without undefined overflow
  for (int i = 0; i < count; ++i) t += static_cast<uint32_t>(array[i]);
  total = static_cast<int>(t);
}

void IARFD(Run& run, int value, int size, const int* array, int first, int count, int& found,
           int& position, Status& st) {
  Trace tr(run, "IARFD ", st);
  found = 0;
  position = 0;
  const long long last = static_cast<long long>(first) + count - 1;
  if (last > size) return tr.internal("E-END too large");
  // Positions below 1 are skipped: first 0 with count 3 searches 1..2. A count of 0 or less puts
  // last before first and finds nothing.
  for (long long i = std::max(first, 1); i <= last; ++i) {
    if (array[i - 1] == value) {
      found = 1;
      position = static_cast<int>(i);
      return;
    }
  }
}

void GICFD(Run& run, Text name, int size, const Text* list, int first, int count, int& found,
           int& position, Status& st) {
  Trace tr(run, "GICFD ", st);
  found = 0;
  position = 0;
  const long long last64 = static_cast<long long>(first) + count - 1;
  // The 64-bit end is brought into int range before the checks, so an overflowing first plus count
  // cannot wrap to a small, acceptable end.
  const int last = static_cast<int>(std::clamp<long long>(last64, INT32_MIN, INT32_MAX));
  TSTLEI(run, 1, first, "E 1 110", st);
  if (!st.error()) TSTLEI(run, last, size, "E 1 120", st);
  if (st.error()) {
    tr.fail();
    return;
  }
  // Must come before list[0] is read, as an empty search may come with an empty list.
  if (count <= 0) return;
  const int L = QBSLL(name);
  if (L > list[0].len) return;
  // A blank name looks for the first blank element; the general loop below reads the element's
  // character at L and so needs L of at least 1.
  if (L == 0) {
    for (int i = first; i <= last; ++i) {
      if (all_blank(list[i - 1])) {
        found = 1;
        position = i;
        return;
      }
    }
    return;
  }
  if (L > 200) {
    KVTO2(run, "\\n Must increase parameter MMLEN ", "declared locally in subroutine '%t'.",
          "GICFD", " ", 0, 0, st);
    if (!st.error()) INCPAR(run, L, 200, "MMLEN", st);
    return;
  }
  for (int i = first; i <= last; ++i) {
    const Text e = list[i - 1];
    // The element may go on after L with blanks only. For the name "ab", "AB  " can match, "abc"
    // is dropped here and "a   " by the next test, since the name's last character is not blank.
    if (e.len > L && !all_blank(e.sub(L + 1, e.len))) continue;
    if (e.len < L || e.at(L) == ' ') continue;
    bool match = true;
    for (int k = 1; k <= L && match; ++k) {
      const char a = name.at(k), b = e.at(k);
      match = (b == a || b == switch_case(a));
    }
    if (match) {
      found = 1;
      position = i;
      return;
    }
  }
}

}  // namespace kv
