// Header-level services: sizes texts, shape comparison, echo lines, item
// counts, duplicate headers on closing, file properties, creation
// information and model headers.
#include "ha_fixture.hpp"
#include "hafile/ha_io.hpp"
#include "startup/close_position.hpp"
#include "startup/duplicate_policy.hpp"

using namespace hatest;
using kv::Status;

namespace {

// Passed as the middle part of a Section7, where the block's start goes, this makes a block begin
// at position 1 in all seven dimensions.
const int kOne[7] = {1, 1, 1, 1, 1, 1, 1};

// Tests that share the run, the captured output and the status st of HaFile. Calls expected to
// succeed mostly pass st, which is then checked for being blank. Calls expected to fail get a
// Status of their own, so that their error can't be mistaken for one of the set-up's.
class Services : public HaFile {
 protected:
  void echo(const char* v) {
    Status s;
    kv::KVSEHA(run, v, s);
  }
};

TEST_F(Services, SizesTextsAndShapes) {
  // The count n says how many sizes go into the text. With -1 trailing ones are dropped, so 2, 0,
  // 1, 1... gives 2x0, but all ones still leave a single 1. With 0 the sizes are ignored: nine
  // everywhere still gives 1.
  struct Case {
    int n;
    int s[7];
    const char* text;
  } cases[] = {
      {-1, {5, 1, 1, 1, 1, 1, 1}, "5"},   {-1, {1, 1, 1, 1, 1, 1, 1}, "1"},
      {-1, {2, 0, 1, 1, 1, 1, 1}, "2x0"}, {3, {3, 4, 5, 1, 1, 1, 1}, "3x4x5"},
      {0, {9, 9, 9, 9, 9, 9, 9}, "1"},
  };
  for (const auto& c : cases) {
    char t[20];
    int used = 0, n = c.n;
    Status s;
    kv::KVCXSZ2(run, n, c.s, t, 20, used, s);
    // The length comes from used, so the comparison needs no terminator in t.
    EXPECT_EQ(std::string(t, static_cast<size_t>(used)), c.text);
  }
  bool same = false, exact = false;
  const int e1[7] = {3, 1, 4, 1, 1, 1, 1}, f1[7] = {3, 4, 1, 1, 1, 1, 1};
  // Sizes of 1 don't count against a match: 3x1x4 and 3x4 hold the same 12 values in the same
  // order, so same is true, exact is false and nothing is printed.
  kv::KVCHMD(run, e1, 2, f1, same, exact, st);
  EXPECT_TRUE(same);
  EXPECT_FALSE(exact);
  EXPECT_EQ(out.str(), "");
  const int e2[7] = {3, 4, 1, 1, 1, 1, 1}, f2[7] = {4, 3, 1, 1, 1, 1, 1};
  // Both shapes hold 12 values, but 3x4 and 4x3 order them differently, so an equal amount alone
  // is not enough.
  kv::KVCHMD(run, e2, 2, f2, same, exact, st);
  EXPECT_FALSE(same);
  EXPECT_NE(out.str().find("Expecting data of size 3x4 but found data of size 4x3"),
            std::string::npos);
  // Sizes texts longer than twenty characters.
  const int e3[7] = {1000, 500, 1000, 1, 1, 1, 1}, f3[7] = {1000, 500, 1000, 1, 1, 1, 2147483647};
  // The found shape's text has 30 characters, and the message goes on to a new line before it. A
  // mismatch is reported through same and the printed text, while st carries no error: the caller
  // has to look at same.
  kv::KVCHMD(run, e3, 7, f3, same, exact, st);
  EXPECT_FALSE(same);
  EXPECT_FALSE(st.error()) << st.trim();
  EXPECT_NE(out.str().find("Expecting data of size 1000x500x1000 but found data of size\n "
                           "1000x500x1000x1x1x1x2147483647 on the file."),
            std::string::npos)
      << out.str();
}

TEST_F(Services, EchoLines) {
  echo("on");
  const int s[7] = {3, 4, 2, 1, 1, 1, 1};
  // The action and type letters choose the words: w with r gives "Written real", r with i gives
  // "Read integer". Seven sizes are passed here, yet the trailing ones are left out. The header is
  // named only when the flag before it is true.
  kv::RPRWHS(run, "w", "r", 7, s, true, "ABCD", 78, st);
  const int t[7] = {10, 1, 1, 1, 1, 1, 1};
  kv::RPRWHS(run, "r", "i", 1, t, false, "    ", 78, st);
  EXPECT_NE(out.str().find("(Written real array, size 3x4x2, header 'ABCD'.)"), std::string::npos);
  EXPECT_NE(out.str().find("(Read integer array, size 10.)"), std::string::npos);
  // Writers echo, except for headers beginning XX in any case.
  open_new(60, "e.har");
  kv::FixedStr<12> n[3] = {"a", "b", "c"};
  kv::PUTCV(run, 60, "NAMS", kv::CStrs(n), 3, 1, 3, 5, "x", st);
  kv::PUTCV(run, 60, "xxab", kv::CStrs(n), 3, 1, 3, 5, "x", st);
  close(60);
  EXPECT_NE(out.str().find("(3 character strings, each of length 5 written. Header 'NAMS')"),
            std::string::npos);
  EXPECT_EQ(out.str().find("'xxab'"), std::string::npos);
  // Off: nothing, even with a wrong action.
  echo("off");
  // Emptied so that the check for no output below sees this call alone.
  out.str("");
  Status q;
  kv::RPRWHS(run, "z", "r", 7, s, true, "ABCD", 78, q);
  EXPECT_TRUE(q.blank());
  EXPECT_EQ(out.str(), "");
}

TEST_F(Services, ItemCountsAndCountedArrays) {
  open_new(60, "i.har");
  kv::FixedStr<12> n[5];
  kv::PUTCV(run, 60, "CHAR", kv::CStrs(n), 5, 1, 5, 12, "x", st);
  float r[12] = {};
  kv::PUTRV(run, 60, "REAL", r, 12, 1, 3, 4, "x", st);
  const int sz[7] = {2, 3, 1, 1, 1, 1, 1};
  kv::PUT7R(run, 60, "SEVN", r, kv::Section7{sz, kOne, sz}, "x", 8000, 0, st);
  // A "4b" item: header record and counted records directly.
  std::vector<int32_t> v(9000, 1);
  {
    kv::PayloadOut o;
    // The header record is just the four characters. No definition record follows it, unlike the
    // arrays written by the PUT routines.
    o.text("CNTD", 4);
    kv::ha::write_record(run, 60, o, true);
  }
  kv::WR1I1B(run, 60, 9000, v.data(), 1, 9000, 4000, "    ", st);
  kv::PUTRV(run, 60, "LAST", r, 12, 1, 1, 1, "x", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "i.har");
  int64_t c = 0;
  // The count is of elements, the product of the sizes: 3 x 4 = 12 for REAL and 2 x 3 = 6 for
  // SEVN.
  for (auto [h, want] : {std::pair<const char*, int64_t>{"CHAR", 5}, {"REAL", 12}, {"SEVN", 6}}) {
    kv::HAHMD1(run, 60, h, c, st);
    EXPECT_EQ(c, want) << h;
  }
  bool found = false;
  kv::RHMDV2(run, 60, "4b", "CNTD", true, found, c, st);
  EXPECT_EQ(c, 9000);
  // The counted array was passed over whole: the next record is LAST's header.
  kv::PS4BFS(run, 60, "LAST", found, st);
  EXPECT_TRUE(found);
  // Absence is no error in this call: found is false, the count is -1 and st stays blank.
  kv::RHMDV2(run, 60, "ha", "NONE", false, found, c, st);
  EXPECT_FALSE(found);
  EXPECT_EQ(c, -1);
  ASSERT_TRUE(st.blank()) << st.str();
  int count = 0;
  kv::FixedStr<4> one[1];
  // There is room for one name only, yet count comes back as 5, for CHAR, REAL, SEVN, CNTD and
  // LAST. It can therefore exceed the number of names stored.
  kv::LSTHD2(run, 60, true, 1, "MMHEAD", one, count, st);
  EXPECT_EQ(count, 5);
  close(60);
}

TEST_F(Services, DuplicateHeadersOnClosing) {
  // Leaves the file open, since the check for duplicates takes place when CLNWHF closes it.
  // Headers 1, 3 and 4 are the same name when case is ignored; header 2 is unique and must stay
  // out of the report.
  auto make = [&](const std::string& n) {
    open_new(60, n);
    int32_t v = 1;
    for (const char* h : {"ABCD", "XY12", "abcd", "ABCD"})
      kv::PUTIV(run, 60, h, &v, 1, 1, 1, 1, "x", st);
  };
  char pol = 'd', occ = 'n';
  kv::KVDPHS(run, 's', pol, occ, 0, st);
  make("d.har");
  Status a;
  // Under policy d the duplicates override the "keep": the close gives an error and the file is
  // gone afterwards.
  kv::CLNWHF(run, 60, "keep", a);
  EXPECT_EQ(a.trim(), "E-Duplicate headers");
  EXPECT_FALSE(kv::fl_exists(path("d.har")));
  const std::string rep = out.str();
  EXPECT_NE(rep.find("       1                  ABCD"), std::string::npos);
  EXPECT_NE(rep.find("       3                  abcd"), std::string::npos);
  EXPECT_NE(rep.find("       4                  ABCD"), std::string::npos);
  EXPECT_EQ(rep.find("       2                  XY12"), std::string::npos);
  EXPECT_NE(rep.find("deleted because of the above errors"), std::string::npos);

  // Under policy w the same headers give only a warning and the file stays.
  pol = 'w';
  occ = ' ';
  kv::KVDPHS(run, 's', pol, occ, 0, st);
  make("w.har");
  Status b;
  kv::CLNWHF(run, 60, "keep", b);
  EXPECT_EQ(b.trim(), "W-Duplicate headers");
  EXPECT_TRUE(kv::fl_exists(path("w.har")));
  out.str("");
  Status m;
  // Action m reports on files closed earlier in the run. The output was emptied just before, so
  // the name w.har can only come from this call.
  kv::KVDPHS(run, 'm', pol, occ, 0, m);
  EXPECT_EQ(m.trim(), "W-Have been duplicate headers");
  EXPECT_NE(out.str().find("w.har"), std::string::npos);
  // Close status "delete": no listing.
  make("x.har");
  out.str("");
  Status c;
  // Policy w is still in force and the file has the same duplicates, so only the close status
  // accounts for the silence. It is given in capitals here.
  kv::CLNWHF(run, 60, "DELETE", c);
  EXPECT_TRUE(c.blank()) << c.str();
  EXPECT_EQ(out.str().find("WARNING"), std::string::npos);
}

TEST_F(Services, FilePropertiesAndCreationInformation) {
  open_new(60, "p.har");
  kv::WRCREF(run, 60, "PROGRAM LINE", "header", st);
  kv::FixedStr<2> wt("ha");
  kv::KVFLWT(run, "wr", 60, wt, st);
  int nb = 4;
  kv::KVFLNB(run, "wr", 60, nb, st);
  kv::WMODEL(run, 60, "ha", "MODELNAM", 42, "the identifier", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "p.har");
  kv::FixedStr<2> got;
  // The same argument serves both directions: "wr" stores it in the file and "rd" fills it. The
  // type read here is handed to RMODEL below, so this call has to come first.
  kv::KVFLWT(run, "rd", 60, got, st);
  EXPECT_EQ(got, "ha");
  // Reset so that the 4 checked below must have come from the file.
  nb = 0;
  kv::KVFLNB(run, "rd", 60, nb, st);
  EXPECT_EQ(nb, 4);
  char model[8], ident[60];
  int ver = 0;
  kv::RMODEL(run, 60, false, got, model, 8, ver, ident, 60, st);
  EXPECT_EQ(ver, 42);
  // The name fills all 8 characters and leaves no room for a terminator, hence the explicit
  // length.
  EXPECT_EQ(std::string(model, 8), "MODELNAM");
  out.str("");
  kv::RCREPW(run, 60, "header", true, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_NE(out.str().find("This file was created at "), std::string::npos);
  EXPECT_NE(out.str().find("PROGRAM LINE"), std::string::npos);
  close(60);
  // An unformatted file and a file without creation information.
  open_new(61, "u.bin");
  kv::WRCREF(run, 61, "UNF PROGRAM", "unformatted", st);
  close(61);
  // One opening byte of the file, a 4-byte header record with a 1-byte marker at each end (6),
  // then 214 bytes of data with a 2-byte marker at each end: 225 in all.
  EXPECT_EQ(bytes("u.bin").size(), 1u + 6 + 214 + 2 + 2);
  open_old(61, "u.bin");
  out.str("");
  kv::RCREPW(run, 61, "unformatted", true, 0, st);
  EXPECT_NE(out.str().find("UNF PROGRAM"), std::string::npos);
  kv::FixedStr<2> w4;
  kv::KVFLWT(run, "rd", 61, w4, st);
  EXPECT_EQ(w4, "4b");  // no XXWT among the headers
  close(61);
  Status bad;
  // The unit is already closed, but the unknown file type is what gets reported.
  kv::WRCREF(run, 61, "x", "printer", bad);
  EXPECT_EQ(bad.trim(), "E-UNEXPECTED FILE TYPE");
}

TEST_F(Services, AWriteTypeReadThatIsNeitherOfTheTwoIsADamagedRecord) {
  open_new(60, "w.har");
  kv::FixedStr<2> zz("zz");
  // Written as an ordinary character array instead of through KVFLWT, which puts a type that is
  // neither 4b nor ha into the file.
  kv::PUTCV(run, 60, "XXWT", kv::CStrs(&zz), 1, 1, 1, 2, "How this file is written", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "w.har");
  kv::FixedStr<2> got;
  Status s;
  out.str("");
  kv::KVFLWT(run, "rd", 60, got, s);
  EXPECT_EQ(s.trim(), "E-Unexpected WriteType:zz");
  const std::string shown = out.str();
  EXPECT_NE(shown.find("**STOP since a damaged record at header 'XXWT' was read from unit number "
                       "60:\n     it gives the write type 'zz' where 4b or ha is due.\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("[File is '" + path("w.har") + "']"), std::string::npos) << shown;
  // Bad file content has its own message and must not be shown as a fatal error of the program.
  EXPECT_EQ(shown.find("A fatal error has occurred"), std::string::npos) << shown;
  close(60);
}

TEST_F(Services, ModelDescriptionHeaders) {
  open_new(60, "m.har");
  std::vector<kv::FixedStr<15>> vars = {"x", "y", "z"};
  kv::PUTCV(run, 60, "VARS", kv::CStrs(vars), 3, 1, 3, 15, "v", st);
  int32_t ncmp[3] = {2, 7, 1};
  kv::PUTIV(run, 60, "VNCP", ncmp, 3, 1, 3, 1, "n", st);
  std::vector<kv::FixedStr<12>> sets = {"REG", "COM"};
  kv::PUTCV(run, 60, "STNM", kv::CStrs(sets), 2, 1, 2, 12, "s", st);
  int32_t ssz[2] = {3, 4};
  kv::PUTIV(run, 60, "SSZ ", ssz, 2, 1, 2, 1, "z", st);
  std::vector<kv::FixedStr<80>> lab = {"regions", "goods"};
  kv::PUTCV(run, 60, "STLB", kv::CStrs(lab), 2, 1, 2, 80, "l", st);
  kv::FixedStr<1> stat[2] = {"k", "u"};
  // ELST is built by hand as a bare header record followed by counted character records, one
  // status letter for each set.
  kv::PayloadOut o;
  o.text("ELST", 4);
  kv::ha::write_record(run, 60, o, true);
  kv::WR1C1B(run, 60, 2, kv::CStrs(stat), 1, 2, 8000, "    ", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "m.har");
  // Set by hand because this file has no XXWT header, without which KVFLWT would answer 4b.
  kv::FixedStr<2> wt("ha");
  std::vector<kv::FixedStr<15>> vn(5);
  int32_t nc[5];
  int maxc = 0, nvar = 0;
  // The stores have room for 5 variables and the file holds 3, so nvar tells how many entries are
  // filled. maxc is the largest of the counts 2, 7 and 1.
  kv::RDVARS(run, 60, true, wt, 5, "MMNV", maxc, nvar, kv::Strs(vn), nc, st);
  EXPECT_EQ(nvar, 3);
  EXPECT_EQ(maxc, 7);
  std::vector<kv::FixedStr<12>> sn(5);
  std::vector<kv::FixedStr<80>> sl(5);
  int32_t sizes[5];
  bool complete = false;
  int nset = 0;
  kv::RDSTS(run, 60, true, wt, 5, "MMNST", complete, nset, kv::Strs(sn), sizes, kv::Strs(sl), st);
  EXPECT_TRUE(complete);
  EXPECT_EQ(nset, 2);
  bool present = false;
  int64_t nel = 0;
  kv::FixedStr<1> es[5];
  // Needs the sizes that RDSTS has just read. Only REG, with status k, adds its elements; COM,
  // with status u, adds none, so nel is 3 and not 3 + 4 = 7.
  kv::KVHMEL(run, 60, 5, 2, sizes, present, kv::Strs(es), nel, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_TRUE(present);
  EXPECT_EQ(nel, 3);
  close(60);
}

}  // namespace
