// Component lists in statements, over a small variable choice of two
// variables: p with 3 components and q with 2.
#include <gtest/gtest.h>

#include "cmdfile/component_lists.hpp"
#include "cmdfile_fixture.hpp"

namespace {

struct TwoVariables : kv::VariableChoice {
  // Variables count from 1, so entry 0 is an empty filler. The lengths of the inner lists are the
  // component counts, 3 and 2.
  std::vector<std::vector<bool>> chosen{{}, {false, false, false}, {false, false}};
  // Filled by read_components and used by add_components when the mode is not 'a'.
  std::vector<int> pending;  // component numbers read
  bool defaultTaken = false;
  int num_variables() override { return 2; }
  std::string variable_name(int v) override { return v == 1 ? "p" : "q"; }
  bool has_levels_names() override { return false; }
  std::string levels_name(int) override { return ""; }
  int variable_size(int v) override {
    return static_cast<int>(chosen[static_cast<size_t>(v)].size());
  }
  int chosen_count(int v) override {
    int n = 0;
    for (bool b : chosen[static_cast<size_t>(v)]) n += b;
    return n;
  }
  bool has_set_info() override { return false; }
  bool has_subset_info() override { return false; }
  void clear_choice(kv::Status&) override {
    // Assigning over the old size clears the flags but keeps the length, which variable_size
    // reports.
    for (auto& c : chosen) c.assign(c.size(), false);
  }
  void choose_all(kv::Status&) override {
    for (auto& c : chosen) c.assign(c.size(), true);
  }
  void choose_none(kv::Status& st) override { clear_choice(st); }
  // One component of q, so a default choice gives a total of 1 and cannot be confused with all (5)
  // or none (0).
  void choose_default(kv::Status& st) override {
    clear_choice(st);
    chosen[2][0] = true;
    defaultTaken = true;
  }
  bool choose_matching(kv::Text, kv::Text, kv::Status&) override { return false; }
  void read_args(char, kv::Text, bool& found, bool& complete, kv::Status&) override {
    found = complete = false;
  }
  void components_of(kv::Text, bool& ok, int&, kv::Status&) override { ok = false; }
  void read_components(int v, char mode, kv::Text word, bool& found, bool& complete,
                       kv::Status&) override {
    // complete stays false, so the end of a list is never announced from here.
    complete = false;
    if (mode == 'e') {
      found = true;
      return;
    }
    // Mode 's' starts a new list; without the clearing, numbers of an earlier variable would be
    // added again.
    if (mode == 's') pending.clear();
    // atoi gives 0 for a word that is no number, and 0 fails the range test below. "p 4" fails it
    // as well, since p has 3 components.
    const int c = std::atoi(word.str().c_str());
    found = c >= 1 && c <= variable_size(v);
    if (found) pending.push_back(c);
  }
  void add_components(int v, char mode, int, int, bool& ok, int& notnew, kv::Status&) override {
    ok = true;
    notnew = 0;
    auto& c = chosen[static_cast<size_t>(v)];
    std::vector<int> comps;
    if (mode == 'a')
      for (int i = 1; i <= static_cast<int>(c.size()); ++i) comps.push_back(i);
    else
      comps = pending;
    for (int i : comps) {
      // The old flag is counted before it is set. After "P" has chosen 1 to 3, "p 2" finds flag 2
      // set and gives notnew = 1, which the caller reports as an error.
      notnew += c[static_cast<size_t>(i - 1)];
      c[static_cast<size_t>(i - 1)] = true;
    }
  }
  void finish(kv::Status&) override {}
};

struct Case {
  std::vector<std::string> lines;
  // The choice to make when no statement is present; 'r' makes a statement compulsory.
  char deflt;
  std::string status;
  int total;  // components chosen (checked on success)
};

// The default gives way as soon as a statement is there: with 'a', the statement for p alone gives
// 3, not 5. "1 3" of p and the whole of q give 2 + 2 = 4. In "%all %none q" the second word undoes
// the first, which leaves the 2 components of q. Names are matched in either case.
TEST(ComponentLists, StatementsOfOneKindAddToOneChoice) {
  const std::vector<Case> cases = {
      {{}, 'a', "", 5},
      {{}, 'n', "", 0},
      {{}, 'd', "", 1},
      {{}, 'r', "E-set not specified", 0},
      {{}, '?', "E-Unexpected DEFLT", 0},
      {{"cumulatively-retained endogenous p ;"}, 'a', "", 3},
      {{"cumulatively-retained endogenous p 1 3 ;", "cumulatively-retained endogenous q ;"},
       'a',
       "",
       4},
      {{"cumulatively-retained endogenous P ;", "cumulatively-retained endogenous p 2 ;"},
       'a',
       "E-NOTNEW > 0 after CHAI1V called.",
       0},
      {{"cumulatively-retained endogenous %ALL ;"}, 'n', "", 5},
      {{"cumulatively-retained endogenous %all %none q ;"}, 'n', "", 2},
      {{"cumulatively-retained endogenous %everything ;"}, 'a', "E-Unknown % command", 0},
      {{"cumulatively-retained endogenous r ;"}, 'a', "E-Unknown variable", 0},
      {{"cumulatively-retained endogenous p 4 ;"}, 'a', "E- can not find components.", 0},
      {{"cumulatively-retained endogenous (REG) ;"},
       'a',
       "E-Set or variable info not available",
       0},
      {{"cumulatively-retained endogenous p(REG) ;"},
       'a',
       "E-Set or variable info not available",
       0},
  };
  for (const auto& c : cases) {
    cmtest::CmRun r;
    r.read(c.lines);
    ASSERT_TRUE(r.st.ok()) << r.st.trim();
    TwoVariables vc;
    std::string desc;
    kv::CMCHSS(r.run, "endogenous", "cumulatively-retained endogenous", c.deflt, vc, r.cm(), desc,
               40, r.st);
    const std::string what = c.lines.empty() ? std::string(1, c.deflt) : c.lines[0];
    EXPECT_EQ(r.st.trim(), c.status) << what << r.out.str();
    if (c.status.empty()) {
      EXPECT_EQ(vc.chosen_count(1) + vc.chosen_count(2), c.total) << what;
      EXPECT_NE(r.out.str().find("be cumulatively-retained endogenous is " +
                                 std::to_string(c.total) + "."),
                std::string::npos)
          << r.out.str();
    }
  }
}

TEST(ComponentLists, SubtotalDescription) {
  // Exactly as long as the limit of 20 passed to CMCHSS below. One more letter is refused and
  // leaves the description empty.
  const std::string exact(20, 'd');
  struct SCase {
    std::string line;
    std::string status;
    std::string desc;
  };
  const std::vector<SCase> cases = {
      {"subtotal p q 2 = " + exact + " ;", "", exact},
      {"subtotal p = " + exact + "d ;", "E-Subtotal too long", ""},
      {"subtotal q = effect of q ;", "", "effect of q"},
  };
  for (const auto& c : cases) {
    cmtest::CmRun r;
    r.read({c.line});
    ASSERT_TRUE(r.st.ok());
    TwoVariables vc;
    std::string desc;
    // Here the text after "=" is wanted in desc, while the words before it are the component list.
    kv::CMCHSS(r.run, "all", "subtotal", 'x', vc, r.cm(), desc, 20, r.st);
    EXPECT_EQ(r.st.trim(), c.status) << c.line << r.out.str();
    EXPECT_EQ(desc, c.desc);
    if (c.status.empty()) {
      EXPECT_NE(r.out.str().find("be summed over is"), std::string::npos);
    }
  }
}

}  // namespace
