// Applying a choice to one variable: all or some components, eligibility,
// repeated choices, refusals in recovery and batch modes, second names,
// full component names, and the marks of shock mode.
#include <gtest/gtest.h>

#include "frame/program_state.hpp"
#include "simulation/apply_choice.hpp"
#include "simulation/pointer_lists.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using simtest::Variables;

// p(COM) with components 1 and 3 eligible, q(REG) all eligible, r without
// arguments and nothing eligible, s(COM,REG) all eligible, z0 without
// components.
class Apply : public SimRun {
 protected:
  // The marks of all variables lie end to end in elig and choice: p at 0 to 2, q at 3 and 4, r at
  // 5, s at 6 to 11. offsets gives each variable's first mark; z0 has none, so its offset is 12,
  // the end. eligible must agree with the 'y' marks in elig, so a change to one needs the same
  // change in the other.
  void SetUp() override {
    SimRun::SetUp();
    vars.add("p", 3, {1});
    vars.add("q", 2, {2});
    vars.add("r", 1, {});
    vars.add("s", 6, {1, 2});
    vars.add("z0", 0, {4});
    second = {"pl", "ql", "rl", "sl", "zl"};
    elig = "ynyyynyyyyyy";
    choice = std::string(12, 'n');
    eligible = {2, 2, 0, 6, 0};
    chosen = {0, 0, 0, 0, 0};
    offsets = {0, 3, 5, 6, 12};
  }
  // Hands out pointers into the fixture's own strings and vectors, which is how marks and counts
  // set by a call reach the tests. Assigning a new string to choice may move its storage, so the
  // space is built afresh for each call and not kept.
  kv::ChoiceSpace space() {
    return kv::ChoiceSpace{vars.N(),
                           vars.cnames(),
                           vars.ncomp.data(),
                           offsets.data(),
                           kv::Marks{elig.data(), 12, 0},
                           kv::Marks{choice.data(), 12, 0},
                           eligible.data(),
                           chosen.data()};
  }
  struct Result {
    int success = 0, newly = 0, already = 0, varno = 0;
    std::string shown;
  };
  // Runs one choice and gathers its results and the text it wrote. The status is cleared first, so
  // st afterwards belongs to this call alone. Components in noms are numbered from 1 within the
  // variable. Only with fullnames are the arguments passed on, which lets messages name a
  // component by its elements.
  Result apply(const char* name, kv::Which which, std::vector<int32_t> noms = {},
               const char* desc = "cumulatively-retained endogenous", char final = 'y',
               char temp = 't', bool fullnames = false) {
    Result r;
    const kv::VarArgs args = vars.args();
    st.clear();
    kv::CAI1V2(run, space(), "endogenous", desc, name, which, final, temp, r.varno,
               kv::Nominated{noms.data(), 0, static_cast<int>(noms.size())}, 1, 'y', 80, r.newly,
               r.already, kv::CStrs(second.data()), fullnames ? &args : nullptr, kv::CmfReport{},
               r.success, st);
    r.shown = take();
    return r;
  }
  Variables vars;
  std::vector<kv::FixedStr<12>> second;
  std::string elig, choice;
  std::vector<int32_t> eligible, chosen, offsets;
};

TEST_F(Apply, AllOrSomeComponents) {
  Result r = apply("q", kv::Which::All);
  EXPECT_EQ(r.success, 1);
  EXPECT_EQ(r.newly, 2);
  EXPECT_EQ(r.shown, "  (All components of 'q' chosen to be cumulatively-retained endogenous.)\n");
  EXPECT_EQ(choice.substr(3, 2), "yy");
  // Only the eligible components, listed by number.
  r = apply("P", kv::Which::All);
  EXPECT_EQ(r.shown,
            "  (The following components of 'p' have been chosen to be\n  cumulatively-retained "
            "endogenous :\n  1, 3\n");
  EXPECT_EQ(choice.substr(0, 3), "yny");
  EXPECT_EQ(chosen[0], 2);
  // Chosen again: confirmed again, counted as already chosen.
  r = apply("p", kv::Which::All);
  EXPECT_EQ(r.newly, 0);
  EXPECT_EQ(r.already, 2);
  EXPECT_EQ(chosen[0], 2);
  EXPECT_NE(r.shown.find("\n  \n  (2 of these components were already cumulatively-retained "
                         "endogenous.)\n"),
            std::string::npos)
      << r.shown;
  // Components 2 and 5 of s are marks 7 and 10 of choice, counted from 0, as s begins at 6.
  r = apply("sl", kv::Which::Some, {2, 5});  // by its second name
  EXPECT_EQ(r.varno, 4);
  EXPECT_EQ(r.newly, 2);
  EXPECT_EQ(choice.substr(6, 6), "nynnyn");
  EXPECT_NE(r.shown.find("\n  2, 5\n"), std::string::npos);
  r = apply("s", kv::Which::Some, {});  // nothing nominated: silently done
  EXPECT_EQ(r.success, 1);
  EXPECT_EQ(r.shown, "");
  EXPECT_EQ(chosen, (std::vector<int32_t>{2, 2, 0, 2, 0}));
}

