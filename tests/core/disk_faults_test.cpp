// The file layer on a misbehaving disk: interrupted calls and short writes
// change nothing in what reaches the file, a full disk is reported by the
// call that meets it and the file keeps exactly what fitted.
#include "tests/core/disk_faults.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record_layer.hpp"
#include "tests/core/files_fixture.hpp"

namespace {

using kv::FlAccess;
using kv::FlForm;
using kv::FlStatus;

class DiskFaults : public filestest::Files {
 protected:
  // Text lines, counted records (one beyond the buffer, which goes straight
  // to the file, and one of unknown length whose marker is written last)
  // and a direct-access record, each on a file of its own named with the
  // prefix p.
  void write_all(const std::string& p) {
    ASSERT_EQ(open(51, p + "t.txt", FlStatus::New, FlForm::Formatted), 0);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(kv::fl_write_line(run, 51, "line " + std::to_string(i)), 0);
    }
    ASSERT_EQ(kv::fl_rewind(run, 51), 0);
    std::string l;
    ASSERT_EQ(kv::fl_read_line(run, 51, l), 0);
    EXPECT_EQ(l, "line 0");
    ASSERT_EQ(kv::fl_endfile(run, 51), 0);  // the file is now the one line
    ASSERT_EQ(kv::fl_write_line(run, 51, "after"), 0);
    EXPECT_EQ(kv::fl_close(run, 51), 0);

    ASSERT_EQ(open(52, p + "r.bin", FlStatus::New, FlForm::Unformatted), 0);
    std::vector<unsigned char> big(kv::FlFile::kBuf + 10);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(kv::rl_write(run, 52, "head", 4, true), 0);
    ASSERT_EQ(kv::rl_write(run, 52, big.data(), big.size(), true), 0);
    ASSERT_EQ(kv::rl_write(run, 52, big.data(), 300, false), 0);
    EXPECT_EQ(kv::fl_close(run, 52), 0);

    // Records whose payloads are kept bytes, gathered with the small ones
    // between them; a record of unknown length among them sends its
    // marker back to its start.
    ASSERT_EQ(open(54, p + "g.bin", FlStatus::New, FlForm::Unformatted), 0);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(kv::rl_begin_write_lead4(run, 54, 5 + 40000), 0);
      ASSERT_EQ(kv::rl_put(run, 54, "kept", 4), 0);
      ASSERT_EQ(kv::rl_put_kept(run, 54, big.data() + i, 1), 0);
      ASSERT_EQ(kv::rl_put_kept(run, 54, big.data() + 100 * i, 40000), 0);
      ASSERT_EQ(kv::rl_end_write(run, 54), 0);
      ASSERT_EQ(kv::rl_write(run, 54, big.data(), static_cast<size_t>(10 + i), i != 1), 0);
    }
    ASSERT_EQ(kv::rl_flush(run, 54), 0);
    EXPECT_EQ(kv::fl_close(run, 54), 0);

    ASSERT_EQ(open(53, p + "d.dat", FlStatus::New, FlForm::Unformatted, FlAccess::Direct, 16), 0);
    ASSERT_EQ(kv::fl_write_rec(run, 53, 3, "third", 5), 0);
    ASSERT_EQ(kv::fl_write_rec(run, 53, 1, "first", 5), 0);
    EXPECT_EQ(kv::fl_close(run, 53), 0);
  }
};

struct Misbehaviour {
  const char* what;
  bool interrupt;
  size_t chunk;
};

