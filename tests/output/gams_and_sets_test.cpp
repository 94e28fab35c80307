// GAMS files (preamble, sets, parameters and scalars, and the names that
// must stay distinct), and sets and mappings on text and header-array files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <limits>
#include <vector>

#include "hafile/hafile.hpp"
#include "output/gams_files.hpp"
#include "output/set_writes.hpp"
#include "tests/output/output_fixture.hpp"

namespace {

using kv::Status;
using outtest::Out;
using outtest::Sets;

// The exact head of a GAMS file started with TXTBGF "top". Tests compare it character for
// character, so the lines holding a single blank count too. A test that leaves out the TXTBGF call
// expects its file to start straight with the first SET, SCALAR or PARAMETER.
const char* kPreamble =
    "*\n"
    "* In what follows, any part of a line beginning with !\n"
    "* is treated as a comment.\n"
    "* [This is the KELVARO comment style.]\n"
    "*\n"
    " \n"
    "$offeolcom\n"
    "$eolcom !\n"
    " \n";

// Tests name a set by its place in this list, counted from 1: 1 is REG, 4 is BAD, 6 is LONG, 7 is
// NON. A set put in the middle would shift the numbers used throughout the tests, so add new ones
// at the end. Kind 'k' with an empty list, as for X, is a known set with no elements and can be
// written, whereas 'n', as for NON, means that the element names are not known.
class Gams : public Out {
 protected:
  Sets sets{{{"REG", 'k', {"usa", "eu"}},
             {"X", 'k', {}},
             {"AREG", 'k', {"north", "south"}},
             {"BAD", 'k', {"$ontext", "ok"}},
             {"reg", 'k', {"a"}},
             {"LONG", 'k', {"abcdefghijkl", "bcdefghijklm", "cdefghijklmn", "defghijklmno"}},
             {"NON", 'n', {}}}};
  // Writes a real array over the sets numbered in setno, or a scalar when setno is empty. The
  // caller must give as many values as the product of the set sizes, for instance 4 for {1, 1},
  // since the sizes come from the sets and not from vals. The pointer kept in v stays good because
  // vals lives until this function returns.
  void write(int u, const char* name, std::vector<float> vals, std::vector<int> setno, Status& st,
             int rptsw = 0) {
    kv::GamsValues v;
    v.DATTP = 'r';
    v.RVAL = vals.data();
    // This must run before the padding below, or set number 0 would be looked up for the unused
    // dimensions.
    for (size_t i = 0; i < setno.size(); ++i) v.RDIM[i] = sets.view.size(setno[i]);
    // The call takes seven set numbers, with 0 for an unused one. Counting the positive ones then
    // gives the number of dimensions: {1, 1} becomes {1, 1, 0, 0, 0, 0, 0} and counts as 2.
    setno.resize(7, 0);
    kv::QGWRIG(
        run, u, v,
        static_cast<int>(std::count_if(setno.begin(), setno.end(), [](int s) { return s > 0; })),
        name, setno.data(), sets.view, rptsw, " ", st);
  }
};

TEST_F(Gams, FileWithItsSetsParametersAndScalars) {
  const int u = create("g.gms");
  Status st;
  kv::TXTBGF(run, "top", u, st);
  kv::QGWSEG(run, u, 1, sets.view, st);
  // Zero entries are left out, so just two of the four values appear. The line for "eu"."usa"
  // comes before "usa"."eu", so the first index varies fastest in the output.
  write(u, "DIST", {0.0f, 1.5f, 1.5f, 0.0f}, {1, 1}, st);
  write(u, "TOTAL", {-2.0f}, {}, st);
  // An array of nothing but zeros still gets one entry, for its last element, so that the
  // PARAMETER is not left without data. The negative zero counts as zero and is shown without its
  // sign.
  write(u, "NOTHING", {0.0f, -0.0f}, {1}, st);
  kv::GamsValues iv;
  iv.DATTP = 'i';
  // Integers go in through IVAL and IDIM in place of RVAL and RDIM, but are written in the same
  // real form: 7 becomes 0.700000000000E+01, and the zero for "usa" is left out.
  const int seven[2] = {0, 7};
  iv.IVAL = seven;
  iv.IDIM[0] = 2;
  const int reg[7] = {1};
  kv::QGWRIG(run, u, iv, 1, "ICOUNT", reg, sets.view, 0, " ", st);
  // X is known but empty, which is no fault: the heading and the closing lines are written with
  // nothing between them.
  kv::QGWSEG(run, u, 2, sets.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(contents(u, "g.gms"), std::string(kPreamble) +
                                      " \nSET REG /\n \nusa\neu\n \n/;\n"
                                      " \nPARAMETER DIST( REG, REG)   /\n \n"
                                      "\"eu\".\"usa\"    0.150000000000E+01\n"
                                      "\"usa\".\"eu\"    0.150000000000E+01\n"
                                      " \n/;\n"
                                      " \nSCALAR TOTAL   /\n \n"
                                      "  -0.200000000000E+01\n"
                                      " \n/;\n"
                                      " \nPARAMETER NOTHING( REG)   /\n \n"
                                      "\"eu\"    0.000000000000E+00\n"
                                      " \n/;\n"
                                      " \nPARAMETER ICOUNT( REG)   /\n \n"
                                      "\"eu\"    0.700000000000E+01\n"
                                      " \n/;\n"
                                      " \nSET X /\n \n \n/;\n");
}

// Values that are not numbers, infinities and a negative zero are written
// without raising a flag.
TEST_F(Gams, SpecialValuesRaiseNoFlag) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int u = create("s.gms");
  Status st;
  // The flags stay set until they are cleared, so this has to come after the file is created and
  // just before the writes under test. An ordered comparison such as < with a NaN is enough to
  // raise FE_INVALID. FE_INEXACT is not tested below, since ordinary rounding raises it.
  std::feclearexcept(FE_ALL_EXCEPT);
  write(u, "ODD", {nan, inf, -inf, -0.0f}, {1, 1}, st);
  // These are the two ends of the float range: the largest magnitude and the smallest subnormal.
  // Scaling them to a decimal exponent in float arithmetic could overflow the one or underflow the
  // other.
  write(u, "BIG", {-FLT_MAX, FLT_TRUE_MIN}, {1}, st);
  EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW), 0);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(has(contents(u, "s.gms"), "PARAMETER ODD("));
}

