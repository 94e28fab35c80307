// TESSAREX's national accounts on the small database: the tables the first
// formula block writes, taken out of a run by extra statements, against
// values the test forms from the database itself, in the same 4-byte order
// of summation, so that each base-data array is the one the formulas mean.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/hafile/ha_contents.hpp"
#include "tests/programs/program_runs.hpp"

namespace {

namespace fs = std::filesystem;

using runtest::bits;

// Each table and the header the run writes it at.
const char* const kTables[][2] = {{"GDPEXP", "GEXP"},      {"GDPSRC", "GSRC"},
                                  {"CAPITALACCT", "CAPA"}, {"CURRENTACCT", "CURA"},
                                  {"GDPCOMP", "GCMP"},     {"GDPCOMP01", "GC01"}};

TEST(TessarexAccountsRun, TheTablesAgreeWithTheDatabase) {
  const fs::path db = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  runtest::ProgramRun run("tessarex", db);
  const hatest::Outcome r = run.go(runtest::tessarex_check_commands(kTables));
  ASSERT_EQ(r.code, 0) << r.out;

  hatest::Db base, out;
  hatest::read_db(db, base);
  std::vector<std::string> heads;
  for (const auto& t : kTables) heads.push_back(t[1]);
  hatest::read_arrays(run.at("check.har"), heads, out);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int nreg = base.size("SREG"), ntrd = base.size("STRD");
  const hatest::Array &gexp = out["GEXP"], &gsrc = out["GSRC"], &cap = out["CAPA"];
  const hatest::Array &cur = out["CURA"], &gcmp = out["GCMP"], &g01 = out["GC01"];

  for (int q = 0; q < nreg; ++q) {
    SCOPED_TRACE(q);
    // Households' and government's purchases: agents' prices, imported and
    // domestic, summed over the commodities.
    float priv = 0.0f, gov = 0.0f, imp = 0.0f;
    for (int c = 0; c < ntrd; ++c) {
      priv = static_cast<float>(base["HMAG"].at(c, q) + base["HDAG"].at(c, q)) + priv;
      gov = static_cast<float>(base["GMAG"].at(c, q) + base["GDAG"].at(c, q)) + gov;
    }
    for (int s = 0; s < nreg; ++s) {
      float inner = 0.0f;
      for (int c = 0; c < ntrd; ++c) inner = static_cast<float>(base["MCIF"].at(c, s, q)) + inner;
      imp = imp + inner;
    }
    EXPECT_EQ(bits(static_cast<float>(gexp.at(q, 0))), bits(priv));
    EXPECT_EQ(bits(static_cast<float>(gexp.at(q, 2))), bits(gov));
    EXPECT_EQ(bits(static_cast<float>(gexp.at(q, 4))), bits(-imp));
    EXPECT_EQ(gsrc.at(q, 2), base["DEPR"].at(q));
    EXPECT_EQ(cap.at(q, 0), base["SAVR"].at(q));
    // The current account: the balance of each commodity, and the total row.
    for (int k = 0; k < 3; ++k) {
      float total = 0.0f;
      for (int c = 0; c < ntrd; ++c) total = static_cast<float>(cur.at(q, k, c)) + total;
      EXPECT_EQ(bits(static_cast<float>(cur.at(q, k, ntrd))), bits(total)) << k;
    }
    for (int c = 0; c < ntrd; ++c)
      EXPECT_EQ(bits(static_cast<float>(cur.at(q, 2, c))),
                bits(static_cast<float>(cur.at(q, 0, c)) + static_cast<float>(cur.at(q, 1, c))));
  }

  // GDP components of each sliced region, read at its place among all regions.
  const std::vector<std::string>& regs = base.sets.at("SREG");
  const std::vector<std::string>& slices = base.sets.at("SSLC");
  ASSERT_FALSE(slices.empty());
  for (size_t t = 0; t < slices.size(); ++t) {
    SCOPED_TRACE(slices[t]);
    const int q = static_cast<int>(std::find(regs.begin(), regs.end(), slices[t]) - regs.begin());
    ASSERT_LT(q, nreg);
    const int row = static_cast<int>(t);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(gcmp.at(row, c), gexp.at(q, c)) << c;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(gcmp.at(row, 6 + c), gsrc.at(q, c)) << c;
    EXPECT_EQ(bits(static_cast<float>(gcmp.at(row, 10))),
              bits(static_cast<float>(gcmp.at(row, 5)) - static_cast<float>(gcmp.at(row, 9))));
  }
  for (int c = 0; c < 11; ++c) EXPECT_EQ(g01.at(c) + 0.0, gcmp.at(0, c) + 0.0) << c;
}

}  // namespace
