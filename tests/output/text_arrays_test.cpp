// Real and integer arrays on text files: the layouts of every order typed
// from their descriptions, values read back unchanged, the terminal read
// from a Stored-input file, and the reads' own faults.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/run_control.hpp"
#include "output/array_comments.hpp"
#include "output/integer_text_arrays.hpp"
#include "output/number_lists.hpp"
#include "output/real_text_arrays.hpp"
#include "output/text_array_reads.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::Status;
using kv::TextAct;
using outtest::Out;
using outtest::Sets;

// Fills kv::RealTextArray and kv::IntTextArray requests, runs them through kv::RWR7TX and
// kv::RWI2TX, and compares whole files or the values read. The fixture's helpers hide the units: a
// write helper closes its file and returns the text, and reopen lets a read helper take the same
// file again. IntArrays builds on Arrays and shares its sets. Arrays lie in memory with the first
// subscript running fastest, which explains the expected orders. Lower-level readers and the
// comment and heading writers are also called directly, for limits that a full request would not
// reach.
class Arrays : public Out {
 protected:
  // Tests name these sets by position, 1 for REG to 5 for NUM, so their order must stay. NUM has
  // no element names, which makes the layouts fall back to numbers.
  Sets sets{{{"REG", 'k', {"r1", "r2"}},
             {"COM", 'k', {"a1", "a2", "a3"}},
             {"COM2", 'k', {"a1", "a2"}},
             {"YR", 'k', {"y1", "y2"}},
             {"NUM", 'n', {}}}};

  // A real write of vec with the given sizes and sets.
  std::string write_real(const std::string& name, const char* order, std::vector<float> vec,
                         std::vector<int> sizes, std::vector<int> setno, int sswid = 0,
                         int altlay = 1) {
    // Two requests in one test need different names, since create opens the file as new.
    const int u = create(name);
    kv::RealTextArray a;
    a.ACTTP = TextAct::Write;
    a.ACTUN = u;
    a.AVCH = 'v';
    a.NARG = static_cast<int>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      a.ORSZ[i] = sizes[i];
      // setno is read at the same index as sizes and must be at least as long.
      a.SETNO[i] = setno[i];
    }
    // vec is a parameter held by value, so the pointer stays valid until the call below returns.
    a.VEC = vec.data();
    a.VECSZ = static_cast<int>(vec.size());
    a.DFTOPT = order;
    a.COEFNM = "PRICE";
    a.SSWID = sswid;
    a.ALTLAY = altlay;
    a.sets = sets.view;
    Status st;
    int ok = 0;
    kv::RWR7TX(run, a, ok, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(ok, 1);
    // contents closes the unit first, so the returned text includes everything written.
    return contents(u, name);
  }
  // Reads a real array of the given sizes back from a file.
  std::vector<float> read_real(const std::string& name, const std::string& text,
                               std::vector<int> sizes, int& ok, std::string& order) {
    // An empty text means that the file name already exists from an earlier write; otherwise the
    // text is written to it first.
    const int u = text.empty() ? reopen(name) : open_text(name, text);
    long long n = 1;
    for (int s : sizes) n *= s;
    // The fill of -7 lets a comparison reveal places that the read left alone.
    std::vector<float> vec(static_cast<size_t>(n), -7.0f);
    kv::RealTextArray a;
    a.ACTTP = TextAct::Read;
    a.ACTUN = u;
    a.NARG = static_cast<int>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) a.ORSZ[i] = sizes[i];
    a.VEC = vec.data();
    a.VECSZ = static_cast<int>(vec.size());
    a.sets = sets.view;
    Status st;
    kv::RWR7TX(run, a, ok, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    // No order was set in the request: the read puts the one it found there, which lets a round
    // trip compare it with the order written.
    order = std::string(a.DFTOPT.trim());
    return vec;
  }
  // Unlike open_text, this leaves the file's bytes as the writer left them. The writing unit must
  // already be closed, which contents has done.
  int reopen(const std::string& name) {
    kv::Status st;
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    kv::FlOpenSpec sp;
    sp.readonly = true;
    EXPECT_EQ(kv::fl_open(run, u, path(name), sp), 0);
    return u;
  }
};

// Element (i,j) is at index (i-1) + 2*(j-1), so the value 2 in row 1, column 2 is at index 2.
const std::vector<float> k2x3 = {1, 4, 2, 5, 3, 6};  // rows 1 2 3 and 4 5 6

TEST_F(Arrays, RealMatrixInRowOrder) {
  // The sizes and order before the semicolon are data for a later read; the lines starting with
  // "!" are comments to it.
  EXPECT_EQ(write_real("row.txt", "row", k2x3, {2, 3}, {1, 2}),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 4 per line.)\n"
            " \n \n"
            " 2 3  real row_order;\n"
            " \n"
            " ! The matrix PRICE(%1,%2) with %1 in REG and %2 in COM. +++++++++++++++++++++\n"
            " \n"
            " !%2= a1             a2              a3\n"
            "   1.0000000       2.0000000       3.0000000     !%1=r1\n"
            "   4.0000000       5.0000000       6.0000000     !%1=r2\n"
            " \n");
}

