// The tables PARVOSE8's formulas read, made directly: every set with a size
// of the test's choosing, the nests of accounts of SAM (sets 42 to 59) and
// ASAM (sets 42 to 44 and 60 to 74) formed as each set's predecessor
// followed by its member set, the subset maps that say so, and all 117
// coefficient arrays allocated.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frame/program_state.hpp"
#include "models/parvose8/coefficient_store.hpp"
#include "models/parvose8/formula_kernels.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace pv8test {

namespace pv = kv::parvose8;
namespace coef = kv::parvose8::coef;
namespace desc = kv::parvose8::desc;
namespace set = kv::parvose8::set;
namespace subset = kv::parvose8::subset;

// The nests as the model assembles them: set, the set before it, its member.
struct NestLevel {
  int set, before, member;
};
inline const std::vector<NestLevel>& sam_nest() {
  static const std::vector<NestLevel> n = {
      {42, 26, 27}, {43, 42, 29}, {44, 43, 5},  {45, 44, 30}, {46, 45, 31}, {47, 46, 32},
      {48, 47, 33}, {49, 48, 34}, {50, 49, 35}, {51, 50, 36}, {52, 51, 37}, {53, 52, 9},
      {54, 53, 10}, {55, 54, 11}, {56, 55, 12}, {57, 56, 13}, {58, 57, 14}, {59, 58, 6}};
  return n;
}
inline const std::vector<NestLevel>& asam_nest() {
  static const std::vector<NestLevel> n = {{60, 44, 38}, {61, 60, 39}, {62, 61, 32}, {63, 62, 33},
                                           {64, 63, 34}, {65, 64, 41}, {66, 65, 36}, {67, 66, 40},
                                           {68, 67, 9},  {69, 68, 10}, {70, 69, 11}, {71, 70, 12},
                                           {72, 71, 13}, {73, 72, 14}, {74, 73, 6}};
  return n;
}

class Pv8 : public ::testing::Test {
 protected:
  // Sizes of the sets that are not formed from others (1 unless given).
  void build(std::map<int, int> sizes = {}) {
    kv::Status st;
    kv::ALLST(run(), 'p', 80, st);
    kv::ALLSS(run(), 'p', 80, st);
    kv::ALLCS(run(), 120, st);
    kv::ALLIG(run(), 600, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = sets();
    t.NUMST = 74;
    t.NUMSS = 72;
    for (int s = 1; s <= 74; ++s) t.SSZ(s) = sizes.count(s) ? sizes[s] : 1;
    if (!sizes.count(7))
      t.SSZ(set::OUTP_COMM) =
          t.SSZ(set::TRAD_COMM) + t.SSZ(set::INVG_COMM);  // traded, then capital goods
    for (int i = 1; i <= 600; ++i) t.DOIG(i) = 'y';
    // The first six subsets map their elements to the first places of
    // their big sets, unless a test places them itself.
    const int first[7][2] = {{0, 0}, {2, 1}, {4, 3}, {3, 7}, {6, 7}, {8, 5}, {28, 27}};
    std::vector<std::vector<int>> maps(73);
    for (int j = 1; j <= 6; ++j)
      for (int x = 1; x <= t.SSZ(first[j][0]); ++x)
        maps[j].push_back(j == 4 ? t.SSZ(set::TRAD_COMM) + x : x);
    // Subset 2n - 77 brings set n its predecessor, 2n - 76 its member.
    for (const auto* nest : {&sam_nest(), &asam_nest()})
      for (const NestLevel& l : *nest) {
        t.SSZ(l.set) = t.SSZ(l.before) + t.SSZ(l.member);
        for (int x = 1; x <= t.SSZ(l.before); ++x) maps[2 * l.set - 77].push_back(x);
        for (int x = 1; x <= t.SSZ(l.member); ++x)
          maps[2 * l.set - 76].push_back(t.SSZ(l.before) + x);
      }
    int used = 0;
    for (int j = 1; j <= 72; ++j) used += static_cast<int>(maps[j].size()) + 1;
    kv::ALLSSM(run(), 'p', used, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& m6 = run().mod<kv::RVINC6>();
    int p = 0;
    for (int j = 1; j <= 72; ++j) {
      t.SSMPST(j) = p + 1;
      for (int v : maps[j]) m6.SSMP(++p) = v;
      ++p;
    }
    auto& m1 = run().mod<kv::RVINC1>();
    m1.NUMCS = 117;
    pv::install_copy_procedures(run());
    for (int c = 1; c <= 117; ++c) {
      pv::SSAL1C(run(), c, st);
      ASSERT_FALSE(st.error()) << c << st.trim();
    }
  }
  // Moves subset j's map: element x of its small set at position at[x-1].
  void place(int j, const std::vector<int>& at) {
    auto& m6 = run().mod<kv::RVINC6>();
    for (size_t x = 0; x < at.size(); ++x) m6.SSMP(sets().SSMPST(j) + static_cast<int>(x)) = at[x];
  }

  kv::Run& run() { return f.run; }
  std::string take() { return f.take(); }
  kv::RVINC5& sets() { return run().mod<kv::RVINC5>(); }
  kv::RArray& R(int c) { return pv::real_coefficient(run(), c); }
  kv::IArray& I(int c) { return pv::integer_coefficient(run(), c); }
  int size(int s) { return sets().SSZ(s); }
  // The position in the accounts of set `top` of element x of `member`,
  // walking the test's own nests.
  int account(int top, int member, int x) {
    const auto& nest = top == 59 ? sam_nest() : asam_nest();
    // Set 42 holds MCOM then DCOM; each later set its predecessor then its member.
    int s = member, pos = x;
    if (s == 26) {
      s = 42;
    } else if (s == 27) {
      pos += size(26);
      s = 42;
    }
    const std::vector<NestLevel>& all = sam_nest();
    std::vector<NestLevel> path(all.begin(), all.begin() + 3);  // 42, 43, 44
    path.insert(path.end(), nest.begin(), nest.end());
    if (top == 59) path.assign(all.begin(), all.end());
    for (const NestLevel& l : path) {
      if (l.set == 42) continue;
      if (l.member == s) {
        pos += size(l.before);
        s = l.set;
      } else if (l.before == s) {
        s = l.set;
      }
    }
    EXPECT_EQ(s, top) << "member " << member << " is not in set " << top;
    return pos;
  }
  void formula(int routine, char doig = 'y') {
    kv::Status st;
    pv::run_formula(run(), routine, doig, st);
    ASSERT_FALSE(st.error()) << routine << " " << st.trim() << take();
  }

  kvtest::FrameRun f;
};

}  // namespace pv8test
