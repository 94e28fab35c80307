// Counted records: exact bytes of the markers, reading, skipping, backspace,
// the escape form and damaged files.
#include "core/record_layer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <string>

#include "core/fixed_text.hpp"
#include "tests/core/files_fixture.hpp"

namespace {

using kv::FlAccess;
using kv::FlForm;
using kv::FlStatus;
using Bytes = std::vector<unsigned char>;

class RecordLayer : public filestest::Files {
 protected:
  void open_new(const std::string& n, int unit = 51) {
    ASSERT_EQ(open(unit, n, FlStatus::New, FlForm::Unformatted), 0);
  }
  void open_old(const std::string& n, int unit = 51) {
    ASSERT_EQ(open(unit, n, FlStatus::Old, FlForm::Unformatted, FlAccess::Sequential, 0, true), 0);
  }
  static Bytes payload(size_t n, unsigned seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
    return b;
  }
};

struct MarkerCase {
  size_t len;
  bool known;
  Bytes lead;
  Bytes trail;
};

TEST_F(RecordLayer, MarkersAreByteExactAndReadBack) {
  const std::vector<MarkerCase> cases = {
      {4, true, {0x10}, {0x14}},
      {63, true, {0xFC}, {0x01, 0x01}},
      {64, true, {0x01, 0x01}, {0x01, 0x09}},
      {92, true, {0x71, 0x01}, {0x01, 0x79}},
      {100, true, {0x91, 0x01}, {0x01, 0x99}},
      {112, true, {0xC1, 0x01}, {0x01, 0xC9}},
      {40, true, {0xA0}, {0xA4}},
      {16, true, {0x40}, {0x44}},
      {16381, true, {0xF5, 0xFF}, {0xFF, 0xFD}},
      {16382, true, {0xF9, 0xFF}, {0x01, 0x00, 0x02}},
      {16384, true, {0x02, 0x00, 0x01}, {0x01, 0x00, 0x0E}},
      {16, false, {0x43, 0x00, 0x00, 0x00}, {0x50}},
      {28, false, {0x73, 0x00, 0x00, 0x00}, {0x80}},
      {100, false, {0x93, 0x01, 0x00, 0x00}, {0x01, 0xA1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.len) + (c.known ? " known" : " placeholder"));
    const std::string n = "m" + std::to_string(c.len) + (c.known ? "k" : "p");
    open_new(n);
    const Bytes p = payload(c.len);
    ASSERT_EQ(kv::rl_write(run, 51, p.data(), p.size(), c.known), 0);
    ASSERT_EQ(kv::fl_close(run, 51), 0);
    Bytes want = {0xFD};
    want.insert(want.end(), c.lead.begin(), c.lead.end());
    want.insert(want.end(), p.begin(), p.end());
    want.insert(want.end(), c.trail.begin(), c.trail.end());
    EXPECT_EQ(bytes(n), want);
    open_old(n);
    Bytes got;
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, p);
    EXPECT_EQ(kv::rl_read(run, 51, got), kv::kIosEof);
    kv::fl_close(run, 51);
  }
}

TEST_F(RecordLayer, HeaderRecordAndItemByItemWriting) {
  open_new("h");
  ASSERT_EQ(kv::rl_write(run, 51, "ABCD", 4, true), 0);
  // Items put one by one with the length unknown: placeholder rewritten.
  ASSERT_EQ(kv::rl_begin_write(run, 51, 0), 0);
  ASSERT_EQ(kv::rl_put(run, 51, "    ", 4), 0);
  const unsigned char one[4] = {1, 0, 0, 0};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kv::rl_put(run, 51, one, 4), 0);
  ASSERT_EQ(kv::rl_end_write(run, 51), 0);
  kv::fl_close(run, 51);
  const Bytes want = {0xFD, 0x10, 'A', 'B', 'C', 'D', 0x14, 0x43, 0, 0, 0, ' ', ' ', ' ',
                      ' ',  1,    0,   0,   0,   1,   0,    0,    0, 1, 0, 0,   0,   0x50};
  EXPECT_EQ(bytes("h"), want);
}

