// The element names of product sets.
#include <algorithm>
#include <string>

#include "frame/conversion.hpp"
#include "frame/trace.hpp"
#include "includes/set_statements.hpp"
#include "modules/set_tables.hpp"
#include "startup/direct_records.hpp"

namespace kv {

namespace {

// The names of a product: the element store, or the records of the token
// scratch file of an extra statement.
class NameList {
 public:
  NameList(Run& run, int unit) : run_(run), unit_(unit) {}
  bool get(int pos, FixedStr<12>& nm, Status& st) {
    if (unit_ != 0) {
      QBGTRC(run_, unit_, pos, nm, st);
      return !st.error();
    }
    const auto& el = run_.get<RVINC3>();
    if (pos < 1 || pos > el.MMEL) return false;
    nm = el.STEL(pos);
    return true;
  }
  bool put(int pos, const FixedStr<12>& nm, Status& st) {
    if (unit_ != 0) {
      QBPTRC(run_, unit_, pos, nm, st);
      return !st.error();
    }
    auto& el = run_.mod<RVINC3>();
    if (pos < 1 || pos > el.MMEL) return false;
    el.STEL(pos) = nm;
    return true;
  }

 private:
  Run& run_;
  int unit_;
};

// One part of a product name: the element's name, with the prefix (the
// set's first letter in capitals and the element's number) unless it
// begins with it, cut to at most limit characters.
std::string part(Run& run, const FixedStr<12>& nm, bool prefix, Text setname, int number, int limit,
                 Status& st) {
  FixedStr<12> p = nm;
  if (prefix) {
    FixedStr<12> digits;
    int n = 0;
    KVPITC(run, number, digits, n, st);
    if (st.error()) return {};
    const std::string pre = std::string(1, upper_ascii(setname.len > 0 ? setname.p[0] : ' ')) +
                            std::string(digits.text().sub(1, n).sv());
    const Text name = nm.text();
    const int pl = static_cast<int>(pre.size());
    if (eq_fixed_nocase(name.sub(1, pl), pre)) {
      p = pre + std::string(name.sub(pl + 1, 12).sv());
    } else {
      p = pre + nm.str();
    }
  }
  const int len = std::min(QBSLL(p), limit);
  return std::string(p.text().sub(1, len).sv());
}

}  // namespace

void QGELPR(Run& run, int unit, Text set1, Text set2, int first1, int first2, int firstp, int size1,
            int size2, bool& success, FixedStr<12>& name1, FixedStr<12>& name2, int& num1,
            int& num2, Status& st) {
  Trace tr(run, "QGELPR", st);
  success = false;
  NameList list(run, unit);
  auto longest = [&](int first, int size, int& L) {
    L = 0;
    for (int i = 0; i < size; ++i) {
      FixedStr<12> nm;
      if (!list.get(first + i, nm, st)) return false;
      L = std::max(L, QBSLL(nm));
    }
    return true;
  };
  int L1 = 0, L2 = 0;
  if (!longest(first1, size1, L1) || !longest(first2, size2, L2)) {
    if (!st.error()) tr.internal("E-Element position problem");
    return;
  }
  int m1, m2;
  bool p1, p2;
  if (L1 + L2 < 12) {
    m1 = L1, m2 = L2, p1 = false, p2 = false;
  } else if (L1 < 6) {
    m1 = L1, m2 = 11 - L1, p1 = false, p2 = true;
  } else if (L2 < 6) {
    m1 = 11 - L2, m2 = L2, p1 = true, p2 = false;
  } else {
    m1 = 6, m2 = 5, p1 = true, p2 = true;
  }
  bool clash = false;
  int k = 0;
  for (int j = 1; j <= size2; ++j) {
    for (int i = 1; i <= size1; ++i) {
      ++k;
      FixedStr<12> e1, e2;
      if (!list.get(first1 + i - 1, e1, st) || !list.get(first2 + j - 1, e2, st)) {
        if (!st.error()) tr.internal("E-Element position problem");
        return;
      }
      const std::string a = part(run, e1, p1, set1, i, m1, st);
      if (st.error()) return;
      const std::string b = part(run, e2, p2, set2, j, m2, st);
      if (st.error()) return;
      const FixedStr<12> name(a + "_" + b);
      for (int q = 1; q < k && !clash; ++q) {
        FixedStr<12> earlier;
        if (!list.get(firstp + q - 1, earlier, st)) {
          if (!st.error()) tr.internal("E-Element position problem");
          return;
        }
        if (eq_fixed_nocase(earlier, name)) {
          clash = true;
          name1 = e1;
          name2 = e2;
          num1 = i;
          num2 = j;
        }
      }
      if (!list.put(firstp + k - 1, name, st)) {
        if (!st.error()) tr.internal("E-Element position problem");
        return;
      }
    }
  }
  success = !clash;
}

}  // namespace kv
