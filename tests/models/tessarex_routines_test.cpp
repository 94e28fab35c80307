// TESSAREX's first two statement routines as tables of steps: the
// allocation schedule and the SUBSET statements after each SET, as the
// model's statement list gives them, and the exports the auxiliary-file
// writer checks the description against.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace {

namespace tx = kv::tessarex;
namespace coef = kv::tessarex::coef;
namespace set = kv::tessarex::set;
namespace desc = kv::tessarex::desc;
using kv::StepKind;

// One step of a routine's outline: 'a' the allocation of coefficient a,
// 'S' a SET, 's' SUBSET a of the elements of set b, 'M' a mapping, 'R' a
// READ, WRITE or DISPLAY, 'F' formula routine a, '?' anything else.
struct Item {
  char kind;
  int a = 0, b = 0;
};

// "a5-7" for the allocations of coefficients 5 to 7, "s3/5" for SUBSET 3
// of the elements of set 5, "S" marking each SET.
std::string render(const std::vector<Item>& items) {
  std::string out;
  int from = 0, to = 0;
  auto flush = [&] {
    if (from == 0) return;
    out += " a" + std::to_string(from);
    if (to != from) out += "-" + std::to_string(to);
    from = to = 0;
  };
  for (const Item& s : items) {
    if (s.kind == 'a' && from != 0 && s.a == to + 1) {
      to = s.a;
      continue;
    }
    flush();
    if (s.kind == 'a')
      from = to = s.a;
    else if (s.kind == 's')
      out += " s" + std::to_string(s.a) + "/" + std::to_string(s.b);
    else if (s.kind == 'F')
      out += " F" + std::to_string(s.a);
    else
      out += std::string(" ") + s.kind;
  }
  flush();
  return out;
}

// What routine m carries out.
std::string outline(int m) {
  std::vector<Item> items;
  for (const kv::Step& s : tx::routine_steps(m)) {
    switch (s.kind) {
      case StepKind::Alloc:
        items.push_back({'a', s.a});
        break;
      case StepKind::Set:
        items.push_back({'S'});
        break;
      case StepKind::Subset:
        items.push_back({'s', s.a, s.b});
        break;
      case StepKind::Mapping:
        items.push_back({'M'});
        break;
      case StepKind::Io:
        items.push_back({'R'});
        break;
      case StepKind::Formula:
        items.push_back({'F', s.a});
        break;
      default:
        items.push_back({'?'});
    }
  }
  return render(items);
}

// The highest set of coefficient c (0: none).
int highest_set(int c) {
  const desc::Coefficient& k = desc::kCoefficients[static_cast<size_t>(c - 1)];
  int h = 0;
  for (int i = 0; i < k.nargs; ++i) h = std::max(h, k.sets[static_cast<size_t>(i)]);
  return h;
}

// The outline of routine m as its range of the description gives it: each
// SET statement followed by the allocation of every array whose highest
// set it is, in coefficient order; the arrays without a set first of all.
std::vector<Item> described_items(int m) {
  std::vector<Item> items;
  const auto allocate = [&](int set) {
    for (int c = 1; c <= desc::kNumCoefficients; ++c)
      if (highest_set(c) == set) items.push_back({'a', c});
  };
  if (m == 1) allocate(0);
  const desc::Routine& r = desc::kRoutines[static_cast<size_t>(m - 1)];
  for (int k = r.first; k <= r.last; ++k) {
    const desc::Statement& st = desc::kStatements[static_cast<size_t>(k - 1)];
    switch (st.kind) {
      case 'S':
        items.push_back({'S'});
        allocate(st.of);
        break;
      case 's':
        items.push_back({'s', st.of, desc::kSubsets[static_cast<size_t>(st.of - 1)].small});
        break;
      case 'm':
        items.push_back({'M'});
        break;
      case 'r':
      case 'w':
      case 'd':
        items.push_back({'R'});
        break;
      case 'F':
        items.push_back({'F', st.of});
        break;
      default:
        break;
    }
  }
  return items;
}
std::string described_outline(int m) { return render(described_items(m)); }

