#include "models/tessarex/formula_table.hpp"

#include "generated/tessarex_description.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace kv::tessarex {

namespace {

// The description's formula routines of each coefficient, in the order of
// their FORMULA lines: those of coefficient c are routines[first[c]] up to
// routines[first[c + 1] - 1]. Worked out from the description at compile
// time.
struct ByCoefficient {
  std::array<int, desc::kNumCoefficients + 2> first{};
  std::array<int, desc::kNumFormulas> routines{};
};

constexpr ByCoefficient by_coefficient() {
  ByCoefficient b;
  for (const desc::Formula& f : desc::kFormulas)
    if (f.writes >= 1 && f.writes <= desc::kNumCoefficients)
      ++b.first[static_cast<size_t>(f.writes) + 1];
  for (size_t c = 1; c < b.first.size(); ++c) b.first[c] += b.first[c - 1];
  std::array<int, desc::kNumCoefficients + 2> next = b.first;
  for (size_t r = 0; r < desc::kFormulas.size(); ++r) {
    const int c = desc::kFormulas[r].writes;
    if (c >= 1 && c <= desc::kNumCoefficients)
      b.routines[static_cast<size_t>(next[static_cast<size_t>(c)]++)] = static_cast<int>(r) + 1;
  }
  return b;
}

constexpr ByCoefficient kByCoefficient = by_coefficient();

struct Gathered {
  std::vector<FormulaRow> table;              // in routine order
  std::vector<FormulaRow> beyond;             // rows whose FORMULA the description lacks
  std::vector<const FormulaRow*> by_routine;  // [r]: the row of routine r, if any
};

// Two groups claiming one routine, or a routine outside the model, is a
// fault of the tables themselves: found by the first test that runs.
void check_sorted(std::vector<FormulaRow>& all) {
  std::sort(all.begin(), all.end(),
            [](const FormulaRow& a, const FormulaRow& b) { return a.routine < b.routine; });
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].routine < 1 || all[i].routine > desc::kNumFormulas || all[i].kernel == nullptr ||
        (i > 0 && all[i].routine == all[i - 1].routine))
      throw std::logic_error("formula table: routine " + std::to_string(all[i].routine));
  }
}

Gathered gather() {
  Gathered g;
  std::vector<FormulaRow> all;
  all.reserve(static_cast<size_t>(desc::kNumFormulas));
  for (auto* group : {&formula_rows_accounts, &formula_rows_trade_disposition,
                      &formula_rows_structure, &formula_rows_rates, &slice_formula_rows}) {
    for (FormulaRow& r : group()) (r.routine == 0 ? g.beyond : all).push_back(std::move(r));
  }
  // Each row to the place of its routine; a table with a fault is sorted
  // and checked to name the first routine at fault.
  std::vector<int> at(static_cast<size_t>(desc::kNumFormulas) + 1, -1);
  bool sound = true;
  for (size_t i = 0; i < all.size() && sound; ++i) {
    const int r = all[i].routine;
    sound = r >= 1 && r <= desc::kNumFormulas && all[i].kernel != nullptr &&
            at[static_cast<size_t>(r)] < 0;
    if (sound) at[static_cast<size_t>(r)] = static_cast<int>(i);
  }
  if (!sound) check_sorted(all);
  g.table.reserve(all.size());
  for (size_t r = 1; r < at.size(); ++r)
    if (at[r] >= 0) g.table.push_back(std::move(all[static_cast<size_t>(at[r])]));
  // Each routine's statement is that of its FORMULA line in the
  // description.
  g.by_routine.assign(static_cast<size_t>(desc::kNumFormulas) + 1, nullptr);
  for (FormulaRow& row : g.table) {
    row.statement = desc::kFormulas[static_cast<size_t>(row.routine - 1)].statement;
    g.by_routine[static_cast<size_t>(row.routine)] = &row;
  }
  return g;
}

const Gathered& gathered() {
  static const Gathered g = gather();
  return g;
}

}  // namespace

void number_by_coefficient(std::vector<FormulaRow>& rows) {
  std::array<int, desc::kNumCoefficients + 1> seen{};
  for (FormulaRow& r : rows) {
    const int c = r.writes;
    if (c < 1 || c > desc::kNumCoefficients) {
      r.routine = 0;  // no FORMULA of the description writes it
      continue;
    }
    const int k = seen[static_cast<size_t>(c)]++;
    const int from = kByCoefficient.first[static_cast<size_t>(c)];
    r.routine = from + k < kByCoefficient.first[static_cast<size_t>(c) + 1]
                    ? kByCoefficient.routines[static_cast<size_t>(from + k)]
                    : 0;
  }
}

const std::vector<FormulaRow>& formula_table() { return gathered().table; }

const std::vector<FormulaRow>& formula_rows_beyond_description() { return gathered().beyond; }

const FormulaRow* formula_row(int routine) {
  const std::vector<const FormulaRow*>& t = gathered().by_routine;
  return routine >= 1 && routine < static_cast<int>(t.size()) ? t[static_cast<size_t>(routine)]
                                                              : nullptr;
}

}  // namespace kv::tessarex
