// Projection mappings, the range and onto checks of mappings, and the
// set-mapping value store.
#include "includes/set_mappings.hpp"

#include <gtest/gtest.h>

#include "model_fixture.hpp"

namespace {

// Runs the mapping routines on a small model built by the base fixture. For a projection, a test
// writes the statement with projection(), calls open_statements(), and QGPMP then reads the
// records from kStmt and fills the coefficient's integer values. The onto and range checks hand
// plain arrays to QGCHMR, and the value store is filled through SSRSMV. Printed text gathers until
// take() returns it, so a test that runs several cases must call take() to keep earlier output out
// of a later comparison.
class Mappings : public modeltest::Model {
 protected:
  // P = A x B with A = {a1, a2, a3}, B = {b1, b2}; MAP(P) integer.
  void SetUp() override {
    Model::SetUp();
    a = set("A", {"a1", "a2", "a3"});
    b = set("B", {"b1", "b2"});
    // The first factor varies fastest, so element k, counted from 1, has place (k-1) mod 3 + 1 in
    // A and (k-1) / 3 + 1 in B. Element 5, a2_b2, gives 2 and 2.
    p = set("P", {"a1_b1", "a2_b1", "a3_b1", "a1_b2", "a2_b2", "a3_b2"});
    map = coef("MAP", 'i', {p});
  }
  // After the tag come five integers in one record, in the order coefficient, product set, first
  // factor, second factor, component. The component has to be one of the two factors unless a
  // refusal is wanted.
  void projection(int cs, int prod, int f1, int f2, int comp, const char* kind = "pm") {
    tag(kind);
    auto& r = record();
    for (int v : {cs, prod, f1, f2, comp}) r.int4(v);
  }
  int a = 0, b = 0, p = 0, map = 0;
};

TEST_F(Mappings, ProjectionOntoEitherFactor) {
  for (int which : {1, 2}) {
    projection(map, p, a, b, which == 1 ? a : b);
    open_statements();
    kv::Status st;
    kv::QGPMP(run(), "qg", kStmt, false, st);
    ASSERT_TRUE(st.blank()) << st.trim() << take();
    const std::vector<int32_t> want = which == 1 ? std::vector<int32_t>{1, 2, 3, 1, 2, 3}
                                                 : std::vector<int32_t>{1, 1, 1, 2, 2, 2};
    EXPECT_EQ(ivalues(map), want);
    EXPECT_EQ(take(), which == 1 ? " Projection mapping from \"P\" to \"A\"\n"
                                 : " Projection mapping from \"P\" to \"B\"\n");
    EXPECT_TRUE(at_end());
  }
}

// E is empty, so the product has 0 x 2 = 0 elements and the size of PE agrees with its factors.
// The statement succeeds and stores nothing.
TEST_F(Mappings, EmptyFactorGivesNoValues) {
  const int e = set("E", {});
  const int pe = set("PE", {});
  const int m = coef("ME", 'i', {pe});
  projection(m, pe, e, b, e);
  open_statements();
  kv::Status st;
  kv::QGPMP(run(), "qg", kStmt, false, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(ivalues(m).empty());
}

TEST_F(Mappings, ProjectionRefusals) {
  // The last row repeats a factor just as the first row does, yet its status is about the kind, so
  // the kind is checked before the factors.
  struct {
    int f1, f2, comp;
    const char* kind;
    const char* status;
  } cases[] = {
      {a, a, a, "pm", "E-PRODS problem"},  // before the component check
      {a, b, p, "pm", "E-CODPOS problem"},
      {b, b, b, "rd", "E-Unexpected ACTP: rd"},
  };
  for (const auto& c : cases) {
    projection(map, p, c.f1, c.f2, c.comp, c.kind);
    open_statements();
    kv::Status st;
    kv::QGPMP(run(), "qg", kStmt, false, st);
    EXPECT_EQ(st.trim(), c.status);
    EXPECT_NE(take().find("A fatal error has occurred"), std::string::npos);
  }
  // A product whose size is not that of its factors.
  sets().SSZ(p) = 5;
  // P now claims 5 elements while its factors give 3 x 2 = 6.
  projection(map, p, a, b, a);
  open_statements();
  kv::Status st;
  kv::QGPMP(run(), "qg", kStmt, false, st);
  EXPECT_EQ(st.trim(), "E-Set map problem");
  // A real coefficient, and a number outside the table.
  const int r = coef("R", 'r', {p});
  for (int cs : {r, 99}) {
    take();
    // P still has size 5 here, but the status is about the coefficient, so the coefficient is
    // checked before the size.
    projection(cs, p, a, b, a);
    open_statements();
    kv::Status s2;
    kv::QGPMP(run(), "qg", kStmt, false, s2);
    EXPECT_EQ(s2.trim(), cs == r ? "E-Expect CSTP=i for projection map" : "E - csno out of range");
  }
}

TEST_F(Mappings, NotDueConsumesTheRecordsOnly) {
  // On this pass the statement is not due. QGPMP must still read past its records, or the next
  // statement would start in the middle of this one; MAP keeps its zeros and nothing is printed.
  pass(2);
  projection(map, p, a, b, a);
  tag("xx");
  open_statements();
  kv::Status st;
  kv::QGPMP(run(), "qg", kStmt, false, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(take(), "");
  EXPECT_EQ(ivalues(map), std::vector<int32_t>(6, 0));
  // The next record is the one after the statement.
  kv::FixedStr<2> kind;
  std::vector<unsigned char> buf;
  ASSERT_EQ(kv::rl_read(run(), kStmt, buf), 0);
  EXPECT_EQ(std::string(buf.begin() + 4, buf.end()), "xx");
}

TEST_F(Mappings, EndOfStatementFile) {
  // A tag with no data record behind it makes the read fail. The failure comes back as a status,
  // and the printed trace names the routine.
  tag("pm");
  open_statements();
  kv::Status st;
  kv::QGPMP(run(), "qg", kStmt, false, st);
  EXPECT_EQ(st.trim(), "E--END OF FILE DURING READ");
  EXPECT_NE(take().find("(ERROR RETURN FROM ROUTINE: QGPMP )"), std::string::npos);
}

TEST_F(Mappings, OntoCheckReportsElementsNotHit) {
  const int d = set("DCOM", {"x", "y", "z"});
  const int r = set("TRAD_COMM", {"food", "mfg", "svces"});
  // Values are places in the range set, counted from 1: x goes to food, y and z both go to mfg,
  // and nothing reaches place 3, svces.
  const int32_t v[] = {1, 2, 2};
  kv::Status st;
  kv::QGCHMR(run(), true, "COMDCOM", d, r, 3, v, 1, 'o', "DCOM", "TRAD_COMM", sets().ELAD(r) - 1,
             st);
  // The status holds the mapping name blank-filled to 12 characters, which is why six blanks stand
  // before "is".
  EXPECT_EQ(st.str().substr(0, 34), "E-Mapping COMDCOM      is not onto");
  EXPECT_EQ(take(),
            "  \n  %% Set mapping \"COMDCOM\" is not onto since nothing from\n"
            "   set \"DCOM\" maps onto element \"svces\" of set \"TRAD_COMM\".\n"
            "  \n   (ERROR RETURN FROM ROUTINE: QGCHMR)\n"
            "   (E-Mapping COMDCOM      is not onto)\n");
  kv::Status ok;
  // The same values pass with '?', since it is 'o' that asks for the onto test.
  kv::QGCHMR(run(), true, "COMDCOM", d, r, 3, v, 1, '?', "DCOM", "TRAD_COMM", 0, ok);
  EXPECT_TRUE(ok.blank());
  // A range set without names is reported by element number.
  const int u = sized("U", 3);
  kv::Status s3;
  kv::QGCHMR(run(), true, "M", d, u, 3, v, 1, 'o', "DCOM", "U", -1, s3);
  take();
  kv::Status s4;
  // With the first flag false the same mapping gives neither status nor text, though it still
  // misses element 3. The call after it, with true, reports the miss.
  kv::QGCHMR(run(), false, "M", d, u, 3, v, 1, 'o', "DCOM", "U", -1, s4);
  EXPECT_TRUE(s4.blank());
  EXPECT_EQ(take(), "");
  kv::QGCHMR(run(), true, "M", d, u, 3, v, 1, 'o', "DCOM", "U", -1, s4);
  EXPECT_NE(take().find("  %% Set mapping \"M\" is not onto since nothing from\n"
                        "   set \"DCOM\" maps onto element number 3 of set \"U\"."),
            std::string::npos);
}

TEST_F(Mappings, RangeCheckReportsEveryBadValue) {
  const int d = set("D", {"x", "y", "z"});
  const int r = set("R", {"p", "q", "s"});
  // 0 and 4 lie just outside the range 1 to 3, one on each side. Both are reported before the
  // routine gives up, and the onto test is not reached, although 'o' asks for it and places 1 and
  // 3 are not hit.
  const int32_t v[] = {0, 2, 4};
  kv::Status st;
  kv::QGCHMR(run(), true, "MAP", d, r, 3, v, 1, 'o', "D", "R", sets().ELAD(r) - 1, st);
  EXPECT_EQ(st.trim(), "E-Set mapping goes out of range");
  const std::string out = take();
  EXPECT_EQ(out.substr(0, out.find("  \n   (ERROR")),
            "  \n  %% The value 0 in position 1 of set mapping 'MAP'\n      is out of range.\n"
            "  (This value should be between 1 and 3.)\n"
            "  \n  %% The value 4 in position 3 of set mapping 'MAP'\n      is out of range.\n"
            "  (This value should be between 1 and 3.)\n");
  EXPECT_EQ(out.find("onto"), std::string::npos);
}

TEST_F(Mappings, ValueStoreKeepsStartsFromPassToPass) {
  const int d5 = set("D5", {"a", "b", "c", "d", "e"});
  const int d0 = set("D0", {});
  const int m5 = coef("M5", 'i', {d5});
  const int m0 = coef("M0", 'i', {d0});
  ivalues(m5) = {5, 4, 3, 2, 1};
  auto& sv = run().mod<kv::QGSMVL>();
  auto& starts = run().mod<kv::SMVLST0>().SMVLST;
  kv::Status st;
  kv::ALLSMV(run(), 'p', 3, st);  // too small: grows to exactly what is needed
  for (int again = 0; again < 2; ++again) {
    // The top goes back to 0 as for a new pass, and the second round must arrive at the same
    // starts without growing the store. M5 takes places 1 to 5; the empty M0 still gets a place of
    // its own, so its start and the top are both 6.
    sv.TPSMVL = 0;
    kv::SSRSMV(run(), m5, d5, st);
    kv::SSRSMV(run(), m0, d0, st);
    ASSERT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(starts(m5), 1);
    EXPECT_EQ(starts(m0), 6);
    EXPECT_EQ(sv.TPSMVL, 6);
    EXPECT_EQ(sv.DSMVAL, 6);
  }
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(sv.STMVAL(k), 6 - k);
}

}  // namespace
