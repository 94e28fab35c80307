// Header-array files written to a full disk: the failure is reported, and
// what is left on the disk never reads back as the arrays that were written.
#include "tests/core/disk_faults.hpp"

#include <vector>

#include "frame/unit_table.hpp"
#include "ha_fixture.hpp"
#include "startup/close_position.hpp"
#include "startup/start_up.hpp"

using namespace hatest;
using kv::Status;

namespace {

class HaDiskFaults : public HaFile {
 protected:
  void SetUp() override {
    HaFile::SetUp();
    kv::KVSCMP(run, st);
    int u = 0;
    kv::KVUNIT(run, "begin", u, st);
    ASSERT_TRUE(st.blank()) << st.str();
  }
  int new_unit() {
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
    return u;
  }
  // Writes the arrays AAAA (and BBBB unless only_first) on a new file and
  // closes it as a new header-array file is closed; the closing status.
  Status write(const std::string& name, bool only_first = false) {
    int u = new_unit();
    open_new(u, name);
    kv::PUTIV(run, u, "AAAA", kA, 3, 1, 3, 1, "first", st);
    if (!only_first) kv::PUTIV(run, u, "BBBB", kB, 2, 1, 2, 1, "second", st);
    EXPECT_TRUE(st.blank()) << st.str();  // the records fit in the buffer
    Status cs;
    kv::CLNWHF(run, u, "keep", cs);
    kv::KVUNIT(run, "end", u, st);
    return cs;
  }
  // Reads the array h of the file back; true when it is there whole.
  bool reads_back(const std::string& name, const char* h, const int32_t* want, int n) {
    int u = new_unit();
    kv::FlOpenSpec s;
    s.form = kv::FlForm::Unformatted;
    s.readonly = true;
    if (kv::fl_open(run, u, path(name), s) != 0) return false;
    int32_t got[3] = {0, 0, 0};
    int rows = 0, cols = 0;
    kv::FixedStr<70> longname;
    Status rs;
    kv::GETIVN(run, u, h, got, 3, 1, rows, cols, longname, rs);
    kv::fl_close(run, u);
    kv::KVUNIT(run, "end", u, st);
    if (rs.error()) return false;
    EXPECT_EQ(rows * cols, n);
    EXPECT_EQ(std::vector<int32_t>(got, got + n), std::vector<int32_t>(want, want + n));
    return true;
  }
  static constexpr int32_t kA[3] = {1, 2, 3};
  static constexpr int32_t kB[2] = {-7, 8};
};

TEST_F(HaDiskFaults, EveryCutOfTheFileIsReportedAndNeverReadsBackWhole) {
  ASSERT_TRUE(write("whole.har").blank());
  ASSERT_TRUE(write("first.har", true).blank());
  ASSERT_TRUE(reads_back("whole.har", "BBBB", kB, 2));
  const size_t whole = bytes("whole.har").size();
  const size_t first = bytes("first.har").size();
  for (size_t cut = 0; cut < whole; ++cut) {
    SCOPED_TRACE("room for " + std::to_string(cut) + " bytes");
    const std::string name = "cut" + std::to_string(cut) + ".har";
    out.str("");
    {
      faults::Disk disk(run, name);
      disk.limit = static_cast<int64_t>(cut);
      const Status cs = write(name);
      EXPECT_EQ(cs.trim(), "E-Error closing unit");
    }
    EXPECT_NE(out.str().find("\n No space left on device\n"), std::string::npos) << out.str();
    EXPECT_EQ(bytes(name).size(), cut);
    // The first array reads back only when all its records reached the
    // disk; the second never does.
    EXPECT_EQ(reads_back(name, "AAAA", kA, 3), cut >= first);
    EXPECT_FALSE(reads_back(name, "BBBB", kB, 2));
  }
}

TEST_F(HaDiskFaults, ALargeArrayMeetingAFullDiskIsAWriteError) {
  faults::Disk disk(run, "big.har");
  disk.limit = 5000;
  const int u = new_unit();
  open_new(u, "big.har");
  const std::vector<float> v(200000, 1.5f);
  kv::PUTRV(run, u, "BIGR", v.data(), 200000, 1, 200000, 1, "large", st);
  EXPECT_EQ(st.trim(), "E-WRITE ERROR");
  const std::string o = out.str();
  EXPECT_NE(o.find("  ** ERROR during write to unit number "), std::string::npos) << o;
  EXPECT_NE(o.find(" Is the disk full?"), std::string::npos) << o;
  EXPECT_NE(o.find("\n No space left on device\n"), std::string::npos) << o;
  EXPECT_NE(o.find("(ERROR RETURN FROM ROUTINE: PUTRV"), std::string::npos) << o;
  kv::fl_close(run, u);
}

}  // namespace