TEST_F(Arrays, RealMatrixInColumnOrder) {
  // A line now holds one column of two values, but the sizes in the header stay 2 3, rows first.
  EXPECT_EQ(write_real("col.txt", "col", k2x3, {2, 3}, {1, 2}),
            " \n"
            " ! (Entries are written one \"column\" at a time - maximum of 4 per line.)\n"
            " \n \n"
            " 2 3  real col_order;\n"
            " \n"
            " ! The matrix PRICE(%1,%2) with %1 in REG and %2 in COM. +++++++++++++++++++++\n"
            " \n"
            " !%1= r1             r2\n"
            "   1.0000000       4.0000000     !%2=a1\n"
            "   2.0000000       5.0000000     !%2=a2\n"
            "   3.0000000       6.0000000     !%2=a3\n"
            " \n");
}

TEST_F(Arrays, RealMatrixAsSpreadsheets) {
  // This form has no labels, and a comma also follows the last value of a row.
  EXPECT_EQ(write_real("sso.txt", "sso", k2x3, {2, 3}, {1, 2}),
            " \n \n"
            " 2,3, real spreadsheet;\n"
            " \n"
            "   1.0000000    ,  2.0000000    ,  3.0000000    ,\n"
            "   4.0000000    ,  5.0000000    ,  6.0000000    ,\n"
            " \n");
  // The labelled form starts straight with its title row and has no size line.
  EXPECT_EQ(write_real("sse.txt", "sse", k2x3, {2, 3}, {1, 2}),
            " PRICE(REG:COM),a1             ,a2             ,a3             ,\n"
            " r1          ,  1.0000000    ,  2.0000000    ,  3.0000000    ,\n"
            " r2          ,  4.0000000    ,  5.0000000    ,  6.0000000    ,\n"
            " \n");
  // Lines of at most 3 values: the later blocks of a row have a blank label.
  EXPECT_EQ(write_real("sse2.txt", "sse", k2x3, {2, 3}, {1, 2}, 84),
            " PRICE(REG:COM),a1             ,a2             ,\n"
            " PRICE(REG:COM),a3             ,\n"
            " r1          ,  1.0000000    ,  2.0000000    ,\n"
            "             ,  3.0000000    ,\n"
            " r2          ,  4.0000000    ,  5.0000000    ,\n"
            "             ,  6.0000000    ,\n"
            " \n");
}

TEST_F(Arrays, RealArraysOfOneAndThreeDimensions) {
  // A vector is one listing under numbered labels (the set has no known
  // names), the labels at columns 6, 21 and 37.
  EXPECT_EQ(write_real("v.txt", "row", {0.25f, -1.5f, 0.0f}, {3}, {5}),
            " \n \n 3  real ;\n \n"
            " \n"
            " !         1              2               3\n"
            "  0.25000000      -1.5000000       0.0000000\n"
            " \n");
  // A single value still gets a size of 1 in the header, and the comment above it says so.
  EXPECT_EQ(write_real("one.txt", "sso", {2.5f}, {1}, {1}),
            " \n ! Showing this as an array of size 1\n \n \n 1, real spreadsheet;\n \n"
            "   2.5000000    ,\n \n");
  // Values 1 to 4 fill the first submatrix column by column, so its first row reads 1 3. The third
  // set supplies "y1" and "y2" for the headings.
  EXPECT_EQ(write_real("cube.txt", "row", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2}, {1, 3, 4}),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 4 per line.)\n"
            " \n \n"
            " 2 2 2  real row_order;\n"
            " \n"
            " ! (This array is shown as 2 matrices - each of size 2x2.)\n"
            " \n"
            " ! The matrix PRICE(%1,%2,\"y1\") with %1 in REG and %2 in COM2. +++++++++++++++\n"
            " \n"
            " !%2= a1             a2\n"
            "   1.0000000       3.0000000     !%1=r1\n"
            "   2.0000000       4.0000000     !%1=r2\n"
            " \n"
            " ! The matrix PRICE(%1,%2,\"y2\") with %1 in REG and %2 in COM2. +++++++++++++++\n"
            " \n"
            " !%2= a1             a2\n"
            "   5.0000000       7.0000000     !%1=r1\n"
            "   6.0000000       8.0000000     !%1=r2\n"
            " \n");
}

