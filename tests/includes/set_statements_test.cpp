// SET statements: sizes, element names by each kind of set, the place of
// the names in the element store, pass selection, and the refusals.
#include "includes/set_statements.hpp"

#include <gtest/gtest.h>

#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "includes/set_elements.hpp"
#include "model_fixture.hpp"
#include "modules/argument_sizes.hpp"
#include "startup/direct_records.hpp"

namespace {

using Names = std::vector<std::string>;

// The items of a SET statement's data record.
struct SetSpec {
  // Number of the set in the set table, counted from 1. QGST takes it from the record when it runs
  // an extra statement.
  int setno = 0;
  std::string name;
  // Recorded maximum size. It must equal SZUB of the set in the table, or the statement ends with
  // "E-SZUB0 problem".
  int szub0 = 0;
  // Kind of set ('i' for intertemporal), then the rule for its size and the rule for its names.
  // Size rules used here are 'f' for fixed, 'e' for as many as the file holds, 'c' for a
  // coefficient's value, and blank where operands or a range decide.
  char type = 'n', szst = 'f', elst = 'f';
  // Logical file that the names are read from; 0 where no file is involved.
  int file = 0;
  std::string header;
  // For a stem range, isin and iein are its ends, and a nonzero iecn names a coefficient whose
  // value is added to the end. A ranked set uses isin for its source set and iein for the
  // coefficient that ranks it. szcn is the coefficient that gives the size under rule 'c'.
  int isin = 0, iein = 0, szcn = 0, iscn = 0, iecn = 0;
  // Stem of intertemporal names; for a ranked set, the direction "u" or "d".
  std::string istem;
  char setcnd = ' ';
  int op1 = 0, op2 = 0, iscomp = 0;
  char post = 'n';
};

// Runs SET statements through QGST and looks at what they leave in the set table and the element
// store. A test makes its operand sets, adds the new set with pending() or a helper that calls it,
// writes the record with statement(), and then calls open_statements() and run_set(). The order of
// creation matters: each new set takes the next number from NUMST, and names are stored in order
// of set number. The last tests call the routines for product names, fixed sizes and name files
// directly.
class Sets : public modeltest::Model {
 protected:
  static constexpr int kData = 82;  // the read unit
  // A set whose statement has not run yet: its size unknown.
  int pending(const std::string& name, int szub0, char type = 'n', char status = 'k') {
    auto& t = sets();
    const int s = ++t.NUMST;
    t.STNM(s) = name;
    // -1 stands for a size that is not known yet, and it stays when the statement is passed over.
    t.SSZ(s) = -1;
    t.SZUB(s) = szub0;
    t.STELST(s) = status;
    t.STTP(s) = type;
    t.STPOSTSIM(s) = 'n';
    // The set has no place in the element store until its statement runs; ELAD then follows the
    // names of the sets numbered before it.
    t.ELAD(s) = 0;
    return s;
  }
  // Writes the tag and then one data record. QGST reads the items by position and width (name 12,
  // header 4, stem 6, letters 1 each), so the order of the lines here must not change on its own.
  void statement(const SetSpec& s) {
    tag("st");
    auto& r = record();
    r.int4(s.setno);
    r.text(s.name, 12);
    r.int4(s.szub0);
    r.text(std::string(1, s.type), 1);
    r.text(std::string(1, s.szst), 1);
    r.text(std::string(1, s.elst), 1);
    r.int4(s.file);
    r.text(s.header, 4);
    for (int v : {s.isin, s.iein, s.szcn, s.iscn, s.iecn}) r.int4(v);
    r.text(s.istem, 6);
    r.text(std::string(1, s.setcnd), 1);
    for (int v : {s.op1, s.op2, s.iscomp}) r.int4(v);
    r.text(std::string(1, s.post), 1);
  }
  // A set formed from operands: its statement, run.
  SetSpec formed(const std::string& name, int szub0, char setcnd, char elst, int op1, int op2,
                 int& setno) {
    // Each call adds a set to the table and hands its number back through setno, so building a
    // second spec for the same set leaves an extra entry behind.
    setno = pending(name, szub0);
    SetSpec s;
    s.setno = setno;
    s.name = name;
    s.szub0 = szub0;
    // Blank, because the size is the number of names that the operands give; SZUB is then brought
    // down to it.
    s.szst = ' ';
    s.elst = elst;
    s.setcnd = setcnd;
    s.op1 = op1;
    s.op2 = op2;
    return s;
  }
  void run_set(int setno, kv::Status& st, bool strict = true) {
    // QGST can write to its set number argument, so it gets a copy and the caller's number stays
    // as it was.
    int n = setno;
    kv::QGST(run(), "qg", kStmt, n, kData, lfnord, 1, run().mod<kv::QGPROGM>().FIRSTPASS != 0,
             strict, st);
  }
  // A header-array file on the read unit holding names at header "NAME".
  void names_file(const Names& names, int len = 12) {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    // The read unit may still hold the file of an earlier case, so it is freed before the file is
    // replaced.
    kv::fl_close(run(), kData);
    ASSERT_EQ(kv::fl_open(run(), kData, path("names.har"), s), 0);
    std::vector<kv::FixedStr<12>> v(names.begin(), names.end());
    kv::Status st;
    kv::PUTCV(run(), kData, "NAME", v, static_cast<int>(v.size()), 1, static_cast<int>(v.size()),
              len, "Names", st);
    ASSERT_FALSE(st.error()) << st.trim();
    // Writing leaves the unit at the end of the file; reading has to start at the beginning.
    // take() then drops the text that the writing printed.
    ASSERT_EQ(kv::fl_rewind(run(), kData), 0);
    take();
  }
  // An intertemporal set named from a stem: its statement before the range.
  SetSpec intertemporal(const std::string& name, int szub0, char szst, const std::string& stem,
                        int& setno) {
    setno = pending(name, szub0, 'i');
    SetSpec s;
    s.setno = setno;
    s.name = name;
    s.szub0 = szub0;
    s.type = 'i';
    s.szst = szst;
    s.elst = 'i';
    s.istem = stem;
    return s;
  }
  SetSpec from_file(const std::string& name, int szub0, char szst, int& setno) {
    setno = pending(name, szub0);
    SetSpec s;
    s.setno = setno;
    s.name = name;
    s.szub0 = szub0;
    // With 'f' the file must hold exactly szub0 names, so 4 names against 3 are refused. With 'e'
    // the file decides, and szub0 may be larger, such as 10 for 4 names.
    s.szst = szst;
    s.elst = 'r';
    s.file = 1;
    s.header = "NAME";
    return s;
  }
  void TearDown() override {
    kv::fl_close(run(), kData);
    Model::TearDown();
  }
  int lfnord = 1;  // the names file is logical file 1, open on the read unit
};

TEST_F(Sets, OperationsGiveTheirNamesInOrder) {
  // Names match without regard to case, and the first operand's spelling is kept: the union of a,
  // B and b, c is a, B, c. In a product the first operand varies fastest.
  struct {
    Names a, b;
    char setcnd, elst;
    Names want;
  } cases[] = {
      {{"a", "B"}, {"b", "c"}, 'u', 'U', {"a", "B", "c"}},
      {{"X", "y", "Z"}, {"z", "x"}, 'i', 'I', {"X", "Z"}},
      {{"a", "b", "c"}, {"b"}, 'c', 'C', {"a", "c"}},
      {{"food", "mfg"}, {"usa", "row"}, 'p', 'p', {"food_usa", "mfg_usa", "food_row", "mfg_row"}},
  };
  for (const auto& c : cases) {
    // Every case makes its own A, B and NEW, so the sets of the case before it must go first.
    reset();
    const int a = set("A", c.a);
    const int b = set("B", c.b);
    int n = 0;
    statement(formed("NEW", 10, c.setcnd, c.elst, a, b, n));
    open_statements();
    kv::Status st;
    run_set(n, st);
    ASSERT_TRUE(st.blank()) << st.trim() << take();
    EXPECT_EQ(elements(n), c.want);
    // The recorded maximum of 10 gives way to the actual number of names.
    EXPECT_EQ(sets().SZUB(n), static_cast<int>(c.want.size()));
    EXPECT_EQ(take(), " Set 'NEW'\n   [Set has size " + std::to_string(c.want.size()) + ".]\n");
    EXPECT_TRUE(at_end());
  }
}

TEST_F(Sets, DisjointUnionAndComplementRefusals) {
  const int a = set("A", {"a", "B"});
  const int b = set("B", {"b", "c"});
  int n = 0;
  SetSpec u = formed("U", 10, 'u', 'U', a, b, n);
  // With -112 in both fields a shared element is refused, where the plain union in the test above
  // merges it. "B" and "b" count as the same element.
  u.iscn = u.iecn = -112;
  statement(u);
  open_statements();
  kv::Status st;
  run_set(n, st);
  EXPECT_EQ(st.trim(), "E-Sets not disjoint");
  const std::string out = take();
  EXPECT_NE(out.find("  %% Union is not disjoint since element \"b\"\n"
                     "    is in both of the sets whose union is being formed.\n"),
            std::string::npos)
      << out;
  // A shared element is a mistake in the model's data, not an internal fault, so the fatal error
  // text must not appear.
  EXPECT_EQ(out.find("fatal error"), std::string::npos);

  // The second operand of a complement must lie within the first.
  const int c3 = set("C3", {"a", "b", "c"});
  // "z" is not in C3, and that one name is enough to refuse the complement.
  const int x = set("X", {"b", "z"});
  statement(formed("CX", 10, 'c', 'C', c3, x, n));
  open_statements();
  kv::Status cs;
  run_set(n, cs);
  EXPECT_EQ(cs.trim(), "E--TYPE: 1  POSITION: 240");
}

TEST_F(Sets, EqualityConvertsBetweenIntertemporalAndNot) {
  const int t = set("T", {"t[0]", "t[1]"}, 'i');
  int n = 0;
  statement(formed("N", 10, '=', '=', t, 0, n));
  open_statements();
  kv::Status st;
  run_set(n, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // Leaving the intertemporal kind drops the brackets from the names, so t[0] becomes t0.
  EXPECT_EQ(elements(n), (Names{"t0", "t1"}));
  EXPECT_NE(take().find("   [Converting intertemporal set to non-intertemporal]\n"),
            std::string::npos);
  // The reverse keeps the names.
  const int plain = set("P", {"p0", "p1"});
  const int it = pending("I", 10, 'i');
  SetSpec e = formed("I", 10, '=', '=', plain, 0, n);
  // formed() is called here for the spec it fills in. The record is then pointed at I, because
  // formed() makes a set of kind 'n' and the reverse conversion needs a target of kind 'i'.
  e.setno = it;
  e.type = 'i';
  sets().NUMST--;  // formed() added a second pending set
  statement(e);
  open_statements();
  run_set(it, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(elements(it), (Names{"p0", "p1"}));
  EXPECT_NE(take().find("   [Converting non-intertemporal set to intertemporal]\n"),
            std::string::npos);
}

TEST_F(Sets, IntertemporalNamesFromStemAndRange) {
  const int last = coef("NLAST", 'i', {});
  ivalues(last) = {3};
  // Where add is set, the coefficient's value 3 goes onto iein, so 0 to 0 + 3 gives the four names
  // t[0] to t[3]. A range that ends before it starts, 2 to 1, gives an empty set and no error.
  struct {
    int isin, iein;
    bool add;
    Names want;
  } cases[] = {
      {0, 0, true, {"t[0]", "t[1]", "t[2]", "t[3]"}},
      {-2, 0, false, {"t[-2]", "t[-1]", "t[0]"}},
      {2, 1, false, {}},
  };
  for (const auto& c : cases) {
    int s = 0;
    SetSpec r = intertemporal("TIME", 4, ' ', "t", s);
    r.isin = c.isin;
    r.iein = c.iein;
    r.iecn = c.add ? last : 0;
    statement(r);
    open_statements();
    kv::Status st;
    run_set(s, st);
    ASSERT_TRUE(st.blank()) << st.trim() << take();
    EXPECT_EQ(elements(s), c.want);
    // The table keeps the start of the range, even for the empty set.
    EXPECT_EQ(sets().STIST(s), c.isin);
  }
}

TEST_F(Sets, IntertemporalBracketsAtTheSizeThresholds) {
  // A name holds 12 characters. Six for the stem, two brackets and four digits just fit, as in
  // abcdef[9999]. At 10000 the brackets go from the whole set, element 1 included, and abcdef10000
  // takes 11. At 1000000 the stem and seven digits need 13, so the set is refused.
  struct {
    int size;
    const char* first;
    const char* status;
  } cases[] = {{9999, "abcdef[1]", ""}, {10000, "abcdef1", ""}, {1000000, "", "E-ISTEM too long"}};
  for (const auto& c : cases) {
    int s = 0;
    SetSpec r = intertemporal("T", c.size, 'f', "abcdef", s);
    r.isin = 1;
    r.iein = c.size;
    statement(r);
    open_statements();
    kv::Status st;
    run_set(s, st);
    EXPECT_EQ(st.trim(), c.status);
    if (*c.status == 0) {
      EXPECT_EQ(elements(s).front(), c.first);
    }
    take();
  }
}

TEST_F(Sets, RunsOnThePreliminaryPassOnly) {
  const int a = set("A", {"a"});
  const int b = set("B", {"b"});
  int n = 0;
  const SetSpec u = formed("U", 10, 'u', 'U', a, b, n);
  // Two copies of one statement: pass 1 reads over the first without running it, and pass 0 then
  // has to find the second at its tag.
  statement(u);
  statement(u);
  open_statements();
  pass(1);
  run().mod<kv::QGPASS>().ARGSZK = 1;
  kv::Status st;
  run_set(n, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(take(), "");
  // The set is still unsized, so the skipped statement did not touch the table.
  EXPECT_EQ(sets().SSZ(n), -1);
  // The next statement's records follow.
  pass(0);
  run_set(n, st);
  EXPECT_EQ(elements(n), (Names{"a", "b"}));
  EXPECT_TRUE(at_end());
}

TEST_F(Sets, PlacedBeforeALaterSetMovesItsNames) {
  const int a = set("A", {"a", "b"});
  int u = 0;
  // Operand 4 is named before that set exists. U takes number 2 and L number 3, so B has to be
  // made next to become number 4, which the ASSERT below confirms.
  const SetSpec s = formed("U", 10, 'u', 'U', a, 4, u);
  const int later = set("L", {"x", "y", "z"});
  const int b = set("B", {"c"});
  ASSERT_EQ(b, 4);
  statement(s);
  open_statements();
  kv::Status st;
  run_set(u, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  // Before the statement, a and b hold places 1 and 2, x to z hold 3 to 5, and c holds 6. U is set
  // 2, so its three names go in at 3; L moves up to 6 and B to 9. B is also an operand, so c must
  // be read correctly despite the move.
  EXPECT_EQ(sets().ELAD(u), 3);
  EXPECT_EQ(elements(u), (Names{"a", "b", "c"}));
  EXPECT_EQ(sets().ELAD(later), 6);
  EXPECT_EQ(elements(later), (Names{"x", "y", "z"}));
  EXPECT_EQ(elements(b), (Names{"c"}));
  EXPECT_EQ(run().mod<kv::QGPROGM>().TPSTEL, 9);
}

TEST_F(Sets, StoreOutOfOrderIsAnInternalError) {
  const int a = set("A", {"a"});
  const int b = set("B", {"b"});
  sets().ELAD(b) = 3;  // a gap after A
  int n = 0;
  statement(formed("U", 10, 'u', 'U', a, a, n));
  open_statements();
  kv::Status st;
  run_set(n, st);
  EXPECT_EQ(st.trim(), "E-ELAD,SSZ,STELST not consistent");
  // A holds one name at place 1, so set 2 should start at 1 + 1 = 2. The message prints the
  // expected place as a real number.
  EXPECT_NE(take().find("  %% For set number 2, ELAD is 3 but it should be 2.0000000."),
            std::string::npos);
}

TEST_F(Sets, RecordFaultsAreInternalErrors) {
  const int a = set("A", {"a"});
  int n = 0;
  SetSpec s = formed("U", 10, 'u', 'U', a, a, n);
  // The record now says 9, while pending() put 10 into SZUB.
  s.szub0 = 9;
  statement(s);
  open_statements();
  kv::Status st;
  run_set(n, st);
  EXPECT_EQ(st.trim(), "E-SZUB0 problem");
  EXPECT_NE(take().find(" SZUB0=9, SZUB(SETNO)=10\n"), std::string::npos);
  // An unknown size rule.
  SetSpec t = formed("V", 10, ' ', 'x', a, a, n);
  t.szst = 'q';
  statement(t);
  open_statements();
  kv::Status s2;
  run_set(n, s2);
  EXPECT_EQ(s2.trim(), "E-Unexpected TYPE, SZST and/or ELST");
}

TEST_F(Sets, SizeFromACoefficient) {
  const int k = coef("NREG", 'i', {});
  // The recorded maximum is 2. A coefficient value of 4 is taken all the same and raises SZUB to
  // 4, while -1 is refused as a size.
  for (int v : {4, -1}) {
    ivalues(k) = {v};
    const int s = pending("R", 2, 'n', 'u');
    SetSpec r;
    r.setno = s;
    r.name = "R";
    r.szub0 = 2;
    r.szst = 'c';
    // Blank, because this set gets a size but no element names.
    r.elst = ' ';
    r.szcn = k;
    statement(r);
    open_statements();
    kv::Status st;
    run_set(s, st);
    if (v > 0) {
      EXPECT_TRUE(st.blank()) << st.trim();
      EXPECT_EQ(sets().SSZ(s), 4);  // the size waiver: not limited by the recorded maximum
      EXPECT_EQ(sets().SZUB(s), 4);
    } else {
      EXPECT_EQ(st.trim(), "E-Unexpected set size");
    }
    take();
  }
}

TEST_F(Sets, ConditionSetFromItsMarks) {
  const int a = set("A", {"a", "b", "c", "d"});
  auto& t = sets();
  t.NUMSS = 1;
  kv::Status st;
  kv::ALLSSM(run(), 'd', 4, st);
  // The marks of the one condition set start at place 1 of SSMP, with one mark for each element of
  // A.
  t.SSMPST(1) = 1;
  auto& mp = run().mod<kv::RVINC6>().SSMP;
  for (int i = 1; i <= 4; ++i) mp(i) = i % 2;  // 1, 0, 1, 0
  int n = 0;
  SetSpec s = formed("C", 4, ' ', 'F', a, 1, n);
  s.iscomp = 1;
  statement(s);
  open_statements();
  run_set(n, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  EXPECT_EQ(elements(n), (Names{"a", "c"}));
  // The marks 1, 0, 1, 0 have been overwritten by the places of the chosen elements, 1 and 3,
  // packed to the front with zeros after them. Code that runs later must read SSMP as places, not
  // marks; TPSSMP counts the two in use.
  EXPECT_EQ((std::vector<int>{mp(1), mp(2), mp(3), mp(4)}), (std::vector<int>{1, 3, 0, 0}));
  EXPECT_EQ(run().mod<kv::QGPASS>().TPSSMP, 2);
}

TEST_F(Sets, ProductNames) {
  // A product name is both names joined by "_" within 12 characters. agriculture_usa is too long,
  // so the first part becomes the set's initial, the element number and as many letters as fit:
  // beside usa there is room for 12 - 1 - 3 = 8, giving C1agricu, and eu uses the same short form.
  // If both sides are long, both are shortened. c1xyz already starts with its own C1, so the
  // prefix is not doubled.
  struct {
    const char* n1;
    Names a;
    const char* n2;
    Names b;
    Names want;
  } cases[] = {
      {"COM",
       {"agriculture", "manufactures"},
       "REG",
       {"usa", "eu"},
       {"C1agricu_usa", "C2manufa_usa", "C1agricu_eu", "C2manufa_eu"}},
      {"A", {"abcde"}, "B", {"fghijk"}, {"abcde_fghijk"}},
      {"COM", {"agriculture"}, "REG", {"northamerica"}, {"C1agri_R1nor"}},
      {"COM", {"c1xyz", "manufactures"}, "REG", {"usa"}, {"C1xyz_usa", "C2manufa_usa"}},
      {"A", {}, "B", {"x"}, {}},
  };
  for (const auto& c : cases) {
    reset();
    const int a = set(c.n1, c.a);
    const int b = set(c.n2, c.b);
    // P is made with blank names, as many as are expected, so that its places in the element store
    // exist before QGELPR fills them.
    const int p = set("P", Names(c.want.size(), ""));
    bool ok = false;
    kv::FixedStr<12> x, y;
    int i = 0, j = 0;
    kv::Status st;
    // Unit 0 makes QGELPR work on the names in memory; a later test passes the unit of a file
    // instead.
    kv::QGELPR(run(), 0, sets().STNM(a), sets().STNM(b), sets().ELAD(a), sets().ELAD(b),
               sets().ELAD(p), sets().SSZ(a), sets().SSZ(b), ok, x, y, i, j, st);
    EXPECT_TRUE(ok);
    EXPECT_EQ(elements(p), c.want);
  }
}

TEST_F(Sets, ProductNameClash) {
  // "x_y" with "z" and "x" with "y_z" both join to x_y_z, at places 1 and 4. The clash is reported
  // for the later pair, and all four names are in the store even though the statement fails.
  const int a = set("A", {"x_y", "x"});
  const int b = set("B", {"z", "y_z"});
  int n = 0;
  statement(formed("P", 4, 'p', 'p', a, b, n));
  open_statements();
  kv::Status st;
  run_set(n, st);
  EXPECT_EQ(st.trim(), "E-Product not set up");
  EXPECT_EQ(elements(n), (Names{"x_y_z", "x_z", "x_y_y_z", "x_y_z"}));
  const std::string out = take();
  EXPECT_NE(out.find("  Unable to allocate names for elements of Set product.\n"
                     "  [Problem occurs with element \"x\" (number 2) of first\n"
                     "    set, and element \"y_z\" (number 2) of second set.]\n"),
            std::string::npos)
      << out;
}

TEST_F(Sets, RankedSetsKeepTheOrderOfTies) {
  // "u" puts the smallest value first and "d" is its exact reverse, ties included: a and b with
  // equal values come out as a, b going up and as b, a going down.
  struct {
    Names names;
    std::vector<float> values;
    const char* dir;
    Names want;
  } cases[] = {
      {{"a", "b", "c"}, {3, 1, 2}, "u", {"b", "c", "a"}},
      {{"a", "b", "c"}, {3, 1, 2}, "d", {"a", "c", "b"}},
      {{"a", "b"}, {1, 1}, "u", {"a", "b"}},
      {{"a", "b"}, {1, 1}, "d", {"b", "a"}},
      {{}, {}, "u", {}},
  };
  for (const auto& c : cases) {
    reset();
    const int s = set("S", c.names);
    const int v = coef("V", 'r', {s});
    rvalues(v) = c.values;
    int n = 0;
    // A ranked set has no operands, so op1 and op2 are 0; its source set, ranking coefficient and
    // direction go into isin, iein and istem.
    SetSpec r = formed("R", 5, 'r', 'R', 0, 0, n);
    r.isin = s;
    r.iein = v;
    r.istem = c.dir;
    statement(r);
    open_statements();
    kv::Status st;
    run_set(n, st);
    ASSERT_TRUE(st.blank()) << st.trim() << take();
    EXPECT_EQ(elements(n), c.want);
  }
  // Direction and value source must be known.
  const int s = set("S2", {"a"});
  const int v = coef("V2", 'r', {s});
  // The direction "x" is wrong in both rounds, but with iein 0 the status is about the value
  // source, so that is checked before the direction.
  for (int iein : {v, 0}) {
    int n = 0;
    SetSpec r = formed("R", 5, 'r', 'R', 0, 0, n);
    r.isin = s;
    r.iein = iein;
    r.istem = "x";
    statement(r);
    open_statements();
    kv::Status st;
    run_set(n, st);
    EXPECT_EQ(st.str().substr(0, 46), iein == 0 ? "E-Unexpected IEIN value for ranked set        "
                                                : "E-Unexpected ISTEM value for Set Ranked:x     ");
  }
}

TEST_F(Sets, NamesReadFromAFile) {
  // With strict set, a name must begin with a letter and may not hold a space or a hyphen, while
  // digits, "_" and "@" pass after the first letter. With strict off those names are accepted, but
  // a blank name or two names that differ only in case are still refused.
  struct {
    Names names;
    bool strict;
    const char* status;
    const char* line;
  } cases[] = {
      {{"HOUSEHOLDS", "govt", "inv_1", "x@2"}, true, "", ""},
      {{"1st"},
       true,
       "E-Illegal element name (QORDA style)",
       " Element number 1 \"1st\" does not begin with a letter."},
      {{"ok", "a b"},
       true,
       "E-Illegal element name (QORDA style)",
       " Element number 2 \"a b\" has a space in its name."},
      {{"a-b"},
       true,
       "E-Illegal element name (QORDA style)",
       " Element number 1 \"a-b\" contains character \"-\"."},
      {{"1st", "a b", "a-b"}, false, "", ""},
      {{"x", ""}, false, "E-One name blank", "  Element name number 2 is all blanks."},
      {{"Food", "FOOD"},
       false,
       "E-Duplicate names",
       "  Element numbers 1 and 2 are the same 'Food' (ignoring case)."},
  };
  for (const auto& c : cases) {
    reset();
    names_file(c.names);
    int s = 0;
    statement(from_file("H", 10, 'e', s));
    open_statements();
    kv::Status st;
    run_set(s, st, c.strict);
    EXPECT_EQ(st.trim(), c.status);
    const std::string out = take();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    if (*c.status == 0) {
      EXPECT_EQ(elements(s), c.names);
    } else if (std::string(c.status).find("Illegal") != std::string::npos) {
      // The advice on the flexible style goes with the names that strict reading refuses.
      EXPECT_NE(out.find("  If you wish to use this element name, add the statement\n"
                         "    \"set elements read style = flexible ;\"\n"
                         "  to your Command file (see section 4.6.9 of KVD-2).\n"),
                std::string::npos)
          << out;
    }
  }
}

TEST_F(Sets, NamesFromAFileAgainstAFixedSize) {
  names_file({"a", "b", "c", "d"});
  int s = 0;
  statement(from_file("H", 3, 'f', s));
  open_statements();
  kv::Status st;
  run_set(s, st);
  EXPECT_EQ(st.trim(), "E-Unexpected number of names");
  EXPECT_NE(take().find("  At header 'NAME' expected 3 names but found 4."), std::string::npos);
}

TEST_F(Sets, ShortNamesAreBlankFilledAndTheFileStaysOpen) {
  // The names are written 8 characters wide, while the element store holds 12 for each, so four
  // blanks must follow each name.
  names_file({"abcdefgh", "ijklmnop"}, 8);
  int s1 = 0, s2 = 0;
  statement(from_file("H1", 2, 'f', s1));
  statement(from_file("H2", 2, 'e', s2));
  open_statements();
  kv::Status st;
  run_set(s1, st);
  // Nothing rewinds the unit between the two statements, so the second has to find header NAME
  // again from wherever the first left the file.
  run_set(s2, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  EXPECT_EQ(names().STEL(sets().ELAD(s1)).str(), "abcdefgh    ");
  EXPECT_EQ(elements(s2), (Names{"abcdefgh", "ijklmnop"}));
  EXPECT_EQ(lfnord, 1);
}

TEST_F(Sets, AnotherFileIsOpenedOnceForConsecutiveStatements) {
  names_file({"a", "b"});
  // names_file() leaves its file open on the read unit. Closing it, and setting lfnord to 0 below,
  // makes QGST open the file itself by its entry in the file table.
  kv::fl_close(run(), kData);
  kv::Status st;
  kv::ALLFL(run(), 2, st);
  sets().AFN(1, 1) = path("names.har");
  sets().AFS(1, 1) = 'n';
  kv::KVSEFO(run(), true, st);
  lfnord = 0;
  int s1 = 0, s2 = 0;
  statement(from_file("H1", 2, 'e', s1));
  statement(from_file("H2", 2, 'e', s2));
  open_statements();
  run_set(s1, st);
  run_set(s2, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  // QGST writes the number of the logical file it opened back to lfnord, and the second statement
  // needs that value to see that its file is already open.
  EXPECT_EQ(lfnord, 1);
  EXPECT_EQ(elements(s2), (Names{"a", "b"}));
  const std::string out = take();
  size_t n = 0;
  for (size_t at = out.find("Opened existing file"); at != std::string::npos;
       at = out.find("Opened existing file", at + 1)) {
    ++n;
  }
  EXPECT_EQ(n, 1u) << out;
}

TEST_F(Sets, SizeThatTheModelFixes) {
  const int reg = set("REG", {"usa", "eu", "row"});
  kv::Status st;
  // The size matches, so nothing is reported. In the failing call below, the routine name passed
  // in is the one that the printed trace shows.
  kv::check_fixed_set_size(run(), reg, 3, "SSAL1C", st);
  EXPECT_TRUE(st.blank());
  kv::check_fixed_set_size(run(), reg, 20, "SSAL1C", st);
  EXPECT_EQ(st.trim(), "E-Set size not the size the model fixes");
  EXPECT_EQ(take(),
            "  \n  %% Set 'REG' has size 3,\n     but this model fixes its size at 20.\n  \n"
            "   (ERROR RETURN FROM ROUTINE: SSAL1C)\n"
            "   (E-Set size not the size the model fixes)\n");
}

// A new direct-access file of 12-character records on unit, holding the
// names from record 1; the status of their writes.
kv::Status name_records(kv::Run& run, int unit, const std::string& path, const Names& in) {
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::New;
  how.form = kv::FlForm::Unformatted;
  how.access = kv::FlAccess::Direct;
  // Each record holds one name, so this length must match the FixedStr<12> that is written.
  how.recl = 12;
  kv::Status st;
  if (kv::fl_open(run, unit, path, how) != 0) st.set("E-Not opened");
  // Names count from 0 and records from 1. The loop stops at the first failed write, whose status
  // goes back to the caller.
  for (size_t r = 0; r < in.size() && !st.error(); ++r)
    kv::QBPTRC(run, unit, static_cast<int>(r) + 1, kv::FixedStr<12>(in[r]), st);
  return st;
}

TEST_F(Sets, ProductNamesOnATokenFile) {
  constexpr int kTok = 88;
  kv::Status st = name_records(run(), kTok, path("tokens"), {"x_y", "x", "z", "y_z"});
  ASSERT_TRUE(st.blank()) << st.trim();
  bool ok = true;
  kv::FixedStr<12> a, b;
  int i = 0, j = 0;
  // Records 1 and 2 hold the first set and 3 and 4 the second; the product goes to 5 to 8, past
  // the end of what was written. The names clash as in ProductNameClash, but here the clash comes
  // back through ok, with b holding the second name of the pair, while the status stays blank.
  kv::QGELPR(run(), kTok, "A", "B", 1, 3, 5, 2, 2, ok, a, b, i, j, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::string(b.trim()), "y_z");
  Names out;
  for (int r = 5; r <= 8; ++r) {
    kv::FixedStr<12> nm;
    kv::QBGTRC(run(), kTok, r, nm, st);
    out.emplace_back(nm.trim());
  }
  EXPECT_EQ(out, (Names{"x_y_z", "x_z", "x_y_y_z", "x_y_z"}));
  kv::fl_close(run(), kTok);
}

// Look-ups among records of the element file find what the records hold
// now: a record written since the last look-up of its range is seen.
TEST_F(Sets, ElementFileLookUpsSeeEachWrite) {
  constexpr int kEl = 89;
  kv::Status st = name_records(run(), kEl, path("elements"), {"agr", "mfg", "svc", "Mfg"});
  ASSERT_TRUE(st.blank()) << st.trim();
  // The range is given as a first record and a count, and the answer is a record number in the
  // file, not a place in the range. Case is ignored and the first match wins, so "MFG" gives 2,
  // while records 3 and 4 alone give 4. 0 means not found.
  EXPECT_EQ(kv::element_file_place(run(), kEl, "MFG", 1, 4, st), 2);
  EXPECT_EQ(kv::element_file_place(run(), kEl, "mfg", 3, 2, st), 4);
  EXPECT_EQ(kv::element_file_place(run(), kEl, "oil", 1, 4, st), 0);
  // Record 2 written: the range holding it is read again.
  kv::element_file_written(run(), kEl, 2, 1);
  kv::QBPTRC(run(), kEl, 2, kv::FixedStr<12>("oil"), st);
  EXPECT_EQ(kv::element_file_place(run(), kEl, "oil", 1, 4, st), 2);
  // Record 2 no longer holds mfg, so the same look-up now moves on to "Mfg" in record 4.
  EXPECT_EQ(kv::element_file_place(run(), kEl, "MFG", 1, 4, st), 4);
  EXPECT_EQ(kv::element_file_place(run(), kEl, "mfg", 3, 2, st), 4);
  kv::element_file_gone(run(), kEl);
  EXPECT_TRUE(st.blank()) << st.trim();
  kv::fl_close(run(), kEl);
}

TEST_F(Sets, ExtraStatementTakesItsNumberAndValuesFromTheMemory) {
  const int k = coef("NT", 'i', {});
  auto& c = coefs();
  kv::Status st;
  kv::ALLCSPOS(run(), 20, st);
  kv::ALLICM(run(), 'd', 5, st);
  c.CSPOS(k) = 4;
  // CSPOS sends the look-up to place 4 of ICMEM, which holds 2. The range then runs from 0 to 0 +
  // 2, giving y[0] to y[2].
  run().mod<kv::RVINC4>().ICMEM(4) = 2;  // the coefficient's value where the memory holds it
  int s = 0;
  SetSpec r = intertemporal("TIME", 3, ' ', "y", s);
  r.iecn = k;
  statement(r);
  recs.erase(recs.begin());  // an extra statement's tag record is read by its caller
  open_statements();
  // Starts at 0 so that the check below proves that QGST took the set number from the record.
  int n = 0;
  kv::QGST(run(), "rv", kStmt, n, kData, lfnord, 1, false, true, st);
  ASSERT_TRUE(st.blank()) << st.trim() << take();
  EXPECT_EQ(n, s);
  EXPECT_EQ(elements(s), (Names{"y[0]", "y[1]", "y[2]"}));
}

}  // namespace
