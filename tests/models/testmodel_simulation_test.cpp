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

const char* const kFiles =
    "log file = run.log ;\n"
    "file BASE = base.har ;\n"
    "file TXTIN = years.txt ;\n"
    "file OUT = out.har ;\n"
    "file TXTOUT = proj.txt ;\n"
    "display file = run.dis ;\n"
    "solution file = sim ;\n";

const char* const kClosure =
    "exogenous p ;\n"
    "rest endogenous ;\n"
    "shock p = uniform 1 ;\n"
    "subtotal p = the price shock ;\n";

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

class Simulating : public ModelRun {
 protected:
  void SetUp() override {
    ModelRun::SetUp();
    for (const char* ext : {".axs", ".axt"})
      std::filesystem::copy_file(
          std::filesystem::path(MK_BIN_DIR) / ("testmodel2sim" + std::string(ext)),
          dir / "bin" / ("testmodel2" + std::string(ext)),
          std::filesystem::copy_options::overwrite_existing);
    data(BaseData{});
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
  Result run_cmf(const std::string& extra) {
    write("run.cmf", std::string(kFiles) + kClosure + extra);
    return run_program("-cmf run.cmf");
  }
};

// The closure, shock and subtotal statements are counted, the banner
// offers the simulation, the method and the Solution file are taken, the
// preliminary pass sizes the variables, and pass 1 opens as the first of
// the method's two; at its end the main program needs what the model's
// equation code would have set up, and stops there. The files of the
// simulation that were begun are not left behind.
TEST_F(Simulating, RunsToWhereTheEquationCodeWouldStart) {
  const Result r = run_cmf("method = euler ;\nsteps = 2 ;\n");
  EXPECT_EQ(r.code, 1);
  const std::string log = without_blank_lines(read("run.log"));
  size_t at = 0;
  for (const char* line : {"      o can carry out multi-step simulations",
                           "  (Doing a single 2-step euler solution.)", " (Solution file is '",
                           "  --->  Beginning the preliminary pass (aimed at sets and subsets).",
                           "   [It also includes 168 bytes for the Variables.]",
                           "  --->  Beginning pass number 1 of 2-pass calculation.",
                           "  (Checking that values of 'SHR' are in the required range.)",
                           "   A fatal error has occurred while running this program.",
                           "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-Expect SZENDN  true)",
                           " (Incomplete new BCV file has been deleted.)"}) {
    const size_t p = log.find(line, at);
    ASSERT_NE(p, std::string::npos) << line << "\n" << log;
    at = p;
  }
  // Eight variable components (p and x over COM x REG, w over REG; t
  // omitted) take 168 bytes above; no Solution file, SLC or BCV file is left.
  EXPECT_FALSE(exists("sim.sl4"));
  EXPECT_FALSE(exists("sim.slc"));
  EXPECT_FALSE(exists("run.bcv"));
}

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
  };
  old_equations_and_bcv_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run_cmf(c.extra);
    EXPECT_EQ(r.code, 1);
    const std::string log = without_blank_lines(read("run.log"));
    for (const std::string& l : c.lines) EXPECT_TRUE(has(log, l)) << l << "\n" << log;
    // No pass was begun.
    EXPECT_FALSE(has(log, "Beginning the preliminary pass"));
    EXPECT_FALSE(exists("sim.sl4"));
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

}  // namespace
