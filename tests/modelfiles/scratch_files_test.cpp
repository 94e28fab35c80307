// Scratch files of a run: names of their own that never replace or write
// through an existing file, and deletion however the run ends; the work
// files of a simulation among them.
#include <unistd.h>

#include "modelfiles/run_files.hpp"
#include "modelfiles_fixture.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/run_file_flags.hpp"

using kv::RunFile;
using kv::Status;
using mftest::ModelFiles;

namespace {

class Scratch : public ModelFiles {
 protected:
  // A scratch file on unit under preferred; its name ("" when none made).
  std::string make(int unit, const std::string& preferred, const char* suffix) {
    kv::FixedStr<512> name;
    int opened = 0;
    Status st;
    kv::create_scratch_file(run, unit, preferred, suffix, kv::FlForm::Unformatted, name, opened,
                            st);
    EXPECT_FALSE(st.error()) << st.trim() << out.str();
    return opened ? std::string(name.trim()) : std::string();
  }
  // The files whose names end in one of the work files' suffixes.
  std::vector<std::string> work_files() {
    std::vector<std::string> v;
    for (const auto& n : folder()) {
      const std::string ext = std::filesystem::path(n).extension().string();
      for (const char* s : {".rdt", ".swk", ".pwk", ".cdk", ".iwk", ".smk", ".s1k", ".msk"})
        if (ext == s) v.push_back(n);
    }
    return v;
  }
  // The run object goes away, whatever way the run ended, in its folder.
  void end_run() {
    run.~Run();
    new (&run) kv::Run();
    run.out = &out;
    run.err = &err;
    run.in = &in;
  }
  // The run files of a simulating model from the Command file sim.cmf.
  void simulation(kv::RunFileModel& m, Status& st) {
    command_file("sim.cmf", {"method = euler ;", "steps = 2 ;"});
    m.PGDSIM = true;
    m.PAGEWIDTH = 80;
    aux_table();
    kv::QGONDF(run, "qg", m, mftest::kIdLine, st);
  }
  // What the simulation routines do with the condensation work file: made
  // under its planned name, written and closed to be read again later.
  void condensation_file(Status& st) {
    kv::QGMEMWF& w = run.mod<kv::QGMEMWF>();
    const std::string planned(w.CNDWKFIL.trim());
    int opened = 0;
    kv::create_scratch_file(run, 299, planned, ".cdk", kv::FlForm::Unformatted, w.CNDWKFIL, opened,
                            st);
    ASSERT_EQ(opened, 1) << out.str();
    ASSERT_EQ(kv::fl_close(run, 299), 0);
    w.ISCNDWKFIL = true;
  }
  // The simulation routines complete the Solution file.
  void solution_completed() {
    kv::fl_close(run, run.mod<kv::QGRUNF>().SLNUN);
    run.mod<kv::QGRFLG>()[RunFile::SolOpen] = false;
  }
};

}  // namespace

TEST_F(Scratch, NamesOfTheirOwnNeverReplacingOrWritingThroughAFile) {
  put_text("w.swk", "mine");
  ASSERT_EQ(::symlink("target", (dir + "/w.pwk").c_str()), 0);
  const std::string a = make(301, "w.swk", ".swk");
  const std::string b = make(302, "w.swk", ".swk");
  const std::string c = make(303, "w.pwk", ".pwk");
  const std::string d = make(304, "free.swk", ".swk");
  EXPECT_EQ(d, "free.swk");
  for (const std::string& n : {a, b, c}) {
    EXPECT_FALSE(n.empty());
    EXPECT_NE(n, "w.swk");
    EXPECT_NE(n, "w.pwk");
    EXPECT_TRUE(exists(n)) << n;
  }
  EXPECT_NE(a, b);
  EXPECT_EQ(read("w.swk"), "mine");
  EXPECT_FALSE(exists("target"));
  // Closed to be opened again, kept on purpose, or left open: only the
  // kept one outlives the run, and the user's files are as they were.
  ASSERT_EQ(kv::fl_close(run, 301), 0);
  kv::fl_keep_scratch(run, d);
  end_run();
  EXPECT_EQ(folder(), (std::vector<std::string>{"free.swk", "w.pwk", "w.swk"}));
  EXPECT_EQ(read("w.swk"), "mine");
}

// The work files of a simulation under the Solution root: a user's files
// of those names are left alone, and none of the run's is left after a
// run that ends normally, after an error, or without its closing.
TEST_F(Scratch, SimulationWorkFilesAreScratchFiles) {
  enum class End { Normal, Error, Abandoned };
  for (End end : {End::Normal, End::Error, End::Abandoned}) {
    SCOPED_TRACE(static_cast<int>(end));
    reset();
    const std::vector<std::string> mine = {"sim.cdk", "sim.pwk", "sim.rdt", "sim.swk"};
    for (const auto& n : mine) put_text(n, "mine " + n);
    kv::RunFileModel m;
    Status st;
    simulation(m, st);
    ASSERT_FALSE(st.error()) << st.trim() << out.str();
    EXPECT_EQ(run.mod<kv::QGMEMWF>().CNDWKFIL.trim(), "sim.cdk");
    condensation_file(st);
    ASSERT_FALSE(st.error()) << st.trim();
    const kv::QGRUNF& f = run.mod<kv::QGRUNF>();
    const std::vector<std::string> made = {
        std::string(f.RDTFILE.trim()), std::string(f.SWKFILE.trim()), std::string(f.PWKFILE.trim()),
        std::string(run.mod<kv::QGMEMWF>().CNDWKFIL.trim())};
    for (const auto& n : made) {
      EXPECT_TRUE(exists(n)) << n;
      EXPECT_EQ(std::find(mine.begin(), mine.end(), n), mine.end()) << n;
    }
    if (end != End::Abandoned) {
      solution_completed();
      if (end == End::Error) st.set("E-Failure in the simulation");
      kv::QGCMF(run, m, st);
      if (end == End::Normal) {
        EXPECT_FALSE(st.error()) << st.trim() << out.str();
      }
      EXPECT_EQ(work_files(), mine);
    }
    end_run();
    EXPECT_EQ(work_files(), mine);
    for (const auto& n : mine) EXPECT_EQ(read(n), "mine " + n);
  }
}
