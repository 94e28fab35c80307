// A row of a model's formulas says what it writes once, by its formula: a
// row of TESSAREX's trade and disposition routines whose formula writes
// another coefficient than the FORMULA line it stands for (a copy into
// CIFDECFOB_ where the line is VALEXPREV_'s) is refused by the build, where
// the auxiliary-file writer built with that code binds it to the
// description, naming the coefficient's line with the code's rows of it and
// the FORMULA line left without its row, both at once; and so is an index
// taken through the wrong subset.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The writer's messages on TESSAREX's description when it is built with
// the model's file `file` (under models/tessarex/) changed from `from` to
// `to`, compiled as the build compiles the model and linked in place of the
// model's own; "" where the writer took the description.
std::string refusal(const std::string& file, const std::string& from, const std::string& to) {
  const fs::path dir = support::temp_folder("mk_formula_row");
  const fs::path src = MK_SOURCE_DIR;
  const fs::path bin = MK_BIN_DIR;
  std::string code = support::read_file(src / "models/tessarex" / file);
  const size_t at = code.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return "";
  code.replace(at, from.size(), to);
  std::ofstream(dir / "changed.cpp") << code;
  const std::string cxx = std::string(MK_CXX) + " " + MK_CXX_FLAGS + " -std=c++20 -I" +
                          q(bin / "../gen") + " -I" + q(src) + " " + MK_CXX_INCLUDES;
  const std::string libs = std::string(MK_LIB_AXWRITE) + " " + MK_LIB_PARVOSE8 + " " +
                           MK_LIB_TESSAREX + " " + MK_LIB_AXDESC + " " + MK_LIB_MODELLIB + " " +
                           MK_LIBS;
  hatest::Outcome r =
      hatest::shell("cd " + q(dir) + " && " + cxx + " -c changed.cpp -o k.o && " + cxx + " " +
                    q(src / "tools/axwrite/main.cpp") + " k.o " + libs + " -o axwrite 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  r = hatest::shell(q(dir / "axwrite") + " " + q(src / "tools/models/tessarex.txt") + " " +
                    q(dir / "tessarex") + " 2>&1");
  EXPECT_EQ(r.code == 0, r.out.empty()) << r.out;
  EXPECT_EQ(fs::exists(dir / "tessarex.axs"), r.code == 0);
  fs::remove_all(dir);
  return r.out;
}

// The line of the description that text begins on.
int line_of(const std::string& text) {
  const std::string desc =
      support::read_file(fs::path(MK_SOURCE_DIR) / "tools/models/tessarex.txt");
  const size_t d = desc.find(text);
  EXPECT_NE(d, std::string::npos) << text;
  return 1 + static_cast<int>(std::count(desc.begin(), desc.begin() + static_cast<long>(d), '\n'));
}

// What the writer says on a line of the description ("" nothing).
std::string said(const std::string& out, int line) {
  const std::string file = (fs::path(MK_SOURCE_DIR) / "tools/models/tessarex.txt").string();
  const size_t at = out.find(file + ":" + std::to_string(line) + ": ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

TEST(FormulaRow, ARowWhoseFormulaWritesAnotherCoefficientIsRefusedByTheBuild) {
  const std::string out =
      refusal("formulas_trade_disposition_kernels.cpp", "flow_copy(VALEXPREV_, 0, VALEXPORTS, 1)",
              "flow_copy(CIFDECFOB_, 0, VALEXPORTS, 1)");
  // Both faults at once, each on a line of its own: the coefficient
  // written once too often, with both its rows (the changed one and its
  // own), and the FORMULA line left without its row.
  const std::string twice = said(out, line_of("coefficient real CIFDECFOB_("));
  EXPECT_NE(twice.find("formulas of \"CIFDECFOB_\", more than"), std::string::npos) << out;
  const std::string list =
      "models/tessarex/formulas_trade_disposition_kernels.cpp, singles() entry ";
  const size_t first = twice.find(list);
  EXPECT_NE(first, std::string::npos) << out;
  EXPECT_NE(twice.find(list, first + 1), std::string::npos) << out;
  EXPECT_NE(
      said(out, line_of("\nformula VALEXPREV_\n") + 1).find("where the model code has no formula"),
      std::string::npos)
      << out;
}

// An index taken through the wrong subset is refused by the build in every
// group, the chains being those of the formulas themselves: in the trade
// and disposition group's formulas, in the rates' (whose formulas are made
// from the rate table) and in a base copy of the structure group left
// without its subset.
TEST(FormulaRow, AnIndexThroughTheWrongSubsetIsRefusedByTheBuild) {
  std::string out = refusal("formulas_trade_disposition_kernels.cpp",
                            "E(DOMSALESDISP, V(1, subset::TRAD_COMM_in_COMM_ROWS), K(5), V(0))",
                            "E(DOMSALESDISP, V(1, subset::TRAD_COMM_in_OUTP_COMM), K(5), V(0))");
  EXPECT_NE(out.find("takes an element of \"TRAD_COMM\" as one of \"COMM_ROWS\", but the "
                     "description's subsets lead to \"OUTP_COMM\""),
            std::string::npos)
      << out;
  out = refusal("formulas_rates.cpp", "kRateSubset = subset::ENDW_COMM_in_DEMD_COMM",
                "kRateSubset = subset::TRAD_COMM_in_DEMD_COMM");
  EXPECT_NE(said(out, line_of("subset TRAD_COMM of DEMD_COMM"))
                .find("to an element of \"ENDW_COMM\", but it is a subset of \"TRAD_COMM\""),
            std::string::npos)
      << out;
  // A base copy taking the slot of a slice as the region itself.
  out = refusal("formulas_structure.cpp", ".subset = subset::SLICE_REG_in_REG}", ".subset = 0}");
  EXPECT_NE(out.find("takes an element of \"SLICE_REG\" as one of \"REG\", but the "
                     "description's subsets lead to \"SLICE_REG\""),
            std::string::npos)
      << out;
}

}  // namespace
