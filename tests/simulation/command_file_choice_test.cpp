// The Command-file statements that choose components, read into a real
// choice: names, component numbers, argument lists, set lists and groups,
// second names, the defaults, and the refusals reported as semantic errors.
#include <gtest/gtest.h>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/component_lists.hpp"
#include "modules/command_store.hpp"
#include "simulation/command_file_choice.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using simtest::Variables;
using List = std::vector<int32_t>;

// p(COM) with components 1 and 3 eligible, q(REG), s(COM,REG), m2 a macro.
class Statements : public SimRun {
 protected:
  void SetUp() override {
    SimRun::SetUp();
    vars.add("p", 3, {1});
    vars.add("q", 2, {2});
    vars.add("s", 6, {1, 2});
    vars.add("m2", 1, {});
    levels = {"pl", "ql", "sl", "m2l"};
    // A count equal to the variable's number of components means the whole variable and takes no
    // entries, as for q, s and m2 here. p has only 2 of its 3, so its component numbers 1 and 3
    // follow in entries, and total counts those two entries rather than the 11 components.
    eligible.counts = {2, 2, 6, 1};
    eligible.entries[0] = 1;
    eligible.entries[1] = 3;
    eligible.total = 2;
    // The default list holds q alone and whole, so choosing by default gives counts {0, 2, 0, 0}
    // with no entries.
    deflt.counts = {0, 2, 0, 0};
    kv::KVSCMF(run, true, st);
    recovery(false);
  }
  // Reads the statements, then the choice of one kind.
  std::string choose(const std::vector<std::string>& lines, char dflt = 'a',
                     const char* keyword = "cumulatively-retained endogenous") {
    kv::DebugFlags debg{};
    kv::MemoryLines f(lines);
    run.mod<kv::KVCM>() = kv::KVCM{};  // a fresh store for each Command file
    st.clear();
    kv::read_command_file(run, f, debg, st);
    EXPECT_TRUE(st.ok()) << st.trim();
    // Drops what the reader printed, so the text returned at the end comes from the choice alone.
    take();
    // setup takes the address of args as well as views of the fixture's stores, so args has to be
    // a local that outlives vc.
    const kv::VarArgs args = vars.args();
    const std::string kw(keyword);
    // A subtotal choice reads statements under its keyword but is described to the user as summed
    // over, so the two texts differ for this kind alone.
    const bool sub = kw == "subtotal";
    kv::CommandChoiceSetup setup{"endogenous",
                                 sub ? "summed over" : keyword,
                                 vars.N(),
                                 vars.cnames(),
                                 kv::CStrs(levels.data()),
                                 vars.ncomp.data(),
                                 eligible.view(),
                                 deflt.view(),
                                 result.view(),
                                 &args,
                                 1};
    kv::CommandFileChoice vc(run, setup, st);
    std::string desc;
    kv::CMCHSS(run, "endogenous", keyword, dflt, vc, run.mod<kv::KVCM>(), desc, 40, st);
    chosen = vc.number_chosen();
    return take();
  }
  List counts() const { return result.counts; }
  List entries() const {
    return List(result.entries.begin(), result.entries.begin() + result.total);
  }
  Variables vars;
  std::vector<kv::FixedStr<12>> levels;
  kv::PointerStore eligible{4, 20}, deflt{4, 20}, result{4, 20};
  int chosen = 0;
};

