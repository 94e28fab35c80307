// Element names of the sets.
#include "includes/set_elements.hpp"

#include <cstdint>

#include "modules/set_tables.hpp"

namespace kv {

bool names_in_store(Run& run, int s) {
  const auto& t = run.mod<RVINC5>();
  if (s < 1 || s > t.NUMST) return false;
  const int n = t.SSZ(s);
  if (n < 0) return false;
  return n == 0 || (t.ELAD(s) >= 1 && int64_t{t.ELAD(s)} - 1 + n <= run.mod<RVINC3>().MMEL);
}

int element_position(Run& run, int s, Text nm) {
  const auto& t = run.mod<RVINC5>();
  const auto& el = run.mod<RVINC3>();
  for (int i = 1; i <= t.SSZ(s); ++i) {
    if (eq_fixed_nocase(el.STEL(t.ELAD(s) + i - 1), nm)) return i;
  }
  return 0;
}

}  // namespace kv
