// Argument lists: the grammar of CLAS as a table, its reports, and the
// component numbers CLCMPA makes of them through elements, sets, subsets
// (one whose map runs against its set's order, one intertemporal) and
// second names.
#include <gtest/gtest.h>

#include "simulation/argument_lists.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using simtest::Variables;
using List = std::vector<int32_t>;

class Args : public SimRun {
 protected:
  // Feeds the texts to CLAS one after another into the same ParsedArgs, which carries the list
  // from text to text. A single text goes in as Whole, so a missing ')' is an error; First and
  // Further leave the list open for more.
  kv::ParsedArgs parse(const std::vector<std::string>& texts, int elements = 1, int colon = 0,
                       int maxarg = 7) {
    kv::ParsedArgs a(maxarg);
    const auto& t = run.mod<kv::RVINC5>();
    st.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
      const kv::ArgText at = texts.size() == 1 ? kv::ArgText::Whole
                             : i == 0          ? kv::ArgText::First
                                               : kv::ArgText::Further;
      kv::CLAS(run, at, texts[i], t.NUMST, kv::CStrs(t.STNM.data()), elements, a, colon, st);
    }
    return a;
  }
  // NARG counts every argument read, even those beyond MAXARG that have no place in ARGSET, so the
  // copy stops at the smaller of the two. An entry is the set's number, 0 for an element, or the
  // negative set number for an element with ':' and a set: "food":COM gives -1.
  std::vector<int> sets(kv::ParsedArgs& a) {
    return std::vector<int>(a.ARGSET.begin(), a.ARGSET.begin() + std::min(a.NARG, a.MAXARG));
  }
  std::vector<std::string> elements(kv::ParsedArgs& a) {
    std::vector<std::string> v;
    for (int i = 1; i <= std::min(a.NARG, a.MAXARG); ++i) v.emplace_back(a.el(i).trim());
    return v;
  }
};

TEST_F(Args, Grammar) {
  struct Case {
    const char* text;
    int elements, colon;
    std::vector<int> sets;
    std::vector<std::string> els;
    int syntaxok, meaningok, endfound;
    const char* shown;  // the message of the first report
    size_t lines = 3;   // of the reports (a second after a meaning error)
  };
  // Arguments read before a syntax error stay in the list: "(COM REG)" still yields set 1. An
  // element name may have 12 characters, and the one with 13 is refused. A report has three lines,
  // the text, the marker and the message, and two reports make 6.
  const Case cases[] = {
      {"(COM,\"food\") rest", 1, 0, {1, 0}, {"", "food"}, 1, 1, 1, ""},
      {"( com , reg )", 0, 0, {1, 2}, {"", ""}, 1, 1, 1, ""},
      {"(\"abcdefghijkl\")", 1, 0, {0}, {"abcdefghijkl"}, 1, 1, 1, ""},
      {"(  \"abcdefghijklm\")",
       1,
       0,
       {},
       {},
       0,
       0,
       0,
       "Element names are restricted to 12 characters.",
       6},
      {"(\"\")",
       1,
       0,
       {},
       {},
       0,
       0,
       0,
       "Element name must begin and end with \" and contain no spaces."},
      {"(\"a b\")",
       1,
       0,
       {},
       {},
       0,
       0,
       0,
       "Element name must begin and end with \" and contain no spaces."},
      {"(\"food\")", 0, 0, {}, {}, 0, 0, 0, "Element names not allowed here", 6},
      {"(\"food\":COM)", 1, 1, {-1}, {"food"}, 1, 1, 1, ""},
      {"(\"food\",COM)", 1, 1, {0}, {"food"}, 0, 1, 0, "Expected ':' and setname."},
      {"(COM", 1, 0, {1}, {""}, 0, 1, 0, "Expecting ')' to end arguments"},
      {"(COM,", 1, 0, {1}, {""}, 0, 1, 0, "Expecting set/element followed by ')' to end arguments"},
      {"(", 0, 0, {}, {}, 0, 1, 0, "Expecting set followed by ')' to end arguments"},
      {"", 1, 0, {}, {}, 0, 1, 0, "Expecting '('."},
      {"COM)", 1, 0, {}, {}, 0, 1, 0, "Expecting '('."},
      {"(COM REG)", 1, 0, {1}, {""}, 0, 1, 0, "Expected ',' or ')'."},
      {"(9)", 1, 0, {}, {}, 0, 1, 0, "Expecting a set name"},
  };
  for (const Case& c : cases) {
    kv::ParsedArgs a = parse({c.text}, c.elements, c.colon);
    EXPECT_EQ(sets(a), c.sets) << c.text;
    EXPECT_EQ(elements(a), c.els) << c.text;
    EXPECT_EQ(a.syntaxok, c.syntaxok) << c.text;
    EXPECT_EQ(a.meaningok, c.meaningok) << c.text;
    EXPECT_EQ(a.endfound, c.endfound) << c.text;
    const std::vector<std::string> shown = simtest::lines_of(take());
    if (c.shown[0] == '\0') {
      EXPECT_TRUE(shown.empty()) << c.text;
    } else {
      ASSERT_EQ(shown.size(), c.lines) << c.text;
      EXPECT_EQ(shown[0], c.text[0] != '\0' ? " " + std::string(c.text) : "  ");  // a blank line
      EXPECT_EQ(shown[2], " " + std::string(c.shown)) << c.text;
    }
    EXPECT_TRUE(st.blank()) << c.text;
  }
  kv::ParsedArgs a = parse({"(COM,\"food\")"});
  // Positions count from 1: '(' and COM and ',' take 5, the quoted name 6, and the closing ')' is
  // the 12th.
  EXPECT_EQ(a.endpos, 12);
}

