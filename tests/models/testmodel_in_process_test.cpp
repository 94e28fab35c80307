// The tests' small model run in-process, on a machine that gives less than
// it needs: a disk that fills up while an output file is written (the run
// ends with an error naming the file, which is kept with a notice, and
// never says it completed), a Command-file folder where no scratch file can
// be made, too little memory for the coefficients.
#include <unistd.h>

#include <cfenv>

#include "frame/kvbas1.hpp"
#include "models/testmodel2/model.hpp"
#include "startup/start_up.hpp"
#include "tests/core/disk_faults.hpp"
#include "tests/models/testmodel_fixture.hpp"
#include "tests/program/program_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;

using tm2test::kCommandFile;

class InProcess : public ModelRun {
 protected:
  struct Outcome {
    int code = -1;
    std::string out;
    int full = 0;      // writes refused
    int refused = 0;   // files not created
    std::string temp;  // the temporary name the target was kept under
  };
  int64_t memory = 0;  // bytes the coefficients may take (0: the machine's)
  // Runs the model here, the files whose names end in target limited to
  // limit bytes.
  Outcome go(const std::string& target, int64_t limit, const std::string& extra = "",
             const std::string& cmf = "run.cmf", const std::string& unwritable = "") {
    write(cmf, std::string(kCommandFile) + extra);
    progtest::CmfRun p("testmodel2", cmf, path("bin/testmodel2"));
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Outcome r;
    {
      faults::Disk disk(p.run, target);
      disk.limit = limit;
      disk.unwritable = unwritable;
      p.run.mod<kv::SSALCK>().limit = memory;
      r.code = p.go(kv::testmodel2::model_program());
      r.full = disk.full;
      r.refused = disk.refused;
      r.temp = kv::fl_staged_temp(p.run, path(target));
    }
    std::filesystem::current_path(back);
    r.out = p.out.str();
    return r;
  }
};

// Each case: the file on the full disk, the room it has (from the end of
// the complete file when negative), extra statements of the Command file.
struct Case {
  const char* file;
  int64_t room;
  const char* extra;
};

TEST_F(InProcess, AFullDiskNamesTheFileWhichIsKeptWithANotice) {
  data(BaseData{});
  const Case cases[] = {
      {"out.har", 100, ""},  // its creation information, at start-up
      {"out.har", -1, ""},   // closed when the text file is opened after it
      {"proj.txt", -1, ""},  // the last file written, closed after the passes
      {"run.cvl", -1, ""},   // closed by its writer
      {"run.dis", -1, ""},   // closed with the run files
      {"xo.har", -1, "xfile (new) XO \"xo.har\";\nxtransfer unread from file BASE to file XO;\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.file) + " with room " + std::to_string(k.room));
    int64_t room = k.room;
    if (room < 0) {
      const Outcome good = go("none", -1, k.extra);
      ASSERT_EQ(good.code, 0) << good.out;
      room += static_cast<int64_t>(std::filesystem::file_size(dir / k.file));
    }
    const Outcome r = go(k.file, room, k.extra);
    EXPECT_EQ(r.code, 1);
    EXPECT_GT(r.full, 0);
    const std::string name = path(k.file);
    EXPECT_TRUE(has(r.out, "No space left on device")) << r.out;
    // The report names the file that failed, under its temporary name, and
    // the name it was to take; the notice gives the temporary name again,
    // and the name itself is left alone.
    ASSERT_FALSE(r.temp.empty());
    EXPECT_TRUE(has(r.out, "      (The file is '" + r.temp +
                               "'.)\n       (It was to take the name '" + name + "'.)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Retained (possibly incomplete) file\n  '" + r.temp + "'.)\n")) << r.out;
    // The close-down says nothing of an empty unit, and the real error is
    // the last one reported.
    EXPECT_FALSE(has(r.out, "INQUIRE ERROR")) << r.out;
    EXPECT_FALSE(has(r.out, "KVFLATUN")) << r.out;
    EXPECT_EQ(r.out.rfind("   (E-"), r.out.find("   (E-Error closing unit)")) << r.out;
    EXPECT_TRUE(has(r.out, " (The program terminated with an error.)")) << r.out;
    EXPECT_FALSE(has(r.out, "completed without error")) << r.out;
    // What fitted is kept.
    ASSERT_TRUE(std::filesystem::exists(r.temp));
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(r.temp)), room);
    std::filesystem::remove(r.temp);
  }
}

// The scratch files go beside the Command file; where they cannot be made
// there, to the temporary folder, and the run goes on.
TEST_F(InProcess, ScratchFilesTheCommandFilesFolderRefusesGoToTheTemporaryFolder) {
  data(BaseData{});
  std::filesystem::create_directory(dir / "ro");
  std::filesystem::create_directory(dir / "tmp");
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string saved = tmpdir ? tmpdir : "";
  setenv("TMPDIR", path("tmp").c_str(), 1);
  const Outcome r = go("none", -1, "xdisplay TOT ;\n", "ro/run.cmf", "ro/");
  if (tmpdir) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_GE(r.refused, 3);  // the EL2, EXS and INF files
  EXPECT_FALSE(has(r.out, "UNABLE TO OPEN")) << r.out;
  // Nothing is left behind in either folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
  std::vector<std::string> in_ro;
  for (const auto& e : std::filesystem::directory_iterator(dir / "ro"))
    in_ro.push_back(e.path().filename().string());
  EXPECT_EQ(in_ro, std::vector<std::string>{"run.cmf"});
}

TEST_F(InProcess, CoefficientsThatDoNotFitTheMemoryAreRefused) {
  data(BaseData{});
  memory = 100;
  const Outcome r = go("none", -1);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out,
                  "  %% With these set sizes the coefficients of this model need more than "
                  "0.00 MB,\n     the memory this run may use.\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, " coefficient array has been made.)\n")) << r.out;
  EXPECT_TRUE(has(r.out, "   (ERROR RETURN FROM ROUTINE: SSAL1C    )\n")) << r.out;
  EXPECT_TRUE(has(r.out, "   (E-Insufficient memory)\n")) << r.out;
  EXPECT_FALSE(has(r.out, "Beginning the reads")) << r.out;
  memory = 1 << 20;
  EXPECT_EQ(go("none", -1).code, 0);
}

}  // namespace