TEST_F(Gams, ValuesInTwelveDigitsAndLongLinesKeptWhole) {
  const int u = create("v.gms");
  Status st;
  write(u, "TENTH", {0.1f}, {}, st);
  write(u, "ZERO", {0.0f}, {}, st);
  // LONG has four elements, so four dimensions need 4 x 4 x 4 x 4 = 256 values. Index 255 is the
  // last element in every dimension, which is why "defghijklmno" appears four times, and the other
  // 255 entries are zero and left out.
  std::vector<float> four(256, 0.0f);
  four[255] = 2.5f;
  write(u, "WIDE", four, {6, 6, 6, 6}, st);
  EXPECT_TRUE(st.blank());
  const std::string f = contents(u, "v.gms");
  // The float nearest to 0.1 is about 0.10000000149, and twelve digits are enough to show the
  // difference.
  EXPECT_TRUE(has(f, "\n   0.100000001490E+00\n"));
  EXPECT_TRUE(has(f, "\n   0.000000000000E+00\n"));
  // Four names of 12 characters: 81 characters before the value, on one line.
  EXPECT_TRUE(has(f,
                  "\n\"defghijklmno\".\"defghijklmno\".\"defghijklmno\".\"defghijklmno\"    "
                  "0.250000000000E+01\n"));
}

