// The model tables a test of TESSAREX's formulas needs: room for its sets,
// subsets, coefficients and subset maps (64 places unless said), all sizes
// 0 until the test gives them.
#pragma once

#include <cstdint>
#include <cstring>

#include <string_view>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "generated/tessarex_description.hpp"
#include "modules/allocators.hpp"
#include "tests/support/files.hpp"
#include "tests/support/model_tables.hpp"

namespace kvtest {

inline void tessarex_tables(kv::Run& run, kv::Status& st, int map_places = 64) {
  namespace desc = kv::tessarex::desc;
  support::model_room(run, desc::kSets, desc::kSubsets, desc::kNumCoefficients, map_places, st);
}

// The numbers of the description, by name: the formula routine of the k-th
// FORMULA of coefficient c, its statement, a routine's statement, the
// coefficient of a name (0: none) and the FORMULA statements of a
// statement routine in order.
namespace txn {
namespace desc = kv::tessarex::desc;
inline int routine(int c, int k = 1) { return desc::formula_routine(c, k); }
inline int statement_of(int r) {
  return r >= 1 && r <= desc::kNumFormulas ? desc::kFormulas[static_cast<size_t>(r - 1)].statement
                                           : 0;
}
inline int statement(int c, int k = 1) { return statement_of(routine(c, k)); }
inline int coefficient(std::string_view name) {
  for (size_t c = 0; c < desc::kCoefficients.size(); ++c)
    if (desc::kCoefficients[c].name == name) return static_cast<int>(c) + 1;
  return 0;
}
// The statement routine that carries out statement s (0: none), and the
// name the description gives it.
inline int routine_holding(int s) {
  for (size_t m = 0; m < desc::kRoutines.size(); ++m)
    if (s >= desc::kRoutines[m].first && s <= desc::kRoutines[m].last)
      return static_cast<int>(m) + 1;
  return 0;
}
inline std::string routine_label(int m) {
  return std::string(desc::kRoutines[static_cast<size_t>(m - 1)].name);
}
// The statement routine of the k-th FORMULA of coefficient c.
inline int statement_routine(int c, int k = 1) { return routine_holding(statement(c, k)); }
inline std::vector<int> formula_statements(int m) {
  const desc::Routine& r = desc::kRoutines[static_cast<size_t>(m - 1)];
  std::vector<int> v;
  for (int s = r.first; s <= r.last; ++s)
    if (desc::kStatements[static_cast<size_t>(s - 1)].kind == 'F') v.push_back(s);
  return v;
}
// The names of the coefficients the FORMULAs of routine m write, in order.
inline std::vector<std::string> formula_names(int m) {
  std::vector<std::string> v;
  for (int s : formula_statements(m)) {
    const int c =
        desc::kFormulas[static_cast<size_t>(desc::kStatements[static_cast<size_t>(s - 1)].of - 1)]
            .writes;
    v.emplace_back(desc::kCoefficients[static_cast<size_t>(c - 1)].name);
  }
  return v;
}
// Slot n of family f (family::NAME): its coefficient, the routines of its
// temporary and of its slice.
inline const desc::FamilySlice& slot(int f, int n) {
  return desc::kFamilies[static_cast<size_t>(f - 1)].slices[static_cast<size_t>(n - 1)];
}
// Whether a READ statement gives coefficient c its values.
inline bool read_in(int c) {
  for (const desc::Statement& s : desc::kStatements)
    if (s.kind == 'r' && s.of == c) return true;
  return false;
}
}  // namespace txn

// The bits of a 4-byte real, so that -0 and +0 differ.
using support::bits;

}  // namespace kvtest