TEST_F(Arrays, ThreeDimensionsWithoutNamesAndAsALabelledSpreadsheet) {
  const std::vector<float> v = {1, 2, 3, 4, 5, 6, 7, 8};
  // The last argument sets ALTLAY to 0: headings and labels give positions although the sets are
  // passed, and a line may hold five values instead of four.
  EXPECT_EQ(write_real("pos.txt", "row", v, {2, 2, 2}, {1, 3, 4}, 0, 0),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 5 per line.)\n"
            " \n \n"
            " 2 2 2  real row_order;\n"
            " \n"
            " ! (This array is shown as 2 matrices - each of size 2x2.)\n"
            " \n"
            " ! The (%1, %2, 1) submatrix with %1=1-2, %2=1-2. ++++++++++++++++++++++++++++\n"
            " \n"
            " !%2=      1              2\n"
            "   1.0000000       3.0000000     !%1=1\n"
            "   2.0000000       4.0000000     !%1=2\n"
            " \n"
            " ! The (%1, %2, 2) submatrix with %1=1-2, %2=1-2. ++++++++++++++++++++++++++++\n"
            " \n"
            " !%2=      1              2\n"
            "   5.0000000       7.0000000     !%1=1\n"
            "   6.0000000       8.0000000     !%1=2\n"
            " \n");
  // Each submatrix repeats the title row with its own fixed element, and colons separate the sets.
  EXPECT_EQ(write_real("sse3.txt", "sse", v, {2, 2, 2}, {1, 3, 4}),
            " ! (This array is shown as 2 matrices - each of size 2x2.)\n"
            " \n"
            " ! The matrix PRICE(%1:%2:\"y1\") with %1 in REG and %2 in COM2. +++++++++++++++\n"
            " PRICE(REG:COM2:\"y1\"),a1             ,a2             ,\n"
            " r1          ,  1.0000000    ,  3.0000000    ,\n"
            " r2          ,  2.0000000    ,  4.0000000    ,\n"
            " \n"
            " ! The matrix PRICE(%1:%2:\"y2\") with %1 in REG and %2 in COM2. +++++++++++++++\n"
            " PRICE(REG:COM2:\"y2\"),a1             ,a2             ,\n"
            " r1          ,  5.0000000    ,  7.0000000    ,\n"
            " r2          ,  6.0000000    ,  8.0000000    ,\n"
            " \n");
}

// Values that are not numbers, infinities, a negative zero and the extremes
// are written in every layout without raising a flag.
TEST_F(Arrays, SpecialValuesRaiseNoFlag) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // FLT_TRUE_MIN is the smallest subnormal, the value most likely to raise underflow when scaled
  // for printing; nan and the infinities could raise the invalid flag in a comparison or a
  // conversion.
  const std::vector<float> v = {nan, inf, -inf, -0.0f, FLT_MAX, FLT_TRUE_MIN};
  int n = 0;
  for (const char* order : {"row", "col", "sso", "sse"}) {
    // The flags stay set until cleared, so a flag from the previous order or from the test's own
    // work would otherwise be blamed on this write.
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::string f =
        write_real("special" + std::to_string(++n) + ".txt", order, v, {2, 3}, {1, 2}, 0);
    // FE_INEXACT is left out because ordinary decimal rounding raises it.
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0)
        << order;
    EXPECT_FALSE(f.empty());
  }
}

TEST_F(Arrays, RealValuesReadBackUnchanged) {
  // The 12 values fill 2 x 3 x 2. They include one close to the largest float, and 1e-38, which is
  // already subnormal, so reading must keep the digits at both ends of the range.
  const std::vector<float> v = {0.0f,    -0.0f,  1.5f,          -2.25f,      123.456f, 1.0e8f,
                                3.4e38f, 1e-38f, 1.2345678e-5f, -98765432.f, 0.1f,     7.0f};
  for (const char* order : {"row", "col", "sso"}) {
    const std::string name = std::string("rt_") + order + ".txt";
    write_real(name, order, v, {2, 3, 2}, {1, 2, 3});
    int ok = 0;
    std::string found;
    const std::vector<float> back = read_real(name, "", {2, 3, 2}, ok, found);
    EXPECT_EQ(ok, 1) << order;
    // The order comes from the words in the file: row_order, col_order or spreadsheet.
    EXPECT_EQ(found, order);
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(back[i], v[i]) << order << " " << i;
    }
  }
}

TEST_F(Arrays, RealReadFromTextFiles) {
  int ok = 0;
  std::string order;
  // Row order of a 2x3x2 array: rows of the first submatrix, then of the second.
  std::vector<float> v =
      read_real("a.txt", "2 3 2 ;\n1 2 3\n4 5 6 ! row 2\n7 8 9\n10 11 12\n", {2, 3, 2}, ok, order);
  EXPECT_EQ(ok, 1);
  // With no order named, lines are rows. The first two lines are stored by columns as 1 4 2 5 3 6,
  // and the next two follow as 7 10 8 11 9 12.
  EXPECT_EQ(v, (std::vector<float>{1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12}));
  // A vector may run over several lines of a spreadsheet; the closing comma adds no value, and
  // 2*4.5 supplies the last two.
  v = read_real("b.txt", "5 real spreadsheet;\n1, 2,\n3 2*4.5 ! ignored\n", {5}, ok, order);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4.5f, 4.5f}));
  // Each line is one row of two values, so the 9 9 beyond them is passed over. The second row
  // finds just the 3.
  v = read_real("c.txt", "2 2 spreadsheet;\n1 2 9 9\n3\n", {2, 2}, ok, order);
  EXPECT_EQ(ok, 0);  // the file ends inside the second row
  EXPECT_TRUE(
      has(take(), "  End of file reached unexpectedly while reading data from a text file."));
  v = read_real("d.txt", "0 3;\n", {0, 3}, ok, order);
  EXPECT_EQ(ok, 1);  // nothing to read
  // Both shapes hold six numbers, but the sizes must agree one by one, not merely in their
  // product.
  v = read_real("e.txt", "3 2;\n1 2\n", {2, 3}, ok, order);
  EXPECT_EQ(ok, 0);  // sizes that do not match
}

