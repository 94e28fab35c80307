// The tests' small model as a model that simulates: the program testmodel2
// run with auxiliary files whose tables give it variables and equations.
// The run goes as far as the main program defines a run without equation
// code of the model; the refusals of its simulation set-up.
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"
#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;

const std::string kFiles = tm2test::kModelFiles + std::string("solution file = sim ;\n");

const char* const kClosure =
    "exogenous p ;\n"
    "rest endogenous ;\n"
    "shock p = uniform 1 ;\n"
    "subtotal p = the price shock ;\n"
    "verbal description =\nA uniform price shock to the test model ;\n";

// The LOG file without its blank lines (which hold one or two blanks).
std::string without_blank_lines(const std::string& t) {
  std::string out;
  size_t b = 0;
  while (b < t.size()) {
    size_t e = t.find('\n', b);
    if (e == std::string::npos) e = t.size();
    const std::string line = t.substr(b, e - b);
    if (line.find_first_not_of(' ') != std::string::npos) out += line + "\n";
    b = e + 1;
  }
  return out;
}

// Whether each line is found in the text, in order, each at or after the
// place the one before it was found (at: from there on, then the last's).
::testing::AssertionResult in_order(const std::string& text, const std::vector<std::string>& lines,
                                    size_t& at) {
  for (const std::string& line : lines) {
    const size_t p = text.find(line, at);
    if (p == std::string::npos) return ::testing::AssertionFailure() << line << "\n" << text;
    at = p;
  }
  return ::testing::AssertionSuccess();
}
::testing::AssertionResult in_order(const std::string& text,
                                    const std::vector<std::string>& lines) {
  size_t at = 0;
  return in_order(text, lines, at);
}

class Simulating : public ModelRun {
 protected:
  void SetUp() override {
    ModelRun::SetUp();
    tables("testmodel2sim");
    data(BaseData{});
  }
  // The program runs with the auxiliary files of the description given.
  void tables(const std::string& description) {
    for (const char* ext : {".axs", ".axt"})
      std::filesystem::copy_file(std::filesystem::path(MK_BIN_DIR) / (description + ext),
                                 dir / "bin" / ("testmodel2" + std::string(ext)),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // An existing Equations file that names the model, and a BCV file
  // beside it that is only opened.
  void old_equations_and_bcv_files() {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::Replace;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 60, path("old.eq4"), how), 0);
    kv::WMODEL(q.run, 60, "ha", "testmdl2", 1, "the model", st);
    ASSERT_FALSE(st.error()) << st.trim() << q.text.str();
    ASSERT_EQ(kv::fl_close(q.run, 60), 0);
    write("old.bcv", "");
  }
  // The headers of a header-array file.
  std::vector<std::string> headers(const std::string& name) const {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    std::vector<std::string> v;
    if (kv::fl_open(q.run, 60, path(name), how) != 0) return v;
    int count = 0;
    kv::LSTHD2(q.run, 60, true, 1, "MMHEAD", nullptr, count, st);
    std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(std::max(count, 1)));
    kv::LSTHD2(q.run, 60, false, count, "MMHEAD", heads.data(), count, st);
    for (int i = 0; i < count && st.blank(); ++i)
      v.emplace_back(heads[static_cast<size_t>(i)].c, 4);
    kv::fl_close(q.run, 60);
    return v;
  }
  // The real array at a header of a header-array file.
  std::vector<float> values(const std::string& name, const char* header) const {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    std::vector<float> v(64, -1.0f);
    if (kv::fl_open(q.run, 60, path(name), how) != 0) return {};
    int sizes[7] = {};
    kv::FixedStr<70> ln;
    kv::HaSetInfo si;
    std::vector<kv::FixedStr<12>> el(16);
    kv::GRVADE(q.run, 60, header, kv::RealStore{v.data(), 64, "DWORK", 1}, sizes, 7, ln, 0, si, 7,
               kv::NameStore{kv::Strs(el), 16, "MMEL"}, 0, st);
    int64_t n = 1;
    for (int k = 0; k < 7; ++k) n *= std::max(sizes[k], 1);
    kv::fl_close(q.run, 60);
    if (!st.blank()) return {};
    v.resize(static_cast<size_t>(n));
    return v;
  }
  // The two letters at "CINA" of a Solution file: "b" when its results
  // hold subtotals, "y" when only the cumulative ones.
  std::string cina(const std::string& name) const {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    if (kv::fl_open(q.run, 60, path(name), how) != 0) return "";
    kv::FixedStr<1> c[2];
    int n = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(q.run, 60, "CINA", kv::Strs(c), 2, 1, n, len, ln, st);
    kv::fl_close(q.run, 60);
    return st.blank() ? std::string{c[0].c[0], c[1].c[0]} : "";
  }
  // The cumulative results at "CUMS" of a Solution file.
  std::vector<float> results(const std::string& name) const { return values(name, "CUMS"); }
  // The model has a complementarity, whose approximate run is made by
  // default: a run that does not say otherwise is made without it.
  Result run_cmf(const std::string& extra) {
    const bool approx = extra.find("do_approx_run") != std::string::npos;
    write("run.cmf",
          kFiles + kClosure + extra + (approx ? "" : "complementarity do_approx_run = no ;\n"));
    return run_program("-cmf run.cmf");
  }
};

