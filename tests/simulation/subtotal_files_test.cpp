// Subtotal results carried between subintervals on the EN and PN work
// files, and the AVC file of average values.
#include "core/record_layer.hpp"
#include "frame/unit_table.hpp"
#include "hafile/ha_payload.hpp"
#include "modules/allocators.hpp"
#include "sim_fixture.hpp"
#include "simulation/average_values.hpp"
#include "simulation/subtotal_results.hpp"
#include "startup/start_up.hpp"

namespace {

class SubtotalResults : public simtest::Sim {
 protected:
  static constexpr int kEn = 40, kPn = 41;
  // An EN file of blocks (subtotal numbers) of three values each.
  void en_file(const std::vector<int>& numbers, int nvalues = 3) {
    close(kEn);
    open_new(kEn, "w.en0");
    for (size_t b = 0; b < numbers.size(); ++b) {
      kv::PayloadOut o;
      o.blanks(4);
      o.int4(numbers[b]);
      ASSERT_EQ(kv::rl_write(run, kEn, o.data(), o.size(), true), 0);
      std::vector<float> v(nvalues);
      for (int j = 0; j < nvalues; ++j) v[j] = 10.0f * (b + 1) + j;
      kv::WR1R1B(run, kEn, nvalues, v.data(), 1, nvalues, 100, "    ", st);
    }
    ASSERT_FALSE(st.error());
  }
  void copy(int nsubto, int subint, bool autoacc = false, bool enopen = true) {
    open_new(kPn, "w.pn0");
    kv::QGCEPS(run, 5, pndsol, kv::SubtotalFiles{kEn, kPn, enopen, true}, 3, nsubto, autoacc, false,
               subint, st);
    close(kPn);
  }
  // The PN file's blocks: (subtotal, subinterval) heads and the values.
  struct Block {
    int subtotal, subint;
    std::vector<float> v;
  };
  std::vector<Block> pn_blocks() {
    open_old(kPn, "w.pn0");
    std::vector<Block> r;
    std::vector<unsigned char> rec;
    while (kv::rl_read(run, kPn, rec) == 0) {
      kv::PayloadIn in(rec);
      in.take(4);
      Block b{in.int4(), in.int4(), {}};
      float v[5];
      int n = 0;
      kv::R1R1BD(run, kPn, 5, "T", v, 1, n, "    ", st);
      b.v.assign(v, v + n);
      r.push_back(b);
    }
    close(kPn);
    return r;
  }
  float pndsol[5] = {9, 9, 9, 9, 9};
};

TEST_F(SubtotalResults, FirstSubintervalGivesZeros) {
  en_file({1, 2, 0});
  copy(2, 1);
  ASSERT_FALSE(st.error()) << out.str();
  const auto b = pn_blocks();
  ASSERT_EQ(b.size(), 3u);
  const int heads[3][2] = {{1, 0}, {2, 0}, {0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i].subtotal, heads[i][0]);
    EXPECT_EQ(b[i].subint, heads[i][1]);
    EXPECT_EQ(b[i].v, (std::vector<float>{0, 0, 0}));
  }
}