TEST_F(Args, ReportsMarkTheWord) {
  // A meaning error lets the parse go on; the "," after it is then no set.
  kv::ParsedArgs a = parse({"(XYZ, REG)"});
  // The text is printed one column in, so the marker for position n stands in column n + 1: X is
  // at position 2 and its mark in column 3, the ',' at position 5 and its mark in column 6.
  EXPECT_EQ(take(),
            " (XYZ, REG)\n  ?\n Unknown set name 'XYZ'.\n (XYZ, REG)\n     ?\n Expecting a set "
            "name\n");
  EXPECT_EQ(a.meaningok, 0);
  EXPECT_EQ(a.syntaxok, 0);
  a = parse({"(COM,COM,COM,COM,COM,COM,COM,COM)"});
  EXPECT_EQ(a.NARG, 8);
  EXPECT_EQ(a.meaningok, 0);
  EXPECT_NE(take().find("\n Too many arguments. At most 7 are allowed.\n"), std::string::npos);
  // At the end of a text the marker stands under the last word read.
  parse({"(COM,"});
  EXPECT_EQ(take(), " (COM,\n     ?\n Expecting set/element followed by ')' to end arguments\n");
}

TEST_F(Args, ListOverSeveralTexts) {
  kv::ParsedArgs a = parse({"(COM,", "\"eu\"", ")"});
  EXPECT_EQ(sets(a), (std::vector<int>{1, 0}));
  EXPECT_EQ(a.endfound, 1);
  // endpos counts within the last text, here a lone ')', and not over the joined list.
  EXPECT_EQ(a.endpos, 1);
  a = parse({"(COM,", "REG"});  // not yet complete: no report
  EXPECT_EQ(a.endfound, 0);
  EXPECT_EQ(a.syntaxok, 1);
  EXPECT_EQ(take(), "");
}

class Components : public Args {
 protected:
  // x runs over COM and REG, 3 times 2 components; y over COM; z has no arguments and so one
  // component; t runs over the intertemporal set.
  void SetUp() override {
    Args::SetUp();
    vars.add("x", 6, {1, 2});
    vars.add("y", 3, {1});
    vars.add("z", 1, {});
    vars.add("t", 3, {6});
    levels = {"xl", "yl", "zl", "tl"};
  }
  struct Result {
    List list;
    int OK = 0, sorted = 0;
    std::string shown;
  };
  // Returns the numbers CLCMPA makes of the arguments. The store is told to begin 2 places in, so
  // the list is read from there, and min keeps the copy inside the room when the count exceeds
  // cap. a is passed by value, so the caller's list cannot change. Second names are accepted only
  // when second is 1.
  Result components(const char* name, kv::ParsedArgs a, int cap = 20, int second = 0) {
    std::vector<int32_t> l(static_cast<size_t>(cap) + 2, -1);
    kv::NumberStore out{l.data(), cap, "LISTCAP", 2};
    kv::VarTable vt{vars.N(), vars.cnames(), kv::CStrs(levels.data()), vars.args()};
    Result r;
    int count = 0;
    st.clear();
    kv::CLCMPA(run, name, a, vt, out, count, second, r.OK, r.sorted, st);
    r.list.assign(l.begin() + 2, l.begin() + 2 + std::min(count, cap));
    r.shown = take();
    return r;
  }
  Variables vars;
  std::vector<kv::FixedStr<12>> levels;
};

TEST_F(Components, NumbersOfTheArguments) {
  struct Case {
    const char* name;
    const char* args;
    List want;
    int sorted;
  };
  // The first argument runs fastest: a component of x is its COM position plus 3 for each region
  // before its own. So "EU", the second region, gives 4 to 6, and "mfg" over both regions gives 2
  // and 2 + 3 = 5.
  const Case cases[] = {
      {"x", "(COM,REG)", {1, 2, 3, 4, 5, 6}, 1},
      {"X", "(COM,\"EU\")", {4, 5, 6}, 1},
      {"x", "(\"mfg\",REG)", {2, 5}, 1},
      {"x", "(\"svc\",\"usa\")", {3}, 1},
      {"y", "(CM2)", {2, 1}, 0},  // the subset's map runs against COM's order
      {"t", "(TI2)", {2, 3}, 1},  // intertemporal: shifted by its offset
  };
  for (const Case& c : cases) {
    const Result r = components(c.name, parse({c.args}));
    EXPECT_EQ(r.OK, 1) << c.args << r.shown;
    EXPECT_EQ(r.list, c.want) << c.args;
    EXPECT_EQ(r.sorted, c.sorted) << c.args;
  }
  kv::ParsedArgs none;
  EXPECT_EQ(components("z", none).list, List{1});
  EXPECT_EQ(components("yl", parse({"(COM)"}), 20, 1).list, (List{1, 2, 3}));
}

