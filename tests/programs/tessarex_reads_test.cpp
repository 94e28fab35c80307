// TESSAREX run in-process on the small database with the file layer's
// reads counted through its operating-system seam: the run reads its
// database at most once (at most 1.1 times its bytes), its header searches,
// skips and steps back answered from the index of the file's records;
// what it reads back of its own outputs is counted apart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cfenv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "frame/kvbas1.hpp"
#include "models/tessarex/model_program.hpp"
#include "program/main_program.hpp"
#include "startup/start_up.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

// The bytes the run's reads move, by the name each file was opened under.
struct ReadCounter {
  // The table as it stood before install; each wrapper forwards to it with its own ctx, so the
  // real calls still see the context they expect.
  kv::FlSys saved;
  std::map<int, std::string> open;  // descriptor -> name
  std::map<std::string, int64_t> bytes;
  int64_t calls = 0;

  // Must come before the run opens its files: a descriptor opened earlier has no name here, and
  // its bytes would be counted under an empty one. The lambdas capture nothing and find this
  // object through ctx, so it must stay at the same address and outlive the run's file calls.
  void install(kv::Run& run) {
    kv::FlSys& sys = run.mod<kv::KVFLAY>().sys;
    saved = sys;
    kv::FlSys s = saved;
    s.ctx = this;
    s.open = [](void* c, const char* name, int flags, int mode) {
      auto& me = *static_cast<ReadCounter*>(c);
      const int fd = me.saved.open(me.saved.ctx, name, flags, mode);
      // Keyed by the last path component, so a file counts as "base.har" whether it was opened by
      // a relative or a full path.
      if (fd >= 0) me.open[fd] = fs::path(name).filename().string();
      return fd;
    };
    s.close = [](void* c, int fd) {
      auto& me = *static_cast<ReadCounter*>(c);
      // Descriptor numbers are reused: if 5 was base.har and is next given to nat.har, a stale
      // entry must not remain.
      me.open.erase(fd);
      return me.saved.close(me.saved.ctx, fd);
    };
    s.pread = [](void* c, int fd, void* p, size_t n, int64_t off) -> long {
      auto& me = *static_cast<ReadCounter*>(c);
      const long r = me.saved.pread(me.saved.ctx, fd, p, n, off);
      // Counts what was moved, not what was asked for: end of file (0) and errors (negative) add
      // no bytes, though the call itself is counted.
      if (r > 0) me.bytes[me.open[fd]] += r;
      ++me.calls;
      return r;
    };
    s.preadv = [](void* c, int fd, const struct ::iovec* iov, int cnt, int64_t off) -> long {
      auto& me = *static_cast<ReadCounter*>(c);
      const long r = me.saved.preadv(me.saved.ctx, fd, iov, cnt, off);
      if (r > 0) me.bytes[me.open[fd]] += r;
      ++me.calls;
      return r;
    };
    sys = s;
  }
};

TEST(TessarexReads, TheDatabaseIsReadAtMostOnce) {
  const fs::path db = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  ASSERT_TRUE(fs::exists(db)) << db;
  const support::Folder folder("mk_tessarex_reads");
  const fs::path& dir = folder.dir();
  ASSERT_FALSE(dir.empty());
  const fs::path back = fs::current_path();
  fs::copy_file(db, dir / "base.har");
  std::ofstream(dir / "run.cmf") << "log file = run.log;\nfile BASEDATA = base.har;\n"
                                    "file NATACCOUNTS = nat.har;\nfile TRADEFLOWS = trade.har;\n"
                                    "file DISPOSITION = disp.har;\nfile STRUCTURE = struct.har;\n"
                                    "display file = run.dsp;\nCVL file = run;\n";
  fs::current_path(dir);
  ReadCounter count;
  // Stays -1 unless a RunEnd is caught, so a program that merely returned would fail the check for
  // 0 too.
  int code = -1;
  {
    kv::Run run;
    std::ostringstream out, err;
    std::istringstream in("\n");
    run.out = &out;
    run.err = &err;
    run.in = &in;
    run.mod<kv::KVBAS1>().ARGV = {"tessarex", "-cmf", "run.cmf"};
    run.mod<kv::KVPATHSRC>().exe_path = std::string(MK_BIN_DIR) + "/tessarex";
    count.install(run);
    // The floating-point flags are sticky, and the run shares this process with the test; flags
    // raised earlier would otherwise still be set when it starts.
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
      kv::QGPROG(run, kv::tessarex::model_program());
    } catch (const kv::RunEnd& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 0) << out.str();
  }
  fs::current_path(back);
  const int64_t size = static_cast<int64_t>(fs::file_size(dir / "base.har"));
  int64_t own = 0;
  // A file that was never read adds 0, as the map's operator[] creates its entry.
  for (const char* f : {"nat.har", "trade.har", "disp.har", "struct.har", "run.cvl"})
    own += count.bytes[f];
  const int64_t read = count.bytes["base.har"];
  // The tenth is an integer division: a database of 1005 bytes allows 1005 + 100 = 1105 bytes
  // read.
  EXPECT_LE(read, size + size / 10) << "database of " << size << " bytes";
  std::printf(
      "database %lld bytes, read %lld (%.3f times); outputs read back %lld bytes; %lld reads\n",
      static_cast<long long>(size), static_cast<long long>(read),
      static_cast<double>(read) / static_cast<double>(size), static_cast<long long>(own),
      static_cast<long long>(count.calls));
}

}  // namespace