TEST_F(SubtotalResults, LaterSubintervalCopiesMarked) {
  en_file({1, 2, 0});
  copy(2, 3);
  ASSERT_FALSE(st.error()) << out.str();
  auto b = pn_blocks();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[0].subint, 2);
  EXPECT_EQ(b[2].subtotal, 0);
  EXPECT_EQ(b[1].v, (std::vector<float>{20, 21, 22}));
  // Without subtotals: one block, the total.
  en_file({0});
  copy(0, 2);
  b = pn_blocks();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].subtotal, 0);
  EXPECT_EQ(b[0].subint, 1);
  // Under automatic accuracy nothing is copied.
  copy(0, 2, true);
  EXPECT_TRUE(pn_blocks().empty());
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(SubtotalResults, Refusals) {
  struct Case {
    std::vector<int> numbers;
    int nvalues;
    bool open;
    const char* status;
  };
  const std::vector<Case> cases = {
      {{1, 3, 0}, 3, true, "E-Unexepcted SubtNoRead (ENSUN)"},
      {{1, 2, 0}, 2, true, "E-Expect QBCOL values on ENSUN"},
      {{1}, 3, true, "E--END OF FILE DURING READ"},
      {{1, 2, 0}, 3, false, "E - ENSUN,PNSUN not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    st.clear();
    en_file(c.numbers, c.nvalues);
    copy(2, 2, false, c.open);
    EXPECT_EQ(st.trim(), c.status);
  }
}

class AverageValues : public simtest::Sim {
 protected:
  static constexpr int kFile = 41;
  // The AVC file on a unit of the unit table, as the run files get theirs.
  void open_avc() {
    if (!avc) kv::KVUNIT(run, "new", avc, st);
    open_new(avc, "run.avc");
  }
  // The unit the table hands out next (given back at once).
  int next_unit() {
    int u = 0;
    kv::Status s;
    kv::KVUNIT(run, "new", u, s);
    kv::KVUNIT(run, "end", u, s);
    return u;
  }
  int avc = 0;
  void SetUp() override {
    Sim::SetUp();
    kv::KVSCMP(run, st);  // the build's compiler code, as start-up records it
    small_model();
    run.mod<kv::RVINC5>().SZUB(2) = 5;  // REG: 3 elements in use of 5
    ALLCS(run, 6, st);
    auto& c = run.mod<kv::RVINC1>();
    c.NUMCS = 6;
    c.CSSTN.allocate({10});
    struct Coef {
      const char* name;
      char type;
      std::vector<int> sets;
      int own;
      char post;
    };
    const Coef coefs[] = {
        {"PRICE", 'r', {1, 2}, 0, 'n'}, {"COUNT", 'i', {1}, 0, 'n'}, {"SCALAR", 'r', {}, 0, 'n'},
        {"OWNED", 'r', {1}, 1, 'n'},    {"POST", 'r', {2}, 0, 'y'},  {"LAST", 'r', {2}, 0, 'n'},
    };
    int at = 1;
    for (int k = 1; k <= 6; ++k) {
      const Coef& f = coefs[k - 1];
      c.CSNAM(k) = f.name;
      c.CSTP(k) = f.type;
      c.CSOW(k) = f.own;
      c.CSPOSTSIM(k) = f.post;
      c.CSNIND(k) = static_cast<int>(f.sets.size());
      c.CSSTNP(k) = at;
      for (int s : f.sets) c.CSSTN(at++) = s;
    }
  }
  // The SLC (base) or UDC file: each real coefficient's values are base +
  // their position, the integer one's 7, 8 (or 1, 1).
  void values_file(const std::string& n, float base) {
    open_new(kFile, n);
    const std::vector<float> price = [&] {
      std::vector<float> v(6);
      for (int j = 0; j < 6; ++j) v[j] = base + j;
      return v;
    }();
    const int d2[7] = {2, 3, 1, 1, 1, 1, 1}, d0[7] = {1, 1, 1, 1, 1, 1, 1},
              d3[7] = {3, 1, 1, 1, 1, 1, 1}, ones[7] = {1, 1, 1, 1, 1, 1, 1};
    kv::PUT7R(run, kFile, "0001", price.data(), kv::Section7{d2, ones, d2}, "PRICE", 100, 0, st);
    const int32_t counts[2] = {base > 2 ? 1 : 7, base > 2 ? 1 : 8};
    kv::PUTIM(run, kFile, "0002", counts, 2, 1, 2, 1, "COUNT", st);
    kv::PUT7R(run, kFile, "0003", &base, kv::Section7{d0, ones, d0}, "SCALAR", 100, 0, st);
    kv::PUT7R(run, kFile, "0006", price.data(), kv::Section7{d3, ones, d3}, "LAST", 100, 0, st);
    close(kFile);
    ASSERT_FALSE(st.error()) << out.str();
  }
  std::vector<float> reals(const char* h, std::string& ln) {
    float v[10];
    int sz[7];
    kv::FixedStr<70> l;
    kv::GTRVAD(run, kFile, h, kv::RealStore{v, 10, "T", 1}, sz, 7, l, 0, st);
    ln = std::string(l.trim());
    int n = 1;
    for (int s : sz) n *= s;
    return std::vector<float>(v, v + n);
  }
};

TEST_F(AverageValues, AveragesOfQualifyingCoefficients) {
  values_file("run.slc", 2.0f);
  values_file("run.udc", 4.0f);
  open_avc();
  kv::QGWAVC(run, path("run.udc"), avc, path("run.slc"), 6, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_NE(out.str().find("(Writing Average values of all Coefficients to AVC file.)"),
            std::string::npos);
  // Neither the owned nor the post-simulation coefficient.
  EXPECT_EQ(headers("run.avc"), (std::vector<std::string>{"0001", "0002", "0003", "0006"}));
  open_old(kFile, "run.avc");
  std::string ln;
  EXPECT_EQ(reals("0001", ln), (std::vector<float>{3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ln, "PRICE         (Average values)");
  EXPECT_EQ(reals("0003", ln), (std::vector<float>{3}));
  // A set with fewer elements in use than declared: only those, averaged.
  EXPECT_EQ(reals("0006", ln), (std::vector<float>{3, 4, 5}));
  int32_t iv[2] = {};
  kv::FixedStr<70> l;
  kv::GETISC(run, kFile, "0002", iv, 2, 1, 1, 1, 2, 1, l, st);
  EXPECT_EQ(iv[0], 7);
  EXPECT_EQ(iv[1], 8);
  ASSERT_FALSE(st.error()) << out.str();
  // Both read files closed and their units given back.
  EXPECT_EQ(next_unit(), avc + 1);
}

TEST_F(AverageValues, Refusals) {
  values_file("run.slc", 2.0f);
  open_avc();
  kv::QGWAVC(run, path("none.udc"), avc, path("run.slc"), 6, st);
  EXPECT_EQ(st.trim(), "E-Unable to reopen UDC file");
  close(avc);
  // The sizes on the file must be those of the sets in use.
  st.clear();
  values_file("run.udc", 4.0f);
  run.mod<kv::RVINC5>().SSZ(2) = 2;
  open_avc();
  kv::QGWAVC(run, path("run.udc"), avc, path("run.slc"), 6, st);
  EXPECT_EQ(st.trim(), "E-RDSZ() and N() differ");
  close(avc);
  // Units are given back after a failure too.
  EXPECT_EQ(next_unit(), avc + 1);
}

}  // namespace
