// Array writers, counted record writers and blocked real records: the bytes
// they put on the file, the record cutting and the refusals.
#include <cstring>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "ha_fixture.hpp"

using namespace hatest;
using kv::Status;

namespace {

class Writers : public HaFile {
 protected:
  // All payloads of the file n.
  std::vector<std::vector<unsigned char>> records(const std::string& n) {
    // The file must already be closed by its writer. A failed read ends the loop just as the end
    // of the file does, so the tests compare the number of records before they index into the
    // result.
    open_old(90, n);
    std::vector<std::vector<unsigned char>> r;
    std::vector<unsigned char> p;
    while (kv::rl_read(run, 90, p) == 0) r.push_back(p);
    close(90);
    return r;
  }
  // Here at is a zero-based byte offset into the payload, with the record markers already removed.
  // Nothing checks that four bytes are left there.
  static int i4(const std::vector<unsigned char>& p, size_t at) {
    return kv::get_int4(p.data() + at);
  }
};

TEST_F(Writers, EmptyCharacterArrayIsByteExact) {
  open_new(60, "a.har");
  kv::FixedStr<12> s[1];
  kv::PUTCV(run, 60, "ABCD", kv::CStrs(s), 1, 1, 0, 12, "long", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  const auto b = bytes("a.har");
  // The parts are the file's first byte, then ABCD between one-byte markers (6), the definition of
  // 92 bytes between two-byte markers (96), and 16 bytes behind a four-byte marker with one
  // closing byte (21).
  ASSERT_EQ(b.size(), 1u + 6 + 96 + 21);
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 7),
            hexv({0xFD, 0x10, 'A', 'B', 'C', 'D', 0x14}));
  // Array-definition record: shortest markers 71 01 .. 01 79.
  EXPECT_EQ(b[7], 0x71);
  EXPECT_EQ(b[8], 0x01);
  EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 19), "    1CFULL");
  EXPECT_EQ(b[101], 0x01);
  EXPECT_EQ(b[102], 0x79);
  // Empty data record with the placeholder marker: 43 00 00 00 .. 50.
  const std::vector<unsigned char> data(b.begin() + 103, b.end());
  EXPECT_EQ(data,
            hexv({0x43, 0, 0, 0, ' ', ' ', ' ', ' ', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x50}));
}