TEST_F(Gams, NamesCutToTenCharactersMustStayDistinct) {
  const int u = create("n.gms");
  Status st;
  write(u, "ABCDEFGHIJK1", {1.0f}, {}, st);
  EXPECT_TRUE(st.blank());
  // The two names differ only in their twelfth character, so both are cut to 'ABCDEFGHIJ'. The
  // second is refused before any of it is written: the file compared below holds the first scalar
  // alone.
  write(u, "ABCDEFGHIJK2", {1.0f}, {}, st);
  EXPECT_EQ(st.trim(), "E-Two names the same on a GAMS file");
  EXPECT_TRUE(has(take(),
                  " %% 'ABCDEFGHIJK1' and 'ABCDEFGHIJK2' would both be written\n"
                  "     to the GAMS file as 'ABCDEFGHIJ'."));
  // A fresh Status for each group of calls keeps the text of an earlier fault from being taken for
  // that of a later one.
  Status s2;
  kv::QGWSEG(run, u, 1, sets.view, s2);
  kv::QGWSEG(run, u, 5, sets.view, s2);  // "reg" is "REG" to the reading tool
  EXPECT_EQ(s2.trim(), "E-Two names the same on a GAMS file");
  EXPECT_EQ(contents(u, "n.gms"),
            " \nSCALAR ABCDEFGHIJ   /\n \n   0.100000000000E+01\n \n/;\n"
            " \nSET REG /\n \nusa\neu\n \n/;\n");
  // A new file starts with no names.
  const int v = create("m.gms");
  Status s3;
  kv::TXTBGF(run, "top", v, s3);
  write(v, "ABCDEFGHIJK2", {1.0f}, {}, s3);
  EXPECT_TRUE(s3.blank());
}

// Elements of a set are written without quotes from the first column, where GAMS would take
// $ontext as the start of a block comment and skip the lines after it.
TEST_F(Gams, ElementNamesMustBeIdentifiers) {
  const int u = create("e.gms");
  Status st;
  kv::QGWSEG(run, u, 4, sets.view, st);
  EXPECT_EQ(st.trim(), "E-Element name not allowed in a GAMS file");
  EXPECT_TRUE(has(take(), " %% Element '$ontext' of set 'BAD' cannot be written to a GAMS file:"));
  Status s2;
  // An array over the same set is refused as well, although its element names would be in quotes.
  // In both calls the check comes before the heading, so the file stays empty.
  write(u, "P", {1.0f, 2.0f}, {4}, s2);
  EXPECT_EQ(s2.trim(), "E-Element name not allowed in a GAMS file");
  EXPECT_EQ(contents(u, "e.gms"), "");
}

