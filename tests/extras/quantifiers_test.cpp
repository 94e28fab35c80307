// ALL quantifiers and index names, and element constants with their
// run-time element sets.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_parts.hpp"
#include "extras/token_records.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;
using Quantifiers = Extras;

// The answer turns on the bracket, the word ALL in upper or lower case, and the comma after it, so
// "(ALL c" gives 0 even though a set name follows.
TEST_F(Quantifiers, LookAhead) {
  struct Case {
    std::string text;
    int is, tkerr;
  };
  for (const Case& c : std::vector<Case>{{"(all,c,COM) V;", 1, 0},
                                         {"(ALL c,COM) V;", 0, 0},
                                         {"(ALL;", 0, 0},
                                         {"V;", 0, 0},
                                         {"(%", 0, 1}}) {
    SCOPED_TRACE(c.text);
    statement("xwrite " + c.text);
    // Both start at -1, which no case expects, so an output left unset fails the comparison.
    int is = -1, err = -1;
    kv::QBSIQ(run, is, err, st);
    EXPECT_EQ(is, c.is);
    EXPECT_EQ(err, c.tkerr);
  }
}

TEST_F(Quantifiers, OneQuantifier) {
  statement("xwrite (all,c,COM) V(c);");
  kv::TokenStore ts;
  kv::Quantifier q;
  kv::QBSGQ(run, kv::WdAction::Write, ts, q, st);
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(q.number, 1);
  EXPECT_EQ(q.setnum, 1);
  EXPECT_EQ(q.error + q.end + q.cond, 0);
  ASSERT_EQ(ts.used, 3);
  // Each record is four characters wide: "OALL", then "I1  " with the index number and "S1  " with
  // the set number, both blank-padded.
  EXPECT_EQ(ts.rec(1).str() + ts.rec(2).str() + ts.rec(3).str(), "OALLI1  S1  ");
  const auto& x = run.mod<kv::QBSINX>();
  EXPECT_EQ(x.TPINSK, 1);
  EXPECT_EQ(x.INSKST[0], 1);
}

