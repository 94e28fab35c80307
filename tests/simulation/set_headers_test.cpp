// Set, element and subset headers written from the tables and read back by
// the header-array readers, in both write types; the form that leaves the
// post-simulation sets out.
#include "simulation/set_headers.hpp"

#include "sim_fixture.hpp"

namespace {

using kv::CStrs;
using kv::PostsimFlags;

class SetHeaders : public simtest::Sim {
 protected:
  void SetUp() override {
    Sim::SetUp();
    small_model();
  }
  // The three writers on a new file, as the Solution-file top calls them.
  void write_all(const std::string& n, const char* wt, bool leave) {
    open_new(50, n);
    auto& s = run.mod<kv::RVINC5>();
    auto& e = run.mod<kv::RVINC3>();
    auto& m = run.mod<kv::RVINC6>();
    const PostsimFlags sp{s.MMNST, s.STPOSTSIM.data()};
    kv::WRSTS(run, 50, wt, s.MMNST, s.NUMST, CStrs(s.STNM.data()), s.SSZ.data(),
              CStrs(s.STLB.data()), true, leave, sp, st);
    if (!st.error())
      kv::WRSTEL(run, 50, wt, s.MMNST, s.NUMST, s.SSZ.data(), s.STELST.data(), e.MMEL,
                 CStrs(e.STEL.data()), true, leave, sp, true, s.ELAD.data(), st);
    const kv::SubsetTablesView ss{s.MMNSS,         s.NUMSS,        s.SSLTSN.data(),
                                  s.SSBGSN.data(), s.SSIOS.data(), s.SSMPST.data(),
                                  m.DSSMP,         nssmp,          m.SSMP.data()};
    if (!st.error())
      kv::WRSSMP(run, 50, wt, ss, s.MMNST, s.NUMST, s.STTP.data(), s.SSZ.data(), true, leave, sp,
                 PostsimFlags{s.MMNSS, s.SSPOSTSIM.data()}, st);
    close(50);
  }
  std::vector<std::string> strings(const char* h, int n) {
    std::vector<kv::FixedStr<80>> v(static_cast<size_t>(std::max(n, 1)));
    int nr = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(run, 51, h, kv::Strs(v), static_cast<int>(v.size()), 1, nr, len, ln, st);
    last_ln = std::string(ln.trim());
    std::vector<std::string> r;
    for (int i = 0; i < nr; ++i) r.emplace_back(v[i].trim());
    return r;
  }
  std::vector<int> ints(const char* h) {
    std::vector<int32_t> v(20);
    int rows = 0, cols = 0;
    kv::FixedStr<70> ln;
    kv::GETIVN(run, 51, h, v.data(), 20, 1, rows, cols, ln, st);
    last_ln = std::string(ln.trim());
    return std::vector<int>(v.begin(), v.begin() + rows * cols);
  }
  // The sets read back by the project's reader of the three set headers.
  void read_sets(const char* type) {
    kv::FixedStr<2> wt(type);
    bool complete = false;
    int n = 0;
    kv::RDSTS(run, 51, true, wt, 4, "MMNST", complete, n, kv::Strs(nm), sz.data(), kv::Strs(lb),
              st);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_TRUE(complete);
    EXPECT_EQ(n, 4);
  }
  std::string last_ln;
  std::vector<kv::FixedStr<12>> nm = std::vector<kv::FixedStr<12>>(4);
  std::vector<int32_t> sz = std::vector<int32_t>(4);
  std::vector<kv::FixedStr<80>> lb = std::vector<kv::FixedStr<80>>(4);
};

using V = std::vector<std::string>;
using I = std::vector<int>;

TEST_F(SetHeaders, HeaderArrayFormReadsBack) {
  write_all("sl.har", "ha", false);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("sl.har"), (V{"STNM", "SSZ ", "STLB", "ELST", "STEL", "ELAD", "STTP", "SSLS",
                                  "SSBS", "SSIO", "SSMS", "SSMP"}));
  open_old(51, "sl.har");
  read_sets("ha");
  EXPECT_EQ(nm[3].trim(), "TIME");
  EXPECT_EQ(sz, (std::vector<int32_t>{2, 3, 2, 4}));
  EXPECT_EQ(lb[1].trim(), "set REG");
  // Seven names of the sets whose elements are known, their first places.
  EXPECT_EQ(strings("STEL", 10), (V{"c1", "c2", "r1", "r2", "r3", "r1", "r3"}));
  EXPECT_EQ(last_ln, "STEL array");
  EXPECT_EQ(ints("ELAD"), (I{1, 3, 6, 8}));
  EXPECT_EQ(strings("ELST", 4), (V{"k", "k", "k", "r"}));
  EXPECT_EQ(last_ln, "STELST(NUMST) - whether sets have known elements (k means known)");
  EXPECT_EQ(strings("STTP", 4), (V{"n", "n", "n", "i"}));
  EXPECT_EQ(ints("SSLS"), (I{3}));
  EXPECT_EQ(last_ln, "SSLTSN(NUMSS) - Subsets. Small set numbers");
  EXPECT_EQ(ints("SSMP"), (I{1, 3}));
  EXPECT_EQ(last_ln, "SSMP(NSSMP) - Values of subset mappings - starts at header SSMS");
  ints("SSZ ");
  EXPECT_EQ(last_ln, "SSZ(NUMST) - sizes of the sets");
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(SetHeaders, PlainRecordFormReadsBack) {
  write_all("sl.4b", "4b", false);
  ASSERT_FALSE(st.error()) << out.str();
  // One element header per set with known names; STEL and ELAD stay arrays.
  EXPECT_EQ(headers("sl.4b"), (V{"STNM", "STSZ", "STLB", "ELST", "E001", "E002", "E003", "STEL",
                                 "ELAD", "STTP", "SSI1", "SSMP"}));
  open_old(51, "sl.4b");
  read_sets("4b");
  EXPECT_EQ(sz, (std::vector<int32_t>{2, 3, 2, 4}));
  EXPECT_EQ(lb[3].trim(), "set TIME");
  // The element count through STEL, and the names of set 2 at E002.
  bool present = false;
  int64_t nel = 0;
  std::vector<kv::FixedStr<1>> stat(4);
  kv::KVHMEL(run, 51, 4, 4, sz.data(), present, kv::Strs(stat), nel, st);
  EXPECT_EQ(nel, 7);
  bool found = false;
  kv::PS4BFS(run, 51, "E002", found, st);
  ASSERT_TRUE(found);
  std::vector<kv::FixedStr<12>> e(3);
  int ne = 0;
  kv::R1C1BD(run, 51, 3, "E", kv::Strs(e), 1, ne, "    ", st);
  EXPECT_EQ(ne, 3);
  EXPECT_EQ(e[2].trim(), "r3");
  // The four subset arrays follow SSI1.
  kv::PS4BFS(run, 51, "SSI1", found, st);
  ASSERT_TRUE(found);
  int32_t a[4] = {};
  for (int want : {3, 2, 0, 1}) {
    int k = 0;
    kv::R1I1BD(run, 51, 4, "S", a, 1, k, "    ", st);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(a[0], want);
  }
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(SetHeaders, PostSimulationSetsLeftOut) {
  auto& s = run.mod<kv::RVINC5>();
  // Leaving out with every flag "n" writes the full form.
  write_all("full.har", "ha", false);
  write_all("same.har", "ha", true);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(bytes("full.har"), bytes("same.har"));

  // REG is a post-simulation set: the others are renumbered 1, 2, 3.
  s.STPOSTSIM(2) = 'y';
  int32_t ord[4];
  kv::QGORDS(run, 4, 4, s.STPOSTSIM.data(), ord, st);
  EXPECT_EQ(std::vector<int32_t>(ord, ord + 4), (std::vector<int32_t>{1, 0, 2, 3}));
  write_all("left.har", "ha", true);
  ASSERT_FALSE(st.error()) << out.str();
  open_old(51, "left.har");
  EXPECT_EQ(strings("STNM", 4), (V{"COM", "SUB", "TIME"}));
  EXPECT_EQ(ints("SSZ "), (I{2, 2, 4}));
  EXPECT_EQ(strings("ELST", 4), (V{"k", "k", "r"}));
  // SUB's names come from its own place in STEL; TIME takes the next free
  // place without moving it.
  EXPECT_EQ(strings("STEL", 10), (V{"c1", "c2", "r1", "r3"}));
  EXPECT_EQ(ints("ELAD"), (I{1, 3, 5}));
  EXPECT_EQ(strings("STTP", 4), (V{"n", "n", "i"}));
  // The subset's big set is left out: its number becomes 0.
  EXPECT_EQ(ints("SSLS"), (I{2}));
  EXPECT_EQ(ints("SSBS"), (I{0}));
  EXPECT_EQ(ints("SSMS"), (I{1}));
  EXPECT_EQ(ints("SSMP"), (I{1, 3}));
  close(51);

  // A post-simulation subset alone leaves the subsets out, not the sets.
  s.STPOSTSIM(2) = 'n';
  s.SSPOSTSIM(1) = 'y';
  write_all("nosub.har", "ha", true);
  open_old(51, "nosub.har");
  EXPECT_EQ(strings("STTP", 4).size(), 4u);
  EXPECT_TRUE(ints("SSLS").empty());
  EXPECT_TRUE(ints("SSMP").empty());
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(SetHeaders, Refusals) {
  auto& s = run.mod<kv::RVINC5>();
  auto& e = run.mod<kv::RVINC3>();
  struct Case {
    const char* wt;
    char flag;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"hb", 'n', "E-Unexpected WriteType:hb"},
      {"ha", 'x', "E-Unexpected STPostsim value:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    st.clear();
    s.STPOSTSIM(3) = c.flag;
    open_new(50, "bad.har");
    kv::WRSTS(run, 50, c.wt, 4, 4, CStrs(s.STNM.data()), s.SSZ.data(), CStrs(s.STLB.data()), true,
              true, PostsimFlags{4, s.STPOSTSIM.data()}, st);
    close(50);
    EXPECT_EQ(st.trim(), c.status);
  }
  // A declared flag array smaller than the set table.
  st.clear();
  s.STPOSTSIM(3) = 'n';
  open_new(50, "bad.har");
  kv::WRSTS(run, 50, "ha", 4, 4, CStrs(s.STNM.data()), s.SSZ.data(), CStrs(s.STLB.data()), true,
            true, PostsimFlags{3, s.STPOSTSIM.data()}, st);
  EXPECT_EQ(st.trim(), "E-DimSTPostsim error");
  close(50);

  // A "4b" file numbers element headers with three digits: set 1000 with
  // known names cannot get one.
  std::vector<int32_t> sz(1000, 0);
  std::vector<char> el(1000, 'n');
  el[999] = 'k';
  sz[999] = 1;
  st.clear();
  out.str("");
  open_new(50, "many.4b");
  kv::WRSTEL(run, 50, "4b", 1000, 1000, sz.data(), el.data(), e.MMEL, CStrs(e.STEL.data()), false,
             false, PostsimFlags{}, true, sz.data(), st);
  close(50);
  EXPECT_EQ(st.trim(), "E - too many sets");
  EXPECT_NE(out.str().find("Unable to write header Eddd for set 1000"), std::string::npos);
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
  // The same table on a header-array file has no such limit.
  st.clear();
  open_new(50, "many.har");
  kv::WRSTEL(run, 50, "ha", 1000, 1000, sz.data(), el.data(), e.MMEL, CStrs(e.STEL.data()), false,
             false, PostsimFlags{}, true, sz.data(), st);
  close(50);
  EXPECT_FALSE(st.error()) << out.str();
}

}  // namespace
