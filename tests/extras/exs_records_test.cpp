// The groups of records that extra statements leave on the EXS file, byte
// for byte, from statements on the small model.
#include <gtest/gtest.h>
#include <ostream>

#include "extras/exs_file.hpp"
#include "pass_fixture.hpp"

namespace {

using xtest::rec;
using xtest::tag;

// The data record of a WRITE or DISPLAY after its form and object.
xtest::Bytes data(char form, int object, std::vector<int> sets) {
  xtest::Bytes b = rec().c(form).i(object).i(static_cast<int>(sets.size()));
  for (int s : sets) b.i(s);
  return b;
}
// The fields of a data record after the file's fields: long-name length,
// type, owner flag, name, the fixed fields, the file's option fields,
// integer-use flag, label and post-simulation flag, variable values.
std::string tail(int lnlen, char type, const std::string& name, const std::string& too,
                 char integer_use, const std::string& label) {
  return rec()
      .i(lnlen)
      .c(type)
      .i(0)
      .t(name, 15)
      .i(0)
      .c('y')
      .t(too, 3)
      .c(' ')
      .i(0)
      .c(integer_use)
      .t(label, 80)
      .c('n')
      .i(0)
      .c(' ')
      .s.substr(4);
}

class Records : public xtest::Pass {
 protected:
  // The pass over one statement must succeed; its records, less the end
  // record, which must be the last.
  std::vector<std::string> groups(const std::string& stmt) {
    pass({stmt});
    EXPECT_FALSE(st.error()) << st.trim() << "\n" << take();
    std::vector<std::string> v = exs();
    EXPECT_FALSE(v.empty());
    if (v.empty()) return v;
    EXPECT_EQ(v.back(), tag("dn"));
    v.pop_back();
    return v;
  }
};

TEST_F(Records, UnionSetThenItsTwoSubsets) {
  const auto v = groups("xset UN = COM2 union REG;");
  const std::vector<std::string> want = {
      tag("st"),
      rec()
          .i(8)
          .t("UN", 12)
          .i(4)
          .c('n')
          .c('U')
          .c('f')
          .i(0)
          .t("", 4)
          .i(2)
          .i(3)
          .i(0)
          .i(-110)
          .i(-110)
          .t("", 6)
          .c('u')
          .i(2)
          .i(3)
          .i(0)
          .c('n')
          .s,
      tag("ss"),
      rec().i(2).c('n').i(2).c('e').s,
      rec().i(2).i(2).i(8).c('e').i(0).t("", 4).t("COM2", 12).t("UN", 12).c('n').s,
      tag("ss"),
      rec().i(3).c('n').i(3).c('e').s,
      rec().i(3).i(3).i(8).c('e').i(0).t("", 4).t("REG", 12).t("UN", 12).c('n').s,
  };
  EXPECT_EQ(v, want);
  EXPECT_EQ(v[1].size(), 75u);
  EXPECT_EQ(v[3].size(), 14u);
  EXPECT_EQ(v[4].size(), 50u);
  // Both map starts after the statement are set from the sizes.
  EXPECT_EQ(r5().SSMPST(3) - r5().SSMPST(2), 2);
  EXPECT_EQ(r5().SSMPST(4) - r5().SSMPST(3), 2);
}

TEST_F(Records, DifferenceCarriesTheChainToItsFirstOperand) {
  // NOEL, whose elements are not known, lies in COM through COM2.
  add_subset(5, 2);  // relation 2: NOEL in COM2
  const auto v = groups("xset D = COM - NOEL;");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[1], rec()
                      .i(8)
                      .t("D", 12)
                      .i(3)
                      .c('n')
                      .c('C')
                      .c('u')
                      .i(0)
                      .t("", 4)
                      .i(1)
                      .i(5)
                      .i(0)
                      .i(-100)
                      .i(-100)
                      .t("", 6)
                      .c('c')
                      .i(1)
                      .i(5)
                      .i(0)
                      .c('n')
                      .s);
  EXPECT_EQ(v[3], rec().i(3).c('n').i(8).c('C').s);
  EXPECT_EQ(v[4], rec().i(1).i(5).i(2).i(2).i(1).t("D", 12).t("COM", 12).c('n').s);
  EXPECT_EQ(v[4].size(), 41u + 4u * 2u);
}

