// A statement inserted into a model's description: a copy of PARVOSE8's
// description with its first two FORMULA lines in the other order and a
// zero-divide setting above the first is built with the model's code as it
// is (the header of its numbers written from the copy, the code compiled
// against it, the auxiliary files written by the writer built with it) and
// run. Every statement after the new one has the next number, the formulas
// and routines follow (each row of the code is the FORMULA of the
// coefficient it writes, wherever that stands), and the run makes the same
// matrices as the model built from the description itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

using support::read_file;

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// The row the header gives the first formula routine: "statement, coef::NAME".
std::string first_formula(const std::string& header) {
  const std::string key = "kFormulas = {{\n    {";
  const size_t at = header.find(key);
  if (at == std::string::npos) return "";
  const size_t end = header.find(',', header.find(',', at + key.size()) + 1);
  return header.substr(at + key.size(), end - at - key.size());
}

TEST(DescriptionInsert, AStatementAboveAFormulaNeedsNoChangeOfTheCode) {
  const fs::path dir = support::temp_folder("mk_insert");
  const fs::path src = MK_SOURCE_DIR;
  const fs::path bin = MK_BIN_DIR;
  // The copy: the FORMULA of VIAM moved below that of VIPM (two statements
  // down), and a zero-divide setting just above the first FORMULA line.
  std::string desc = read_file(src / "tools/models/parvose8.txt");
  const size_t viam = desc.find("\nformula VIAM\n");
  ASSERT_NE(viam, std::string::npos);
  desc.erase(viam + 1, std::string("formula VIAM\n").size());
  const size_t vipm = desc.find("\nformula VIPM\n");
  ASSERT_NE(vipm, std::string::npos);
  desc.insert(vipm + std::string("\nformula VIPM\n").size(), "formula VIAM\n");
  const size_t f = desc.find("\nformula ");
  ASSERT_NE(f, std::string::npos);
  desc.insert(f + 1, "zerodivide off\n");
  fs::create_directories(dir / "gen/generated");
  std::ofstream(dir / "parvose8.txt") << desc;
  const fs::path header = dir / "gen/generated/parvose8_description.hpp";
  hatest::Outcome r =
      hatest::shell(q(bin / "axheader") + " " + q(dir / "parvose8.txt") + " " + q(header));
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string was =
      first_formula(read_file(bin / "../gen/generated/parvose8_description.hpp"));
  ASSERT_NE(was.find(", coef::VIAM"), std::string::npos) << was;
  EXPECT_EQ(first_formula(read_file(header)), std::to_string(std::stoi(was) + 2) + ", coef::VIPM");

  // The model's code, unchanged, compiled against the copy's header; the
  // program and the auxiliary-file writer linked with it.
  const std::string cxx = std::string(MK_CXX) + " " + MK_CXX_FLAGS + " -std=c++20 -I" +
                          q(dir / "gen") + " -I" + q(src) + " " + MK_CXX_INCLUDES;
  std::vector<fs::path> model, writer;
  for (const auto& e : fs::directory_iterator(src / "models/parvose8"))
    if (e.path().extension() == ".cpp" && e.path().filename() != "main.cpp")
      model.push_back(e.path());
  model.push_back(src / "models/model_stub.cpp");
  for (const char* t : {"aux_emit.cpp", "aux_image.cpp", "model_code.cpp"})
    writer.push_back(src / "tools/axwrite" / t);
  std::string script = "set -e\ncd " + q(dir) + "\npids=\"\"\n";
  std::string mobjs, wobjs;
  int n = 0;
  for (const auto* group : {&model, &writer})
    for (const fs::path& u : *group) {
      const std::string o = "u" + std::to_string(++n) + ".o";
      script += cxx + " -c " + q(u) + " -o " + o + " &\npids=\"$pids $!\"\n";
      (group == &model ? mobjs : wobjs) += " " + o;
    }
  const std::string libs =
      std::string(MK_LIB_TESSAREX) + " " + MK_LIB_AXDESC + " " + MK_LIB_MODELLIB + " " + MK_LIBS;
  script += "for p in $pids; do wait $p; done\n" + cxx + " " + q(src / "models/parvose8/main.cpp") +
            mobjs + " " + libs + " -o parvose8\n" + cxx + " " + q(src / "tools/axwrite/main.cpp") +
            mobjs + wobjs + " " + libs + " -o axwrite\n";
  std::ofstream(dir / "build.sh") << script;
  r = hatest::shell("bash " + q(dir / "build.sh"));
  ASSERT_EQ(r.code, 0) << r.out;
  r = hatest::shell(q(dir / "axwrite") + " " + q(dir / "parvose8.txt") + " " + q(dir / "parvose8"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(read_file(dir / "parvose8.axs"), read_file(bin / "parvose8.axs"));

  // Both programs on the small database: the same matrices.
  const std::string cmf =
      "log file = run.log;\nfile BASEDATA = base.har;\nfile SAMFILE = sam.har;\n";
  for (const fs::path& at : {dir / "new", dir / "old"}) {
    fs::create_directories(at);
    fs::copy_file(bin / "../data/small.har", at / "base.har");
    std::ofstream(at / "run.cmf") << cmf;
  }
  r = hatest::shell("cd " + q(dir / "new") + " && ../parvose8 -cmf run.cmf </dev/null");
  ASSERT_EQ(r.code, 0) << r.out;
  r = hatest::shell("cd " + q(dir / "old") + " && " + q(bin / "parvose8") +
                    " -cmf run.cmf </dev/null");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string a = support::masked_times(read_file(dir / "new/sam.har"));
  EXPECT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == support::masked_times(read_file(dir / "old/sam.har")));
  fs::remove_all(dir);
}

}  // namespace
