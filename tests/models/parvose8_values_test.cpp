// What PARVOSE8's flows onto the accounts come to, group by group, where no
// other test of the formulas looks at the value: the value of output, the
// tariffs and export taxes, the margins by route, the
// purchase and factor taxes, the world's transport, the incomes of
// households and government, depreciation, saving and the capital account,
// the endowment income with its capital row and the direct taxes, and what
// the regional household receives. Each case fills the arrays a formula
// reads, every element with one power of two, on tables of one element
// (two traded goods, both of them margins, and two endowments, the capital
// endowment second), and compares the value the formula's text gives, worked
// out here by hand: a term dropped, doubled, taken with the wrong sign or at
// the wrong element moves it.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <utility>
#include <vector>

#include "models/parvose8/coefficient_table.hpp"
#include "tests/models/parvose8_fixture.hpp"

namespace pv8test {
namespace {

using namespace kv::parvose8::coef;

struct Case {
  const char* name;  // of the test case
  const char* what;
  int target;
  int k;                                    // the target's k-th FORMULA
  std::vector<std::pair<int, float>> fill;  // every element of the array
  std::array<int, 3> at;                    // the element looked at (0: no such index)
  float want;
  float before = 0.0f;  // the target's elements before the formula
};

// ENDW_COMM holds two endowments, KEND_COMM's one is the second of them;
// MARG_COMM and TRAD_COMM hold two goods; every other set one element.
const Case kCases[] = {
    // the value of output: households', firms' over the produced goods (two
    // traded and one capital good), government's and exports
    {"ValueOfOutput",
     "VOM_QL = HDMK + sum FDMK + GDMK + sum XMKT",
     VOM_QL,
     1,
     {{HOUDOM_MKT, 1}, {FIRMDOM_MKT, 2}, {GOVDOM_MKT, 16}, {EXPORT_MKT, 32}},
     {1, 1, 0},
     55},
    // tariffs: market value of the imports less their cif value
    {"Tariffs", "IMD = MMKT - MCIF", IMD, 1, {{IMPORT_MKT, 9}, {IMPORT_CIF, 4}}, {1, 1, 1}, 5},
    // margins used by route, over two goods
    {"MarginsByRoute",
     "VTWR_X = sum of MRTE over goods",
     VTWR_X,
     1,
     {{MARGROUTE, 4}},
     {1, 1, 1},
     8},
    // export taxes: fob less market value of the exports
    {"ExportTaxes",
     "EXTAX = XFOB - XMKT",
     EXTAX,
     1,
     {{EXPORT_FOB, 8}, {EXPORT_MKT, 3}},
     {1, 1, 1},
     5},
    // purchase and factor taxes: agents' less market prices
    {"FirmsImportTaxes",
     "TSSMA = firms' imports, agents' - market",
     TSSMA,
     1,
     {{FIRMIMP_AGT, 12}, {FIRMIMP_MKT, 5}},
     {1, 1, 1},
     7},
    {"HouseholdsDomesticTaxes",
     "TSSDH = households' domestic, agents' - market",
     TSSDH,
     1,
     {{HOUDOM_AGT, 20}, {HOUDOM_MKT, 9}},
     {1, 1, 1},
     11},
    {"FactorTaxes",
     "TFFA = endowment use, agents' - market",
     TFFA,
     1,
     {{ENDUSE_AGT, 9}, {ENDUSE_MKT, 4}},
     {1, 1, 1},
     5},
    // the world's transport: imports cif less their margins (two margin goods)
    {"WorldTransport",
     "WWM = MCIF - sum of MRTE",
     WWM,
     1,
     {{IMPORT_CIF, 64}, {MARGROUTE, 4}},
     {1, 1, 1},
     56},
    // incomes: the four purchases and taxes of the agent added
    {"HouseholdIncome",
     "YH = VIPM + VDPM + TSSMH + TSSDH",
     YH,
     1,
     {{VIPM, 1}, {VDPM, 2}, {TSSMH, 4}, {TSSDH, 8}},
     {1, 1, 1},
     15},
    {"GovernmentIncome",
     "YG = VIGM + VDGM + TSSMG + TSSDG",
     YG,
     1,
     {{VIGM, 16}, {VDGM, 32}, {TSSMG, 64}, {TSSDG, 128}},
     {1, 1, 1},
     240},
    // depreciation: zero, then the capital endowment's from the file
    {"DepreciationCleared", "VDEP = 0", VDEP, 1, {}, {1, 2, 1}, 0, 99},
    {"DepreciationOfCapital",
     "VDEP at the capital endowment = DEPK",
     VDEP,
     2,
     {{DEPREC_KEND, 6}},
     {1, 2, 1},
     6,
     99},
    {"DepreciationElsewhereKept",
     "VDEP elsewhere kept",
     VDEP,
     2,
     {{DEPREC_KEND, 6}},
     {1, 1, 1},
     99,
     99},
    {"Saving", "SAVE = SAVK", SAVE, 1, {{SAVE_INV, 7}}, {1, 1, 1}, 7},
    // the capital account: margins used over two goods, less the services
    {"CapitalOfMarginExports",
     "CAPTR = sum of MRTE over goods - VST",
     CAPTR,
     1,
     {{MARGROUTE, 4}, {VST, 3}},
     {1, 1, 1},
     5},
    // cif over two goods, less the margins over two goods and two margins,
    // less the exports to the world's transport
    {"CapitalOfWorldTransport",
     "CAPWW = sum MCIF - sum sum MRTE - VXWD",
     CAPWW,
     1,
     {{IMPORT_CIF, 64}, {MARGROUTE, 4}, {VXWD, 8}},
     {1, 1, 1},
     104},
    {"CapitalOfWorldTransportSummed",
     "ACAPWW = sum of CAPWW",
     ACAPWW,
     1,
     {{CAPWW, 104}},
     {1, 1, 1},
     104},
    // over two endowments: 2 + 4 + 16 + 64 - 128 - 256 - 512 - 1024
    {"ProductionTaxOnInvestment",
     "PTAXINV = VDEP + SAVE + CAPTR + CAPWW - VIIM - VDIM - TSSMK - TSSDK",
     PTAXINV,
     1,
     {{VDEP, 1},
      {SAVE, 4},
      {CAPTR, 16},
      {CAPWW, 64},
      {VIIM, 128},
      {VDIM, 256},
      {TSSMK, 512},
      {TSSDK, 1024}},
     {1, 1, 1},
     -1834},
    // endowment income, less depreciation in the capital endowment's row
    {"EndowmentIncome", "RHF = EINC", RHF, 1, {{ENDINCOME, 10}}, {1, 1, 1}, 10},
    {"EndowmentIncomeOfCapital",
     "RHF of capital = EINC - DEPK",
     RHF,
     2,
     {{ENDINCOME, 20}, {DEPREC_KEND, 6}},
     {1, 2, 1},
     14,
     99},
    {"EndowmentIncomeElsewhereKept",
     "RHF of the others kept",
     RHF,
     2,
     {{ENDINCOME, 20}, {DEPREC_KEND, 6}},
     {1, 1, 1},
     99,
     99},
    {"DirectTaxes",
     "DTAX = VFM - RHF - VDEP",
     DTAX,
     1,
     {{VFM, 32}, {RHF, 4}, {VDEP, 2}},
     {1, 1, 1},
     26},
    // what the regional household receives
    {"PurchaseTaxesReceived",
     "RHTSSM = TSSMA + TSSMG + TSSMH + TSSMK",
     RHTSSM,
     1,
     {{TSSMA, 1}, {TSSMG, 2}, {TSSMH, 4}, {TSSMK, 8}},
     {1, 1, 1},
     15},
    {"ProductionTaxesReceived",
     "RHTPT = PTAXACT + PTAXINV",
     RHTPT,
     1,
     {{PTAXACT, 16}, {PTAXINV, 32}},
     {1, 1, 1},
     48},
    {"DirectTaxesReceived",
     "RHTDT = sum of DTAX over two endowments",
     RHTDT,
     1,
     {{DTAX, 5}},
     {1, 1, 1},
     10},
};

// A case shows its name; a failure its formula's text.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Pv8Value : public Pv8, public ::testing::WithParamInterface<Case> {};

TEST_P(Pv8Value, TheFormulaComesToWhatItsTextSays) {
  const Case& c = GetParam();
  SCOPED_TRACE(c.what);
  build({{set::TRAD_COMM, 2}, {set::MARG_COMM, 2}, {set::ENDW_COMM, 2}});
  ASSERT_FALSE(HasFatalFailure());
  place(subset::KEND_COMM_in_ENDW_COMM, {2});
  for (int m = 1; m <= desc::kNumCoefficients; ++m)
    if (kv::parvose8::coefficient(m).type == 'i')
      for (int& v : I(m).vec()) v = 1;  // every mapping to the first element
  for (const auto& [coef, value] : c.fill)
    for (float& v : R(coef).vec()) v = value;
  for (float& v : R(c.target).vec()) v = c.before;
  formula(desc::formula_routine(c.target, c.k));
  EXPECT_EQ(R(c.target)(c.at[0], c.at[1], c.at[2]), c.want);
}

INSTANTIATE_TEST_SUITE_P(Groups, Pv8Value, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
}  // namespace pv8test
