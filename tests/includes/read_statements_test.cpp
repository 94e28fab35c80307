// READ statements from header-array files: whole coefficients, parts with
// fixed elements and parts over subsets fill exactly their positions.
#include <functional>
#include <numeric>

#include "executor_fixture.hpp"
#include "modules/model_coefficients.hpp"

namespace {

using exectest::Executor;
using exectest::kReadUnit;
using exectest::Rec;

class Reads : public Executor {
 protected:
  void SetUp() override {
    Executor::SetUp();
    run.mod<kv::QGPROGM>().OPTS.checkOnRead = "wfnn";
    // V holds 100, 101, ... before any READ; M holds 7, 7, 7.
    auto& v = real(1);
    for (int64_t k = 0; k < v.size(); ++k) v.flat(k) = 100.0f + static_cast<float>(k);
    integer(4).fill(7);
  }
  // A real array at header over the given sets (element positions from
  // the model's own tables), values first, first + 1, ...
  void put(const char* header, std::vector<int> sets, float first, const char* ln = "read me") {
    exectest::put_over_sets(run, kReadUnit, header, sets, first, ln, st);
    ASSERT_FALSE(st.error()) << out.str();
  }
  void input(const std::function<void()>& write) {
    kv::fl_close(run, kReadUnit);
    open_new(kReadUnit, "in.har");
    write();
    kv::fl_close(run, kReadUnit);
    open_old(kReadUnit, "in.har");
  }
  float v(int i, int j) { return real(1)(i, j); }
};

TEST_F(Reads, WholeCoefficient) {
  input([&] { put("VALS", {1, 2}, 1.0f, "Base values"); });
  statements({{.csno = 1, .argset = {1, 2}, .header = "VALS", .csname = "V", .readno = 3}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(v(i, j), static_cast<float>(i + 3 * (j - 1))) << i << j;
  // The long name found is kept for later WRITEs.
  EXPECT_EQ(run.mod<kv::RVINC1>().RDLNM(3).trim(), "Base values");
}

TEST_F(Reads, PartWithAFixedElementKeepsTheRest) {
  input([&] { put("VEU ", {1}, 1.0f); });
  statements({{.actp = 'c',
               .csno = 1,
               .argset = {1, 2},
               .header = "VEU",
               .csname = "V",
               .ieint = {0, 2}}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(v(i, 1), 100.0f + static_cast<float>(i - 1));  // usa as it was
    EXPECT_EQ(v(i, 2), static_cast<float>(i));               // eu read
  }
}

TEST_F(Reads, PartOverASubsetKeepsTheRest) {
  input([&] { put("VSUB", {3, 2}, 1.0f); });
  statements({{.actp = 'S',
               .csno = 1,
               .argset = {1, 2},
               .header = "VSUB",
               .csname = "V",
               .argsub = {3, 2},
               .nssmap = {1, 0},
               .mpsk = {1}}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  // food and svc read (1 2 / 3 4 by region), mfg kept.
  EXPECT_EQ(v(1, 1), 1.0f);
  EXPECT_EQ(v(3, 1), 2.0f);
  EXPECT_EQ(v(1, 2), 3.0f);
  EXPECT_EQ(v(3, 2), 4.0f);
  EXPECT_EQ(v(2, 1), 101.0f);
  EXPECT_EQ(v(2, 2), 104.0f);
}

TEST_F(Reads, AbsentOptionalHeaderLeavesTheValuesAndTheNextReadWorks) {
  input([&] { put("VALS", {1, 2}, 1.0f); });
  call.ECHO1 = true;
  statements({{.csno = 1, .argset = {1, 2}, .header = "ZZZZ", .csname = "V", .optrd = 'y'},
              {.actp = 'c',
               .csno = 1,
               .argset = {1, 2},
               .header = "ZZZZ",
               .csname = "V",
               .optrd = 'y',
               .ieint = {0, 1}},
              {.csno = 1, .argset = {1, 2}, .header = "VALS", .csname = "V", .optrd = 'y'}});
  run.mod<kv::RVINC1>().RDLNM(1) = "before";
  EXPECT_EQ(next(), " Reading 'V'\n   [Header \"ZZZZ\" does not exist so nothing read.]\n");
  EXPECT_EQ(next(), " Reading 'V'\n   [Header \"ZZZZ\" does not exist so nothing read.]\n");
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(v(1, 1), 100.0f);
  EXPECT_EQ(v(3, 2), 105.0f);
  EXPECT_EQ(run.mod<kv::RVINC1>().RDLNM(1).trim(), "before");
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(v(3, 2), 6.0f);
}

// Before the first coefficient array, the statements are looked through
// for the READs that must find their headers: an optional one need not.
TEST_F(Reads, OnlyTheReadsThatAreNotOptionalMustFindTheirHeaders) {
  input([&] { put("VALS", {1, 2}, 1.0f); });
  statements(
      {{.csno = 1, .argset = {1, 2}, .header = "ZZZZ", .csname = "V", .readno = 1, .optrd = 'y'},
       {.actp = 'c', .csno = 1, .argset = {1, 2}, .header = "VALS", .readno = 2, .ieint = {0, 1}},
       {.csno = 2, .argset = {1}, .header = "PRCS", .readno = 3}});
  call.ECHO1 = true;
  kv::note_required_reads(run, exectest::kStmtUnit);
  const auto& ck = run.mod<kv::SSALCK>();
  EXPECT_TRUE(ck.required_known);
  EXPECT_EQ(std::string(ck.required.begin(), ck.required.end()), "nnyy");
  // The statements are still read from where they were.
  EXPECT_EQ(next(), " Reading 'V'\n   [Header \"ZZZZ\" does not exist so nothing read.]\n");
}

TEST_F(Reads, SizeMismatchFailsAndLeavesTheCoefficient) {
  // The subset part has 2 x 2 values; the file holds 3 x 2.
  input([&] { put("VALS", {1, 2}, 1.0f); });
  statements({{.actp = 'S',
               .csno = 1,
               .argset = {1, 2},
               .header = "VALS",
               .csname = "V",
               .argsub = {3, 2},
               .nssmap = {1, 0},
               .mpsk = {1}}});
  const std::string t = next();
  EXPECT_EQ(st.trim(), "E-Size mismatch");
  EXPECT_NE(t.find("Expecting data of size 2x2 but found data of size 3x2 on the file."),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("(ERROR RETURN FROM ROUTINE: QGSCRS)"), std::string::npos);
  EXPECT_EQ(v(1, 1), 100.0f);
}

TEST_F(Reads, AnotherArrayUnderTheHeaderIsRefused) {
  input([&] {
    const int32_t iv[6] = {1, 2, 3, 4, 5, 6};
    kv::PUTIM(run, kReadUnit, "VALS", iv, 3, 2, 3, 2, "integers", st);
  });
  statements({{.csno = 1, .argset = {1, 2}, .header = "VALS", .csname = "V"}});
  const std::string t = next();
  EXPECT_TRUE(st.error());
  EXPECT_NE(t.find("Expected real data, found integer data"), std::string::npos) << t;
  EXPECT_EQ(v(1, 1), 100.0f);
}

TEST_F(Reads, IntegerCoefficients) {
  input([&] {
    const int32_t iv[3] = {2, 1, 2};
    kv::PUTIM(run, kReadUnit, "MAPS", iv, 3, 1, 3, 1, "map", st);
    kv::PUTIM(run, kReadUnit, "MSUB", iv, 2, 1, 2, 1, "map", st);
  });
  statements({{.csno = 4, .argset = {1}, .header = "MAPS", .cstp = 'i', .csname = "M"},
              {.actp = 'S',
               .csno = 4,
               .argset = {1},
               .header = "MSUB",
               .cstp = 'i',
               .csname = "M",
               .argsub = {3},
               .nssmap = {1},
               .mpsk = {1}},
              {.csno = 3, .argset = {1, 2, 2}, .header = "MAPS", .cstp = 'i', .csname = "N"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(integer(4).vec(), (std::vector<int32_t>{2, 1, 2}));
  integer(4).fill(7);
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(integer(4).vec(), (std::vector<int32_t>{2, 7, 1}));
  // An integer coefficient of three arguments cannot be read.
  next();
  EXPECT_EQ(st.trim(), "E-Int coeffs read must have dim at most 2 here");
}

}  // namespace

namespace {

TEST_F(Reads, InterpretersCallerPlacesTheCoefficientInTheMemory) {
  // Caller "rv" on the preliminary pass: a coefficient without a place
  // gets the next free one, and the values are read there.
  input([&] { put("PPPP", {1}, 1.0f); });
  preliminary(true);
  call.CALLER = "rv";
  auto& ps = run.mod<kv::QGPASS>();
  ps.TPRCM = 4;
  kv::ALLRCM(run, 'p', 4, st);
  statements({{.csno = 2, .argset = {1}, .header = "PPPP", .csname = "P"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(run.mod<kv::RVINC1>().CSPOS(2), 5);
  EXPECT_EQ(ps.TPRCM, 7);
  auto& m4 = run.mod<kv::RVINC4>();
  ASSERT_GE(m4.DRCMEM, 7);
  EXPECT_EQ(m4.RCMEM(5), 1.0f);
  EXPECT_EQ(m4.RCMEM(7), 3.0f);
  EXPECT_EQ(real(2).vec(), (std::vector<float>{0, 0, 0}));  // no copy back for "rv"
}

}  // namespace

namespace {

TEST_F(Reads, LaterStepsTakeThePartFromTheUpdatedValues) {
  // Outside pass 1 of the first solution a READ of a coefficient with
  // updated values takes its part from them instead of the file.
  kv::ALLUCM(run, 'p', 6, st);
  auto& u = run.mod<kv::RVINC7>().UCMEM;
  for (int k = 1; k <= 6; ++k) u(k) = static_cast<float>(10 * k);
  call.FIRSTP = false;
  call.PASSNO = 2;
  statements({{.actp = 'c',
               .csno = 1,
               .argset = {1, 2},
               .header = "NONE",
               .csname = "V",
               .updflg = 'y',
               .ieint = {0, 2}},
              {.csno = 1, .argset = {1, 2}, .header = "NONE", .csname = "V"}});
  next();
  ASSERT_FALSE(st.error()) << out.str();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(v(i, 1), 100.0f + static_cast<float>(i - 1));
    EXPECT_EQ(v(i, 2), static_cast<float>(10 * (i + 3)));
  }
  // Without updated values such a READ does not run there.
  next();
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(v(1, 1), 100.0f);
}

}  // namespace
