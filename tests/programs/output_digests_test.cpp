// Both programs keep the bytes of every output and coefficient-values file
// they write: on the small and the medium database, and on the small one
// with zeros of both signs and subnormals, with NaN as well, and with the
// largest values and the infinities too (makedb makes the same bytes every
// time). A run that stops at a fault of its arithmetic stops at the same formula
// and leaves the same files. Any change in the arithmetic, the order of the
// sums or the layout of the files shows here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

std::string digest(const fs::path& file, const std::string& folder) {
  return support::digest(file.string(), folder);
}

const char* kParvose8Commands =
    "log file = run.log;\n"
    "file BASEDATA = base.har;\n"
    "file SAMFILE = sam.har;\n"
    "CVL file = run;\n";

const std::string kTessarexCommands = runtest::kTessarexCommands;

struct Case {
  const char* program;
  const char* data;     // small, medium, or the small size with makedb's --zeros ...
  const char* stopped;  // the formula routine an arithmetic problem stops at ("": none)
  std::vector<std::pair<const char*, const char*>> files;  // file, digest
};

// The digest of a file a stopped run removed: it wrote nothing of its own
// to it (only its opening records), and nothing is left for the name.
const char* const kRemoved = "removed";

// The file a run left for the name: a run that stopped keeps each new
// file under its temporary name ("part-<process>-<n>-<name>") and leaves
// the name itself alone; "" when it left none.
fs::path left_for(const runtest::ProgramRun& run, const std::string& file, bool stopped) {
  if (!stopped) return run.at(file);
  EXPECT_FALSE(fs::exists(run.at(file))) << file;
  for (const auto& e : fs::directory_iterator(run.at("").parent_path())) {
    const std::string f = e.path().filename().string();
    if (f.rfind("part-", 0) == 0 && f.size() > file.size() &&
        f.compare(f.size() - file.size() - 1, file.size() + 1, "-" + file) == 0)
      return e.path();
  }
  return {};
}

// The database of a case, made in dir.

fs::path make_database(const std::string& data, const fs::path& dir) {
  if (data == "small" || data == "medium") return runtest::database(data, dir);
  const fs::path db = dir / (data + ".har");
  const hatest::Outcome made = hatest::shell("'" + std::string(MK_BIN_DIR) + "/makedb' small --" +
                                             data + " '" + db.string() + "'");
  EXPECT_EQ(made.code, 0) << made.out;
  return db;
}

TEST(OutputDigests, EveryFileKeepsItsBytes) {
  // A TESSAREX run stopped before it wrote to any output.
  const std::vector<std::pair<const char*, const char*>> kTessarexRemoved = {
      {"nat.har", kRemoved},    {"trade.har", kRemoved}, {"disp.har", kRemoved},
      {"struct.har", kRemoved}, {"run.dsp", kRemoved},   {"run.cvl", kRemoved}};
  const Case cases[] = {
      {"tessarex",
       "small",
       "",
       {{"nat.har", "45d03cf2168bb261 49439"},
        {"trade.har", "b892540d425660ed 38150"},
        {"disp.har", "52abffcd22ab9a35 57512"},
        {"struct.har", "584be67ad91efd87 140678"},
        {"run.dsp", "0060252372b70760 3401"},
        {"run.cvl", "d1989fd2dc68fed8 434849"}}},
      {"tessarex",
       "medium",
       "",
       {{"nat.har", "64f5b47b0976b956 104406"},
        {"trade.har", "d1db653473328d77 311418"},
        {"disp.har", "0b914aab21dd64f2 101668"},
        {"struct.har", "5c851a966393f62b 573872"},
        {"run.dsp", "64bc5371a9024424 10206"},
        {"run.cvl", "064ffd0cecbbeddd 2137790"}}},
      {"tessarex",
       "zeros",
       "S01118",
       {{"nat.har", "8c2ab1e00cf99675 49439"},
        {"trade.har", "6290df22791a463d 38150"},
        {"disp.har", "bb71f9342dcaff33 57512"},
        {"struct.har", "f2102cc0587f4d6d 134686"},
        {"run.dsp", "250c52d05844c1c7 3401"},
        {"run.cvl", kRemoved}}},
      {"tessarex", "nans", "S00454", kTessarexRemoved},
      {"tessarex", "specials", "S00023", kTessarexRemoved},
      {"parvose8",
       "zeros",
       "",
       {{"sam.har", "0ee1a8678b53dde9 160240"}, {"run.cvl", "5702fbbf8893be29 270702"}}},
      {"parvose8",
       "nans",
       "",
       {{"sam.har", "750d611aae74cf09 160240"}, {"run.cvl", "0e0a82347e06b161 270702"}}},
      {"parvose8", "specials", "S00041", {{"sam.har", kRemoved}, {"run.cvl", kRemoved}}},
  };
  for (const Case& c : cases) {
    const fs::path tmp = support::temp_folder("mk_digests");
    const std::string program = c.program;
    runtest::ProgramRun run(program, make_database(c.data, tmp));
    const hatest::Outcome r = run.go(program == "parvose8" ? kParvose8Commands : kTessarexCommands);
    const std::string where = program + " on " + c.data;
    if (*c.stopped == '\0') {
      EXPECT_EQ(r.code, 0) << where << r.out;
    } else {
      EXPECT_EQ(r.code, 1) << where;
      EXPECT_NE(r.out.find("(ERROR RETURN FROM ROUTINE: " + std::string(c.stopped) + ")"),
                std::string::npos)
          << where << r.out;
    }
    const std::string folder = run.at("").parent_path().string();
    for (const auto& [file, want] : c.files) {
      const fs::path left = left_for(run, file, *c.stopped != '\0');
      if (std::string(want) == kRemoved) {
        EXPECT_TRUE(left.empty()) << where << " " << left;
        EXPECT_NE(r.out.find("(Removed empty file"), std::string::npos) << where << r.out;
      } else {
        EXPECT_EQ(left.empty() ? "" : digest(left, folder), want) << where << " " << file;
      }
    }
    fs::remove_all(tmp);
  }
}

}  // namespace