TEST_F(Apply, NothingEligible) {
  // r has one component, which is not eligible, and that is refused. z0 below has no component at
  // all, and that is accepted.
  Result r = apply("r", kv::Which::All);
  EXPECT_EQ(r.success, 0);
  EXPECT_EQ(r.shown,
            "  \n  No components of 'r' are endogenous.\n  Hence none can be chosen to be "
            "cumulatively-retained endogenous.\n  (No change made to components of 'r'.)\n");
  // Accepted when summed over, or shocked with the option on; no marks.
  r = apply("r", kv::Which::All, {}, "summed over");
  EXPECT_EQ(r.success, 1);
  EXPECT_EQ(r.shown, "");
  r = apply("r", kv::Which::All, {}, "shocked", 'a', '?');
  EXPECT_EQ(r.success, 0);
  // This option alone turns the refusal just above into success; the two calls are otherwise the
  // same.
  run.mod<kv::QGPROGM>().OPTS.shockNoneExogOk = 1;
  r = apply("r", kv::Which::All, {}, "shocked", 'a', '?');
  EXPECT_EQ(r.success, 1);
  r = apply("r", kv::Which::Some, {1}, "summed over");  // something nominated: refused
  EXPECT_EQ(r.success, 0);
  // A variable without components: all of them, none marked.
  r = apply("z0", kv::Which::All);
  EXPECT_EQ(r.success, 1);
  EXPECT_NE(r.shown.find("(All components of 'z0' chosen to be"), std::string::npos);
  EXPECT_EQ(choice, std::string(12, 'n'));
}

TEST_F(Apply, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    kv::Which which;
    std::vector<int32_t> noms;
    bool fullnames;
    const char* shown;
  };
  // Where a valid component comes before a bad one, as in {1, 7} for s or {1, 2} for p, the valid
  // one must stay unmarked too. The seven nominations for s hold component 1 twice, but the count
  // is what gets reported.
  const Case cases[] = {
      {"w", kv::Which::All, {}, false, "  'w' is not one of the variables.\n"},
      {"s",
       kv::Which::Some,
       {1, 2, 3, 4, 5, 6, 1},
       false,
       "  \n  The number of components nominated (7) is out of range.\n  Variable 's' only has 6 "
       "components.\n  (No change made to components of 's'.)\n"},
      {"s",
       kv::Which::Some,
       {1, 7},
       false,
       "  \n  Component number 7 chosen is out of range.\n  Variable 's' only has 6 "
       "components.\n  (No change made to components of 's'.)\n"},
      {"p",
       kv::Which::Some,
       {1, 2},
       false,
       "  \n  Component number 2 of variable 'p' is not endogenous\n   and so it cannot be chosen "
       "to be cumulatively-retained endogenous.\n  (No change made to components of 'p'.)\n"},
      {"p",
       kv::Which::Some,
       {2},
       true,
       "  \n  p(\"mfg\") [this is component number 2] is not endogenous\n   and so it cannot be "
       "chosen to be cumulatively-retained endogenous.\n  (No change made to components of "
       "'p'.)\n"},
  };
  for (const Case& c : cases) {
    const Result r =
        apply(c.name, c.which, c.noms, "cumulatively-retained endogenous", 'y', 't', c.fullnames);
    EXPECT_EQ(r.success, 0) << c.name;
    EXPECT_EQ(r.shown, c.shown) << c.name;
    // In recovery mode a refusal is told by success 0 and the message, and the status stays blank.
    // With recovery off, the same input sets an error status, as checked after the loop.
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(choice, std::string(12, 'n'));
    EXPECT_EQ(chosen, (std::vector<int32_t>(5, 0)));
  }
  recovery(false);
  apply("p", kv::Which::Some, {2});
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  apply("w", kv::Which::All);
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
}

