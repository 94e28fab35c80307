// What a run leaves on the disk, tried from outside as a user would: an
// output never replaces an input, whatever road names them (a Command file,
// the command line, the options screen, a typed answer; the same name,
// "./", a hard link or a symbolic link); an output takes its name only when
// the run completes it, so that a run ending early leaves an earlier run's
// files as they were.
#include <sys/stat.h>

#include <algorithm>
#include <regex>

#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;

const char* const kOutputs = "file OUT = out.har ;\nfile TXTOUT = proj.txt ;\n";

class FilesKept : public ModelRun {
 protected:
  // The bytes of each of the files.
  std::map<std::string, std::string> contents(const std::vector<std::string>& names) const {
    std::map<std::string, std::string> m;
    for (const std::string& n : names) m[n] = read(n);
    return m;
  }
  // The folder's files but the named ones.
  std::vector<std::string> others(const std::vector<std::string>& known) const {
    std::vector<std::string> v;
    for (const std::string& f : files())
      if (std::find(known.begin(), known.end(), f) == known.end()) v.push_back(f);
    return v;
  }
};

// Each road on which an output is named like an input (by the same name or
// through a link): the run ends with exit code 1 before the output could
// replace it, the message names both files, and the inputs keep every byte.
TEST_F(FilesKept, AnOutputNamedLikeAnInputIsRefusedOnEveryRoad) {
  struct Case {
    const char* what;
    std::string args;
    std::string cmf;   // run.cmf (when not blank)
    std::string sti;   // run.sti (when not blank)
    const char* said;  // a text of the refusal
  };
  const std::string base = "file BASE = base.har ;\nfile TXTIN = years.txt ;\n";
  const std::string outs = std::string(kOutputs) + "display file = run.dis ;\n";
  const char* const kCmfRefused = "is refused: it would replace";
  const char* const kInputRefused = "is not read: an output of this run,";
  const Case cases[] = {
      {"LOG statement, same name", "-cmf run.cmf", "log file = base.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, ./", "-cmf run.cmf", "log file = ./base.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, hard link", "-cmf run.cmf", "log file = hard.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement, symbolic link", "-cmf run.cmf", "log file = soft.har ;\n" + base + outs, "",
       kCmfRefused},
      {"LOG statement over the file named through a link", "-cmf run.cmf",
       "log file = base.har ;\nfile BASE = soft.har ;\nfile TXTIN = years.txt ;\n" + outs, "",
       kCmfRefused},
      {"-log", "-log base.har -cmf run.cmf", base + outs, "", kInputRefused},
      {"-log, symbolic link", "-log soft.har -cmf run.cmf", base + outs, "", kInputRefused},
      {"Display statement, hard link", "-cmf run.cmf",
       "log file = run.log ;\n" + base + kOutputs + "display file = hard.har ;\n", "",
       kInputRefused},
      {"CVL statement (base.cvl, a hard link)", "-cmf run.cmf",
       "log file = run.log ;\n" + base + outs + "CVL file = base ;\n", "", kInputRefused},
      {"new data file, hard link", "-cmf run.cmf",
       "log file = run.log ;\n" + base + "file OUT = hard.har ;\nfile TXTOUT = proj.txt ;\n", "",
       "which this run reads.)"},
      {"new text file over the text input", "-cmf run.cmf",
       "log file = run.log ;\n" + base + "file OUT = out.har ;\nfile TXTOUT = years.txt ;\n", "",
       "years.txt"},
      {"options screen: LOG", "-sti run.sti", "",
       "log\nb\nbase.har\n\nrun.dis\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"options screen: Report", "-sti run.sti", "",
       "rpt\nbase.har\n\nrun.dis\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"typed Display file", "-sti run.sti", "",
       "rpt\nrun.rpt\n\nbase.har\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
      {"typed Display file, symbolic link", "-sti run.sti", "",
       "rpt\nrun.rpt\n\nsoft.har\nbase.har\nyears.txt\nout.har\nproj.txt\n", kInputRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : files()) std::filesystem::remove(dir / f);
    data(BaseData{});
    std::filesystem::create_hard_link(dir / "base.har", dir / "hard.har");
    std::filesystem::create_symlink("base.har", dir / "soft.har");
    std::filesystem::create_hard_link(dir / "base.har", dir / "base.cvl");
    const auto before = contents({"base.har", "years.txt"});
    if (!c.cmf.empty()) write("run.cmf", c.cmf);
    if (!c.sti.empty()) write("run.sti", c.sti);
    const Result r = run_program(c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(contents({"base.har", "years.txt"}), before);
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    EXPECT_FALSE(has(r.out, "has been deleted.)")) << r.out;
    EXPECT_TRUE(has(r.out, "(The program terminated with an error.)")) << r.out;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft.har"));
  }
}

// A run that fails leaves the files of an earlier complete run as they
// were, its own new files under their temporary names with a notice; the
// next complete run's files take the names, and only then is the earlier
// file said to be deleted.
TEST_F(FilesKept, EarlierOutputsSurviveARunThatDoesNotCompleteThem) {
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis", "run.cvl"};
  const std::string cmf =
      "log file = run.log ;\nfile BASE = base.har ;\nfile TXTIN = years.txt ;\n" +
      std::string(kOutputs) + "display file = run.dis ;\nCVL file = run.cvl ;\n";
  data(BaseData{});
  write("run.cmf", cmf);
  Result r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(has(r.out, "has been deleted.)")) << r.out;
  const auto done = contents(outputs);

  // A division of zero by zero on pass 1, after every output was made.
  BaseData spoilt;
  for (int c = 0; c < 3; ++c) spoilt.val[static_cast<size_t>(c + 3)] = 0.0f;
  data(spoilt);
  r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(contents(outputs), done);
  const std::vector<std::string> left = others(
      {"base.har", "years.txt", "run.cmf", "run.log", "out.har", "proj.txt", "run.dis", "run.cvl"});
  EXPECT_EQ(left.size(), outputs.size()) << ::testing::PrintToString(left);
  const std::string o = std::regex_replace(r.out, std::regex("\n  '"), " '");
  for (const std::string& f : left) {
    EXPECT_EQ(f.rfind("part-", 0), 0u) << f;
    EXPECT_TRUE(has(o, "Retained (possibly incomplete) file '" + path(f) + "'.)")) << f << o;
  }
  // Only the LOG file, the record of the run, takes its name.
  for (const std::string& f : outputs) EXPECT_FALSE(has(o, f + "' has been deleted.)")) << f;
  EXPECT_TRUE(has(o, "run.log' has been deleted.)")) << o;
  EXPECT_TRUE(has(read("run.log"), "Division of zero by zero"));

  // Complete again: each output takes its name now, and says so.
  data(BaseData{});
  for (const std::string& f : left) std::filesystem::remove(dir / f);
  r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string d = std::regex_replace(r.out, std::regex("\n  '"), " '");
  for (const std::string& f : outputs)
    EXPECT_TRUE(has(d, "(Existing file '" + f + "' has been deleted.)") ||
                has(d, "(Existing file '" + path(f) + "' has been deleted.)"))
        << f << d;
  EXPECT_LT(d.find("has been deleted.)"), d.find("(The program has completed without error.)"));
  EXPECT_EQ(others({"base.har", "years.txt", "run.cmf", "run.log", "out.har", "proj.txt", "run.dis",
                    "run.cvl"}),
            std::vector<std::string>{});
}

}  // namespace
