// The run files: the auxiliary files beside the program, the run units, the
// Display, coefficient-values, RDT and assert-fail files of a data-only
// run, and what is kept or deleted at the end.
#include "modelfiles/run_files.hpp"
#include "core/record_layer.hpp"
#include "frame/run_options.hpp"
#include "modelfiles_fixture.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/run_file_flags.hpp"
#include "tests/core/disk_faults.hpp"

using kv::RunFile;
using kv::Status;
using mftest::ModelFiles;

namespace {

class RunFiles : public ModelFiles {
 protected:
  kv::QGRUNF& rf() { return run.mod<kv::QGRUNF>(); }
  bool flag(RunFile f) { return run.mod<kv::QGRFLG>()[f]; }
  // A Command file both on disk and in the store.
  void cmf_on_disk(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    put_text(name, text);
    command_file(name, lines);
  }
  kv::RunFileModel data_model(bool displays = true) {
    kv::RunFileModel m;
    m.HASDISP = displays;
    m.PAGEWIDTH = 100;
    return m;
  }
  void ondf(kv::RunFileModel& m, Status& st) { kv::QGONDF(run, "qg", m, mftest::kIdLine, st); }
  std::vector<std::string> scratch_files() {
    std::vector<std::string> v;
    for (const auto& n : folder())
      if (n.find(".rdt") != std::string::npos) v.push_back(n);
    return v;
  }
};

}  // namespace

// ---- auxiliary files ----

