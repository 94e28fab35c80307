// Binary files of the other record framing: tests, conversion, the length
// fields and the temporary names of the copies.
#include "startup/framing_convert.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/run_control.hpp"
#include "tests/startup/files_fixture.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
using kv::FlAccess;
using kv::FlForm;
using kv::FlStatus;

// Repeatable contents: byte i is i * 13 + seed, modulo 256, so data(4, 1) is 1, 14, 27, 40.
// Different seeds keep records apart, so a swapped or shifted record shows up in a comparison.
Bytes data(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((i * 13 + seed) & 0xFF);
  return b;
}

// A file of the 4-byte framing holding the given records.
Bytes four_byte_file(const std::vector<Bytes>& recs) {
  Bytes f;
  // Each record becomes its length, its data and the length again. ABCD gives 04 00 00 00, the
  // four letters and 04 00 00 00, 12 bytes in all.
  for (const Bytes& r : recs) {
    unsigned char l[4];
    kv::put_int4(l, static_cast<int32_t>(r.size()));
    f.insert(f.end(), l, l + 4);
    f.insert(f.end(), r.begin(), r.end());
    f.insert(f.end(), l, l + 4);
  }
  return f;
}

// Fixes what the temporary names depend on: TEMP points to the test's own folder and the day
// number is 71. TEMP is process-wide, so TearDown has to put it back for later tests.
class FramingConvert : public filestest::StartedFiles {
 protected:
  void SetUp() override {
    StartedFiles::SetUp();
    const char* t = std::getenv("TEMP");
    // Remembered apart from the text, so that an unset TEMP can be told from an empty one when it
    // is restored.
    had_temp = t != nullptr;
    // Copied before setenv runs, because setenv may invalidate the pointer that getenv returned.
    if (t) old_temp = t;
    setenv("TEMP", dir.c_str(), 1);
    // The day number becomes the 071 in names such as g0710001.tmg; TemporaryNames shows that 0 is
    // refused.
    run.mod<kv::KVRCONM>().KVIRCON[49] = 71;
  }
  void TearDown() override {
    if (had_temp)
      setenv("TEMP", old_temp.c_str(), 1);
    else
      unsetenv("TEMP");
    StartedFiles::TearDown();
  }
  // The file as the record layer writes it (shortest markers).
  Bytes own_file(const std::vector<Bytes>& recs, const std::string& n) {
    EXPECT_EQ(open(90, n, FlStatus::New, FlForm::Unformatted), 0);
    for (const Bytes& r : recs) kv::rl_write(run, 90, r.data(), r.size(), true);
    kv::fl_close(run, 90);
    return bytes(n);
  }
  void tclf(const char* rd, const std::string& in, const char* wr, const std::string& out, int& fin,
            int& succ, kv::Status& st) {
    // An empty out stands for "no copy wanted" and is passed as one blank. Going through path()
    // would turn it into a real location in the test folder.
    kv::KVTCLF(run, rd, path(in), wr, out.empty() ? std::string(" ") : path(out), 1, fin, succ, st);
  }
  bool had_temp = false;
  std::string old_temp;
};