TEST_F(RecordLayer, KnownLengthThatDiffersIsAnError) {
  open_new("x");
  ASSERT_EQ(kv::rl_begin_write(run, 51, 8), 0);
  kv::rl_put(run, 51, "abc", 3);
  EXPECT_GT(kv::rl_end_write(run, 51), 0);
}

TEST_F(RecordLayer, PartialReadSkipAndBackspace) {
  open_new("r");
  const std::vector<size_t> sizes = {4, 92, 16382, 3, 300000};
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Bytes p = payload(sizes[i], static_cast<unsigned>(i));
    ASSERT_EQ(kv::rl_write(run, 51, p.data(), p.size(), i % 2 == 0), 0);
  }
  kv::fl_close(run, 51);
  open_old("r");
  // Reading only the first 4 bytes of each record leaves the file at the next.
  for (size_t i = 0; i < sizes.size(); ++i) {
    unsigned char b[4] = {0, 0, 0, 0};
    ASSERT_EQ(kv::rl_begin_read(run, 51), 0);
    const size_t k = std::min<size_t>(4, sizes[i]);
    ASSERT_EQ(kv::rl_get(run, 51, b, k), 0);
    EXPECT_EQ(b[0], payload(sizes[i], static_cast<unsigned>(i))[0]);
    ASSERT_EQ(kv::rl_end_read(run, 51), 0);
  }
  EXPECT_EQ(kv::rl_begin_read(run, 51), kv::kIosEof);
  // Backspace from the end walks back through every record.
  for (size_t i = sizes.size(); i-- > 0;) {
    ASSERT_EQ(kv::rl_backspace(run, 51), 0);
    Bytes got;
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, payload(sizes[i], static_cast<unsigned>(i)));
    ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  }
  // At the first record a backspace changes nothing.
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  EXPECT_EQ(kv::fl_tell(run, 51), 1);
  ASSERT_EQ(kv::rl_skip(run, 51), 0);
  ASSERT_EQ(kv::rl_skip(run, 51), 0);
  ASSERT_EQ(kv::rl_rewind(run, 51), 0);
  Bytes got;
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_EQ(got, payload(4, 0));
}

TEST_F(RecordLayer, BackspaceAfterFirstRecord) {
  open_new("b");
  kv::rl_write(run, 51, "ABCD", 4, true);
  kv::rl_write(run, 51, "EFGH", 4, false);
  kv::fl_close(run, 51);
  open_old("b");
  ASSERT_EQ(kv::rl_skip(run, 51), 0);
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  Bytes got;
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_EQ(got, Bytes({'A', 'B', 'C', 'D'}));
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  EXPECT_EQ(kv::fl_tell(run, 51), 1);
}

TEST_F(RecordLayer, GetPastTheRecordEndIsAnErrorAndTheNextRecordStillReads) {
  open_new("s");
  kv::rl_write(run, 51, "ABCD", 4, true);
  kv::rl_write(run, 51, "EF", 2, true);
  kv::fl_close(run, 51);
  open_old("s");
  unsigned char b[8];
  ASSERT_EQ(kv::rl_begin_read(run, 51), 0);
  EXPECT_EQ(kv::rl_get(run, 51, b, 8), kv::kIosRecordShort);
  ASSERT_EQ(kv::rl_end_read(run, 51), 0);
  Bytes got;
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_EQ(got, Bytes({'E', 'F'}));
}

TEST_F(RecordLayer, LargeRecordsAcrossTheBufferRoundTrip) {
  // Within the file's first bytes, which go out a small span at a time, and
  // across the size where the window widens to its whole.
  for (const size_t size : {3 * kv::FlFile::kBuf + 17,
                            static_cast<size_t>(kv::FlFile::kGrowAt) + kv::FlFile::kBuf + 17}) {
    SCOPED_TRACE(size);
    const std::string name = "big" + std::to_string(size);
    open_new(name);
    const Bytes big = payload(size, 5);
    const Bytes mid = payload(kv::FlFile::kBuf - 3, 9);
    // Item by item with an unknown length: the placeholder lies far behind.
    ASSERT_EQ(kv::rl_begin_write(run, 51, 0), 0);
    for (size_t at = 0; at < big.size(); at += 1000)
      ASSERT_EQ(kv::rl_put(run, 51, big.data() + at, std::min<size_t>(1000, big.size() - at)), 0);
    ASSERT_EQ(kv::rl_end_write(run, 51), 0);
    ASSERT_EQ(kv::rl_write(run, 51, mid.data(), mid.size(), false), 0);
    ASSERT_EQ(kv::rl_write(run, 51, big.data(), big.size(), true), 0);
    kv::fl_close(run, 51);
    open_old(name);
    Bytes got;
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, big);
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, mid);
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, big);
    EXPECT_EQ(kv::rl_read(run, 51, got), kv::kIosEof);
    kv::fl_close(run, 51);
  }
}

