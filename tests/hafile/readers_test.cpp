// Arrays written and read back, the search, and the readers' refusals of
// damaged or unexpected files.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "ha_fixture.hpp"
#include "hafile/ha_io.hpp"

using namespace hatest;
using kv::Status;

namespace {

const int kOne[7] = {1, 1, 1, 1, 1, 1, 1};

class Readers : public HaFile {};

TEST_F(Readers, CharacterAndIntegerArraysRoundTrip) {
  open_new(60, "ci.har");
  std::vector<kv::FixedStr<12>> names(3000);
  for (int i = 0; i < 3000; ++i) names[static_cast<size_t>(i)] = "e" + std::to_string(i);
  kv::PUTCV(run, 60, "NAMS", kv::CStrs(names), 3000, 1, 3000, 12, "names", st);  // several records
  kv::PUTCV(run, 60, "EMPT", kv::CStrs(names), 3000, 1, 0, 12, "none", st);
  std::vector<int32_t> iv(20000);
  for (int i = 0; i < 20000; ++i) iv[static_cast<size_t>(i)] = i * 7 - 3;
  kv::PUTIV(run, 60, "IMAT", iv.data(), 20000, 1, 100, 200, "ints", st);
  kv::PUTIV(run, 60, "ICOL", iv.data(), 20000, 1, 20000, 1, "column", st);
  kv::PUTIV(run, 60, "INON", iv.data(), 1, 1, 3, 0, "empty", st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);

  open_old(60, "ci.har");
  kv::FixedStr<70> ln;
  // Stored from position 2 into longer elements: the rest of each keeps.
  std::vector<kv::FixedStr<16>> got(3001, kv::FixedStr<16>("################"));
  kv::GETCVC(run, 60, "nams", kv::Strs(got), 3001, 2, 3000, 12, ln, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(ln.trim(), "names");
  EXPECT_EQ(got[1].str(), "e0          ####");
  EXPECT_EQ(got[3000].str(), "e2999       ####");
  EXPECT_EQ(got[0].str(), "################");
  int n = -1, len = -1;
  kv::GETCVN(run, 60, "EMPT", kv::Strs(got), 3001, 1, n, len, ln, st);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(len, 12);
  std::vector<int32_t> m(200 * 101, -1);
  kv::GETISC(run, 60, "IMAT", m.data(), 101, 200, 2, 1, 100, 200, ln, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(m[1], iv[0]);
  EXPECT_EQ(m[0], -1);
  EXPECT_EQ(m[static_cast<size_t>(199 * 101 + 100)], iv[19999]);
  std::vector<int32_t> v(20001, 0);
  int r = 0, c = 0;
  kv::GETIVN(run, 60, "ICOL", v.data(), 20001, 2, r, c, ln, st);
  EXPECT_EQ(r, 20000);
  EXPECT_EQ(c, 1);
  EXPECT_TRUE(std::equal(iv.begin(), iv.end(), v.begin() + 1));
  kv::GETIVN(run, 60, "INON", v.data(), 0, 1, r, c, ln, st);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 0);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
}

TEST_F(Readers, RealArraysRoundTrip) {
  open_new(60, "r.har");
  // 7 dimensions, larger than one record, with set information whose sets
  // repeat (REG, reg) and an element argument.
  const int n[7] = {4, 4, 3, 1, 30, 5, 9};  // 4*4*3*30*5*9 = 64800 values
  int64_t total = 1;
  for (int x : n) total *= x;
  std::vector<float> a(static_cast<size_t>(total));
  for (size_t i = 0; i < a.size(); ++i) a[i] = 0.5f * static_cast<float>(i);
  std::vector<kv::FixedStr<12>> eltab = {"r1", "r2", "r3", "r4", "c1", "c2", "c3", "one"};
  const kv::HaSetInfo si =
      set_info("COEF", {{"REG", 'k', 1}, {"reg", 'k', 1}, {"COM", 'k', 5}, {"ONE", 'e', 8, 1}});
  const int n4[7] = {4, 4, 3, 1, 1, 1, 1};
  kv::PUT7RE(run, 60, "REAR", a.data(), kv::Section7{n4, kOne, n4}, 1, si, 8, kv::CStrs(eltab),
             "re", 8000, 0, st);
  kv::PUT7R(run, 60, "RLAR", a.data(), kv::Section7{n, kOne, n}, "rl", 8000, 0, st);
  kv::PUTRV(run, 60, "R2AR", a.data(), static_cast<int>(total), 1, 30, 40, "2r", st);
  const int z[7] = {3, 0, 1, 1, 1, 1, 1};
  kv::PUT7R(run, 60, "ZERO", a.data(), kv::Section7{kOne, kOne, z}, "zero", 8000, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);

  open_old(60, "r.har");
  kv::FixedStr<70> ln;
  // RE with its set information, straight into a larger store.
  std::vector<float> b(6 * 4 * 3, -1.0f);
  std::vector<kv::FixedStr<12>> el(10);
  kv::HaSetInfo got;
  const int d[7] = {6, 4, 3, 1, 1, 1, 1};
  const int s[7] = {2, 1, 1, 1, 1, 1, 1};
  kv::FGR7CE(run, 60, "REAR", b.data(), kv::Section7{d, s, n4}, 0, ln, 1, got, 7,
             kv::NameStore{kv::Strs(el), 10, "MMEL"}, kv::RealStore{nullptr, 1, " ", 1}, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(b[0], -1.0f);
  EXPECT_EQ(b[1], a[0]);
  EXPECT_EQ(b[6 * 4 * 3 - 2], a[47]);
  EXPECT_EQ(got.nargs, 4);
  EXPECT_EQ(got.coeff.trim(), "COEF");
  EXPECT_EQ(got.argmap[1], 1);
  EXPECT_EQ(got.elpos[0], 1);
  EXPECT_EQ(got.elpos[1], 1);
  EXPECT_EQ(got.elpos[2], 5);
  EXPECT_EQ(got.elpos[3], 8);
  EXPECT_EQ(el[3].trim(), "r4");
  EXPECT_EQ(el[6].trim(), "c3");
  EXPECT_EQ(el[7].trim(), "one");
  // RL of 7 dimensions into a work vector in its file shape.
  std::vector<float> w(static_cast<size_t>(total) + 1, 0.0f);
  int sz[7];
  kv::GTRVAD(run, 60, "RLAR", kv::RealStore{w.data(), total + 1, "DWORK", 2}, sz, 7, ln, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_TRUE(std::equal(a.begin(), a.end(), w.begin() + 1));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sz[i], n[i]);
  // 2R asked for as 30 x 1 x 40: same amount and order, through the work vector.
  std::vector<float> c(1200), wk(1200);
  const int n3[7] = {30, 1, 40, 1, 1, 1, 1};
  kv::FGTR7C(run, 60, "R2AR", c.data(), kv::Section7{n3, kOne, n3}, 0, ln,
             kv::RealStore{wk.data(), 1200, " ", 1}, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_TRUE(std::equal(c.begin(), c.end(), a.begin()));
  // An empty array.
  float one = 7.0f;
  kv::GTRVAD(run, 60, "ZERO", kv::RealStore{&one, 1, "DWORK", 1}, sz, 7, ln, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(sz[1], 0);
  EXPECT_EQ(one, 7.0f);
  // The set information skipped: argument count 0.
  kv::HaSetInfo skipped;
  skipped.nargs = 5;
  const int d4[7] = {4, 4, 3, 1, 1, 1, 1};
  kv::FGR7CE(run, 60, "REAR", b.data(), kv::Section7{d4, kOne, n4}, 0, ln, 0, skipped, 1,
             kv::NameStore{kv::Strs(el), 1, " "}, kv::RealStore{nullptr, 1, " ", 1}, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(skipped.nargs, 0);
  close(60);
}

TEST_F(Readers, SearchWrapsAroundAndKeepsPosition) {
  open_new(60, "s.har");
  int32_t v = 5;
  for (const char* h : {"AAAA", "bbbb", "CCCC"}) kv::PUTIV(run, 60, h, &v, 1, 1, 1, 1, "x", st);
  close(60);
  open_old(60, "s.har");
  bool found = false;
  kv::PS4BFS(run, 60, "CCCC", found, st);
  EXPECT_TRUE(found);
  kv::PS4BFS(run, 60, "BBBB", found, st);  // before the position: pass 2
  EXPECT_TRUE(found);
  char buf[4];
  kv::PSFILS(run, 60, "BBBB", buf, 4, found, st);  // exact case: absent
  EXPECT_FALSE(found);
  kv::FixedStr<4> asf;
  kv::PSFIL2(run, 60, "BBBB", buf, 4, true, true, found, asf.c, 4, st);
  EXPECT_TRUE(found);
  EXPECT_EQ(asf, "bbbb");
  kv::PSFIL2(run, 60, "ZZZZ", buf, 4, true, true, found, asf.c, 4, st);
  EXPECT_EQ(st.trim(), "E-header \"ZZZZ\" not found");
  Status p;
  kv::POSFIL(run, 60, "DDDD", buf, 4, p);
  EXPECT_EQ(p.trim(), "E--TYPE: 5");
  Status q;
  kv::PS4BFS(run, 60, "    ", found, q);
  EXPECT_EQ(q.trim(), "E-INVALID HEADER: ALL BLANKS");
  Status r;
  int64_t cnt = 0;
  kv::HAHMD1(run, 60, "aaaa", cnt, r);
  EXPECT_EQ(cnt, 1);
  kv::FixedStr<4> list[3];
  int count = 0;
  kv::LSTHD2(run, 60, false, 3, "MMHEAD", list, count, r);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list[1], "bbbb");
  close(60);
}

// Files that are damaged on purpose: every one gets the reader's own error.
TEST_F(Readers, DamagedFilesAreRefused) {
  open_new(60, "good.har");
  std::vector<float> a(100, 1.0f);
  const int n[7] = {10, 10, 1, 1, 1, 1, 1};
  kv::PUT7R(run, 60, "REAL", a.data(), kv::Section7{n, kOne, n}, "x", 8000, 0, st);
  close(60);
  const auto good = bytes("good.har");

  auto read_back = [&](const std::vector<unsigned char>& file) {
    put_bytes("bad.har", file);
    kv::FlOpenSpec sp;
    sp.form = kv::FlForm::Unformatted;
    Status s;
    if (kv::fl_open(run, 61, path("bad.har"), sp) != 0) return std::string("open refused");
    std::vector<float> w(200);
    int sz[7];
    kv::FixedStr<70> ln;
    kv::GTRVAD(run, 61, "REAL", kv::RealStore{w.data(), 200, "DWORK", 1}, sz, 7, ln, 0, s);
    kv::fl_close(run, 61);
    return std::string(s.trim());
  };
  EXPECT_EQ(read_back(good), "");
  // Truncated in the values record.
  EXPECT_NE(read_back(std::vector<unsigned char>(good.begin(), good.end() - 50)), "");
  // A wrong first byte.
  auto b1 = good;
  b1[0] = 0x00;
  EXPECT_EQ(read_back(b1), "open refused");
  // The sizes record (after header 6 + definition 116 bytes) claims sizes
  // whose product overflows 32 bits: the capacity check refuses it.
  auto b2 = good;
  const size_t sizes_at = 1 + 6 + 116 + 1 + 4 + 8;  // marker, blanks, KREC, 7
  kv::put_int4(b2.data() + sizes_at, 65536);
  kv::put_int4(b2.data() + sizes_at + 4, 65536);
  // keep the definition record consistent with it
  const size_t def_sizes = 1 + 6 + 2 + 4 + 2 + 4 + 70 + 4;
  kv::put_int4(b2.data() + def_sizes, 65536);
  kv::put_int4(b2.data() + def_sizes + 4, 65536);
  EXPECT_EQ(read_back(b2), "E-Parameter value problem");
  // A block outside its sizes record.
  auto b3 = good;
  const size_t bounds_at = 1 + 6 + 116 + 42 + 2 + 4 + 4;  // lo1 of the bounds record
  kv::put_int4(b3.data() + bounds_at + 4, 11);            // hi1 = 11 > 10
  EXPECT_EQ(read_back(b3), "E-Block outside the array's sizes");
  // A wrong to-come count.
  auto b4 = good;
  kv::put_int4(b4.data() + bounds_at - 4, 1);
  EXPECT_EQ(read_back(b4), "E-NREC not as expected");
  // A header record of blanks: the header is not found.
  auto b5 = good;
  std::memset(b5.data() + 2, ' ', 4);
  EXPECT_EQ(read_back(b5), "E-HEADER NOT FOUND");
  // A sizes record larger than the definition, read into a store with room
  // for it: the sizes read are not the definition's.
  auto b6 = good;
  kv::put_int4(b6.data() + sizes_at, 11);
  put_bytes("bad.har", b6);
  kv::FlOpenSpec sp;
  sp.form = kv::FlForm::Unformatted;
  ASSERT_EQ(kv::fl_open(run, 61, path("bad.har"), sp), 0);
  std::vector<float> store(120), work(200);
  const int d[7] = {12, 10, 1, 1, 1, 1, 1};
  kv::FixedStr<70> ln;
  kv::HaSetInfo si;
  kv::FixedStr<12> el[1];
  Status s;
  out.str("");
  kv::FGR7CE(run, 61, "REAL", store.data(), kv::Section7{d, kOne, n}, 0, ln, 0, si, 7,
             kv::NameStore{kv::Strs(el), 1, " "}, kv::RealStore{work.data(), 200, " ", 1}, s);
  kv::fl_close(run, 61);
  EXPECT_EQ(s.trim(), "E-Size mismatch");
  EXPECT_NE(
      out.str().find("\n     the array read has sizes 11x10 where its definition gives 10x10.\n"),
      std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("A fatal error has occurred"), std::string::npos) << out.str();
}

// Arrays of many blocks are read ahead, many blocks with one read checked
// against the bytes the first block's layout leads to expect: the values,
// the placement in a section and every refusal are those of reading the
// records one by one (block 0 is always read so: a fault in a later block
// is refused as the same fault in block 0).
TEST_F(Readers, ArraysOfManyBlocksReadAheadAsRecordByRecord) {
  // 100*30 values per index of dimension 3, 2 indices per block: blocks
  // of indices 1-2, 3-4, 5-6, 7 of dimension 3 for each of 4 of dimension 4.
  const int n[7] = {100, 30, 7, 4, 1, 1, 1};
  const size_t total = 100 * 30 * 7 * 4;
  std::vector<float> a(total);
  for (size_t i = 0; i < a.size(); ++i) a[i] = 0.25f * static_cast<float>(i) + 1.0f;
  open_new(60, "many.har");
  kv::PUT7R(run, 60, "MANY", a.data(), kv::Section7{n, kOne, n}, "many blocks", 8000, 0, st);
  close(60);
  ASSERT_TRUE(st.blank()) << st.trim();
  const auto good = bytes("many.har");
  // The records' starts: header, definition, sizes, then per block its
  // bounds and its values.
  std::vector<size_t> rec;
  for (size_t p = 1; p < good.size();) {
    rec.push_back(p);
    const int m = (good[p] & 3) + 1;
    uint64_t v = 0;
    for (int i = 0; i < m; ++i) v |= uint64_t{good[p + static_cast<size_t>(i)]} << (8 * i);
    const size_t len = static_cast<size_t>(v >> 2);
    const size_t t = len + static_cast<size_t>(m);
    p += t + static_cast<size_t>(kv::rl_marker_size(static_cast<int64_t>(t)));
  }
  ASSERT_EQ(rec.size(), 3u + 2 * 16);
  auto bounds = [&](int block) { return rec[3 + 2 * static_cast<size_t>(block)]; };
  auto values = [&](int block) { return rec[4 + 2 * static_cast<size_t>(block)]; };

  auto read_back = [&](const std::vector<unsigned char>& file, std::vector<float>& w) {
    put_bytes("back.har", file);
    open_old(61, "back.har");
    Status s;
    int sz[7];
    kv::FixedStr<70> ln;
    w.assign(total + 10, -1.0f);
    kv::GTRVAD(run, 61, "MANY", kv::RealStore{w.data(), static_cast<int64_t>(w.size()), "DWORK", 1},
               sz, 7, ln, 0, s);
    close(61);
    return std::string(s.trim());
  };
  std::vector<float> w;
  EXPECT_EQ(read_back(good, w), "");
  EXPECT_TRUE(std::equal(a.begin(), a.end(), w.begin()));
  EXPECT_EQ(w[total], -1.0f);

  // Into a section of a larger store: every other place keeps its value.
  {
    open_old(61, "many.har");
    bool found = false;
    kv::PS4BFS(run, 61, "MANY", found, st);
    ASSERT_TRUE(found);
    std::vector<unsigned char> skip;
    ASSERT_EQ(kv::ha::read_record(run, 61, skip), 0);  // the definition
    const int d[7] = {102, 31, 8, 5, 1, 1, 1};
    const int from[7] = {3, 2, 1, 2, 1, 1, 1};
    std::vector<float> big(102 * 31 * 8 * 5, -2.0f);
    int sz[7];
    Status s;
    kv::RD7RM(run, 61, "seq", "    ", 0, d, big.data(), from, sz, s);
    close(61);
    EXPECT_EQ(s.trim(), "");
    size_t moved = 0;
    for (int i4 = 0; i4 < 5; ++i4)
      for (int i3 = 0; i3 < 8; ++i3)
        for (int i2 = 0; i2 < 31; ++i2)
          for (int i1 = 0; i1 < 102; ++i1) {
            const float got = big[static_cast<size_t>(((i4 * 8 + i3) * 31 + i2) * 102 + i1)];
            const int j1 = i1 - 2, j2 = i2 - 1, j3 = i3, j4 = i4 - 1;
            if (j1 >= 0 && j1 < 100 && j2 >= 0 && j2 < 30 && j3 < 7 && j4 >= 0 && j4 < 4) {
              ++moved;
              ASSERT_EQ(got, a[static_cast<size_t>(((j4 * 7 + j3) * 30 + j2) * 100 + j1)]);
            } else {
              ASSERT_EQ(got, -2.0f);
            }
          }
    EXPECT_EQ(moved, total);
  }

  // One fault in block 0 and in block 9 (read ahead). A bounds record has
  // a 2-byte leading marker, a values record a 4-byte one.
  struct Fault {
    const char* what;
    void (*make)(std::vector<unsigned char>& f, size_t bounds, size_t values);
  } faults[] = {
      {"bound above the sizes",
       [](std::vector<unsigned char>& f, size_t b, size_t) { kv::put_int4(&f[b + 2 + 20], 31); }},
      {"to-come count of the bounds",
       [](std::vector<unsigned char>& f, size_t b, size_t) { kv::put_int4(&f[b + 2 + 4], 3); }},
      {"to-come count of the values",
       [](std::vector<unsigned char>& f, size_t, size_t v) { kv::put_int4(&f[v + 4 + 4], 3); }},
      {"blanks of the values",
       [](std::vector<unsigned char>& f, size_t, size_t v) { f[v + 4] = 'x'; }},
      {"trailing marker of the values",
       [](std::vector<unsigned char>& f, size_t, size_t v) { f[v + 4 + 8 + 6000 * 4] ^= 0x40; }},
      {"values record longer than its values",
       [](std::vector<unsigned char>& f, size_t, size_t v) {
         f[v] = static_cast<unsigned char>(f[v] + 4);
       }},
  };
  for (const Fault& c : faults) {
    SCOPED_TRACE(c.what);
    auto at0 = good, at9 = good;
    c.make(at0, bounds(0), values(0));
    c.make(at9, bounds(9), values(9));
    const std::string s0 = read_back(at0, w);
    EXPECT_NE(s0, "");
    EXPECT_EQ(read_back(at9, w), s0);
    // The blocks before the fault are in place.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 48000, w.begin()));
  }
  // Cut inside block 0 and inside block 12.
  auto cut = [&](size_t at) {
    return std::vector<unsigned char>(good.begin(), good.begin() + static_cast<long>(at));
  };
  const std::string cut0 = read_back(cut(values(0) + 5000), w);
  EXPECT_NE(cut0, "");
  EXPECT_EQ(read_back(cut(values(12) + 5000), w), cut0);

  // A file of another layout after its first block (dimension 3 one index
  // at a time from then on, the shortest markers): read whole, record by
  // record from where the layout changes.
  open_new(62, "other.har");
  open_old(61, "many.har");
  for (int i = 0; i < 2; ++i) {  // the header and the definition
    std::vector<unsigned char> r;
    ASSERT_EQ(kv::ha::read_record(run, 61, r), 0);
    kv::PayloadOut o;
    o.bytes(r.data(), r.size());
    ASSERT_EQ(kv::ha::write_record(run, 62, o, true), 0);
  }
  close(61);
  std::vector<std::array<int, 3>> blocks;  // dimension 3 from, to; dimension 4
  blocks.push_back({1, 2, 1});
  for (int i4 = 1; i4 <= 4; ++i4)
    for (int i3 = i4 == 1 ? 3 : 1; i3 <= 7; ++i3) blocks.push_back({i3, i3, i4});
  int tocome = 1 + 2 * static_cast<int>(blocks.size());
  kv::PayloadOut o;
  o.blanks(4);
  o.int4(tocome);
  o.int4(7);
  for (int x : n) o.int4(x);
  ASSERT_EQ(kv::ha::write_record(run, 62, o, true), 0);
  for (const auto& bl : blocks) {
    const int lo[7] = {1, 1, bl[0], bl[2], 1, 1, 1}, hi[7] = {100, 30, bl[1], bl[2], 1, 1, 1};
    o.clear();
    o.blanks(4);
    o.int4(--tocome);
    for (int d = 0; d < 7; ++d) {
      o.int4(lo[d]);
      o.int4(hi[d]);
    }
    ASSERT_EQ(kv::ha::write_record(run, 62, o, true), 0);
    o.clear();
    o.blanks(4);
    o.int4(--tocome);
    const size_t from = static_cast<size_t>((bl[2] - 1) * 7 + bl[0] - 1) * 3000;
    o.real4s(a.data() + from, static_cast<size_t>(bl[1] - bl[0] + 1) * 3000);
    ASSERT_EQ(kv::ha::write_record(run, 62, o, true), 0);
  }
  close(62);
  EXPECT_EQ(read_back(bytes("other.har"), w), "");
  EXPECT_TRUE(std::equal(a.begin(), a.end(), w.begin()));
}

TEST_F(Readers, CountedReadersCheckEveryCount) {
  open_new(60, "c.bin");
  std::vector<int32_t> v(16017);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int32_t>(i);
  kv::WR1I1B(run, 60, 16017, v.data(), 1, 16017, 8000, "    ", st);
  close(60);
  open_old(60, "c.bin");
  std::vector<int32_t> got(16020, -1);
  int nread = 0;
  kv::R1I1BD(run, 60, 16020, "CAP", got.data(), 3, nread, "    ", st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_EQ(nread, 16017);
  EXPECT_EQ(got[2], 0);
  EXPECT_EQ(got[16018], 16016);
  EXPECT_EQ(got[16019], -1);
  // Too small a capacity: the capacity report, nothing beyond it.
  kv::fl_rewind(run, 60);
  Status s2;
  std::vector<int32_t> small(100, -1);
  kv::R1I1BD(run, 60, 100, "MMSMALL", small.data(), 1, nread, "    ", s2);
  EXPECT_EQ(s2.trim(), "E-Parameter value problem");
  EXPECT_NE(out.str().find("MMSMALL"), std::string::npos);
  kv::fl_rewind(run, 60);
  Status s3;
  kv::RD1I1B(run, 60, 100, small.data(), 1, nread, "    ", s3);
  EXPECT_EQ(s3.trim(), "E--TYPE: 3  POSITION: 240");
  kv::fl_rewind(run, 60);
  Status s4;
  kv::SKARB(run, 60, 1, "    ", s4);
  EXPECT_TRUE(s4.blank()) << s4.str();
  Status s5;
  kv::SKARB(run, 60, 0, "    ", s5);
  EXPECT_EQ(s5.trim(), "E--TYPE: 1  POSITION: 110");
  close(60);
}

TEST_F(Readers, ExpectationsOfTheCaller) {
  open_new(60, "e.har");
  int32_t m[12] = {};
  kv::PUTIV(run, 60, "IMAT", m, 12, 1, 4, 3, "x", st);
  float r[10] = {};
  kv::PUTRV(run, 60, "RMAT", r, 10, 1, 5, 2, "x", st);
  close(60);
  open_old(60, "e.har");
  kv::FixedStr<70> ln;
  Status a;
  kv::GETISC(run, 60, "IMAT", m, 3, 4, 1, 1, 3, 4, ln, a);
  EXPECT_EQ(a.trim(), "E-SIZES DO NOT MATCH");
  kv::FixedStr<12> s[2];
  Status b;
  kv::GETCVC(run, 60, "RMAT", kv::Strs(s), 2, 1, 2, 12, ln, b);
  EXPECT_EQ(b.trim(), "E-Unexpected data type and storage method");
  EXPECT_NE(out.str().find("Expected character data, found real data"), std::string::npos);
  Status c;
  const int n34[7] = {3, 4, 1, 1, 1, 1, 1};
  float w[12];
  kv::FGTR7C(run, 60, "IMAT", w, kv::Section7{n34, kOne, n34}, 0, ln, kv::RealStore{w, 12, " ", 1},
             c);
  EXPECT_EQ(c.trim(), "E-Unexpected data type and storage method");
  Status d;
  const int n43[7] = {2, 5, 1, 1, 1, 1, 1};
  kv::FGTR7C(run, 60, "RMAT", w, kv::Section7{n43, kOne, n43}, 0, ln, kv::RealStore{w, 12, " ", 1},
             d);
  EXPECT_EQ(d.trim(), "E-Unexpected amount of data");
  EXPECT_NE(out.str().find("Expecting data of size 2x5 but found data of size 5x2"),
            std::string::npos);
  // A 5 x 2 array into plane 2 of dimension 3.
  Status e;
  std::vector<float> st3(5 * 2 * 2, 9.0f);
  const int d3[7] = {5, 2, 2, 1, 1, 1, 1};
  const int s3[7] = {1, 1, 2, 1, 1, 1, 1};
  const int n52[7] = {5, 2, 1, 1, 1, 1, 1};
  kv::FGTR7C(run, 60, "RMAT", st3.data(), kv::Section7{d3, s3, n52}, 0, ln,
             kv::RealStore{w, 12, " ", 1}, e);
  EXPECT_TRUE(e.blank()) << e.str();
  EXPECT_EQ(st3[0], 9.0f);
  EXPECT_EQ(st3[10], 0.0f);
  close(60);
}

}  // namespace

namespace {

// Arrays of one element and of none, of every type, written and read back.
TEST_F(Readers, SizesZeroAndOneOfEveryType) {
  for (int n : {0, 1}) {
    const std::string f = "z" + std::to_string(n) + ".har";
    open_new(60, f);
    kv::FixedStr<12> s[1] = {"only"};
    int32_t i1[1] = {42};
    float r1[1] = {2.5f};
    kv::PUTCV(run, 60, "CHAR", kv::CStrs(s), 1, 1, n, 12, "c", st);
    kv::PUTIV(run, 60, "INTS", i1, 1, 1, n, 1, "i", st);
    kv::PUTRV(run, 60, "REAL", r1, 1, 1, 1, n, "r", st);
    const int sz[7] = {1, 1, 1, 1, 1, 1, n};
    kv::PUT7R(run, 60, "SEVN", r1, kv::Section7{kOne, kOne, sz}, "7", 8000, 0, st);
    ASSERT_TRUE(st.blank()) << st.str();
    close(60);
    open_old(60, f);
    kv::FixedStr<70> ln;
    kv::FixedStr<12> sg[1];
    int32_t ig[1] = {0};
    float rg[1] = {0.0f};
    kv::GETCVC(run, 60, "CHAR", kv::Strs(sg), 1, 1, n, 12, ln, st);
    int r = 0, c = 0;
    kv::GETIVN(run, 60, "INTS", ig, 1, 1, r, c, ln, st);
    int got[7];
    kv::GTRVAD(run, 60, "SEVN", kv::RealStore{rg, 1, "DWORK", 1}, got, 7, ln, 0, st);
    EXPECT_EQ(got[6], n);
    const int want[7] = {1, n, 1, 1, 1, 1, 1};
    float rr[1] = {0.0f};
    kv::FGTR7C(run, 60, "REAL", rr, kv::Section7{kOne, kOne, want}, 0, ln,
               kv::RealStore{rg, 1, " ", 1}, st);
    ASSERT_TRUE(st.blank()) << n << " " << st.str();
    EXPECT_EQ(r, n);
    if (n == 1) {
      EXPECT_EQ(sg[0].trim(), "only");
      EXPECT_EQ(ig[0], 42);
      EXPECT_EQ(rg[0], 2.5f);
      EXPECT_EQ(rr[0], 2.5f);
    } else {
      EXPECT_TRUE(sg[0].is_blank());
      EXPECT_EQ(ig[0], 0);
      EXPECT_EQ(rr[0], 0.0f);
    }
    close(60);
  }
}

}  // namespace

// An input the run keeps a copy of: finding a header reads the records'
// markers straight from the file, so that the copy holds only the bytes of
// the arrays read (a large page at a time), and each array reads back
// whole through it.
TEST_F(Readers, TheKeptCopyHoldsOnlyTheArraysRead) {
  open_new(60, "three.har");
  const int n[7] = {1200, 1000, 1, 1, 1, 1, 1};  // 4.8 MB each
  std::vector<std::vector<float>> a(3, std::vector<float>(1200 * 1000));
  for (size_t k = 0; k < a.size(); ++k)
    for (size_t i = 0; i < a[k].size(); ++i) a[k][i] = static_cast<float>(i % 1000) + k;
  const char* names[] = {"AAAA", "BBBB", "CCCC"};
  for (size_t k = 0; k < a.size(); ++k)
    kv::PUT7R(run, 60, names[k], a[k].data(), kv::Section7{n, kOne, n}, "x", 8000, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  close(60);
  kv::FlOpenSpec s;
  s.status = kv::FlStatus::Old;
  s.form = kv::FlForm::Unformatted;
  s.readonly = true;
  ASSERT_EQ(kv::fl_open(run, 60, path("three.har"), s), 0);
  ASSERT_EQ(run.mod<kv::KVFLAY>().kept.size(), 1u);
  const kv::FlInputCache& c = *run.mod<kv::KVFLAY>().kept[0];
  const auto pages_read = [&](int64_t from, int64_t to) {
    return std::count(c.have.begin() + from / c.kPage, c.have.begin() + to / c.kPage, true);
  };
  std::vector<float> w(a[2].size() + 1);
  kv::FixedStr<70> ln;
  int sz[7];
  kv::GTRVAD(run, 60, "CCCC", kv::RealStore{w.data(), static_cast<int64_t>(w.size()), "DWORK", 1},
             sz, 7, ln, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_TRUE(std::equal(a[2].begin(), a[2].end(), w.begin()));
  // The first two arrays' values fill the first 9.6 MB: a large page well
  // inside them was not read; the last array's values were.
  const int64_t mb = int64_t{1} << 20;
  EXPECT_EQ(pages_read(2 * mb, 8 * mb), 0);
  EXPECT_EQ(pages_read(10 * mb, c.size / c.kPage * c.kPage),
            (c.size / c.kPage * c.kPage - 10 * mb) / c.kPage);
  kv::GTRVAD(run, 60, "AAAA", kv::RealStore{w.data(), static_cast<int64_t>(w.size()), "DWORK", 1},
             sz, 7, ln, 0, st);
  ASSERT_TRUE(st.blank()) << st.str();
  EXPECT_TRUE(std::equal(a[0].begin(), a[0].end(), w.begin()));
  EXPECT_EQ(pages_read(0, 4 * mb), 4 * mb / c.kPage);
  close(60);
}
