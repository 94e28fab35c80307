// Lists of component numbers read from texts: the three end rules, the
// grammar's errors with their marker lines, duplicates, full lists, and
// lists read line by line.
#include <gtest/gtest.h>

#include "frame/warning_counter.hpp"
#include "simulation/component_parser.hpp"
#include "tests/simulation/simulation_fixture.hpp"

namespace {

using simtest::SimRun;
using List = std::vector<int32_t>;

// The three ways a list can end: at the first thing that cannot belong to it, at a semicolon, or
// by a count of three numbers. parse sets the matching field of ListEnd, since CLCMP accepts
// exactly one end rule at a time.
enum Rule { Words, Semicolon, Count3 };

class Parser : public SimRun {
 protected:
  struct Result {
    List list;
    int sorted = 0, OK = 0, DONE = 0, endpos = 0;
    std::string shown;
  };
  // One whole text (or the texts of one list, first to last) under a rule.
  Result parse(const std::vector<std::string>& texts, Rule rule, int dcomp = 20, int check = 0,
               int ncomp = 0) {
    std::vector<int32_t> store(static_cast<size_t>(dcomp) + 1, -7);
    kv::ComponentStore cs{store.data(), dcomp, "DCOMP", 0};
    kv::ListEnd end;
    if (rule == Words) end.ENDNI = 1;
    if (rule == Semicolon) end.ENDSCO = 1;
    if (rule == Count3) end.NTOT = 3;
    Result r;
    st.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
      // No text is marked as the last; a list given in parts goes on in the same cs until its rule
      // ends it.
      const kv::ListText a = texts.size() == 1 ? kv::ListText::Whole
                             : i == 0          ? kv::ListText::First
                                               : kv::ListText::Further;
      kv::CLCMP2(run, a, texts[i], check, "p", ncomp, cs, end, r.OK, r.DONE, r.endpos, st);
      if (r.OK == 0 || st.error()) break;
    }
    r.list.assign(store.begin(), store.begin() + std::min(cs.count, dcomp));
    r.sorted = cs.sorted;
    r.shown = take();
    return r;
  }
};

TEST_F(Parser, ListsAndRanges) {
  struct Case {
    const char* text;
    Rule rule;
    List want;
    int sorted;
  };
  // sorted drops to 0 when a number is below the one before it, as in 8 1-3, though the entries
  // stay in the order given. An empty text is a valid, sorted list, and 0 is accepted because the
  // parser itself sets no lower limit of 1.
  const Case cases[] = {
      {"1-3, 5 7,9", Words, {1, 2, 3, 5, 7, 9}, 1},
      {"1-3, 5 7,9;", Semicolon, {1, 2, 3, 5, 7, 9}, 1},
      {"3-7", Words, {3, 4, 5, 6, 7}, 1},
      {"3 - 7", Words, {3, 4, 5, 6, 7}, 1},
      {"\t2\t,4 ", Words, {2, 4}, 1},
      {"5 3", Words, {5, 3}, 0},
      {"8 1-3", Words, {8, 1, 2, 3}, 0},
      {"0", Words, {0}, 1},
      {"", Words, {}, 1},
  };
  for (const Case& c : cases) {
    const Result r = parse({c.text}, c.rule);
    EXPECT_EQ(r.OK, 1) << c.text << r.shown;
    EXPECT_EQ(r.list, c.want) << c.text;
    EXPECT_EQ(r.sorted, c.sorted) << c.text;
    EXPECT_EQ(r.shown, "") << c.text;
  }
}