TEST_F(Writers, CountedOneDimensionalRecordCutting) {
  open_new(60, "c.bin");
  std::vector<int32_t> v(20000);
  // Each value is its own position counted from 1, so the first value of a record tells where the
  // cut fell.
  for (int i = 0; i < 20000; ++i) v[static_cast<size_t>(i)] = i + 1;
  kv::WR1I1B(run, 60, 20000, v.data(), 1, 20000, 8000, "    ", st);
  kv::WR1I1(run, 60, 1, v.data(), 1, 0, 8000, st);
  kv::WR1I1(run, 60, 7997, v.data(), 1, 7997, 8000, st);
  kv::WR1I1(run, 60, 7998, v.data(), 1, 7998, 8000, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  const auto r = records("c.bin");
  // The four calls give 3, 1, 1 and 2 records. Without the blanks 7997 values still fit in one
  // record, and 7998 need a second.
  ASSERT_EQ(r.size(), 3u + 1 + 1 + 2);
  // Blanks and three integers take four of the 8000 words, which leaves 7996 for values. The last
  // record has 20000 - 2 * 7996 = 4008.
  const int per[3] = {7996, 7996, 4008};
  for (int k = 0; k < 3; ++k) {
    // The first integer counts the records still to come, this one included, so it runs 3, 2, 1.
    EXPECT_EQ(i4(r[k], 4), 3 - k);
    EXPECT_EQ(i4(r[k], 8), 20000);
    EXPECT_EQ(i4(r[k], 12), per[k]);
  }
  EXPECT_EQ(i4(r[2], 16), 7996 * 2 + 1);  // first value of the third record
  EXPECT_EQ(r[3].size(), 12u);            // empty record without blanks: 1, 0, 0
  EXPECT_EQ(i4(r[3], 0), 1);
  EXPECT_EQ(r[4].size(), 12u + 7997 * 4);
  EXPECT_EQ(i4(r[5], 0), 2);
  // The empty record with blanks has the 1-byte marker (18 bytes on disk).
  open_new(61, "e.bin");
  // A null store is passed here because a count of 0 leaves no value to fetch.
  kv::WR1R1B(run, 61, 1, nullptr, 1, 0, 8000, "    ", st);
  close(61);
  EXPECT_EQ(bytes("e.bin").size(), 1u + 18);
  EXPECT_EQ(bytes("e.bin")[1], 0x40);
  // With no values the first position is not checked against the store.
  open_new(62, "z.bin");
  Status z;
  kv::WR1I1(run, 62, 3, v.data(), 5, 0, 8000, z);
  EXPECT_TRUE(z.blank()) << z.str();
  close(62);
  EXPECT_EQ(bytes("z.bin"), hexv({0xFD, 0x30, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x34}));
}

TEST_F(Writers, StringsAtTheirUsedLength) {
  open_new(60, "s.bin");
  std::vector<kv::FixedStr<1024>> s(100);
  for (int i = 0; i < 100; ++i) s[static_cast<size_t>(i)] = "name" + std::to_string(i);
  // The strings are stored at 1024 characters but written at 12.
  kv::XMPWCB(run, 60, 100, kv::CStrs(s), 1, 100, 12, 30000, "    ", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  const auto r = records("s.bin");
  ASSERT_EQ(r.size(), 4u);
  // The cut goes by the stored length, not the written one: 29 * 1024 = 29696 is within 30000 and
  // 30 * 1024 is not. Three records of 29 leave 13, although at 12 characters many more would fit.
  const int per[4] = {29, 29, 29, 13};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(i4(r[k], 12), per[k]);
    EXPECT_EQ(r[k].size(), 16u + 12u * static_cast<size_t>(per[k]));
  }
  // Three records of 29 took name0 to name86, so the fourth begins with name87, filled with blanks
  // to 12 characters.
  EXPECT_EQ(std::string(r[3].begin() + 16, r[3].begin() + 28), "name87      ");
}

TEST_F(Writers, MatrixSectionsAndColumnCutting) {
  open_new(60, "m.bin");
  std::vector<int32_t> a(100);
  // The store runs down the columns, and a value spells its place: row 3, column 2 holds 32.
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i) a[static_cast<size_t>((j - 1) * 10 + i - 1)] = 10 * i + j;
  kv::XW2I2B(run, 60, 10, 10, a.data(), 3, 2, 3, 2, 8000, "    ", st);
  std::vector<float> big(20000, 1.5f);
  kv::XW1R2B(run, 60, 20000, big.data(), 1, 10000, 2, 8000, "    ", st);
  kv::XW1I2B(run, 60, 1, a.data(), 500, 0, 5, 8000, "    ",
             st);  // empty: the position is not checked
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  const auto r = records("m.bin");
  ASSERT_EQ(r.size(), 1u + 4 + 1);
  // After the count come the section's 3 rows and 2 columns, then the bounds of this piece. The
  // bounds count from the start of the section, so store rows 3 to 5 appear as 1 to 3. The values
  // follow column by column.
  const int want[] = {1, 3, 2, 1, 3, 1, 2, 32, 42, 52, 33, 43, 53};
  for (int k = 0; k < 13; ++k) EXPECT_EQ(i4(r[0], 4 + 4 * k), want[k]) << k;
  // A column of 10000 values is too long for one record, so it is cut into rows 1 to 7991 and 7992
  // to 10000. Two columns therefore make four records.
  EXPECT_EQ(i4(r[1], 16), 1);
  EXPECT_EQ(i4(r[1], 20), 7991);
  EXPECT_EQ(i4(r[2], 16), 7992);
  EXPECT_EQ(i4(r[2], 20), 10000);
  EXPECT_EQ(i4(r[4], 4), 1);
  // No rows and 5 columns: the row bounds 1 to 0 mark the empty range, and the record ends after
  // its 32 bytes of counts and bounds.
  const int empty[] = {1, 0, 5, 1, 0, 1, 5};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(i4(r[5], 4 + 4 * k), empty[k]);
  EXPECT_EQ(r[5].size(), 32u);
}