TEST_F(RunFiles, AuxiliaryFilesAreFoundBesideTheProgram) {
  struct Case {
    std::string program;
    std::string root;
  };
  const std::vector<Case> cases = {
      {"bin/tessarex", "bin/tessarex"},
      {"bin/TESSAREX.EXE", "bin/TESSAREX"},
      {"my bin/parvose8.exe", "my bin/parvose8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    reset();
    std::filesystem::create_directories(std::filesystem::path(c.program).parent_path());
    ha_file(c.root + ".axs");
    ha_file(c.root + ".axt");
    auto& b = run.mod<kv::KVBAS1>();
    b.PROGRAMFULLPATHNAME = dir + "/" + c.program;
    b.PROGRAMFULLPATHNAMEKNOWN = true;
    // A statement naming other files does not move them.
    command_file("run1.cmf", {"Auxiliary files = elsewhere ;"});
    kv::FixedStr<512> axs("TESSAREX"), axt("TESSAREX");
    Status st;
    kv::QGOAXF(run, "qg", axs, axt, st);
    ASSERT_TRUE(st.blank()) << st.trim() << out.str();
    EXPECT_EQ(axs.trim(), dir + "/" + c.root);
    EXPECT_TRUE(flag(RunFile::AxsOpen));
    EXPECT_TRUE(flag(RunFile::AxtOpen));
    EXPECT_EQ(kv::fl_name(run, rf().AXTUN), dir + "/" + c.root + ".axt");
  }
}

TEST_F(RunFiles, AuxiliaryFilesNamedInTheCommandFile) {
  struct Case {
    std::string cmf;
    std::vector<std::string> lines;
    std::string want;  // root opened, or the status
  };
  const std::vector<Case> cases = {
      {"run1.cmf", {"Auxiliary files = <cmf>-aux ;"}, "run1-aux"},
      {"run1.txt", {"Auxiliary files = <cmf>-aux ;"}, "E-<cmf> replacement not allowed here"},
      {"run1.cmf", {}, "TESSAREX"},  // the caller's defaults
      {"run1.cmf", {"Auxiliary files = nosuch ;"}, "E-Unable to open an essential file"},
      {"run1.cmf",
       {"Auxiliary files = run1-aux ;", "Auxiliary files = b ;"},
       "E-Repeated command not allowed here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    reset();
    for (const char* r : {"run1-aux", "TESSAREX"}) {
      ha_file(std::string(r) + ".axs");
      ha_file(std::string(r) + ".axt");
    }
    command_file(c.cmf, c.lines);
    kv::FixedStr<512> axs("TESSAREX"), axt("TESSAREX");
    Status st;
    kv::QGOAXF(run, "qg", axs, axt, st);
    const std::string o = take();
    if (c.want.rfind("E-", 0) == 0) {
      EXPECT_EQ(st.trim(), c.want);
      EXPECT_TRUE(has(o, "(ERROR RETURN FROM ROUTINE: QGOAXF)")) << o;
    } else {
      ASSERT_TRUE(st.blank()) << st.trim() << o;
      EXPECT_EQ(axs.trim(), c.want);
      EXPECT_EQ(axt.trim(), c.want);
      EXPECT_EQ(kv::fl_name(run, rf().AXSUN), dir + "/" + c.want + ".axs");
    }
  }
}

// ---- the run files of a data-only run ----

TEST_F(RunFiles, DataOnlyRunOpensDisplayAndScratchFilesAndKeepsWhatItShould) {
  cmf_on_disk("run1.cmf", {"log file = x.log ;"});
  report_file();
  auto m = data_model();
  Status st;
  ondf(m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_TRUE(flag(RunFile::DisplayOpen));
  EXPECT_EQ(rf().DSPFILE.trim(), "run1.dis");
  EXPECT_EQ(state().NIOU, 1);  // the data files are numbered from 2
  EXPECT_EQ(run.mod<kv::QGSOLM>().RTESTI, 'w');
  // The RDT file: a scratch name of its own, open while the run goes on.
  EXPECT_TRUE(rf().RDTOPEN);
  EXPECT_EQ(scratch_files(), (std::vector<std::string>{std::string(rf().RDTFILE.trim())}));
  const std::string o = take();
  EXPECT_TRUE(has(o, "(Range test of initial values will produce warnings.)")) << o;
  // Named as it is on the disk: under its temporary name while the run
  // writes it.
  const std::string temp = kv::fl_disk_name(run, rf().DSPUN);
  EXPECT_EQ(temp.rfind(dir + "/part-", 0), 0u) << temp;
  EXPECT_TRUE(temp.ends_with("-run1.dis")) << temp;
  EXPECT_TRUE(has(o, "(Display file is '" + temp + "'.)")) << o;
  EXPECT_TRUE(has(report(), "display file = " + dir + "/run1.dis\n"));
  // The 23 run units were taken in their order, one after another.
  EXPECT_EQ(rf().DSPUN, rf().EQSUN + 1);
  EXPECT_EQ(rf().SBTUN, rf().EQSUN + 22);

  kv::QGCMF(run, m, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_TRUE(scratch_files().empty());
  EXPECT_FALSE(flag(RunFile::DisplayOpen));
  const std::string dis = read("run1.dis");
  EXPECT_EQ(dis.substr(0, dis.find('\n', 3) + 1),
            "  \n ! (This Display file is '" + dir + "/run1.dis'.)\n");
  EXPECT_TRUE(has(dis, "! This file was created at 09:07:03 on 05-MAR-2024")) << dis;
  const std::string c = take();
  // Named only once the outputs are settled, by the name it has then.
  EXPECT_FALSE(has(c, "(Display file is")) << c;
  EXPECT_TRUE(has(c, "(Inputs have been taken from the Command file 'run1.cmf')")) << c;
}

// Closes that fail on a full disk: a scratch file's is said where the run
// had no error, and is silent after the run's own error, which stays the
// run's error; the Display file's, a file the user keeps, is said either way.
TEST_F(RunFiles, AFailedCloseOfAScratchFileIsSilentAfterTheRunsError) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "after an error" : "without an error");
    reset();
    faults::Disk disk(run, "");
    cmf_on_disk("run1.cmf", {});
    auto m = data_model();
    Status st;
    ondf(m, st);
    ASSERT_TRUE(st.blank()) << st.trim() << out.str();
    const std::string rdt(rf().RDTFILE.trim()), dis = kv::fl_disk_name(run, rf().DSPUN);
    const char record[] = "what the run keeps for itself";
    ASSERT_EQ(kv::rl_write(run, rf().RDTUN, record, sizeof record, true), 0);
    ASSERT_EQ(kv::fl_write_line(run, rf().DSPUN, " A table of the user's."), 0);
    disk.limit = 0;
    take();
    if (earlier) st.set("E-File not opened");
    kv::QGCMF(run, m, st);
    EXPECT_GT(disk.full, 1);
    const std::string o = take();
    const size_t rdt_said = o.find("(The file is '" + dir + "/" + rdt + "'.)");
    EXPECT_NE(o.find("(The file is '" + dis + "'.)"), std::string::npos) << o;
    if (earlier) {
      EXPECT_EQ(st.trim(), "E-File not opened");
      EXPECT_EQ(rdt_said, std::string::npos) << o;
    } else {
      EXPECT_EQ(st.trim(), "E-Error closing unit");
      EXPECT_NE(rdt_said, std::string::npos) << o;
    }
    EXPECT_TRUE(scratch_files().empty());
  }
}

TEST_F(RunFiles, DisplayFileNames) {
  struct Case {
    std::string cmf;
    std::vector<std::string> lines;
    bool displays;
    std::string want;  // the name, "" for none, or the status
  };
  const std::vector<Case> cases = {
      {"A.CMF", {}, true, "A.dis"},
      {"a.cmf", {"display file = <cmf>-pages.txt ;"}, true, "a-pages.txt"},
      {"a.cmf", {"display file = other.dis ;"}, false, ""},
      {"a.txt", {}, true, "E-Display file name not specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    reset();
    command_file(c.cmf, c.lines);
    auto m = data_model(c.displays);
    Status st;
    ondf(m, st);
    const std::string o = take();
    if (c.want.rfind("E-", 0) == 0) {
      EXPECT_EQ(st.trim(), c.want);
      EXPECT_TRUE(has(o, "%% Display file name has not been specified.")) << o;
      EXPECT_TRUE(has(o, "Then Display file will be given same root name as the Command file.)"))
          << o;
      EXPECT_TRUE(folder().empty());
    } else {
      ASSERT_TRUE(st.blank()) << st.trim() << o;
      EXPECT_EQ(rf().DSPFILE.trim(), c.want);
      EXPECT_EQ(flag(RunFile::DisplayOpen), !c.want.empty());
      if (!c.want.empty()) {
        EXPECT_TRUE(exists(c.want));
      }
      EXPECT_EQ(state().NIOU, c.want.empty() ? 0 : 1);
    }
  }
}

// No output replaces an input: a Display or CVL file named as an original
// data file or as a file the run has open for reading is refused before it
// is created.
TEST_F(RunFiles, OutputsNeverReplaceInputs) {
  struct Case {
    std::string line;
    std::string status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"display file = base.har ;", "E-Display file is same as for another file",
       "must be different from the name 'base.har' of the Display file."},
      {"display file = ./sub/../base.har ;", "E-Display file is same as for another file",
       "%% The name of the original file with logical name 'basedata'"},
      {"display file = m.axt ;", "E-Display file would replace an input", "which this run reads."},
      {"CVL file = base ;", "E-CVL file is same as for another file",
       "must be different from the name 'base.cvl' of the CVL file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    std::filesystem::create_directory("sub");
    files({{"basedata", "old", 'h'}});
    ha_file("base.har");
    ha_file("base.cvl");
    aux_table();
    const std::string before = read("base.har"), cvl = read("base.cvl"), axt = read("m.axt");
    const std::string basename = c.line.find("CVL") == 0 ? "base.cvl" : "base.har";
    command_file("a.cmf", {"file basedata = " + basename + " ;", c.line});
    auto m = data_model();
    Status st;
    ondf(m, st);
    EXPECT_EQ(st.trim(), c.status);
    const std::string o = take();
    EXPECT_TRUE(has(o, c.message)) << o;
    EXPECT_EQ(read("base.har"), before);
    EXPECT_EQ(read("base.cvl"), cvl);
    EXPECT_EQ(read("m.axt"), axt);
    EXPECT_FALSE(flag(RunFile::DisplayOpen));
  }
}

TEST_F(RunFiles, CvlFileGetsItsTopHeadersInOrder) {
  aux_table();
  cmf_on_disk("R.cmf", {"CVL file = yes ;", "cvl system_coefficients = no ;"});
  auto m = data_model(false);
  Status st;
  ondf(m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  const kv::QGCVLM& cv = run.mod<kv::QGCVLM>();
  EXPECT_TRUE(cv.CVLOPEN);
  EXPECT_EQ(rf().CVLFILE.trim(), "R.cvl");
  const std::string o = take();
  EXPECT_TRUE(has(o, "(Will not write system-initiated coefficients to CVL file.)")) << o;
  EXPECT_TRUE(has(o, "(Will write CVL file)")) << o;
  kv::fl_close(run, cv.SLCUN);
  EXPECT_EQ(headers("R.cvl"), (std::vector<std::string>{"XXTD", "XXWT", "XXNB", "XXCR", "XXCD",
                                                        "QBFL", "XXTT", "TSFN", "CMDF", "CMFN"}));
}

TEST_F(RunFiles, CvlNamesAndItsMissingDateStamp) {
  struct Case {
    std::string line;
    bool dtxt;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"CVL file = out.CVL ;", true, "out.cvl"},
      {"CVL file = Yes ;", true, "R.cvl"},
      {"CVL file = yesterday ;", true, "yesterday.cvl"},
      {"CVL file = out ;", false, "E-Time/date stamp not found on AXT/RVT file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    aux_table(c.dtxt);
    cmf_on_disk("R.cmf", {c.line});
    auto m = data_model(false);
    Status st;
    ondf(m, st);
    if (c.want.rfind("E-", 0) == 0) {
      EXPECT_EQ(st.trim(), c.want);
      EXPECT_TRUE(has(take(), "A fatal error has occurred"));
    } else {
      EXPECT_TRUE(st.blank()) << st.trim();
      EXPECT_EQ(rf().CVLFILE.trim(), c.want);
      EXPECT_TRUE(exists(c.want));
    }
  }
}

TEST_F(RunFiles, RangeTestOfInitialValues) {
  struct Case {
    std::string line;
    char code;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"range test initial values = YES ;", 'y', "(Will range test initial values.)"},
      {"range test initial values = no ;", 'n', "(Will not range test initial values.)"},
      {"range test initial values = warn ;", 'w',
       "(Range test of initial values will produce warnings.)"},
      {"range test initial values = extrapolated ;", '?',
       "%% Unexpected \"range test initial values =\" value."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    reset();
    command_file("a.cmf", {c.line});
    auto m = data_model(false);
    Status st;
    ondf(m, st);
    const std::string o = take();
    EXPECT_TRUE(has(o, c.said)) << o;
    if (c.code == '?') {
      EXPECT_EQ(st.trim(), "E-Unexpected range test initial values");
    } else {
      EXPECT_TRUE(st.blank()) << st.trim();
      EXPECT_EQ(run.mod<kv::QGSOLM>().RTESTI, c.code);
    }
  }
}

TEST_F(RunFiles, ScratchAndAssertFailFiles) {
  // A file of the scratch name's first choice is the user's: not touched.
  put_text("kvxx1.rdt", "mine");
  command_file("a.cmf", {});
  auto m = data_model(false);
  m.HASASSRT = true;
  run.mod<kv::QGMEMWF>().CSSHM = true;  // asks for memory sharing
  Status st;
  ondf(m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << out.str();
  EXPECT_EQ(read("kvxx1.rdt"), "mine");
  EXPECT_EQ(rf().RDTFILE.trim(), "kvxx2.rdt");
  const kv::QGBAS1& qb = run.mod<kv::QGBAS1>();
  EXPECT_TRUE(qb.ASSERTFAILOPEN);
  EXPECT_EQ(qb.ASSERTFAILFILENAME.trim(), "kvxx2-assert-fail.har");
  EXPECT_TRUE(exists("kvxx2-assert-fail.har"));
  EXPECT_FALSE(run.mod<kv::QGMEMWF>().CSSHM);
  const std::string o = take();
  EXPECT_TRUE(has(o, "[Memory sharing not relevant since not doing")) << o;
  kv::QGCMF(run, m, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  // No assertion wrote to it: deleted with the RDT file.
  EXPECT_EQ(folder(), (std::vector<std::string>{"kvxx1.rdt"}));
}

TEST_F(RunFiles, TooFewUnitsForTheRunFiles) {
  Status st;
  for (int k = 0; k < 225; ++k) {
    int u = 0;
    kv::KVUNIT(run, "new", u, st);
  }
  ASSERT_TRUE(st.blank()) << st.trim();
  command_file("a.cmf", {});
  auto m = data_model();
  ondf(m, st);
  EXPECT_EQ(st.trim(), "E - No unit numbers left");
  EXPECT_TRUE(folder().empty());
}

// After an error: a CVL file its writer has not completed is kept with a
// notice where the run wrote to it, and removed with one where it holds
// its bookkeeping only; the RDT file is deleted, and the Command file is
// named in plain lines.
class RunFilesAfterAnError : public RunFiles {
 protected:
  void close_down(bool written) {
    aux_table();
    cmf_on_disk("R.cmf", {"CVL file = yes ;"});
    auto m = data_model();
    Status st;
    ondf(m, st);
    ASSERT_TRUE(st.blank()) << st.trim();
    if (written) {
      ASSERT_EQ(kv::rl_write(run, run.get<kv::QGCVLM>().SLCUN, "VALUES", 6, true), 0);
    }
    take();
    const std::string cvl = on_disk("R.cvl");
    st.set("E-Something failed");
    kv::QGCMF(run, m, st);
    EXPECT_EQ(st.trim(), "E-Something failed");
    const std::string o = take();
    const std::string notice =
        written ? "(%%Information. Retained (possibly incomplete) file" : "(Removed empty file";
    EXPECT_TRUE(has(o, notice + "\n  '" + cvl + "'.)") || has(o, notice + " '" + cvl + "'.)")) << o;
    EXPECT_TRUE(has(o, "\n Inputs have been taken from the Command file\n R.cmf\n")) << o;
    EXPECT_EQ(std::filesystem::exists(cvl), written);
    EXPECT_TRUE(scratch_files().empty());
    // Called again, nothing is left to do.
    kv::QGCMF(run, m, st);
    EXPECT_FALSE(has(take(), "Retained"));
  }
};

TEST_F(RunFilesAfterAnError, ACvlFileTheRunWroteToIsKept) { close_down(true); }
TEST_F(RunFilesAfterAnError, ACvlFileOfBookkeepingOnlyIsRemoved) { close_down(false); }