TEST_F(Parser, ErrorsShowTheTextAMarkerAndTheMessage) {
  struct Case {
    const char* text;
    Rule rule;
    const char* shown;
  };
  // The text is shown after one blank and the marker stands below the offending place; a tab is
  // copied into the marker line so that the two stay aligned. A number is entered once what
  // follows shows that it does not start a range, which is why 5 5 7 is marked at the 7 but 5 5 at
  // its last 5. In 2 4-6 1-5 the 1 is new, so 2 is the number reported.
  const Case cases[] = {
      {"1 - 3 , , 5", Words, " 1 - 3 , , 5\n         ?\n  Expecting an integer.\n"},
      {"1-3 x", Semicolon, " 1-3 x\n     ?\n  Expecting ',' or an integer.\n"},
      {"1-3 , x", Semicolon, " 1-3 , x\n       ?\n  Expecting an integer.\n"},
      {", 4", Words, " , 4\n ?\n  Expecting an integer.\n"},
      {"5 5 7", Words, " 5 5 7\n     ?\n  Number 5 is duplicated.\n"},
      {"5 5", Words, " 5 5\n   ?\n  Number 5 is duplicated.\n"},
      {"2 4-6 1-5", Words, " 2 4-6 1-5\n         ?\n  Number 2 is duplicated.\n"},
      {"7 - 4", Words,
       " 7 - 4\n     ?\n  Input of the form M - N is only accepted if M is less than or equal to "
       "N.\n"},
      {"4 - x", Words, " 4 - x\n     ?\n  Expecting an integer.\n"},
      {"2 - ;", Semicolon, " 2 - ;\n     ?\n  Expecting an integer.\n"},
      {"2 -", Semicolon, " 2 -\n   ?\n  Expecting an integer.\n"},
      {"1-2\tx", Semicolon, " 1-2\tx\n    \t?\n  Expecting ',' or an integer.\n"},
      // A number beyond the integer range is refused where it stands.
      {"3 99999999999", Words, " 3 99999999999\n   ?\n  Number 99999999999 is too large.\n"},
  };
  for (const Case& c : cases) {
    const Result r = parse({c.text}, c.rule);
    EXPECT_EQ(r.OK, 0) << c.text;
    EXPECT_EQ(r.shown, c.shown) << c.text;
    // Errors in the text leave the status blank and are told by OK alone, so a caller has to test
    // both.
    EXPECT_TRUE(st.blank()) << c.text << st.trim();
  }
}

TEST_F(Parser, WhereEachRuleEndsTheList) {
  Result r = parse({"4 6 x"}, Words);
  EXPECT_EQ(r.list, (List{4, 6}));
  EXPECT_EQ(r.DONE, 1);
  // The position of the x, counted from 1. Under Semicolon the position is the one after the
  // semicolon, which is also 5 in 2 4; 6.
  EXPECT_EQ(r.endpos, 5);
  r = parse({"4 - x"}, Words);
  EXPECT_EQ(r.DONE, 1);
  // DONE alone does not mean success: the x ends the list in the middle of a range, and OK tells
  // that it failed.
  EXPECT_EQ(r.OK, 0);
  r = parse({"2 4; 6"}, Semicolon);
  EXPECT_EQ(r.list, (List{2, 4}));
  EXPECT_EQ(r.endpos, 5);
  // Word by word, the state carrying over: "1", "-", "3", "7" in four texts.
  r = parse({"1", "-", "3", "7", "x"}, Words);
  EXPECT_EQ(r.list, (List{1, 2, 3, 7}));
  EXPECT_EQ(r.DONE, 1);
}

TEST_F(Parser, CountMode) {
  Result r = parse({"1 2", "3"}, Count3);
  EXPECT_EQ(r.OK, 1);
  EXPECT_EQ(r.DONE, 1);
  EXPECT_EQ(r.list, (List{1, 2, 3}));
  r = parse({"1 2 3,"}, Count3);  // complete, though not done
  EXPECT_EQ(r.list, (List{1, 2, 3}));
  EXPECT_EQ(r.OK, 1);
  r = parse({"1 2 3 4"}, Count3);
  EXPECT_EQ(r.OK, 0);
  EXPECT_EQ(r.shown, "  \n  Expected 3 integers but found 4.\n");
  r = parse({"1-5"}, Count3, 5);
  EXPECT_EQ(r.shown, "  \n  Expected 3 integers but found 5.\n");
  r = parse({"1"}, Count3, 2);  // no room for three
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
}