// The closure, shock and subtotal statements are counted, the banner
// offers the simulation, the method and the Solution file are taken, the
// preliminary pass sizes the variables; the model's own equation code sets
// up the closure and the shocks and writes the top of the Solution file
// on pass 1; each multi-step solution runs its passes and has its shocks
// checked; three solutions are followed by the extrapolation; the
// approximate run of the complementarity takes the method's steps; the
// close-down keeps the Solution file the equation code completed.
TEST_F(Simulating, RunsItsSolutionsToTheCloseDown) {
  struct Case {
    const char* name;
    std::string method;
    std::vector<std::string> lines;
  };
  const std::string top =
      "  CUMULATIVELY-RETAINED ENDOGENOUS\n  --------------------------------\n"
      "   Total number (of components) chosen to\n"
      "    be cumulatively-retained endogenous is 12.\n"
      "  VERBAL DESCRIPTION IS AS FOLLOWS:\n"
      " A uniform price shock to the test model\n";
  const std::string checked = " [QGCSHS. Maximum error SOLVAL/SHVAL from 1 is 0.0000000.]\n";
  const std::vector<Case> cases = {
      {"one 2-step solution",
       "method = euler ;\nsteps = 2 ;\n",
       {"      o can carry out multi-step simulations", "  (Doing a single 2-step euler solution.)",
        " (Solution file is '",
        "  --->  Beginning the preliminary pass (aimed at sets and subsets).",
        "   [It also includes 168 bytes for the Variables.]",
        // The first pass of the first solution echoes what it does.
        "  --->  Beginning pass number 1 of 2-pass calculation.", " Reading 'VAL'\n",
        "  Formula for 'SHR'\n", " Writing 'TOT'\n", " Displaying 'SHR'\n" + top,
        " [Solution method is euler. Steps = 2.]",
        "  (Writing the Solution Coefficients (SLC) file.)\n"
        "  --->  Beginning pass number 2 of 2-pass calculation.\n" +
            checked +
            "  (Minimum values for successful completion seem to be:\n"
            "    MMNZ=18, MMNZ1=18, MMNZ2=18.)\n"
            "  Total memory used so far for all arrays is",
        "  (The program has completed without error.)"}},
      {"three solutions and the extrapolation",
       "method = euler ;\nsteps = 2 4 6 ;\n",
       {"  --->  Beginning pass number 1 of 2-pass calculation.",
        " [Solution method is euler. Steps = 2,4,6.]", "    be XAC-retained is 12.\n",
        "  --->  Beginning pass number 2 of 2-pass calculation.\n" + checked,
        "  --->  Beginning pass number 4 of 4-pass calculation.\n" + checked,
        "  --->  Beginning pass number 6 of 6-pass calculation.\n" + checked +
            "  ---> Beginning the extrapolation.\n",
        "  (The program has completed without error.)"}},
      {"the approximate run of a model with complementarities",
       "method = euler ;\nsteps = 2 ;\ncomplementarity do_approx_run = yes ;\n"
       "complementarity do_acc_run = no ;\n",
       {"  (Will do approx run for complementarities.)\n"
        "  (Will not do accurate run for complementarities.)\n"
        "  (Approximate solution will be first subtotal.)\n",
        "  ===> Beginning approximate complementarity run (2-step Euler).\n"
        "  --->  Beginning the preliminary pass (aimed at sets and subsets).\n",
        // The levels values of p (COM x REG) counted.
        "   [MMLVALMEM is 144 (TLVAL=9).]",
        "  --->  Beginning pass number 1 of 2-pass calculation.",
        // How far the approximate run has gone.
        "  --->  Beginning pass number 2 of 2-pass calculation.\n"
        "  Have completed 0.50000000 of the approximate run so far.\n"
        "  If do not redo this next step, will have done\n"
        "   1.0000000 by the end of this next step.\n" +
            checked,
        "  (The program has completed without error.)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run_cmf(c.method + "debug options = 192 96 ;\n");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    ASSERT_TRUE(in_order(log, c.lines));
    // The Solution file: its top, the set headers, the results of the last
    // solution (p and x by the shock of 1 per cent, w not at all). Eight variable
    // components (p and x over COM x REG, w over REG; t omitted) take 168
    // bytes above.
    const std::vector<std::string> heads = headers("sim.sl4");
    for (const char* h : {"VCNM", "VCS0", "MODL", "VDSC", "VARS", "OREX", "ORND", "SHCK", "SHOC",
                          "CINA", "CMND", "SIST", "STIM", "CUMS"})
      EXPECT_NE(std::find(heads.begin(), heads.end(), h), heads.end()) << h;
    std::vector<float> want(21, 1.0f);
    std::fill(want.begin() + 18, want.end(), 0.0f);
    EXPECT_EQ(results("sim.sl4"), want);
    EXPECT_FALSE(exists("run.bcv"));
    // The SLC file holds the coefficients' values, also of a model with
    // complementarities.
    EXPECT_EQ(values("sim.slc", "0002"), BaseData{}.val);
    for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
    for (const char* f : {"run.log", "sim.sl4", "sim.slc", "out.har", "proj.txt", "run.dis"})
      std::filesystem::remove(dir / f);
  }
}

// The description's post-simulation part makes the run go on after its
// last solution: the stand-in equation code writes the updated copy of
// BASE (VAL moved by 1 per cent in price and in quantity) and keeps the
// Solution file open; pass 1 reads the updated data and writes the SLC and
// UDC files; pass 2 lays the solution out for the model's hook and carries
// out the part's set and subset; pass 3 adds the set headers to the
// Solution file, writes the part's VAL over the southern regions and the
// results of the variables x and w, completes
// the SLC and UDC files and writes the AVC file of the averages.
TEST_F(Simulating, PostSimulationPassesFollowTheLastSolution) {
  tables("testmodel2post");
  // Also with the coefficients' arrays in memory shared with the
  // simulation: freed for the sizes after pass 2 and made again for pass 3;
  // and with an extra statement in the Command file, whose action follows
  // the model's own.
  for (const char* extra : {"", "share_memory yes ;\n", "xwrite TOT to terminal ;\n"}) {
    SCOPED_TRACE(extra);
    const Result r = run_cmf(
        "updated file BASE = upd.har ;\nmethod = euler ;\nsteps = 2 ;\nudc file = yes ;\n"
        "avc file = yes ;\n" +
        std::string(extra));
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    const std::vector<std::string> lines = {
        "  --->  Beginning pass number 2 of 2-pass calculation.\n"
        "  --->  Beginning pass number 1 of 3-pass calculation.\n"
        "  [On this pass, do all reads and formulas, starting from the updated data.\n"
        "   This finds the post-simulation values of all Coefficients.]\n",
        "upd.har'.)\n Reading 'VAL'\n",
        "  (Writing the Solution Coefficients (SLC) file.)\n"
        "  (Writing post-simulation values of all Coefficients to UDC file.)\n"
        "  (Test model: the variables take their values from the simulation results.)\n"
        "  --->  Beginning pass number 2 of 3-pass calculation.\n"
        "  [On this pass, do all sets, subsets and mappings\n"
        "   defined in the PostSim part of the QOR file.]\n"
        " Set 'SREG'\n   [Set has size 2.]\n 'SREG' as a subset of 'REG'\n",
        "  --->  Beginning pass number 3 of 3-pass calculation.\n"
        "  [On this pass, carry out all actions (reads, formulas, writes etc)\n"
        "   in the PostSim part of the QOR file.]\n"
        " Writing 'VAL'\n",
        "  ! The matrix VAL(%1,%2) with %1 in COM and %2 in SREG.",
        " !%2= sth            wst\n"
        "   11.986175       22.187176     !%1=agr\n"
        "   13.516325       23.717325     !%1=mfg\n"
        "   15.046475       25.247475     !%1=svc\n"
        // The variables' results where QGETSP laid them: x as p, w nothing.
        " Writing 'x'\n",
        "  ! The matrix x(%1,%2) with %1 in COM and %2 in REG.",
        " !%2= nth            sth             wst\n"
        "   1.0000000       1.0000000       1.0000000     !%1=agr\n"
        "   1.0000000       1.0000000       1.0000000     !%1=mfg\n"
        "   1.0000000       1.0000000       1.0000000     !%1=svc\n"
        " Writing 'w'\n",
        "  3  real ;\n !    nth            sth             wst\n"
        "   0.0000000       0.0000000       0.0000000\n"
        "  (Completing the Solution Coefficients (SLC) file.)\n",
        "  (Writing Average values of all Coefficients to AVC file.)\n",
        "  (The program has completed without error.)"};
    ASSERT_TRUE(in_order(log, lines));
    // The updated copy of BASE: all its headers, VAL by the price and the
    // quantity.
    EXPECT_EQ(headers("upd.har"), (std::vector<std::string>{"COM ", "VAL ", "FLOW"}));
    const BaseData b;
    std::vector<float> upd;
    for (float v : b.val) upd.push_back(static_cast<float>(v * 1.01 * 1.01));
    EXPECT_EQ(values("upd.har", "VAL "), upd);
    // The Solution file has its set headers and the results.
    const std::vector<std::string> heads = headers("sim.sl4");
    for (const char* h : {"VCNM", "SHOC", "SIST", "STIM", "CUMS"})
      EXPECT_NE(std::find(heads.begin(), heads.end(), h), heads.end()) << h;
    EXPECT_EQ(values("sim.sl4", "CUMS").size(), 21u);
    // The AVC file: each coefficient at its number, the average of its values
    // before and after the simulation (VAL is coefficient 2).
    const std::vector<std::string> avc = headers("sim.avc");
    for (const char* h : {"0002", "0004", "0007"})
      EXPECT_NE(std::find(avc.begin(), avc.end(), h), avc.end()) << h;
    const std::vector<float> mean = values("sim.avc", "0002");
    ASSERT_EQ(mean.size(), b.val.size());
    for (size_t i = 0; i < mean.size(); ++i)
      EXPECT_FLOAT_EQ(mean[i], 0.5f * (b.val[i] + upd[i])) << i;
    EXPECT_TRUE(exists("sim.udc"));
    for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
    for (const char* f : {"run.log", "sim.sl4", "sim.slc", "sim.udc", "sim.avc", "upd.har",
                          "out.har", "proj.txt", "run.dis"})
      std::filesystem::remove(dir / f);
  }
}

// Debug option 161 asks for an extra pass after each multi-step solution,
// for the coefficients' updated values (on a temporary UDC file when a UDC
// file is wanted); the extrapolation has neither that pass nor the CPU
// report of a calculation.
TEST_F(Simulating, AnExtraPassFollowsEachMultiStepSolution) {
  const Result r = run_cmf(
      "method = euler ;\nsteps = 2 4 6 ;\ndebug options = 161 ;\nCPU = yes ;\n"
      "udc file = yes ;\n");
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string log = without_blank_lines(read("run.log"));
  auto count = [&](const std::string& t) {
    int n = 0;
    for (size_t p = log.find(t); p != std::string::npos; p = log.find(t, p + 1)) ++n;
    return n;
  };
  size_t at = 0;
  for (const int steps : {2, 4, 6}) {
    const std::string n = std::to_string(steps);
    ASSERT_TRUE(in_order(
        log,
        {"  --->  Beginning pass number " + n + " of " + n + "-pass calculation.\n",
         "  [Doing extra pass to get updated coefficient values\n    from this solution.]\n",
         "  --->  Beginning pass number " + std::to_string(steps + 1) + " of " + n +
             "-pass calculation.\n",
         "  (Writing Coefficient values to temporary UDC file.)\n",
         "[CPU for all of this " + n + "-step calculation is "},
        at));
  }
  EXPECT_NE(log.find("  ---> Beginning the extrapolation.\n", at), std::string::npos) << log;
  EXPECT_EQ(count("[Doing extra pass"), 3) << log;
  EXPECT_EQ(count("[CPU for all of this"), 3) << log;
  EXPECT_EQ(count("Beginning the extrapolation"), 1) << log;
  // The UDC file asks for post-simulation pass 1 after the extrapolation:
  // a pass of its own, which reads the data again.
  EXPECT_NE(
      log.find("  --->  Beginning pass number 1 of 1-pass calculation.\n"
               "  [On this pass, do all reads and formulas, starting from the updated data.\n",
               at),
      std::string::npos)
      << log;
  EXPECT_NE(log.find(" Reading 'VAL'\n", log.rfind("[On this pass, do all reads")),
            std::string::npos)
      << log;
  // The extra passes moved no result.
  std::vector<float> want(21, 1.0f);
  std::fill(want.begin() + 18, want.end(), 0.0f);
  EXPECT_EQ(results("sim.sl4"), want);
  for (const char* f : {"sim.uc5", "sim.uc6", "sim.uc7"}) EXPECT_TRUE(exists(f)) << f;
}

// Without the post-simulation part ("postsim = no ;") a UDC file wanted
// still has post-simulation pass 1 made, alone: it reads the updated data
// and completes the SLC and UDC files.
TEST_F(Simulating, AUdcFileAloneAsksForPostSimulationPassOne) {
  tables("testmodel2post");
  const Result r = run_cmf(
      "updated file BASE = upd.har ;\nmethod = euler ;\nsteps = 2 ;\nudc file = yes ;\n"
      "postsim = no ;\n");
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string log = without_blank_lines(read("run.log"));
  const std::vector<std::string> lines = {
      "  --->  Beginning pass number 2 of 2-pass calculation.\n"
      "  --->  Beginning pass number 1 of 1-pass calculation.\n"
      "  [On this pass, do all reads and formulas, starting from the updated data.\n",
      "upd.har'.)\n Reading 'VAL'\n",
      "  (Completing the Solution Coefficients (SLC) file.)\n"
      "  (Writing post-simulation values of all Coefficients to UDC file.)\n",
      "  (The program has completed without error.)"};
  ASSERT_TRUE(in_order(log, lines));
  EXPECT_FALSE(has(log, "Beginning pass number 2 of 1-pass")) << log;
  // The UDC file holds VAL (coefficient 2) as the updated data give it.
  const BaseData b;
  const std::vector<float> udc = values("sim.udc", "0002");
  ASSERT_EQ(udc.size(), b.val.size());
  for (size_t i = 0; i < udc.size(); ++i)
    EXPECT_EQ(udc[i], static_cast<float>(b.val[i] * 1.01 * 1.01)) << i;
  EXPECT_FALSE(values("sim.slc", "0002").empty());
  for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
}

// The model has complementarities and no post-simulation part: a UDC file
// wanted has post-simulation pass 1 made alone, which completes the SLC
// and UDC files and is followed by the AVC file of their averages, with
// the accurate run alone and with the approximate run alone.
TEST_F(Simulating, UdcAndAvcFilesFollowAPostSimulationOfOnePass) {
  for (const char* method :
       {"method = euler ;\nsteps = 2 ;\n",
        "method = euler ;\nsteps = 3 ;\ncomplementarity do_approx_run = yes ;\n"
        "complementarity do_acc_run = no ;\n"}) {
    SCOPED_TRACE(method);
    const Result r = run_cmf(std::string(method) + "udc file = yes ;\navc file = yes ;\n");
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    EXPECT_TRUE(in_order(log, {"  --->  Beginning pass number 1 of 1-pass calculation.\n",
                               "  (Completing the Solution Coefficients (SLC) file.)\n"
                               "  (Writing post-simulation values of all Coefficients to UDC "
                               "file.)\n"
                               "  (Writing Average values of all Coefficients to AVC file.)\n",
                               "  (The program has completed without error.)"}));
    // The data are not updated: the values before and after the simulation,
    // and so their averages, are those of the data (VAL is coefficient 2).
    const std::vector<float> val = BaseData{}.val;
    EXPECT_EQ(values("sim.slc", "0002"), val);
    EXPECT_EQ(values("sim.udc", "0002"), val);
    EXPECT_EQ(values("sim.avc", "0002"), val);
    const std::vector<std::string> avc = headers("sim.avc");
    for (const char* h : {"0002", "0004", "0007"})
      EXPECT_NE(std::find(avc.begin(), avc.end(), h), avc.end()) << h;
    for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
    for (const char* f :
         {"run.log", "sim.sl4", "sim.slc", "sim.udc", "sim.avc", "out.har", "proj.txt", "run.dis"})
      std::filesystem::remove(dir / f);
  }
}

// No routine of the system writes the report of an Extrapolation Accuracy
// file, so none is made: a Command file that asks for one is refused at
// set-up (below); an answer "y" at the terminal is told so and the run goes
// on without the file.
TEST_F(Simulating, AnExtrapolationAccuracyFileAskedForAtTheTerminalIsNotMade) {
  // At the terminal (the model without complementarities, whose run needs
  // no Command-file statement to decline the accurate run): the method,
  // its three solutions, no existing
  // Equations file, the model's name, version and identifier, the BCV and
  // Solution files, then the answer "y"; the Display file is asked next.
  write("run.sti", "\ne\ne\n3\n2 4 6\nn\ntestmdl2\n1\nthe model\nsim\nsim\ny\nrun.dis\n");
  tables("testmodel2post");
  const Result r = run_program("-sti run.sti");
  EXPECT_TRUE(in_order(without_blank_lines(r.out),
                       {"  Do you want an Extrapolation Accuracy file?  [y/N]",
                        "  (This program writes no Extrapolation Accuracy file.)\n"
                        "  (Not creating an Extrapolation Accuracy file)\n",
                        "  Name of the Display file\n"}));
  EXPECT_FALSE(has(r.out, "fatal error")) << r.out;
  for (const std::string& f : files()) EXPECT_EQ(f.find(".xac"), std::string::npos) << f;
}

const char* const kNoXac =
    "  %% This program writes no Extrapolation Accuracy file.\n"
    "    [Remove \"extrapolation accuracy file = yes ;\" from your Command file.]\n"
    "   (ERROR RETURN FROM ROUTINE: QGONDF)\n"
    "   (E-No Extrapolation Accuracy file in this program)\n";

const char* const kApproxAlone =
    "complementarity do_approx_run = yes ;\ncomplementarity do_acc_run = no ;\n";
const char* const kApproxAloneEuler =
    "  \"complementarity do_acc_run = no ;\" is only allowed\n"
    "   if are doing single multi-step Euler solve over one\n"
    "   subinterval without automatic accuracy. Since this\n"
    "   not the case here, will not continue.\n"
    "  [See section 16.5.6 of KVD-3.]\n"
    "   (ERROR RETURN FROM ROUTINE: QGONDF)\n"
    "   (E-Problem setting up not to do accurate run)\n"
    "   (ERROR RETURN FROM ROUTINE: QGPROG)\n";

// The refusals of the simulation set-up, each before the first pass.
TEST_F(Simulating, RefusalsOfTheSetUp) {
  struct Case {
    const char* name;
    std::string extra;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"Newton's method without the Newton variable",
       "method = euler ;\nsteps = 2 ;\nNWT = yes ;\n",
       {"  %% The Newton variable \"$del_Newton\" is not in the model.\n"
        "    Did you use option NWT when you ran QORDA?\n"
        "    [See section 7.5 of KVD-3 for more details.]\n",
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-Newton variable not found)\n"}},
      {"automatic accuracy with Newton's method",
       "method = euler ;\nNWT = yes ;\nautomatic accuracy = yes ;\nsteps = 2 4 6 ;\n",
       {"  %% Automatic accuracy cannot be used with Newton's method.\n"
        "   (ERROR RETURN FROM ROUTINE: QGCAA )\n   (E-Aut acc and Newton incompatible)\n"
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"}},
      {"a reused BCV file with extra statements",
       "method = euler ;\nsteps = 2 ;\nuse equations file old ;\nxwrite TOT to terminal ;\n",
       {" (Using existing Base Coefficient Values file\n",
        "  Using existing BCV file is not compatible with\n"
        "   extra QORDA-like statements on Command file.\n"
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-BCV and extra statements not "
        "compatible)\n"}},
      {"complementarities without levels results",
       "method = euler ;\nsteps = 2 ;\ncomplementarity do_approx_run = yes ;\n"
       "complementarity do_acc_run = no ;\n"
       "levels results = no ;\n",
       {"  %% You must calculate levels results\n"
        "    when model contains complementarities.\n"
        "   Remove \"levels results = no ;\" statement from CMF file.\n"
        "   (ERROR RETURN FROM ROUTINE: QGCPPR)\n"
        "   (E-Ignoring levels results not allowed with complementarities)\n"}},
      {"complementarities with a reused BCV file",
       "method = euler ;\nsteps = 2 ;\ncomplementarity do_approx_run = yes ;\n"
       "complementarity do_acc_run = no ;\n"
       "use equations file old ;\n",
       {"  %% Cannot use existing Equations and BCV file\n"
        "    when model contains complementarities.\n"
        "   (ERROR RETURN FROM ROUTINE: QGCPPR)\n"
        "   (E-Using old Eq/BCV not allowed with complementarities)\n"}},
      // The program makes a simulation in one subinterval: a run that asks
      // for more would end with a part of its shocks applied.
      {"three subintervals",
       "method = euler ;\nsteps = 2 4 ;\nsubintervals = 3 ;\n",
       {"  (Number of subintervals is 3.)",
        "  %% This program makes a simulation in one subinterval only.\n"
        "    [Remove the \"subintervals =\" statement from your Command file.]\n"
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-One subinterval only in this program)\n"}},
      {"automatic accuracy",
       "method = euler ;\nsteps = 2 4 6 ;\nautomatic accuracy = yes ;\n",
       {"  %% This program makes a simulation in one subinterval only.\n"
        "    [Remove \"automatic accuracy = yes ;\" from your Command file.]\n"
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-One subinterval only in this program)\n"}},
      // No routine writes an Extrapolation Accuracy file's report, whether
      // the run extrapolates or debug option 1 asks for the file.
      {"an Extrapolation Accuracy file",
       "method = euler ;\nsteps = 2 4 6 ;\nextrapolation accuracy file = yes ;\n",
       {kNoXac}},
      {"an Extrapolation Accuracy file of one solution",
       "method = euler ;\nsteps = 2 ;\ndebug options = 1 ;\nextrapolation accuracy file = yes ;\n",
       {kNoXac}},
      // An AVC file needs the SLC and UDC files.
      {"an AVC file without a UDC file",
       "method = euler ;\nsteps = 2 ;\navc file = yes ;\n",
       {"  %% Can only write AVC file if producing both SLC and UDC files.\n"
        "    [Add \"udc file = yes ;\",\n"
        "     or remove \"avc file = yes ;\" from your Command file.]\n",
        "   (ERROR RETURN FROM ROUTINE: QGONDF)\n   (E-AVC/SLC/UDC problem)\n"}},
      {"an AVC file without an SLC file",
       "method = euler ;\nsteps = 2 ;\nudc file = yes ;\navc file = yes ;\nslc file = no ;\n",
       {"    [Remove \"slc file = no ;\",\n"
        "     or remove \"avc file = yes ;\" from your Command file.]\n"}},
      {"an AVC file without either",
       "method = euler ;\nsteps = 2 ;\navc file = yes ;\nslc file = no ;\n",
       {"    [Add \"udc file = yes ;\" and remove \"slc file = no ;\",\n"
        "     or remove \"avc file = yes ;\" from your Command file.]\n"}},
      // The approximate run alone is a single Euler solution: never an
      // extrapolation from several solutions, whatever the method.
      {"the approximate run alone by Gragg's method, extrapolated",
       "method = gragg ;\nsteps = 3 5 7 ;\n" + std::string(kApproxAlone),
       {kApproxAloneEuler}},
      {"the approximate run alone, three Euler solutions",
       "method = euler ;\nsteps = 2 4 6 ;\n" + std::string(kApproxAlone),
       {kApproxAloneEuler}},
  };
  old_equations_and_bcv_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run_cmf(c.extra);
    EXPECT_EQ(r.code, 1);
    const std::string log = without_blank_lines(read("run.log"));
    for (const std::string& l : c.lines) EXPECT_TRUE(has(log, l)) << l << "\n" << log;
    // No pass was begun, no output is left.
    EXPECT_FALSE(has(log, "Beginning the preliminary pass"));
    EXPECT_FALSE(has(log, "fatal error")) << log;
    for (const std::string& f : files())
      EXPECT_TRUE(f.rfind("old.", 0) == 0 || f.rfind("run.", 0) == 0 || f == "base.har" ||
                  f == "years.txt")
          << f;
    // The user's files are as they were.
    EXPECT_EQ(read("old.bcv"), "");
    std::filesystem::remove(dir / "run.log");
  }
}

// Subtotals with a reused BCV file: refused as the preliminary pass starts.
TEST_F(Simulating, SubtotalsWithAReusedBcvFile) {
  old_equations_and_bcv_files();
  const Result r = run_cmf("method = euler ;\nsteps = 2 ;\nuse equations file old ;\n");
  EXPECT_EQ(r.code, 1);
  const std::string log = without_blank_lines(read("run.log"));
  EXPECT_TRUE(has(log,
                  "  --->  Beginning the preliminary pass (aimed at sets and subsets).\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                  "   (E-Subtotals and reusing old Eq file not compatible)\n"))
      << log;
  EXPECT_FALSE(has(log, "Set 'REG'"));
  EXPECT_EQ(read("old.bcv"), "");
}

// A solution-method statement given twice ends the run with the reader's
// own error, before any pass: never through the fatal end of a message
// written while the status holds the error.
// The runs of a model with complementarities and their subtotals under
// every setting that touches them (the approximate run asked for or not;
// the accurate run asked for, the settings' default, or declined; a
// subtotal statement or none; "complementarity subtotals" absent,
// approximate or accurate; "complementarity approx_as_subtot" absent, yes
// or no): no setting reaches an internal error, and each run either says
// what it does or is refused at set-up, naming the statements to change,
// before anything is said of its subtotals. The program makes the
// approximate run without an accurate run after it, or the accurate run
// alone, so set-up refuses both runs and neither run, subtotal statements
// calculated on a run that is not made, the approximate solution as a
// subtotal of a run without it or of a run whose subtotals are calculated
// on the accurate run, and the approximate solution as the only subtotal,
// which no statement defines; the other runs complete, and their Solution
// file holds subtotals exactly when a subtotal statement is calculated on
// the run that is made. The statement's other settings are said with them.
TEST_F(Simulating, TheComplementarityRunSettingsEachSayWhatTheRunDoesOrAreRefused) {
  // The statement's other settings, said as the run is made, those of the
  // approximate run only when it is made.
  const char* const kOtherSettings =
      "complementarity report_state_changes = no ;\ncomplementarity steps_approx_run = 3 ;\n"
      "complementarity redo_steps = no ;\ncomplementarity redo_step_min_fraction = 0.25 ;\n"
      "complementarity state/bound_error = warn ;\n";
  const std::string closure =
      "exogenous p ;\nrest endogenous ;\nshock p = uniform 1 ;\nverbal description =\nA test ;\n";
  enum On { kDefault, kApprox, kAccurate };
  enum As { kBlank, kYes, kNo };
  const char* const on_text[] = {"", "complementarity subtotals = approximate ;\n",
                                 "complementarity subtotals = accurate ;\n"};
  const char* const as_text[] = {"", "complementarity approx_as_subtot = yes ;\n",
                                 "complementarity approx_as_subtot = no ;\n"};
  auto refusal = [](std::initializer_list<const char*> lines, const char* error) {
    std::string t;
    for (const char* l : lines) t += l + std::string("\n");
    return t + "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (" + error + ")\n";
  };
  const std::string no_accurate =
      refusal({"  %% This program makes no accurate run after the approximate run",
               "    of a model with complementarities.",
               "    [Add \"complementarity do_acc_run = no ;\" to your Command file.]"},
              "E-No accurate run after the approximate run in this program");
  const std::string neither =
      refusal({"  %% This run makes neither the approximate run nor the accurate run",
               "    of a model with complementarities.",
               "    [Remove \"complementarity do_acc_run = no ;\" or",
               "     \"complementarity do_approx_run = no ;\" from your Command file.]"},
              "E-Neither approximate nor accurate run asked for");
  const std::string on_accurate =
      refusal({"  %% The subtotals cannot be calculated on the accurate run,",
               "    which \"complementarity do_acc_run = no ;\" says not to make.",
               "    [Change to \"complementarity subtotals = approximate ;\" or remove",
               "     the \"subtotal\" statements from your Command file.]"},
              "E-Subtotals on accurate run but no accurate run");
  const std::string on_approximate =
      refusal({"  %% The subtotals cannot be calculated on the approximate run,",
               "    which this run does not make.",
               "    [Change to \"complementarity subtotals = accurate ;\" or remove",
               "     \"complementarity do_approx_run = no ;\" from your Command file.]"},
              "E-Subtotals on approx run but no approx run");
  const std::string as_on_accurate =
      refusal({"  %% The approximate solution can be a subtotal only when",
               "    the subtotals are calculated on the approximate run.",
               "    [Remove \"complementarity approx_as_subtot =\" or",
               "     \"complementarity subtotals = accurate ;\" from your Command file.]"},
              "E-Approx solution as subtotal needs subtotals on approx run");
  const std::string as_alone =
      refusal({"  %% The approximate solution can be a subtotal only beside",
               "    the subtotals of \"subtotal\" statements.",
               "    [Add a \"subtotal\" statement or remove",
               "     \"complementarity approx_as_subtot =\" from your Command file.]"},
              "E-Approx solution as subtotal needs a subtotal statement");
  const std::string as_without_approx =
      refusal({"  %% The approximate solution cannot be a subtotal",
               "    of a run that makes no approximate run.",
               "    [Remove \"complementarity approx_as_subtot =\" or",
               "     \"complementarity do_approx_run = no ;\" from your Command file.]"},
              "E-Approx solution as subtotal needs the approx run");
  for (const bool approx : {true, false}) {
    for (const bool accurate : {false, true}) {
      for (const bool statement : {true, false}) {
        for (const On on : {kDefault, kApprox, kAccurate}) {
          for (const As as : {kBlank, kYes, kNo}) {
            const std::string settings =
                std::string(approx ? "complementarity do_approx_run = yes ;\n"
                                   : "complementarity do_approx_run = no ;\n") +
                (accurate ? "" : "complementarity do_acc_run = no ;\n") +
                (statement ? "subtotal p = the price shock ;\n" : "") + on_text[on] + as_text[as] +
                kOtherSettings;
            SCOPED_TRACE(settings);
            write("run.cmf", kFiles + closure + "method = euler ;\nsteps = 2 ;\n" + settings);
            const Result r = run_program("-cmf run.cmf");
            const std::string log = without_blank_lines(read("run.log"));
            EXPECT_FALSE(has(log, "internal program error")) << log;
            EXPECT_FALSE(has(log, "NSUBTO")) << log;
            // The run the subtotals are calculated on.
            const bool on_approx = on == kDefault ? approx : on == kApprox;
            const std::string refused = approx ? (accurate                       ? no_accurate
                                                  : statement && on == kAccurate ? on_accurate
                                                  : as != kYes                   ? ""
                                                  : on == kAccurate              ? as_on_accurate
                                                  : !statement                   ? as_alone
                                                                                 : "")
                                               : (!accurate                    ? neither
                                                  : statement && on == kApprox ? on_approximate
                                                  : as == kYes                 ? as_without_approx
                                                                               : "");
            const bool completes = refused.empty();
            // What the run says of its runs and subtotals, only when it is
            // made.
            const std::pair<const char*, bool> words[] = {
                {"(Will do approx run for complementarities.)", approx},
                {"(Will not do approx run for complementarities.)", !approx},
                {"(Will not do accurate run for complementarities.)", !accurate},
                {"(Will do accurate run for complementarities.)", false},
                {"(Subtotals will be calculated on approximate run.)", statement && on == kApprox},
                {"(Subtotals will be calculated on accurate run.)", statement && on == kAccurate},
                {"(Approximate solution will be first subtotal.)",
                 approx && (as == kYes || (as == kBlank && statement))},
                {"(Approximate solution will not be a subtotal.)", approx && as == kNo},
                {"(Not reporting state changes for complementarities.)", true},
                {"(Approximate run will use 3 Euler steps.)", approx},
                {"(Will not redo steps if state changes during approx run.)", approx},
                {"(Complmentarities: redo_step_min_fraction set at 0.25", approx},
                {"(State/bound errors for complementarities will not be fatal.)", true},
            };
            for (const auto& [text, said] : words)
              EXPECT_EQ(has(log, text), completes && said) << text << "\n" << log;
            if (!completes) {
              EXPECT_EQ(r.code, 1) << log;
              EXPECT_TRUE(has(log, refused)) << log;
              EXPECT_FALSE(has(log, "Beginning the preliminary pass")) << log;
              EXPECT_FALSE(exists("sim.sl4"));
            } else {
              EXPECT_EQ(r.code, 0) << log;
              EXPECT_EQ(has(log, "Beginning approximate complementarity run"), approx) << log;
              EXPECT_EQ(cina("sim.sl4"), statement && on_approx == approx ? "bn" : "yn");
              const std::vector<std::string> heads = headers("sim.sl4");
              EXPECT_EQ(std::find(heads.begin(), heads.end(), "S001") != heads.end(),
                        statement && on_approx == approx);
            }
            for (const std::string& f : files())
              if (f != "run.cmf" && f.find(".har") == std::string::npos &&
                  f.find(".txt") == std::string::npos && f != "bin")
                std::filesystem::remove(dir / f);
          }
        }
      }
    }
  }
}

// The Solution file holds the subtotals that set-up announces, one header
// each ("S001" on) in the order the main program counts them: the
// approximate solution of the approximate run first or last when it is a
// subtotal, its values the approximate run's results, and each subtotal
// statement's own, the effects of the shocks to the variables it names
// (p is shocked; x is not). A model without complementarities makes no
// approximate run: its statements of them are not said and its subtotals
// are its statements' alone.
TEST_F(Simulating, TheSolutionFileHoldsTheSubtotalsSetUpAnnounces) {
  const std::string closure =
      "exogenous p ;\nrest endogenous ;\nshock p = uniform 1 ;\n"
      "subtotal p = the price shock ;\nsubtotal x = No quantity shock ;\n"
      "verbal description =\nA test ;\nmethod = euler ;\nsteps = 2 ;\n";
  const std::string approx_alone =
      "complementarity do_approx_run = yes ;\ncomplementarity do_acc_run = no ;\n";
  struct Case {
    const char* name;
    const char* tables;
    std::string settings;
    const char* said;             // what set-up says of the approximate solution
    std::vector<char> subtotals;  // 'a' the approximate solution, 'p' and 'x' the statements'
  };
  const std::vector<Case> cases = {
      {"first",
       "testmodel2sim",
       approx_alone + "complementarity approx_as_subtot = yes ;\n",
       "  (Approximate solution will be first subtotal.)",
       {'a', 'p', 'x'}},
      {"first by default",
       "testmodel2sim",
       approx_alone,
       "  (Approximate solution will be first subtotal.)",
       {'a', 'p', 'x'}},
      {"last",
       "testmodel2sim",
       approx_alone + "complementarity approx_as_subtot = last ;\n",
       "  (Approximate solution will be last subtotal.)",
       {'p', 'x', 'a'}},
      {"not a subtotal",
       "testmodel2sim",
       approx_alone + "complementarity approx_as_subtot = no ;\n",
       "  (Approximate solution will not be a subtotal.)",
       {'p', 'x'}},
      {"the accurate run alone",
       "testmodel2sim",
       "complementarity do_approx_run = no ;\n",
       "",
       {'p', 'x'}},
      {"no complementarities",
       "testmodel2post",
       "updated file BASE = upd.har ;\n" + approx_alone +
           "complementarity approx_as_subtot = yes ;\ncomplementarity subtotals = approx ;\n"
           "complementarity steps_approx_run = 3 ;\ncomplementarity report_state_changes = no ;\n",
       "",
       {'p', 'x'}},
  };
  std::vector<float> cums(21, 1.0f), zeros(21, 0.0f);
  std::fill(cums.begin() + 18, cums.end(), 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables(c.tables);
    write("run.cmf", kFiles + closure + c.settings);
    const Result r = run_program("-cmf run.cmf");
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    EXPECT_EQ(has(log, "Approximate solution will"), *c.said != 0) << log;
    if (*c.said != 0) {
      EXPECT_TRUE(in_order(log, {c.said, "Beginning approximate complementarity run"}));
    }
    if (std::string(c.tables) == "testmodel2post") {
      EXPECT_FALSE(has(log, "complementarities")) << log;
      EXPECT_FALSE(has(log, "Approximate run")) << log;
    }
    EXPECT_EQ(cina("sim.sl4"), "bn");
    EXPECT_EQ(results("sim.sl4"), cums);
    const std::vector<std::string> heads = headers("sim.sl4");
    for (size_t k = 1; k <= 4; ++k) {
      const std::string h = "S00" + std::to_string(k);
      const bool held = k <= c.subtotals.size();
      EXPECT_EQ(std::find(heads.begin(), heads.end(), h) != heads.end(), held) << h;
      if (held) {
        EXPECT_EQ(values("sim.sl4", h.c_str()), c.subtotals[k - 1] == 'x' ? zeros : cums) << h;
      }
    }
    for (const std::string& f : files())
      if (f != "run.cmf" && f != "base.har" && f != "years.txt") std::filesystem::remove(dir / f);
  }
}

// A model with complementarities whose run asks for the accurate run after
// the approximate one (the settings' default) is refused at set-up, naming
// the statement that declines it; with that statement the approximate run
// alone, a single Euler solution, is made and completes.
TEST_F(Simulating, TheAccurateRunAfterTheApproximateRunIsRefused) {
  const std::string method =
      "method = euler ;\nsteps = 6 ;\ncomplementarity do_approx_run = yes ;\n";
  Result r = run_cmf(method);
  EXPECT_EQ(r.code, 1) << r.out;
  std::string log = without_blank_lines(read("run.log"));
  EXPECT_TRUE(has(log,
                  "  %% This program makes no accurate run after the approximate run\n"
                  "    of a model with complementarities.\n"
                  "    [Add \"complementarity do_acc_run = no ;\" to your Command file.]\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                  "   (E-No accurate run after the approximate run in this program)\n"))
      << log;
  EXPECT_FALSE(has(log, "Beginning approximate complementarity run")) << log;
  EXPECT_FALSE(has(log, "completed without error")) << log;
  EXPECT_FALSE(exists("sim.sl4"));
  std::filesystem::remove(dir / "run.log");
  r = run_cmf(method + "complementarity do_acc_run = no ;\n");
  EXPECT_EQ(r.code, 0) << r.out;
  log = without_blank_lines(read("run.log"));
  EXPECT_TRUE(in_order(log, {"  (Will not do accurate run for complementarities.)",
                             "  ===> Beginning approximate complementarity run (6-step Euler).",
                             "  (The program has completed without error.)"}));
  EXPECT_FALSE(has(log, "Beginning the extrapolation")) << log;
  EXPECT_TRUE(exists("sim.sl4"));
}

// Subintervals or automatic accuracy asked for on the command line: the
// refusal names the word there, not a statement the Command file lacks.
TEST_F(Simulating, SubintervalsFromTheCommandLineAreRefusedByTheirWord) {
  struct Case {
    const char* args;
    const char* steps;
    const char* word;
  };
  for (const Case& c : {Case{"-si=3", "2 4", "\"-si=\""}, Case{"-aa", "2 4 6", "\"-aa\""}}) {
    SCOPED_TRACE(c.args);
    write("run.cmf", kFiles + std::string(kClosure) + "method = euler ;\nsteps = " + c.steps +
                         " ;\ncomplementarity do_approx_run = no ;\n");
    const Result r = run_program(std::string("-cmf run.cmf ") + c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    EXPECT_TRUE(has(log,
                    "  %% This program makes a simulation in one subinterval only.\n"
                    "    [Remove " +
                        std::string(c.word) +
                        " from your command line.]\n"
                        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                        "   (E-One subinterval only in this program)\n"))
        << log;
    std::filesystem::remove(dir / "run.log");
  }
}

// The test model takes its shocks and its subtotals in one form each: a
// statement of another is refused, naming it, and leaves no Solution file.
TEST_F(Simulating, AStatementOfAFormTheModelDoesNotTakeIsRefused) {
  struct Case {
    const char* statement;
    const char* form;
    const char* status;
  };
  const char* const shock = "shocks are \"shock NAME = uniform VALUE ;\"";
  const char* const subtotal = "subtotals are \"subtotal NAME ... = DESCRIPTION ;\"";
  for (const Case& c :
       {Case{"shock p = 5 ;", shock, "shock"}, Case{"shock p = uniform ;", shock, "shock"},
        Case{"shock p = uniform 1x ;", shock, "shock"},
        Case{"subtotal p(agr,nth) = a ;", subtotal, "subtotal"},
        Case{"subtotal w = b ;", subtotal, "subtotal"},
        Case{"subtotal = nothing ;", subtotal, "subtotal"}}) {
    SCOPED_TRACE(c.statement);
    write("run.cmf", kFiles +
                         std::string("exogenous p ;\nrest endogenous ;\nverbal description =\n"
                                     "A test ;\n") +
                         (c.status[1] == 'u' ? "shock p = uniform 1 ;\n" : "") + c.statement +
                         "\nmethod = euler ;\nsteps = 2 ;\ncomplementarity do_approx_run = no ;\n");
    const Result r = run_program("-cmf run.cmf");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    std::string named(c.statement);
    named.erase(named.size() - 2);
    EXPECT_TRUE(has(log, "  %% The test model does not take the statement \"" + named +
                             " ;\".\n    [Its " + c.form + ".]\n"))
        << log;
    EXPECT_TRUE(has(log, "(E-Test model: " + std::string(c.status) + " statement not understood)"))
        << log;
    EXPECT_FALSE(exists("sim.sl4"));
    std::filesystem::remove(dir / "run.log");
  }
}

TEST_F(Simulating, ASolutionMethodStatementGivenTwiceEndsWithItsOwnError) {
  const std::string aa = "automatic accuracy = yes ;\nmethod = euler ;\nsteps = 2 4 6 ;\n";
  const std::string euler = "method = euler ;\nsteps = 2 ;\n";
  struct Case {
    std::string settings;
    const char* statement;
  };
  const Case cases[] = {
      {euler, "range test updated values = both ;"}, {aa, "range test updated values = no ;"},
      {euler, "range test initial values = warn ;"}, {aa, "accuracy criterion = data ;"},
      {aa, "minimum subinterval fails = stop ;"},    {euler, "newton shock = yes ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Result r = run_cmf(c.settings + c.statement + "\n" + c.statement + "\n");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string log = without_blank_lines(read("run.log"));
    EXPECT_TRUE(has(log, " %% Found more than one command beginning with")) << log;
    EXPECT_TRUE(has(log,
                    "   (ERROR RETURN FROM ROUTINE: CMPSC )\n"
                    "   (E-Repeated command not allowed here)\n"))
        << log;
    EXPECT_FALSE(has(log, "fatal error")) << log;
    EXPECT_FALSE(has(log, "Beginning the preliminary pass")) << log;
    EXPECT_TRUE(has(r.out, "(The program terminated with an error.)")) << r.out;
    std::filesystem::remove(dir / "run.log");
  }
}

}  // namespace

namespace {

// An Equations file saved by one run and named for use by the next: the
// second run, which reads it, fails for want of a BCV file of its name,
// and the Equations file stays as the first run left it.
TEST_F(Simulating, AnEquationsFileARunReadsIsNeverDeleted) {
  Result r = run_cmf("method = euler ;\nsteps = 2 ;\nequations file = eqf ;\n");
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(exists("eqf.eq4"));
  ASSERT_FALSE(exists("eqf.bcv"));
  const std::string saved = read("eqf.eq4");
  r = run_cmf("method = euler ;\nsteps = 2 ;\nuse equations file eqf ;\n");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(has(r.out, "UNABLE TO OPEN FILE 'eqf.bcv'.")) << r.out;
  EXPECT_FALSE(has(r.out, "Equations file has been deleted")) << r.out;
  ASSERT_TRUE(exists("eqf.eq4"));
  EXPECT_EQ(read("eqf.eq4"), saved);
}

}  // namespace

namespace {

// A simulation whose close-down finds a fault of its results (a breach of
// the shocks, too many equations not solved accurately, accuracy too low)
// ends with that error, and every output, complete, takes its name: the
// earlier files of the names are replaced, no temporary file is left.
TEST_F(Simulating, LateErrorsOfTheResultsLeaveTheCompleteOutputsUnderTheirNames) {
  struct Case {
    const char* fault;
    const char* steps;
    const char* said;
  };
  const Case cases[] = {
      {"shocks", "steps = 2 ;\n", "   (E-Shock/Solution check problem)\n"},
      {"warnings", "steps = 2 ;\n", "   (E-Too many equations not well satisfied)\n"},
      {"accuracy", "steps = 2 4 6 ;\n", "   (E-Accuracy too low)\n"},
  };
  const std::vector<std::string> outputs = {"out.har", "proj.txt", "run.dis", "sim.sl4"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    for (const std::string& f : outputs) write(f, "An earlier file.\n");
    write("run.cmf", kFiles + kClosure + "method = euler ;\n" + c.steps +
                         "complementarity do_approx_run = no ;\n");
    const Result r =
        run_program("-cmf run.cmf", "", "TESTMODEL2_LATE_ERROR=" + std::string(c.fault) + " ");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    EXPECT_TRUE(has(r.out, "(The program terminated with an error.)")) << r.out;
    for (const std::string& f : outputs) {
      EXPECT_NE(read(f), "An earlier file.\n") << f;
      EXPECT_TRUE(has(r.out, "(Existing file '" + f + "' has been deleted.)")) << f << r.out;
    }
    EXPECT_FALSE(results("sim.sl4").empty());
    EXPECT_TRUE(has(read("run.dis"), "Display of")) << read("run.dis");
    EXPECT_FALSE(has(r.out, "Retained (possibly incomplete)")) << r.out;
    EXPECT_TRUE(has(r.out, "(Display file is '" + path("run.dis") + "'.)")) << r.out;
    for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
  }
}

}  // namespace