TEST_F(Statements, ChoicesMade) {
  struct Case {
    std::vector<std::string> lines;
    char dflt;
    List counts, entries;
  };
  // COM has three elements and varies fastest in s, so s(COM,"eu") is 4, 5, 6 and s("svc",REG) is
  // 3 and 3 + 3 = 6. A variable named without numbers gives its eligible components, which for p
  // means count 2 and entries 1, 3. Level names such as sl work as second names in either case,
  // and several statements add up.
  const Case cases[] = {
      {{}, 'a', {2, 2, 6, 1}, {1, 3}},
      {{}, 'd', {0, 2, 0, 0}, {}},
      {{}, 'n', {0, 0, 0, 0}, {}},
      {{"cumulatively-retained endogenous p q ;"}, 'n', {2, 2, 0, 0}, {1, 3}},
      {{"cumulatively-retained endogenous s 1-3 5 ;"}, 'n', {0, 0, 4, 0}, {1, 2, 3, 5}},
      {{"cumulatively-retained endogenous s 1-3, 5 6 q ;"}, 'n', {0, 2, 5, 0}, {1, 2, 3, 5, 6}},
      {{"cumulatively-retained endogenous s(COM,\"eu\") ;"}, 'n', {0, 0, 3, 0}, {4, 5, 6}},
      {{"cumulatively-retained endogenous s(\"svc\", REG) m2 ;"}, 'n', {0, 0, 2, 1}, {3, 6}},
      {{"cumulatively-retained endogenous (COM) ;"}, 'n', {2, 0, 0, 0}, {1, 3}},
      {{"cumulatively-retained endogenous %macro ;"}, 'n', {0, 0, 0, 1}, {}},
      {{"cumulatively-retained endogenous %all ;"}, 'n', {2, 2, 6, 1}, {1, 3}},
      {{"cumulatively-retained endogenous sl 2 ;", "cumulatively-retained endogenous QL ;"},
       'n',
       {0, 2, 1, 0},
       {2}},
  };
  for (const Case& c : cases) {
    const std::string what = c.lines.empty() ? std::string(1, c.dflt) : c.lines[0];
    const std::string shown = choose(c.lines, c.dflt);
    EXPECT_TRUE(st.blank()) << what << st.trim() << shown;
    EXPECT_EQ(counts(), c.counts) << what;
    EXPECT_EQ(entries(), c.entries) << what;
    // The number chosen is the sum of the counts, not the number of entries: %all gives 2 + 2 + 6
    // + 1 = 11 although only p's two components are listed.
    int want = 0;
    for (int n : c.counts) want += n;
    EXPECT_EQ(chosen, want) << what;
    // The full stop after the number keeps a total of 1 from matching the start of 11.
    EXPECT_NE(shown.find("be cumulatively-retained endogenous is " + std::to_string(want) + "."),
              std::string::npos)
        << shown;
  }
}

TEST_F(Statements, Refusals) {
  struct Case {
    const char* line;
    const char* status;
    const char* shown;
  };
  // Component 2 of p exists but is not eligible, while 7 lies beyond the six of s, so the texts
  // differ under one status. A list in a statement is taken word by word: 2-x is a broken range,
  // but in 2 - 3 the lone dash is looked up as a variable name. The order of set arguments counts
  // too, since s is (COM,REG) and (REG,COM) finds no variable.
  const Case cases[] = {
      {"cumulatively-retained endogenous p 2 ;", "E-Unexpected input in non-recovery mode",
       "  p(\"mfg\") [this is component number 2] is not endogenous\n"},
      {"cumulatively-retained endogenous s 7 ;", "E-Unexpected input in non-recovery mode",
       "Component number 7 chosen is out of range."},
      {"cumulatively-retained endogenous s 1-9 ;", "E-Too many components specified",
       "You have specified at least 9 components of"},
      {"cumulatively-retained endogenous s 3x ;", "E-Unknown variable",
       "'3x' is not one of the variables (linear or levels)."},
      {"cumulatively-retained endogenous s 99999999999 ;", "E- can not find components.",
       "Number 99999999999 is too large."},
      {"cumulatively-retained endogenous s 2-x ;", "E- can not find components.",
       " 2-x\n   ?\n  Expecting an integer.\n"},
      {"cumulatively-retained endogenous s 2 - 3 ;", "E-Unknown variable",
       "'-' is not one of the variables (linear or levels)."},
      {"cumulatively-retained endogenous s(\"usa\",REG) ;",
       "E-Unexpected input in non-recovery mode",
       "This is not an element of the required set 'COM'."},
      {"cumulatively-retained endogenous s(COM ;", "E-Error reading set arguments",
       "Expected ',' or ')'."},
      {"cumulatively-retained endogenous (REG,COM) ;", "E-None chosen from set specification",
       "There are no variables of the form"},
      {"cumulatively-retained endogenous p s(COM,REG) p ;", "E-NOTNEW > 0 after CHAI1V called.",
       "Some components of 'p' have been specified more than once."},
  };
  for (const Case& c : cases) {
    const std::string shown = choose({c.line}, 'a');
    EXPECT_EQ(st.trim(), c.status) << c.line << shown;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.line << shown;
  }
  // A refused component is also reported against the statement, under its word.
  const std::string shown = choose({"cumulatively-retained endogenous p 2 ;"}, 'a');
  EXPECT_NE(shown.find("Semantic error in Command file statement number 1"), std::string::npos)
      << shown;
}

TEST_F(Statements, Subtotal) {
  // The list of components ends at the equals sign, so the words after it, s included, are not
  // taken as a further choice.
  std::string shown = choose({"subtotal s 2 4 = effect of s ;"}, 'x', "subtotal");
  EXPECT_TRUE(st.blank()) << st.trim() << shown;
  EXPECT_EQ(entries(), (List{2, 4}));
  EXPECT_NE(shown.find("be summed over is 2."), std::string::npos) << shown;
}

}  // namespace
