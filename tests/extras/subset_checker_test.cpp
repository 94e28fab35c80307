// The SUBSET checker: recorded relations, the checks between the two sets,
// and every fault at its place.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;

// Passes SUBSET statements to QBSSS and checks the relation recorded, the result returned and the
// messages given. The check helper loads the text, runs the checker on the fixture's counters and
// returns its result; the tests then read the tables and the collected output. Relations recorded
// by one call stay for the next in the same test, so the order of the statements matters. A faulty
// statement must leave the number of relations as it was and return newss as 0.
class SubsetChecker : public Extras {
 protected:
  kv::SubsetResult check(const std::string& text) {
    statement(text);
    kv::ExtraCells cells{numfl, nelem, numds, el2un};
    kv::SubsetResult res;
    kv::QBSSS(run, cells, res, st);
    // Must hold for faulty statements too: they are judged by messages and flags, not by the
    // status.
    EXPECT_TRUE(st.ok()) << st.str();
    return res;
  }
  int numds = 0;
};

TEST_F(SubsetChecker, Recorded) {
  // The fixture already holds one relation, COM2 in COM, so the first one recorded here is number
  // 2.
  const int food = add_set("FOOD", 'f', {"Food"});
  kv::SubsetResult r = check("xsubset FOOD is subset of COM2;");
  EXPECT_EQ(outcome().msgs, "");
  EXPECT_EQ(r.newss, 2);
  // Without a qualifier the relation is taken as by elements, 'e'; (BY_NUMBERS) gives 'n' below.
  EXPECT_EQ(r.qual, 'e');
  EXPECT_EQ(r5().SSLTSN(2), food);
  EXPECT_EQ(r5().SSBGSN(2), 2);
  // Implied by FOOD in COM2 in COM: information only, and recorded.
  r = check("xsubset (by_elements) FOOD IS SUBSET OF COM;");
  EXPECT_EQ(r.newss, 3);
  EXPECT_TRUE(noerr());
  EXPECT_EQ(outcome().msgs,
            "Declaration of 'FOOD' as a SUBSET of 'COM'.\n"
            "%% Information only.\n"
            "    This subset relation is a consequence of earlier subset declarations.\n");
  // NOEL has no elements to compare with COM. By numbers it is still accepted, because the result
  // names the file and header from which the element numbers are to be read.
  r = check(
      "xsubset (BY_NUMBERS) NOEL is subset of COM READ ELEMENT NUMBERS FROM FILE base "
      "HEADER \"NUMS\";");
  EXPECT_EQ(outcome().msgs, "");
  EXPECT_EQ(r.newss, 4);
  EXPECT_EQ(r.qual, 'n');
  EXPECT_EQ(r.elfile, 1);
  EXPECT_EQ(r.elheader.str(), "NUMS");
  // Intertemporal sets with intertemporal elements of one stem.
  const int t2 = add_set("T2", 'i', {}, 5, 'i');
  // The stem is "T" here and "t" for T4 in the fault test, and both pass the comparison with the
  // stem of TIME, so case does not count.
  r5().STISTM(t2) = "T";
  r5().STISCN(t2) = 0;
  r5().STIECN(t2) = 0;
  // The range 2 to 6 has to lie within that of TIME for the relation to be accepted.
  r5().STISIN(t2) = 2;
  r5().STIEIN(t2) = 6;
  r = check("xsubset T2 is subset of TIME;");
  EXPECT_EQ(r.newss, 5);
  EXPECT_EQ(outcome().msgs, "");
}