TEST_F(Arrays, TerminalReadFromAStoredInputFile) {
  recovery(true);
  // The answers in turn: c picks column order, 1 2 is the first column, 1 x is refused, 3 4
  // replaces it, and 5 6 is the third column.
  const int sti = open_text("answers.sti", "c\n1 2\n1 x\n3 4\n5 6\n");
  Status st;
  // From here on, terminal input is taken from this unit, so the read on unit 0 below finds its
  // answers there.
  kv::KVSSTI(run, 'u', sti, st);
  std::vector<float> vec(6, 0.0f);
  kv::RealTextArray a;
  a.ACTTP = TextAct::Read;
  a.ACTUN = 0;
  a.NARG = 2;
  a.ORSZ[0] = 2;
  a.ORSZ[1] = 3;
  a.VEC = vec.data();
  a.VECSZ = 6;
  a.sets = sets.view;
  int ok = 0;
  kv::RWR7TX(run, a, ok, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(ok, 1);
  // Input by columns matches the storage order, so the values stand as they were typed.
  EXPECT_EQ(vec, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::string(a.DFTOPT.trim()), "col");
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " Expecting input of an array of size 2x3"));
  EXPECT_TRUE(has(shown, " Are you going to input the data in row order [R]"));
  EXPECT_TRUE(has(shown, " Please input the (1-2, 1) entries."));
  EXPECT_TRUE(has(shown, " Please input the (1-2, 3) entries."));
  // Just the faulty column is asked for again; the first one is kept.
  EXPECT_TRUE(has(shown, " Please input the 2 numbers again."));
}

TEST_F(Arrays, TerminalReadThatGetsNoLineFails) {
  recovery(true);
  // The order and the first of three columns are there, and then the input runs out.
  const int sti = open_text("short.sti", "c\n1 2\n");
  Status st;
  kv::KVSSTI(run, 'u', sti, st);
  std::vector<float> vec(6, 0.0f);
  kv::RealTextArray a;
  a.ACTTP = TextAct::Read;
  a.NARG = 2;
  a.ORSZ[0] = 2;
  a.ORSZ[1] = 3;
  a.VEC = vec.data();
  a.VECSZ = 6;
  a.sets = sets.view;
  int ok = 1;
  kv::RWR7TX(run, a, ok, st);
  // An error status and a cleared ok both count as a reported failure; what must not happen is a
  // blank status together with ok still 1.
  EXPECT_TRUE(st.error() || ok == 0) << "a read left unfilled reported as a success";
}

TEST_F(Arrays, CapacityOfVectorAndArray) {
  std::vector<float> vec(6, 1.0f);
  kv::RealTextArray a;
  a.ACTTP = TextAct::Write;
  a.ACTUN = create("cap.txt");
  a.NARG = 2;
  a.ORSZ[0] = 2;
  a.ORSZ[1] = 3;
  a.VEC = vec.data();
  a.VECSZ = 6;
  // Six values starting at place 2 end at place 7, one beyond the vector, which is the 7 the
  // message must name.
  a.VECPOS = 2;
  a.sets = sets.view;
  Status st;
  int ok = 1;
  kv::RWR7TX(run, a, ok, st);
  // Lack of room is told by ok and a message, not by the status.
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(ok, 0);
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " The vector array in subroutine 'RWR7TX' is not large"));
  EXPECT_TRUE(has(shown, "  be increased from its present value of 6 to at least 7."));
  // The check has to come before the first header line is written. This call also closes the unit.
  EXPECT_EQ(contents(a.ACTUN, "cap.txt"), "");  // nothing half written
  // Array mode: the part must lie within the array's extents.
  std::vector<float> arr(6, 2.0f);
  a.ACTUN = create("cap2.txt");
  // Back to 1, so the vector is large enough and the array's extents are what fails.
  a.VECPOS = 1;
  a.AVCH = 'a';
  a.ARRAY = arr.data();
  a.ADIM[0] = 2;
  a.ADIM[1] = 3;
  // Columns 2 to 4 are asked for in an array of 3.
  a.ORST[1] = 2;
  a.ELTNO[1] = 0;
  kv::RWR7TX(run, a, ok, st);
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(has(take(), "dimesnions would need to be increased."));
}

