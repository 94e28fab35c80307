// The copy of a header's array from one header-array file to another
// through the work arrays (KVTRHD): arrays with and without set
// information, long texts in pieces, and what the copy refuses.
#include <cctype>

#include "core/le_bytes.hpp"
#include "hafile/ha_io.hpp"
#include "modules/header_transfer.hpp"
#include "tests/hafile/ha_fixture.hpp"

using namespace hatest;
using kv::Status;

namespace {

const int kOne[7] = {1, 1, 1, 1, 1, 1, 1};

class HeaderTransfer : public HaFile {};

TEST_F(HeaderTransfer, HeaderCopy) {
  open_new(60, "in.har");
  std::vector<float> a(24);
  for (int i = 0; i < 24; ++i) a[static_cast<size_t>(i)] = static_cast<float>(i);
  std::vector<kv::FixedStr<12>> eltab = {"r1", "r2", "c1", "c2", "c3"};
  const kv::HaSetInfo si = set_info("COEF", {{"REG", 'k', 1}, {"reg", 'k', 1}, {"COM", 'k', 3}});
  const int n[7] = {2, 2, 3, 1, 1, 1, 1};
  kv::PUT7RE(run, 60, "abcd", a.data(), kv::Section7{n, kOne, n}, 1, si, 5, kv::CStrs(eltab),
             "with sets", 8000, 0, st);
  kv::PUT7R(run, 60, "rlar", a.data(), kv::Section7{n, kOne, n}, "plain", 8000, 0, st);
  kv::PUTCSHA(run, std::string(2500, 'q'), 60, "LONG", "pieces", 1000, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "in.har");
  open_new(61, "out.har");
  kv::KVTRHD(run, "ABCD", 60, 61, st);
  kv::KVTRHD(run, "RLAR", 60, 61, st);
  kv::KVTRHD(run, "LONG", 60, 61, st);
  ASSERT_TRUE(st.blank()) << st.str();
  Status miss;
  kv::KVTRHD(run, "NONE", 60, 61, miss);
  EXPECT_EQ(miss.trim(), "E-header \"NONE\" not found");
  close(60);
  close(61);
  // The "RE" copy is byte for byte the original under the found spelling;
  // the "RL" copy is under the caller's spelling.
  const auto in = bytes("in.har"), outb = bytes("out.har");
  ASSERT_EQ(in.size(), outb.size());
  open_old(61, "out.har");
  kv::FixedStr<4> list[4];
  int count = 0;
  kv::LSTHD2(run, 61, false, 4, "MMHEAD", list, count, st);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list[0], "abcd");
  EXPECT_EQ(list[1], "RLAR");
  close(61);
  std::vector<unsigned char> in2 = in;
  // Same bytes apart from the RL header's letter case.
  for (size_t i = 0; i + 4 <= in2.size(); ++i)
    if (std::string(in2.begin() + static_cast<long>(i), in2.begin() + static_cast<long>(i) + 4) ==
        "rlar")
      for (size_t k = 0; k < 4; ++k)
        in2[i + k] = static_cast<unsigned char>(std::toupper(in2[i + k]));
  EXPECT_EQ(in2, outb);
}

TEST_F(HeaderTransfer, HeaderCopyEdgesAndArrayQueries) {
  open_new(60, "in2.har");
  std::vector<kv::FixedStr<1100>> wide(1);
  kv::PUTCV(run, 60, "WIDE", kv::CStrs(wide), 1, 1, 1, 1025, "wide", st);
  float r[1] = {0};
  kv::PUTRV(run, 60, "NONE", r, 1, 1, 4, 0, "empty", st);
  kv::PUT7R(run, 60, "SEVN", r, kv::Section7{kOne, kOne, kOne}, "seven", 8000, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  open_old(60, "in2.har");
  open_new(61, "out2.har");
  Status a;
  kv::KVTRHD(run, "WIDE", 60, 61, a);
  EXPECT_EQ(a.trim(), "E-Cannot handle strings of length 1025");
  EXPECT_NE(out.str().find("[Maximum length is 1024 at present.]"), std::string::npos);
  Status b;
  kv::KVTRHD(run, "NONE", 60, 61, b);
  EXPECT_TRUE(b.blank()) << b.str();
  kv::FixedStr<2> type;
  int s1 = -1, s2 = -1;
  kv::FixedStr<70> ln;
  bool found = false;
  Status c;
  kv::FNDARR(run, 60, "SEVN", type, s1, s2, ln, found, c);
  EXPECT_EQ(c.trim(), "E-UNEXPECTED DATA TYPE");
  Status d;
  kv::FNDARR(run, 60, "NONE", type, s1, s2, ln, found, d);
  EXPECT_TRUE(found);
  EXPECT_EQ(s1, 4);
  EXPECT_EQ(s2, 0);
  // FNDARR leaves the file at the header record: the next read finds it first.
  unsigned char h[4];
  ASSERT_EQ(kv::ha::read_prefix(run, 60, h, 4), 0);
  EXPECT_EQ(std::string(h, h + 4), "NONE");
  close(60);
  close(61);
  open_old(61, "out2.har");
  int64_t cnt = -1;
  kv::HAHMD1(run, 61, "NONE", cnt, st);
  EXPECT_EQ(cnt, 0);
  close(61);
}

// An "RE" array whose sizes multiply to 0 but whose set information claims
// two thousand million element names: the copy refuses it before making a
// store for them.
TEST_F(HeaderTransfer, HeaderCopyOfElementCountsTheFileCannotHold) {
  open_new(60, "big.har");
  {
    kv::PayloadOut o;
    o.text("BIGE", 4);
    ASSERT_EQ(kv::ha::write_record(run, 60, o, true), 0);
  }
  kv::ArrayDef d;
  d.type = "RE";
  d.storage = "FULL";
  d.ndim = 7;
  d.sizes[0] = 0;
  d.sizes[1] = 2000000000;
  kv::PayloadOut o;
  kv::encode_array_def(o, d);
  ASSERT_EQ(kv::ha::write_record(run, 60, o, true), 0);
  kv::SetElementRec r;
  r.nelarrays = 2;
  r.nargs = 2;
  r.setknown = true;
  r.sets[0] = "A";
  r.sets[1] = "B";
  r.status[0] = r.status[1] = 'k';
  o.clear();
  kv::encode_set_element(o, r);
  ASSERT_EQ(kv::ha::write_record(run, 60, o, false), 0);
  close(60);
  open_old(60, "big.har");
  open_new(61, "out.har");
  Status s;
  kv::KVTRHD(run, "BIGE", 60, 61, s);
  EXPECT_EQ(s.trim(), "E--READ ERROR");
  close(60);
  close(61);
}

}  // namespace
