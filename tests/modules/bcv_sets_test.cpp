// Sets, subsets and element names taken from the set part of a BCV file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "modules/allocators.hpp"
#include "modules/bcv_sets.hpp"
#include "modules/set_tables.hpp"
#include "tables_fixture.hpp"
#include "tests/support/files.hpp"

namespace {

// Writes small BCV files and reads them back through QGNTB1, QGRTB1 and QGRTB2, checking the
// tables that result or the error that stops them. A BcvSpec holds the contents of one file; a
// case changes a part of it, write() puts the records out and opens the file again for reading,
// and load() prepares fresh tables and calls the readers in order. Files are written and read on
// this one unit, so it has to be closed before the next write. The last test damages the bytes of
// a good file instead of changing its spec.
constexpr int kUnit = 73;

// The parts of a BCV file's set part, each of which a case may change.
struct BcvSpec {
  int vrno = 2;  // 0: no "VRNO"
  // One entry for each set, in step with szub, stnm and elst: REG has 2 elements, COM has 4 and
  // EMPTY has none. A change in the number of sets has to be made in all of them.
  std::vector<int32_t> ssz{2, 4, 0};
  std::vector<int32_t> szub{5, 6, 1};
  std::vector<std::string> stnm{"REG", "COM", "EMPTY"};
  // One letter for each set, 'k' where the element names are known and 'u' where they are not. COM
  // is 'u', so the file has no names for its 4 elements.
  std::string elst = "kuk";
  std::vector<int32_t> ssio{0};
  std::vector<int32_t> ssmp{1, 2};
  // One entry more than there are subsets: the map of subset 1 starts at 1, and 3 is the first
  // place after its two entries.
  std::vector<int32_t> ssms{1, 3};
  std::vector<int32_t> ssls{3};
  std::vector<int32_t> ssbs{1};
  bool stel = false;  // all names at "STEL" rather than per set
  std::vector<std::string> names{"north", "south"};
  // Takes effect only while stel is false, since otherwise no record for a single set is written.
  bool drop_e001 = false;
  int32_t ssmp_claim = 0;  // "SSMP" claiming this many entries and holding none
};

class BcvSets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = support::temp_folder("bcvsets");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    // Closed before the folder is removed, also when a test stopped early with the unit still
    // open.
    kv::fl_close(q.run, kUnit);
    std::filesystem::remove_all(dir);
  }
  std::string path() const { return dir + "/sets.bcv"; }

  void ints(const char* h, const std::vector<int32_t>& v) {
    std::vector<int32_t> b = v;
    // Gives an empty list one element to point at. The count n stays 0, so the padding value is
    // not part of the range 1 to n.
    if (b.empty()) b.push_back(0);
    const int n = static_cast<int>(v.size());
    kv::PUTIM(q.run, kUnit, h, b.data(), n > 0 ? n : 1, 1, n, 1, "", st);
  }
  void strs(const char* h, const std::vector<std::string>& v, int len) {
    std::string b;
    // The texts are laid end to end, each padded to len characters, because the writer finds them
    // by position and not by a separator.
    for (const auto& s : v) b += kv::FixedText(len, s).str();
    if (b.empty()) b.assign(static_cast<size_t>(len), ' ');
    const int n = static_cast<int>(v.size());
    kv::PUTCV(q.run, kUnit, h, kv::CStrs(b.data(), len), n > 0 ? n : 1, 1, n, len, "", st);
  }
  // A header followed directly by counted records with 4 blanks.
  void counted(const char* h, const std::vector<std::string>& v, int len) {
    ASSERT_EQ(kv::rl_write(q.run, kUnit, h, 4, true), 0);
    std::string b;
    for (const auto& s : v) b += kv::FixedText(len, s).str();
    if (b.empty()) b.assign(static_cast<size_t>(len), ' ');
    const int n = static_cast<int>(v.size());
    kv::WR1C1B(q.run, kUnit, n > 0 ? n : 1, kv::CStrs(b.data(), len), 1, n, 30000, "    ", st);
  }

  // Puts the records out in a fixed order, then closes the unit and opens it again read-only, so
  // that the readers start at the beginning. A failed assertion here leaves only this function,
  // not the calling test.
  void write(const BcvSpec& s) {
    kv::FlOpenSpec o;
    o.status = kv::FlStatus::Replace;
    o.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, kUnit, path(), o), 0);
    if (s.vrno) ints("VRNO", {s.vrno});
    // Headers are four characters long, hence the blank after SSZ.
    ints("SSZ ", s.ssz);
    ints("SSIO", s.ssio);
    // Writes only the header and an array definition with the claimed size, with no values after
    // it. A reader that believed the count would ask for a thousand million entries from a very
    // short file.
    if (s.ssmp_claim) {
      kv::PayloadOut o;
      o.text("SSMP", 4);
      ASSERT_EQ(kv::ha::write_record(q.run, kUnit, o, true), 0);
      kv::ArrayDef d;
      d.type = "2I";
      d.storage = "FULL";
      d.ndim = 2;
      d.sizes[0] = s.ssmp_claim;
      // The payload is used for both records; without this the header text would stand in front of
      // the array definition.
      o.clear();
      kv::encode_array_def(o, d);
      ASSERT_EQ(kv::ha::write_record(q.run, kUnit, o, true), 0);
    } else {
      ints("SSMP", s.ssmp);
    }
    ints("SZUB", s.szub);
    ints("SIST", std::vector<int32_t>(s.ssz.size(), 0));
    strs("STNM", s.stnm, 12);
    strs("STTP", std::vector<std::string>(s.ssz.size(), "n"), 1);
    ints("SSMS", s.ssms);
    ints("SSLS", s.ssls);
    ints("SSBS", s.ssbs);
    std::vector<std::string> el;
    for (char c : s.elst) el.push_back(std::string(1, c));
    counted("ELST", el, 1);
    if (s.stel) {
      strs("STEL", s.names, 12);
    } else {
      if (!s.drop_e001) counted("E001", s.names, 12);
      // The number in the header is the set's own. Set 2 has no such record because its names are
      // unknown, while the empty set 3 has one with no names in it.
      counted("E003", {}, 12);
    }
    ASSERT_FALSE(st.error()) << st.trim();
    kv::fl_close(q.run, kUnit);
    kv::FlOpenSpec r;
    r.form = kv::FlForm::Unformatted;
    r.readonly = true;
    ASSERT_EQ(kv::fl_open(q.run, kUnit, path(), r), 0);
  }

  // The main program's calls: counts, tables made large enough, the two
  // readers; numst and numss are the model's.
  void load(int numst, int numss) {
    // The tables are thrown away first because creating a group that already exists fails, and one
    // test calls load many times on the same run.
    q.run.mod<kv::RVINC5>() = kv::RVINC5{};
    q.run.mod<kv::RVINC6>() = kv::RVINC6{};
    q.run.mod<kv::RVINC3>() = kv::RVINC3{};
    auto& t = q.run.mod<kv::RVINC5>();
    // Spare room for a file with more sets or subsets than the model, since QGRTB1 fills these
    // tables for all sets of the file.
    kv::ALLST(q.run, 'p', numst + 50, st);
    kv::ALLSS(q.run, 'p', numss + 50, st);
    kv::ALLSSM(q.run, 'p', 1, st);
    kv::ALLEL(q.run, 'p', 1, st);
    t.NUMST = numst;
    t.NUMSS = numss;
    int nstf = 0, nssf = 0, nssmp = 0;
    kv::QGNTB1(q.run, kUnit, numst, numss, nstf, nssf, nssmp, st);
    // Stops with the status left as it is, so that the test can compare the message of the first
    // reader that failed.
    if (st.error()) return;
    if (nssf > t.NUMSS) t.NUMSS = nssf;
    // Made to fit before QGRTB1 reads the maps into it. Renewing loses the contents, which does
    // not matter while nothing has been read.
    if (nssmp > q.run.mod<kv::RVINC6>().DSSMP) kv::ALLSSM(q.run, 'd', nssmp, st);
    int nel = 0;
    kv::QGRTB1(q.run, kUnit, nstf, nssmp, false, nel, st);
    if (st.error()) return;
    total = nel;
    for (int s = 1; s <= nstf; ++s) t.SZUB(s) = t.SSZ(s);  // set-size bounds brought up to date
    t.NUMST = nstf;
    // Has to come before QGRTB2, which reads the names into this store; renewing it afterwards
    // would lose them.
    if (nel > q.run.mod<kv::RVINC3>().MMEL) kv::ALLEL(q.run, 'd', nel + 1, st);
    kv::QGRTB2(q.run, kUnit, false, st);
  }

  tablestest::Quiet q;
  std::string dir;
  // Shared by write and load and keeps an error until it is cleared, so a test that goes on after
  // a refusal has to clear it.
  kv::Status st;
  int total = 0;
};

