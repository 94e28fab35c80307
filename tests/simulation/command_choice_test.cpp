// The command-style choice: commands and their lists (names, argument
// lists, set lists), help, the components chosen so far, quitting, and
// the refusals in recovery and batch modes.
#include <gtest/gtest.h>

#include "simulation/command_choice.hpp"
#include "simulation/pointer_lists.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using simtest::Variables;
using List = std::vector<int32_t>;

// p(COM) with components 1 and 3 eligible, q(REG), r without arguments and
// nothing eligible, s(COM,REG), m2 a macro variable.
class Commands : public SimRun {
 protected:
  // The numbers in braces are the sets a variable runs over, 1 for COM and 2 for REG. With 3 and 2
  // elements they give s its 3*2 = 6 components. The commands below match these lists, so their
  // order matters. As p alone is partly eligible, only its components 1 and 3 are listed in
  // entries.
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
  // The last two arguments say whether the argument and subset tables may be used; 0 makes CHSSL
  // work without them. The marks need 13 characters, one per component, and quit and total start
  // at -1 so that an unset result shows up.
  std::string dialogue(const std::string& given, int arginfo = 1, int subsetinfo = 1) {
    answers(given);
    e.assign(13, '#');
    c.assign(13, '#');
    st.clear();
    quit = total = -1;
    kv::CHSSL(run, vars.N(), vars.ncomp.data(), vars.cnames(), eligible.view(),
              kv::Marks{e.data(), 13, 0}, "endogenous", "cumulatively-retained endogenous", quit,
              total, chosen.view(), kv::Marks{c.data(), 13, 0}, 80,
              kv::ChoiceTables{arginfo, vars.args(), subsetinfo},
              kv::OrderList{1, 5, order.data(), &ordered}, st);
    return take();
  }
  List counts() const { return chosen.counts; }
  List entries() const {
    return List(chosen.entries.begin(), chosen.entries.begin() + chosen.total);
  }
  // The first items are the variable numbers in the order they were chosen, unlike counts, which
  // are indexed by variable.
  List order_list() const { return List(order.begin(), order.begin() + ordered); }
  Variables vars;
  kv::PointerStore eligible{5, 20}, chosen{5, 20};
  std::string e, c;
  // The vector is written out in full because a member initializer cannot use plain parentheses,
  // and braces with 5 and 0 would make a vector of those two values.
  std::vector<int32_t> order = std::vector<int32_t>(5, 0);
  int quit = 0, total = 0, ordered = 0;
};

TEST_F(Commands, NamesArgumentListsAndSetLists) {
  // The word s(COM, "eu") fixes the second argument, and as COM varies fastest this gives
  // components 4 to 6. The bare (COM) takes the variables with exactly that argument list: p, but
  // not s.
  const std::string shown = dialogue("a q s(COM, \"eu\") (COM)\nc\nf\n");
  EXPECT_TRUE(st.blank()) << st.trim() << shown;
  EXPECT_EQ(quit, 0);
  EXPECT_EQ(counts(), (List{2, 2, 0, 3, 0}));
  // Entries follow variable order, so p's 1 and 3 come before s's 4 to 6 although p was typed
  // last. q is complete and lists nothing.
  EXPECT_EQ(entries(), (List{1, 3, 4, 5, 6}));
  EXPECT_EQ(total, 7);
  EXPECT_EQ(order_list(), (List{2, 4, 1}));
  EXPECT_NE(shown.find("  \n  > Next command (or ? for help)\n"), std::string::npos);
  EXPECT_NE(shown.find("  \n   TOTAL NUMBER OF cumulatively-retained endogenous VARIABLES (SO "
                       "FAR) IS 7.\n     THEY ARE AS FOLLOWS:\n  \n  Just 2 of the 3 components "
                       "of 'p' -- namely components:\n  1, 3\n  All 2 components of 'q'\n  Just "
                       "3 of the 6 components of 's' -- namely components:\n  4-6\n"),
            std::string::npos)
      << shown;
}

