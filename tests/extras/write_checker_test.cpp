// The WRITE and DISPLAY checker: the tokens a good statement leaves, its
// results and counts, the argument lists and the destination rules, and
// every fault at its place in the order reported.
#include <gtest/gtest.h>

#include "extras/checker_state.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/token_records.hpp"
#include "extras_fixture.hpp"
#include "frame/warning_counter.hpp"

namespace {

using xtest::Extras;

// Passes WRITE and DISPLAY statements to QBSRWD and compares the token records, the result and the
// counts with expected values. The check helper loads the text, starts an empty token store and
// runs the checker; records() then shows the store as one string. Counts and index numbers live in
// the fixture and carry over between statements of a test, so later expectations depend on earlier
// calls. Faulty statements are judged by the positions and messages collected, good ones by the
// tokens they leave. Further tests cover text that ends early, sets made while checking, and
// earlier writes to the same file.
class WriteChecker : public Extras {
 protected:
  kv::WriteResult check(const std::string& text, bool display = false) {
    statement(text);
    kv::ExtraCells cells{numfl, nelem, numds, el2un};
    // A new store for each statement makes its records start at 1.
    ts = kv::TokenStore();
    kv::WriteResult res;
    kv::QBSRWD(run, display ? kv::WdAction::Display : kv::WdAction::Write, cells, ts, res, st);
    // Only errors are refused here, as a good statement may end with a warning status, as the
    // partly assigned coefficient does.
    EXPECT_FALSE(st.error()) << st.str();
    return res;
  }
  // The records used, joined with blanks between them.
  std::string records() {
    std::string s;
    // The records are set apart by '|' and keep their trailing blanks, so "A1  |F2  " also shows
    // how each one is filled.
    for (int n = 1; n <= ts.used; ++n) s += (n > 1 ? "|" : "") + ts.rec(n).str();
    return s;
  }
  // Enters an earlier WRITE in the tables without running a statement, which is enough for the
  // rules on files and headers.
  void add_write(int file, const std::string& hd) {
    auto& t = r5();
    ++t.NUMWR;
    t.WRFLN(t.NUMWR) = file;
    t.WRHD(t.NUMWR) = hd;
  }
  kv::TokenStore ts;
  int numds = 0;
};

TEST_F(WriteChecker, TokensOfGoodStatements) {
  struct Case {
    std::string text;
    bool display;
    std::string records;
    char coverage, vltype;
    int object, file;
    std::string header;
  };
  // A whole coefficient gives one A token; one with arguments gives C followed by them. XEAL
  // closes a quantifier, and F-1 stands for the terminal. A header array file adds the header and
  // a long name, the latter as a bare L when none is given. Neither is written for the terminal or
  // a text file. Coverage is 'a' for the whole of COM and 's' for COM2 or single elements. ALLSETS
  // supplies the header "xXaS" itself.
  const std::vector<Case> cases = {
      {"xwrite V to file OUT header \"ABCD\";", false,
       "XBWR|Orv |Oin |A1  |F2  |HABC|*D  |L   |XEWR", 'a', 'c', 1, 2, "ABCD"},
      {"xwrite V to file OUT header \"ab\" longname \"Values of V\";", false,
       "XBWR|Orv |Oin |A1  |F2  |Hab |LVal|*ues|* of|* V |XEWR", 'a', 'c', 1, 2, "ab"},
      {"xwrite (ALL,i,COM) V(i) to terminal;", false,
       "XBWR|OALL|I1  |S1  |Orv |Oin |C1  |I1  |XEAL|F-1 |XEWR", 'a', 'c', 1, -1, ""},
      {"xwrite (ALL,i,COM2) V(i) to file TXT;", false,
       "XBWR|OALL|I1  |S2  |Orv |Oin |C1  |I1  |XEAL|F3  |XEWR", 's', 'c', 1, 3, ""},
      {"xwrite W(\"mfg\", \"svc\") to terminal;", false,
       "XBWR|Orv |Oin |C2  |E2  |S1  |E3  |S1  |F-1 |XEWR", 's', 'c', 2, -1, ""},
      {"xwrite (SET) COM to file OUT header \"SCOM\";", false,
       "XBWR|Ost |Oin |A-1 |F2  |HSCO|*M  |L   |XEWR", 'a', 's', -1, 2, "SCOM"},
      {"xwrite (ALLSETS) to file OUT2;", false, "XBWR|A-1 |F6  |HxXa|*S  |L   |XEWR", '?', 'S', -1,
       6, "xXaS"},
      {"xwrite (BY_ELEMENTS) MAP to terminal;", false, "XBWR|Orv |Oel |A8  |F-1 |XEWR", 'a', 'c', 8,
       -1, ""},
      {"xwrite (PostSim) v1 to terminal;", false, "XBWR|Ovv |Oin |A1  |F-1 |XEWR", 'a', 'v', 1, -1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Read before the call, since the count goes on rising through the table; each statement must
    // add exactly one.
    const int nwr = r5().NUMWR;
    const kv::WriteResult res = check(c.text, c.display);
    EXPECT_EQ(outcome().msgs, "");
    EXPECT_EQ(records(), c.records);
    EXPECT_EQ(res.first, 1);
    EXPECT_EQ(res.last, ts.used);
    EXPECT_EQ(res.coverage, c.coverage);
    EXPECT_EQ(res.vltype, c.vltype);
    EXPECT_EQ(res.object, c.object);
    EXPECT_EQ(res.file, c.file);
    EXPECT_EQ(res.header.trim(), c.header);
    EXPECT_EQ(r5().NUMWR, nwr + 1);
    EXPECT_EQ(res.number, nwr + 1);
    EXPECT_EQ(r5().WRFLN(nwr + 1), 0);  // filled by the driver
  }
}

TEST_F(WriteChecker, Displays) {
  kv::WriteResult res = check("xdisplay V;", true);
  EXPECT_EQ(records(), "XBDI|A1  |XEDI");
  EXPECT_EQ(numds, 1);
  EXPECT_EQ(res.number, 1);
  EXPECT_EQ(res.dsobject, 1);
  EXPECT_EQ(res.dscoverage, 'a');
  // The quantified variable becomes a V token, and dsobject is negative to tell a variable from a
  // coefficient. Displays are counted in numds, so NUMWR must still be 0 below.
  res = check("xdisplay (POSTSIM) (ALL,c,COM) v1(c) #the variable#;", true);
  EXPECT_EQ(records(), "XBDI|OALL|I1  |S1  |V1  |I1  |XEAL|XEDI");
  EXPECT_EQ(res.dsobject, -1);
  EXPECT_EQ(res.postsim, 'y');
  EXPECT_EQ(res.dsinfo.trim(), "the variable");
  EXPECT_EQ(numds, 2);
  EXPECT_EQ(r5().NUMWR, 0);
  // A DISPLAY may take an integer coefficient of three arguments by parts
  // (c has index number 1 from the statement before).
  check("xdisplay (ALL,i,COM)(ALL,j,COM)(ALL,k,REG) X3(i,k,j);", true);
  EXPECT_EQ(records(),
            "XBDI|OALL|I2  |S1  |OALL|I3  |S1  |OALL|I4  |S3  |C4  |I2  |I4  |I3  "
            "|XEAL|XEAL|XEAL|XEDI");
  // A variable with arguments and no quantifier becomes a variable token.
  res = check("xdisplay (POSTSIM) v1(\"svc\");", true);
  EXPECT_EQ(records(), "XBDI|V1  |E3  |S1  |XEDI");
  EXPECT_EQ(outcome().msgs, "");
}

TEST_F(WriteChecker, PartlyAssignedCoefficientIsAWarning) {
  const kv::WriteResult res = check("xdisplay S;", true);
  EXPECT_EQ(st.trim(), "W-Only some values assigned to coefficient in \"extra\" write/display");
  // A warning does not count as a fault: the error flag stays clear and the tokens are complete.
  EXPECT_TRUE(noerr());
  EXPECT_EQ(records(), "XBDI|A7  |XEDI");
  const Outcome o = outcome();
  EXPECT_NE(o.term.find("  %%WARNING.  Only some values have been assigned to coefficient\n"
                        "  'S' which is being written or displayed in an \"extra\" statement."),
            std::string::npos)
      << o.term;
  int warnings = 0;
  // The warning must also reach the run's counter, not just the terminal.
  kv::KVWRN(run, "hm", warnings);
  EXPECT_EQ(warnings, 1);
  (void)res;
}

TEST_F(WriteChecker, Faults) {
  struct Case {
    std::string text;
    bool display;
    std::vector<int> at;
    std::string msgs;
  };
  // Faults found inside the argument list stand at the token concerned; missing indices and wrong
  // counts are noticed only after the list and stand just behind it. With nine arguments the limit
  // of seven is reported once, at the eighth, position 59, and the count of nine follows at 73. An
  // offset of 0 is refused like any other, but without the second message that c+1 receives.
  const std::vector<Case> cases = {
      {"xwrite (set, allsets) COM to file OUT header \"SCOM\";",
       false,
       {14},
       " WRITE type [SET or ALLSETS or BY_ELEMENTS] has already been specified.\n"},
      {"xwrite (PostSim, postsim) P to terminal;",
       false,
       {18},
       "Qualifier \"PostSim\" has already been specified.\n"},
      {"xwrite (BY_ELEMENTS) V to terminal;",
       false,
       {22},
       " Only set mappings can be read/written BY_ELEMENTS.\n"},
      {"xdisplay (POSTSIM) P;",
       true,
       {20},
       " This coefficient \"P\" is a Postsim one, so is\n  only allowed in Postsim statements.\n"},
      {"xdisplay v1;", true, {10}, " A variable must not occur here.\n"},
      {"xwrite (SET) PSET to terminal;",
       false,
       {14},
       " This set \"PSET\" is a Postsim one, so is  only allowed in Postsim statements.\n"},
      {"xwrite (SET) NOEL to terminal;",
       false,
       {14},
       " The elements of this set have not been specified.\n"},
      {"xwrite (SET) NOSET to terminal;", false, {14}, " Unknown set.\n"},
      {"xdisplay U;",
       true,
       {10},
       " Coefficient 'U' cannot be written or displayed in an \"extra\"\n"
       "  statement since no values have been assigned to it.\n"},
      {"xdisplay OFFM;",
       true,
       {10},
       " Coefficient 'OFFM' cannot be written or displayed in an \"extra\"\n"
       "  statement since it is not in memory.\n"},
      {"xdisplay nosuch #a# #b#;",
       true,
       {10, 21},
       " Unknown coefficient.\n More than one lot of information given.  All but the first are "
       "ignored.\n"},
      {"xwrite (SET) (ALL,i,COM) COM to terminal;",
       false,
       {26},
       " No quantifiers are allowed when writing a set.\n"},
      {"xwrite (ALL,i,COM)(ALL,j,COM)(ALL,k,REG) X3(i,k,j) to terminal;",
       false,
       {42},
       " Only simple writes are allowed from integer\n    coefficients of dimension 3 or more.\n"},
      {"xwrite ;", false, {8}, " Looking for a quantifier or a coefficient name.\n"},
      {"xwrite V to terminal x;", false, {22}, " Expected information, ';' or 'LONGNAME'.\n"},
      {"xwrite (ALLSETS) to file OUT2 x;",
       false,
       {31},
       " Expected labelling information or ';'.\n (Neither header nor long name allowed here.)\n"},
      {"xdisplay V x;", true, {12}, " Expected information or ';'.\n"},
      {"xwrite (xyz) V;",
       false,
       {9},
       " Expecting a WRITE qualifier SET/ALLSETS/BY_ELEMENTS/POSTSIM.\n"},
      {"xwrite (set x;", false, {13}, " Expecting ')' to end WRITE qualifier SET.\n"},
      {"xdisplay (post) V;", true, {11}, " Expecting the DISPLAY qualifier POSTSIM.\n"},
      {"xdisplay (postsim V;", true, {19}, " Expecting ')' to end a DISPLAY qualifier.\n"},
      {"xwrite V to file BASE header \"v\";", false, {18}, " Wrong file type to write to.\n"},
      // Argument lists.
      {"xwrite (ALL,c,REG) V(c) to terminal;",
       false,
       {22},
       " Expected index to range over (a subset of) 'COM'.\n"},
      {"xwrite V(c) to terminal;", false, {10}, " Index is not active.\n"},
      {"xwrite (ALL,c,COM)(ALL,d,COM) W(c,c) to terminal;",
       false,
       {35, 37},
       " Repeated indices not allowed here.\n ALL index 'd' expected in one argument.\n"},
      {"xwrite (ALL,c,COM) V to terminal;",
       false,
       {21},
       " ALL index 'c' expected in one argument.\n"},
      {"xwrite (ALL,c,COM) V(\"food\") to terminal;",
       false,
       {29},
       " ALL index 'c' expected in one argument.\n"},
      {"xwrite (ALL,c,COM) V(c+1) to terminal;",
       false,
       {23, 24},
       " Index offsets [that is, index+integer or index-integer] are not allowed\n"
       "  in a READ, WRITE, DISPLAY, nor on the LHS of a FORMULA(INITIAL).\n"
       " Index offsets only allowed for indices ranging over an intertemporal set.\n"},
      {"xwrite (ALL,c,COM) V(c-0) to terminal;",
       false,
       {23},
       " Index offsets [that is, index+integer or index-integer] are not allowed\n"
       "  in a READ, WRITE, DISPLAY, nor on the LHS of a FORMULA(INITIAL).\n"},
      {"xwrite (ALL,c,COM) V(c+x) to terminal;",
       false,
       {23, 24},
       " Index offsets [that is, index+integer or index-integer] are not allowed\n"
       "  in a READ, WRITE, DISPLAY, nor on the LHS of a FORMULA(INITIAL).\n"
       " Expecting an integer as part of intertemporal index.\n"},
      {"xwrite (ALL,c,COM) W(c,; to terminal;",
       false,
       {24},
       " Expecting a set mapping, index or element name.\n"},
      {"xwrite (ALL,c,COM) V(c; to terminal;",
       false,
       {23},
       " Expecting ',' or ')' to end an argument.\n"},
      {"xwrite W(\"food\",\"food\",\"food\",\"food\",\"food\",\"food\",\"food\",\"food\",\"food\") "
       "to terminal;",
       false,
       {59, 73},
       " Number of arguments must not exceed 7.\n Expected 2 argument(s), but found 9.\n"},
      {"xwrite (ALL,c,COM) W(c) to terminal;",
       false,
       {24},
       " Expected 2 argument(s), but found 1.\n"},
      {"xwrite (ALL,c,COM) nosuch(c, \"x\") to terminal;", false, {20}, " Unknown coefficient.\n"},
      {"xwrite V(\"tea\") to terminal;", false, {10}, " Expected an element of the set 'COM'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Faults clear this flag, as the tokenizer tests show, so it is set anew for each case.
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    // Both counts are taken before the call: a faulty statement must add no set, but it may still
    // raise the number of writes.
    const int nwr = r5().NUMWR, nst = r5().NUMST;
    const kv::WriteResult res = check(c.text, c.display);
    const Outcome o = outcome();
    EXPECT_EQ(o.at, c.at);
    EXPECT_EQ(o.msgs, c.msgs);
    EXPECT_FALSE(noerr());
    // These faults lie within complete statements, so none may be taken for the end of the text.
    EXPECT_EQ(res.eof, 0);
    EXPECT_EQ(r5().NUMST, nst);
    // A statement read to its end raises its count whatever its errors.
    if (!c.display && res.number > 0) {
      EXPECT_EQ(r5().NUMWR, nwr + 1);
    }
  }
}

TEST_F(WriteChecker, TextEndingInsideTheStatement) {
  // No message about a missing ')' is expected here, only the one for the end of the text. The
  // WRITE qualifier below keeps its own message and sets eof as well.
  kv::WriteResult res = check("xdisplay (POSTSIM", true);
  EXPECT_EQ(res.eof, 1);
  EXPECT_EQ(outcome().msgs, " End of file reached while still processing statement.\n");
  res = check("xwrite (SET");
  EXPECT_EQ(res.eof, 1);
  EXPECT_EQ(outcome().msgs, " Expecting ')' to end WRITE qualifier SET.\n");
  res = check("xwrite (ALL,c,COM) V(c");
  EXPECT_EQ(res.eof, 1);
}

TEST_F(WriteChecker, AFaultyStatementAddsNoRunTimeSet) {
  // A set made while checking can touch sets, subset relations and elements, so all of these
  // counts must be back at their old values after a fault.
  const int nst = r5().NUMST, nss = r5().NUMSS, nig = r5().NUMIG, nel = nelem;
  check("xwrite (ALL,c,COM) W(c, \"x\", c) to terminal;");  // x makes S@x, then a fault
  EXPECT_FALSE(noerr());
  EXPECT_EQ(r5().NUMST, nst);
  EXPECT_EQ(r5().NUMSS, nss);
  EXPECT_EQ(r5().NUMIG, nig);
  EXPECT_EQ(nelem, nel);
  // Set again because the faulty statement above cleared it, and the next one is meant to succeed.
  run.mod<kv::QBSFLG>().TKWRIT = 1;
  // The second argument now ranges over set 4, SEC, which has no fixed elements. The checker
  // cannot look "x" up there, so it makes a new set and refers to "x" as element 1 of it.
  r1().CSSTN(r1().CSSTNP(2) + 1) = 4;  // W over COM and SEC
  check("xwrite (ALL,c,COM) W(c, \"x\") to terminal;");
  EXPECT_TRUE(noerr());
  EXPECT_EQ(r5().NUMST, nst + 1);
  // A set number of one or two digits is filled with blanks to three places, so the expected text
  // depends on how many sets there are.
  EXPECT_EQ(records(), "XBWR|OALL|I1  |S1  |Orv |Oin |C2  |I1  |E1  |S" + std::to_string(nst + 1) +
                           (nst + 1 < 10 ? "  " : " ") + "|XEAL|F-1 |XEWR");
}

TEST_F(WriteChecker, DestinationRules) {
  struct Case {
    std::vector<std::pair<int, std::string>> before;  // earlier writes
    std::string text;
    std::string msgs;
  };
  // Two earlier writes to the file give the ALLSETS message twice, once for each. Headers are
  // compared without regard to case, so "abcd" clashes with "ABCD". A second ALLSETS also clashes
  // through its fixed header "xXaS". A blank earlier header causes no clash on a text file.
  const std::vector<Case> cases = {
      {{{2, "ABCD"}, {2, "EFGH"}},
       "xwrite (ALLSETS) to file OUT;",
       " Cannot WRITE(ALLSETS) to this file since is\n  an earlier write to this same file.\n"
       " Cannot WRITE(ALLSETS) to this file since is\n  an earlier write to this same file.\n"},
      {{{2, "xXaS"}},
       "xwrite V to file OUT header \"V\";",
       " Cannot write again to this file since is an.\n  an earlier WRITE(ALLSETS) to this "
       "file.\n"},
      {{{2, "xXaS"}},
       "xwrite (ALLSETS) to file OUT;",
       " Cannot WRITE(ALLSETS) to this file since is\n  an earlier write to this same file.\n"
       " A previous WRITE statement writes to the\n  same header \"xXaS\" on this file 'OUT'.\n"
       " Header 'xXaS' has already been used on the WRITE file with\n  logical name 'OUT'.\n"},
      {{{2, "abcd"}},
       "xwrite V to file OUT header \"ABCD\";",
       " A previous WRITE statement writes to the\n  same header \"ABCD\" on this file 'OUT'.\n"
       " Header 'ABCD' has already been used on the WRITE file with\n  logical name 'OUT'.\n"},
      {{},
       "xwrite (ALL,c,COM) V(c) to file GMS;",
       " No ALL quantifiers are allowed in WRITEs to a GAMS file.\n"},
      {{},
       "xwrite NOELC to file GMS;",
       " Elements have not been specified for the set 'NOEL' over\n  which one of the arguments "
       "of the coefficient 'NOELC' range.\n"
       " Elements have not been specified for the set 'NOEL' over\n  which one of the arguments "
       "of the coefficient 'NOELC' range.\n"},
      {{{3, "    "}}, "xwrite V to file TXT;", ""},
      {{}, "xwrite V to file GMS;", ""},
      {{}, "xwrite (PostSim) V to file GMS;", ""},
  };
  // Both arguments range over set 5, NOEL, which has no elements, so the message is expected
  // twice.
  add_coef("NOELC", 'r', {5, 5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the writes of the case before, including the one its own statement counted, so only
    // those listed in before can clash.
    r5().NUMWR = 0;
    for (auto& [f, h] : c.before) add_write(f, h);
    run.mod<kv::QBSFLG>().TKWRIT = 1;
    check(c.text);
    EXPECT_EQ(outcome().msgs, c.msgs);
  }
  // A text file takes no header or long-name token.
  EXPECT_EQ(records(), "XBWR|Orv |Oin |A1  |F4  |XEWR");
  check("xwrite V to file TXT;");
  EXPECT_EQ(records(), "XBWR|Orv |Oin |A1  |F3  |XEWR");
  // A GAMS file inside a post-simulation block.
  run.mod<kv::QBSFLG>().PostsimPart = 'y';
  kv::WriteResult res = check("xwrite V to file GMS;");
  EXPECT_EQ(outcome().msgs,
            " Writes to a GAMS file are not allowed in the Postsim of a QOR file.\n");
  EXPECT_EQ(res.postsim, 'y');
}

}  // namespace