// A block takes two records, its bounds and its values, so counts has two entries for each block.
// krec is one more, for the sizes record in front.
struct BlockCase {
  int n[7];
  int cap;
  std::vector<int> counts;  // to-come of every record after the sizes record
  int krec;
  int cut = 0;                                // dimension cut into pieces (1-7), 0: none
  std::vector<std::pair<int, int>> pieces{};  // its lo, hi in each block's bounds record
};

TEST_F(Writers, BlockedRealRecords) {
  // Blocks are cut along the last dimension that has to be split. In the second case one index of
  // dimension 3 is 100 * 50 = 5000 values and two would pass the limit, so there are three blocks.
  // In the third, 7 * 1000 values fit, but 8000 exceed the 7996 a record can take. The fifth has
  // no values and still writes one block. The last has room for one value per block and is checked
  // only for counts and order.
  const BlockCase cases[] = {
      {{10, 10, 1, 1, 1, 1, 1}, 8000, {2, 1}, 3, 1, {{1, 10}}},
      {{100, 50, 3, 1, 1, 1, 1}, 8000, {6, 5, 4, 3, 2, 1}, 7, 3, {{1, 1}, {2, 2}, {3, 3}}},
      {{1000, 1, 1, 1, 1, 1, 12}, 8000, {4, 3, 2, 1}, 5, 7, {{1, 7}, {8, 12}}},
      {{20000, 1, 1, 1, 1, 1, 1},
       8000,
       {6, 5, 4, 3, 2, 1},
       7,
       1,
       {{1, 7996}, {7997, 15992}, {15993, 20000}}},
      {{4, 0, 3, 1, 1, 1, 1}, 8000, {2, 1}, 3},
      {{2, 2, 1, 1, 1, 1, 1}, 5, {8, 7, 6, 5, 4, 3, 2, 1}, 9},
  };
  int ci = 0;
  for (const auto& c : cases) {
    const std::string n = "b" + std::to_string(ci++);
    int64_t total = 1;
    for (int x : c.n) total *= x;
    // A dimension of 0 makes total 0. The store still gets one element, and d below keeps its
    // extents at 1 or more.
    std::vector<float> v(static_cast<size_t>(std::max<int64_t>(total, 1)));
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i);
    const int s[7] = {1, 1, 1, 1, 1, 1, 1};
    int d[7];
    for (int i = 0; i < 7; ++i) d[i] = std::max(c.n[i], 1);
    open_new(60, n);
    Status s1;
    kv::WR7RM(run, 60, "seq", "    ", 0, v.data(), kv::Section7{d, s, c.n}, c.cap, s1);
    ASSERT_TRUE(s1.blank()) << s1.str();
    close(60);
    const auto r = records(n);
    ASSERT_EQ(r.size(), c.counts.size() + 1) << n;
    // Ten words: the blanks, the record count, the number of dimensions and the seven sizes.
    EXPECT_EQ(r[0].size(), 40u);
    EXPECT_EQ(i4(r[0], 4), c.krec);
    EXPECT_EQ(i4(r[0], 8), 7);
    // Every value comes back once, in order, within the blocks' bounds.
    int64_t next = 0;
    for (size_t k = 1; k < r.size(); ++k) {
      EXPECT_EQ(i4(r[k], 4), c.counts[k - 1]) << n << " record " << k;
      // Record 0 holds the sizes, so odd records are bounds and even ones are values.
      if (k % 2 == 1) {
        // Blanks, the count and seven pairs of bounds make 16 words. The pair of dimension dd
        // starts at byte 8 * dd.
        EXPECT_EQ(r[k].size(), 64u);
        // Dimensions below the cut are whole; the cut one holds its piece.
        for (int dd = 1; dd < c.cut; ++dd) {
          EXPECT_EQ(i4(r[k], 8 * dd), 1) << n;
          EXPECT_EQ(i4(r[k], 8 * dd + 4), c.n[dd - 1]) << n;
        }
        if (c.cut > 0) {
          // Records 1 and 2 belong to block 0, records 3 and 4 to block 1, so (k - 1) / 2 gives
          // the piece.
          const auto& pc = c.pieces[(k - 1) / 2];
          EXPECT_EQ(i4(r[k], 8 * c.cut), pc.first) << n << " block " << (k + 1) / 2;
          EXPECT_EQ(i4(r[k], 8 * c.cut + 4), pc.second) << n << " block " << (k + 1) / 2;
        }
      } else {
        // The values start after the blanks and the count, at byte 8.
        for (size_t at = 8; at < r[k].size(); at += 4) {
          float f;
          std::memcpy(&f, r[k].data() + at, 4);
          EXPECT_EQ(f, static_cast<float>(next)) << n;
          ++next;
        }
      }
    }
    // The loop compares only values that are there. This catches blocks that end too early, and
    // with a size of 0 it asks for no value.
    EXPECT_EQ(next, total) << n;
  }
}