TEST_F(Commands, MacrosWhichAndSome) {
  // In "s s" the first letter is the command and the second the variable. Then 2 is how many
  // components are wanted and "6 1" names them; they are stored in ascending order as 1, 6.
  std::string shown = dialogue("m\nw\ns s\n2\n6 1\nf\n");
  EXPECT_EQ(counts(), (List{0, 0, 0, 2, 1}));
  EXPECT_EQ(entries(), (List{1, 6}));
  EXPECT_NE(shown.find("   TOTAL NUMBER OF endogenous VARIABLES IS 11."), std::string::npos);
  EXPECT_NE(shown.find("  (All components of 'm2' chosen to be cumulatively-retained "
                       "endogenous.)\n"),
            std::string::npos);
  eligible.counts[4] = 0;
  shown = dialogue("M\nf\n");
  EXPECT_NE(shown.find("  \n  There are no macro variables available for selection.\n"),
            std::string::npos)
      << shown;
  // The argument order is part of the form, so (REG,COM) does not match s, which is declared over
  // (COM,REG).
  shown = dialogue("a (REG,COM) (q)\nf\n");
  EXPECT_NE(shown.find("  \n  There are no variables of the form\n  '(REG,COM)'\n  available for "
                       "selection.\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(total, 0);
}

TEST_F(Commands, Help) {
  std::string shown = dialogue("?\nf\n");
  EXPECT_NE(shown.find("  \n The commands are:\n COMMAND          MEANING\n a <list>         All  "
                       "endogenous components of\n                  the variables in the list.\n"),
            std::string::npos)
      << shown;
  // Each text starts with a newline, so a match must begin a line of the listing and not fall
  // inside another entry.
  for (const char* line :
       {"\n s <list>         Some endogenous components of",
        "\n m                Choose all "
        "endogenous MACRO variables.\n",
        "\n w                Which are the endogenous variables?\n",
        "\n c                Which are the cumulatively-retained endogenous\n  variables (so "
        "far)?\n",
        "\n f                Finish.\n",
        "\n q                Quit. (Give up this attempt\n                  to choose a set of "
        "variables.)\n",
        "\n ?                Help.\n ? <list>         Detailed help for the specified commands.\n"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  // Topics may follow the question mark directly or after a space, and several are explained in
  // one go. An unknown topic gets a message and the dialogue goes on.
  shown = dialogue("?a s\n? x\nf\n");
  EXPECT_NE(shown.find("  \n  TO CHOOSE ALL endogenous COMPONENTS OF A VARIABLE\n  \n  Command:  a "
                       "<list>     (for 'choosing ALL components')\n  \n   <list>  is the "
                       "variables which are to have all components selected.\n  \n  TO CHOOSE "
                       "SOME endogenous COMPONENTS OF A VARIABLE\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  \n  There is no command called 'x'.\n"), std::string::npos);
  shown = dialogue("?q w\nf\n");
  EXPECT_NE(shown.find("  TO QUIT THIS ATTEMPT AT CHOOSING A SET OF VARIABLES\n  \n  Command  q   "
                       "  (for 'QUIT')\n  \n  (Note that if you quit you will lose any changes "
                       "you have made,\n  and will be able to start choosing a set of "
                       "variables again.)\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  TO BE REMINDED OF WHICH COMPONENTS OF\n  THE VARIABLES ARE endogenous\n  "
                       "\n  Command:  w     (for 'WHICH')\n"),
            std::string::npos)
      << shown;
}

TEST_F(Commands, LinesThatAreNoCommand) {
  // w takes no list, so "w all" is no command, and "n" declines the list of commands. The blank
  // line asks nothing, or it would use up the "q" meant as the next command. Then "n" takes back
  // the quit, "a" without a list changes nothing, and "f" ends with quit at 0.
  std::string shown = dialogue("w all\nn\n\nq\nn\na\nf\n");
  EXPECT_NE(shown.find("  \n  This is not one of the expected commands.\n  Do you want a list of "
                       "the legal commands?   [Y/n]\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("The commands are:"), std::string::npos);
  EXPECT_NE(shown.find("  \n  Are you sure [y/n] ?\n"), std::string::npos);
  EXPECT_NE(shown.find("  \n  No variables specified. (No change made.)\n"), std::string::npos);
  EXPECT_EQ(quit, 0);
  // A refused word is passed over in recovery mode.
  shown = dialogue("a w r q\nq\ny\n");
  // Both w and r are refused, yet the q after them on the same line is still chosen.
  EXPECT_NE(shown.find("  'w' is not one of the variables.\n"), std::string::npos);
  EXPECT_NE(shown.find("(No change made to components of 'r'.)"), std::string::npos);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(counts(), (List{0, 2, 0, 0, 0}));  // what was chosen stays for the caller
  shown = dialogue("bad\nY\nf\n");
  EXPECT_NE(shown.find("The commands are:"), std::string::npos);
}

TEST_F(Commands, RepeatedAndUnavailable) {
  // The first word already takes all six components of s, so the two that "food" stands for are
  // repeats.
  std::string shown = dialogue("a s(COM,REG) s(\"food\",REG)\nf\n");
  EXPECT_NE(shown.find("  \n  Some components of 's' have been specified more than once.\n"),
            std::string::npos)
      << shown;
  // Without the tables: the word is not read, nor the rest of the line.
  shown = dialogue("a (COM) q\na s(REG) q\nf\n", 0, 0);
  EXPECT_NE(shown.find("\n Cannot process '(COM)'.\n  Set name and/or variable argument info "
                       "is not available.\n  \n  Ignoring the rest of this input line.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\n Cannot process 's(REG)'.\n  Set,subset and/or variable argument "
                       "info is not available.\n"),
            std::string::npos);
  // Had the reading gone on after a refused word, the plain q on either line would have been
  // chosen and the total would be 2.
  EXPECT_EQ(total, 0);
  // Two kinds of bad word share this line: an element that is not in the set of its argument
  // position, and a bracket that is never closed.
  shown = dialogue("a s(COM,\"xx\") (COM q\nf\n");
  EXPECT_NE(shown.find("This is not an element of the required set 'REG'."), std::string::npos);
  EXPECT_NE(shown.find("\n  Ignoring the rest of this input line.\n"), std::string::npos);
}

TEST_F(Commands, BatchMode) {
  recovery(false);
  struct Case {
    const char* given;
    const char* status;
  };
  // Each input holds one mistake and no closing "f", since the first refusal ends the dialogue
  // here. An unknown command has its own status text; mistakes in a list or in component numbers
  // share the other. In the last case two numbers are announced and the second, x, is not a
  // number.
  const Case cases[] = {
      {"bad\n", "E - Error in non-recovery mode"},
      {"a w\n", "E-Unexpected input in non-recovery mode"},
      {"a\n", "E-Unexpected input in non-recovery mode"},
      {"a (REG,COM)\n", "E-Unexpected input in non-recovery mode"},
      {"a s(COM,REG) s(COM,REG)\n", "E-Unexpected input in non-recovery mode"},
      {"a (COM\n", "E-Unexpected input in non-recovery mode"},
      {"s q\n2\n1 x\n", "E-Unexpected input in non-recovery mode"},
  };
  for (const Case& k : cases) {
    dialogue(k.given);
    EXPECT_EQ(st.trim(), k.status) << k.given;
  }
  dialogue("a q\nq\n");  // no question in batch mode
  // In recovery mode the same "q" needed a "y" before quit became 1. Quitting is an ordinary
  // result, so the status stays blank and the caller must look at quit.
  EXPECT_EQ(quit, 1);
  EXPECT_TRUE(st.blank());
}

}  // namespace
