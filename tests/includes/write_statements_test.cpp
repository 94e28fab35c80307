// WRITE statements to header-array files: appended arrays with their set
// and element information, default long names, parts over subsets,
// integer coefficients of three arguments and mappings written as names.
#include <functional>

#include "executor_fixture.hpp"

namespace {

using exectest::Executor;
using exectest::kWriteUnit;
using exectest::Rec;

// What a header of the written file holds.
struct Found {
  kv::FixedStr<2> type;
  // Seven extents, the capacity passed to GRVADE. Each starts at 1, the neutral extent for a
  // dimension that the array does not have.
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::FixedStr<70> longname;
  std::vector<float> values;
  kv::HaSetInfo si;
  // Element names of the sets, one set after the other in argument order.
  std::vector<kv::FixedStr<12>> names;
};

// Fills the coefficients with values that tell their own position, opens out.har on the write unit
// and reads back what the statements wrote. A test queues its statements, runs one with each
// next(), then reopens the file through a helper before looking into it.
class Writes : public Executor {
 protected:
  void SetUp() override {
    Executor::SetUp();
    auto& v = real(1);
    // With the first index fastest, V(COM,REG) holds 1, 2, 3 for the first region and 4, 5, 6 for
    // the second, so a wrong order or a wrong part shows in the values.
    for (int64_t k = 0; k < v.size(); ++k) v.flat(k) = 1.0f + static_cast<float>(k);
    auto& n = integer(3);
    // N gets 10 to 21, which keeps its values apart from those of V.
    for (int64_t k = 0; k < n.size(); ++k) n.flat(k) = static_cast<int32_t>(10 + k);
    // The numbers are positions in REG, where usa is 1 and eu is 2.
    integer(4).vec() = {2, 1, 2};  // food -> eu, mfg -> usa, svc -> eu
    open_new(kWriteUnit, "out.har");
  }
  // Closes the written file and reads the real array at header.
  Found real_at(const char* header) {
    // The file is closed and reopened on each call, so this helper can be used several times in a
    // test, but after the last WRITE.
    reopen_written();
    Found f;
    int64_t count = 0;
    // Supplies the number of values in the array; GRVADE below gets a buffer of a set size, and
    // count tells how much of it is data.
    kv::HAHMD1(run, kWriteUnit, header, count, st);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns a Found.
    EXPECT_FALSE(st.error()) << out.str();
    // Sizes from the array itself: read it into a vector.
    f.values.assign(64, 0.0f);
    f.names.assign(16, kv::FixedStr<12>());
    // The capacities 64 and 16 repeat the sizes assigned above. The real store is a bare pointer
    // with a length, so a larger test array needs both places raised together.
    kv::GRVADE(run, kWriteUnit, header, kv::RealStore{f.values.data(), 64, "test", 1}, f.sizes, 7,
               f.longname, 1, f.si, 7, kv::NameStore{kv::Strs(f.names), 16, "test"}, 0, st);
    EXPECT_FALSE(st.error()) << out.str();
    // Cuts off the unused tail so that tests can compare the whole vector: V keeps 6 of the 64
    // entries.
    f.values.resize(static_cast<size_t>(count));
    return f;
  }
  void reopen_written() {
    kv::fl_close(run, kWriteUnit);
    open_old(kWriteUnit, "out.har");
  }
  // Does not reopen the file, so the caller runs reopen_written() first. DefaultLongNames does
  // that once and then asks for five headers.
  kv::FixedStr<70> long_name_at(const char* header) {
    bool found = false;
    // The search leaves the unit at the header, and RDR2HA, which is given no header name, reads
    // on from there. The two calls cannot change places.
    kv::PS4BFS(run, kWriteUnit, header, found, st);
    EXPECT_TRUE(found) << header;
    kv::FixedStr<2> type;
    kv::FixedStr<4> storage;
    int ndim = 0, sizes[7];
    kv::FixedStr<70> ln;
    kv::RDR2HA(run, kWriteUnit, type, storage, 7, ndim, sizes, ln, st);
    EXPECT_FALSE(st.error()) << out.str();
    return ln;
  }
};

TEST_F(Writes, WholeCoefficientWithSetsAndElements) {
  statements({{.kind = "wr",
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .header = "WV  ",
               .csname = "V",
               .longname = "Written values"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  const Found f = real_at("WV  ");
  EXPECT_EQ(f.longname.trim(), "Written values");
  EXPECT_EQ(f.sizes[0], 3);
  EXPECT_EQ(f.sizes[1], 2);
  EXPECT_EQ(f.values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.si.coeff.trim(), "V");
  EXPECT_EQ(f.si.sets[0].trim(), "COM");
  EXPECT_EQ(f.si.sets[1].trim(), "REG");
  EXPECT_EQ(f.names[0].trim(), "food");
  // food, mfg and svc take 0 to 2, so index 3 is the first element of REG.
  EXPECT_EQ(f.names[3].trim(), "usa");
}

// Both statements write to one open file. The second array must land after the first and not
// replace it, so the listing shows both in the order written.
TEST_F(Writes, ConsecutiveWritesAppend) {
  statements({{.kind = "wr",
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .header = "AAAA",
               .csname = "V",
               .longname = "first"},
              {.kind = "wr",
               .ignum = 2,
               .csno = 2,
               .argset = {1},
               .flno = 2,
               .header = "BBBB",
               .csname = "P",
               .longname = "second"}});
  next();
  next();
  ASSERT_FALSE(st.error()) << out.str();
  reopen_written();
  std::vector<kv::FixedStr<4>> list(10);
  int count = 0;
  kv::LSTHD2(run, kWriteUnit, false, 10, "MMHEAD", list.data(), count, st);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0].str(), "AAAA");
  EXPECT_EQ(list[1].str(), "BBBB");
}

// How a long name is found when the statement gives none: L1 takes that of the matching READ, L2
// falls back on the coefficient's label, and L4 and L5 are built from the name and its elements.
// L3 asks for a blank one.
TEST_F(Writes, DefaultLongNames) {
  // Action 1 reads V(COM,REG) from header-array file 1; its long name was
  // "Base values".
  auto& m1 = run.mod<kv::RVINC1>();
  auto& m5 = run.mod<kv::RVINC5>();
  // Action 1 is made a READ by hand in the tables. The writes have ignum 2, which puts them after
  // it.
  m5.IGTP(1) = "rd";
  m1.RDFLN(1) = 1;
  m1.RDINIT(1) = 'y';
  m1.RDCSN(1) = 1;
  // Sets 1 and 2 are the same pair as the argset of L1, which makes this a READ of the same part.
  m1.RDARG(1, 1) = 1;
  m1.RDARG(1, 2) = 2;
  m1.RDLNM(1) = "Base values";
  statements({
      // After the READ of the same part: its long name.
      {.kind = "wr",
       .ignum = 2,
       .csno = 1,
       .argset = {1, 2},
       .flno = 2,
       .header = "L1  ",
       .csname = "V"},
      // The same after the READ's long name is blank: the label.
      {.kind = "wr",
       .ignum = 2,
       .csno = 1,
       .argset = {1, 2},
       .flno = 2,
       .header = "L2  ",
       .csname = "V",
       .readno = 0},
      // The marker: a blank long name.
      {.kind = "wr",
       .ignum = 2,
       .csno = 2,
       .argset = {1},
       .flno = 2,
       .header = "L3  ",
       .csname = "P",
       .longname = " % Blank long name % "},
      // No READ and no label: the name and the element tuple.
      {.kind = "wr",
       .ignum = 2,
       .actp = 'c',
       .csno = 2,
       .argset = {1},
       .flno = 2,
       .header = "L4  ",
       .csname = "P",
       .ieint = {3}},
      {.kind = "wr",
       .ignum = 2,
       .actp = 'c',
       .csno = 1,
       .argset = {1, 2},
       .flno = 2,
       .header = "L5  ",
       .csname = "V",
       .ieint = {0, 2}},
  });
  // L1 runs while the READ still has its long name. The blanking has to come between it and the
  // other four.
  next();
  m1.RDLNM(1).blank();  // a matching READ without a long name is passed over
  for (int k = 0; k < 4; ++k) next();
  ASSERT_FALSE(st.error()) << out.str();
  reopen_written();
  EXPECT_EQ(long_name_at("L1  ").trim(), "Base values");
  EXPECT_EQ(long_name_at("L2  ").trim(), "Values by region");
  EXPECT_EQ(long_name_at("L3  ").trim(), "");
  // The 3 in ieint picks the third element of COM; P has no label to add.
  EXPECT_EQ(long_name_at("L4  ").trim(), "P(\"svc\")");
  // The 0 in ieint leaves the first argument free, so its set name is shown; the 2 picks eu. The
  // label follows the tuple.
  EXPECT_EQ(long_name_at("L5  ").trim(), "V(COM:\"eu\") Values by region");
}

// SUB, set number 3, takes the place of COM in the first argument. It holds food and svc,
// positions 1 and 3 of COM.
TEST_F(Writes, PartOverASubsetWritesTheProductOfItsExtents) {
  statements({{.kind = "wr",
               .actp = 'S',
               .csno = 1,
               .argset = {1, 2},
               .flno = 2,
               .header = "VSUB",
               .csname = "V",
               .argsub = {3, 2},
               .nssmap = {1, 0},
               .mpsk = {1},
               .longname = "part"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  const Found f = real_at("VSUB");
  // The extents are those of the subset, 2 by 2. Leaving out mfg drops the values 2 and 5 from the
  // six of V.
  EXPECT_EQ(f.sizes[0], 2);
  EXPECT_EQ(f.sizes[1], 2);
  // food and svc of each region, first index fastest.
  EXPECT_EQ(f.values, (std::vector<float>{1, 3, 4, 6}));
  // The set recorded is SUB and not COM, so svc moves from third to second place among the names.
  EXPECT_EQ(f.si.sets[0].trim(), "SUB");
  EXPECT_EQ(f.names[1].trim(), "svc");
}

// A full write of the integer N is turned into reals with a note on the terminal, while a write of
// a part of it ends in a status.
TEST_F(Writes, IntegerOfThreeArgumentsAsReals) {
  statements({{.kind = "wr",
               .csno = 3,
               .argset = {1, 2, 2},
               .flno = 2,
               .header = "NINT",
               .cstp = 'i',
               .csname = "N",
               .longname = "counts"},
              {.kind = "wr",
               .actp = 'c',
               .csno = 3,
               .argset = {1, 2, 2},
               .flno = 2,
               .header = "NPRT",
               .cstp = 'i',
               .csname = "N",
               .ieint = {0, 1, 0}}});
  EXPECT_EQ(next(), "  !  [Writing values of this integer coefficient as real numbers.]\n");
  ASSERT_FALSE(st.error()) << out.str();
  // Written with one argument fixed: refused.
  next();
  EXPECT_EQ(st.trim(), "E-Only simple write of int coeff of dim 3 plus allowed");
  // The refusal was expected. real_at checks this same status, so it has to be cleared first.
  st.clear();
  const Found f = real_at("NINT");
  EXPECT_EQ(f.sizes[2], 2);
  // 3 x 2 x 2 values. ASSERT stops the test here if there are fewer, before index 11 is used.
  ASSERT_EQ(f.values.size(), 12u);
  EXPECT_EQ(f.values[0], 10.0f);
  EXPECT_EQ(f.values[11], 21.0f);
  EXPECT_EQ(f.longname.trim(), "counts");
}

// One mapping written two ways: 'c' gives the names of the elements mapped to, 'i' their positions
// in REG. With no long name in the statement, the file gets one made from the mapping, its domain
// and its range.
TEST_F(Writes, MappingAsNamesAndAsIntegers) {
  statements({{.kind = "wm",
               .wmkind = 'c',
               .mpcsno = 4,
               .mpname = "COM2REG",
               .mpdom = 1,
               .mprng = 2,
               .csno = 4,
               .argset = {1},
               .flno = 2,
               .header = "MAPN",
               .cstp = 'i',
               .csname = "M"},
              {.kind = "wm",
               .ignum = 2,
               .wmkind = 'i',
               .mpcsno = 4,
               .mpname = "COM2REG",
               .mpdom = 1,
               .mprng = 2,
               .csno = 4,
               .argset = {1},
               .flno = 2,
               .header = "MAPI",
               .cstp = 'i',
               .csname = "M"}});
  next();
  // Looked at before the next statement runs, as that one has ignum 2.
  EXPECT_TRUE(call.ISWR);
  EXPECT_EQ(call.WRIGNO, 1);
  next();
  ASSERT_FALSE(st.error()) << out.str();
  reopen_written();
  std::vector<kv::FixedStr<12>> names(3);
  int n = 0, len = 0;
  kv::FixedStr<70> ln;
  kv::GETCVN(run, kWriteUnit, "MAPN", kv::Strs(names), 3, 1, n, len, ln, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(n, 3);
  // The values 2, 1, 2 become eu, usa, eu.
  EXPECT_EQ(names[0].trim(), "eu");
  EXPECT_EQ(names[1].trim(), "usa");
  EXPECT_EQ(ln.trim(), "Mapping COM2REG from COM(3) to REG(2)");
  std::vector<int32_t> iv(3);
  int rows = 0, cols = 0;
  kv::GETIVN(run, kWriteUnit, "MAPI", iv.data(), 3, 1, rows, cols, ln, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(iv, (std::vector<int32_t>{2, 1, 2}));
}

TEST_F(Writes, OnlyOnTheFirstPassAndToTheTerminalElsewhere) {
  // A WRITE to a file does nothing on the preliminary pass and on a later
  // subinterval; the file stays as it was.
  statements(
      {{.kind = "wr", .csno = 1, .argset = {1, 2}, .flno = 2, .header = "WV  ", .csname = "V"},
       {.kind = "wr", .csno = 1, .argset = {1, 2}, .flno = 2, .header = "WV  ", .csname = "V"}});
  preliminary(true);
  next();
  preliminary(false);
  call.SUBNO2 = 2;
  next();
  ASSERT_FALSE(st.error()) << out.str();
  reopen_written();
  // Starts at 5, so the 0 expected below must come from the listing itself.
  int count = 5;
  std::vector<kv::FixedStr<4>> list(4);
  kv::LSTHD2(run, kWriteUnit, false, 4, "MMHEAD", list.data(), count, st);
  EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// A name of 13 letters is cut to its first ten and two dots, 12 characters in all; a name of 12
// letters stays whole.
TEST_F(Writes, LongCoefficientNamesAreShortenedOnTheFile) {
  statements({{.kind = "wr",
               .csno = 2,
               .argset = {1},
               .flno = 2,
               .header = "LONG",
               .csname = "ABCDEFGHIJKLM",
               .longname = "x"},
              {.kind = "wr",
               .csno = 2,
               .argset = {1},
               .flno = 2,
               .header = "TWLV",
               .csname = "ABCDEFGHIJKL",
               .longname = "x"}});
  next();
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(real_at("LONG").si.coeff.str(), "ABCDEFGHIJ..");
  EXPECT_EQ(real_at("TWLV").si.coeff.str(), "ABCDEFGHIJKL");
}

}  // namespace

namespace {

// REG has two elements, so the 5 has no name to write. The message counts positions from 1, which
// makes mfg position 2.
TEST_F(Writes, MappingValueOutsideItsRangeIsRefused) {
  integer(4).vec() = {2, 5, 1};
  statements({{.kind = "wm",
               .wmkind = 'c',
               .mpcsno = 4,
               .mpname = "COM2REG",
               .mpdom = 1,
               .mprng = 2,
               .csno = 4,
               .argset = {1},
               .flno = 2,
               .header = "MAPN",
               .cstp = 'i',
               .csname = "M"}});
  const std::string t = next();
  EXPECT_EQ(st.trim(), "E-Mapping value out of range");
  EXPECT_NE(t.find("Mapping value 5 at position 2 is not an element of its range."),
            std::string::npos)
      << t;
}

}  // namespace
