// A file holding one array of every kind (and the properties a model file
// carries) reads back cleanly through every reader the fuzzers drive. With
// HAFILE_SEED_DIR set, the files are also copied there as fuzzer seeds:
//   HAFILE_SEED_DIR=fuzz/corpus build-x/bin/test_hafile --gtest_filter='Seed*'
#include <filesystem>

#include "ha_fixture.hpp"
#include "hafile/ha_io.hpp"

using namespace hatest;
using kv::Status;

namespace {

class SeedFiles : public HaFile {};

// One status, st, runs through a whole batch of calls and is checked only before the close, so a
// failure shows there rather than at the call that caused it. Each file is closed before it is
// reopened or copied.
TEST_F(SeedFiles, EveryKindOfArrayReadsBack) {
  open_new(60, "mixed.har");
  kv::WRCREF(run, 60, "SEED WRITER", "header", st);
  kv::FixedStr<2> wt("ha");
  kv::KVFLWT(run, "wr", 60, wt, st);
  std::vector<kv::FixedStr<12>> names = {"r1", "r2", "r3", "c1", "c2", "e1"};
  kv::PUTCV(run, 60, "NAMS", kv::CStrs(names), 6, 1, 6, 12, "names", st);
  int32_t iv[12];
  for (int i = 0; i < 12; ++i) iv[i] = i;
  kv::PUTIV(run, 60, "INTS", iv, 12, 1, 3, 4, "ints", st);
  float rv[48];
  // Multiples of 0.25 are exact in a float, so the comparison after reading can ask for equality.
  for (int i = 0; i < 48; ++i) rv[i] = 0.25f * static_cast<float>(i);
  kv::PUTRV(run, 60, "REAL", rv, 48, 1, 6, 8, "reals", st);
  // REG and reg are the same set twice, taking names from position 1, r1 to r3. ONE is a single
  // element, named by its position 6 in names, which is e1.
  const kv::HaSetInfo si = set_info("COEF", {{"REG", 'k', 1}, {"reg", 'k', 1}, {"ONE", 'e', 6}});
  const int n[7] = {3, 3, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  kv::PUT7RE(run, 60, "RESE", rv, kv::Section7{n, one, n}, 1, si, 6, kv::CStrs(names), "with sets",
             8000, 0, st);
  // 2 * 2 * 2 * 2 * 3 = 48, so this array uses up rv exactly.
  const int n7[7] = {2, 2, 2, 1, 2, 1, 3};
  kv::PUT7R(run, 60, "SEVN", rv, kv::Section7{n7, one, n7}, "seven", 10, 0,
            st);  // many small blocks
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);

  open_new(61, "counted.bin");
  std::vector<int32_t> big(300);
  // The limits of 100, 20 and 150 are below the number of values written, so these arrays are
  // spread over several records.
  kv::WR1I1B(run, 61, 300, big.data(), 1, 300, 100, "    ", st);
  kv::XW1R2B(run, 61, 48, rv, 1, 6, 8, 20, "    ", st);
  kv::WR1I1(run, 61, 300, big.data(), 1, 300, 150, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(61);

  open_old(60, "mixed.har");
  kv::FixedStr<70> ln;
  std::vector<kv::FixedStr<12>> got(6);
  int ns = 0, len = 0;
  kv::GETCVN(run, 60, "NAMS", kv::Strs(got), 6, 1, ns, len, ln, st);
  std::vector<float> w(64);
  int sz[7];
  kv::GTRVAD(run, 60, "REAL", kv::RealStore{w.data(), 64, "DWORK", 1}, sz, 7, ln, 0, st);
  kv::GTRVAD(run, 60, "SEVN", kv::RealStore{w.data(), 64, "DWORK", 1}, sz, 7, ln, 0, st);
  // SEVN was read into w after REAL, so these 48 values are the ones put together from many
  // blocks.
  EXPECT_TRUE(std::equal(rv, rv + 48, w.begin()));
  kv::HaSetInfo back;
  std::vector<kv::FixedStr<12>> el(8);
  kv::GRVADE(run, 60, "RESE", kv::RealStore{w.data(), 64, "DWORK", 1}, sz, 7, ln, 1, back, 7,
             kv::NameStore{kv::Strs(el), 8, "MMEL"}, 0, st);
  // The names come back packed: r1 to r3 are kept once for both REG and reg, so e1 moves from
  // position 6 to 4, which is el[3].
  EXPECT_EQ(back.elpos[2], 4);
  EXPECT_EQ(el[3].trim(), "e1");
  kv::FixedStr<2> wt2;
  kv::KVFLWT(run, "rd", 60, wt2, st);
  EXPECT_EQ(wt2, "ha");
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);

  // This comes last because both files must be closed before they are copied. Overwriting lets a
  // second run refresh the seeds.
  if (const char* d = std::getenv("HAFILE_SEED_DIR")) {
    namespace fs = std::filesystem;
    for (const char* fz : {"ha_readers", "ha_records"}) fs::create_directories(fs::path(d) / fz);
    fs::copy_file(path("mixed.har"), fs::path(d) / "ha_readers" / "mixed.har",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(path("counted.bin"), fs::path(d) / "ha_records" / "counted.bin",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(path("mixed.har"), fs::path(d) / "ha_records" / "mixed.har",
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace
