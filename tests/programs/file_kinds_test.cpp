// A text file of the extra statements given the name of one of a program's
// new header-array data files: the run is refused as it starts, before any
// file is opened, naming both logical names and both kinds, and leaves the
// folder as it was, empty or holding earlier files of those names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

// The program's sample Command file on the run's copy of the database.
std::string sample(const std::string& program) {
  std::string cmf =
      support::read_file(std::string(MK_SOURCE_DIR) + "/tools/sample/" + program + ".cmf");
  const size_t at = cmf.find("file BASEDATA = ");
  cmf.replace(at, cmf.find('\n', at) - at, "file BASEDATA = base.har;");
  return cmf;
}

TEST(FileKinds, ATextFileNamedLikeANewDataFileIsRefusedAsTheRunStarts) {
  const fs::path small = runtest::database("small", "");
  struct Case {
    const char* program;
    const char* lname;  // the new data file's logical name
    const char* name;   // its name in the sample
  } cases[] = {
      {"parvose8", "SAMFILE", "sam.har"},      {"tessarex", "NATACCOUNTS", "nat.har"},
      {"tessarex", "TRADEFLOWS", "trade.har"}, {"tessarex", "DISPOSITION", "disp.har"},
      {"tessarex", "STRUCTURE", "struct.har"},
  };
  for (const Case& c : cases) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.program) + " " + c.lname + (earlier ? " over earlier files" : ""));
      runtest::ProgramRun run(c.program, small);
      const std::string outputs[] = {c.name, std::string(c.program) + ".cvl"};
      if (earlier)
        for (const std::string& f : outputs) {
          std::ofstream out(run.at(f), std::ios::binary);
          out << "earlier " << f;
        }
      const hatest::Outcome o =
          run.go(sample(c.program) + "xfile (new,text) c ;\nfile c = " + c.name +
                 " ;\nxwrite (set) REG to file c ;\n");
      EXPECT_EQ(o.code, 1) << o.out;
      EXPECT_NE(o.out.find(std::string("%% The same name has been given for files with\n") +
                           "   logical names '" + c.lname + "' and 'c'.\n" +
                           "  You must change one of these since one is\n" +
                           "   a Header Array file and the other a text file.\n"),
                std::string::npos)
          << o.out;
      EXPECT_NE(o.out.find("(E-File name conflict)"), std::string::npos) << o.out;
      EXPECT_EQ(o.out.find("given one name"), std::string::npos) << o.out;
      EXPECT_EQ(o.out.find("Beginning the preliminary pass"), std::string::npos) << o.out;
      for (const std::string& f : outputs) {
        if (earlier)
          EXPECT_EQ(support::read_file(run.at(f)), "earlier " + f);
        else
          EXPECT_FALSE(fs::exists(run.at(f))) << f;
      }
      for (const auto& e : fs::directory_iterator(run.at("")))
        EXPECT_FALSE(e.path().filename().string().starts_with("part-")) << e.path();
    }
  }
}

}  // namespace
