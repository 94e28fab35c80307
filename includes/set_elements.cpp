// Element names of the sets.
#include "includes/set_elements.hpp"

#include <cstdint>
#include <string>

#include "modules/set_tables.hpp"

namespace kv {

bool names_in_store(Run& run, int s) {
  const auto& t = run.get<RVINC5>();
  if (s < 1 || s > t.NUMST) return false;
  const int n = t.SSZ(s);
  if (n < 0) return false;
  return n == 0 || (t.ELAD(s) >= 1 && int64_t{t.ELAD(s)} - 1 + n <= run.get<RVINC3>().MMEL);
}

int element_position(Run& run, int s, Text nm) {
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  for (int i = 1; i <= t.SSZ(s); ++i) {
    if (eq_fixed_nocase(el.STEL(t.ELAD(s) + i - 1), nm)) return i;
  }
  return 0;
}

std::string SetNameIndex::key(Text nm) {
  int n = nm.len;
  while (n > 0 && nm.p[n - 1] == ' ') --n;
  std::string k(static_cast<size_t>(n), ' ');
  for (int i = 0; i < n; ++i) k[static_cast<size_t>(i)] = lower_ascii(nm.p[i]);
  return k;
}

SetNameIndex::SetNameIndex(Run& run, int s) {
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  const int n = t.SSZ(s);
  first_.reserve(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 1; i <= n; ++i) first_.emplace(key(el.STEL(t.ELAD(s) + i - 1)), i);
}

int SetNameIndex::position(Text nm) const {
  const auto it = first_.find(key(nm));
  return it == first_.end() ? 0 : it->second;
}

}  // namespace kv
