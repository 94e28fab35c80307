// The coefficient-values (CVL) file of a run without a simulation: its
// headers in order, the set and coefficient tables and every coefficient's
// values; and the writer of one coefficient.
#include "includes/coefficient_values.hpp"
#include "executor_fixture.hpp"
#include "frame/unit_table.hpp"

namespace {

using exectest::Executor;

// Runs QGWACV and QGWCVV against a real header-array file and then reads that file back header by
// header. SetUp fills the four coefficients with recognisable numbers, has KVUNI2 set the unit
// SLCUN, opens run.cvl on it and prepares the call record, so a test changes little more than the
// field it is about. Reading back goes through unit 90 and comes after SLCUN is closed: QGWACV
// closes it itself in the full run, while the other tests that read back close it by hand. The
// helpers ints and texts then fetch one header by name.
class CvlFile : public Executor {
 protected:
  void SetUp() override {
    // This has to come first: it defines the sets and coefficients whose arrays are filled below.
    Executor::SetUp();
    auto& v = real(1);
    // V has 3 x 2 values, so k runs from 0 to 5 and the last value is 5.5; the halves would expose
    // any rounding to integers. N, filled below, runs from 0 to 11.
    for (int64_t k = 0; k < v.size(); ++k) v.flat(k) = 0.5f + static_cast<float>(k);
    real(2).vec() = {7, 8, 9};
    auto& n = integer(3);
    for (int64_t k = 0; k < n.size(); ++k) n.flat(k) = static_cast<int32_t>(k);
    integer(4).vec() = {2, 1, 2};
    auto& m1 = run.mod<kv::RVINC1>();
    m1.CSCALC(2) = 'n';  // not calculated: no values written
    // Two reads are counted but just the first gets a name, so RDLN must come back with a blank
    // second entry.
    m1.NUMRD = 2;
    m1.RDLNM(1) = "first read";
    m1.RDTXOR(1) = ' ';
    m1.RDTXOR(2) = 'r';
    run.mod<kv::RVINC5>().NUMIG = 3;
    auto& cv = run.mod<kv::QGCVLM>();
    // SLCUN must hold its unit number before open_new uses it. CVLOPEN is set by hand because the
    // fixture opens the file.
    kv::KVUNI2(run, "new", cv.SLCUN, "CVLUN", st);
    cv.CVLOPEN = true;
    cv.NSSMPUSED = used_ssmp;
    open_new(cv.SLCUN, "run.cvl");
    call.NUCS = 4;
    call.CVLWANTED = true;
  }
  void read_back() { open_old(90, "run.cvl"); }
  // GETIVN has room for 64 values and returns the shape; cutting the vector to rows * cols lets a
  // test compare the length as well as the values. A failed read is reported with the captured
  // output but does not end the test.
  std::vector<int32_t> ints(const char* header) {
    std::vector<int32_t> v(64);
    int rows = 0, cols = 0;
    kv::FixedStr<70> ln;
    kv::GETIVN(run, 90, header, v.data(), 64, 1, rows, cols, ln, st);
    EXPECT_FALSE(st.error()) << header << out.str();
    v.resize(static_cast<size_t>(rows * cols));
    return v;
  }
  // N is the width of the header's strings: 12 for names, 70 for RDLN, 1 for CSTP. Trimming drops
  // the padding, so a blank entry becomes "".
  template <int N>
  std::vector<std::string> texts(const char* header) {
    std::vector<kv::FixedStr<N>> v(64);
    int n = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(run, 90, header, kv::Strs(v), 64, 1, n, len, ln, st);
    EXPECT_FALSE(st.error()) << header << out.str();
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.emplace_back(v[static_cast<size_t>(i)].trim());
    return r;
  }
  kv::CoefficientValuesCall call;
};

TEST_F(CvlFile, HeadersTablesAndValuesInOrder) {
  call.ECHO1 = true;
  // Empties the captured output, so that t below holds just what QGWACV prints.
  take();
  kv::QGWACV(run, "all", "slc", call, st);
  ASSERT_FALSE(st.error()) << out.str();
  const std::string t = take();
  EXPECT_NE(t.find("(Writing the Coefficient Values (CVL) file.)"), std::string::npos) << t;
  EXPECT_FALSE(run.mod<kv::QGCVLM>().CVLOPEN);
  EXPECT_FALSE(kv::fl_connected(run, run.mod<kv::QGCVLM>().SLCUN));

  read_back();
  std::vector<kv::FixedStr<4>> list(64);
  int count = 0;
  kv::LSTHD2(run, 90, false, 64, "MMHEAD", list.data(), count, st);
  std::vector<std::string> heads;
  for (int i = 0; i < count; ++i) heads.push_back(list[static_cast<size_t>(i)].str());
  // str() keeps all four characters, hence the blank in "SSZ ". The numbered headers at the end
  // follow the coefficient numbers, and 0002 is absent because SetUp marks coefficient 2 as not
  // calculated.
  const std::vector<std::string> expect = {
      "VRNO", "SZUB", "SSZ ", "SIST", "STNM", "STTP", "STIM", "ELST", "STLB", "ELAD", "STEL",
      "SSMP", "SSIO", "SSMS", "SSLS", "SSBS", "STPS", "SSPS", "RDTX", "RDLN", "LCNH", "CSNM",
      "CSNI", "CSSN", "CSLB", "CSTP", "CSMD", "CSMC", "CSPS", "IGPS", "0001", "0003", "0004"};
  EXPECT_EQ(heads, expect);

  EXPECT_EQ(ints("VRNO"), std::vector<int32_t>{5});
  EXPECT_EQ(ints("SSZ "), (std::vector<int32_t>{3, 2, 2}));
  EXPECT_EQ(texts<12>("STNM"), (std::vector<std::string>{"COM", "REG", "SUB"}));
  EXPECT_EQ(texts<12>("STEL"),
            (std::vector<std::string>{"food", "mfg", "svc", "usa", "eu", "food", "svc"}));
  // First positions in STEL: COM starts at 1, REG at 1 + 3 = 4 and SUB at 4 + 2 = 6. SSMP then
  // places SUB's two elements at 1 and 3 within COM.
  EXPECT_EQ(ints("ELAD"), (std::vector<int32_t>{1, 4, 6}));
  EXPECT_EQ(ints("SSMP"), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(ints("SSMS"), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(ints("SSBS"), std::vector<int32_t>{1});
  EXPECT_EQ(texts<70>("RDLN"), (std::vector<std::string>{"first read", ""}));
  EXPECT_EQ(ints("LCNH"), std::vector<int32_t>{4});
  EXPECT_EQ(texts<12>("CSNM"), (std::vector<std::string>{"V", "P", "N", "M"}));
  // Argument counts of V, P, N and M. They add up to 7, the length of CSSN, which lists the set
  // numbers end to end: 1,2 for V, 1 for P, 1,2,2 for N and 1 for M.
  EXPECT_EQ(ints("CSNI"), (std::vector<int32_t>{2, 1, 3, 1}));
  EXPECT_EQ(ints("CSSN"), (std::vector<int32_t>{1, 2, 1, 1, 2, 2, 1}));
  EXPECT_EQ(texts<1>("CSTP"), (std::vector<std::string>{"r", "r", "i", "i"}));
  EXPECT_EQ(texts<1>("IGPS").size(), 3u);

  // V: an "RE" array over its sets; N (three arguments): reals; M: 2I.
  std::vector<float> v(64);
  int sizes[7];
  kv::FixedStr<70> ln;
  kv::HaSetInfo si;
  std::vector<kv::FixedStr<12>> names(16);
  kv::GRVADE(run, 90, "0001", kv::RealStore{v.data(), 64, "test", 1}, sizes, 7, ln, 1, si, 7,
             kv::NameStore{kv::Strs(names), 16, "test"}, 0, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(ln.trim(), "V");
  // 3 x 2 values, so index 5 is the last one, V(3,2) = 5.5.
  EXPECT_EQ(sizes[0] * sizes[1], 6);
  EXPECT_EQ(v[5], 5.5f);
  EXPECT_EQ(si.sets[1].trim(), "REG");
  // N is an integer coefficient, yet it is read back through a real store. Its 3 x 2 x 2 = 12
  // values end with 11 at index 11.
  kv::GRVADE(run, 90, "0003", kv::RealStore{v.data(), 64, "test", 1}, sizes, 7, ln, 1, si, 7,
             kv::NameStore{kv::Strs(names), 16, "test"}, 0, st);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(sizes[2], 2);
  EXPECT_EQ(v[11], 11.0f);
  EXPECT_EQ(ints("0004"), (std::vector<int32_t>{2, 1, 2}));
}

// Without CVLWANTED the call returns without an error and leaves the unit connected and CVLOPEN
// set.
TEST_F(CvlFile, NothingWithoutARequest) {
  call.CVLWANTED = false;
  kv::QGWACV(run, "all", "slc", call, st);
  ASSERT_FALSE(st.error());
  EXPECT_TRUE(kv::fl_connected(run, run.mod<kv::QGCVLM>().SLCUN));
  EXPECT_TRUE(run.mod<kv::QGCVLM>().CVLOPEN);
}

TEST_F(CvlFile, CodesAreExact) {
  kv::QGWACV(run, "ALL", "slc", call, st);
  EXPECT_EQ(st.trim(), "E-Unexpected STSSACT:ALL");
  // Cleared so that the next status can come from the second call alone.
  st.clear();
  kv::QGWACV(run, "all", "cvl", call, st);
  EXPECT_EQ(st.trim(), "E-Unexpected ACTTP: cvl");
}

TEST_F(CvlFile, LetteredHeadersOfUpdatedValues) {
  // On the SLC file in post-simulation pass 1 the headers are U001 ...
  auto& cv = run.mod<kv::QGCVLM>();
  cv.SLCOPEN = true;
  cv.DOPOSTSIM3 = true;
  run.mod<kv::QGPROGM>().POSTSIMPASS = 1;
  call.INITIALPASS = false;
  kv::QGWACV(run, "none", "slc", call, st);
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, cv.SLCUN);
  read_back();
  std::vector<kv::FixedStr<4>> list(8);
  int count = 0;
  kv::LSTHD2(run, 90, false, 8, "MMHEAD", list.data(), count, st);
  // Three of the four coefficients are written. The number in a header is the coefficient's own
  // and not a running count, so the third header is U004.
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0].str(), "U001");
  EXPECT_EQ(list[2].str(), "U004");
}

TEST_F(CvlFile, OneCoefficientWriter) {
  // Integer coefficient of three arguments: not as integers, except to
  // the Display file.
  take();
  kv::QGWCVV(run, "qg", "cs", 3, "har", run.mod<kv::QGCVLM>().SLCUN, "NINT", " ", 0, 0, st);
  EXPECT_EQ(st.trim(), "E-Unable to write in QGWCVV");
  const std::string t = take();
  EXPECT_NE(t.find(" Can only write integer coefficients upto 2 dimensions - this coefficient "
                   "has 3"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(" Unable to write coefficient \"N\". CSNO=3 in QGWCVV"), std::string::npos);
  struct Case {
    const char* caller;
    const char* kind;
    int number;
    const char* to;
    const char* status;
  };
  // Each row has one bad argument, so its status can be tied to that argument. With four
  // coefficients, 0 and 5 lie just outside the range on either side.
  const Case cases[] = {
      {"qg", "cs", 0, "har", "E - csno out of range"},
      {"qg", "cs", 5, "har", "E - csno out of range"},
      {"qg", "xx", 1, "har", "E - bad csvctp (cs/vc)"},
      {"ab", "cs", 1, "har", "E - caller should be qg or rv"},
      {"qg", "cs", 1, "abc", "E-Invalid WriteTo value:abc"},
  };
  for (const Case& c : cases) {
    st.clear();
    kv::QGWCVV(run, c.caller, c.kind, c.number, c.to, run.mod<kv::QGCVLM>().SLCUN, "XXXX", " ", 0,
               0, st);
    EXPECT_EQ(st.trim(), c.status) << c.number << c.to;
  }
  // "%none%" asks for a blank long name.
  st.clear();
  // M has one argument, so it is within the two-dimension limit that stopped N above.
  kv::QGWCVV(run, "qg", "cs", 4, "har", run.mod<kv::QGCVLM>().SLCUN, "MMMM", "%none%", 0, 0, st);
  ASSERT_FALSE(st.error()) << out.str();
  kv::fl_close(run, run.mod<kv::QGCVLM>().SLCUN);
  read_back();
  bool found = false;
  // Finds the header and leaves the file placed there; RDR2HA below reads the record that follows,
  // so the order matters.
  kv::PS4BFS(run, 90, "MMMM", found, st);
  ASSERT_TRUE(found);
  kv::FixedStr<2> type;
  kv::FixedStr<4> storage;
  int ndim = 0, sizes[7];
  kv::FixedStr<70> ln;
  kv::RDR2HA(run, 90, type, storage, 7, ndim, sizes, ln, st);
  EXPECT_TRUE(ln.is_blank());
  EXPECT_EQ(type.str(), "2I");
}

}  // namespace
