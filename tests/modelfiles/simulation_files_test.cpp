// The branches only a model that updates its data or simulates reaches,
// driven with synthetic tables: updated and intermediate versions of the
// data files, the solution-method statements, the Equations and BCV files
// and the closing of temporary versions.
#include "modelfiles/run_files.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modelfiles_fixture.hpp"
#include "modules/model_tables.hpp"

using kv::Status;
using mftest::FileDef;
using mftest::ModelFiles;

namespace {

// The helpers share one numbering: twelve() declares and creates f1 to f12, and file_lines()
// writes the statements that name them, so the two must change together. The tests then call
// QGOADF or QGONDF and read the names and states back from the run's tables.
class Simulation : public ModelFiles {
 protected:
  // Twelve original header-array files f1..f12 on disk; those in updated
  // have their data updated.
  void twelve(const std::vector<int>& updated, int extra = 0) {
    std::vector<FileDef> defs;
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) {
      const std::string n = "f" + std::to_string(i);
      // The flag goes into the file's definition as 'y' or 'n': twelve({7, 12}) marks f7 and f12
      // with 'y' and the other ten with 'n'. The numbers are those of the logical files, counted
      // from 1.
      const bool up = std::find(updated.begin(), updated.end(), i) != updated.end();
      defs.push_back({n, "old", 'h', ' ', "", up ? 'y' : 'n'});
      ha_file(n + ".har");
    }
    files(defs, extra);
  }
  // Returned by value so that a test can append its own statements, such as those for updated
  // files, before command_file writes them all.
  std::vector<std::string> file_lines() {
    std::vector<std::string> v;
    for (int i = 1; i <= 12; ++i)
      v.push_back("file f" + std::to_string(i) + " = f" + std::to_string(i) + ".har ;");
    return v;
  }
  // Settings of a run that both updates data and simulates. A test may change a member before
  // passing the result on, as is done below with DOUD.
  kv::DataFileRun simulating() {
    kv::DataFileRun r;
    r.UPDATE = 1;
    r.DOUD = 1;
    r.PGDSIM = 1;
    r.NMSTSL = 2;
    r.MSTSL1 = 2;
    return r;
  }
};

}  // namespace

