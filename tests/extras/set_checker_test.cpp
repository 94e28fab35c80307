// The SET checker: the sets it records with their sizes, element status,
// elements and relations, and every fault at its place.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras_fixture.hpp"

namespace {

using xtest::Extras;

class SetChecker : public Extras {
 protected:
  // Runs one statement through QBSST against the tables as earlier calls left them, so a set
  // recorded by one call can be an operand in the next. The status must stay good even for a
  // faulty statement, because faults in the text are reported as messages and show in the result
  // as newst 0.
  kv::SetResult check(const std::string& text) {
    statement(text);
    // The cells give the checker the caller's counters. The tests read nelem after the call and
    // expect it to have moved on by the number of names stored.
    kv::ExtraCells cells{numfl, nelem, numds, el2un};
    kv::SetResult res;
    kv::QBSST(run, cells, res, st);
    EXPECT_TRUE(st.ok()) << st.str();
    return res;
  }
  std::string joined(const std::vector<std::string>& v) {
    std::string s;
    // The blank goes before every name but the first, so {"a", "b"} gives "a b" and an empty list
    // gives an empty string, as the set declared with "()" needs.
    for (auto& e : v) s += (s.empty() ? "" : " ") + e;
    return s;
  }
  int numds = 0;
};

TEST_F(SetChecker, RecordedSets) {
  struct Case {
    std::string text;
    char sizekind, stelst;
    // An upper bound on the size, not always the size itself. It is 0 when the statement gives no
    // bound, as for SIZE NINT, and also for a set that is really empty; the other two letters tell
    // these apart.
    int szub;
    std::string elements;  // of a set with listed elements
  };
  // Bounds follow from the operands: COM has 3 elements and SEC 4, so their union is bounded by 3
  // + 4 = 7, their intersection by the smaller, 3, and their product by 3 * 4 = 12. With listed
  // elements the result is exact: COM UNION COM2 drops the two repeated names and keeps 3. In a
  // product the first set runs fastest, giving food_usa, mfg_usa, food_eu, mfg_eu. A range keeps
  // its leading zeros, so c08 - c12 passes through c09, while c8 - c12 goes from c9 to c10.
  const std::vector<Case> cases = {
      {"xset s1 SIZE 5;", 'f', 'u', 5, ""},
      {"xset s2 (a, b, c);", 'f', 'f', 3, "a b c"},
      {"xset s3 ();", 'f', 'f', 0, ""},
      {"xset s4 (c1 - c5);", 'f', 'f', 5, "c1 c2 c3 c4 c5"},
      {"xset s5 (c08 - c12);", 'f', 'f', 5, "c08 c09 c10 c11 c12"},
      {"xset s6 (c8 - c12, x);", 'f', 'f', 6, "c8 c9 c10 c11 c12 x"},
      {"xset s7 #my set# (x, AND, sum);", 'f', 'f', 3, "x AND SUM"},
      {"xset s8 SIZE NINT;", 'c', 'u', 0, ""},
      {"xset s9 READ ELEMENTS FROM FILE base HEADER \"EL01\";", 'e', 'r', 0, ""},
      {"xset s10 SIZE 4 READ ELEMENTS FROM FILE base HEADER \"EL01\";", 'f', 'r', 4, ""},
      {"xset s11 MAXIMUM SIZE 10 SIZE NINT;", 'c', 'u', 10, ""},
      {"xset s12 MAXIMUM SIZE 10 READ ELEMENTS FROM FILE base HEADER \"x\";", 'e', 'r', 10, ""},
      {"xset (INTERTEMPORAL) y2 (y2000, y2001);", 'f', 'f', 2, "y2000 y2001"},
      {"xset (NON_INTERTEMPORAL) e2 = TIME;", '?', '=', 10, ""},
      {"xset (intertemporal) t2 (p[0] - p[9]);", 'f', 'i', 10, ""},
      {"xset (intertemporal) t3 (p[0] - p[NINT]);", 'i', 'i', 0, ""},
      {"xset (intertemporal) t4 MAXIMUM SIZE 20 (p[1] - p[NINT - 1]);", 'i', 'i', 20, ""},
      {"xset (intertemporal) t5 (p[0]);", 'f', 'i', 1, ""},
      {"xset u1 = COM UNION REG;", 'U', 'f', 5, "food mfg svc usa eu"},
      {"xset u2 = COM + REG;", 'U', 'f', 5, "food mfg svc usa eu"},
      {"xset u3 = COM UNION COM2;", 'U', 'f', 3, "food mfg svc"},
      {"xset u4 = COM UNION SEC;", 'U', 'U', 7, ""},
      {"xset i1 = COM2 INTERSECT COM;", 'I', 'f', 2, "food mfg"},
      {"xset i2 = COM INTERSECT SEC;", 'I', 'I', 3, ""},
      {"xset c1 = COM - COM2;", 'C', 'f', 1, "svc"},
      {"xset p1 = COM2 X REG;", 'p', 'f', 4, "food_usa mfg_usa food_eu mfg_eu"},
      {"xset p2 = COM X NOEL;", 'p', 'u', 0, ""},
      {"xset p3 = COM X SEC;", 'p', 'p', 12, ""},
      {"xset e1 = COM;", '?', 'f', 3, "food mfg svc"},
      {"xset r1 = COM RANKED DOWN BY V;", '?', 'R', 3, ""},
  };
  // The sets stay in the tables from case to case, so each case needs a name of its own. The small
  // model has 40 rows and uses 7 of them; these 30 cases bring that to 37, which leaves room for
  // only three more.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int nst = r5().NUMST, nel = nelem;
    const kv::SetResult res = check(c.text);
    EXPECT_EQ(outcome().msgs, "");
    // The checks below read row s, so the test must stop here if the set was not added.
    ASSERT_EQ(r5().NUMST, nst + 1);
    const int s = nst + 1;
    EXPECT_EQ(res.newst, s);
    EXPECT_EQ(res.sizekind, c.sizekind);
    EXPECT_EQ(r5().STELST(s), c.stelst);
    EXPECT_EQ(r5().SZUB(s), c.szub);
    // Only a set with listed elements takes places in the element list, in one run that starts
    // right after the last place in use. Every other status must leave the address at 0 and the
    // count alone.
    if (c.stelst == 'f') {
      EXPECT_EQ(r5().ELAD(s), nel + 1);
      EXPECT_EQ(nelem, nel + c.szub);
      EXPECT_EQ(joined(elements_of(s)), c.elements);
    } else {
      EXPECT_EQ(r5().ELAD(s), 0);
      EXPECT_EQ(nelem, nel);
    }
  }
}