TEST_F(BcvSets, TablesAndNamesReplaceTheModelsOwn) {
  // The names can lie in one STEL record or in a record for each set; both forms must give the
  // same tables.
  for (bool at_stel : {false, true}) {
    BcvSpec s;
    s.stel = at_stel;
    write(s);
    load(2, 1);  // the file holds one set more than the model
    ASSERT_FALSE(st.error()) << st.trim() << q.take();
    const auto& t = q.run.mod<kv::RVINC5>();
    const auto& el = q.run.mod<kv::RVINC3>();
    EXPECT_EQ(t.NUMST, 3);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(t.STNM(3).trim(), "EMPTY");
    EXPECT_EQ(t.SSZ(2), 4);
    EXPECT_EQ(t.STELST(2), 'u');
    // Names known: addresses in order; unknown: 0.
    EXPECT_EQ(t.ELAD(1), 1);
    // REG starts at 1 and has two names, so EMPTY, which has none, is given the next address, 3.
    // COM gets 0 because its names are unknown.
    EXPECT_EQ(t.ELAD(2), 0);
    EXPECT_EQ(t.ELAD(3), 3);
    EXPECT_EQ(el.STEL(1).trim(), "north");
    EXPECT_EQ(el.STEL(2).trim(), "south");
    // The start past the last subset: two entries from place 1 put it at 3.
    EXPECT_EQ(t.SSMPST(2), 3);
    EXPECT_EQ(q.run.mod<kv::RVINC6>().SSMP(2), 2);
    kv::fl_close(q.run, kUnit);
  }
}

