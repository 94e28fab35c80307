#include "models/tessarex/formula_table.hpp"

#include "generated/tessarex_description.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kv::tessarex {

namespace {

struct Gathered {
  std::vector<FormulaRow> table;   // in routine order
  std::vector<FormulaRow> beyond;  // rows whose FORMULA the description lacks
};

Gathered gather() {
  Gathered g;
  std::vector<FormulaRow>& all = g.table;
  for (auto* group : {&formula_rows_m01_m05, &formula_rows_m06_m15, &formula_rows_m16_m23,
                      &formula_rows_m24_m35, &slice_formula_rows}) {
    for (FormulaRow& r : group()) (r.routine == 0 ? g.beyond : all).push_back(std::move(r));
  }
  std::sort(all.begin(), all.end(),
            [](const FormulaRow& a, const FormulaRow& b) { return a.routine < b.routine; });
  // Two groups claiming one routine, or a routine outside the model, is a
  // fault of the tables themselves: found by the first test that runs.
  // Each routine's statement is that of its FORMULA line in the
  // description.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].routine < 1 || all[i].routine > desc::kNumFormulas || all[i].kernel == nullptr ||
        (i > 0 && all[i].routine == all[i - 1].routine))
      throw std::logic_error("formula table: routine " + std::to_string(all[i].routine));
    all[i].statement = desc::kFormulas[static_cast<size_t>(all[i].routine - 1)].statement;
  }
  return g;
}

const Gathered& gathered() {
  static const Gathered g = gather();
  return g;
}

}  // namespace

void number_by_coefficient(std::vector<FormulaRow>& rows) {
  std::map<int, int> seen;
  for (FormulaRow& r : rows) r.routine = desc::formula_routine(r.writes, ++seen[r.writes]);
}

const std::vector<FormulaRow>& formula_table() { return gathered().table; }

const std::vector<FormulaRow>& formula_rows_beyond_description() { return gathered().beyond; }

const FormulaRow* formula_row(int routine) {
  const std::vector<FormulaRow>& t = formula_table();
  const auto it = std::lower_bound(t.begin(), t.end(), routine,
                                   [](const FormulaRow& r, int n) { return r.routine < n; });
  return it != t.end() && it->routine == routine ? &*it : nullptr;
}

}  // namespace kv::tessarex