TEST_F(RecordLayer, WritingAfterRewindEndsTheFileThere) {
  open_new("w");
  kv::rl_write(run, 51, "ABCD", 4, true);
  kv::rl_write(run, 51, "EFGH", 4, true);
  ASSERT_EQ(kv::rl_rewind(run, 51), 0);
  ASSERT_EQ(kv::rl_skip(run, 51), 0);
  kv::rl_write(run, 51, "XY", 2, true);
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("w"), Bytes({0xFD, 0x10, 'A', 'B', 'C', 'D', 0x14, 0x08, 'X', 'Y', 0x0C}));
}

TEST_F(RecordLayer, EscapeFormIsReadAndBackspaced) {
  // Records "A\xFC" and "\xFEB" and "" in the escape form.
  put("e", {0xFC, 'A', 0xFC, 0xFC, 0xFE, 0xFC, 0xFE, 'B', 0xFE, 0xFE});
  open_old("e");
  Bytes got;
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_EQ(got, Bytes({'A', 0xFC}));
  unsigned char b[2];
  ASSERT_EQ(kv::rl_begin_read(run, 51), 0);
  ASSERT_EQ(kv::rl_get(run, 51, b, 1), 0);
  EXPECT_EQ(b[0], 0xFE);
  ASSERT_EQ(kv::rl_end_read(run, 51), 0);
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(kv::rl_read(run, 51, got), kv::kIosEof);
  for (const Bytes& want : {Bytes{}, Bytes{0xFE, 'B'}, Bytes{'A', 0xFC}}) {
    ASSERT_EQ(kv::rl_backspace(run, 51), 0);
    ASSERT_EQ(kv::rl_read(run, 51, got), 0);
    EXPECT_EQ(got, want);
    ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  }
  EXPECT_EQ(kv::fl_tell(run, 51), 1);
  // Read past the end of an escape-form record.
  ASSERT_EQ(kv::rl_begin_read(run, 51), 0);
  unsigned char c[3];
  EXPECT_EQ(kv::rl_get(run, 51, c, 3), kv::kIosRecordShort);
  ASSERT_EQ(kv::rl_end_read(run, 51), 0);
  ASSERT_EQ(kv::rl_read(run, 51, got), 0);
  EXPECT_EQ(got, Bytes({0xFE, 'B'}));
  // The escape form is never written.
  kv::fl_close(run, 51);
  ASSERT_EQ(open(51, "e", FlStatus::Old, FlForm::Unformatted), 0);
  EXPECT_GT(kv::rl_write(run, 51, "x", 1, true), 0);
}