TEST_F(BcvSets, RefusedFiles) {
  struct Case {
    const char* what;
    std::function<void(BcvSpec&)> change;
    int numst, numss;
    const char* status;
    const char* line;
  };
  // Each case makes one change to a good file with 3 sets and 1 subset, or keeps the file and asks
  // for a larger model. Both the status and a piece of the output are compared, since the details
  // appear only in the output.
  const Case cases[] = {
      {"no VRNO", [](BcvSpec& s) { s.vrno = 0; }, 2, 1, "E-Not current BCV file",
       "This BCV file cannot be used."},
      {"VRNO 1", [](BcvSpec& s) { s.vrno = 1; }, 2, 1, "E-Not current BCV file",
       "different release of KELVARO"},
      {"VRNO 3", [](BcvSpec& s) { s.vrno = 3; }, 2, 1, "E-Not current BCV file",
       "create new Equations/BCV files"},
      {"fewer sets than the model", [](BcvSpec&) {}, 4, 1, "E-Incompatible BCV file",
       "The BCV file has 3 sets but the model has 4."},
      {"fewer subsets than the model", [](BcvSpec&) {}, 2, 2, "E-Incompatible BCV file",
       "The BCV file has 1 subsets but the model has 2."},
      {"names of a set missing", [](BcvSpec& s) { s.drop_e001 = true; }, 2, 1,
       "E-RDSTE2:Elements not on BCV file", "QGRTB2"},
      {"fewer names than the sets need",
       [](BcvSpec& s) {
         // Only the single STEL record gives one count for all names. REG needs two and the file
         // has one; COM's four are not expected because its status is 'u'.
         s.stel = true;
         s.names = {"north"};
       },
       2, 1, "E-NEltExpect too large", "NEltExpect=2, NEltFound=1"},
      {"element status neither k nor u", [](BcvSpec& s) { s.elst = "kxk"; }, 2, 1,
       "E-Unexpected STELST:x", "RDSTE2"},
      {"negative set size", [](BcvSpec& s) { s.ssz[1] = -3; }, 2, 1, "E-Expect STSZ at least zero",
       "RDSTE2"},
      {"a subset-map count the file cannot hold", [](BcvSpec& s) { s.ssmp_claim = 1000000000; }, 2,
       1, "E-Unexpected count on the BCV file", "QGNTB1"},
      {"more element names than the file can hold", [](BcvSpec& s) { s.ssz[0] = 2000000000; }, 2, 1,
       "E-Unexpected count on the BCV file", "QGRTB1"},
  };
  for (const Case& k : cases) {
    BcvSpec s;
    k.change(s);
    // Needed before write, which asserts that the status holds no error, and the case before has
    // just left one.
    st.clear();
    // Empties the collected output, so that a line printed by an earlier case cannot satisfy the
    // search.
    q.take();
    write(s);
    load(k.numst, k.numss);
    const std::string out = q.take();
    EXPECT_EQ(st.trim(), k.status) << k.what << out;
    EXPECT_NE(out.find(k.line), std::string::npos) << k.what << out;
    kv::fl_close(q.run, kUnit);
  }
}

}  // namespace

