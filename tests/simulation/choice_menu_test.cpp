// The choice menu: its full and brief forms, each way of choosing, the
// choice that must be repeated (in recovery and batch modes), and the
// order list.
#include <gtest/gtest.h>

#include "simulation/choice_menu.hpp"
#include "simulation/pointer_lists.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using simtest::Variables;
using List = std::vector<int32_t>;

// The two phrases that menu() hands to CHSS, "endogenous" and "cumulatively-retained endogenous",
// are filled into this text, so it must change with them. The heading comes before each showing of
// the menu, full or brief, which lets the tests below recognise a question that was asked again.
const char* kHeading =
    "  \n    CHOICE OF WHICH endogenous VARIABLES YOU WANT\n                 TO BE "
    "cumulatively-retained endogenous.\n";
// This is the menu for the letters "am1fsLw". L stands first although it is sixth in that string,
// while the other choices keep the order of the string. The closing line names a default only
// because L is among the letters.
const char* kFullMenu =
    "  Make ONE of the following choices:\n"
    "   L     LISTS of variables, all or some of whose\n"
    "          components are to be cumulatively-retained endogenous.\n"
    "   a     ALL components of ALL endogenous\n"
    "          variables to be cumulatively-retained endogenous.\n"
    "   m     All endogenous MACRO\n"
    "            variables to be cumulatively-retained endogenous.\n"
    "   1     All components of ONE endogenous\n"
    "          variable to be cumulatively-retained endogenous.\n"
    "   f     All components of a FEW endogenous\n"
    "          variables to be cumulatively-retained endogenous.\n"
    "   s     SOME components of SOME endogenous\n"
    "          variables to be cumulatively-retained endogenous.\n"
    "   w     WHICH are the endogenous variables.\n"
    "  Enter your choice now. ('L' is the default.)\n";

// p(COM) with components 1 and 3 eligible, q(REG), r without arguments and
// nothing eligible, s(COM,REG), m2 a macro variable.
class Menu : public SimRun {
 protected:
  // Counts give the eligible components of each variable, and entries list component numbers only
  // where some but not all are eligible. Here p has 2 of 3, so it lists 1 and 3; the others have
  // all or none and list nothing. The store's total is therefore 2, the number of entries,
  // although 2+2+0+6+1 = 11 components are eligible.
  void SetUp() override {
    SimRun::SetUp();
    vars.add("p", 3, {1});
    vars.add("q", 2, {2});
    vars.add("r", 1, {});
    vars.add("s", 6, {1, 2});
    vars.add("m2", 1, {});
    eligible.counts = {2, 2, 0, 6, 1};
    eligible.entries[0] = 1;
    eligible.entries[1] = 3;
    eligible.total = 2;
  }
  // The menu with the answers given; the output.
  std::string menu(const char* letters, const std::string& given, const kv::OrderList& order = {}) {
    // Both mark strings need one character per component: 3+2+1+6+1 = 13. The total starts at -1
    // so that a result left by an earlier call cannot pass for a new one. The chosen store is not
    // reset here, so a second call in the same test also shows that CHSS replaces the earlier
    // choice.
    answers(given);
    std::string e(13, '#'), c(13, '#');
    st.clear();
    total = -1;
    kv::CHSS(run, "endogenous", "cumulatively-retained endogenous", letters, vars.N(),
             vars.cnames(), vars.ncomp.data(), eligible.view(), chosen.view(), total, 80,
             kv::Marks{e.data(), 13, 0}, kv::Marks{c.data(), 13, 0},
             kv::ChoiceTables{1, vars.args(), 1}, order, st);
    return take();
  }
  List counts() const { return chosen.counts; }
  // The list is cut at chosen.total, which counts listed component numbers and not chosen
  // components. After choosing everything it is 2, while the fixture's own total is 11.
  List entries() const {
    return List(chosen.entries.begin(), chosen.entries.begin() + chosen.total);
  }
  static std::string total_line(int n) {
    return "  \n   Total number (of components) chosen to\n    be cumulatively-retained endogenous "
           "is " +
           std::to_string(n) + ".\n";
  }
  Variables vars;
  kv::PointerStore eligible{5, 20}, chosen{5, 20};
  int total = 0;
};

TEST_F(Menu, SingleLetterChoosesWithoutAsking) {
  EXPECT_EQ(menu("a", ""), "  \n");
  EXPECT_EQ(counts(), eligible.counts);
  EXPECT_EQ(entries(), (List{1, 3}));
  EXPECT_EQ(total, 11);
  // The store still holds the full choice of the call above, so the zeros show that "n" wipes it.
  EXPECT_EQ(menu("n", ""), "  \n");
  EXPECT_EQ(total, 0);
  EXPECT_EQ(counts(), List(5, 0));
  EXPECT_TRUE(st.blank());
}