TEST_F(Arrays, SizesOfTheFileBeyondTheVectorAreReportedAsAsked) {
  const struct {
    const char* line;
    const char* shown;
  } cases[] = {
      {"300 300;\n", "  be increased from its present value of 256 to at least 90000."},
      {"100000 100000;\n", "  be increased from its present value of 256 to more than 2147483647."},
  };
  for (const auto& c : cases) {
    std::vector<float> vec(256, -7.0f);
    kv::RealTextArray a;
    a.ACTTP = TextAct::Read;
    a.ACTUN = open_text("big.txt", c.line);
    // The sizes are taken from the file here, so the room needed is not known until its first line
    // is read.
    a.KNOWSZ = 0;
    a.VEC = vec.data();
    a.VECSZ = 256;
    a.sets = sets.view;
    Status st;
    int ok = 1;
    kv::RWR7TX(run, a, ok, st);
    EXPECT_EQ(ok, 0) << c.line;
    // 300 x 300 is 90000 and can be named. 100000 x 100000 is 10^10, beyond the largest int, so
    // the message says "more than" instead of giving a wrapped number.
    EXPECT_TRUE(has(take(), c.shown)) << c.line;
    EXPECT_EQ(vec, std::vector<float>(256, -7.0f));
  }
}

TEST_F(Arrays, SizesWhoseProductWouldWrapAreRefused) {
  // 20 x 5581 x 8681 x 49477 x 384773 is 2^64 + 4: in 64 bits it wraps to 4.
  const int u = open_text("wrap.txt", "1 2 3 4\n5 6 7 8\n");
  const int wrap[7] = {20, 5581, 8681, 49477, 384773, 1, 1};
  const int big[7] = {2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 0};
  std::vector<float> vec(16, -7.0f);
  Status st;
  int ok = 1;
  // A wrapped product of 4 would pass for a vector of 16 places, and the loops would then run over
  // the true sizes.
  kv::R7RVTX(run, u, "row", wrap, 5, vec.data(), 16, 1, ok, st);
  EXPECT_TRUE(st.error());
  EXPECT_EQ(ok, 0);
  // The refusal must come before any value is stored.
  EXPECT_EQ(vec, std::vector<float>(16, -7.0f));
  // A zero size makes the product empty, however large the others.
  Status s2;
  kv::R7RVTX(run, u, "row", big, 7, vec.data(), 16, 1, ok, s2);
  EXPECT_TRUE(s2.blank()) << s2.trim();
  EXPECT_EQ(ok, 1);
  // sizes_product stops at the limit: a product above it comes back as limit + 1, here 17. The
  // first size alone is 20, so it gives 17 for a limit of 16 but its exact value for 20. A zero
  // size gives 0 even when it comes last, after factors that exceed the limit.
  EXPECT_EQ(kv::sizes_product(wrap, 5, 16), 17);
  EXPECT_EQ(kv::sizes_product(wrap, 1, 16), 17);
  EXPECT_EQ(kv::sizes_product(wrap, 1, 20), 20);
  EXPECT_EQ(kv::sizes_product(big, 7, 16), 0);
  take();
}

TEST_F(Arrays, BadCalls) {
  std::vector<float> vec(1, 1.0f);
  kv::RealTextArray a;
  a.VEC = vec.data();
  a.VECSZ = 1;
  // The unit is left at its default, the terminal, where a labelled spreadsheet is refused.
  a.DFTOPT = "sse";
  Status st;
  int ok = 1;
  kv::RWR7TX(run, a, ok, st);  // a spreadsheet to the terminal
  EXPECT_EQ(st.trim(), "E - bad call to RWR7TX");
  EXPECT_TRUE(has(take(), " Terminal writes (unit 0) are not allowed for DFTOPT = 'sse'"));
  Status s2;
  a.DFTOPT = "abc";
  kv::RWR7TX(run, a, ok, s2);
  EXPECT_EQ(s2.trim(), "E - bad call to RWR7TX");
  Status s3;
  // The order is still "abc", so the expected status shows that AVCH is checked first.
  a.AVCH = 'x';
  kv::RWR7TX(run, a, ok, s3);
  EXPECT_EQ(s3.trim(), "E-Unexpected AVCH");
  Status s4;
  a.AVCH = 'v';
  // With the mode and the order valid again, the unit is the fault left to report.
  a.ACTUN = 77;  // no file on it
  a.DFTOPT = "row";
  kv::RWR7TX(run, a, ok, s4);
  EXPECT_EQ(s4.trim(), "E-No file connected to unit");
}