TEST_F(RecordLayer, DamagedFilesGiveErrorsNotCrashes) {
  struct Case {
    const char* what;
    Bytes file;
    int open_status;  // 0: opens, then the first read gives read_status
    int read_status;
  };
  const std::vector<Case> cases = {
      {"unknown first byte", {0x41, 0x10, 'A', 'B', 'C', 'D', 0x14}, kv::kIosBadFirstByte, 0},
      {"payload cut short", {0xFD, 0x93, 0x01, 0x00, 0x00, 'a', 'b'}, 0, kv::kIosTruncated},
      {"huge length, tiny file", {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0}, 0, kv::kIosTruncated},
      {"marker cut short", {0xFD, 0x03, 0x00}, 0, kv::kIosTruncated},
      {"trailing marker missing", {0xFD, 0x10, 'A', 'B', 'C', 'D'}, 0, kv::kIosTruncated},
      {"trailing marker wrong", {0xFD, 0x10, 'A', 'B', 'C', 'D', 0x18}, 0, kv::kIosBadMarker},
      {"escape form without end", {0xFC, 'A', 'B'}, 0, kv::kIosTruncated},
      {"escape before nothing", {0xFC, 'A', 0xFC}, 0, kv::kIosTruncated},
      {"escape before a plain byte", {0xFC, 'A', 0xFC, 'x', 0xFE}, 0, kv::kIosBadMarker},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("d", c.file);
    const int o = open(51, "d", FlStatus::Old, FlForm::Unformatted, FlAccess::Sequential, 0, true);
    EXPECT_EQ(o, c.open_status);
    EXPECT_FALSE(kv::fl_iomsg(o == 0 ? c.read_status : o).empty());
    if (o != 0) {
      EXPECT_FALSE(kv::fl_connected(run, 51));
      continue;
    }
    Bytes got;
    EXPECT_EQ(kv::rl_read(run, 51, got), c.read_status);
    kv::fl_close(run, 51);
  }
  // Passing over the rest of a record finds the bad escape too.
  put("d", {0xFC, 'A', 0xFC, 'x', 0xFE});
  ASSERT_EQ(open(51, "d", FlStatus::Old, FlForm::Unformatted, FlAccess::Sequential, 0, true), 0);
  unsigned char a = 0;
  ASSERT_EQ(kv::rl_begin_read(run, 51), 0);
  ASSERT_EQ(kv::rl_get(run, 51, &a, 1), 0);
  EXPECT_EQ(kv::rl_end_read(run, 51), kv::kIosBadMarker);
  kv::fl_close(run, 51);
  // A trailing marker pointing before the file's start.
  put("d", {0xFD, 0x10, 'A', 'B', 'C', 'D', 0x40});
  ASSERT_EQ(open(51, "d", FlStatus::Old, FlForm::Unformatted, FlAccess::Sequential, 0, true), 0);
  kv::fl_seek_end(run, 51);
  EXPECT_EQ(kv::rl_backspace(run, 51), kv::kIosBadMarker);
}

TEST_F(RecordLayer, EmptyFileHasNoRecords) {
  put("z", {});
  open_old("z");
  Bytes got;
  EXPECT_EQ(kv::rl_read(run, 51, got), kv::kIosEof);
  EXPECT_EQ(kv::rl_backspace(run, 51), 0);
}

// The outcome of a search from the current position: reading the records'
// first 4 bytes one by one (the reference), or the index first and the
// reading from where it stops, as the header searches do.
struct Found {
  int how = 0;  // 1 found, 0 end of file, else the failing read's status
  int64_t pos = 0;
  std::string last;  // the 4 bytes the search left in its buffer
  bool operator==(const Found&) const = default;
};

std::string text4(const unsigned char* b) {
  return std::string(reinterpret_cast<const char*>(b), 4);
}

bool same_nocase(const std::string& a, const char* key) {
  for (int i = 0; i < 4; ++i)
    if (kv::lower_ascii(a[i]) != kv::lower_ascii(key[i])) return false;
  return true;
}

Found read_one_by_one(kv::Run& run, int unit, const char* key, std::string& seen) {
  for (;;) {
    unsigned char b[4] = {0, 0, 0, 0};
    int ios = kv::rl_begin_read(run, unit);
    if (ios == 0) {
      ios = kv::rl_get(run, unit, b, 4);
      const int e = kv::rl_end_read(run, unit);
      if (ios == 0) ios = e;
    }
    if (ios == kv::kIosEof) return {0, kv::fl_tell(run, unit), seen};
    if (ios != 0) return {ios, kv::fl_tell(run, unit), seen};
    seen = text4(b);
    if (same_nocase(seen, key)) return {1, kv::fl_tell(run, unit), seen};
  }
}

Found through_index(kv::Run& run, int unit, const char* key) {
  struct Ctx {
    unsigned char b[4];
    std::string seen;
    const char* key;
  } c{{0, 0, 0, 0}, "", key};
  const kv::RlFind f = kv::rl_find4(
      run, unit, key, c.b,
      [](void* p) {
        auto& x = *static_cast<Ctx*>(p);
        x.seen = text4(x.b);
        return same_nocase(x.seen, x.key);
      },
      &c);
  if (f == kv::RlFind::Found) return {1, kv::fl_tell(run, unit), c.seen};
  if (f == kv::RlFind::End) return {0, kv::fl_tell(run, unit), c.seen};
  return read_one_by_one(run, unit, key, c.seen);
}

