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