namespace {

// Damaged bytes end in an error status or in tables read within their
// capacities, never in a crash.
TEST_F(BcvSets, CorruptedBytesNeverBreakTheReaders) {
  write(BcvSpec{});
  // Closed before the bytes are read and replaced; each round opens the damaged copy itself.
  kv::fl_close(q.run, kUnit);
  const std::string whole = support::read_file(path());
  // A damaged count's allocation fails as any allocation does.
  support::AddressLimit limit(4ull << 30);
  // A fixed start value gives the same damage on every run, so a failing round can be repeated.
  unsigned seed = 777;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // The lowest eight bits are dropped because they repeat after short periods in a generator of
    // this kind. The unsigned arithmetic wraps without error.
    return (seed >> 8) & 0xFFFFFF;
  };
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    std::string f = whole;
    // Up to three bytes change: two draws may hit the same place, or a new byte may equal the old
    // one.
    for (int k = 0; k < 3; ++k) f[next() % f.size()] = static_cast<char>(next() & 0xFF);
    {
      // The inner block ends the stream's life, so the bytes are written out and the file closed
      // before it is opened for reading.
      std::ofstream o(path(), std::ios::binary | std::ios::trunc);
      o << f;
    }
    kv::FlOpenSpec r;
    r.form = kv::FlForm::Unformatted;
    r.readonly = true;
    // A file that cannot even be opened counts as noticed damage, and nothing is loaded from it.
    if (kv::fl_open(q.run, kUnit, path(), r) != 0) {
      ++errors;
      continue;
    }
    st.clear();
    load(2, 1);
    if (st.error()) ++errors;
    kv::fl_close(q.run, kUnit);
    q.take();
  }
  // Not every round has to fail, as a changed byte may lie in a name or give another valid value.
  // No error in 300 rounds would mean that the damage never reached the checks.
  EXPECT_GT(errors, 0);
}

}  // namespace
