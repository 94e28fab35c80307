// Records written by hand, as a damaged or foreign file would hold them:
// every reader refuses what breaks its checks with its own code.
#include "core/le_bytes.hpp"
#include "ha_fixture.hpp"
#include "hafile/ha_io.hpp"

using namespace hatest;
using kv::Status;

namespace {

// Puts records on a file field by field, or with the project's writers, and checks the status text
// that the readers give for them. The usual path is open_new, write, close, open_old, read,
// compare; a blank status means the record was accepted. The tests share unit 60, so a file is
// closed before the next is opened on it. Where several reads use one open file, fl_rewind takes
// them back to the first record.
class Crafted : public HaFile {
 protected:
  // One counted record: blanks (when given), to-come, total, count, values.
  void counted(int unit, bool blanks, int tocome, int total, int count, int nvalues) {
    kv::PayloadOut o;
    if (blanks) o.blanks(4);
    o.int4(tocome);
    o.int4(total);
    o.int4(count);
    // nvalues is separate from count, so a record can hold fewer values than it claims.
    for (int i = 0; i < nvalues; ++i) o.int4(i + 1);
    ASSERT_EQ(kv::ha::write_record(run, unit, o, false), 0);
  }
  void def(int unit, const char* lead, const char* type, const char* stor, int ndim,
           std::vector<int> sizes) {
    kv::PayloadOut o;
    o.text(lead, 4);
    o.text(type, 2);
    o.text(stor, 4);
    o.text("long name", 70);
    o.int4(ndim);
    for (int v : sizes) o.int4(v);
    ASSERT_EQ(kv::ha::write_record(run, unit, o, true), 0);
  }
};

TEST_F(Crafted, CountedRecordChecks) {
  // To-come counts the records left, the current one included, so it has to fall by one down to 1,
  // while total stays the same and the counts add up to it. The good case has 7996 + 7996 + 25 =
  // 16017; "sum short" ends at 50 + 49 = 99 of 100, and "chain" jumps from 3 to 1.
  struct Case {
    const char* name;
    std::vector<std::array<int, 4>> recs;  // to-come, total, count, values present
    const char* status;
  } cases[] = {
      {"chain", {{3, 10, 5, 5}, {1, 10, 5, 5}}, "E--TYPE: 2  POSITION: 230"},
      {"total changes", {{2, 100, 50, 50}, {1, 99, 50, 50}}, "E--TYPE: 4  POSITION: 250"},
      {"sum short", {{2, 100, 50, 50}, {1, 100, 49, 49}}, "E--TYPE: 4  POSITION: 260"},
      {"negative count", {{1, 5, -1, 0}}, "E--TYPE: 1  POSITION: 210"},
      {"count above total", {{1, 5, 6, 6}}, "E--TYPE: 1  POSITION: 220"},
      {"record shorter than its count", {{1, 5, 5, 2}}, "E-Read error"},
      {"end of file inside the array", {{2, 10, 5, 5}}, "E--END OF FILE DURING READ"},
      {"good", {{3, 16017, 7996, 7996}, {2, 16017, 7996, 7996}, {1, 16017, 25, 25}}, ""},
  };
  for (const auto& c : cases) {
    open_new(60, "c.bin");
    for (const auto& r : c.recs) counted(60, true, r[0], r[1], r[2], r[3]);
    close(60);
    open_old(60, "c.bin");
    // Larger than the biggest total, 16017, so that a refusal comes from the records and not from
    // a lack of room.
    std::vector<int32_t> store(20000, 0);
    int nread = 0;
    Status s;
    kv::R1I1BD(run, 60, 20000, "CAP", store.data(), 1, nread, "    ", s);
    EXPECT_EQ(s.trim(), c.status) << c.name;
    close(60);
  }
  // A record without its blanks.
  open_new(60, "nb.bin");
  // The record now begins with the to-come count 1, where the reader is told to expect four
  // blanks.
  counted(60, false, 1, 0, 0, 0);
  close(60);
  open_old(60, "nb.bin");
  int32_t one = 0;
  int nread = 0;
  Status s;
  kv::R1I1BD(run, 60, 1, "CAP", &one, 1, nread, "    ", s);
  EXPECT_FALSE(s.blank());
  close(60);
}

TEST_F(Crafted, EmptyArrayIntoStoresOfNoCapacity) {
  open_new(60, "e.bin");
  counted(60, true, 1, 0, 0, 0);
  close(60);
  open_old(60, "e.bin");
  int nread = -1;
  Status a;
  // The character reader takes an empty array into a store of capacity 0; the integer reader below
  // refuses that capacity although there is nothing to store.
  kv::XMRCBD(run, 60, 0, "CAP", kv::Strs(), 1, 12, nread, "    ", a);
  EXPECT_TRUE(a.blank()) << a.str();
  EXPECT_EQ(nread, 0);
  kv::fl_rewind(run, 60);
  Status b;
  kv::R1I1BD(run, 60, 0, "CAP", nullptr, 1, nread, "    ", b);
  EXPECT_EQ(b.trim(), "E--TYPE: 1  POSITION: 120");
  kv::fl_rewind(run, 60);
  kv::FixedStr<8> eight[2];
  Status c;
  // The store's strings hold 8 characters and 12 are asked for, which is refused even with no
  // element to place.
  kv::XMRCBD(run, 60, 2, "CAP", kv::Strs(eight), 1, 12, nread, "    ", c);
  EXPECT_EQ(c.trim(), "E-ATTEMPT TO READ TOO MANY CHARACTERS");
  close(60);
}

TEST_F(Crafted, ArrayDefinitionChecks) {
  // Each row but the last breaks one rule of the definition record. Nine dimensions exceed the
  // seven that sz can hold, and none at all is refused too. Type letters are case-sensitive: "1c"
  // is an unexpected type, while "1C" passes that check and fails on its size of 0.
  struct Case {
    const char* lead;
    const char* type;
    const char* stor;
    int ndim;
    std::vector<int> sizes;
    const char* status;
  } cases[] = {
      {"    ", "RE", "FULL", 9, {1, 1, 1, 1, 1, 1, 1, 1, 1}, "E--TYPE: 3  POSITION: 110"},
      {"    ", "RE", "FULL", 0, {}, "E--TYPE: 3  POSITION: 105"},
      {"    ", "1c", "FULL", 2, {1, 1}, "E-UNEXPECTED DATA TYPE"},
      {"ABCD", "2I", "FULL", 2, {1, 1}, "E--TYPE: 3  POSITION: 120"},
      {"    ", "2R", "SPSE", 2, {1, 1}, "E-UNEXPECTED STORAGE METHOD"},
      {"    ", "1C", "FULL", 2, {3, 0}, "E--TYPE: 3  POSITION: 250"},
      {"    ", "2I", "FULL", 2, {-1, 4}, "E--TYPE: 3  POSITION: 340"},
      {"    ", "RE", "FULL", 3, {1, 2, 3}, ""},
  };
  // The status of reading the definition record of file n.
  auto read_def = [&](const char* n) {
    open_old(60, n);
    kv::FixedStr<2> t;
    kv::FixedStr<4> m;
    kv::FixedStr<70> ln;
    int nd = 0, sz[7];
    Status s;
    kv::RDR2HA(run, 60, t, m, 7, nd, sz, ln, s);
    close(60);
    return std::string(s.trim());
  };
  for (const auto& c : cases) {
    open_new(60, "d.bin");
    def(60, c.lead, c.type, c.stor, c.ndim, c.sizes);
    close(60);
    EXPECT_EQ(read_def("d.bin"), c.status) << c.type << " " << c.ndim;
  }
  // A record shorter than the definition: a read error.
  open_new(60, "s.bin");
  kv::PayloadOut o;
  o.blanks(4);
  o.text("2I", 2);
  // Only 6 characters, the blanks and the type, so the storage method and all after it are absent.
  kv::ha::write_record(run, 60, o, true);
  close(60);
  EXPECT_EQ(read_def("s.bin"), "E--READ ERROR");
}

TEST_F(Crafted, SetAndElementInformation) {
  // Three arguments REG, reg, COM (status k) with sizes 4, 4, 3.
  auto write_rec = [&](const char* st3, std::vector<int> sizes, int elarrays) {
    open_new(60, "se.bin");
    kv::SetElementRec r;
    // The count the record claims. Two name arrays follow whatever it says, one shared by REG and
    // reg, which differ only in case, and one for COM.
    r.nelarrays = elarrays;
    r.nargs = 3;
    r.setknown = true;
    r.sets[0] = "REG";
    r.sets[1] = "reg";
    r.sets[2] = "COM";
    for (int i = 0; i < 3; ++i) r.status[i] = st3[i];
    kv::PayloadOut o;
    kv::encode_set_element(o, r);
    kv::ha::write_record(run, 60, o, false);
    std::vector<kv::FixedStr<12>> n(4);
    for (int i = 0; i < 4; ++i) n[static_cast<size_t>(i)] = "n" + std::to_string(i);
    kv::XMPWCB(run, 60, 4, kv::CStrs(n), 1, sizes[0], 12, 30000, "    ", st);
    kv::XMPWCB(run, 60, 4, kv::CStrs(n), 1, sizes[2], 12, 30000, "    ", st);
    close(60);
    (void)sizes;
  };
  // The sizes are those the caller passes to the readers. REG and reg share their names, so 4 and
  // 5 cannot both be right. The names need 4 + 3 = 7 places, which a capacity of 10 holds and one
  // of 6 does not.
  struct Case {
    const char* st3;
    std::vector<int> sizes;
    int cap;
    const char* status;
  } cases[] = {
      {"kkk", {4, 4, 3}, 10, ""},
      {"kkk", {4, 5, 3}, 10, "E-Size problem"},
      {"kKk", {4, 4, 3}, 10, "E-Unexpected RDELST K"},
      {"kkk", {4, 4, 3}, 6, "E-Parameter value problem"},
      {"kkk", {4, 4, 3, 2}, 10, "E-ACDIM problem"},  // a fourth dimension the arguments lack
  };
  for (const auto& c : cases) {
    write_rec(c.st3, c.sizes, 2);
    open_old(60, "se.bin");
    int sizes[7] = {c.sizes[0], c.sizes[1], c.sizes[2], c.sizes.size() > 3 ? c.sizes[3] : 1,
                    1,          1,          1};
    kv::HaSetInfo si;
    kv::HaSetWork w;
    std::vector<kv::FixedStr<12>> el(10);
    Status s;
    // The first half fills si and w, which RDHSEB goes on from, so it is called only when this one
    // succeeds.
    kv::RDHSET(run, 60, sizes, 1, si, w, 7, s);
    if (!s.error())
      kv::RDHSEB(run, 60, sizes, 1, si, w, 7, kv::NameStore{kv::Strs(el), c.cap, "MYCAP"}, s);
    EXPECT_EQ(s.trim(), c.status) << c.st3 << c.sizes[1] << " " << c.cap;
    if (s.blank()) {
      // Seven names from two arrays. The argmap sum stands for 1, 1, 3: reg points to argument 1
      // for its names. Positions count from 1, so COM starts at 5, after REG's four, which is
      // el[4].
      EXPECT_EQ(w.tpstel, 7);
      EXPECT_EQ(w.nread, 2);
      EXPECT_EQ(si.argmap[0] + 10 * si.argmap[1] + 100 * si.argmap[2], 1 + 10 + 300);
      EXPECT_EQ(si.elpos[2], 5);
      EXPECT_EQ(el[4].trim(), "n0");
    }
    close(60);
  }
  // A count of element-name arrays that is not the number that follow (or
  // is negative) is a damaged file, said as such, not an internal error.
  for (int elarrays : {3, -3}) {
    write_rec("kkk", {4, 4, 3}, elarrays);
    open_old(60, "se.bin");
    int sz[7] = {4, 4, 3, 1, 1, 1, 1};
    kv::HaSetInfo si;
    kv::HaSetWork w;
    std::vector<kv::FixedStr<12>> el(10);
    Status s;
    out.str("");
    kv::RDHSET(run, 60, sz, 1, si, w, 7, s);
    if (!s.error())
      kv::RDHSEB(run, 60, sz, 1, si, w, 7, kv::NameStore{kv::Strs(el), 10, "MYCAP"}, s);
    EXPECT_EQ(s.trim(), "E 1 160") << elarrays;
    EXPECT_NE(out.str().find("damaged record"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("A fatal error has occurred"), std::string::npos) << out.str();
    close(60);
  }
  // Skipping both halves leaves the file at the next record.
  write_rec("kkk", {4, 4, 3}, 2);
  open_old(60, "se.bin");
  int sizes[7] = {4, 4, 3, 1, 1, 1, 1};
  kv::HaSetInfo si;
  kv::HaSetWork w;
  Status s;
  kv::RDHSET(run, 60, sizes, 0, si, w, 1, s);
  kv::RDHSEB(run, 60, sizes, 0, si, w, 1, kv::NameStore{kv::Strs(), 1, "MMEL"}, s);
  EXPECT_TRUE(s.blank()) << s.str();
  EXPECT_EQ(w.nelarrays, 2);
  std::vector<unsigned char> p;
  // The end of the file is reached only if both name arrays were passed over as well.
  EXPECT_EQ(kv::ha::read_record(run, 60, p), -1);
  close(60);
}

TEST_F(Crafted, BlockedReaderRefusals) {
  open_new(60, "b.bin");
  std::vector<float> v(60, 1.0f);
  const int n[7] = {10, 6, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::WR7RM(run, 60, "seq", "    ", 0, v.data(), kv::Section7{n, one, n}, 8000, st);
  close(60);
  open_old(60, "b.bin");
  int sz[7];
  std::vector<float> w(100);
  Status a;
  // Sixty values placed from position 50 would end at 109, beyond the 100 there are.
  kv::RD7RB1(run, 60, "    ", 100, w.data(), 50, sz, a);
  EXPECT_EQ(a.trim(), "E-Not enough room in array");
  EXPECT_NE(out.str().find(" Start at position 50."), std::string::npos);
  EXPECT_NE(out.str().find(" Array size is 100."), std::string::npos);
  kv::fl_rewind(run, 60);
  Status b;
  // No rewind follows, so the next read counts on this refusal leaving the file at its first
  // record.
  kv::RD7RB1(run, 60, std::string(201, ' '), 100, w.data(), 1, sz, b);
  EXPECT_EQ(b.trim(), "E-Blanks too long");
  Status c;
  // The file holds 10 by 6. w has room for all 60 values, so it is the second dimension, 5 against
  // 6, that is too small.
  const int d[7] = {10, 5, 1, 1, 1, 1, 1};
  kv::RD7RM(run, 60, "seq", "    ", 0, d, w.data(), one, sz, c);
  EXPECT_EQ(c.trim(), "E-Not enough room in array");
  close(60);
}

TEST_F(Crafted, BlockedReaderWithAZeroSizeAfterHugeOnes) {
  // The sizes record of an empty array whose other sizes are huge: the
  // product is 0, so nothing is placed; the strides must not overflow.
  open_new(60, "z.bin");
  kv::PayloadOut o;
  o.blanks(4);
  o.int4(1);
  o.int4(7);
  // Multiplied from the left, the first three sizes come close to 2 to the power 93, beyond 64
  // bits, before the 0 is reached.
  for (int v : {2147483647, 2147483647, 2147483647, 0, 1, 1, 1}) o.int4(v);
  ASSERT_EQ(kv::ha::write_record(run, 60, o, false), 0);
  close(60);
  open_old(60, "z.bin");
  int sz[7];
  // Filled with 7 so that a value stored by mistake would show.
  std::vector<float> w(4, 7.0f);
  Status a;
  kv::RD7RB1(run, 60, "    ", 4, w.data(), 1, sz, a);
  EXPECT_EQ(sz[3], 0);
  EXPECT_EQ(w, std::vector<float>(4, 7.0f));
  close(60);
}

TEST_F(Crafted, LongTextsAsPieces) {
  open_new(60, "p.har");
  kv::PUTCSHA(run, std::string(2500, 'a'), 60, "TEXT", "t", 1000, st);
  ASSERT_TRUE(st.blank()) << st.str();
  Status b;
  // Pieces of 100 make 25 strings, more than PUTCSHA can hold; pieces of 1000 make only three, of
  // 1000, 1000 and 500 characters.
  kv::PUTCSHA(run, std::string(2500, 'a'), 60, "TEXT", "t", 100, b);
  EXPECT_EQ(b.trim(), "E-LocalMaxNumStrings is too small");
  close(60);
  open_old(60, "p.har");
  std::vector<kv::FixedStr<1000>> s(3);
  int n = 0, len = 0;
  kv::FixedStr<70> ln;
  kv::GETCVN(run, 60, "TEXT", kv::Strs(s), 3, 1, n, len, ln, st);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(len, 1000);
  EXPECT_EQ(s[2].trim().size(), 500u);
  close(60);
}

}  // namespace