// The schedule of the model's statement list, SET by SET.
TEST(TxRoutines, DeclarationsAllocationsAndSubsetsInStatementOrder) {
  EXPECT_EQ(outline(1), described_outline(1));
  // M00001 opens with the single values VKB01 to VKB20, then SET 1.
  const std::string m1 = outline(1);
  EXPECT_EQ(m1.substr(0, m1.find(" S")),
            " a" + std::to_string(coef::VKB01) + "-" + std::to_string(coef::VKB20));
  // M00002: SETs 28 to 42, the two mappings and the 23 reads, then its
  // formulas, VPA's among them.
  const std::string m2 = outline(2);
  EXPECT_EQ(m2, described_outline(2));
  std::string tail = " M M";
  for (int i = 0; i < 23; ++i) tail += " R";
  const std::vector<Item> items = described_items(2);
  for (const Item& x : items)
    if (x.kind == 'F') tail += " F" + std::to_string(x.a);
  EXPECT_NE(tail.find(" F" + std::to_string(desc::formula_routine(coef::VPA, 1))),
            std::string::npos);
  ASSERT_GE(m2.size(), tail.size());
  EXPECT_EQ(m2.substr(m2.size() - tail.size()), tail);
}

TEST(TxRoutines, EveryArrayIsAllocatedOnceByTheFirstTwoRoutines) {
  std::map<int, int> seen;
  int in_m1 = 0, described_m1 = 0;
  for (int m = 1; m <= tx::kNumRoutines; ++m)
    for (const kv::Step& s : tx::routine_steps(m))
      if (s.kind == StepKind::Alloc) {
        ++seen[s.a];
        if (m == 1) ++in_m1;
        EXPECT_LE(m, 2) << s.a;
      }
  for (const Item& x : described_items(1)) described_m1 += x.kind == 'a';
  EXPECT_EQ(in_m1, described_m1);
  EXPECT_EQ(seen.size(), static_cast<size_t>(desc::kNumCoefficients));
  for (const auto& [c, n] : seen) EXPECT_EQ(n, 1) << c;
}

// The writer sees the single values without arguments, the formulas only
// where a statement routine carries them out, and the names the program
// holds for three sets.
TEST(TxRoutines, ExportsForTheAuxiliaryFileWriter) {
  const kv::ModelExports& e = tx::model_exports();
  EXPECT_EQ(e.model, "tessarex");
  ASSERT_EQ(e.coefficients.size(), static_cast<size_t>(desc::kNumCoefficients));
  EXPECT_EQ(e.coefficients[coef::VKB01 - 1].name, "VKB01");
  EXPECT_TRUE(e.coefficients[coef::VKB01 - 1].sets.empty());
  EXPECT_EQ(e.coefficients[coef::COMMCOM - 1].type, 'i');
  EXPECT_EQ(e.coefficients[coef::NVFA - 1].sets,
            (std::vector<int>{set::DEMD_COMM, set::OUTP_COMM, set::REG, set::SOURCE, set::SOURCE}));
  EXPECT_EQ(e.coefficients[coef::ENDINCOME - 1].name,
            "ENDINCOME");  // the base data carry their names too
  ASSERT_EQ(e.routines.size(), desc::kRoutines.size());
  for (size_t m = 0; m < e.routines.size(); ++m)
    EXPECT_EQ(e.routines[m].name, desc::kRoutines[m].name);
  for (const kv::ExportedFormula& f : e.formulas) {
    bool called = false;
    for (const kv::ExportedRoutine& r : e.routines)
      for (const kv::ExportedCall& c : r.calls)
        called = called || (c.step == StepKind::Formula && c.number == f.statement);
    EXPECT_TRUE(called) << f.routine;
  }
  EXPECT_EQ(e.held_set_names,
            (std::vector<std::pair<int, std::string>>{
                {set::TRAD_COMM, "TRAD_COMM"}, {set::MCOM, "MCOM"}, {set::DCOM, "DCOM"}}));
}

}  // namespace