TEST_F(Records, DifferenceOfKnownSetsIsASubsetByElements) {
  const auto v = groups("xset D = COM - COM2;");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[3], rec().i(2).c('n').i(8).c('e').s);
  EXPECT_EQ(v[4], rec().i(2).i(8).i(1).c('e').i(0).t("", 4).t("D", 12).t("COM", 12).c('n').s);
  EXPECT_EQ(elements_of(8), std::vector<std::string>{"svc"});
}

TEST_F(Records, SubsetByNumbersNamesItsFileAndHeader) {
  const auto v = groups(
      "xsubset (BY_NUMBERS) NOEL is subset of COM read element numbers from file BASE header "
      "\"NUM1\";");
  const std::vector<std::string> want = {
      tag("ss"),
      rec().i(2).c('n').i(5).c('n').s,
      rec().i(2).i(5).i(1).c('n').i(1).t("NUM1", 4).t("NOEL", 12).t("COM", 12).c('n').s,
  };
  EXPECT_EQ(v, want);
  EXPECT_EQ(r5().SSENFN(2), 1);
  EXPECT_EQ(r5().SSENHD(2), "NUM1");
}

struct Group {
  const char* name;  // the case's name in the test's
  const char* stmt;
  std::vector<std::string> want;
};
// A failing case shows its name.
void PrintTo(const Group& g, std::ostream* os) { *os << g.name; }
class Groups : public Records, public ::testing::WithParamInterface<Group> {};

TEST_P(Groups, AreWrittenAsTheExecutorsReadThem) {
  EXPECT_EQ(groups(GetParam().stmt), GetParam().want);
}

TEST_F(Records, DisplayOfAWholeCoefficient) {
  const auto v = groups("xdisplay V #values of V#;");
  const std::vector<std::string> want = {tag("3t"), rec().t("ds", 2).i(1).s,
                                         data('s', 1, {1}).i(0).i(0).c(' ').t("", 4).t("", 4).s +
                                             tail(1, 'r', "V", "???", ' ', "values of V")};
  EXPECT_EQ(v, want);
  EXPECT_EQ(v[2].size(), 158u);
}

// The file fields of a data record: the file twice, its form, the header
// twice.
std::string file_fields(int file, char form, const std::string& header) {
  return rec().i(file).i(file).c(form).t(header, 4).t(header, 4).s.substr(4);
}
const std::string kOneBlank = rec().t(" ", 1).s;

INSTANTIATE_TEST_SUITE_P(
    Extras, Groups,
    ::testing::Values(
        Group{"TransferOfAHeader",
              "xtransfer \"ab\" from file BASE to file OUT2;",
              {tag("tr"), rec().t("ab", 4).i(1).i(6).c('n').s}},
        Group{"TransferOfTheUnread",
              "xtransfer unread from file BASE to file OUT;",
              {tag("tr"), rec().t(" % r", 4).i(1).i(2).c('n').s}},
        // To a text file: its form, a long name of one blank.
        Group{"WriteToATextFile",
              "xwrite V to file TXT;",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('s', 1, {1}).s + file_fields(3, 't', "") + tail(1, 'r', "V", "", ' ', ""),
               kOneBlank}},
        // To a header-array file: the header and the long name's length.
        Group{"WriteToAHeaderArrayFile",
              "xwrite W to file OUT header \"WW\" longname \"Values of W     \";",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('s', 2, {1, 1}).s + file_fields(2, 'h', "WW") + tail(11, 'r', "W", "", ' ', ""),
               rec().t("Values of W", 11).s}},
        // A set mapping: "wm" and its mapping record first.
        Group{"WriteOfASetMapping",
              "xwrite (BY_ELEMENTS) MAP to file OUT header \"MAPE\";",
              {tag("3t"), rec().t("wm", 2).i(1).s, rec().c('c').i(8).t("MAP", 12).i(1).i(3).i(1).s,
               data('s', 8, {1}).s + file_fields(2, 'h', "MAPE") + tail(1, 'i', "MAP", "", ' ', ""),
               kOneBlank}},
        // A set, and all sets.
        Group{"WriteOfASet",
              "xwrite (SET) COM to file OUT header \"SCOM\";",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('s', -1, {}).s + file_fields(2, 'h', "SCOM") +
                   tail(1, 's', "COM", "???", 'n', ""),
               kOneBlank}},
        Group{"WriteOfAllSets",
              "xwrite (ALLSETS) to file OUT2;",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('s', -1, {}).s + file_fields(6, 'h', "xXaS") + tail(1, 'S', "", "???", 'n', ""),
               kOneBlank}},
        // Parts of a coefficient: an element constant of its own set keeps
        // form "c"; an index over a subset of the argument set makes form
        // "S" with the chain of subsets.
        Group{"WriteOfAnElement",
              "xwrite V(\"mfg\") to file TXT;",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('c', 1, {1}).s + file_fields(3, 't', "") + tail(1, 'r', "V", "", ' ', ""),
               kOneBlank, rec().i(2).i(0).s}},
        Group{"DisplayOverTheWholeSet",
              "xdisplay (ALL,c,COM) V(c);",
              {tag("3t"), rec().t("ds", 2).i(1).s,
               data('c', 1, {1}).s + file_fields(0, ' ', "") + tail(1, 'r', "V", "???", ' ', ""),
               rec().i(0).i(0).s}},
        Group{"WriteOverASubset",
              "xwrite (ALL,c,COM2) V(c) to file TXT;",
              {tag("3t"), rec().t("wr", 2).i(1).s,
               data('S', 1, {1}).s + file_fields(3, 't', "") + tail(1, 'r', "V", "", ' ', ""),
               kOneBlank, rec().i(0).i(2).i(1).i(1).i(1).i(0).s}}),
    [](const ::testing::TestParamInfo<Group>& i) { return std::string(i.param.name); });