TEST_F(FramingConvert, LengthFieldsOfTheOwnFraming) {
  struct Case {
    const char* pos;
    int value;
    Bytes want;
    int extra;
  };
  // The low two bits hold the number of extra bytes and the rest is the length times 4. Thus 63
  // gives 252, one byte FC; 100 gives 400 + 1 = 0x191, stored as 91 01; 16384 gives 65536 + 2,
  // stored as 02 00 01. At the end of a record the bytes are reversed, so 102, which is 0x199,
  // becomes 01 99 and the count can be found reading backwards.
  const std::vector<Case> cases = {
      {"s", 4, {0x10}, 0},
      {"e", 5, {0x14}, 0},
      {"s", 63, {0xFC}, 0},
      {"e", 64, {0x01, 0x01}, 1},
      {"s", 100, {0x91, 0x01}, 1},
      {"e", 102, {0x01, 0x99}, 1},
      {"s", 16384, {0x02, 0x00, 0x01}, 2},
      {"s", 4194304, {0x03, 0x00, 0x00, 0x01}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The position and value make the name distinct for each case, as the file is opened as New.
    const std::string lf = std::string("lf") + c.pos + std::to_string(c.value);
    ASSERT_EQ(open(51, lf, FlStatus::New, FlForm::Unformatted, FlAccess::Stream), 0);
    kv::Status st;
    // A start value that no case expects, so an extra left unset is noticed.
    int extra = -5;
    kv::WR_LSE(run, 51, c.pos, c.value, extra, st);
    EXPECT_TRUE(st.blank());
    EXPECT_EQ(extra, c.extra);
    kv::fl_close(run, 51);
    EXPECT_EQ(bytes(lf), c.want);
    // Only fields for the start of a record have the byte with the count first, which reading
    // forwards relies on.
    if (c.pos[0] == 's') {
      ASSERT_EQ(open(51, lf, FlStatus::Old, FlForm::Unformatted, FlAccess::Stream, 0, true), 0);
      int len = 0, ex = 0, end = 0;
      kv::GET_RL(run, 51, 1, len, ex, end, st);
      EXPECT_EQ(len, c.value);
      EXPECT_EQ(ex, c.extra);
      EXPECT_EQ(end, 0);
      // Exactly one field was written, so a second read meets the end of the file: end becomes 1
      // and the length -1, with no error in the status.
      kv::GET_RL(run, 51, 1, len, ex, end, st);
      EXPECT_EQ(end, 1);
      EXPECT_EQ(len, -1);
      kv::fl_close(run, 51);
    }
  }
  kv::Status st;
  int extra = 0;
  ASSERT_EQ(open(51, "lfx", FlStatus::New, FlForm::Unformatted, FlAccess::Stream), 0);
  // Positions other than "s" and "e" are refused through the status.
  kv::WR_LSE(run, 51, "x", 4, extra, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION");
}

TEST_F(FramingConvert, TestsOfTheFraming) {
  struct Case {
    const char* what;
    Bytes file;
    const char* code;
    int success;
  };
  // These two codes look at the beginning of a file only. Beyond the framing they want a first
  // record of 4 bytes, so lengths 5 and 8 fail; a lone header byte FD passes as the own framing.
  // In FD 03 00 the low bits of 03 announce three more bytes, but one follows, so the field is cut
  // short.
  const std::vector<Case> cases = {
      {"own framing, header byte only", {0xFD}, "nyq", 1},
      {"own framing, first record of 4", own_file({Bytes{'A', 'B', 'C', 'D'}}, "own4"), "nyq", 1},
      {"own framing, first record of 5", own_file({data(5, 1)}, "own5"), "nyq", 0},
      {"own framing tested as the other", own_file({Bytes{'A', 'B', 'C', 'D'}}, "own4b"), "zeq", 0},
      {"other framing, first record of 4", four_byte_file({{'A', 'B', 'C', 'D'}, data(9, 2)}),
       "zeq", 1},
      {"other framing, first record of 8", four_byte_file({data(8, 3)}), "zeq", 0},
      {"other framing tested as own", four_byte_file({{'A', 'B', 'C', 'D'}}), "nyq", 0},
      {"empty file", {}, "zeq", 0},
      {"own framing, header byte only, tested as the other", {0xFD}, "zeq", 0},
      {"own framing, first length field cut short", {0xFD, 0x03, 0x00}, "nyq", 0},
      {"other framing, first length cut short", {0x04, 0x00}, "zeq", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("t", c.file);
    kv::Status st;
    int fin = 0, succ = 0;
    tclf(c.code, "t", " ", "", fin, succ, st);
    EXPECT_TRUE(st.blank()) << st.str();
    // "No" is a finished answer as well: fin is 1 and the status blank even for empty or cut
    // files, and the verdict is in succ alone.
    EXPECT_EQ(fin, 1);
    EXPECT_EQ(succ, c.success);
  }
  // Both units are back in the unit table.
  kv::Status st;
  int u = 0;
  kv::KVUNIT(run, "new", u, st);
  EXPECT_EQ(u, 51);
}

TEST_F(FramingConvert, ConversionGivesTheOwnFramingAndReadsBack) {
  // The sizes sit at the limits of the length field: 63 and 64 need one and two bytes, 16383 and
  // 16384 two and three, and 4194303 is the largest length that fits in three. The empty record
  // checks that two length fields with nothing between them survive.
  const std::vector<Bytes> recs = {data(4, 1),     data(63, 2),      data(64, 3), data(16383, 4),
                                   data(16384, 5), data(4194303, 6), data(0, 7)};
  put("other", four_byte_file(recs));
  kv::Status st;
  int fin = 0, succ = 0;
  tclf("zeb", "other", "nyr", "copy", fin, succ, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(fin, 1);
  EXPECT_EQ(succ, 1);
  // The converter must give byte for byte what the record layer itself writes, not merely
  // something readable.
  EXPECT_EQ(bytes("copy"), own_file(recs, "own"));
  ASSERT_EQ(open(60, "copy", FlStatus::Old, FlForm::Unformatted, FlAccess::Sequential, 0, true), 0);
  for (const Bytes& r : recs) {
    Bytes got;
    ASSERT_EQ(kv::rl_read(run, 60, got), 0);
    EXPECT_EQ(got, r);
  }
  kv::fl_close(run, 60);
  // And back to the 4-byte framing.
  tclf("nyr", "copy", "zeb", "again", fin, succ, st);
  EXPECT_EQ(succ, 1);
  EXPECT_EQ(bytes("again"), bytes("other"));
}

TEST_F(FramingConvert, DamagedInputs) {
  // Two records of 10 + 8 and 20 + 8 bytes, 46 in all; the cuts below fall within the second.
  const Bytes good = four_byte_file({data(10, 1), data(20, 2)});
  struct Case {
    const char* what;
    Bytes file;
    const char* status;  // "" : finished without success and no error
  };
  // Ten bytes off the end take the 4-byte trailing length and the last 6 data bytes; two bytes off
  // leave half of the trailing length.
  Bytes cut_data(good.begin(), good.end() - 10);
  Bytes cut_trail(good.begin(), good.end() - 2);
  Bytes wrong_trail = good;
  // The last byte is the highest of the trailing length, so 20 turns into 0x7F000014 and disagrees
  // with the leading one.
  wrong_trail.back() = 0x7F;
  // The length reads as 2147483647 with three bytes behind it. The outcome has to be an ordinary
  // end of file.
  Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  const std::vector<Case> cases = {
      {"ends inside the data", cut_data, "E--END OF FILE DURING READ"},
      {"ends inside the trailing length", cut_trail, "E--END OF FILE DURING READ"},
      {"huge length", huge, "E--END OF FILE DURING READ"},
      {"trailing length differs", wrong_trail, ""},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("bad", c.file);
    kv::Status st;
    int fin = 0, succ = 0;
    tclf("zeb", "bad", "nyr", "copy", fin, succ, st);
    EXPECT_EQ(st.trim(), c.status);
    EXPECT_EQ(succ, 0);
    // Running out of data is an error with fin 0, while contradictory lengths finish the job with
    // fin 1 and no success. The first character of an empty text is the null byte, which selects
    // the second outcome.
    EXPECT_EQ(fin, c.status[0] ? 0 : 1);
    // A copy that is not complete is not left behind.
    EXPECT_FALSE(exists("copy"));
    EXPECT_FALSE(kv::fl_connected(run, 51));
    EXPECT_FALSE(kv::fl_connected(run, 52));
  }
  // Own framing with an inconsistent trailing field.
  put("bad", {0xFD, 0x10, 'A', 'B', 'C', 'D', 0x15});
  kv::Status st;
  int fin = 0, succ = 0;
  // The record opens with 0x10, length 4, and would have to close with 0x10 as well. No output is
  // asked for, yet the trailing field is still checked.
  tclf("nyr", "bad", " ", "", fin, succ, st);
  EXPECT_TRUE(st.blank());
  EXPECT_EQ(fin, 1);
  EXPECT_EQ(succ, 0);
  put("bad", {0x41});
  tclf("nyr", "bad", " ", "", fin, succ, st);
  EXPECT_EQ(succ, 0);
  // A file that does not exist counts as finished without success, not as an error.
  tclf("nyr", "missing", " ", "", fin, succ, st);
  EXPECT_EQ(fin, 1);
  EXPECT_EQ(succ, 0);
  tclf("abc", "bad", " ", "", fin, succ, st);
  EXPECT_EQ(st.trim(), "E-Unexpected RDFLTP");
  // A new status, because st already holds the error of the call before. The code "zeq" is
  // accepted for reading but not for writing.
  kv::Status st2;
  tclf("zeb", "bad", "zeq", "x", fin, succ, st2);
  EXPECT_EQ(st2.trim(), "E-Unexpected WRFLTP");
}

TEST_F(FramingConvert, TemporaryNames) {
  kv::Status st;
  kv::FixedStr<512> a, b;
  // The name is g, the day in three digits and a number in four, the first that is free. The call
  // creates nothing, so the number moves on only once a file exists: 0001 taken gives 0002, and
  // removing it gives 0001 again.
  kv::KVNYRTMN(run, ".tmg", a, st);
  EXPECT_EQ(a.trim(), dir + "/g0710001.tmg");
  EXPECT_FALSE(std::filesystem::exists(std::string(a.trim())));
  put_text("g0710001.tmg", "");
  kv::KVNYRTMN(run, ".tmg", b, st);
  EXPECT_EQ(b.trim(), dir + "/g0710002.tmg");
  std::filesystem::remove(path("g0710001.tmg"));
  kv::KVNYRTMN(run, ".tmg", b, st);
  EXPECT_EQ(b.trim(), dir + "/g0710001.tmg");
  // A link at the name is never used.
  ASSERT_EQ(symlink("elsewhere", path("g0710001.tmg").c_str()), 0);
  kv::KVNYRTMN(run, ".tmg", b, st);
  EXPECT_EQ(b.trim(), dir + "/g0710002.tmg");
  EXPECT_TRUE(st.blank());
  // Without TEMP the name falls back to the current directory, written as "./".
  unsetenv("TEMP");
  kv::KVNYRTMN(run, ".tmg", b, st);
  EXPECT_EQ(b.str().substr(0, 13), "./g0710001.tm");
  run.mod<kv::KVRCONM>().KVIRCON[49] = 0;
  kv::KVNYRTMN(run, ".tmg", b, st);
  EXPECT_EQ(st.trim(), "E-Unexpected DAYNO");
}

TEST_F(FramingConvert, ConvertOnOpenByTheRunControlFlags) {
  put("other", four_byte_file({{'A', 'B', 'C', 'D'}, data(30, 1)}));
  kv::Status st;
  // The first flag asks for conversion and the second for the message about it.
  kv::KVSCLF(run, true, true, st);
  int conv = 0;
  kv::FixedStr<512> name;
  // Drops the output so far, so the text examined next comes from the conversion alone.
  take();
  kv::KVCVBF(run, path("other"), conv, name, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(conv, 1);
  EXPECT_EQ(name.trim(), dir + "/g0710001.tmg");
  const std::string o = take();
  EXPECT_NE(o.find("[Converted Zebrund file"), std::string::npos);
  EXPECT_NE(o.find("to Nyrol file"), std::string::npos);
  // Silent conversion; the first copy still exists, so the next is 0002.
  kv::KVSCLF(run, true, false, st);
  kv::KVCVBF(run, path("other"), conv, name, st);
  EXPECT_EQ(conv, 1);
  EXPECT_EQ(name.trim(), dir + "/g0710002.tmg");
  EXPECT_EQ(take(), "");
  // A file of the own framing is used as it is.
  own_file({Bytes{'A', 'B', 'C', 'D'}}, "own");
  kv::KVCVBF(run, path("own"), conv, name, st);
  EXPECT_EQ(conv, 0);
  // With conv 0 the name handed back is the input's own path, so a caller can open the returned
  // name in either case.
  EXPECT_EQ(name.trim(), path("own"));
  // No conversion asked.
  kv::KVSCLF(run, false, false, st);
  kv::KVCVBF(run, path("other"), conv, name, st);
  EXPECT_EQ(conv, 0);
  // Eight characters cannot hold the path. It is refused instead of cut, even though conversion is
  // switched off at this point.
  kv::FixedStr<8> shortname;
  kv::KVCVBF(run, path("other"), conv, shortname, st);
  EXPECT_EQ(st.trim(), "E-CONVNM not long enough");
}

TEST_F(FramingConvert, ForeignFileTestGivesStatus21) {
  put("other", four_byte_file({{'A', 'B', 'C', 'D'}}));
  kv::Status st;
  int ios = 0;
  kv::KVSTLF(run, false, st);
  // While the test is off, the foreign file passes with ios 0; the same file gives 21 once it is
  // on. The finding travels in ios and the status stays blank.
  kv::KVNYRTBF(run, path("other"), ios, st);
  EXPECT_EQ(ios, 0);
  kv::KVSTLF(run, true, st);
  kv::KVNYRTBF(run, path("other"), ios, st);
  EXPECT_EQ(ios, 21);
  ios = 0;
  put("own", {0xFD});
  kv::KVNYRTBF(run, path("own"), ios, st);
  EXPECT_EQ(ios, 0);
  EXPECT_TRUE(st.blank());
}

}  // namespace