// The same search through the records' first bytes passed in one call.
Found through_prefixes(kv::Run& run, int unit, const char* key) {
  struct Ctx {
    std::string seen;
    const char* key;
  } c{"", key};
  const int ios = kv::rl_each_prefix4(
      run, unit,
      [](void* p, const unsigned char* b) {
        auto& x = *static_cast<Ctx*>(p);
        x.seen = text4(b);
        return !same_nocase(x.seen, x.key);
      },
      &c);
  return {ios == 0 ? 1 : ios == kv::kIosEof ? 0 : ios, kv::fl_tell(run, unit), c.seen};
}

// From every record of the file, for each key: the same record found, the
// same place and buffer left, the same failing read.
void expect_searches_agree(kv::Run& run, int unit, const std::vector<const char*>& keys) {
  std::vector<int64_t> starts = {1};
  kv::fl_seek(run, unit, 1);
  while (kv::rl_skip(run, unit) == 0) starts.push_back(kv::fl_tell(run, unit));
  for (int64_t at : starts) {
    for (const char* key : keys) {
      SCOPED_TRACE(std::string(key) + " from " + std::to_string(at));
      ASSERT_EQ(kv::fl_seek(run, unit, at), 0);
      std::string seen;
      const Found want = read_one_by_one(run, unit, key, seen);
      ASSERT_EQ(kv::fl_seek(run, unit, at), 0);
      EXPECT_EQ(through_index(run, unit, key), want);
      ASSERT_EQ(kv::fl_seek(run, unit, at), 0);
      EXPECT_EQ(through_prefixes(run, unit, key), want);
    }
  }
}

// Counts the bytes the run reads from its files while it lives.
struct CountedReads {
  explicit CountedReads(kv::Run& run) : sys(run.mod<kv::KVFLAY>().sys), saved(sys) {
    sys.ctx = this;
    sys.pread = [](void* c, int fd, void* p, size_t n, int64_t off) -> long {
      auto& me = *static_cast<CountedReads*>(c);
      const long r = me.saved.pread(me.saved.ctx, fd, p, n, off);
      if (r > 0) me.bytes += r;
      return r;
    };
  }
  ~CountedReads() { sys = saved; }
  kv::FlSys& sys;
  kv::FlSys saved;
  int64_t bytes = 0;
};

TEST_F(RecordLayer, IndexSearchesAnswerAsReadingRecordsOneByOne) {
  open_new("ix");
  for (const char* p : {"ABCD", "xxxxlong payload", "abcd", "Q", "EFGH", "", "ABCDE"})
    ASSERT_EQ(kv::rl_write(run, 51, p, std::strlen(p), true), 0);
  const Bytes big = payload(300000);
  ASSERT_EQ(kv::rl_write(run, 51, big.data(), big.size(), false), 0);
  ASSERT_EQ(kv::rl_write(run, 51, "efgh", 4, true), 0);
  const std::vector<const char*> keys = {"ABCD", "efgh", "XXXX", "none"};
  expect_searches_agree(run, 51, keys);
  // Written over from the fourth record on: the index follows the file.
  ASSERT_EQ(kv::rl_rewind(run, 51), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kv::rl_skip(run, 51), 0);
  ASSERT_EQ(kv::rl_write(run, 51, "NONE", 4, true), 0);
  ASSERT_EQ(kv::rl_begin_write(run, 51, 0), 0);
  ASSERT_EQ(kv::rl_put(run, 51, "ef", 2), 0);
  ASSERT_EQ(kv::rl_put(run, 51, "GH and more", 11), 0);
  ASSERT_EQ(kv::rl_end_write(run, 51), 0);
  expect_searches_agree(run, 51, keys);
  // Stepping back goes where reading the markers goes.
  const int64_t end = kv::fl_tell(run, 51);
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  ASSERT_EQ(kv::rl_backspace(run, 51), 0);
  unsigned char b[4];
  ASSERT_EQ(kv::rl_read_prefix(run, 51, b, 4), 0);
  EXPECT_EQ(text4(b), "NONE");
  ASSERT_EQ(kv::rl_read_prefix(run, 51, b, 4), 0);
  EXPECT_EQ(kv::fl_tell(run, 51), end);
  kv::fl_close(run, 51);
  // The same file opened afresh: the index made from what is on the disk.
  open_old("ix");
  expect_searches_agree(run, 51, keys);
  kv::fl_close(run, 51);
}