TEST_F(Simulation, IntermediateVersionsAreNamedFromTheUpdatedNames) {
  struct Case {
    int doud;
    std::string v7, v12;
  };
  // With DOUD set, the stem of the updated name is used: upd.har gives upd.ud3 to upd.ud9. With
  // DOUD zero the stem is made from the file number instead, which takes the place of the last X's
  // and keeps five characters: KVXX7 for 7, KVX12 for 12.
  const std::vector<Case> cases = {{1, "upd", "up12"}, {0, "KVXX7", "KVX12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v7);
    // The first case leaves upd.har behind and the second expects it to be absent, so the folder
    // has to start afresh for each.
    reset();
    twelve({7, 12});
    auto lines = file_lines();
    lines.push_back("updated file f7 = upd.har ;");
    lines.push_back("updated file f12 = up12.har ;");
    command_file("study.cmf", lines);
    kv::DataFileRun r = simulating();
    r.DOUD = c.doud;
    Status st;
    kv::QGOADF(run, r, mftest::kIdLine, st);
    ASSERT_TRUE(st.blank()) << st.trim() << out.str();
    // The names are planned in the table for both updated files, although no such file exists yet:
    // the state 'n' stands beside a name that is already filled in.
    for (int v = 3; v <= 9; ++v) {
      EXPECT_EQ(afn(7, v), c.v7 + ".ud" + std::to_string(v));
      EXPECT_EQ(afn(12, v), c.v12 + ".ud" + std::to_string(v));
      EXPECT_EQ(tab().AFS(7, v), 'n');
    }
    // Read but not updated: its alternating versions are the file itself.
    EXPECT_EQ(afn(3, 8), "f3.har");
    EXPECT_EQ(afn(3, 9), "f3.har");
    // Versions 3 to 7 are not planned in this way for a file that is only read, as version 3
    // shows.
    EXPECT_EQ(afn(3, 3), "");
    // The updated versions exist (empty); no temporary version is left.
    EXPECT_EQ(exists("upd.har"), c.doud != 0);
    for (const auto& n : folder()) EXPECT_EQ(n.find(".ud"), std::string::npos) << n;
  }
}

TEST_F(Simulation, UpdatedFileStatements) {
  struct Case {
    std::vector<std::string> lines;
    std::string status;
    std::string message;
  };
  // An empty status means the statements are accepted, perhaps with a message: f1 is not updated,
  // so its statement is only reported and u1.har is not made. The second case repeats f7 as F7,
  // which counts as the same logical file. The fourth leaves out the statement for f7, the one
  // file marked as updated.
  const std::vector<Case> cases = {
      {{"updated file f1 = u1.har ;", "updated file f7 = u7.har ;"},
       "",
       "Nothing read from logical file 'f1' is"},
      {{"updated file f7 = u7.har ;", "updated file F7 = v.har ;"},
       "E-Updated file name specified twice",
       "Name of updated version of file 'f7'"},
      {{"updated file out = u.har ;", "updated file f7 = u7.har ;"},
       "E-Do not update NEW file",
       "Logical file 'out' is a NEW file so must not"},
      {{}, "E-One updated data file not named", "\"updated file f7 = <file_name> ;\""},
      {{"updated file f7 u7.har x ;"}, "E-Expected word in Command file statement", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    reset();
    std::vector<FileDef> defs;
    // Only f7 is marked 'y'. The file out is added after these as a NEW one, for the case that
    // tries to update it.
    for (int i = 1; i <= 7; ++i)
      defs.push_back({"f" + std::to_string(i), "old", 'h', ' ', "", i == 7 ? 'y' : 'n'});
    defs.push_back({"out", "new", 'h'});
    files(defs);
    std::vector<std::string> lines;
    for (int i = 1; i <= 7; ++i) {
      ha_file("f" + std::to_string(i) + ".har");
      lines.push_back("file f" + std::to_string(i) + " = f" + std::to_string(i) + ".har ;");
    }
    lines.push_back("file out = out.har ;");
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    command_file("s.cmf", lines);
    kv::DataFileRun r;
    r.UPDATE = 1;
    r.DOUD = 1;
    Status st;
    kv::QGOADF(run, r, mftest::kIdLine, st);
    const std::string o = take();
    if (c.status.empty()) {
      EXPECT_TRUE(st.blank()) << st.trim() << o;
      EXPECT_EQ(afn(1, 2), "");
      EXPECT_FALSE(exists("u1.har"));
      EXPECT_TRUE(exists("u7.har"));
    } else if (c.message.empty()) {
      // Here the status text is not compared: it serves only as the trace label, and whichever
      // error is raised will do.
      EXPECT_TRUE(st.error()) << o;
    } else {
      EXPECT_EQ(st.trim(), c.status) << o;
    }
    EXPECT_TRUE(has(o, c.message)) << o;
  }
}

TEST_F(Simulation, FormulaInitialFileTakesTheCommandFileRoot) {
  for (const std::string cmf : {"study.cmf", "study.txt"}) {
    SCOPED_TRACE(cmf);
    reset();
    files({{"f1", "old", 'h'}}, 2);
    ha_file("f1.har");
    command_file(cmf, {"file f1 = f1.har ;"});
    kv::DataFileRun r;
    r.UPDATE = 1;
    r.DOUD = 1;
    r.FIMODEL = 1;
    r.FIUPD = 1;
    r.DOPS1 = 1;
    state().EXTIF = 1;
    Status st;
    kv::QGOADF(run, r, mftest::kIdLine, st);
    ASSERT_TRUE(st.blank()) << st.trim() << out.str();
    // Only the ending .cmf yields a root: study.cmf gives study-suifil.ud0, while study.txt falls
    // back on the temporary name KVXXX.ud0.
    EXPECT_EQ(state().FINAME.trim(), cmf == "study.cmf" ? "study-suifil.ud0" : "KVXXX.ud0");
    EXPECT_FALSE(exists(std::string(state().FINAME.trim())));  // made and deleted again
  }
}

TEST_F(Simulation, SolutionMethodStatements) {
  struct Case {
    std::vector<std::string> lines;
    std::string status;
    std::vector<int> steps;
    int subint;
  };
  // Automatic accuracy alone brings in steps 2, 4, 6 and two subintervals; explicit steps 1 3 5
  // replace the first but not the second. Zero is accepted for the accuracy percent and the
  // minimum length, but not for the number of subintervals. Under gragg 2 4 passes and 2 3 does
  // not. Johansen needs no steps statement and gets a single step.
  const std::vector<Case> cases = {
      {{"automatic accuracy = yes ;"}, "", {2, 4, 6}, 2},
      {{"method = gragg ;", "steps = 2 4 ;"}, "", {2, 4}, 0},
      {{"method = gragg ;", "steps = 2 3 ;"}, "E-Step numbers inconsistent", {}, 0},
      {{"method = gragg ;", "steps = 4 2 ;"}, "E-Step numbers not in increasing order", {}, 0},
      {{"method = euler ;", "steps = 2 3 5 7 ;"}, "E-Too many solutions requested", {}, 0},
      {{"method = euler ;"}, "E-Number of steps not specified", {}, 0},
      {{"method = johansen ;"}, "", {1}, 0},
      {{"automatic accuracy = yes ;", "accuracy percent = 0 ;", "minimum subinterval length = 0 ;",
        "steps = 1 3 5 ;"},
       "",
       {1, 3, 5},
       2},
      {{"automatic accuracy = yes ;", "accuracy percent = 101 ;"},
       "E-Unexpected Accuracy percent",
       {},
       0},
      {{"method = euler ;", "steps = 4 ;", "subintervals = 3 ;"},
       "E-Subinterval/steps problem",
       {},
       0},
      {{"steps = 2 4 ;", "subintervals = 0 ;"}, "E-Subinterval number problem", {}, 0},
  };
  for (const Case& c : cases) {
    // The last statement differs in every case, while the first is often the same.
    SCOPED_TRACE(c.lines.back());
    reset();
    command_file("a.cmf", c.lines);
    Status st;
    {
      // The trace object lives only in this block, so it is destroyed before the output and the
      // status are looked at.
      kv::Trace tr(run, "QGONDF", st);
      kv::solution_method_statements(run, true, tr, st);
    }
    const std::string o = take();
    // The steps and subint of a refused case are placeholders and are not compared.
    if (!c.status.empty()) {
      EXPECT_EQ(st.trim(), c.status) << o;
      continue;
    }
    ASSERT_TRUE(st.blank()) << st.trim() << o;
    const kv::QGSOLM& s = run.mod<kv::QGSOLM>();
    ASSERT_EQ(s.NMSTSL, static_cast<int>(c.steps.size()));
    for (size_t k = 0; k < c.steps.size(); ++k) EXPECT_EQ(s.MSTSL[k], c.steps[k]);
    EXPECT_EQ(s.NSUBINT, c.subint);
    // Extrapolation needs more than one solution: it is on for 2 4 and off for the single step of
    // johansen.
    EXPECT_EQ(s.EXTRAP, c.steps.size() > 1);
  }
}

TEST_F(Simulation, EquationsFileInAProgramThatCannotSimulate) {
  // The test never creates base.eq4, so the expected status shows that the statement is refused
  // before the file is looked for.
  command_file("a.cmf", {"use equations file base.eq4 ;"});
  kv::RunFileModel m;
  m.HASEQ = true;
  Status st;
  kv::QGONDF(run, "qg", m, mftest::kIdLine, st);
  EXPECT_EQ(st.trim(), "E-Cannot do sim so cannot use Eq file");
  EXPECT_TRUE(has(take(), "This program is not capable of doing simulations"));
  EXPECT_FALSE(kv::fl_connected(run, run.mod<kv::QGRUNF>().EQSUN));
}

TEST_F(Simulation, NewEquationsAndBcvFilesAreDeletedWhenIncomplete) {
  command_file("a.txt", {"equations file = model ;", "model = SIM ;", "version = 3 ;",
                         "identifier = first try ;"});
  kv::RunFileModel m;
  m.HASEQ = true;
  m.CANEQ = true;
  Status st;
  kv::QGONDF(run, "qg", m, mftest::kIdLine, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const kv::QGRUNF& f = run.mod<kv::QGRUNF>();
  EXPECT_EQ(f.EQFILE.trim(), "model.eq4");
  EXPECT_TRUE(f.BCVNOTNAMED);  // no root: a temporary name, not reported
  // Copied because f refers to the run's own state, and the name is needed again after QGCMF has
  // closed the files.
  const std::string bcv(f.BCVFILE.trim());
  EXPECT_EQ(bcv.substr(bcv.size() - 4), ".bcv");
  EXPECT_TRUE(exists(bcv));
  const kv::RVINC1& r1 = run.mod<kv::RVINC1>();
  EXPECT_EQ(r1.MODEL.trim(), "SIM");
  EXPECT_EQ(r1.VERS, 3);
  EXPECT_EQ(r1.MODID.trim(), "first try");
  // The top headers, in order (the file is still open for writing).
  kv::fl_flush(run, f.EQSUN);
  const std::string eq = read("model.eq4");
  // Each search starts where the last header was found, so a header out of order counts as
  // missing. When one is missing the position stays put, and the later ones are still checked.
  size_t at = 0;
  for (const char* h : {"XXCR", "XXCD", "XXWT", "XXNB", "XXPG", "XXPR", "XXVN"}) {
    const size_t p = eq.find(h, at);
    EXPECT_NE(p, std::string::npos) << h;
    at = p == std::string::npos ? at : p;
  }
  take();
  // The error status handed to QGCMF is what marks the new files as incomplete.
  st.set("E-Simulation failed");
  kv::QGCMF(run, m, st);
  const std::string o = take();
  EXPECT_TRUE(has(o, "(Incomplete new Equations file has been deleted.)")) << o;
  EXPECT_TRUE(has(o, "(Incomplete new BCV file has been deleted.)")) << o;
  EXPECT_FALSE(exists("model.eq4"));
  EXPECT_FALSE(exists(bcv));
}

TEST_F(Simulation, PassEndDeletesTemporaryVersions) {
  twelve({7});
  for (int v = 8; v <= 9; ++v) ha_file("t7.ud" + std::to_string(v));
  command_file("s.cmf", file_lines());
  kv::DataFileRun r;
  Status st;
  kv::QGOADF(run, r, mftest::kIdLine, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  // Set by hand after QGOADF, which fills the name table itself.
  tab().AFN(7, 8) = "t7.ud8";
  tab().AFN(7, 9) = "t7.ud9";
  state().RDFSNO = 8;
  // Version 8 of file 7 being read at the end of the pass: closed, then,
  // no longer needed, deleted.
  kv::reopen_data_file(run, 7, 8, kv::DataUse::Read, 'h', 0, st);
  kv::QGCDF(run, 'c', r, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_FALSE(exists("t7.ud8"));
  EXPECT_TRUE(exists("t7.ud9"));
  EXPECT_EQ(tab().AFS(7, 8), 'n');
  // The status is still blank at this point, so the error can come only from the unknown phase
  // letter.
  kv::QGCDF(run, 'x', r, st);
  EXPECT_EQ(st.trim(), "E-Unexpected PHASE");
}