TEST_F(Writers, BlockedRecordsOfASection) {
  // Sections of one block from a larger store (a 5 x 2 x 1 x .. x 3 array
  // holding 0, 1, 2 ...): the values in the order of the section's indices.
  struct SectionCase {
    int n[7], d[7], s[7];
    std::vector<float> want;
  };
  // A wanted value is its offset in the store. In the first case the section starts at index 2 of
  // dimension 1 and 2 of dimension 7, offset 1 + 5 = 6, and the next run is 5 further on, at 11.
  // In the third, dimension 2 has two indices in the store, so the runs are 10 apart: 5 and 15.
  const SectionCase cases[] = {
      {{3, 1, 1, 1, 1, 1, 2}, {5, 1, 1, 1, 1, 1, 3}, {2, 1, 1, 1, 1, 1, 2}, {6, 7, 8, 11, 12, 13}},
      // Whole columns of the store: one run from the section's first value.
      {{5, 1, 1, 1, 1, 1, 2},
       {5, 1, 1, 1, 1, 1, 3},
       {1, 1, 1, 1, 1, 1, 2},
       {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      // One of the store's two indices of dimension 2: runs apart.
      {{5, 1, 1, 1, 1, 1, 2},
       {5, 2, 1, 1, 1, 1, 3},
       {1, 2, 1, 1, 1, 1, 1},
       {5, 6, 7, 8, 9, 15, 16, 17, 18, 19}},
  };
  std::vector<float> v(30);
  for (int i = 0; i < 30; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
  int ci = 0;
  for (const auto& c : cases) {
    const std::string name = "sec" + std::to_string(ci++);
    open_new(60, name);
    kv::WR7RM(run, 60, "seq", "    ", 0, v.data(), kv::Section7{c.d, c.s, c.n}, 8000, st);
    close(60);
    const auto r = records(name);
    // A section that fits one block gives the sizes, the bounds and the values, so the values are
    // in r[2].
    ASSERT_EQ(r.size(), 3u) << name;
    std::vector<float> got((r[2].size() - 8) / 4);
    std::memcpy(got.data(), r[2].data() + 8, got.size() * 4);
    EXPECT_EQ(got, c.want) << name;
  }
}

// A new Status for each call keeps the messages apart. The texts fix which check answers: a string
// length of 0, a record limit below one string, and so on.
TEST_F(Writers, Refusals) {
  open_new(60, "r.bin");
  kv::FixedStr<12> s[3];
  Status a;
  kv::PUTCV(run, 60, "ABCD", kv::CStrs(s), 3, 1, 3, 0, "x", a);
  EXPECT_EQ(a.trim(), "E--TYPE: 1  POSITION: 110");
  Status b;
  kv::XMPWCB(run, 60, 3, kv::CStrs(s), 1, 3, 12, 10, "    ", b);
  EXPECT_EQ(b.trim(), "E--TYPE: 1  POSITION: 150");
  // With no strings the first one must still lie within the store.
  Status b0;
  // This differs from the integer writers, which accept a first position outside the store when
  // the count is 0.
  kv::XMPWCB(run, 60, 3, kv::CStrs(s), 5, 0, 12, 30000, "    ", b0);
  EXPECT_EQ(b0.trim(), "E--TYPE: 1  POSITION: 120");
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  float f = 0;
  Status c;
  // The access type is compared exactly: seq is accepted elsewhere in these tests, SEQ is not.
  kv::WR7RM(run, 60, "SEQ", "    ", 0, &f, kv::Section7{one, one, one}, 8000, c);
  EXPECT_EQ(c.trim(), "E-Unexpected access type");
  Status d;
  kv::WR7RM(run, 60, "dir", "    ", 1, &f, kv::Section7{one, one, one}, 20, d);
  EXPECT_EQ(d.trim(), "E-MMRECL too small");
  Status e;
  kv::PUTCV(run, 60, "AB", kv::CStrs(s), 3, 1, 3, 12, "x", e);
  EXPECT_EQ(e.trim(), "E-UNEXPECTED HEADER LENGTH");
  Status g;
  // Four blanks pass the length check that refused AB, and are then turned down as a name.
  kv::PUTCV(run, 60, "    ", kv::CStrs(s), 3, 1, 3, 12, "x", g);
  EXPECT_EQ(g.trim(), "E-INVALID HEADER");
  close(60);
  // The one byte is the 0xFD that starts a new file. The checks therefore run before the header
  // record goes out.
  EXPECT_EQ(bytes("r.bin").size(), 1u);  // nothing was written
  EXPECT_NE(out.str().find("A fatal error"), std::string::npos);
}

TEST_F(Writers, LongNameTruncatedIsAWarning) {
  open_new(60, "w.bin");
  kv::FixedStr<12> s[1];
  kv::PUTCV(run, 60, "ABCD", kv::CStrs(s), 1, 1, 1, 12, std::string(75, 'L'), st);
  // A warning does not stop the write: the three records of the array are still there.
  EXPECT_EQ(st.trim(), "W-Long name truncated");
  close(60);
  const auto r = records("w.bin");
  ASSERT_EQ(r.size(), 3u);
  // The long name follows four blanks and the six characters 1CFULL, so it fills bytes 10 to 79 of
  // the definition record.
  EXPECT_EQ(std::string(r[1].begin() + 10, r[1].begin() + 80), std::string(70, 'L'));
}

TEST_F(Writers, RealArrayWithSetInformation) {
  const int n[7] = {4, 3, 2, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  std::vector<float> v(24, 2.0f);
  kv::HaSetInfo si;
  si.dimsmatch = 1;
  si.nargs = 2;
  si.setknown = 1;
  si.status[0] = si.status[1] = 'k';
  open_new(60, "re.bin");
  Status a;
  // Two set arguments leave dimension 3, of size 2, without one. With nargs at 3 this check
  // passes, and the next call gets as far as the unknown status letter.
  kv::PUT7RE(run, 60, "ABCD", v.data(), kv::Section7{n, one, n}, 1, si, 0, kv::CStrs(), "x", 8000,
             0, a);
  EXPECT_EQ(a.trim(), "E-ACDIM,ARDIM problem");
  si.nargs = 3;
  si.status[2] = 'x';
  Status b;
  kv::PUT7RE(run, 60, "ABCD", v.data(), kv::Section7{n, one, n}, 1, si, 0, kv::CStrs(), "x", 8000,
             0, b);
  EXPECT_EQ(b.trim(), "E-Unexpected STELST x");
  close(60);
}

}  // namespace

namespace {

TEST_F(Writers, DirectAccessWorkRecordsRoundTrip) {
  kv::FlOpenSpec sp;
  sp.status = kv::FlStatus::Replace;
  sp.form = kv::FlForm::Unformatted;
  sp.access = kv::FlAccess::Direct;
  // The record length is in bytes: 400 of them hold the 100 words passed to WR7RM as its limit.
  sp.recl = 400;
  ASSERT_EQ(kv::fl_open(run, 62, path("w.dir"), sp), 0);
  // R = 100: c = 80, k = 1, pieces of 8 columns: 8, 8, 4, KREC = 4.
  const int n[7] = {10, 20, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  std::vector<float> v(200);
  for (int i = 0; i < 200; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i);
  // The 3 is the record to start at. The sizes go to record 3 and the pieces to records 4 to 6,
  // one record each, and the read must start at the same number.
  kv::WR7RM(run, 62, "dir", "    ", 3, v.data(), kv::Section7{n, one, n}, 100, st);
  ASSERT_TRUE(st.blank()) << st.str();
  std::vector<float> back(11 * 20, -1.0f);
  const int d[7] = {11, 20, 1, 1, 1, 1, 1};
  // Reading to index 2 of a store with 11 rows leaves row 1 alone, so a wrong stride or start
  // would disturb the -1 there.
  const int s[7] = {2, 1, 1, 1, 1, 1, 1};
  int sz[7];
  kv::RD7RM(run, 62, "dir", "    ", 3, d, back.data(), s, sz, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(sz[1], 20);
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(back[static_cast<size_t>(j * 11 + i + 1)], v[static_cast<size_t>(j * 10 + i)]);
  EXPECT_EQ(back[0], -1.0f);
  std::vector<unsigned char> rec(400);
  ASSERT_EQ(kv::fl_read_rec(run, 62, 3, rec.data(), 400), 0);
  EXPECT_EQ(kv::get_int4(rec.data()), 4);  // KREC, no blanks
  ASSERT_EQ(kv::fl_read_rec(run, 62, 6, rec.data(), 400), 0);
  EXPECT_EQ(kv::get_int4(rec.data()), 1);
  // The pieces before it took 8 + 8 columns, so the last one starts at 17.
  EXPECT_EQ(kv::get_int4(rec.data() + 12), 17);  // lo2 of the last piece
  kv::fl_close(run, 62);
}

TEST_F(Writers, SetAndElementRecordOfRepeatedSets) {
  const int n[7] = {2, 2, 3, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  std::vector<float> v(12, 1.0f);
  std::vector<kv::FixedStr<12>> eltab = {"a", "b", "x", "y", "z"};
  // The last number is the position of a set's first name in eltab. REG and reg share position 1
  // (a, b), and COM starts at 3 (x, y, z).
  const kv::HaSetInfo si = set_info("C", {{"REG", 'k', 1}, {"reg", 'k', 1}, {"COM", 'k', 3}});
  open_new(60, "se.har");
  kv::PUT7RE(run, 60, "ABCD", v.data(), kv::Section7{n, one, n}, 1, si, 5, kv::CStrs(eltab), "x",
             8000, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  const auto r = records("se.har");
  // Header and definition, the set and element record, two arrays of names, then the sizes, bounds
  // and values of a single block.
  ASSERT_EQ(r.size(), 2u + 1 + 2 + 3);
  // With set information the definition is 112 bytes long, against 92 for the character array
  // above.
  EXPECT_EQ(r[1].size(), 112u);
  EXPECT_EQ(i4(r[2], 4), 2);  // element-array count: REG's names serve reg
  EXPECT_EQ(i4(r[3], 8), 2);  // first names array: 2 names
  EXPECT_EQ(i4(r[4], 8), 3);  // then COM's 3
  EXPECT_EQ(std::string(r[4].begin() + 16, r[4].begin() + 17), "x");
  // The whole file on disk: header 6, definition 116, then the rest.
  EXPECT_EQ(bytes("se.har")[7], 0xC1);
}

}  // namespace