TEST_F(DiskFaults, InterruptedCallsAndShortWritesLeaveTheSameBytes) {
  write_all("ref_");
  const Misbehaviour cases[] = {
      {"every call interrupted once", true, 0},
      {"one byte per write", false, 1},
      {"seven bytes per write, interrupted", true, 7},
  };
  int k = 0;
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = "c" + std::to_string(k++) + "_";
    {
      faults::Disk disk(run, "");
      disk.interrupt = c.interrupt;
      disk.chunk = c.chunk;
      write_all(p);
      // Read back through the same disk.
      ASSERT_EQ(open(52, p + "r.bin", FlStatus::Old, FlForm::Unformatted), 0);
      std::vector<unsigned char> rec;
      ASSERT_EQ(kv::rl_read(run, 52, rec), 0);
      EXPECT_EQ(std::string(rec.begin(), rec.end()), "head");
      ASSERT_EQ(kv::rl_read(run, 52, rec), 0);
      EXPECT_EQ(rec.size(), kv::FlFile::kBuf + 10);
      // The third record (placeholder marker, 300 bytes, 2-byte trailer)
      // and what the file lacks after it.
      std::vector<unsigned char> scattered(310);
      struct ::iovec pieces[2] = {{scattered.data(), 3}, {scattered.data() + 3, 307}};
      size_t got = 0;
      ASSERT_EQ(kv::rl_peek(run, 52, pieces, 2, got), 0);
      EXPECT_EQ(got, 306u);
      ASSERT_EQ(kv::rl_read(run, 52, rec), 0);
      EXPECT_EQ(std::vector<unsigned char>(scattered.begin() + 4, scattered.begin() + 304), rec);
      kv::fl_close(run, 52);
      bool there = false, opened = false;
      int unit = 0;
      EXPECT_EQ(kv::fl_inquire(run, path(p + "t.txt"), there, opened, unit), 0);
      EXPECT_TRUE(there);
      EXPECT_EQ(c.interrupt, disk.interrupted > 0);
    }
    for (const char* f : {"t.txt", "r.bin", "g.bin", "d.dat"}) {
      EXPECT_EQ(bytes(p + f), bytes(std::string("ref_") + f)) << f;
    }
  }
  // The kept bytes make the file that copied ones make.
  {
    std::vector<unsigned char> big(kv::FlFile::kBuf + 10);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(open(54, "copied.bin", FlStatus::New, FlForm::Unformatted), 0);
    for (int i = 0; i < 3; ++i) {
      std::vector<unsigned char> rec = {'k', 'e', 'p', 't', big[static_cast<size_t>(i)]};
      rec.insert(rec.end(), big.begin() + 100 * i, big.begin() + 100 * i + 40000);
      ASSERT_EQ(kv::rl_write(run, 54, rec.data(), rec.size(), true), 0);
      ASSERT_EQ(kv::rl_write(run, 54, big.data(), static_cast<size_t>(10 + i), i != 1), 0);
    }
    EXPECT_EQ(kv::fl_close(run, 54), 0);
    // The same records; the kept ones have the 4-byte leading marker where
    // the copied ones, of a length known at their start, have 3 bytes.
    EXPECT_EQ(bytes("ref_g.bin").size(), bytes("copied.bin").size() + 3);
    ASSERT_EQ(open(54, "copied.bin", FlStatus::Old, FlForm::Unformatted), 0);
    ASSERT_EQ(open(55, "ref_g.bin", FlStatus::Old, FlForm::Unformatted), 0);
    for (int i = 0; i < 6; ++i) {
      std::vector<unsigned char> c, g;
      ASSERT_EQ(kv::rl_read(run, 54, c), 0);
      ASSERT_EQ(kv::rl_read(run, 55, g), 0);
      EXPECT_EQ(c, g) << i;
    }
    std::vector<unsigned char> none;
    EXPECT_EQ(kv::rl_read(run, 55, none), kv::kIosEof);
    kv::fl_close(run, 54);
    kv::fl_close(run, 55);
  }
  EXPECT_EQ(bytes("ref_t.txt"), (std::vector<unsigned char>{'l', 'i', 'n', 'e', ' ', '0', '\n', 'a',
                                                            'f', 't', 'e', 'r', '\n'}));
}

TEST_F(DiskFaults, FullDiskIsReportedAndTheFileKeepsWhatFitted) {
  // 200 lines of 9 bytes.
  std::string all;
  for (int i = 0; i < 200; ++i) all += "line " + std::to_string(1000 + i).substr(1) + "\n";
  EXPECT_EQ(kv::fl_iomsg(kv::kIosNoSpace), "No space left on device");
  int k = 0;
  for (const bool stall : {false, true}) {
    for (const int64_t limit : {int64_t{0}, int64_t{1}, int64_t{9}, int64_t{1000}, int64_t{1799}}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + (stall ? ", stalling" : ""));
      const std::string name = "full" + std::to_string(k++);
      faults::Disk disk(run, name);
      disk.limit = limit;
      disk.stall = stall;
      ASSERT_EQ(open(51, name, FlStatus::New, FlForm::Formatted), 0);
      int first = 0;
      for (int i = 0; i < 200 && first == 0; ++i) {
        first = kv::fl_write_line(run, 51, "line " + std::to_string(1000 + i).substr(1));
      }
      // The lines fit in the buffer: the disk is met when it is written out.
      EXPECT_EQ(first, 0);
      EXPECT_EQ(kv::fl_close(run, 51), kv::kIosNoSpace);
      EXPECT_GT(disk.full, 0);
      const auto b = bytes(name);
      EXPECT_EQ(std::string(b.begin(), b.end()), all.substr(0, static_cast<size_t>(limit)));
    }
  }
}

TEST_F(DiskFaults, FullDiskMetByALargeWriteIsReportedByThatWrite) {
  faults::Disk disk(run, "big.bin");
  disk.limit = 100000;
  ASSERT_EQ(open(52, "big.bin", FlStatus::New, FlForm::Unformatted), 0);
  const std::vector<unsigned char> big(kv::FlFile::kBuf * 2, 0x55);
  EXPECT_EQ(kv::rl_write(run, 52, big.data(), big.size(), true), kv::kIosNoSpace);
  // Closing after the failure reports nothing new; the file holds what fitted.
  kv::fl_close(run, 52);
  EXPECT_EQ(bytes("big.bin").size(), 100000u);
}

