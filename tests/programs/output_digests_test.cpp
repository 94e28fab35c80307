// Both programs keep the bytes of every output and coefficient-values file
// they write: on the small and the medium database, and on the small one
// with zeros of both signs and subnormals, with NaN as well, and with the
// largest values and the infinities too, and on the small one whose slice
// regions are the regions from the second on (makedb makes the same bytes
// every time). A run that stops at a fault of its arithmetic stops at the
// same formula and leaves the same files. Any change in the arithmetic, the order of the
// sums or the layout of the files shows here. On the last database no
// subset the file holds puts an element at its own place in the bigger set,
// so that an index taken through the wrong subset, or through none, moves
// an output.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/hafile/ha_contents.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/pins.hpp"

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
  const char* data;  // small, medium, or the small size with makedb's --zeros, --late-slices ...
  bool stops;        // an arithmetic problem stops the run at a formula routine
};

// The digests of the files, pinned under "PROGRAM DATA FILE", and the
// formula routine a stopped run stops at, under "PROGRAM DATA stopped at".
const char* const kPins = "output_digests.txt";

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

// The subsets the file holds, the smaller set before the bigger.
const char* const kFileSubsets[][2] = {{"SSLC", "SREG"}, {"SMRG", "STRD"}, {"SKEN", "SEDW"}};

TEST(OutputDigests, OnTheLateSlicesNoSubsetOfTheFileKeepsItsPlaces) {
  const fs::path tmp = support::temp_folder("mk_digests");
  hatest::Db db;
  hatest::read_db(make_database("late-slices", tmp), db);
  for (const auto& [small, big] : kFileSubsets) {
    const std::vector<std::string>& s = db.sets.at(small);
    const std::vector<std::string>& b = db.sets.at(big);
    ASSERT_FALSE(s.empty()) << small;
    for (size_t i = 0; i < s.size(); ++i)
      EXPECT_TRUE(i >= b.size() || s[i] != b[i]) << small << " " << s[i] << " in " << big;
  }
  fs::remove_all(tmp);
}

TEST(OutputDigests, EveryFileKeepsItsBytes) {
  const Case cases[] = {
      {"tessarex", "small", false},       {"tessarex", "medium", false},
      {"tessarex", "zeros", true},        {"tessarex", "nans", true},
      {"tessarex", "specials", true},     {"parvose8", "zeros", false},
      {"parvose8", "nans", false},        {"parvose8", "specials", true},
      {"tessarex", "late-slices", false}, {"parvose8", "late-slices", false},
  };
  const std::vector<std::string> kParvose8Outputs = {"sam.har", "run.cvl"};
  const std::vector<std::string> kTessarexAll(std::begin(runtest::kTessarexOutputs),
                                              std::end(runtest::kTessarexOutputs));
  for (const Case& c : cases) {
    const fs::path tmp = support::temp_folder("mk_digests");
    const std::string program = c.program;
    runtest::ProgramRun run(program, make_database(c.data, tmp));
    const hatest::Outcome r = run.go(program == "parvose8" ? kParvose8Commands : kTessarexCommands);
    const std::string where = program + " " + c.data;
    if (!c.stops) {
      EXPECT_EQ(r.code, 0) << where << r.out;
    } else {
      EXPECT_EQ(r.code, 1) << where;
      std::smatch at;
      const std::string got =
          std::regex_search(r.out, at, std::regex(R"(\(ERROR RETURN FROM ROUTINE: (S[0-9]+)\))"))
              ? at[1].str()
              : "none";
      EXPECT_EQ(got, support::pinned(kPins, where + " stopped at", got)) << r.out;
    }
    const std::string folder = run.at("").parent_path().string();
    for (const std::string& file : program == "parvose8" ? kParvose8Outputs : kTessarexAll) {
      const fs::path left = left_for(run, file, c.stops);
      const std::string got = left.empty() ? kRemoved : digest(left, folder);
      EXPECT_EQ(got, support::pinned(kPins, where + " " + file, got)) << where << " " << file;
      if (got == kRemoved) {
        EXPECT_NE(r.out.find("(Removed empty file"), std::string::npos) << where << r.out;
      }
    }
    fs::remove_all(tmp);
  }
}

}  // namespace