TEST_F(Arrays, CommentBlockBeforeAnArray) {
  const int u = create("c.txt");
  const int sizes[7] = {2, 3, 1, 1, 1, 1, 1};
  const int setno[7] = {1, 2}, eltno[7] = {0, 0};
  Status st;
  // The blanks after the name and before the description are dropped. The rule of dashes stops
  // before the size text.
  kv::QGHWCT(run, u, "PRICE          ", 2, sizes, ",", "   Prices of goods", setno, eltno,
             sets.view, st);
  // No arguments gives "a single number" in place of a size, and a blank description leaves out
  // its bracketed line.
  kv::QGHWCT(run, u, "S", 0, sizes, ",", " ", setno, eltno, sets.view, st);
  EXPECT_EQ(contents(u, "c.txt"),
            " \n !\n"
            " ! Values of PRICE(REG,COM) - an array of size 2x3\n"
            " !-------------------------\n"
            " !\n"
            " ! [Prices of goods]\n !\n"
            " \n !\n"
            " ! Values of S  (a single number)\n"
            " !------------\n"
            " !\n");
}

TEST_F(Arrays, CommentBlockEdges) {
  const int sizes[7] = {10, 3, 5, 1, 1, 1, 1};
  const int setno[7] = {1, 2, 4}, eltno[7] = {0, 0, 0};
  Status st;
  // 13 + 27 + 12 ("(REG,COM,YR)") + 20 + 6 = 78 keeps the size on its line.
  const std::string n27(27, 'N'), n28(28, 'N');
  const int u = create("e.txt");
  kv::QGHWCT(run, u, n27, 3, sizes, ",", std::string(74, 'L'), setno, eltno, sets.view, st);
  // One more letter makes the sum 79, which moves the size to a line of its own. The description
  // grows from 74 to 75 characters and no longer fits in one bracketed line.
  kv::QGHWCT(run, u, n28, 3, sizes, ",", std::string(75, 'M'), setno, eltno, sets.view, st);
  const std::string f = contents(u, "e.txt");
  EXPECT_TRUE(has(f, " ! Values of " + n27 + "(REG,COM,YR) - an array of size 10x3x5\n"));
  EXPECT_TRUE(has(f, " ! Values of " + n28 + "(REG,COM,YR)\n"));
  EXPECT_TRUE(has(f, " !\n ! This array is of size 10x3x5\n !\n"));
  EXPECT_TRUE(has(f, " ! [" + std::string(74, 'L') + "]\n"));
  EXPECT_FALSE(has(f, "[" + std::string(75, 'M')));
  // A comment wider than the file's lines goes on as a comment.
  const int w = create("w.txt");
  kv::QGHWCT(run, w, std::string(60, 'W'), 3, sizes, ",", "a long name " + std::string(110, 'x'),
             setno, eltno, sets.view, st);
  std::istringstream lines(contents(w, "w.txt"));
  for (std::string l; std::getline(lines, l);) {
    // Each continuation line must begin as a comment too, or a later read would take its words for
    // data.
    EXPECT_LE(l.size(), 80u) << l;
    EXPECT_TRUE(l == " " || l.rfind("!", 0) == 0 || l.rfind(" !", 0) == 0) << l;
  }
}