TEST_F(SubsetChecker, Faults) {
  // Of these four elements COM lacks "tea" and "rice". Both are expected in the messages, at the
  // same position, which shows that the search goes on after the first one missing.
  add_set("XS", 'f', {"food", "tea", "svc", "rice"});
  add_set("BIG", 'f', {"c0", "c1", "c2", "c3", "c4", "c5"}, -1, 'i');
  // Both sets are intertemporal and all three elements occur in BIG, but c4 is left out between c3
  // and c5, and that gap is the fault.
  add_set("GAPPY", 'f', {"c2", "c3", "c5"}, -1, 'i');
  const int t3 = add_set("T3", 'i', {}, 12, 'i');
  // Only the stem needs setting, since a stem that differs from that of TIME is already a fault.
  r5().STISTM(t3) = "q";
  const int t4 = add_set("T4", 'i', {}, 12, 'i');
  r5().STISTM(t4) = "t";
  r5().STISCN(t4) = 0;
  r5().STIECN(t4) = 0;
  // The stem agrees with that of TIME, but the first element of TIME falls outside the range 1 to
  // 11.
  r5().STISIN(t4) = 1;
  r5().STIEIN(t4) = 11;
  struct Case {
    std::string text;
    std::vector<int> at;
    std::string msgs;
  };
  // Faults between the two sets are mostly placed at the name of the big set, as in 25 for "XS is
  // subset of COM". A repeated relation is noticed only at the closing ';', position 30. In the
  // last case two reports share position 75, the file name, and a third stands at 79, the word
  // HEADER.
  const std::vector<Case> cases = {
      {"xsubset COM2 is subset of COM;", {30}, " This subset declaration has been made before.\n"},
      {"xsubset XS is subset of COM;",
       {25, 25},
       " Element 'tea' of the first set is not in this set.\n"
       " Element 'rice' of the first set is not in this set.\n"},
      {"xsubset GAPPY is subset of BIG;",
       {28},
       " This intertemporal set has a gap in its elements.\n"},
      {"xsubset (BY_NUMBERS) COM2 is subset of COM READ ELEMENT NUMBERS FROM FILE base HEADER "
       "\"N\";",
       {40},
       " Cannot be 'BY_NUMBERS' as both sets have elements specified.\n"},
      {"xsubset (BY_ELEMENTS) NOEL is subset of COM;",
       {23},
       " Cannot be a subset (BY_ELEMENTS) as no elements of it have been specified.\n"},
      {"xsubset (BY_NUMBERS) TIME is subset of NOEL READ ELEMENT NUMBERS FROM FILE base HEADER "
       "\"N\";",
       {22},
       " Intertemporal sets are not allowed in SUBSET (BY_NUMBERS).\n"},
      {"xsubset TIME is subset of COM;",
       {27},
       " Sets 'TIME' and 'COM' are of different types; one is\n"
       "  intertemporal, the other is not.\n"},
      {"xsubset T3 is subset of TIME;",
       {25},
       " The sets have different intertemporal elements stems.\n"},
      {"xsubset TIME is subset of T4;", {27}, ""},  // the first-element message: terminal only
      {"xsubset nosuch is subset of COM;", {9}, " Unknown set.\n"},
      {"xsubset COM2 (BY_ELEMENTS) is subset of COM;", {14}, " Expecting 'IS'.\n"},
      {"xsubset COM2 is a subset of COM;", {17}, " Expecting 'SUBSET'.\n"},
      {"xsubset (BY_ELEMENTS) (BY_NUMBERS) COM2 is subset of COM;",
       {23},
       " Expecting name of the small set.\n"},
      {"xsubset (BY_ELEMENT) COM2 is subset of COM;",
       {10},
       " Expecting a SUBSET qualifier (BY_ELEMENTS or BY_NUMBERS).\n"},
      {"xsubset (BY_ELEMENTS COM2 is subset of COM;", {22}, " Expecting ')'.\n"},
      {"xsubset (BY_NUMBERS) NOEL is subset of COM;", {43}, " Expecting 'READ'.\n"},
      {"xsubset IF is subset of COM;", {9}, " Expecting name of the small set.\n"},
      {"xsubset COM2 is subset of OR;", {27}, " Expecting name of the big set.\n"},
      {"xsubset COM2 is subset of COM x;", {31}, " Expecting ';'.\n"},
      {"xsubset (BY_NUMBERS) NOEL is subset of COM READ ELEMENT NUMBERS FROM FILE txt HEADER "
       "\"N\";",
       {75, 75, 79},
       " Wrong file type to read from.\n Header Array file expected.\n"
       " Header specified but file is not Header Array file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    // Taken before the call, since the cases share one table and the count must come out unchanged
    // whatever the fault.
    const int nss = r5().NUMSS;
    const kv::SubsetResult res = check(c.text);
    const Outcome o = outcome();
    EXPECT_EQ(o.at, c.at);
    EXPECT_EQ(o.msgs, c.msgs);
    EXPECT_FALSE(noerr());
    EXPECT_EQ(res.newss, 0);
    EXPECT_EQ(r5().NUMSS, nss);
    // This message goes to the terminal only, so the expected msgs are empty and the text is
    // looked for in the terminal output instead.
    if (c.text.find("T4") != std::string::npos) {
      EXPECT_NE(o.term.find(" The first element of 'TIME' is not in 'T4'."), std::string::npos);
    }
  }
  // The text stops before OF. The checker then gives its usual message for the word it expects and
  // also sets eof, so the caller can tell the two situations apart.
  const kv::SubsetResult r = check("xsubset COM2 is subset");
  EXPECT_EQ(r.eof, 1);
  EXPECT_EQ(outcome().msgs, " Expecting 'OF'.\n");
}

TEST_F(SubsetChecker, OnTheElementFile) {
  // The same search as in the fault table, but with the element file open: "svc" must be found and
  // only "tea" reported.
  add_set("XS", 'f', {"svc", "tea"});
  open_element_file();
  check("xsubset XS is subset of COM;");
  EXPECT_EQ(outcome().msgs, " Element 'tea' of the first set is not in this set.\n");
}

}  // namespace