// A file the run makes has its index as it writes it, and ending the file
// keeps the index of the records before the end, so that the searches read
// nothing; ended inside a record, the index is made again from the file.
TEST_F(RecordLayer, IndexOfAFileWrittenOrEndedNeedsNoReading) {
  open_new("ie");
  for (const char* p : {"ABCD", "xxxxlong payload", "abcd", "Q", "EFGH"})
    ASSERT_EQ(kv::rl_write(run, 51, p, std::strlen(p), true), 0);
  {
    CountedReads reads(run);
    ASSERT_EQ(kv::rl_rewind(run, 51), 0);
    EXPECT_EQ(through_index(run, 51, "abcd").how, 1);
    EXPECT_EQ(reads.bytes, 0);
  }
  const std::vector<const char*> keys = {"ABCD", "efgh", "XXXX", "none"};
  expect_searches_agree(run, 51, keys);
  ASSERT_EQ(kv::rl_rewind(run, 51), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kv::rl_skip(run, 51), 0);
  const int64_t end = kv::fl_tell(run, 51);
  ASSERT_EQ(kv::fl_endfile(run, 51), 0);
  {
    CountedReads reads(run);
    ASSERT_EQ(kv::rl_rewind(run, 51), 0);
    EXPECT_EQ(through_index(run, 51, "efgh"), (Found{0, end, "abcd"}));
    EXPECT_EQ(reads.bytes, 0);
  }
  expect_searches_agree(run, 51, keys);
  ASSERT_EQ(kv::fl_seek(run, 51, 3), 0);
  ASSERT_EQ(kv::fl_endfile(run, 51), 0);
  expect_searches_agree(run, 51, keys);
  ASSERT_EQ(kv::fl_seek(run, 51, 1), 0);
  ASSERT_EQ(kv::fl_endfile(run, 51), 0);
  expect_searches_agree(run, 51, keys);
  for (const char* p : {"EFGH", "Q"}) ASSERT_EQ(kv::rl_write(run, 51, p, std::strlen(p), false), 0);
  expect_searches_agree(run, 51, keys);
  kv::fl_close(run, 51);
  open_old("ie");
  expect_searches_agree(run, 51, keys);
  kv::fl_close(run, 51);
}

// Records whose values the caller keeps (written from where they lie): the
// index holds their first bytes only as far as the 4-byte key, so that the
// searches still read nothing, and a longer prefix is read from the file.
TEST_F(RecordLayer, PrefixesOfRecordsWithKeptBytesAreTheirFirstBytes) {
  const Bytes big = payload(70000, 3);
  struct Put {
    size_t from, n;
    bool kept;
  };
  const std::vector<std::vector<Put>> records = {
      {{0, 8, false}, {8, 60000, true}},                    // items, then kept values
      {{100, 60000, true}},                                 // kept from the first byte
      {{200, 2, false}, {300, 3, true}, {400, 20, false}},  // key across a kept piece
      {{500, 2, true}},                                     // shorter than the key
      {{600, 1, false}, {700, 1, true}, {800, 1, true}, {900, 30, true}},
  };
  open_new("kp");
  std::vector<Bytes> want;
  for (const auto& rec : records) {
    size_t len = 0;
    for (const Put& p : rec) len += p.n;
    Bytes w;
    ASSERT_EQ(kv::rl_begin_write(run, 51, static_cast<int64_t>(len)), 0);
    for (const Put& p : rec) {
      const unsigned char* b = big.data() + p.from;
      ASSERT_EQ(p.kept ? kv::rl_put_kept(run, 51, b, p.n) : kv::rl_put(run, 51, b, p.n), 0);
      w.insert(w.end(), b, b + p.n);
    }
    ASSERT_EQ(kv::rl_end_write(run, 51), 0);
    want.push_back(w);
  }
  ASSERT_EQ(kv::rl_flush(run, 51), 0);
  for (int n : {4, 8, 16}) {
    SCOPED_TRACE(n);
    CountedReads reads(run);
    ASSERT_EQ(kv::rl_rewind(run, 51), 0);
    for (const Bytes& w : want) {
      unsigned char b[16];
      if (static_cast<size_t>(n) > w.size()) {
        EXPECT_EQ(kv::rl_read_prefix(run, 51, b, n), kv::kIosRecordShort);
        continue;
      }
      ASSERT_EQ(kv::rl_read_prefix(run, 51, b, n), 0);
      EXPECT_EQ(Bytes(b, b + n), Bytes(w.begin(), w.begin() + n));
    }
    EXPECT_EQ(kv::rl_read_prefix(run, 51, nullptr, 0), kv::kIosEof);
    if (n == 4) {
      EXPECT_EQ(reads.bytes, 0);
    }
  }
  kv::fl_close(run, 51);
}

