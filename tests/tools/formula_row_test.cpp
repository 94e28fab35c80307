// A row of a model's formulas says what it writes once, by its formula: a
// row of TESSAREX's trade and disposition routines whose formula writes
// another coefficient than the FORMULA line it stands for (a copy into
// CIFDECFOB_ where the line is VALEXPREV_'s) is refused by the build, where
// the auxiliary-file writer built with that code binds it to the
// description, naming the coefficient's line with the code's rows of it and
// the FORMULA line left without its row, both at once.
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

TEST(FormulaRow, ARowWhoseFormulaWritesAnotherCoefficientIsRefusedByTheBuild) {
  const fs::path dir = support::temp_folder("mk_formula_row");
  const fs::path src = MK_SOURCE_DIR;
  const fs::path bin = MK_BIN_DIR;
  const std::string row = "flow_copy(VALEXPREV_, 0, VALEXPORTS, 1)";
  std::string code =
      support::read_file(src / "models/tessarex/formulas_trade_disposition_kernels.cpp");
  const size_t at = code.find(row);
  ASSERT_NE(at, std::string::npos) << row;
  code.replace(at, row.size(), "flow_copy(CIFDECFOB_, 0, VALEXPORTS, 1)");
  std::ofstream(dir / "kernels.cpp") << code;
  // The changed file compiled as the build compiles the model, and the
  // writer linked with it in place of the model's own.
  const std::string cxx = std::string(MK_CXX) + " " + MK_CXX_FLAGS + " -std=c++20 -I" +
                          q(bin / "../gen") + " -I" + q(src) + " " + MK_CXX_INCLUDES;
  const std::string libs = std::string(MK_LIB_AXWRITE) + " " + MK_LIB_PARVOSE8 + " " +
                           MK_LIB_TESSAREX + " " + MK_LIB_AXDESC + " " + MK_LIB_MODELLIB + " " +
                           MK_LIBS;
  hatest::Outcome r =
      hatest::shell("cd " + q(dir) + " && " + cxx + " -c kernels.cpp -o k.o && " + cxx + " " +
                    q(src / "tools/axwrite/main.cpp") + " k.o " + libs + " -o axwrite 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string desc = support::read_file(src / "tools/models/tessarex.txt");
  const auto line_of = [&desc](const std::string& text) {
    const size_t d = desc.find(text);
    EXPECT_NE(d, std::string::npos) << text;
    return 1 +
           static_cast<int>(std::count(desc.begin(), desc.begin() + static_cast<long>(d), '\n'));
  };
  r = hatest::shell(q(dir / "axwrite") + " " + q(src / "tools/models/tessarex.txt") + " " +
                    q(dir / "tessarex") + " 2>&1");
  EXPECT_NE(r.code, 0) << r.out;
  // Both faults at once, each on a line of its own: the coefficient
  // written once too often, with both its rows (the changed one and its
  // own), and the FORMULA line left without its row.
  const std::string file = (src / "tools/models/tessarex.txt").string();
  const auto said = [&r, &file](int line) {
    const size_t at = r.out.find(file + ":" + std::to_string(line) + ": ");
    return at == std::string::npos ? std::string() : r.out.substr(at, r.out.find('\n', at) - at);
  };
  const std::string twice = said(line_of("coefficient real CIFDECFOB_("));
  EXPECT_NE(twice.find("formulas of \"CIFDECFOB_\", more than"), std::string::npos) << r.out;
  const std::string list =
      "models/tessarex/formulas_trade_disposition_kernels.cpp, singles() entry ";
  const size_t first = twice.find(list);
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(twice.find(list, first + 1), std::string::npos) << r.out;
  EXPECT_NE(said(line_of("\nformula VALEXPREV_\n") + 1).find("where the model code has no formula"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir / "tessarex.axs"));
  fs::remove_all(dir);
}

}  // namespace
