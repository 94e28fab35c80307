// TESSAREX's trade, disposition and self-sufficiency tables on the small
// and the medium database: the tables taken out of a run by extra
// statements, against values the test forms from the database and from
// the national-accounts tables, in the same 4-byte order of arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hafile/ha_contents.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

using runtest::bits;

// Each table and the header the run writes it at.
const char* const kTables[][2] = {
    {"VALEXPORTS", "VEXP"}, {"VALIMPORTS", "VIMP"},  {"CIFDECOMP", "CDEC"},
    {"CIFDECOMP_", "CDCR"}, {"OUTDISP", "ODSP"},     {"DOMSALESDISP", "DSAL"},
    {"VALOUTPUT_", "VOUT"}, {"VOA", "VOA "},         {"VOM", "VOM "},
    {"VDM", "VDM "},        {"SUFFICIENCY", "SUFF"}, {"VALOUT01", "VO01"},
    {"VALOUTPUT", "VOTB"},  {"IMPCOSCC01", "IC01"}};

float f(double v) { return static_cast<float>(v); }

// The position of element `name` among `names`.
int place(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

class TessarexTradeRun : public ::testing::TestWithParam<const char*> {};

TEST_P(TessarexTradeRun, TheTablesAgreeWithTheDatabase) {
  const fs::path tmp = support::temp_folder("mk_txtr");
  const fs::path db = runtest::database(GetParam(), tmp);
  ASSERT_FALSE(::testing::Test::HasFailure());
  runtest::ProgramRun run("tessarex", db);
  const hatest::Outcome r = run.go(runtest::tessarex_check_commands(kTables));
  hatest::Db base, out;
  hatest::read_db(db, base);
  fs::remove_all(tmp);
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> heads;
  for (const auto& t : kTables) heads.push_back(t[1]);
  hatest::read_arrays(run.at("check.har"), heads, out);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int nreg = base.size("SREG"), ntrd = base.size("STRD");
  const std::vector<std::string>& trd = base.sets.at("STRD");
  const std::vector<std::string>& mrg = base.sets.at("SMRG");
  const hatest::Array &xmkt = base["XMKT"], &xfob = base["XFOB"], &mcif = base["MCIF"];
  const hatest::Array &mmkt = base["MMKT"], &msrv = base["MSRV"];

  // The two parts of each trade flow.
  for (int s = 0; s < nreg; ++s)
    for (int q = 0; q < nreg; ++q)
      for (int c = 0; c < ntrd; ++c) {
        EXPECT_EQ(bits(f(out["VEXP"].at(c, q, s, 0))), bits(f(xmkt.at(c, q, s))));
        EXPECT_EQ(bits(f(out["VEXP"].at(c, q, s, 1))),
                  bits(f(xfob.at(c, q, s)) - f(xmkt.at(c, q, s))));
        EXPECT_EQ(bits(f(out["VIMP"].at(c, q, s, 1))),
                  bits(f(mmkt.at(c, q, s)) - f(mcif.at(c, q, s))));
        EXPECT_EQ(bits(f(out["CDEC"].at(c, q, s, 1))),
                  bits(f(mcif.at(c, q, s)) - f(xfob.at(c, q, s))));
      }

  for (int q = 0; q < nreg; ++q) {
    SCOPED_TRACE(q);
    // The cif composition: each commodity summed over the importers, and
    // the total row summed by importer first.
    for (int k = 0; k < 2; ++k) {
      float total = 0.0f;
      for (int s = 0; s < nreg; ++s) {
        float inner = 0.0f;
        for (int c = 0; c < ntrd; ++c) inner = f(out["CDEC"].at(c, q, s, k)) + inner;
        total = inner + total;
      }
      EXPECT_EQ(bits(f(out["CDCR"].at(ntrd, q, k))), bits(total));
      for (int c = 0; c < ntrd; ++c) {
        float sum = 0.0f;
        for (int s = 0; s < nreg; ++s) sum = f(out["CDEC"].at(c, q, s, k)) + sum;
        EXPECT_EQ(bits(f(out["CDCR"].at(c, q, k))), bits(sum));
      }
    }
    // Output disposition: exports, with the margin services of a margin
    // commodity added after their sum; the same in column 5 of domestic sales.
    for (int c = 0; c < ntrd; ++c) {
      float exports = 0.0f;
      for (int s = 0; s < nreg; ++s) exports = f(xmkt.at(c, q, s)) + exports;
      const int m = place(mrg, trd[static_cast<size_t>(c)]);
      const float col3 = m < static_cast<int>(mrg.size()) ? f(msrv.at(m, q)) + exports : exports;
      EXPECT_EQ(bits(f(out["ODSP"].at(c, 2, q))), bits(col3)) << c;
      EXPECT_EQ(bits(f(out["DSAL"].at(c, 4, q))), bits(col3)) << c;
      // The row total: the five users in order.
      float rt = 0.0f;
      for (int k = 0; k < 5; ++k) rt = f(out["DSAL"].at(c, k, q)) + rt;
      EXPECT_EQ(bits(f(out["DSAL"].at(c, 5, q))), bits(rt)) << c;
    }
    // The value of output: VOM - VOA summed with each step held in 8 bytes;
    // the self-sufficiency ratio with its zero divisors at 0.
    const std::vector<std::string>& rows = out["VOM "].elements.at(0);
    float margin = 0.0f;
    for (int c = 0; c < ntrd; ++c) {
      const int p = place(rows, trd[static_cast<size_t>(c)]);
      ASSERT_LT(p, static_cast<int>(rows.size()));
      const float vom = f(out["VOM "].at(p, q)), voa = f(out["VOA "].at(p, q));
      margin = f(static_cast<double>(vom) + static_cast<double>(margin) - static_cast<double>(voa));
      float sum = 0.0f;
      for (int s = 0; s < nreg; ++s) sum = f(mmkt.at(c, s, q)) + sum;
      const float den = f(out["VDM "].at(c, q)) + sum;
      const float want = den == 0.0f || std::isnan(den) ? 0.0f : vom / den;
      EXPECT_EQ(bits(f(out["SUFF"].at(c, q))), bits(want)) << c;
    }
    EXPECT_EQ(bits(f(out["VOUT"].at(q, 1))), bits(margin));
  }

  // Slice 1: the region of the first sliced region, at its place among all.
  const int q1 = place(base.sets.at("SREG"), base.sets.at("SSLC").at(0));
  ASSERT_LT(q1, nreg);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c <= ntrd; ++c)
      EXPECT_EQ(out["VO01"].at(c, k) + 0.0, out["VOTB"].at(c, q1, k) + 0.0) << c << " " << k;
  for (int s = 0; s < nreg; ++s)
    for (int q = 0; q < nreg; ++q)
      EXPECT_EQ(out["IC01"].at(q, s) + 0.0, out["VIMP"].at(0, q, s, 0) + 0.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TessarexTradeRun, ::testing::Values("small", "medium"));

}  // namespace