TEST_F(Records, ElementOfASetReadAtRunTimeImpliesASetAndASubsetFirst) {
  const int z = add_coef("Z", 'r', {4});  // over SEC, whose names are read at run time
  const auto v = groups("xwrite Z(\"s2\") to file TXT;");
  ASSERT_EQ(v.size(), 10u);
  ASSERT_EQ(r5().NUMST, 8);
  ASSERT_EQ(r5().NUMSS, 2);
  const std::string name(r5().STNM(8).trim());
  EXPECT_EQ(elements_of(8), std::vector<std::string>{"s2"});
  const std::vector<std::string> want = {
      tag("st"),
      rec()
          .i(8)
          .t(name, 12)
          .i(1)
          .c('n')
          .c('f')
          .c('f')
          .i(0)
          .t("", 4)
          .i(0)
          .i(0)
          .i(0)
          .i(-1)
          .i(-1)
          .t("", 6)
          .c(' ')
          .i(0)
          .i(0)
          .i(0)
          .c('n')
          .s,
      tag("ss"),
      rec().i(2).c('n').i(8).c('e').s,
      rec().i(2).i(8).i(4).c('e').i(0).t("", 4).t(name, 12).t("SEC", 12).c('n').s,
      tag("3t"),
      rec().t("wr", 2).i(1).s,
      data('S', z, {4}).i(3).i(3).c('t').t("", 4).t("", 4).s + tail(1, 'r', "Z", "", ' ', ""),
      rec().t(" ", 1).s,
  };
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 9), want);
  EXPECT_EQ(v[9], rec().i(0).i(8).i(1).i(1).i(2).i(0).s);
  // The statement's own action, then those of its set and subset.
  EXPECT_EQ(r5().NUMIG, 3);
  EXPECT_EQ(r5().IGTP(2), "st");
  EXPECT_EQ(r5().IGTP(3), "ss");
  EXPECT_EQ(r5().NCSRIG(1), 1);
  EXPECT_EQ(r5().CSRIG(1), z);
}

TEST_F(Records, IntertemporalSubsetRecord) {
  const auto v = [&] {
    pass({"xset (intertemporal) T2 (t[1] - t[3]);", "xsubset T2 is subset of TIME;"});
    EXPECT_FALSE(st.error()) << take();
    return exs();
  }();
  // "st" and its record, then the subset's group.
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[2], tag("ss"));
  EXPECT_EQ(v[3], rec().i(2).c('i').i(8).c('e').s);
  EXPECT_EQ(v[4], rec().i(2).i(8).i(6).c('i').t("T2", 12).t("TIME", 12).c('n').s);
  EXPECT_EQ(v[4].size(), 42u);
}