TEST_F(Menu, FullAndBriefForms) {
  std::string shown = menu("am1fsLw", "a\n");
  EXPECT_EQ(shown.find(std::string(kHeading) + kFullMenu), 0u) << shown;
  EXPECT_NE(shown.find(total_line(11) + "  \n"), std::string::npos) << shown;
  full_prompts(false);
  shown = menu("am1fsLw", "A\n");
  // The brief form also moves L to the front and marks it as the default. The capital A given as
  // the answer counts the same as a small one.
  EXPECT_EQ(shown.find(std::string(kHeading) +
                       "  Make ONE of the following choices:\n"
                       "   L(ists - the default) A(ll) M(acros) 1(one) F(ew) S(ome) W(hich)\n"),
            0u)
      << shown;
  EXPECT_EQ(total, 11);
  // Without "L" the prompt names no default, and "n" comes where it is given.
  full_prompts(true);
  shown = menu("nam", "n\n");
  EXPECT_NE(shown.find("   n     NO endogenous\n            variables to be "
                       "cumulatively-retained endogenous.\n   a     ALL"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\n  Enter your choice now.\n"), std::string::npos);
  full_prompts(false);
  // With no L to move forward, the brief line follows the letters exactly: w, n, m.
  EXPECT_NE(menu("wnm", "n\n").find("\n   W(hich) N(one) M(acros)\n"), std::string::npos);
}

TEST_F(Menu, WhichNeverEndsTheMenu) {
  // The "w" prints the listing and the heading again, and the same call then reads "m". The
  // listing leaves r out because its count is 0, and it names component numbers only for p, the
  // one variable that is partly eligible.
  const std::string shown = menu("am1fsLw", "w\nm\n");
  EXPECT_NE(shown.find("  \n   TOTAL NUMBER OF endogenous VARIABLES IS 11.\n     THEY ARE AS "
                       "FOLLOWS:\n  \n  Just 2 of the 3 components of 'p' -- namely components:\n"
                       "  1, 3\n  All 2 components of 'q'\n  All 6 components of 's'\n  All 1 "
                       "components of 'm2'\n  \n  You will now be asked again to choose the\n"
                       "       cumulatively-retained endogenous variables.\n" +
                       std::string(kHeading)),
            std::string::npos)
      << shown;
  EXPECT_EQ(counts(), (List{0, 0, 0, 0, 1}));  // "m": the macro variable
  EXPECT_EQ(total, 1);
}

TEST_F(Menu, BlankAnswerIsLOnlyWhenOffered) {
  // The blank line selects L, and the next two lines answer the command dialogue that L opens: "a
  // q" takes all of q and "f" finishes.
  menu("aL", "\na q\nf\n");
  EXPECT_EQ(counts(), (List{0, 2, 0, 0, 0}));
  // Here the blank is refused and the question is put again, so a second answer is needed to end
  // the menu.
  const std::string shown = menu("an", "\nn\n");
  EXPECT_NE(shown.find("Your choice ' ' is not one of those expected."), std::string::npos)
      << shown;
  EXPECT_EQ(total, 0);
}

TEST_F(Menu, SomeComponentsOfSomeVariables) {
  // p: which, then some (one: component 3); q none; s all; m2 none.
  const std::string shown = menu("as", "s\nw\ns\n1\n3\nn\na\nn\n");
  // The first "s" picks the menu entry. For p, "w" lists and asks again, then "s", "1" and "3"
  // take one component, number 3. The remaining "n", "a" and "n" go to q, s and m2; r is not asked
  // about since nothing in it is eligible. The total is 1+6 = 7.
  EXPECT_EQ(counts(), (List{1, 0, 0, 6, 0}));
  EXPECT_EQ(entries(), List{3});
  EXPECT_EQ(total, 7);
  EXPECT_NE(shown.find("  \n  What follows is a list of all the endogenous variables.\n  \n  In "
                       "each case type:     a, s or n     and RETURN\n  depending on whether you "
                       "wish  ALL, SOME or NONE  of the\n  endogenous components of this variable "
                       "to\n   be cumulatively-retained endogenous.\n  (Alternatively, type:   w "
                       "  and RETURN  to find out  which are the\n   endogenous components of this "
                       "variable.\n  \n p\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  Just 2 of the 3 components of variable 'p' are\n    endogenous. These "
                       "are components numbered:\n  1, 3\n  \n  Now enter a response  (a/s/n)  "
                       "for variable 'p'.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  \n  Type in the NUMBER of components of 'p' you wish to set\n "
                       "cumulatively-retained endogenous.\n"),
            std::string::npos)
      << shown;
  full_prompts(false);
  // The four "n" answers cover p, q, s and m2 and leave nothing chosen, so the menu returns and
  // the last "a" is needed to end it.
  EXPECT_NE(menu("as", "s\nn\nn\nn\nn\na\n")
                .find("   In each case enter A(ll)/S(ome)/N(one)/W(hich) to say which\n      are "
                      "to be cumulatively-retained endogenous.\n"),
            std::string::npos);
}

TEST_F(Menu, AnEmptyChoiceIsAskedAgainInBatchModeToo) {
  // Other refusals end with an error status in this mode, as "m" without macros does in the next
  // test. An empty choice only brings the menu back, so the status stays blank.
  recovery(false);
  const std::string shown = menu("as", "s\nn\nn\nn\nn\na\n");
  EXPECT_NE(shown.find(total_line(0) +
                       " This is not a valid choice since there must be at least one.\n    "
                       "Please choose again.\n" +
                       kHeading),
            std::string::npos)
      << shown;
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(total, 11);
}

TEST_F(Menu, ChoicesThatMustBeRepeated) {
  // One variable; then a few, one named twice; then no macros at all.
  menu("1f", "1\nq\n");
  EXPECT_EQ(counts(), (List{0, 2, 0, 0, 0}));
  // The repeated q throws away the whole choice, not just the second name, so the answers start
  // again from "f". The second round names s and then q, but counts are held by variable number,
  // whatever the typing order.
  std::string shown = menu("1f", "f\n2\nq\nq\nf\n2\ns\nq\n");
  EXPECT_NE(shown.find("  \n   Type in the NUMBER of endogenous vector variables you\n    wish to "
                       "be cumulatively-retained endogenous.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  \n   Type in the 2 NAMES of the vectors you want\n    to be "
                       "cumulatively-retained endogenous    (one per line).\n"),
            std::string::npos);
  EXPECT_NE(shown.find("  Enter the NAME of the first vector to be cumulatively-retained "
                       "endogenous.\n"),
            std::string::npos);
  EXPECT_NE(shown.find("  \n    This is a repetition since vector 'q' has\n     already been "
                       "chosen to be cumulatively-retained endogenous.\n  \n  Please make your "
                       "choice again.\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(counts(), (List{0, 2, 0, 6, 0}));
  // Now neither r nor m2 has anything eligible, so "m" finds no macro. The change ends with this
  // test, because gtest builds a new fixture object for each one.
  eligible.counts[4] = 0;
  shown = menu("m1", "m\n1\nr\n1\nq\n");  // r has nothing eligible
  EXPECT_NE(shown.find("  \n   None of the endogenous variables are macros.\n  \n  Please make "
                       "your choice again.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("No components of 'r' are endogenous."), std::string::npos);
  EXPECT_EQ(counts(), (List{0, 2, 0, 0, 0}));
  recovery(false);
  menu("m1", "m\n");
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  // No answer is supplied here: the x in the list of letters is itself the error.
  menu("x1", "");
  EXPECT_EQ(st.trim(), "E--UNEXPECTED CHOICE IN GLOBANSCHOICE");
}

TEST_F(Menu, OrderList) {
  std::vector<int32_t> nums(5, 0);
  int count = -1;
  // The 5 is the room for variable numbers, and count receives how many were stored.
  const kv::OrderList order{1, 5, nums.data(), &count};
  menu("aL", "a\n", order);
  // Choosing all gives the numbers in variable order, without 3 because r has nothing eligible.
  // The list dialogue below keeps the typed order instead, s before q, giving 4, 2.
  EXPECT_EQ(List(nums.begin(), nums.begin() + count), (List{1, 2, 4, 5}));
  menu("aL", "L\na s q\nf\n", order);
  EXPECT_EQ(List(nums.begin(), nums.begin() + count), (List{4, 2}));
  // The vector has five places but only two are declared, and the declared room is what counts:
  // "a" needs four.
  const kv::OrderList small{1, 2, nums.data(), &count};
  menu("aL", "a\n", small);
  EXPECT_EQ(st.trim(), "E-DVORD is too small");
}

TEST_F(Menu, ListsAndMarks) {
  std::string marks(12, '#');
  // Thirteen marks starting at position 1 need positions 1 to 13, and the string has 12.
  kv::SSLTC(run, 'y', 'n', eligible.view(), vars.ncomp.data(), 13, 5, marks.data(), 12, 1, st);
  EXPECT_NE(st.str().find("POSITION: 110"), std::string::npos);  // one place too few
  EXPECT_NE(take().find("A fatal error has occurred"), std::string::npos);
  st.clear();
  marks.assign(15, '#');
  // Starting at position 2, the marks fill 2 to 14: "yny" for p, "yy" for q, "n" for r, six "y"
  // for s and one for m2. The "#" left at each end shows that nothing outside that range is
  // written.
  kv::SSLTC(run, 'y', 'n', eligible.view(), vars.ncomp.data(), 13, 5, marks.data(), 15, 2, st);
  EXPECT_EQ(marks, "#ynyyynyyyyyyy#");
  kv::PointerStore none(5, 4);
  kv::WHICHC(run, 0, 5, vars.cnames(), vars.ncomp.data(), none.view(), "endogenous", 80, st);
  EXPECT_EQ(take(),
            "  \n   TOTAL NUMBER OF endogenous VARIABLES IS 0.\n     THEY ARE AS FOLLOWS:\n  \n");
  int nch = 0;
  // MCPTR gets no argument lists, only component counts and eligible counts. Both r and m2 have a
  // single component, but r has none eligible, so only m2 is taken.
  kv::MCPTR(5, vars.ncomp.data(), eligible.counts.data(), chosen.counts.data(), chosen.total, nch);
  EXPECT_EQ(nch, 1);
  EXPECT_EQ(counts(), (List{0, 0, 0, 0, 1}));
  kv::ZROPTR(5, chosen.counts.data(), chosen.total);
  EXPECT_EQ(counts(), List(5, 0));
}

}  // namespace