TEST_F(Apply, InternalFaults) {
  // A repeated component sets an error status even in recovery mode, unlike the refusals above.
  apply("s", kv::Which::Some, {1, 1});  // the same component twice
  EXPECT_NE(st.str().find("POSITION: 320"), std::string::npos) << st.trim();
  const std::vector<int32_t> none;
  int v = 0, n = 0, a = 0, ok = 0;
  st.clear();
  // The limit is 80: a line width of 81 is refused here, and a description of 81 characters in the
  // next call.
  kv::CHAI1V(run, space(), "endogenous", "x", "q", kv::Which::All, 'y', 't', v, kv::Nominated{}, 1,
             'y', 81, n, a, ok, st);
  EXPECT_EQ(st.trim(), "E-LINE not long enough");
  st.clear();
  kv::CHAI1V(run, space(), "endogenous", std::string(81, 'd'), "q", kv::Which::All, 'y', 't', v,
             kv::Nominated{}, 1, 'y', 80, n, a, ok, st);
  EXPECT_EQ(st.trim(), "E-SSDSC2 not long enough");
}

TEST_F(Apply, ShockMarks) {
  // q: component 1 not shocked, 2 shocked before; p: 1 shocked ("a"), 3 ("t").
  choice = "antnynnnnnnn";
  // Chosen components get capital marks: 'n' becomes 'N' and is counted in chosen, while 'y',
  // shocked before, becomes 'A' and is not. So "ny" turns into "NA" with a count of 1.
  Result r = apply("q", kv::Which::All, {}, "shocked", 'a', '?');
  EXPECT_EQ(r.success, 1);
  EXPECT_EQ(choice.substr(3, 2), "NA");
  EXPECT_EQ(chosen[1], 1);  // the newly shocked one
  EXPECT_EQ(r.shown, "  (All components of 'q' chosen to be \"ashocked\".)\n");
  // For p the marks "ant" become "TnT": both shocked components take the new letter, and the
  // ineligible one in the middle keeps its 'n'.
  r = apply("p", kv::Which::All, {}, "shocked", 't', '?');
  EXPECT_EQ(choice.substr(0, 3), "TnT");
  EXPECT_EQ(r.already, 2);  // "a" counts as already shocked for "t"
  EXPECT_EQ(chosen[0], 0);
  EXPECT_NE(r.shown.find("(2 of these components were already \"tshocked\".)"), std::string::npos);
  // Neighbouring numbers are listed as a range, "2-3", where 2 and 5 were listed singly.
  r = apply("s", kv::Which::Some, {2, 3}, "shocked", 'a', '?');
  EXPECT_EQ(choice.substr(6, 6), "nNNnnn");
  EXPECT_NE(r.shown.find("have been chosen to be \"ashocked\" :\n  2-3\n"), std::string::npos)
      << r.shown;
  // This is the first mark of s; a letter outside the known marks is reported through the status.
  choice[6] = 'x';
  apply("s", kv::Which::All, {}, "shocked", 'a', '?');
  EXPECT_EQ(st.trim(), "E-Unexpected SUBSET case 0");
}

TEST_F(Apply, HowManyOfAVariableAreListed) {
  kv::PointerStore list(5, 8);
  // Only p is partly covered, 2 of 3, and entries holds its numbers 1 and 3. q and s are complete,
  // and r and z0 have nothing.
  list.counts = {2, 2, 0, 6, 0};
  list.entries = {1, 3};
  list.total = 2;
  kv::AVLC(run, "endogenous", 5, 1, vars.cnames(), vars.ncomp.data(), list.view(), 0, 80, st);
  EXPECT_EQ(take(),
            "  \n  Just 2 of the 3 components of variable 'p' are\n    endogenous. These are "
            "components numbered:\n  1, 3\n  \n");
  kv::AVLC(run, "endogenous", 5, 2, vars.cnames(), vars.ncomp.data(), list.view(), 2, 80, st);
  EXPECT_EQ(take(), "  \n  All 2 components of variable 'q' are\n      endogenous.\n  \n");
  kv::AVLC(run, "original", 5, 2, vars.cnames(), vars.ncomp.data(), list.view(), 2, 80, st);
  EXPECT_EQ(take(), "  \n  Variable 'q' has 2 components.\n  \n");
  // r has a count of 0, which is a fault here and not a message to the user.
  kv::AVLC(run, "endogenous", 5, 3, vars.cnames(), vars.ncomp.data(), list.view(), 2, 80, st);
  EXPECT_NE(st.str().find("POSITION: 110"), std::string::npos);
}

}  // namespace