TEST_F(Quantifiers, Faults) {
  struct Case {
    std::string text;
    std::vector<int> at;
    std::string msgs;
    int error, end, cond;
  };
  // Places are columns counted from 1: in the first text the bracket is at 8 and the offending
  // colon at 18. A break in the syntax sets error, and the colon sets only cond. An unknown set or
  // a bad index name is reported with all three flags left at 0.
  const std::vector<Case> cases = {
      {"xwrite (ALL,c,COM: V;", {18}, " Conditionals not allowed here.\n", 0, 0, 1},
      {"xwrite (ALL c,COM) V;", {13}, " Expecting ',' as part of a quantifier.\n", 1, 0, 0},
      {"xwrite (ALL,c;", {14}, " Expecting ',' as part of a quantifier.\n", 1, 0, 0},
      {"xwrite (ALL,c", {13}, " Expecting ',' as part of a quantifier.\n", 1, 1, 0},
      {"xwrite (ALL,%,COM);",
       {13},
       " Unexpected character '%'.\n   [ICHAR value is 37.]\n"
       " Expecting 'index name' as part of a quantifier.\n",
       1,
       0,
       0},
      {"xwrite (ALL,c,COM,;", {18}, " Expecting ')' as part of a quantifier.\n", 1, 0, 0},
      {"xwrite (ALL,c,\"COM\");",
       {15},
       " Expecting 'set name' as part of a quantifier.\n",
       1,
       0,
       0},
      {"xwrite (ANY,c,COM);", {9}, " Expecting 'ALL' as part of a quantifier.\n", 1, 0, 0},
      {"xwrite (ALL,c,NOSET) V;", {15}, " Unknown set.\n", 0, 0, 0},
      {"xwrite (ALL,abcdefghijklm,COM) V;",
       {13},
       " Indices are limited to 12 characters.\n",
       0,
       0,
       0},
      {"xwrite (ALL,_c,COM) V;", {13}, " Index names must begin with a letter.\n", 0, 0, 0},
      {"xwrite (ALL,2c,COM) V;", {13}, " Index names must begin with a letter.\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    statement(c.text);
    // The active table lives in the run and outlasts a call. Without this reset the next case
    // using c would also report that the index is already active.
    run.mod<kv::QBSINX>().TPINSK = 0;
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    kv::TokenStore ts;
    kv::Quantifier q;
    kv::QBSGQ(run, kv::WdAction::Write, ts, q, st);
    // Faults in the text are reported as messages and leave the status good; a full table is what
    // fails the status in IndexNumbersAndCapacities.
    ASSERT_TRUE(st.ok());
    const Outcome o = outcome();
    EXPECT_EQ(o.at, c.at);
    EXPECT_EQ(o.msgs, c.msgs);
    EXPECT_EQ(q.error, c.error);
    EXPECT_EQ(q.end, c.end);
    EXPECT_EQ(q.cond, c.cond);
    EXPECT_EQ(ts.used, 0);  // no tokens after an error
  }
  // The long name is entered by its first 12 characters; an unknown set
  // leaves -1 in the active table.
  const auto& x = run.mod<kv::QBSINX>();
  // INSKNO holds an index number counted from 1 while INNAM is subscripted from 0, hence the minus
  // one. The last case's name is entered although it was refused as an index name.
  EXPECT_EQ(x.INNAM[x.INSKNO[0] - 1].str(), "2c          ");
  statement("xwrite (ALL,abcdefghijklm,NOSET) V;");
  run.mod<kv::QBSINX>().TPINSK = 0;
  kv::TokenStore ts;
  kv::Quantifier q;
  kv::QBSGQ(run, kv::WdAction::Write, ts, q, st);
  EXPECT_EQ(x.INSKNM[0].str(), "abcdefghijkl");
  EXPECT_EQ(x.INSKST[0], -1);
  // The unknown set is marked in two ways: -1 in the active table, but 0 in the quantifier handed
  // back.
  EXPECT_EQ(q.setnum, 0);
}

TEST_F(Quantifiers, IndexNumbersAndCapacities) {
  auto& x = run.mod<kv::QBSINX>();
  int n = 0;
  statement("xwrite x;");
  kv::QBSMIX(run, "C", at(8), n, st);
  EXPECT_EQ(n, 1);
  kv::QBSMIX(run, "d", at(8), n, st);
  EXPECT_EQ(n, 2);
  kv::QBSMIX(run, "c", at(8), n, st);  // active already: entered again, same number
  EXPECT_EQ(n, 1);
  // Three rows for two names: the active table counts entries, while the numbers belong to
  // distinct names, compared without regard to case.
  EXPECT_EQ(x.TPINSK, 3);
  EXPECT_EQ(outcome().msgs, " Index is already active.\n");
  // The next statement: the same names keep their numbers.
  x.TPINSK = 0;
  kv::QBSMIX(run, "D", at(8), n, st);
  EXPECT_EQ(n, 2);
  // D holds row 1 and i2 to i7 fill rows 2 to 7, so i8 is the eighth entry and finds no room.
  for (int k = 2; k <= 7; ++k) kv::QBSMIX(run, "i" + std::to_string(k), at(8), n, st);
  EXPECT_TRUE(st.ok());
  kv::QBSMIX(run, "i8", at(8), n, st);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  EXPECT_NE(take().find("'MMINSK'"), std::string::npos);
  st.clear();
  x.TPINSK = 0;
  // With the active rows emptied, only the table of names can be full. A count of 100 makes the
  // new name the 101st.
  x.NUMIN = 100;
  kv::QBSMIX(run, "new101", at(8), n, st);
  EXPECT_EQ(st.trim(), "E-Parameter value problem");
  EXPECT_NE(take().find("'MMNIN declared locally in QGPEAC'"), std::string::npos);
}

class ElementConstants : public Extras {
 protected:
  void SetUp() override {
    Extras::SetUp();
    statement("xwrite V(\"x\") to terminal;");
  }
  // Returns the element's position and the number of the set in which that position counts, or 0
  // and 0 when the constant is refused. The -1 start values show up an output that was not set.
  std::pair<int, int> cen(const std::string& name, int set) {
    int pos = -1, rs = -1;
    kv::QBSCEN(run, name, set, at(9), pos, rs, el2un, nelem, st);
    EXPECT_TRUE(st.ok()) << st.str();
    return {pos, rs};
  }
};

TEST_F(ElementConstants, ListedElements) {
  EXPECT_EQ(cen("FOOD", 1), std::make_pair(1, 1));
  EXPECT_EQ(cen("svc", 1), std::make_pair(3, 1));
  EXPECT_TRUE(noerr());
  EXPECT_EQ(cen("xyz", 1), std::make_pair(0, 0));
  EXPECT_EQ(outcome().msgs, " Expected an element of the set 'COM'.\n");
  EXPECT_EQ(cen("t1", 6), std::make_pair(0, 0));
  EXPECT_EQ(cen("a", 5), std::make_pair(0, 0));
  EXPECT_EQ(outcome().msgs,
            " Intertemporal elements of intertemporal sets are not\n"
            "  allowed as arguments. See section 4.2.4 of KVD-2.\n"
            " No elements of the set 'NOEL' have been declared.\n");
  // A status letter that QBSCEN does not know fails the call itself, so it is called directly
  // here; cen() would demand a good status.
  r5().STELST(5) = '?';
  int pos = 0, rs = 0;
  kv::QBSCEN(run, "a", 5, at(9), pos, rs, 0, nelem, st);
  EXPECT_EQ(st.trim(), "E-Unexpected STELST");
  EXPECT_NE(take().find("%% STELST(EXSETN)=?"), std::string::npos);
}

TEST_F(ElementConstants, RunTimeElementSets) {
  // Counts are taken first because the new rows are checked relative to them.
  const int nst = r5().NUMST, nss = r5().NUMSS, nig = r5().NUMIG, nel = nelem;
  // The first constant food over a set read at run time makes S@food.
  EXPECT_EQ(cen("food", 4), std::make_pair(1, nst + 1));
  const auto& t = r5();
  ASSERT_EQ(t.NUMST, nst + 1);
  EXPECT_EQ(t.STNM(nst + 1).str(), "S@food      ");
  // The name fills its whole width of 12 inside the label, which puts six blanks between "S@food"
  // and "for".
  EXPECT_EQ(t.STLB(nst + 1).trim(), "Set S@food      for element food");
  EXPECT_EQ(t.STELST(nst + 1), 'f');
  EXPECT_EQ(t.SZUB(nst + 1), 1);
  EXPECT_EQ(t.ELAD(nst + 1), nel + 1);
  EXPECT_EQ(nelem, nel + 1);
  EXPECT_EQ(element(nel + 1), "food");
  ASSERT_EQ(t.NUMSS, nss + 1);
  EXPECT_EQ(t.SSLTSN(nss + 1), nst + 1);
  EXPECT_EQ(t.SSBGSN(nss + 1), 4);
  ASSERT_EQ(t.NUMIG, nig + 2);
  // The new set is listed before the relation that refers to it.
  EXPECT_EQ(t.IGTP(nig + 1).str(), "st");
  EXPECT_EQ(t.IGTP(nig + 2).str(), "ss");
  // Again: found with no change.
  EXPECT_EQ(cen("FOOD", 4), std::make_pair(1, nst + 1));
  EXPECT_EQ(t.NUMSS, nss + 1);
  EXPECT_EQ(t.NUMIG, nig + 2);
  // Over another run-time set: the set is reused in a new relation.
  const int sec2 = add_set("SEC2", 'r', {}, 3);
  EXPECT_EQ(cen("food", sec2), std::make_pair(1, nst + 1));
  EXPECT_EQ(t.NUMSS, nss + 2);
  EXPECT_EQ(t.NUMIG, nig + 3);
  EXPECT_EQ(t.IGTP(nig + 3).str(), "ss");
  EXPECT_EQ(outcome().msgs, "");
}

TEST_F(ElementConstants, NamesOfRunTimeSets) {
  // This S@food has two elements, so it cannot stand for the single element food, yet its name is
  // taken. The new set falls back to a numbered name.
  add_set("S@food", 'f', {"food", "mfg"});
  const int n1 = cen("food", 4).second;
  EXPECT_EQ(r5().STNM(n1).str(), "S@xxxx1     ");
  add_set("S@milk", 'u', {});
  add_set("S@xxxx1", 'u', {});
  const int n2 = cen("milk", 4).second;
  EXPECT_EQ(r5().STNM(n2).str(), "S@xxxx2     ");
  // The prefix leaves ten of the 12 characters, so the last two letters of the element are cut
  // from the set name.
  const int n3 = cen("abcdefghijkl", 4).second;
  EXPECT_EQ(r5().STNM(n3).str(), "S@abcdefghij");
}

// A one-element set marked as post-simulation may serve a constant only while CurrentPostsim is
// 'y'. Otherwise another set has to be made, even though the name and element match.
TEST_F(ElementConstants, PostSimulationSingletonsAreNotReused) {
  const int p = add_set("S@food", 'f', {"food"});
  r5().STPOSTSIM(p) = 'y';
  EXPECT_NE(cen("food", 4).second, p);
  run.mod<kv::QBSFLG>().CurrentPostsim = 'y';
  const int q = add_set("S@milk", 'f', {"milk"});
  r5().STPOSTSIM(q) = 'y';
  EXPECT_EQ(cen("milk", 4).second, q);
}

TEST_F(ElementConstants, OnTheElementFile) {
  open_element_file();
  EXPECT_EQ(cen("mfg", 1), std::make_pair(2, 1));
  const int nel = nelem;
  const int s = cen("tea", 4).second;
  EXPECT_EQ(r5().ELAD(s), nel + 1);
  EXPECT_EQ(element(nel + 1), "tea");
  // The second lookup has to find the name just added with the element file open, again ignoring
  // case, and give back the same set.
  EXPECT_EQ(cen("TEA", 4).second, s);
}

}  // namespace