TEST_F(Components, ArgumentsTheVariableCannotTake) {
  struct Case {
    const char* name;
    const char* args;
    const char* shown;
  };
  const Case cases[] = {
      {"w", "(COM)", "  \n  Unknown variable 'w'.\n"},
      {"yl", "(COM)", "  \n  Unknown variable 'yl'.\n"},  // no second names asked
      {"x", "(COM)", "  \n  Expected 2 arguments for variable 'x', but found 1.\n"},
      {"x", "(\"usa\",REG)",
       "  \n  Argument number 1 of variable 'x' is '\"usa\"'.\n   This is not an element of the "
       "required set 'COM'.\n"},
      {"y", "(REG)",
       "  \n  Argument number 1 of variable 'y' is 'REG'.\n   This is not a subset of the required "
       "set 'COM'.\n"},
  };
  for (const Case& c : cases) {
    const Result r = components(c.name, parse({c.args}));
    EXPECT_EQ(r.OK, 0) << c.args;
    EXPECT_EQ(r.shown, c.shown) << c.args;
    EXPECT_TRUE(st.blank()) << c.args;
  }
  recovery(false);
  components("x", parse({"(\"usa\",REG)"}));
  EXPECT_EQ(st.trim(), "E-Unexpected input in non-recovery mode");
  recovery(true);
  // All of x needs 6 places and the store has 5, so the call ends with an error status.
  components("x", parse({"(COM,REG)"}), 5);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  kv::ParsedArgs eight(8);
  // NARG is set by hand, as the parser is not needed to go past the limit of 7 arguments.
  eight.NARG = 8;
  components("x", eight);
  EXPECT_EQ(st.trim(), "E-XMMARG too small");
}

TEST_F(Components, NumberingAndChainFaults) {
  // With sizes 2 and 3 and positions 2 and 1, first fastest gives 2 + 2 * 0 = 2 and last fastest
  // gives 1 * 3 + 1 = 4. With every position at its last, the number is the product of the sizes,
  // 24; with no arguments it is 1.
  const int n[3] = {2, 3, 4}, p[3] = {2, 1, 1};
  EXPECT_EQ(kv::KVPARG(run, kv::ArgOrder::FirstFastest, 7, 2, n, p, st), 2);
  EXPECT_EQ(kv::KVPARG(run, kv::ArgOrder::LastFastest, 7, 2, n, p, st), 4);
  const int q[3] = {2, 3, 4};
  EXPECT_EQ(kv::KVPARG(run, kv::ArgOrder::FirstFastest, 7, 3, n, q, st), 24);
  EXPECT_EQ(kv::KVPARG(run, kv::ArgOrder::LastFastest, 7, 0, n, q, st), 1);
  EXPECT_TRUE(st.blank());
  int big[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // There is room for 10 arguments here, so the refusal of 8 does not come from the room check
  // tested next.
  EXPECT_EQ(kv::KVPARG(run, kv::ArgOrder::LastFastest, 10, 8, big, big, st), 0);
  EXPECT_EQ(st.trim(), "E-Not implemented");
  st.clear();
  kv::KVPARG(run, kv::ArgOrder::FirstFastest, 2, 3, n, q, st);
  EXPECT_EQ(st.trim(), "E-MMARG is not large enough");

  kv::ParsedArgs a = parse({"(CM2,CM2)"});
  kv::ArgChain chain;
  chain.path.path[1] = 1;
  chain.start[1] = 1;  // the second argument's links would end before they start
  chain.start[2] = 0;
  int mapped = 0;
  st.clear();
  kv::CLCMA1(run, 1, 1, a, chain, mapped, st);
  EXPECT_EQ(st.trim(), "E-Bad LEVEL");
  chain.start = std::vector<int>(9, 0);
  // The first argument now has one link, from 0 up to 1, which takes its CM2 to COM.
  chain.start[2] = 1;
  chain.end = 1;
  st.clear();
  kv::CLCMA1(run, 2, 1, a, chain, mapped, st);
  EXPECT_EQ(mapped, 1);  // CM2's second element is COM's first
  kv::CLCMA1(run, 1, 3, a, chain, mapped, st);
  EXPECT_EQ(mapped, 1);  // beyond the arguments
  // Moves the start of a subset's map to a place CLCMA1 refuses. It changes the run's own set
  // tables, so it comes last in the test.
  run.mod<kv::RVINC5>().SSMPST(1) = 150;
  kv::CLCMA1(run, 2, 1, a, chain, mapped, st);
  EXPECT_EQ(st.trim(), "E-Bad SSMP POS");
}

}  // namespace
