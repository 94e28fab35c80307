// Action-list scans and set-size bounds.
#include "includes/action_scans.hpp"

#include <string>

#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

int count_of(const RVINC5& t, const char* type) {
  int n = 0;
  for (int i = 1; i <= t.NUMIG; ++i) n += t.IGTP(i) == type ? 1 : 0;
  return n;
}

// A write to the terminal or to a new text file: the k-th write is the
// k-th "wr" action of the list.
bool terminal_or_text(const RVINC5& t, int k) {
  if (k < 1 || k > t.NUMWR || k > t.WRFLN.size()) return false;
  const int f = t.WRFLN(k);
  if (f == -1) return true;
  return f >= 1 && f <= t.MMNFL && t.FLTYP(f) == "new" && t.FLFM(f) == 't';
}

// Scans the actions from NUMIG down to low for the first SET, SUBSET or
// (with writes) qualifying WRITE; its type and count, or "1" and 0.
bool scan(const RVINC5& t, int low, bool writes, FixedStr<2>& last, int& count) {
  // The number of each "wr" action in list order.
  int wr = 0;
  if (writes) wr = count_of(t, "wr");
  for (int i = t.NUMIG; i >= low && i >= 1; --i) {
    const FixedStr<2>& k = t.IGTP(i);
    if (k == "st" || k == "ss") {
      last = k;
      count = count_of(t, k == "st" ? "st" : "ss");
      return true;
    }
    if (writes && k == "wr") {
      if (terminal_or_text(t, wr)) {
        last = "wr";
        count = i;
        return true;
      }
      --wr;
    }
  }
  last = "1";
  count = 0;
  return false;
}

}  // namespace

void QGLSS(Run& run, int start, FixedStr<2>& last, int& count, int& noneafter, Status&) {
  const auto& t = run.get<RVINC5>();
  scan(t, 1, false, last, count);
  FixedStr<2> l2;
  int c2 = 0;
  noneafter = scan(t, start, false, l2, c2) ? 0 : 1;
}

void QGLSSW(Run& run, int start, bool formrd, FixedStr<2>& last, int& count, int& noneafter,
            Status&) {
  const auto& t = run.get<RVINC5>();
  scan(t, 1, true, last, count);
  FixedStr<2> l2;
  int c2 = 0;
  noneafter = scan(t, start + 1, true, l2, c2) ? 0 : 1;
  if (!formrd) return;
  const int low = count == 0 ? 1 : count + 1;
  for (int i = t.NUMIG; i >= low; --i) {
    if (t.IGTP(i) == "fm" || t.IGTP(i) == "rd") {
      last = t.IGTP(i);
      count = i;
      return;
    }
  }
  last = "dn";
  count = t.NUMIG + 1;
}

void QGSZUB(Run& run, char action, int numstf, const int32_t* szubf, Status& st) {
  Trace tr(run, "QGSZUB", st);
  auto& t = run.mod<RVINC5>();
  if (numstf < t.NUMST || numstf > t.MMNST) return tr.internal("E-NUMST,NUMSTF problem");
  for (int i = 1; i <= numstf; ++i) {
    if (szubf[i - 1] < t.SSZ(i)) return tr.internal("E-SZUBF/SSZ problem");
  }
  if (action != 'e' && action != 'o') {
    return tr.internal("E-Unexpected ACTION " + std::string(1, action));
  }
  for (int i = action == 'e' ? 1 : t.NUMST + 1; i <= numstf; ++i) t.SZUB(i) = t.SSZ(i);
  t.NUMST = numstf;
}

}  // namespace kv
