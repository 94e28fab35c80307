// Runs of a built program on a database, each in a folder of its own, and
// the databases of the sizes the generator makes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"

namespace runtest {

namespace fs = std::filesystem;

using support::bits;

// The place of x in v; -1 when it is not there.
inline int index_of(const std::vector<std::string>& v, const std::string& x) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == x) return static_cast<int>(i);
  return -1;
}

// One run of a program on a database, copied into the run's folder as
// base.har; the Command file is run.cmf there.
class ProgramRun {
 public:
  ProgramRun(const std::string& program, const fs::path& database)
      : program_(std::string(MK_BIN_DIR) + "/" + program), folder_("mk_" + program) {
    fs::copy_file(database, at("base.har"));
  }
  // Runs the program (or another copy of it) with the Command file cmf.
  hatest::Outcome go(const std::string& cmf, const std::string& program = "") {
    folder_.write("run.cmf", cmf);
    return hatest::shell("cd '" + folder_.dir().string() + "' && timeout 300 '" +
                         (program.empty() ? program_ : program) + "' -cmf run.cmf </dev/null");
  }
  fs::path at(const std::string& f) const { return folder_.at(f); }

 private:
  std::string program_;
  support::Folder folder_;
};

// The database of a size: the build's small one, or one made in dir.
inline fs::path database(const std::string& size, const fs::path& dir) {
  if (size == "small") return fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  const fs::path db = dir / (size + ".har");
  const hatest::Outcome made =
      hatest::shell("'" + std::string(MK_BIN_DIR) + "/makedb' " + size + " '" + db.string() + "'");
  EXPECT_EQ(made.code, 0) << made.out;
  return db;
}

// The lines of a TESSAREX Command file naming its LOG, the database and the
// model's four table files in the run's folder.
inline const std::string kTessarexFiles =
    "log file = run.log;\n"
    "file BASEDATA = base.har;\n"
    "file NATACCOUNTS = nat.har;\n"
    "file TRADEFLOWS = trade.har;\n"
    "file DISPOSITION = disp.har;\n"
    "file STRUCTURE = struct.har;\n";
// The same with its Display file run.dsp and CVL file run.cvl.
inline const std::string kTessarexCommands =
    kTessarexFiles + "display file = run.dsp;\nCVL file = run;\n";
// The files a run of kTessarexCommands writes.
inline const char* const kTessarexOutputs[] = {"nat.har",    "trade.har", "disp.har",
                                               "struct.har", "run.dsp",   "run.cvl"};

// A TESSAREX Command file: the database and the model's output files in
// the run's folder, then an extra statement writing each table (name,
// header) to the file CHECK, "check.har".
template <size_t N>
inline std::string tessarex_check_commands(const char* const (&tables)[N][2]) {
  std::string c = kTessarexFiles + "xfile (new) CHECK \"check.har\";\n";
  for (const auto& t : tables)
    c += "xwrite " + std::string(t[0]) + " to file CHECK header \"" + t[1] + "\";\n";
  return c;
}

}  // namespace runtest
