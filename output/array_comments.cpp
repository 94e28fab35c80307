// The comment block before an array on a text file and the headings of its
// submatrices.
#include "output/array_comments.hpp"

#include <string>

#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "output/number_lists.hpp"

namespace kv {

// Builds the first line piece by piece in line, with p as the last column filled, then writes it
// with its underline, a separate size line if the size did not fit, and the long name if there is
// one.
void QGHWCT(Run& run, int unit, Text name, int narg, const int sizes[7], Text sepch, Text longname,
            const int setno[7], const int eltno[7], const SetTables& sets, Status& st) {
  Trace tr(run, "QGHWCT", st);
  // As long as line can be, 128 characters; it is cut to p columns when written.
  const std::string underline = " !" + std::string(126, '-');
  const int L = QBSLL(name);
  FixedStr<128> line(" ! Values of " + name.sub(1, L).str());
  // The lead text " ! Values of " takes 13 columns, so a name of 4 letters gives p = 17.
  int p = L + 13;
  bool own_size_line = false;
  std::string sz;
  if (narg <= 0) {
    line.put(p + 1, 128, "  (a single number)");
  } else {
    int lt = 0;
    KVSES2(run, narg, sepch, setno, eltno, sets, MutText(line.c + p, 128 - p), lt, st);
    if (st.error()) return;
    p += lt;
    char t[200];
    int used = 0;
    KVCXSZ(run, narg > 7 ? 7 : narg, sizes, t, 200, used, st);
    if (st.error()) return;
    sz.assign(t, static_cast<size_t>(used));
    // The words before the size take 20 columns. With p = 26 and size "3x4" the line ends at
    // column 49 and fits in 78. p is not advanced, so the underline covers the name and its
    // arguments but not the size.
    if (p + 20 + used <= 78) {
      line.put(p + 1, 128, " - an array of size " + sz);
    } else {
      own_size_line = true;
    }
  }
  KVTOG(run, 'u', unit, "\\n !", "\\n%t", "\\n%t\\n !", line, Text(underline).sub(1, p), " ", 0, 0,
        0.0f, 0.0f, st);
  if (st.error()) return;
  if (own_size_line) {
    KVTOG(run, 'u', unit, "%t\\n !", "\\x", "\\x", " ! This array is of size " + sz, " ", " ", 0, 0,
          0.0f, 0.0f, st);
    if (st.error()) return;
  }
  const std::string_view ln = trimmed(longname);
  size_t lead = 0;
  while (lead < ln.size() && ln[lead] == ' ') ++lead;
  // A long name that is empty or all blanks adds no line.
  if (lead >= ln.size()) return;
  const std::string rest(ln.substr(lead, 128));
  // Brackets are put round texts of up to 74 characters; longer ones, cut at 128, go without.
  const std::string text = rest.size() > 74 ? " ! " + rest : " ! [" + rest + "]";
  KVTOG(run, 'u', unit, "%t\\n !", "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

void TXSMHD(Run& run, int heading, int unit, int narg, int labels, Text name, Text sepch,
            const int setno[8], int eltno[8], int d1, int d2, int size1, int size2,
            const SetTables& sets, MutText csexp, int& lcsexp, Status& st) {
  Trace tr(run, "TXSMHD", st);
  const int L = QBSLL(name);
  const std::string nm = name.sub(1, L).str();
  auto line = [&](const std::string& s) {
    KVTOG(run, 'u', unit, "%t", "\\x", "\\x", Text(s).sub(1, 78), " ", " ", 0, 0, 0.0f, 0.0f, st);
  };
  if (heading != 0) {
    // -1 marks the two dimensions that vary over the submatrix while the heading is built; the
    // others keep their element numbers. A dimension number of 0 hits the spare position, which
    // the calls skip by passing setno + 1 and eltno + 1.
    eltno[d1] = -1;
    eltno[d2] = -1;
    if (labels != 0) {
      const int L1 = QBSLL(sets.set_name(setno[d1]));
      const int L2 = QBSLL(sets.set_name(setno[d2]));
      FixedStr<78> t;
      int lt = 0;
      KVSES2(run, narg, sepch, setno + 1, eltno + 1, sets, t, lt, st);
      if (st.error()) return;
      std::string first = " ! The matrix " + nm + std::string(t.c, static_cast<size_t>(lt));
      if (first.size() > 78) first.resize(78);
      // q is the length of first, whose lead text takes 14 columns. y is the length of what
      // follows: 24 fixed characters and the two set names.
      int q = L + lt + 14;
      const int y = L1 + L2 + 24;
      // With q = 40 and set names of 12 letters each, y is 48 and 88 exceeds 72, so the matrix
      // name gets its own line and the rest starts again after " ! ", 3 columns in.
      if (q + y > 72) {
        line(first);
        if (st.error()) return;
        first = " ! ";
        q = 3;
      }
      std::string second = first.substr(0, static_cast<size_t>(q)) + " with %1 in " +
                           sets.set_name(setno[d1]).sub(1, L1).str() + " and %2 in " +
                           sets.set_name(setno[d2]).sub(1, L2).str() + ".";
      second.resize(78, ' ');
      // Plus signs fill up to column 78, after one blank behind the full stop.
      for (int c = q + y + 2; c <= 78; ++c) second[static_cast<size_t>(c - 1)] = '+';
      line(second);
      if (st.error()) return;
    } else {
      FixedStr<78> pt;
      int lp = 0;
      const int ones[7] = {1, 1, 1, 1, 1, 1, 1};
      KVCPSZ(run, narg, eltno + 1, ones, pt, lp, st);
      if (st.error()) return;
      FixedStr<78> s1, s2;
      int l1 = 0, l2 = 0;
      KVPITC(run, size1, s1, l1, st);
      if (!st.error()) KVPITC(run, size2, s2, l2, st);
      if (st.error()) return;
      std::string s = " ! The " + std::string(pt.c, static_cast<size_t>(lp)) +
                      " submatrix with %1=1-" + std::string(s1.c, static_cast<size_t>(l1)) +
                      ", %2=1-" + std::string(s2.c, static_cast<size_t>(l2)) + ".";
      const int T = static_cast<int>(s.size());
      // The position-number form is never split over two lines; a text of 72 or more characters is
      // an error.
      if (T + 1 > 72) return tr.internal("E-Line too long");
      s.resize(78, ' ');
      for (int c = T + 2; c <= 78; ++c) s[static_cast<size_t>(c - 1)] = '+';
      line(s);
      if (st.error()) return;
    }
  }
  if (labels == 0) return;
  // The corner expression needs 0 in the two varying dimensions where the heading had -1, so the
  // label is built a second time. The caller's eltno keeps these zeros.
  eltno[d1] = 0;
  eltno[d2] = 0;
  FixedStr<78> t;
  int lt = 0;
  KVSES2(run, narg, sepch, setno + 1, eltno + 1, sets, t, lt, st);
  if (st.error()) return;
  const std::string e = nm + std::string(t.c, static_cast<size_t>(lt));
  // Tested before assigning, so on this error csexp and lcsexp are unchanged.
  if (static_cast<int>(e.size()) > csexp.len) return tr.internal("E-CSEXP too short");
  csexp.assign(e);
  lcsexp = static_cast<int>(e.size());
}

}  // namespace kv