// The subset writer on its own: the faults it finds after its head record,
// and a subset between sets of different types, which has no further record.
class SubsetWriter : public xtest::Pass {
 protected:
  static constexpr int kExs = 79;
  void SetUp() override {
    Pass::SetUp();
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::New;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, kExs, dir + "/w.exs", s), 0);
  }
  void TearDown() override {
    kv::fl_close(run, kExs);
    Pass::TearDown();
  }
  std::vector<std::string> written() {
    std::vector<std::string> v;
    kv::rl_rewind(run, kExs);
    std::vector<unsigned char> b;
    while (kv::rl_read(run, kExs, b) == 0) v.emplace_back(b.begin(), b.end());
    return v;
  }
};

TEST_F(SubsetWriter, IntertemporalSetsOfOtherElementStatusesStopAfterTheHead) {
  const int t5 = add_set("T5", 'f', {"t1"}, 1, 'i');
  const int ss = add_subset(t5, 6);
  kv::QBCDSS(run, kExs, ss, 'n', 'e', 0, " ", r5().NUMSS, st);
  EXPECT_EQ(st.trim(), "E-Expected ELST equal");
  EXPECT_NE(take().find("A fatal error"), std::string::npos);
  const std::vector<std::string> want = {tag("ss"), rec().i(ss).c('i').i(t5).c('e').s};
  EXPECT_EQ(written(), want);
}

TEST_F(SubsetWriter, DifferenceWithinItselfHasAnEmptyChain) {
  const int d = add_set("D", 'u', {}, 3);
  r5().STISCN(d) = r5().STIECN(d) = -100;
  r5().STISIN(d) = r5().STIEIN(d) = 1;
  const int ss = add_subset(d, 1);
  kv::QBCDSS(run, kExs, ss, 'n', 'C', 0, " ", r5().NUMSS, st);
  ASSERT_FALSE(st.error()) << take();
  const std::vector<std::string> want = {tag("ss"), rec().i(ss).c('n').i(d).c('C').s,
                                         rec().i(1).i(1).i(0).t("D", 12).t("COM", 12).c('n').s};
  EXPECT_EQ(written(), want);
}

TEST_F(SubsetWriter, DifferenceWhoseSecondOperandIsNoSubsetIsAnInternalFault) {
  const int d = add_set("D", 'u', {}, 3);
  r5().STISCN(d) = r5().STIECN(d) = -100;
  r5().STISIN(d) = 1;
  r5().STIEIN(d) = 3;  // REG is no subset of COM
  const int ss = add_subset(d, 1);
  kv::QBCDSS(run, kExs, ss, 'n', 'C', 0, " ", r5().NUMSS, st);
  EXPECT_EQ(st.trim(), "E-Not subset");
  EXPECT_EQ(written().size(), 2u);
}

TEST_F(SubsetWriter, SetsOfDifferentTypesGiveTheHeadAlone) {
  const int ss = add_subset(2, 6);  // COM2 (ordinary) in TIME (intertemporal)
  kv::QBCDSS(run, kExs, ss, 'y', 'e', 0, " ", r5().NUMSS, st);
  EXPECT_FALSE(st.error());
  const std::vector<std::string> want = {tag("ss"), rec().i(ss).c('n').i(2).c('e').s};
  EXPECT_EQ(written(), want);
}

TEST_F(SubsetWriter, RankedAndProductSetRecords) {
  // Ranked: operation "r" and no operands; product: "p" and both.
  struct Case {
    int code;
    char op;
    int op1, op2;
  } cases[] = {{-210, 'r', 0, 0}, {-140, 'p', 1, 3}, {-200, ' ', 1, 3}, {-5, ' ', 0, 0}};
  for (const Case& c : cases) {
    kv::SetRecordFields f;
    f.isin = 1;
    f.iein = 3;
    f.iscn = f.iecn = c.code;
    kv::QBCDST(run, kExs, 1, 'n', f, st);
    ASSERT_FALSE(st.error());
    const auto v = written();
    ASSERT_EQ(v.size(), 2u);
    const std::string r = v[1];
    EXPECT_EQ(r.substr(61, 1), std::string(1, c.op)) << c.code;
    EXPECT_EQ(r.substr(62, 12), rec().i(c.op1).i(c.op2).i(c.code == -200 ? 1 : 0).s.substr(4));
    kv::fl_close(run, kExs);
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Replace;
    s.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(run, kExs, dir + "/w.exs", s), 0);
  }
}

}  // namespace