TEST_F(SetChecker, OutputsOfTheForms) {
  kv::SetResult r = check("xset s #Label of s# SIZE NINT;");
  // The size is handed back as the row number of the coefficient, and NINT is the third in the
  // small model. In the same way elfile below is 1 for BASE, the first file.
  EXPECT_EQ(r.sizecoef, 3);
  EXPECT_EQ(r5().STLB(r.newst).trim(), "Label of s");
  r = check("xset s9 READ ELEMENTS FROM FILE base HEADER \"EL01\";");
  EXPECT_EQ(r.elfile, 1);
  EXPECT_EQ(r.elheader.str(), "EL01");
  struct Case {
    std::string text;
    // For intertemporal elements each end is a coefficient number plus an offset, with 0 for no
    // coefficient: p[NINT - 1] gives 3 and -1, p[9] gives 0 and 9, and the single element p[-2]
    // gives -2 at both ends. For sets made from others both fields hold a negative code for the
    // form, and the offsets carry the numbers of the operands instead.
    int sf, ef, so, eo;
    std::string stem;
    char form;
  };
  // A ranking puts the set in startoff, the coefficient in endoff and the direction in the stem as
  // "u" or "d". The last case names an unknown coefficient, which leaves endoff at 0; the other
  // outputs are still filled in, so this loop does not ask for an empty message text.
  const std::vector<Case> cases = {
      {"xset (intertemporal) t2 (p[0] - p[9]);", 0, 0, 0, 9, "p", ' '},
      {"xset (intertemporal) t3 (p[0] - p[NINT]);", 0, 3, 0, 0, "p", ' '},
      {"xset (intertemporal) t4 (yr[1] - yr[NINT - 1]);", 0, 3, 1, -1, "yr", ' '},
      {"xset (intertemporal) t5 (p[-2]);", 0, 0, -2, -2, "p", ' '},
      {"xset c1 = COM - COM2;", -100, -100, 1, 2, "", 'c'},
      {"xset u1 = COM UNION REG;", -110, -110, 1, 3, "", 'u'},
      {"xset u2 = COM + REG;", -112, -112, 1, 3, "", 'u'},
      {"xset i1 = COM INTERSECT COM2;", -120, -120, 1, 2, "", 'i'},
      {"xset e1 = COM;", -130, -130, 1, 1, "", '='},
      {"xset p1 = COM2 X REG;", -140, -140, 2, 3, "", 'p'},
      {"xset r1 = COM RANKED DOWN BY V;", -210, -210, 1, 1, "d", 'r'},
      {"xset r2 = COM RANKED up BY nosuch;", -210, -210, 1, 0, "u", 'r'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    r = check(c.text);
    EXPECT_EQ(r.startfield, c.sf);
    EXPECT_EQ(r.endfield, c.ef);
    EXPECT_EQ(r.startoff, c.so);
    EXPECT_EQ(r.endoff, c.eo);
    EXPECT_EQ(r.stem.trim(), c.stem);
    EXPECT_EQ(r.form, c.form);
    take();
  }
}

TEST_F(SetChecker, RelationsOfSetsMadeFromOthers) {
  // A complement needs its second set to be a subset of the first. NOEL has no known elements to
  // compare, so this relation is what lets COM - NOEL be accepted below.
  add_subset(5, 1);  // NOEL in COM
  struct Case {
    std::string text;
    // Each pair is the smaller set, then the bigger one. A union contains both operands, so the
    // new set comes second; an intersection lies in both, so it comes first. A complement is
    // related only to the set it is taken from.
    std::vector<std::pair<int, int>> rel;  // 0 stands for the new set
    char kind;
  };
  const std::vector<Case> cases = {
      {"xset u1 = COM UNION REG;", {{1, 0}, {3, 0}}, 'e'},
      {"xset i1 = COM INTERSECT COM2;", {{0, 1}, {0, 2}}, 'e'},
      {"xset c1 = COM - COM2;", {{0, 1}}, 'e'},
      {"xset c2 = SEC - SEC;", {{0, 4}}, 'e'},
      {"xset c3 = COM - NOEL;", {{0, 1}}, 'C'},
      {"xset p1 = COM2 X REG;", {}, ' '},
      {"xset e1 = COM;", {}, ' '},  // equalities and rankings: no relations
      {"xset r1 = COM RANKED UP BY V;", {}, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int nss = r5().NUMSS, nig = r5().NUMIG;
    const kv::SetResult res = check(c.text);
    // A refused statement would make the row checks below meaningless, so the test stops here and
    // prints the messages that explain the refusal.
    ASSERT_GT(res.newst, 0) << outcome().msgs;
    ASSERT_EQ(r5().NUMSS, nss + static_cast<int>(c.rel.size()));
    ASSERT_EQ(r5().NUMIG, nig + static_cast<int>(c.rel.size()));
    for (size_t i = 0; i < c.rel.size(); ++i) {
      // The cases count from 0 and the table rows from 1, so the first new relation is at nss + 1.
      // The list of kinds grows in step, with one "ss" entry for each relation.
      const int n = nss + static_cast<int>(i) + 1;
      EXPECT_EQ(r5().SSLTSN(n), c.rel[i].first ? c.rel[i].first : res.newst);
      EXPECT_EQ(r5().SSBGSN(n), c.rel[i].second ? c.rel[i].second : res.newst);
      EXPECT_EQ(r5().IGTP(nig + static_cast<int>(i) + 1).str(), "ss");
    }
    // This is the row of the last relation added, or 0 when the form adds none, whatever relations
    // the table already held.
    EXPECT_EQ(res.lastrel, c.rel.empty() ? 0 : r5().NUMSS);
    EXPECT_EQ(res.relkind, c.kind);
  }
}

TEST_F(SetChecker, Faults) {
  struct Case {
    std::string text;
    std::vector<int> at;
    std::string msgs;
  };
  // add_coef() clears both flags, so each is set afterwards on the row just added, which is the
  // one NUMCS points to. NDIF is then refused as a set size because it is no parameter, and NOFF
  // because it is not in memory.
  add_coef("NDIF", 'i', {});
  r1().CSDIF(r1().NUMCS) = 1;
  add_coef("NOFF", 'i', {});
  r1().CSOW(r1().NUMCS) = 1;
  // Places are columns counted from 1, one for each message, so a place occurs twice when two
  // messages point to it. A fault in a name does not stop the reading: the 13-letter set name is
  // reported at 6 and the stray x at 27. A bracket after the set name opens an element list, so
  // INTERTEMPORAL there is just an element name, one letter over the limit of 12. In a1 - a3 - a5
  // the second dash yields a2 again as element 4, and only this first repeat is reported.
  const std::vector<Case> cases = {
      {"xset s ;", {8}, "Looking for information, 'MAXIMUM', 'SIZE' or '('.\n"},
      {"xset s #i# ;", {12}, "Expecting 'MAXIMUM', 'SIZE' or '('.\n"},
      {"xset s MAXIMUM SIZE 10 ;", {24}, "Expecting 'SIZE <coef>' or 'READ ELEMENTS FROM ...'.\n"},
      {"xset s MAXIMUM (a);", {16}, "Expecting 'SIZE'.\n"},
      {"xset s SIZE 3 (a, b, c);", {15}, "Expecting ';' or 'READ ELEMENTS FROM ...'.\n"},
      {"xset s SIZE 0;", {13}, " At present, size zero is not allowed.\n"},
      {"xset s SIZE 1234567890;", {13}, " Set sizes are restricted to 9 characters.\n"},
      {"xset s SIZE 1.5;", {13}, " Set sizes cannot contain a decimal point.\n"},
      {"xset s SIZE \"3\";", {13}, "Expecting set size.\n"},
      {"xset s MAXIMUM SIZE ;", {21}, "Expecting set maximum size.\n"},
      {"xset AND SIZE 2;",
       {6},
       " AND is reserved as an operator. It cannot be used as a SET name.\n"
       " (See section 4.2.1 of KVD-2.)\n"},
      {"xset abcdefghijklm SIZE 2 x;",
       {6, 27},
       " Set names are restricted to 12 characters.\n"
       "Expecting ';' or 'READ ELEMENTS FROM ...'.\n"},
      {"xset 1s SIZE 2;", {6}, " Set names must begin with a letter.\n"},
      {"xset com SIZE 2;", {6}, " This has already been used as a set.\n"},
      {"xset (x) s SIZE 2;",
       {7},
       " Unexpected SET qualifier. Expected 'INTERTEMPORAL' or 'NON_INTERTEMPORAL'.\n"},
      {"xset (intertemporal s SIZE 2;", {21}, "Expecting ')'.\n"},
      {"xset (intertemporal) (a) s;",
       {22},
       " ( is reserved as an operator. It cannot be used as a SET name.\n"
       " (See section 4.2.1 of KVD-2.)\n"},
      {"xset \"s\" SIZE 2;", {6}, "Expecting set name or '('.\n"},
      {"xset s (INTERTEMPORAL);", {9}, " Set element names are restricted to 12 characters.\n"},
      {"xset (INTERTEMPORAL) t SIZE 3 ;",
       {31},
       "Expecting '(', ';' or 'READ ELEMENTS FROM ...'.\n"},
      {"xset (INTERTEMPORAL) t SIZE NINT ;",
       {34},
       " Intertemporal sets must either have their fixed elements\n"
       "   specified as in case (1) in section 3.1 of KVD-2,\n"
       "   or must have intertemporal elements as in\n"
       "   case (5) in section 3.1 of KVD-2.\n"},
      {"xset (intertemporal) t READ ELEMENTS FROM FILE base HEADER \"x\";",
       {24},
       " \"READ ELEMENTS\" is not allowed for intertemporal sets.\n  [See section 3.1 of "
       "KVD-2.]\n"},
      {"xset s = (ALL,c,COM) x;",
       {8},
       " At present, sets defined by a condition are not\n"
       "  allowed in \"extra\" statements (that is, those on a Command file).\n"},
      {"xset s SIZE NREAL;", {13}, " This is not an integer coefficient.\n"},
      {"xset s SIZE X3;", {13}, " Set size coefficients must have no arguments.\n"},
      {"xset s SIZE NDIF;", {13}, " Set size coefficients must be parameters.\n"},
      {"xset s SIZE nosuch;", {13}, " Unknown coefficient.\n"},
      {"xset s SIZE NOFF;",
       {17},
       " Coefficient 'NOFF' cannot be used in the definition of\n"
       "  an \"extra\" set since it is not in memory.\n"},
      {"xset s SIZE 2 READ ELEMENT FROM FILE base HEADER \"x\";", {20}, " Expecting 'ELEMENTS'.\n"},
      {"xset s READ ELEMENTS FROM FILE txt HEADER \"x\";",
       {32, 32, 36},
       " Wrong file type to read from.\n Header Array file expected.\n"
       " Header specified but file is not Header Array file.\n"},
      {"xset s READ ELEMENTS FROM FILE base;",
       {36},
       " Header not specified but file is Header Array file.\n"},
      {"xset s SIZE NINT x;", {18}, "Expecting ';'.\n"},
      // Element lists.
      {"xset s (c08 - c100);",
       {13},
       " Digits before and after the common stem do not match.\n"
       "   Expected 'c8 - c100' or 'c008 - c100'\n"},
      {"xset s (c1 - c012);",
       {12},
       " Digits before and after the common stem do not match.\n"
       "   Expected 'c1 - c12' or 'c01 - c12'\n"},
      {"xset s (c5 - c5);",
       {12},
       " After the common stem, expected first integer to be less than the second.\n"},
      {"xset s (c5 - c3);",
       {12},
       " After the common stem, expected first integer to be less than the second.\n"},
      {"xset s (ab - ab2);",
       {12},
       " Expected at least one digit after common stem in names before and after this.\n"},
      {"xset s (c1x - c3);",
       {13},
       " Expected digits only after common stem in names before and after this.\n"},
      {"xset s (ab - cd);", {12}, " Element names before and after this have no common stem.\n"},
      {"xset s (C1 - c3);", {12}, " Element names before and after this have no common stem.\n"},
      {"xset s (a, b, A);",
       {16},
       " The same name (ignoring case) \"a\" has been used for\n"
       "  element numbers 1 and 3 in this set.\n"},
      {"xset s (a1 - a3 - a5);",
       {21},
       " The same name (ignoring case) \"a2\" has been used for\n"
       "  element numbers 2 and 4 in this set.\n"},
      {"xset s (1a);", {9}, " Set element names must begin with a letter.\n"},
      {"xset s (a b);",
       {11},
       "Expecting ',' or '-' or ')' as part of list of fixed set elements.\n"},
      {"xset s (a, );", {12}, "Expecting a set element name.\n"},
      {"xset s (;", {9}, "Expecting a set element name [or \")\" if defining empty set].\n"},
      {"xset s (c1 - c999999);", {12}, " The element store has no room for more than 200 names.\n"},
      {"xset s (c1 - c1234567890);",
       {12},
       " Numbers after the common stem are restricted to 9 digits.\n"},
      // Intertemporal elements.
      {"xset (intertemporal) t SIZE 10 (p[0] - p[NINT]);",
       {47},
       " Set size fixed but not a fixed number of elements.\n"
       "  [ Use 'MAXIMUM SIZE', not 'SIZE'. ]\n"},
      {"xset (intertemporal) t SIZE 5 (p[0] - p[9]);",
       {43},
       " Number of elements 10 does not agree with set size 5 specified.\n"},
      {"xset (intertemporal) t MAXIMUM SIZE 5 (p[0] - p[9]);",
       {51},
       " The fixed number 10 of elements does not agree with the\n"
       "  MAXIMUM SIZE 5 specified. [ Use just 'SIZE', not 'MAXIMUM SIZE'. ]\n"},
      {"xset (intertemporal) t (p[0] - q[9]);",
       {32},
       " Intertemporal elements stems are different.\n"},
      {"xset (intertemporal) t (pabcdefg[0]);",
       {25},
       " Intertemporal element stem names are restricted to 6 characters.\n"},
      {"xset (intertemporal) t (p[1234567890]);",
       {27},
       " Integers here are restricted to 9 digits.\n"},
      {"xset (intertemporal) t (p[X3]);", {27}, " Set size coefficients must have no arguments.\n"},
      {"xset (intertemporal) t (p[v1]);", {27}, " Variables are not expected here.\n"},
      {"xset (intertemporal) t (p(0));",
       {26},
       "Expecting ',' or '-' or ')' as part of list of fixed set elements.\n"},
      {"xset (intertemporal) t (p[0] - p(1));",
       {33},
       "Expecting '[' as part of intertemporal element specification.\n"},
      {"xset (intertemporal) t (p[NINT NINT]);",
       {32},
       "Expecting '+', '-' or ']' as part of intertemporal element.\n"},
      {"xset (intertemporal) t (p[NINT+1 2]);",
       {34},
       "Expecting ']' as part of intertemporal element specification.\n"},
      {"xset (intertemporal) t (p[-NINT]);", {28}, "Expecting integer.\n"},
      {"xset (intertemporal) t (p[]);", {27}, "Expecting coefficient or integer.\n"},
      {"xset (intertemporal) t (p[0] p[1]);",
       {30},
       "Expecting '-' or ')' as part of intertemporal element specification.\n"},
      {"xset (intertemporal) t (p[0] - p[1] - p[2]);",
       {37},
       "Expecting ')' as part of intertemporal element specification.\n"},
      {"xset (intertemporal) t (p[0] - \"p\");", {32}, "Expecting intertemporal element stem.\n"},
      // Sets made from others.
      {"xset b = COM2 - COM;", {17}, " Set 'COM' is not a subset of set 'COM2'.\n"},
      {"xset b = COM - REG;", {16}, " Set 'REG' is not a subset of set 'COM'.\n"},
      {"xset b = COM + COM2;",
       {16, 16},
       " Union is not disjoint since element \"food\"\n"
       "   is in both of the sets whose union is being formed.\n"
       " Union is not disjoint since element \"mfg\"\n"
       "   is in both of the sets whose union is being formed.\n"},
      {"xset b = COM UNION NOEL;",
       {20},
       " Sets in set union/intersect statements must have element names.\n"
       "   But this set 'NOEL' has unknown elements.\n"},
      {"xset b = NOEL UNION COM;",
       {15},
       " Sets in set union/intersect/prod/complement/ranked\n"
       "    statements must have element names.\n"
       "   But the earlier set \"NOEL\" has unknown elements.\n"},
      {"xset b = TIME - TIME;",
       {15, 17},
       " Intertemporal sets are not allowed in SET\n"
       "   union/interesct/prod/complement/ranked statements.\n"
       " Intertemporal sets are not allowed in SET statements\n"
       "  of the form \"set1 = set2 -/UNION/INTERSECT set3\".\n"},
      {"xset b = TIME;",
       {14},
       " Intertemporal sets are only allowed in SET statements\n"
       "  of the form \"set1 = set2 ;\" when an explicit qualifier\n"
       "   \"(INTERTEMPORAL)\" or \"(NON_INTETEMPORAL)\" is included.\n"},
      {"xset (INTERTEMPORAL) b = TIME;",
       {30},
       " Set statments of the form \"SET (INTERTEMPORAL) set1 = set2 ;\"\n"
       "   where set2 is an intertemporal set are not allowed.\n"},
      {"xset b = NOEL;",
       {14},
       " Sets in set equality statements must have element names.\n"
       "   But this set 'NOEL' has unknown elements.\n"},
      {"xset b = nosuch UNION COM;", {10}, " Unknown set.\n"},
      {"xset b = COM FOO REG;",
       {14},
       "Expecting '-',UNION,INTERSECT,'+' in set complement/union/intersect.\n"},
      {"xset b = ;", {10}, "Expecting first set name as part of set complement statement.\n"},
      {"xset b = COM - ;",
       {16},
       "Expecting second set name as part of set complement statement.\n"},
      {"xset r = COM RANKED SIDEWAYS BY V;",
       {21},
       "Expecting \"UP\" or \"DOWN\" as part of Set Ranked statement.\n"},
      {"xset r = COM RANKED UP V;", {24}, " Expecting 'BY'.\n"},
      {"xset r = COM RANKED UP BY ;",
       {27},
       "Expecting Coefficient or Variable name as part of Set Ranked statement.\n"},
      {"xset r = COM RANKED DOWN BY NINT;",
       {29, 29},
       " This Coefficient \"NINT\" is not a REAL Coefficient so is not allowed here.\n"
       " Only Coefficients with one argument are allowed here, but\n"
       "  this Coefficient has 0 arguments.\n"},
      {"xset r = COM RANKED DOWN BY RV;",
       {29},
       " The argument of this Coefficient does not range over the set \"COM\".\n"},
      {"xset r = COM RANKED DOWN BY v1;",
       {29},
       " This variable \"v1\" is only allowed in Postsim statements.\n"},
      {"xset r = COM RANKED DOWN BY P;",
       {29},
       " This coefficient \"P\" is a Postsim one, so is\n  only allowed in Postsim statements.\n"},
      {"xset r = COM RANKED DOWN BY nosuch;", {29}, " Unknown coefficient or variable.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The flag is kept in the run, so it is set again to give every case the same start, whatever
    // the case before left in it.
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    // A refused statement must add nothing, so all four counts are noted before the call and
    // compared after it.
    const int nst = r5().NUMST, nss = r5().NUMSS, nig = r5().NUMIG, nel = nelem;
    const kv::SetResult res = check(c.text);
    const Outcome o = outcome();
    EXPECT_EQ(o.at, c.at);
    EXPECT_EQ(o.msgs, c.msgs);
    EXPECT_FALSE(noerr());
    EXPECT_EQ(res.newst, 0);
    // The cases depend on this as well: many of them declare the same name, such as b or s. Had
    // one been recorded, the next would also report that the name has already been used as a set.
    EXPECT_EQ(r5().NUMST, nst);
    EXPECT_EQ(r5().NUMSS, nss);
    EXPECT_EQ(r5().NUMIG, nig);
    // Some faults show only after several names have been read, as in (a, b, A), where the third
    // repeats the first. The count must still end where it began.
    EXPECT_EQ(nelem, nel);
  }
}

// Both operands are good here, and without the stray x the statement would add two relations, COM
// and REG each in u. They may be entered only once the closing semicolon has been found, or rows
// would remain that refer to a set that was never recorded.
TEST_F(SetChecker, ASyntaxErrorAfterTheOperandsAddsNoRelations) {
  const int nss = r5().NUMSS, nig = r5().NUMIG;
  check("xset u = COM UNION REG x;");
  EXPECT_EQ(outcome().msgs, "Expecting ';'.\n");
  EXPECT_EQ(r5().NUMSS, nss);
  EXPECT_EQ(r5().NUMIG, nig);
}

TEST_F(SetChecker, TextEndingEarly) {
  const kv::SetResult r = check("xset s SIZE");
  // The missing semicolon means the text runs out where the size is expected. The result flags
  // this in eof, in addition to the usual message.
  EXPECT_EQ(r.eof, 1);
  EXPECT_EQ(outcome().msgs, "Expecting set size.\n");
}

TEST_F(SetChecker, ElementsOnTheElementFile) {
  // The file has to be open before the first statement, so that the new names are stored and read
  // back by way of it.
  open_element_file();
  const kv::SetResult r = check("xset s (x1 - x3);");
  ASSERT_GT(r.newst, 0);
  EXPECT_EQ(joined(elements_of(r.newst)), "x1 x2 x3");
  // The operand s is the set recorded just above. The union must bring together the three names of
  // COM, which were listed before the file was opened, and the three added since, in the order of
  // the operands.
  const kv::SetResult u = check("xset u = COM UNION s;");
  EXPECT_EQ(joined(elements_of(u.newst)), "food mfg svc x1 x2 x3");
  EXPECT_EQ(outcome().msgs, "");
}

}  // namespace
