// The tables PARVOSE8's formulas read, made directly: every set with a size
// of the test's choosing, the nests of accounts of SAM (ACCOUNTS42 to
// SAM_ACC) and ASAM (the first three of SAM's, then ASAMACC60 to ASAM_ACC)
// formed as each set's predecessor followed by its member set, the subset
// maps that say so, and every coefficient array allocated.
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
#include "tests/support/model_tables.hpp"

namespace pv8test {

namespace pv = kv::parvose8;
namespace coef = kv::parvose8::coef;
namespace desc = kv::parvose8::desc;
namespace set = kv::parvose8::set;
namespace subset = kv::parvose8::subset;

// The nests as the description forms them: each set that two subsets fill,
// the set before it and its member, with those two subsets.
struct NestLevel {
  int set, before, member;
  int from_before, from_member;
};
inline std::vector<NestLevel> nest(int first, int last) {
  std::vector<NestLevel> v;
  for (int s = first; s <= last; ++s) {
    std::vector<int> in;
    for (int j = 1; j <= desc::kNumSubsets; ++j)
      if (desc::kSubsets[static_cast<size_t>(j - 1)].big == s) in.push_back(j);
    if (in.size() != 2) continue;
    v.push_back({s, desc::kSubsets[static_cast<size_t>(in[0] - 1)].small,
                 desc::kSubsets[static_cast<size_t>(in[1] - 1)].small, in[0], in[1]});
  }
  return v;
}
inline const std::vector<NestLevel>& sam_nest() {
  static const std::vector<NestLevel> n = nest(set::ACCOUNTS42, set::SAM_ACC);
  return n;
}
inline const std::vector<NestLevel>& asam_nest() {
  static const std::vector<NestLevel> n = nest(set::ASAMACC60, set::ASAM_ACC);
  return n;
}

class Pv8 : public ::testing::Test {
 protected:
  // Sizes of the sets that are not formed from others (1 unless given).
  void build(std::map<int, int> sizes = {}) {
    kv::Status st;
    support::model_room(run(), desc::kSets, desc::kSubsets, desc::kNumCoefficients, 0, st);
    support::statement_marks(run(), desc::kNumStatements, 'y', st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& t = sets();
    t.NUMST = desc::kNumSets;
    t.NUMSS = desc::kNumSubsets;
    for (int s = 1; s <= desc::kNumSets; ++s) t.SSZ(s) = sizes.count(s) ? sizes[s] : 1;
    if (!sizes.count(set::OUTP_COMM))
      t.SSZ(set::OUTP_COMM) =
          t.SSZ(set::TRAD_COMM) + t.SSZ(set::INVG_COMM);  // traded, then capital goods
    std::vector<std::vector<int>> maps(desc::kNumSubsets + 1);
    std::vector<bool> nested(desc::kNumSubsets + 1, false);
    for (const auto* nest : {&sam_nest(), &asam_nest()})
      for (const NestLevel& l : *nest) nested[l.from_before] = nested[l.from_member] = true;
    // The other subsets map their elements to the first places of their big
    // sets (the capital goods after the traded ones), unless a test places
    // them itself.
    for (int j = 1; j <= desc::kNumSubsets; ++j)
      if (!nested[j])
        for (int x = 1; x <= t.SSZ(desc::kSubsets[static_cast<size_t>(j - 1)].small); ++x)
          maps[j].push_back(j == subset::INVG_COMM_in_OUTP_COMM ? t.SSZ(set::TRAD_COMM) + x : x);
    // Each level of a nest: its predecessor, then its member.
    for (const auto* nest : {&sam_nest(), &asam_nest()})
      for (const NestLevel& l : *nest) {
        t.SSZ(l.set) = t.SSZ(l.before) + t.SSZ(l.member);
        for (int x = 1; x <= t.SSZ(l.before); ++x) maps[l.from_before].push_back(x);
        for (int x = 1; x <= t.SSZ(l.member); ++x)
          maps[l.from_member].push_back(t.SSZ(l.before) + x);
      }
    int used = 0;
    for (int j = 1; j <= desc::kNumSubsets; ++j) used += static_cast<int>(maps[j].size()) + 1;
    kv::ALLSSM(run(), 'p', used, st);
    ASSERT_FALSE(st.error()) << st.trim();
    auto& m6 = run().mod<kv::RVINC6>();
    int p = 0;
    for (int j = 1; j <= desc::kNumSubsets; ++j) {
      t.SSMPST(j) = p + 1;
      for (int v : maps[j]) m6.SSMP(++p) = v;
      ++p;
    }
    auto& m1 = run().mod<kv::RVINC1>();
    m1.NUMCS = desc::kNumCoefficients;
    pv::install_copy_procedures(run());
    for (int c = 1; c <= desc::kNumCoefficients; ++c) {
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
    const auto& nest = top == set::SAM_ACC ? sam_nest() : asam_nest();
    // The first set of the nests holds MCOM then DCOM; each later set its
    // predecessor then its member.
    int s = member, pos = x;
    if (s == set::MCOM) {
      s = set::ACCOUNTS42;
    } else if (s == set::DCOM) {
      pos += size(set::MCOM);
      s = set::ACCOUNTS42;
    }
    // ASAM's nest goes on from the third level of SAM's.
    const std::vector<NestLevel>& all = sam_nest();
    std::vector<NestLevel> path(all.begin(), all.begin() + 3);
    path.insert(path.end(), nest.begin(), nest.end());
    if (top == set::SAM_ACC) path.assign(all.begin(), all.end());
    for (const NestLevel& l : path) {
      if (l.set == set::ACCOUNTS42) continue;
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