TEST_F(Gams, InternalErrors) {
  const int u = create("i.gms");
  struct Case {
    std::vector<int> setno;
    char type;
    const char* status;
  };
  // Each case breaks one rule: a type letter that is not accepted, two dimensions with 0 as the
  // second set number, and set 7 (NON), whose element names are not known.
  const Case cases[] = {{{1}, 'x', "E-Unexpected DATTP"},
                        {{1, 0}, 'r', "E-SETNO problem"},
                        {{7}, 'r', "E-The elements of one of the sets have not been specified"}};
  for (const Case& c : cases) {
    kv::GamsValues v;
    v.DATTP = c.type;
    const float one = 1.0f;
    v.RVAL = &one;
    int setno[7] = {0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < c.setno.size(); ++i) setno[i] = c.setno[i];
    Status st;
    // The fixture's write() cannot stand in here: it fixes the type as 'r' and counts positive set
    // numbers only, so {1, 0} would pass as one dimension and the mismatch would be lost.
    kv::QGWRIG(run, u, v, static_cast<int>(c.setno.size()), "C", setno, sets.view, 0, " ", st);
    EXPECT_EQ(st.trim(), c.status);
  }
  Status st;
  kv::TXTBGF(run, "bottom", u, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION");
  Status s2;
  kv::QGWSEG(run, u, 7, sets.view, s2);
  EXPECT_EQ(s2.trim(), "E-Unexpected STELST n");
  EXPECT_EQ(contents(u, "i.gms"), "");
}

TEST_F(Gams, SetsOnTextFiles) {
  Sets s3({{"REG", 'k', {"usa", "eu", "row"}}, {"EMPTY", 'k', {}}});
  const int u = create("s.txt");
  Status st;
  // Each name is padded with blanks to the 12 characters stated in the heading. The empty set
  // gives a heading with a count of 0 and no lines after it.
  kv::QGWSE(run, 't', u, 1, s3.view, " ", " ", st);
  kv::QGWSE(run, 't', u, 2, s3.view, " ", " ", st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(contents(u, "s.txt"),
            " 3 strings length 12 ;\nusa         \neu          \nrow         \n"
            " 0 strings length 12 ;\n");
  // Both faulty calls report TYPE 1, so the POSITION number is what tells one fault from the
  // other.
  const char strs[] = "abcdef";
  Status s2;
  kv::TXWCAR(run, u, strs, 3, 2, 1, 2, 0, s2);
  EXPECT_EQ(s2.trim(), "E--TYPE: 1  POSITION: 110");
  Status s4;
  kv::TXWCAR(run, u, strs, 3, 2, 2, 2, 3, s4);
  EXPECT_EQ(s4.trim(), "E--TYPE: 1  POSITION: 160");
  Status s5;
  kv::QGWSE(run, 'x', u, 1, s3.view, " ", " ", s5);
  EXPECT_EQ(s5.trim(), "E-Unexpected FLFORM");
}

TEST_F(Gams, MappingsInBothForms) {
  const int u = create("m.txt");
  Status st;
  const int vals[3] = {1, 1, 0};
  // Three values are passed, but REG has two elements in this table. The size of the source set
  // decides how many are written, so the third value is not looked at and raises no remark.
  kv::WRMPTX(run, 'i', u, "MAPR", 3, vals, 1, 3, sets.view, st);
  Sets three({{"REG", 'k', {"usa", "eu", "row"}}, {"AREG", 'k', {"north", "south"}}});
  // Now REG has three elements and the 0 is reached. Form 'i' writes such a value with a remark
  // beside it and leaves the status blank, while form 'c' treats a value out of range as an error,
  // as the next test shows.
  kv::WRMPTX(run, 'i', u, "MAPR", 3, vals, 1, 2, three.view, st);
  const int good[3] = {1, 1, 2};
  kv::WRMPTX(run, 'c', u, "MAPR", 3, good, 1, 2, three.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(contents(u, "m.txt"),
            " 2 integer longname\n"
            " \"Mapping MAPR from REG(2) to AREG(2)\" ;\n"
            "1         ! usa maps to north\n"
            "1         ! eu maps to north\n"
            " 3 integer longname\n"
            " \"Mapping MAPR from REG(3) to AREG(2)\" ;\n"
            "1         ! usa maps to north\n"
            "1         ! eu maps to north\n"
            "0         ! %% Value not in the required range 1 to 2\n"
            " 3 strings length 12 longname\n"
            " \"Mapping MAPR from REG(3) to AREG(2)\" ;\n"
            "north          ! usa maps to north\n"
            "north          ! eu maps to north\n"
            "south          ! row maps to south\n");
}

TEST_F(Gams, MappingCommentsWithoutNamesAndFaults) {
  // The first two sets have no element names, so the comments fall back on element numbers. AREG
  // has names, and a mapping to it mixes the two: "Element number 1 of set SOURCESET123 maps to
  // north".
  Sets s({{"SOURCESET123", 'n', {}}, {"TARGETSET123", 'n', {}}, {"AREG", 'k', {"north", "south"}}});
  // Sizes without names: SSZ as the element tables give them.
  const_cast<kv::IArray&> (*s.view.SSZ)(1) = 2;
  const_cast<kv::IArray&> (*s.view.SSZ)(2) = 3;
  const int u = create("n.txt");
  Status st;
  const int vals[2] = {3, 1};
  kv::WRMPTX(run, 'i', u, "M", 2, vals, 1, 2, s.view, st);
  EXPECT_TRUE(st.blank());
  const std::string f = contents(u, "n.txt");
  // 93 characters, on one line: the comment stays with its value.
  EXPECT_TRUE(has(f,
                  "\n3         ! Element number 1 of set SOURCESET123 maps to element number 3 "
                  "of set TARGETSET123\n"));
  const int w = create("o.txt");
  // AREG has two elements, so 3 is out of range. Form 'c' finds this only on reaching the value,
  // so the heading and the line for the first value are already on the file.
  const int bad[2] = {1, 3};
  Status s2;
  kv::WRMPTX(run, 'c', w, "M", 2, bad, 1, 3, s.view, s2);
  EXPECT_EQ(s2.trim(), "E-Mapping value out of range");
  Status s3;
  // Form 'c' writes the names of target elements, so it refuses a target set without names, and
  // adds nothing to the file.
  kv::WRMPTX(run, 'c', w, "M", 2, bad, 1, 2, s.view, s3);
  EXPECT_EQ(s3.trim(), "E-Unexpected CODESK for WRTP c");
  Status s4;
  // The negative value is found before any output: neither a heading nor a line for the leading 1
  // is added to the file.
  const int neg[2] = {1, -1};
  kv::WRMPTX(run, 'i', w, "M", 2, neg, 1, 3, s.view, s4);
  EXPECT_EQ(s4.trim(), "E-Negative integer not allowed here");
  EXPECT_EQ(contents(w, "o.txt"),
            " 2 integer longname\n \"Mapping M from SOURCESET123(2) to AREG(2)\" ;\n"
            "1         ! Element number 1 of set SOURCESET123 maps to north\n");
}

// Four of the six sets are written: E has no element names, and F is left out by its 'y'. B keeps
// the header it was read from.
TEST_F(Gams, AllSetsToAHeaderArrayFile) {
  Sets s({{"A", 'k', {"x"}, "first set"},
          {"B", 'k', {"y"}, "", "0001"},
          {"C", 'k', {"z"}, "", "regs"},
          {"D", 'k', {"w"}, "", "REGS"},
          {"E", 'n', {}},
          {"F", 'k', {"v"}, "", "", 'y'}});
  kv::FlOpenSpec sp;
  sp.status = kv::FlStatus::New;
  sp.form = kv::FlForm::Unformatted;
  int u = 0;
  Status st;
  kv::KVUNIT(run, "new", u, st);
  ASSERT_EQ(kv::fl_open(run, u, path("sets.har"), sp), 0);
  kv::QGWASE(run, 'h', u, 1, 0, s.view, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  kv::fl_close(run, u);
  // Opening the file again for reading means that the headers are listed from what was stored, not
  // from anything held since the writing.
  sp.status = kv::FlStatus::Old;
  sp.readonly = true;
  ASSERT_EQ(kv::fl_open(run, u, path("sets.har"), sp), 0);
  kv::FixedStr<4> list[10];
  int n = 0;
  kv::LSTHD2(run, u, false, 10, "MMHD", list, n, st);
  ASSERT_EQ(n, 4);
  // A's own number clashes with B's header: 1 + 6 = 7. C and D were read
  // from the same header (case aside): C takes 3 + 6 = 9, D 4 + 6 = 10.
  EXPECT_EQ(list[0].str(), "0007");
  EXPECT_EQ(list[1].str(), "0001");
  EXPECT_EQ(list[2].str(), "0009");
  EXPECT_EQ(list[3].str(), "0010");
  const std::string shown = take();
  EXPECT_TRUE(has(shown, " (Writing all sets with known elements.)"));
  EXPECT_TRUE(has(shown, " (Set 'A')"));
  EXPECT_FALSE(has(shown, " (Set 'F')"));
  Status s2;
  // One of the two flags before the sets must be on: 1, 0 was accepted above and 0, 0 is refused.
  kv::QGWASE(run, 'h', u, 0, 0, s.view, s2);
  EXPECT_EQ(s2.trim(), "E-Expect FSTPAS or PostsimPass3 to be true here");
}

}  // namespace