TEST_F(Parser, FullListsAndBadCalls) {
  // More than the variable has, with the check on.
  Result r = parse({"1-6"}, Words, 4, 1, 3);
  EXPECT_EQ(st.trim(), "E-Too many components specified");
  EXPECT_NE(r.shown.find("  \n  You have specified at least 6 components of\n  variable 'p' but "
                         "this only has 3 components.\n"),
            std::string::npos)
      << r.shown;
  // Without the check the capacity is too small.
  parse({"1 2 3"}, Words, 2);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  // Not exactly one end rule.
  std::vector<int32_t> l(4);
  kv::ComponentStore cs{l.data(), 4, "L", 0};
  kv::ListEnd two;
  two.ENDNI = 1;
  two.ENDSCO = 1;
  int OK = 0, DONE = 0, endpos = 0;
  st.clear();
  kv::CLCMP(run, kv::ListText::Whole, "1", cs, two, OK, DONE, endpos, st);
  EXPECT_EQ(st.trim(), "E-NTOT,ENDNI,ENDSCO problem");
  cs.NUM = 5;
  st.clear();
  kv::CLCMP(run, kv::ListText::Whole, "1", cs, kv::ListEnd{0, 1, 0, 0}, OK, DONE, endpos, st);
  EXPECT_TRUE(st.error());
}

TEST_F(Parser, DuplicatesAllowedStayInTheList) {
  std::vector<int32_t> l(8);
  // NUM is 2, so the list starts at the third place and count leaves out the two before it: 4, 4
  // and 2 to 5 make 6 entries, which just fill the 8 places.
  kv::ComponentStore cs{l.data(), 8, "L", 2};
  int OK = 0, DONE = 0, endpos = 0;
  kv::CLCMP(run, kv::ListText::Whole, "4 4 2-5", cs, kv::ListEnd{0, 1, 0, 1}, OK, DONE, endpos, st);
  EXPECT_EQ(OK, 1);
  EXPECT_EQ(cs.count, 6);
  EXPECT_EQ(List(l.begin() + 2, l.end()), (List{4, 4, 2, 3, 4, 5}));
}

TEST_F(Parser, ReadLineByLine) {
  std::vector<int32_t> l(10, 0);
  kv::FixedStr<2> result;
  answers("2\n\n5 , 7\n");
  // Asks for 3 numbers, stored after the first 4 places, from lines of up to 40 characters. The
  // empty line is passed over and the list goes on.
  kv::RDCMP(run, l.data(), 10, "L", 3, 4, 40, result, st);
  EXPECT_EQ(result, "ok");
  EXPECT_EQ(List(l.begin() + 4, l.begin() + 7), (List{2, 5, 7}));
  EXPECT_TRUE(st.blank());
  answers("2 x\n");
  kv::RDCMP(run, l.data(), 10, "L", 3, 0, 40, result, st);
  EXPECT_EQ(result, "no");
  EXPECT_NE(take().find(" 2 x\n   ?\n  Expecting an integer.\n"), std::string::npos);
  // Lines longer than 200 characters: read only so far, said once.
  answers("1" + std::string(199, ' ') + "9\n3 4\n");
  kv::RDCMP(run, l.data(), 10, "L", 3, 0, 300, result, st);
  EXPECT_EQ(result, "ok");
  EXPECT_EQ(List(l.begin(), l.begin() + 3), (List{1, 3, 4}));
  EXPECT_EQ(st.trim(), "W-INPUT LINE SHORTENED IN RDCMP");
  const std::string shown = take();
  EXPECT_NE(shown.find("  \n  %%WARNING from routine 'RDCMP'.\n  \n  Only the first 200 "
                       "characters per line will be read.\n  \n"),
            std::string::npos)
      << shown;
  int warnings = 0;
  kv::KVWRN(run, "hm", warnings);
  EXPECT_EQ(warnings, 1);
  st.clear();
  kv::RDCMP(run, l.data(), 10, "L", 3, 0, 0, result, st);
  EXPECT_TRUE(st.error());
}

}  // namespace
