// The element names of product sets.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/conversion.hpp"
#include "frame/trace.hpp"
#include "includes/set_elements.hpp"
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
      element_file_written(run_, unit_, pos, 1);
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
  // The names of a set, read once, and the length of the longest.
  auto names = [&](int first, int size, std::vector<FixedStr<12>>& v, int& L) {
    v.assign(static_cast<size_t>(std::max(size, 0)), FixedStr<12>());
    L = 0;
    for (int i = 0; i < size; ++i) {
      if (!list.get(first + i, v[static_cast<size_t>(i)], st)) return false;
      L = std::max(L, QBSLL(v[static_cast<size_t>(i)]));
    }
    return true;
  };
  std::vector<FixedStr<12>> v1, v2;
  int L1 = 0, L2 = 0;
  if (!names(first1, size1, v1, L1) || !names(first2, size2, v2, L2)) {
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
  // The parts of each set's names, made once.
  auto parts = [&](const std::vector<FixedStr<12>>& v, bool prefix, Text setname, int limit,
                   std::vector<std::string>& out) {
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
      out.push_back(part(run, v[i], prefix, setname, static_cast<int>(i) + 1, limit, st));
      if (st.error()) return false;
    }
    return true;
  };
  std::vector<std::string> a1, a2;
  if (!parts(v1, p1, set1, m1, a1) || !parts(v2, p2, set2, m2, a2)) return;
  // Each name is looked for among the earlier ones by name; the first that
  // equals one is the pair named.
  NameIndex earlier(static_cast<size_t>(std::max(size1, 0)) *
                    static_cast<size_t>(std::max(size2, 0)));
  bool clash = false;
  int k = 0;
  for (int j = 1; j <= size2; ++j) {
    for (int i = 1; i <= size1; ++i) {
      if (stop_in_loop(run, "QGELPR", st)) return;
      ++k;
      const FixedStr<12> name(a1[static_cast<size_t>(i - 1)] + "_" +
                              a2[static_cast<size_t>(j - 1)]);
      if (earlier.add(name) != 0 && !clash) {
        clash = true;
        name1 = v1[static_cast<size_t>(i - 1)];
        name2 = v2[static_cast<size_t>(j - 1)];
        num1 = i;
        num2 = j;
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