// A whole record written in one call (copied first bytes, then kept or
// copied ones) is the record begun, put part by part and ended: the same
// file bytes, and an index that answers the searches without reading.
TEST_F(RecordLayer, WholeRecordWithKeptBytesIsTheRecordPutPartByPart) {
  const Bytes big = payload(70000, 5);
  struct Rec {
    size_t from, n, k;
    bool lead4;
    bool copied = false;  // the k bytes copied as the n are
  };
  const std::vector<Rec> recs = {
      {0, 8, 60000, true},        {100, 0, 5, false},          {200, 2, 3, false},
      {300, 300, 10, true},       {400, 20, 0, false},         {500, 300, 0, true},
      {600, 0, 0, true},          {700, 3, 0, false},          {800, 64, 0, false},
      {900, 16, 9, false},        {1000, 8, 200, true, true},  {1300, 2, 254, false, true},
      {1600, 2, 255, true, true}, {2000, 8, 9000, true, true}, {12000, 300, 40, false, true},
      {13000, 0, 3, false, true}, {13100, 3, 30, true, true},
  };
  auto whole = [&](const Rec& r) {
    const unsigned char* b = big.data() + r.from;
    return r.copied ? kv::rl_write2(run, 51, b, r.n, b + r.n, r.k, r.lead4)
                    : kv::rl_write_kept(run, 51, b, r.n, b + r.n, r.k, r.lead4);
  };
  open_new("w1");
  for (const Rec& r : recs) ASSERT_EQ(whole(r), 0);
  ASSERT_EQ(kv::fl_close(run, 51), 0);
  open_new("w2");
  for (const Rec& r : recs) {
    const unsigned char* b = big.data() + r.from;
    const auto len = static_cast<int64_t>(r.n + r.k);
    ASSERT_EQ(r.lead4 ? kv::rl_begin_write_lead4(run, 51, len) : kv::rl_begin_write(run, 51, len),
              0);
    ASSERT_EQ(kv::rl_put(run, 51, b, r.n), 0);
    ASSERT_EQ(r.copied ? kv::rl_put(run, 51, b + r.n, r.k) : kv::rl_put_kept(run, 51, b + r.n, r.k),
              0);
    ASSERT_EQ(kv::rl_end_write(run, 51), 0);
  }
  ASSERT_EQ(kv::fl_close(run, 51), 0);
  EXPECT_EQ(bytes("w1"), bytes("w2"));
  // Written and searched in the same run: the index made while writing.
  open_new("w3");
  for (const Rec& r : recs) ASSERT_EQ(whole(r), 0);
  ASSERT_EQ(kv::rl_flush(run, 51), 0);
  CountedReads reads(run);
  ASSERT_EQ(kv::rl_rewind(run, 51), 0);
  for (const Rec& r : recs) {
    unsigned char b[16];
    if (r.n + r.k < 4) {
      EXPECT_EQ(kv::rl_read_prefix(run, 51, b, 4), kv::kIosRecordShort);
      continue;
    }
    // Of copied bytes the index holds as many as of the first ones.
    const int want = r.copied && r.n + r.k >= 16 ? 16 : 4;
    ASSERT_EQ(kv::rl_read_prefix(run, 51, b, want), 0);
    const auto at = big.begin() + static_cast<std::ptrdiff_t>(r.from);
    EXPECT_EQ(Bytes(b, b + want), Bytes(at, at + want));
  }
  EXPECT_EQ(reads.bytes, 0);
  kv::fl_close(run, 51);
  EXPECT_EQ(bytes("w3"), bytes("w1"));
}

