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
#include "tests/support/pins.hpp"

namespace {

namespace fs = std::filesystem;

// Both tests of file bytes come through here. Files of a run are passed with the run's folder as
// the second argument, while the auxiliary files, which no run makes, have no such folder to give.
std::string digest(const fs::path& file, const std::string& folder) {
  return support::digest(file.string(), folder);
}

// The four files are read from the build's binary folder and not made here, so the build must have
// written them before the test runs. EXPECT lets the loop go on after a mismatch, so one run names
// each file that changed.
TEST(ModelFiles, AuxiliaryFilesKeepTheirBytes) {
  for (const char* f : {"tessarex.axs", "tessarex.axt", "parvose8.axs", "parvose8.axt"}) {
    const std::string got = digest(fs::path(MK_BIN_DIR) / f, "");
    EXPECT_EQ(got, support::pinned("auxiliary_files.txt", f, got)) << f;
  }
}

// The numbering of both descriptions as the auxiliary files above hold it:
// the models' own tests take every number from the descriptions' names, so
// that a statement or a coefficient added to a description moves none of
// their checks; the numbers themselves are pinned here, once.
namespace numbering {

namespace tx = kv::tessarex;
namespace pv = kv::parvose8;

// Routine numbers count from 1 and the table from 0: routine 1 is kFormulas[0]. The number must be
// at least 1, since 0 would become the largest size_t and index far outside the table.
int tx_statement(int routine) {
  return tx::desc::kFormulas[static_cast<size_t>(routine - 1)].statement;
}
// The same step through PARVOSE8's own table. A routine number belongs to one model, so one
// obtained from txr must not be passed here.
int pv_statement(int routine) {
  return pv::desc::kFormulas[static_cast<size_t>(routine - 1)].statement;
}
// Family and slot both count from 1, so family 2, slot 5 is kFamilies[1].slices[4]. The slot's
// work_routine and slice_routine are formula routine numbers, which tx_statement turns into
// statement numbers.
const tx::desc::FamilySlice& tx_slot(int family, int n) {
  return tx::desc::kFamilies[static_cast<size_t>(family - 1)].slices[static_cast<size_t>(n - 1)];
}
// The FORMULA statements of TESSAREX's statement routine m, first and last.
std::pair<int, int> tx_formulas(int m) {
  const tx::desc::Routine& r = tx::desc::kRoutines[static_cast<size_t>(m - 1)];
  std::vector<int> v;
  // Both ends of the routine's range belong to it, and statements are numbered from 1 as well.
  // With statements 10 to 14 of which 11 and 13 are of kind 'F', v becomes 11, 13 and the result
  // is the pair 11 and 13.
  for (int s = r.first; s <= r.last; ++s)
    if (tx::desc::kStatements[static_cast<size_t>(s - 1)].kind == 'F') v.push_back(s);
  // A routine without formulas gives 0 and 0, which no statement has as its number; front and back
  // must not be called on an empty vector.
  return v.empty() ? std::pair<int, int>{0, 0} : std::pair<int, int>{v.front(), v.back()};
}
// The statements of TESSAREX's routine m of the given kinds.
int tx_count(int m, const std::string& kinds) {
  const tx::desc::Routine& r = tx::desc::kRoutines[static_cast<size_t>(m - 1)];
  int n = 0;
  // The string is a set of one-letter kinds, not a word to match: "rwd" counts a statement whose
  // kind is r, w or d. Each comparison adds 0 or 1, so a statement counts once at most.
  for (int s = r.first; s <= r.last; ++s)
    n += kinds.find(tx::desc::kStatements[static_cast<size_t>(s - 1)].kind) != std::string::npos;
  return n;
}

}  // namespace numbering

// Three groups of numbers are checked against one pin file: the named pins, the statement range of
// each statement routine in both models, and the statements of chosen PARVOSE8 formula routines.
// Since the checks don't stop the test, a shift in the numbering shows all the pins it moves at
// once.
TEST(ModelFiles, TheDescriptionsKeepTheirNumbering) {
  using namespace numbering;
  namespace txc = kv::tessarex::coef;
  namespace txf = kv::tessarex::family;
  namespace pvc = kv::parvose8::coef;
  // Takes a coefficient and which of its formulas is meant, counted from 1 in the pins below, and
  // gives a routine number. That is not yet a statement number: the statement pins pass it on
  // through tx_statement.
  const auto txr = [](int c, int k) { return tx::desc::formula_routine(c, k); };
  const auto pvr = [](int c, int k) { return pv::desc::formula_routine(c, k); };
  // The label is the key in the pin file as well as the failure message, so renaming one here
  // makes the test look for another pin. Labels must differ from each other.
  struct Pin {
    const char* what;
    int got;
  };
  int outputs = 0;
  // Sums eleven routines, both ends included. An output moved from M00025 to M00026 would leave
  // this total alone, but the separate pin for M00025 would show it.
  for (int m = 25; m <= 35; ++m) outputs += tx_count(m, "rwd");
  // Where a routine and its statement are both pinned, the two together tell a renumbered routine
  // from one whose statement alone moved. Labels such as "sets" exist for both models, so
  // PARVOSE8's carry its name.
  const Pin pins[] = {
      // TESSAREX: the counts.
      {"sets", tx::desc::kNumSets},
      {"subsets", tx::desc::kNumSubsets},
      {"coefficients", tx::desc::kNumCoefficients},
      {"statements", tx::desc::kNumStatements},
      {"formulas", tx::desc::kNumFormulas},
      // Coefficients.
      {"COMMCOM", txc::COMMCOM},
      {"ENDINCOME", txc::ENDINCOME},
      {"VPA", txc::VPA},
      {"GDPCOMP", txc::GDPCOMP},
      {"GDPCOMP01", txc::GDPCOMP01},
      {"CURACCT20", txc::CURACCT20},
      {"EVFA_", txc::EVFA_},
      {"VKB01", txc::VKB01},
      {"SUFFIC20", txc::SUFFIC20},
      {"NVFA", txc::NVFA},
      {"BVSTRUCT_", txc::BVSTRUCT_},
      {"NVPAMKT_", txc::NVPAMKT_},
      {"NVGACOMTAX20", txc::NVGACOMTAX20},
      {"rTO", txc::rTO},
      {"rTMS", txc::rTMS},
      // The national accounts.
      {"VPA routine", txr(txc::VPA, 1)},
      {"VPA statement", tx_statement(txr(txc::VPA, 1))},
      {"PRIVEXP statement", tx_statement(txr(txc::PRIVEXP, 1))},
      {"VFA routine", txr(txc::VFA, 1)},
      {"VOM routine", txr(txc::VOM, 1)},
      {"VOM statement", tx_statement(txr(txc::VOM, 1))},
      {"NETAXES statement", tx_statement(txr(txc::NETAXES, 1))},
      {"GDPCOMP 5 routine", txr(txc::GDPCOMP, 5)},
      {"GDPCOMP 5 statement", tx_statement(txr(txc::GDPCOMP, 5))},
      {"GDPCOMP slot 1", tx_slot(txf::GDPCOMP, 1).work_routine},
      {"GDPCOMP slot 1 statement", tx_statement(tx_slot(txf::GDPCOMP, 1).work_routine)},
      {"GDPCOMP02 statement", tx_statement(tx_slot(txf::GDPCOMP, 2).slice_routine)},
      {"CAPACCT slot 1", tx_slot(txf::CAPACCT, 1).work_routine},
      {"CAPACCT slot 1 statement", tx_statement(tx_slot(txf::CAPACCT, 1).work_routine)},
      {"CAPACCT slot 2", tx_slot(txf::CAPACCT, 2).work_routine},
      {"CURACCT slot 1", tx_slot(txf::CURACCT, 1).work_routine},
      {"CURACCT slot 1 statement", tx_statement(tx_slot(txf::CURACCT, 1).work_routine)},
      {"CURACCT slot 14 slice statement", tx_statement(tx_slot(txf::CURACCT, 14).slice_routine)},
      {"M00003 last formula", tx_formulas(3).second},
      {"M00004 first formula", tx_formulas(4).first},
      {"M00005 last formula", tx_formulas(5).second},
      // M00006 to M00015.
      {"CURACCT slot 15", txr(txc::CURACCT_t, 15)},
      {"M00006 first formula", tx_formulas(6).first},
      {"M00006 last formula", tx_formulas(6).second},
      {"M00008 first formula", tx_formulas(8).first},
      {"M00015 first formula", tx_formulas(15).first},
      {"M00015 last formula", tx_formulas(15).second},
      {"EVFA_ routine", txr(txc::EVFA_, 1)},
      {"EVFA_ statement", tx_statement(txr(txc::EVFA_, 1))},
      {"OUTDISP 3 routine", txr(txc::OUTDISP, 3)},
      {"SUFFICIENCY routine", txr(txc::SUFFICIENCY, 1)},
      {"SUFFICIENCY statement", tx_statement(txr(txc::SUFFICIENCY, 1))},
      {"IMPSALDISP09 routine", txr(txc::IMPSALDISP09, 1)},
      {"IMPSALDISP slot 9 statement", tx_statement(txr(txc::IMPSALDISP_t, 9))},
      {"SUFFICIENCY_ 19 routine", txr(txc::SUFFICIENCY_, 19)},
      {"SUFFICIENCY_ 19 statement", tx_statement(txr(txc::SUFFICIENCY_, 19))},
      // M00016 to M00023.
      {"NVFA routine", txr(txc::NVFA, 1)},
      {"NVGA 4 routine", txr(txc::NVGA, 4)},
      {"BVSTRUCT_D routine", txr(txc::BVSTRUCT_D, 1)},
      {"BVSTRUCT_D statement", tx_statement(txr(txc::BVSTRUCT_D, 1))},
      {"TXSTRUCT 6 routine", txr(txc::TXSTRUCT, 6)},
      {"BVSTRUCT_ routine", txr(txc::BVSTRUCT_, 1)},
      {"BVSTRUCT_ statement", tx_statement(txr(txc::BVSTRUCT_, 1))},
      {"BVSTRUCT slot 1", tx_slot(txf::BVSTRUCT, 1).work_routine},
      {"BVSTRUCT slot 1 statement", tx_statement(tx_slot(txf::BVSTRUCT, 1).work_routine)},
      {"BVSTRUCT20 routine", tx_slot(txf::BVSTRUCT, 20).slice_routine},
      {"NVFAIMPMKT07 routine", tx_slot(txf::NVFAIMPMKT, 7).slice_routine},
      {"NVFAIMPMKT07 statement", tx_statement(tx_slot(txf::NVFAIMPMKT, 7).slice_routine)},
      {"NVGAMKT04 statement", tx_statement(tx_slot(txf::NVGAMKT, 4).slice_routine)},
      {"SUFFIC19 routine", tx_slot(txf::SUFFIC, 19).slice_routine},
      {"SUFFIC slot 20", tx_slot(txf::SUFFIC, 20).work_routine},
      {"SUFFIC slot 20 statement", tx_statement(tx_slot(txf::SUFFIC, 20).work_routine)},
      {"SUFFIC20 statement", tx_statement(tx_slot(txf::SUFFIC, 20).slice_routine)},
      // M00024 to M00035.
      {"NVGAMKT slot 5", tx_slot(txf::NVGAMKT, 5).work_routine},
      {"NVGAMKT slot 5 statement", tx_statement(tx_slot(txf::NVGAMKT, 5).work_routine)},
      {"NVGACOMTAX_ routine", txr(txc::NVGACOMTAX_, 1)},
      {"NVGACOMTAX slot 1 statement", tx_statement(tx_slot(txf::NVGACOMTAX, 1).work_routine)},
      {"NVGACOMTAX20 statement", tx_statement(tx_slot(txf::NVGACOMTAX, 20).slice_routine)},
      {"M00024 first formula", tx_formulas(24).first},
      {"M00025 first formula", tx_formulas(25).first},
      {"M00025 formulas", tx_count(25, "F")},
      {"M00025 outputs", tx_count(25, "rwd")},
      {"M00035 first formula", tx_formulas(35).first},
      {"rTO routine", txr(txc::rTO, 1)},
      {"rTGD routine", txr(txc::rTGD, 1)},
      {"outputs of M00025 to M00035", outputs},
      // PARVOSE8.
      {"PARVOSE8 sets", pv::desc::kNumSets},
      {"PARVOSE8 subsets", pv::desc::kNumSubsets},
      {"PARVOSE8 coefficients", pv::desc::kNumCoefficients},
      {"PARVOSE8 statements", pv::desc::kNumStatements},
      {"PARVOSE8 formulas", pv::desc::kNumFormulas},
      {"SAM01", pvc::SAM01},
      {"SAM01 routine", pvr(pvc::SAM01, 1)},
      {"SAM20 routine", pvr(pvc::SAM20, 1)},
  };
  for (const Pin& p : pins)
    EXPECT_EQ(std::to_string(p.got), support::pinned("numbering.txt", p.what, p.got)) << p.what;
  // Where each statement routine of both models begins and ends: its first
  // and last statement.
  const auto bounds = [](const std::string& model, const auto& routines) {
    // The lambda is generic, so it accepts the routine table of either description.
    for (const auto& r : routines) {
      const std::string key = model + std::string(r.name) + " statements";
      // Both ends go into one text, such as "12 to 30", so a single pin catches a change of
      // either.
      const std::string got = std::to_string(r.first) + " to " + std::to_string(r.last);
      EXPECT_EQ(got, support::pinned("numbering.txt", key, got)) << key;
    }
  };
  // TESSAREX's keys have no model prefix, as with the pins above.
  bounds("", tx::desc::kRoutines);
  bounds("PARVOSE8 ", pv::desc::kRoutines);
  // PARVOSE8's formula routines and their statements.
  for (int r : {1,  9,  10, 11, 12,  14,  15,  31,  32,  36,  37,  43,  44, 51,
                52, 62, 63, 84, 106, 107, 131, 150, 151, 152, 181, 182, 190}) {
    // Pads the number to five digits: 84 gets three zeros and gives S00084. More than five digits
    // would wrap the unsigned subtraction and ask for an impossibly long string.
    const std::string key = "PARVOSE8 S" + std::string(5 - std::to_string(r).size(), '0') +
                            std::to_string(r) + " statement";
    EXPECT_EQ(std::to_string(pv_statement(r)),
              support::pinned("numbering.txt", key, pv_statement(r)))
        << r;
  }
}

TEST(ModelFiles, TessarexOutputsKeepTheirBytes) {
  const std::string cmf = runtest::kTessarexCommands;
  for (const char* size : {"small", "medium"}) {
    const fs::path tmp = support::temp_folder("mk_txdb");
    runtest::ProgramRun run("tessarex", runtest::database(size, tmp));
    const hatest::Outcome r = run.go(cmf);
    // Stops the test here, since digests of a failed run's files would only hide the cause under
    // further failures.
    ASSERT_EQ(r.code, 0) << r.out;
    // For a path ending in a separator, parent_path drops just the separator: /t/run/ gives
    // /t/run.
    const std::string folder = run.at("").parent_path().string();
    for (const char* f : runtest::kTessarexOutputs) {
      // The keys, such as "tessarex small" and the file name, are also those
      // output_digests_test.cpp builds for its runs on these two databases with the same commands.
      // Both tests therefore rest on the same pins, and a changed pin affects both.
      const std::string key = std::string("tessarex ") + size + " " + f;
      const std::string got = digest(run.at(f), folder);
      EXPECT_EQ(got, support::pinned("output_digests.txt", key, got)) << key;
    }
    // The folder given to the database goes only after the run's files have been digested.
    fs::remove_all(tmp);
  }
}

}  // namespace