TEST_F(DiskFaults, FullDiskMetByGatheredKeptBytesIsReportedByTheFlush) {
  const std::vector<unsigned char> big(50000, 0x66);
  for (const int64_t limit : {int64_t{3}, int64_t{50007}, int64_t{120000}}) {
    SCOPED_TRACE(limit);
    const std::string name = "kept" + std::to_string(limit) + ".bin";
    faults::Disk disk(run, name);
    disk.limit = limit;
    disk.chunk = 4093;
    ASSERT_EQ(open(52, name, FlStatus::New, FlForm::Unformatted), 0);
    int e = 0;
    for (int i = 0; i < 4 && e == 0; ++i) {
      e = kv::rl_begin_write_lead4(run, 52, static_cast<int64_t>(big.size()));
      if (e == 0) e = kv::rl_put_kept(run, 52, big.data(), big.size());
      if (e == 0) e = kv::rl_end_write(run, 52);
    }
    EXPECT_EQ(e, 0);  // all gathered, nothing written yet
    EXPECT_EQ(kv::rl_flush(run, 52), kv::kIosNoSpace);
    kv::fl_close(run, 52);
    EXPECT_EQ(bytes(name).size(), static_cast<size_t>(limit));
  }
}

// Records whose values are kept, more than one gathered write holds: the
// writes that make room for more pieces end where the file's blocks of
// 2 MB meet (the rest stays gathered, its copied bytes among it), the file
// has the bytes of the same records written from copies, and a full disk
// met by such a write is reported by the call that made it.
TEST_F(DiskFaults, GatheredWritesEndWhereTheFilesLargeBlocksMeet) {
  std::vector<unsigned char> big(9000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 13 + 1);
  // Record i: 8 bytes of items, then 6000 to 6006 bytes of values; the
  // records at `unknown` are of unknown length, a large copied one follows
  // record `large`.
  auto write = [&](int unit, bool kept, int count, int unknown, int large) {
    int e = 0;
    for (int i = 0; i < count && e == 0; ++i) {
      const size_t n = 6000 + static_cast<size_t>(i % 7);
      const unsigned char* v = big.data() + i % 1000;
      e = i == unknown ? kv::rl_begin_write(run, unit, 0)
                       : kv::rl_begin_write_lead4(run, unit, static_cast<int64_t>(8 + n));
      if (e == 0) e = kv::rl_put(run, unit, big.data() + i % 50, 8);
      if (e == 0) e = kept ? kv::rl_put_kept(run, unit, v, n) : kv::rl_put(run, unit, v, n);
      if (e == 0) e = kv::rl_end_write(run, unit);
      if (e == 0 && i == large) e = kv::rl_write(run, unit, big.data(), big.size(), true);
    }
    if (e == 0) e = kv::rl_flush(run, unit);
    return e;
  };
  struct Ends {
    explicit Ends(kv::Run& run) : sys(run.mod<kv::KVFLAY>().sys), saved(sys) {
      sys.ctx = this;
      sys.pwritev = [](void* c, int fd, const struct ::iovec* iov, int cnt, int64_t off) -> long {
        auto& me = *static_cast<Ends*>(c);
        const long w = me.saved.pwritev(me.saved.ctx, fd, iov, cnt, off);
        if (w > 0) me.ends.push_back(off + w);
        return w;
      };
    }
    ~Ends() { sys = saved; }
    kv::FlSys& sys;
    kv::FlSys saved;
    std::vector<int64_t> ends;
  };
  const int64_t block = int64_t{1} << 21;
  struct Case {
    int unknown, large;
  };
  for (const Case c : {Case{-1, -1}, Case{700, 900}}) {
    SCOPED_TRACE(c.unknown);
    const std::string copied = "copied" + std::to_string(c.unknown),
                      kept = "kept" + std::to_string(c.unknown);
    ASSERT_EQ(open(52, copied, FlStatus::New, FlForm::Unformatted), 0);
    ASSERT_EQ(write(52, false, 1500, c.unknown, c.large), 0);
    EXPECT_EQ(kv::fl_close(run, 52), 0);
    {
      Ends ends(run);
      ASSERT_EQ(open(52, kept, FlStatus::New, FlForm::Unformatted), 0);
      ASSERT_EQ(write(52, true, 1500, c.unknown, c.large), 0);
      EXPECT_EQ(kv::fl_close(run, 52), 0);
      ASSERT_GE(ends.ends.size(), 4u);
      if (c.unknown < 0) {
        for (size_t k = 0; k + 1 < ends.ends.size(); ++k) EXPECT_EQ(ends.ends[k] % block, 0) << k;
      }
    }
    EXPECT_EQ(bytes(kept), bytes(copied));
    EXPECT_GT(bytes(kept).size(), 4 * static_cast<size_t>(block));
  }
  // The disk is full in the middle of the second write.
  faults::Disk disk(run, "full.bin");
  disk.limit = 3 * block + 100;
  ASSERT_EQ(open(52, "full.bin", FlStatus::New, FlForm::Unformatted), 0);
  EXPECT_EQ(write(52, true, 1500, -1, -1), kv::kIosNoSpace);
  kv::fl_close(run, 52);
  EXPECT_EQ(bytes("full.bin").size(), static_cast<size_t>(disk.limit));
}

}  // namespace