// The index is scanned only as far as a search needs: searches of a file
// opened afresh answer as reading one by one from every place, also after
// the run has written over a file it had scanned in part; a header found at
// the first record reads only the bytes about it.
TEST_F(RecordLayer, IndexIsScannedOnlyAsFarAsASearchNeeds) {
  open_new("lz");
  const Bytes big = payload(3000);
  const char* heads[] = {"ABCD", "xxxxlong payload", "abcd", "Q", "EFGH", "", "ABCDE", "efgh"};
  for (int i = 0; i < 400; ++i) {
    const char* h = heads[i % 8];
    ASSERT_EQ(kv::rl_write(run, 51, h, std::strlen(h), i % 3 != 0), 0);
    if (i % 8 == 2) {
      ASSERT_EQ(kv::rl_write(run, 51, big.data(), big.size(), true), 0);
    }
  }
  kv::fl_close(run, 51);
  auto fresh = [&] { ASSERT_EQ(open(51, "lz", FlStatus::Old, FlForm::Unformatted), 0); };
  fresh();
  std::vector<int64_t> starts = {1};
  while (kv::rl_skip(run, 51) == 0) starts.push_back(kv::fl_tell(run, 51));
  kv::fl_close(run, 51);
  for (size_t k = 0; k < starts.size(); k += 37) {
    for (const char* key : {"ABCD", "efgh", "XXXX", "none"}) {
      SCOPED_TRACE(std::string(key) + " from " + std::to_string(starts[k]));
      fresh();
      ASSERT_EQ(kv::fl_seek(run, 51, starts[k]), 0);
      std::string seen;
      const Found want = read_one_by_one(run, 51, key, seen);
      kv::fl_close(run, 51);
      fresh();
      ASSERT_EQ(kv::fl_seek(run, 51, starts[k]), 0);
      EXPECT_EQ(through_index(run, 51, key), want);
      kv::fl_close(run, 51);
    }
  }
  // The bytes read to find the first record's header.
  {
    CountedReads reads(run);
    fresh();
    EXPECT_EQ(through_index(run, 51, "abcd").how, 1);
    kv::fl_close(run, 51);
    EXPECT_LT(reads.bytes, 8192);
  }
  EXPECT_GT(bytes("lz").size(), 150000u);
  // Written over after a search that scanned a part of the file.
  fresh();
  EXPECT_EQ(through_index(run, 51, "abcd").how, 1);
  ASSERT_EQ(kv::rl_skip(run, 51), 0);  // the 3000 bytes after it
  ASSERT_EQ(kv::rl_write(run, 51, "NEWW", 4, true), 0);
  ASSERT_EQ(kv::rl_write(run, 51, "efgh", 4, false), 0);
  expect_searches_agree(run, 51, {"ABCD", "efgh", "NEWW", "none"});
  kv::fl_close(run, 51);
}

TEST_F(RecordLayer, IndexLeavesADamagedTailToTheReading) {
  open_new("dt");
  for (const char* p : {"ABCD", "EFGH", "IJKL"}) ASSERT_EQ(kv::rl_write(run, 51, p, 4, true), 0);
  kv::fl_close(run, 51);
  Bytes raw = bytes("dt");
  const Bytes cases[] = {
      Bytes(raw.begin(), raw.end() - 2),  // the last record cut short
      [&] {
        Bytes d = raw;
        d.back() ^= 0x40;
        return d;
      }(),  // its trailing marker damaged
  };
  for (const Bytes& c : cases) {
    std::ofstream(path("dt"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.data()), static_cast<std::streamsize>(c.size()));
    open_old("dt");
    expect_searches_agree(run, 51, {"ABCD", "IJKL", "none"});
    ASSERT_EQ(kv::fl_seek(run, 51, 1), 0);
    EXPECT_GT(through_index(run, 51, "none").how, 0);
    kv::fl_close(run, 51);
  }
}

}  // namespace
