// The bytes of what the models' descriptions and code make: the auxiliary
// files of both models as the build writes them, and every file of a
// TESSAREX run (its four table files, the Display file and the
// coefficient-values file) on the small and the medium database. A change
// of the description language, of its derivations or of the way the code
// takes its numbers from the description must leave all of them as they are.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated/parvose8_description.hpp"
#include "generated/tessarex_description.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

std::string digest(const fs::path& file, const std::string& folder) {
  return support::digest(file.string(), folder);
}

TEST(ModelFiles, AuxiliaryFilesKeepTheirBytes) {
  struct Case {
    const char* file;
    const char* digest;
  };
  const Case cases[] = {
      {"tessarex.axs", "d616b033492c6f01 122893"},
      {"tessarex.axt", "0a2647e5535016f4 127634"},
      {"parvose8.axs", "43a9536bdfc7687e 21326"},
      {"parvose8.axt", "1d2b2ff63116a56a 42084"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(digest(fs::path(MK_BIN_DIR) / c.file, ""), c.digest) << c.file;
}

// The numbering of both descriptions as the auxiliary files above hold it:
// the models' own tests take every number from the descriptions' names, so
// that a statement or a coefficient added to a description moves none of
// their checks; the numbers themselves are pinned here, once.
namespace numbering {

namespace tx = kv::tessarex;
namespace pv = kv::parvose8;

int tx_statement(int routine) {
  return tx::desc::kFormulas[static_cast<size_t>(routine - 1)].statement;
}
int pv_statement(int routine) {
  return pv::desc::kFormulas[static_cast<size_t>(routine - 1)].statement;
}
const tx::desc::FamilySlice& tx_slot(int family, int n) {
  return tx::desc::kFamilies[static_cast<size_t>(family - 1)].slices[static_cast<size_t>(n - 1)];
}
// The FORMULA statements of TESSAREX's statement routine m, first and last.
std::pair<int, int> tx_formulas(int m) {
  const tx::desc::Routine& r = tx::desc::kRoutines[static_cast<size_t>(m - 1)];
  std::vector<int> v;
  for (int s = r.first; s <= r.last; ++s)
    if (tx::desc::kStatements[static_cast<size_t>(s - 1)].kind == 'F') v.push_back(s);
  return v.empty() ? std::pair<int, int>{0, 0} : std::pair<int, int>{v.front(), v.back()};
}
// The statements of TESSAREX's routine m of the given kinds.
int tx_count(int m, const std::string& kinds) {
  const tx::desc::Routine& r = tx::desc::kRoutines[static_cast<size_t>(m - 1)];
  int n = 0;
  for (int s = r.first; s <= r.last; ++s)
    n += kinds.find(tx::desc::kStatements[static_cast<size_t>(s - 1)].kind) != std::string::npos;
  return n;
}

}  // namespace numbering

TEST(ModelFiles, TheDescriptionsKeepTheirNumbering) {
  using namespace numbering;
  namespace txc = kv::tessarex::coef;
  namespace txf = kv::tessarex::family;
  namespace pvc = kv::parvose8::coef;
  const auto txr = [](int c, int k) { return tx::desc::formula_routine(c, k); };
  const auto pvr = [](int c, int k) { return pv::desc::formula_routine(c, k); };
  struct Pin {
    const char* what;
    int got, want;
  };
  int outputs = 0;
  for (int m = 25; m <= 35; ++m) outputs += tx_count(m, "rwd");
  const Pin pins[] = {
      // TESSAREX: the counts.
      {"sets", tx::desc::kNumSets, 46},
      {"subsets", tx::desc::kNumSubsets, 38},
      {"coefficients", tx::desc::kNumCoefficients, 608},
      {"statements", tx::desc::kNumStatements, 2361},
      {"formulas", tx::desc::kNumFormulas, 1126},
      // Coefficients.
      {"COMMCOM", txc::COMMCOM, 1},
      {"ENDINCOME", txc::ENDINCOME, 3},
      {"VPA", txc::VPA, 26},
      {"GDPCOMP", txc::GDPCOMP, 46},
      {"GDPCOMP01", txc::GDPCOMP01, 48},
      {"CURACCT20", txc::CURACCT20, 109},
      {"EVFA_", txc::EVFA_, 110},
      {"VKB01", txc::VKB01, 133},
      {"SUFFIC20", txc::SUFFIC20, 365},
      {"NVFA", txc::NVFA, 366},
      {"BVSTRUCT_", txc::BVSTRUCT_, 379},
      {"NVPAMKT_", txc::NVPAMKT_, 511},
      {"NVGACOMTAX20", txc::NVGACOMTAX20, 598},
      {"rTO", txc::rTO, 599},
      {"rTMS", txc::rTMS, 608},
      // The national accounts.
      {"VPA routine", txr(txc::VPA, 1), 1},
      {"VPA statement", tx_statement(txr(txc::VPA, 1)), 131},
      {"PRIVEXP statement", tx_statement(txr(txc::PRIVEXP, 1)), 133},
      {"VFA routine", txr(txc::VFA, 1), 3},
      {"VOM routine", txr(txc::VOM, 1), 19},
      {"VOM statement", tx_statement(txr(txc::VOM, 1)), 161},
      {"NETAXES statement", tx_statement(txr(txc::NETAXES, 1)), 166},
      {"GDPCOMP 5 routine", txr(txc::GDPCOMP, 5), 43},
      {"GDPCOMP 5 statement", tx_statement(txr(txc::GDPCOMP, 5)), 194},
      {"GDPCOMP slot 1", tx_slot(txf::GDPCOMP, 1).work_routine, 44},
      {"GDPCOMP slot 1 statement", tx_statement(tx_slot(txf::GDPCOMP, 1).work_routine), 215},
      {"GDPCOMP02 statement", tx_statement(tx_slot(txf::GDPCOMP, 2).slice_routine), 218},
      {"CAPACCT slot 1", tx_slot(txf::CAPACCT, 1).work_routine, 84},
      {"CAPACCT slot 1 statement", tx_statement(tx_slot(txf::CAPACCT, 1).work_routine), 276},
      {"CAPACCT slot 2", tx_slot(txf::CAPACCT, 2).work_routine, 86},
      {"CURACCT slot 1", tx_slot(txf::CURACCT, 1).work_routine, 124},
      {"CURACCT slot 1 statement", tx_statement(tx_slot(txf::CURACCT, 1).work_routine), 337},
      {"CURACCT slot 14 slice statement", tx_statement(tx_slot(txf::CURACCT, 14).slice_routine),
       364},
      {"M00003 last formula", tx_formulas(3).second, 222},
      {"M00004 first formula", tx_formulas(4).first, 223},
      {"M00005 last formula", tx_formulas(5).second, 364},
      // M00006 to M00015.
      {"CURACCT slot 15", txr(txc::CURACCT_t, 15), 152},
      {"M00006 first formula", tx_formulas(6).first, 365},
      {"M00006 last formula", tx_formulas(6).second, 436},
      {"M00008 first formula", tx_formulas(8).first, 512},
      {"M00015 first formula", tx_formulas(15).first, 1052},
      {"M00015 last formula", tx_formulas(15).second, 1122},
      {"EVFA_ routine", txr(txc::EVFA_, 1), 164},
      {"EVFA_ statement", tx_statement(txr(txc::EVFA_, 1)), 378},
      {"OUTDISP 3 routine", txr(txc::OUTDISP, 3), 423},
      {"SUFFICIENCY routine", txr(txc::SUFFICIENCY, 1), 454},
      {"SUFFICIENCY statement", tx_statement(txr(txc::SUFFICIENCY, 1)), 820},
      {"IMPSALDISP09 routine", txr(txc::IMPSALDISP09, 1), 552},
      {"IMPSALDISP slot 9 statement", tx_statement(txr(txc::IMPSALDISP_t, 9)), 980},
      {"SUFFICIENCY_ 19 routine", txr(txc::SUFFICIENCY_, 19), 651},
      {"SUFFICIENCY_ 19 statement", tx_statement(txr(txc::SUFFICIENCY_, 19)), 1122},
      // M00016 to M00023.
      {"NVFA routine", txr(txc::NVFA, 1), 655},
      {"NVGA 4 routine", txr(txc::NVGA, 4), 670},
      {"BVSTRUCT_D routine", txr(txc::BVSTRUCT_D, 1), 671},
      {"BVSTRUCT_D statement", tx_statement(txr(txc::BVSTRUCT_D, 1)), 1157},
      {"TXSTRUCT 6 routine", txr(txc::TXSTRUCT, 6), 706},
      {"BVSTRUCT_ routine", txr(txc::BVSTRUCT_, 1), 707},
      {"BVSTRUCT_ statement", tx_statement(txr(txc::BVSTRUCT_, 1)), 1202},
      {"BVSTRUCT slot 1", tx_slot(txf::BVSTRUCT, 1).work_routine, 708},
      {"BVSTRUCT slot 1 statement", tx_statement(tx_slot(txf::BVSTRUCT, 1).work_routine), 1224},
      {"BVSTRUCT20 routine", tx_slot(txf::BVSTRUCT, 20).slice_routine, 747},
      {"NVFAIMPMKT07 routine", tx_slot(txf::NVFAIMPMKT, 7).slice_routine, 844},
      {"NVFAIMPMKT07 statement", tx_statement(tx_slot(txf::NVFAIMPMKT, 7).slice_routine), 1426},
      {"NVGAMKT04 statement", tx_statement(tx_slot(txf::NVGAMKT, 4).slice_routine), 1735},
      {"SUFFIC19 routine", tx_slot(txf::SUFFIC, 19).slice_routine, 652},
      {"SUFFIC slot 20", tx_slot(txf::SUFFIC, 20).work_routine, 653},
      {"SUFFIC slot 20 statement", tx_statement(tx_slot(txf::SUFFIC, 20).work_routine), 1124},
      {"SUFFIC20 statement", tx_statement(tx_slot(txf::SUFFIC, 20).slice_routine), 1125},
      // M00024 to M00035.
      {"NVGAMKT slot 5", tx_slot(txf::NVGAMKT, 5).work_routine, 1044},
      {"NVGAMKT slot 5 statement", tx_statement(tx_slot(txf::NVGAMKT, 5).work_routine), 1736},
      {"NVGACOMTAX_ routine", txr(txc::NVGACOMTAX_, 1), 1076},
      {"NVGACOMTAX slot 1 statement", tx_statement(tx_slot(txf::NVGACOMTAX, 1).work_routine), 1791},
      {"NVGACOMTAX20 statement", tx_statement(tx_slot(txf::NVGACOMTAX, 20).slice_routine), 1830},
      {"M00024 first formula", tx_formulas(24).first, 1736},
      {"M00025 first formula", tx_formulas(25).first, 1808},
      {"M00025 formulas", tx_count(25, "F"), 23},
      {"M00025 outputs", tx_count(25, "rwd"), 27},
      {"M00035 first formula", tx_formulas(35).first, 2341},
      {"rTO routine", txr(txc::rTO, 1), 1117},
      {"rTGD routine", txr(txc::rTGD, 1), 1121},
      {"outputs of M00025 to M00035", outputs, 509},
      // PARVOSE8.
      {"PARVOSE8 sets", pv::desc::kNumSets, 74},
      {"PARVOSE8 subsets", pv::desc::kNumSubsets, 72},
      {"PARVOSE8 coefficients", pv::desc::kNumCoefficients, 117},
      {"PARVOSE8 statements", pv::desc::kNumStatements, 504},
      {"PARVOSE8 formulas", pv::desc::kNumFormulas, 190},
      {"SAM01", pvc::SAM01, 98},
      {"SAM01 routine", pvr(pvc::SAM01, 1), 152},
      {"SAM20 routine", pvr(pvc::SAM20, 1), 190},
  };
  for (const Pin& p : pins) EXPECT_EQ(p.got, p.want) << p.what;
  // PARVOSE8's formula routines and their statements.
  const std::pair<int, int> statements[] = {
      {1, 214},   {9, 230},   {10, 232},  {11, 233},  {12, 235},  {14, 239},  {15, 240},
      {31, 272},  {32, 274},  {36, 282},  {37, 283},  {43, 295},  {44, 296},  {51, 310},
      {52, 311},  {62, 331},  {63, 333},  {84, 354},  {106, 376}, {107, 378}, {131, 402},
      {150, 421}, {151, 443}, {152, 444}, {181, 473}, {182, 474}, {190, 482}};
  for (const auto& [r, k] : statements) EXPECT_EQ(pv_statement(r), k) << r;
}

TEST(ModelFiles, TessarexOutputsKeepTheirBytes) {
  const std::string cmf = runtest::kTessarexCommands;
  struct Case {
    const char* size;
    const char* files[6][2];
  };
  const Case cases[] = {
      {"small",
       {{"nat.har", "45d03cf2168bb261 49439"},
        {"trade.har", "b892540d425660ed 38150"},
        {"disp.har", "52abffcd22ab9a35 57512"},
        {"struct.har", "584be67ad91efd87 140678"},
        {"run.dsp", "0060252372b70760 3401"},
        {"run.cvl", "d1989fd2dc68fed8 434849"}}},
      {"medium",
       {{"nat.har", "64f5b47b0976b956 104406"},
        {"trade.har", "d1db653473328d77 311418"},
        {"disp.har", "0b914aab21dd64f2 101668"},
        {"struct.har", "5c851a966393f62b 573872"},
        {"run.dsp", "64bc5371a9024424 10206"},
        {"run.cvl", "064ffd0cecbbeddd 2137790"}}},
  };
  for (const Case& c : cases) {
    const fs::path tmp = support::temp_folder("mk_txdb");
    runtest::ProgramRun run("tessarex", runtest::database(c.size, tmp));
    const hatest::Outcome r = run.go(cmf);
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string folder = run.at("").parent_path().string();
    for (const auto& f : c.files)
      EXPECT_EQ(digest(run.at(f[0]), folder), f[1]) << c.size << " " << f[0];
    fs::remove_all(tmp);
  }
}

}  // namespace
