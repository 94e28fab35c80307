// The header of a model's numbers, written from its description: the names
// of every set, subset and coefficient, the rows the model code takes its
// shapes, formula statements, routine ranges and families' slices from, and
// the refusals of names the code cannot carry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"
#include "tools/axwrite/model_desc.hpp"
#include "tools/axwrite/model_header.hpp"

namespace {

namespace fs = std::filesystem;

using kv::axw::DescError;
using kv::axw::ModelDesc;

std::string tiny() {
  return "model tiny\n"                                 // 1
         "stamp \"tiny 1\"\n"                           // 2
         "file IN old\n"                                // 3: statement 1
         "routine M00001\n"                             // 4
         "set REG elements north south\n"               // 5: 2
         "set COM read IN header \"COM\" maxsize 5\n"   // 6: 3
         "set TOT elements total\n"                     // 7: 4
         "set ROWS union REG TOT disjoint\n"            // 8: 5
         "subset REG of ROWS\n"                         // 9: 6
         "subset TOT of ROWS\n"                         // 10: 7
         "set PAIRS product REG TOT\n"                  // 11: 8
         "coefficient real V(COM,ROWS)\n"               // 12: 9
         "read V(COM,REG) from IN header \"V\"\n"       // 13: 10
         "routine M00002\n"                             // 14
         "zerodivide default 0\n"                       // 15: 11
         "formula V\n"                                  // 16: 12
         "coefficient real W(COM)\n"                    // 17: 13
         "formula W\n"                                  // 18: 14
         "coefficient real T(COM)\n"                    // 19: 15
         "family S table V work T over COM slices 3\n"  // 20: 16-18
         "formula family S 1-2\n"                       // 21: 19-22
         "formula S03\n";                               // 22: 23
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(ModelHeader, NamesEveryNumberAndTheRowsTheCodeTakes) {
  ModelDesc d;
  DescError e;
  ASSERT_TRUE(kv::axw::parse(tiny(), d, e)) << e.text();
  std::string h;
  ASSERT_TRUE(kv::axw::model_header(d, "tiny.txt", h, e)) << e.text();
  EXPECT_TRUE(has(h, "Generated from the model description tiny.txt")) << h;
  EXPECT_TRUE(has(h, "namespace kv::tiny {"));
  for (const char* line :
       {"inline constexpr int REG = 1;", "inline constexpr int PAIRS = 5;",
        "inline constexpr int REG_in_ROWS = 1;", "inline constexpr int TOT_in_ROWS = 2;",
        "inline constexpr int V = 1;", "inline constexpr int W = 2;",
        "inline constexpr int kNumStatements = 23;", "inline constexpr int kNumFormulas = 7;",
        // Coefficient rows: sets by name, the description line.
        "{\"V\", 'r', 2, {set::COM, set::ROWS}, 12},",
        // Sets: the fixed sizes of names, a union and a product of fixed
        // names; none for names read; the subsets after the union's SET.
        "{\"REG\", 2, 2, 0, 0, 5},", "{\"COM\", 0, 3, 0, 0, 6},", "{\"ROWS\", 3, 5, 1, 2, 8},",
        "{\"PAIRS\", 2, 8, 0, 0, 11},",
        // Formulas in routine order: their statements, lines and the
        // zero-divide settings in force (the line of each).
        "{12, coef::V, 16, {true, 0.000000000e+00f, 15}, {false, 0.0f, 0}},",
        "{14, coef::W, 18, {true, 0.000000000e+00f, 15}, {false, 0.0f, 0}},",
        // Routines: their statement ranges.
        "{\"M00001\", 2, 10, 4},", "{\"M00002\", 11, 23, 14},",
        // Statements: the formula's routine in place of its coefficient.
        "{'z', 0, 15},", "{'F', 2, 18},",
        // Families: table, work array, set, slices; each slice's
        // coefficient, the routine of the work array's FORMULA just before
        // the slice's (none for S03) and that of the slice's FORMULA.
        "namespace family {\ninline constexpr int S = 1;", "{\"S\", coef::V, coef::T, set::COM, 3,",
        "{coef::S01, 3, 4}", "{coef::S02, 5, 6}", "{coef::S03, 0, 7}",
        "constexpr int formula_routine(int c, int k)"})
    EXPECT_TRUE(has(h, line)) << line << "\n" << h;
}

// Each formula takes the zero-divide settings of the last zerodivide lines
// above it, the value as the 4-byte real it divides in; a value that is no
// 4-byte real is refused at its line.
TEST(ModelHeader, EachFormulaHasTheZeroDivideSettingsAboveIt) {
  const std::string head =
      "model tiny\nstamp \"tiny 1\"\nroutine M00001\nset REG elements a b\n"
      "coefficient real V(REG)\n";
  ModelDesc d;
  DescError e;
  ASSERT_TRUE(kv::axw::parse(head + "formula V\n"                     // line 6
                                    "zerodivide default 0.1\n"        // 7
                                    "zerodivide nonzero default 2\n"  // 8
                                    "formula V\n"                     // 9
                                    "zerodivide off\n"                // 10
                                    "formula V\n",                    // 11
                             d, e))
      << e.text();
  std::string h;
  ASSERT_TRUE(kv::axw::model_header(d, "tiny.txt", h, e)) << e.text();
  for (const char* line : {"{3, coef::V, 6, {false, 0.0f, 0}, {false, 0.0f, 0}},",
                           "{6, coef::V, 9, {true, 1.000000015e-01f, 7}, "
                           "{true, 2.000000000e+00f, 8}},",
                           "{8, coef::V, 11, {false, 0.0f, 10}, {true, 2.000000000e+00f, 8}},"})
    EXPECT_TRUE(has(h, line)) << line << "\n" << h;
  for (const char* v : {"1e39", "nan", "inf", "0x1p3", "-"}) {
    ModelDesc bad;
    EXPECT_FALSE(kv::axw::parse(head + "zerodivide nonzero default " + v + "\nformula V\n", bad, e))
        << v;
    EXPECT_EQ(e.line, 6) << v << ": " << e.text();
    EXPECT_TRUE(has(e.message, v)) << e.text();
  }
}

TEST(ModelHeader, RefusesNamesTheCodeCannotCarryAtTheirLine) {
  struct Case {
    const char* body;
    int line;
    const char* words;
  };
  const Case cases[] = {
      {"coefficient real int\n", 4, "\"int\" cannot be a name of the model code"},
      {"set X elements x\nset Y_in_Z elements x\nset X_in_Y elements x\nset Z elements x\n"
       "subset X of Y_in_Z\nsubset X_in_Y of Z\n",
       9, "also that of line 8"},
  };
  for (const Case& c : cases) {
    ModelDesc d;
    DescError e;
    ASSERT_TRUE(
        kv::axw::parse(std::string("model m\nstamp \"s\"\n") + "file IN old\n" + c.body, d, e))
        << e.text();
    std::string h;
    EXPECT_FALSE(kv::axw::model_header(d, "m.txt", h, e)) << c.body;
    EXPECT_EQ(e.line, c.line) << c.body << " -> " << e.text();
    EXPECT_TRUE(has(e.message, c.words)) << e.message;
  }
  // A routine line opens a routine that has statements.
  for (const char* body : {"routine M1\nroutine M2\nset A elements x\n",
                           "routine M1\nset A elements x\nroutine M1\nset B elements x\n",
                           "set A elements x\nroutine M1\n"}) {
    ModelDesc d;
    DescError e;
    EXPECT_FALSE(kv::axw::parse(std::string("model m\nstamp \"s\"\n") + body, d, e)) << body;
    EXPECT_GT(e.line, 2) << body;
  }
}

// The program leaves a header it would not change untouched, and one it
// cannot make as it was.
TEST(AxheaderProgram, WritesOnlyAChangedHeaderAndKeepsItOnARefusal) {
  const fs::path dir = support::temp_folder("mk_axheader");
  const fs::path desc = dir / "tiny.txt";
  const fs::path header = dir / "tiny_description.hpp";
  std::ofstream(desc) << tiny();
  const std::string run = "'" + std::string(MK_BIN_DIR) + "/axheader' '" + desc.string() + "' '" +
                          header.string() + "'";
  ASSERT_EQ(hatest::shell(run).code, 0);
  const auto first = fs::last_write_time(header);
  fs::last_write_time(header, first - std::chrono::hours(1));
  ASSERT_EQ(hatest::shell(run).code, 0);
  EXPECT_EQ(fs::last_write_time(header), first - std::chrono::hours(1));
  const std::string was = support::read_file(header);
  std::ofstream(desc) << tiny() << "formula NOPE\n";
  const hatest::Outcome r = hatest::shell(run);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out, "tiny.txt:23: unknown coefficient \"NOPE\"")) << r.out;
  EXPECT_EQ(support::read_file(header), was);
  EXPECT_FALSE(fs::exists(dir / "tiny_description.hpp.new"));
  fs::remove_all(dir);
}

}  // namespace
