// READ, WRITE and DISPLAY statements on the model's own arrays: where the
// model gives its arrays, the executor reads into them and writes from them
// instead of copying each coefficient through the generic memory. Both
// roads must leave the same values, write the same bytes and say the same
// lines.
#include <fstream>
#include <iterator>

#include "executor_fixture.hpp"

namespace {

using exectest::kReadUnit;
using exectest::kWriteUnit;
using exectest::Rec;

// What a series of statements leaves behind.
struct Outcome {
  std::string lines, status, written;
  std::vector<float> v;
  std::vector<int32_t> n, m;
  int32_t drcmem = 0;
};

constexpr int kDisplayUnit = 86;

// One run of the statements, through the copies or in place.
class Side : public exectest::Executor {
 public:
  explicit Side(bool in_place) : in_place_(in_place) {}
  void TestBody() override {}

  Outcome go(const std::vector<Rec>& recs) {
    SetUp();
    if (in_place_) run.mod<kv::SSCOPY>().area = modeltest::test_area;
    auto& v = real(1);
    for (int64_t k = 0; k < v.size(); ++k) v.flat(k) = 100.0f + static_cast<float>(k);
    auto& n = integer(3);
    for (int64_t k = 0; k < n.size(); ++k) n.flat(k) = static_cast<int32_t>(10 + k);
    integer(4).vec() = {2, 1, 2};
    input();
    open_new(kWriteUnit, "out.har");
    kv::FlOpenSpec dsp;
    dsp.status = kv::FlStatus::New;
    dsp.form = kv::FlForm::Formatted;
    EXPECT_EQ(kv::fl_open(run, kDisplayUnit, path("run.dsp"), dsp), 0);
    call.DSPUN = kDisplayUnit;
    statements(recs);
    Outcome o;
    for (size_t k = 0; k < recs.size() && !st.error(); ++k) o.lines += next();
    o.status = std::string(st.trim());
    kv::fl_close(run, kWriteUnit);
    kv::fl_close(run, kDisplayUnit);
    for (const char* f : {"out.har", "run.dsp"}) {
      std::ifstream in(path(f), std::ios::binary);
      o.written.append(std::istreambuf_iterator<char>(in), {});
    }
    o.v.assign(real(1).vec().begin(), real(1).vec().end());
    o.n.assign(integer(3).vec().begin(), integer(3).vec().end());
    o.m.assign(integer(4).vec().begin(), integer(4).vec().end());
    o.drcmem = run.mod<kv::RVINC4>().DRCMEM;
    return o;
  }

 private:
  // V over (COM, REG) and over (SUB, REG), and a mapping over COM.
  void input() {
    open_new(kReadUnit, "in.har");
    auto put = [&](const char* header, std::vector<int> sets) {
      exectest::put_over_sets(run, kReadUnit, header, sets, 1.0f, "read me", st);
    };
    put("VALS", {1, 2});
    put("VSUB", {3, 2});
    put("VCOM", {1});
    const int32_t iv[3] = {1, 2, 1};
    kv::PUTIM(run, kReadUnit, "MAPS", iv, 3, 1, 3, 1, "map", st);
    kv::fl_close(run, kReadUnit);
    open_old(kReadUnit, "in.har");
  }
  bool in_place_;
};

Rec wr(Rec r) {
  r.kind = "wr";
  r.flno = 2;
  return r;
}
Rec ds(Rec r) {
  r.kind = "ds";
  r.flno = 0;
  return r;
}

TEST(InPlace, ReadsWritesAndDisplaysMatchTheCopyingRoad) {
  const Rec whole{.csno = 1, .argset = {1, 2}, .header = "VALS", .csname = "V"};
  const Rec element{
      .actp = 'c', .csno = 1, .argset = {1, 2}, .header = "VCOM", .csname = "V", .ieint = {0, 2}};
  const Rec subset{.actp = 'S',
                   .csno = 1,
                   .argset = {1, 2},
                   .header = "VSUB",
                   .csname = "V",
                   .argsub = {3, 2},
                   .nssmap = {1, 0},
                   .mpsk = {1}};
  const Rec map{.csno = 4, .argset = {1}, .header = "MAPS", .cstp = 'i', .csname = "M"};
  Rec w1 = wr(whole), w2 = wr(element), w3 = wr(subset), w4 = wr(map);
  w1.header = "WV  ";
  w2.header = "WVE ";
  w3.header = "WVS ";
  w4.header = "WM  ";
  const Rec counts =
      wr({.csno = 3, .argset = {1, 2, 2}, .header = "WN  ", .cstp = 'i', .csname = "N"});
  struct Case {
    const char* what;
    std::vector<Rec> recs;
  };
  const Case cases[] = {
      {"whole reads", {whole, map}},
      {"parts read over what was there", {element, subset}},
      {"writes of the whole, of parts and of integers", {w1, w2, w3, w4, counts}},
      {"reads then writes", {subset, w1, element, w2, map, w4}},
      {"displays of the whole and of parts", {ds(whole), ds(element), ds(subset), ds(map)}},
  };
  for (const Case& c : cases) {
    Side copying(false), in_place(true);
    const Outcome a = copying.go(c.recs);
    const Outcome b = in_place.go(c.recs);
    EXPECT_EQ(a.status, "") << c.what;
    EXPECT_EQ(b.status, a.status) << c.what;
    EXPECT_EQ(b.lines, a.lines) << c.what;
    EXPECT_EQ(b.written, a.written) << c.what;
    bool output = false;
    for (const Rec& r : c.recs) output = output || r.kind != "rd";
    EXPECT_EQ(a.written.size() > 1, output) << c.what;  // a new file holds its first byte
    EXPECT_EQ(b.v, a.v) << c.what;
    EXPECT_EQ(b.n, a.n) << c.what;
    EXPECT_EQ(b.m, a.m) << c.what;
    // The road in place never took V into the generic memory.
    EXPECT_GE(a.drcmem, 6) << c.what;
    EXPECT_LT(b.drcmem, 6) << c.what;
  }
}

}  // namespace