TEST_F(Arrays, SubmatrixHeadingForms) {
  Status st;
  // Entry 0 is unused, so the index is the dimension. Dimension 3 is fixed at element 4 of NUM,
  // which has no names and therefore shows as 4.
  int setno[8] = {0, 1, 2, 5, 0, 0, 0, 0};
  int eltno[8] = {0, 0, 0, 4, 0, 0, 0, 0};
  kv::FixedStr<128> cs;
  int lcs = 0;
  const int u = create("h.txt");
  kv::TXSMHD(run, 1, u, 3, 0, "PRICE", ",", setno, eltno, 1, 2, 2, 3, sets.view, cs, lcs, st);
  // The call writes into eltno: a dimension that varies over the submatrix is marked with -1, so
  // callers must not expect the array to come back unchanged.
  EXPECT_EQ(eltno[1], -1);
  // With 0 as the second argument the heading is built in cs and lcs but nothing is written: the
  // file compared below holds the headings of the first and third calls alone.
  kv::TXSMHD(run, 0, u, 3, 1, "PRICE", ",", setno, eltno, 1, 2, 2, 3, sets.view, cs, lcs, st);
  EXPECT_EQ(std::string(cs.c, static_cast<size_t>(lcs)), "PRICE(REG,COM,4)");
  const std::string long_name(40, 'Q');
  // With a name of 40 letters the heading would need 93 characters before its plus signs, so it is
  // split before "with".
  kv::TXSMHD(run, 1, u, 3, 1, long_name, ",", setno, eltno, 1, 2, 2, 3, sets.view, cs, lcs, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(contents(u, "h.txt"),
            " ! The (%1, %2, 4) submatrix with %1=1-2, %2=1-3. ++++++++++++++++++++++++++++\n"
            " ! The matrix " +
                long_name +
                "(%1,%2,4)\n"
                " !  with %1 in REG and %2 in COM. ++++++++++++++++++++++++++++++++++++++++++++\n");
}

// --- integers ---

class IntArrays : public Arrays {
 protected:
  // Extents equal the part's sizes here, so the whole array is written. setd2 picks the column
  // set, and 5 (NUM) gives numbered labels.
  std::string write_int(const std::string& name, const char* order, std::vector<int> vals, int nrow,
                        int ncol, int narg, int sswid = 80, int setd2 = 2) {
    const int u = create(name);
    kv::IntTextArray a;
    a.ACTTP = TextAct::Write;
    a.ACTUN = u;
    a.DFTOPT = order;
    a.NARG = narg;
    a.IARRAY = vals.data();
    a.LD1 = nrow;
    a.LD2 = ncol;
    a.NROW = nrow;
    a.NCOL = ncol;
    a.COEFNM = "ICOEF";
    a.SETD1 = 1;
    a.SETD2 = setd2;
    a.SSWID = sswid;
    a.sets = sets.view;
    Status st;
    int ok = 0;
    kv::RWI2TX(run, a, ok, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(ok, 1);
    return contents(u, name);
  }
  // Reads a part of nrow x ncol into arr (extents ld1 x ld2) from unit u.
  int read_int(int u, std::vector<int>& arr, int ld1, int ld2, int nrow, int ncol, int narg,
               Status& st) {
    // ld1 and ld2 may be larger than the part; ld1 is then the distance between columns in arr.
    // The status is left for the caller to check.
    kv::IntTextArray a;
    a.ACTTP = TextAct::Read;
    a.ACTUN = u;
    a.NARG = narg;
    a.IARRAY = arr.data();
    a.LD1 = ld1;
    a.LD2 = ld2;
    a.NROW = nrow;
    a.NCOL = ncol;
    a.sets = sets.view;
    int ok = 0;
    kv::RWI2TX(run, a, ok, st);
    return ok;
  }
};

const std::vector<int> i2x3 = {1, 4, 2, 5, 3, 6};

TEST_F(IntArrays, MatrixInEachOrder) {
  const std::string head =
      " ! The matrix ICOEF(%1,%2) with %1 in REG and %2 in COM. +++++++++++++++++++++\n";
  // Integers take 12 columns each, so five fit a labelled line where reals get four.
  EXPECT_EQ(write_int("row.txt", "row", i2x3, 2, 3, 2),
            " \n"
            " ! (Entries are written one \"row\" at a time - maximum of 5 per line.)\n"
            " \n \n 2 3  integer row_order;\n \n" +
                head +
                " \n"
                " !%2=         a1          a2          a3\n"
                "               1           2           3  !%1=r1\n"
                "               4           5           6  !%1=r2\n");
  EXPECT_EQ(write_int("col.txt", "col", i2x3, 2, 3, 2),
            " \n"
            " ! (Entries are written one \"column\" at a time - maximum of 5 per line.)\n"
            " \n \n 2 3  integer col_order;\n \n" +
                head +
                " \n"
                " !%1=         r1          r2\n"
                "               1           4  !%2=a1\n"
                "               2           5  !%2=a2\n"
                "               3           6  !%2=a3\n");
  const std::string sheet =
      "          1,         2,         3,\n"
      "          4,         5,         6,\n";
  EXPECT_EQ(write_int("sso.txt", "sso", i2x3, 2, 3, 2),
            " \n \n 2,3, integer spreadsheet;\n \n" + sheet);
  // For integers the labelled order writes the cells alone, with no size line and no names, unlike
  // the same order for reals.
  EXPECT_EQ(write_int("sse.txt", "sse", i2x3, 2, 3, 2), sheet);
}

TEST_F(IntArrays, VectorsAndUnlabelledLines) {
  // One row of four is shown as a vector of size 4, and a set without names gives labels from #1
  // to #4.
  EXPECT_EQ(write_int("v.txt", "row", {7, -8, 9, 10}, 1, 4, 2, 80, 5),
            " \n ! Showing this as an array of size 4\n \n \n 4  integer ;\n \n"
            " \n"
            " !            #1          #2          #3          #4\n"
            "               7          -8           9          10\n");
  // With narg 0 no labels are written. The smallest integer needs 11 characters with its sign, one
  // more than the field holds, so it prints as stars. It is spelled as a difference because
  // 2147483648 is no int constant.
  EXPECT_EQ(write_int("n.txt", "row", {1, 2, 3, 4, 5, 6, -2147483647 - 1}, 7, 1, 0),
            " \n \n 7  integer ;\n \n"
            "           1          2          3          4          5\n"
            "           6 **********\n");
  // 14 values at a width of 80: lines of 6, 6 and 2 (the size comment
  // comes before them, as a dimension of size 1 is not shown).
  EXPECT_EQ(write_int("w.txt", "sse", std::vector<int>(14, 3), 1, 14, 1, 80),
            " \n ! Showing this as an array of size 14\n"
            "          3,         3,         3,         3,         3,         3,\n"
            "          3,         3,         3,         3,         3,         3,\n"
            "          3,         3,\n");
}

TEST_F(IntArrays, ReadBackUnchanged) {
  // The test on order[1] singles out "sso", the one order here with s as its second letter; it
  // gets -999999999, which fills the 10 columns exactly.
  for (const char* order : {"row", "col", "sso"}) {
    // The smallest integer does not fit the 10 columns of a spreadsheet.
    const std::vector<int> v = {0,  -1, 2147483647, order[1] == 's' ? -999999999 : -2147483647 - 1,
                                42, 7};
    const std::string name = std::string("i_") + order + ".txt";
    write_int(name, order, v, 2, 3, 2);
    // 99 is not among the values, so a place left unread makes the comparison fail.
    std::vector<int> back(6, 99);
    Status st;
    EXPECT_EQ(read_int(reopen(name), back, 2, 3, 2, 3, 2, st), 1) << order;
    EXPECT_TRUE(st.blank()) << order << st.trim();
    EXPECT_EQ(back, v) << order;
  }
}

TEST_F(IntArrays, PartsOfTheArrayRead) {
  struct Case {
    const char* text;
    int ld1, ld2, nrow, ncol;
    std::vector<int> want;
  };
  // In the second case a 2 x 1 part fills the first column of a 2 x 2 array and the rest stays 0.
  // The last two read the same numbers: lines taken as rows are spread out as 1 5 9, while lines
  // taken as columns are stored in the order of the text.
  const Case cases[] = {
      {"5 integer;\n1 2 3 4 5\n", 1, 5, 1, 5, {1, 2, 3, 4, 5}},  // along the row
      {"2 integer;\n1 2\n", 2, 2, 2, 1, {1, 2, 0, 0}},           // down the column
      {"3 4 integer;\n"
       "1 2 3 4\n5 6 7 8\n9 10 11 12\n",
       3,
       4,
       3,
       4,
       {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}},
      {"3 4 integer col_order;\n"
       "1 2 3\n4 5 6\n7 8 9\n10 11 12\n",
       3,
       4,
       3,
       4,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const int u = open_text("p" + std::to_string(++n) + ".txt", c.text);
    std::vector<int> arr(static_cast<size_t>(c.ld1 * c.ld2), 0);
    Status st;
    EXPECT_EQ(read_int(u, arr, c.ld1, c.ld2, c.nrow, c.ncol, 0, st), 1) << c.text;
    EXPECT_EQ(arr, c.want) << c.text;
  }
  // A number beyond the range of an integer is refused, not taken as the
  // largest one.
  {
    // With recovery on, the refusal comes back through ok with a blank status, which is what the
    // checks below expect.
    recovery(true);
    std::vector<int> two(2, 0);
    Status st;
    int ok = 1;
    const int u = open_text("big.txt", "2147483648 1\n");
    kv::R2IATX(run, u, 1, 2, two.data(), 1, 1, 1, 2, 1, 2, 1, "row", ok, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(has(take(), "Expecting an integer."));
  }
  // A single size that is neither the rows nor the columns of the part.
  std::vector<int> arr(25, 0);
  Status st;
  int ok = 1;
  const int u = open_text("q.txt", "7\n");
  // A size of 7 matches neither the 5 rows nor the 5 columns, so the call cannot tell which way
  // the values should run and stops with an error.
  kv::R2IATX(run, u, 5, 5, arr.data(), 1, 1, 5, 5, 1, 7, 1, "row", ok, st);
  EXPECT_EQ(st.trim(), "E-FLSZ1 problem");
}

TEST_F(IntArrays, TerminalReadOfARow) {
  answers("4 5 6\n");
  std::vector<int> arr(3, 0);
  Status st;
  // Unit 0 is the terminal, and one line supplies the whole row of three.
  EXPECT_EQ(read_int(0, arr, 1, 3, 1, 3, 0, st), 1);
  EXPECT_EQ(arr, (std::vector<int>{4, 5, 6}));
  EXPECT_TRUE(has(take(), " Please input the 3 integers."));
}

TEST_F(IntArrays, BadCalls) {
  std::vector<int> arr(4, 0);
  kv::IntTextArray a;
  a.IARRAY = arr.data();
  a.LD1 = 2;
  a.LD2 = 2;
  a.NROW = 2;
  a.NCOL = 2;
  // Positions count from 1, so 0 lies before the array.
  a.IST1 = 0;
  Status st;
  int ok = 0;
  kv::RWI2TX(run, a, ok, st);
  EXPECT_EQ(st.trim(), "E-Start pos error");
  Status s2;
  // Two rows starting at row 2 end at row 3 of 2.
  a.IST1 = 2;
  kv::RWI2TX(run, a, ok, s2);
  EXPECT_EQ(s2.trim(), "E-End pos error");
  Status s3;
  // A valid start again, so the order is the fault that remains; the unit is left at its default,
  // the terminal.
  a.IST1 = 1;
  a.DFTOPT = "sso";
  kv::RWI2TX(run, a, ok, s3);
  EXPECT_EQ(s3.trim(), "E-Spreadsheet to terminal not allowed");
}

}  // namespace
