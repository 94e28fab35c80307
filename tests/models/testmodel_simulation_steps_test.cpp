// Steps of the main program's simulation branch in runs of the tests' small
// model as a model that simulates (the program testmodel2 with the
// auxiliary files of testmodel2sim.txt), run in-process so that the main
// program's cells can be looked at after the run.
#include "frame/kvbas1.hpp"
#include "models/testmodel2/model.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "program/main_state.hpp"
#include "program/simulation_steps.hpp"
#include "simulation/variable_headers.hpp"
#include "startup/quiet_run.hpp"
#include "startup/start_up.hpp"
#include "tests/models/testmodel_fixture.hpp"
#include "tests/program/program_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::has;
using tm2test::ModelRun;

const std::string kFiles = tm2test::kModelFiles + std::string("solution file = sim ;\n");

const char* const kClosure =
    "exogenous p ;\n"
    "rest endogenous ;\n"
    "shock p = uniform 1 ;\n"
    "method = euler ;\n"
    "steps = 2 ;\n"
    "verbal description =\nA uniform price shock ;\n";

class SimulationSteps : public ModelRun {
 protected:
  void SetUp() override {
    ModelRun::SetUp();
    data(BaseData{});
  }
  // The model's tables say it simulates.
  void simulating() {
    for (const char* ext : {".axs", ".axt"})
      std::filesystem::copy_file(
          std::filesystem::path(MK_BIN_DIR) / ("testmodel2sim" + std::string(ext)),
          dir / "bin" / ("testmodel2" + std::string(ext)),
          std::filesystem::copy_options::overwrite_existing);
  }
  struct Outcome {
    int code = -1;
    std::string out;
  };
  // Runs the model here with the Command file name.cmf holding the files'
  // statements and text; look then inspects the run's cells.
  template <class Look>
  Outcome go(const std::string& name, const std::string& text, Look look) {
    write(name + ".cmf", kFiles + text);
    progtest::CmfRun p("testmodel2", name + ".cmf", path("bin/testmodel2"));
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Outcome r;
    r.code = p.go(kv::testmodel2::model_program());
    std::filesystem::current_path(back);
    r.out = p.out.str();
    look(p.run);
    return r;
  }
};

// The complementarity settings' defaults ask for the approximate run,
// which a model with complementarities makes and one without does not; a
// UDC file wanted says post-simulation pass 1 is to be made.
TEST_F(SimulationSteps, ApproximateRunAndPostSimulationPassOneFlags) {
  struct Case {
    const char* name;
    bool sim;  // the model's tables say it simulates (it has a complementarity)
    std::string text;
    bool approx;
    int pass1;
  };
  const std::vector<Case> cases = {
      {"a model without complementarities", false, "", false, 0},
      {"a model with a complementarity", true,
       kClosure + std::string("complementarity do_acc_run = no ;\n"), true, 0},
      {"its approximate run declined", true,
       kClosure + std::string("complementarity do_approx_run = no ;\n"), false, 0},
      {"a UDC file wanted", true,
       kClosure + std::string("complementarity do_approx_run = no ;\nudc file = yes ;\n"), false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sim) simulating();
    bool approx = !c.approx;
    int pass1 = -1, postsim = -1;
    const Outcome r = go("run", c.text, [&](kv::Run& run) {
      approx = run.get<kv::QGMAIN>().APPROX;
      pass1 = run.get<kv::PSIMMOD1>().DOPOSTSIMPASS1;
      postsim = run.get<kv::PSIMMOD1>().DOPOSTSIM;
    });
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(approx, c.approx);
    EXPECT_EQ(has(r.out, "===> Beginning approximate complementarity run"), c.approx) << r.out;
    EXPECT_EQ(pass1, c.pass1);
    EXPECT_EQ(postsim, 0);
  }
}

// A run that saves its Equations and BCV files completes and keeps both; a
// run that uses them takes its sets from the BCV file on the preliminary
// pass, has the Equations file's counts checked against the model's after
// it (RDNEQ) and sizes the matrix arrays by the file's nonzeros (ALLMNZ2);
// it stops where the equation code would take up the files on pass 1,
// leaving both as they were.
TEST_F(SimulationSteps, AnEquationsFileSavedThenUsed) {
  simulating();
  const std::string base = kClosure + std::string("complementarity do_approx_run = no ;\n");
  // The files in header-array form, and in counted records (debug option 184).
  for (const std::string debug : {"", " 184"}) {
    SCOPED_TRACE("debug options" + debug);
    for (const char* f : {"old.eq4", "old.bcv"}) std::filesystem::remove(dir / f);
    const std::string options = "debug options = 95" + debug + " ;\n";
    const Outcome saved =
        go("save", base + options + "equations file = old ;\nBCV file = old ;\n", [](kv::Run&) {});
    ASSERT_EQ(saved.code, 0) << saved.out;
    EXPECT_FALSE(has(saved.out, "Incomplete new")) << saved.out;
    for (const std::string& f : files()) EXPECT_NE(f.rfind("part-", 0), 0u) << f;
    const std::string eq = read("old.eq4"), bcv = read("old.bcv");
    ASSERT_FALSE(eq.empty());
    ASSERT_FALSE(bcv.empty());

    bool bcvsets = false;
    const Outcome used = go("use", base + options + "use equations file old ;\n",
                            [&](kv::Run& run) { bcvsets = run.get<kv::QGSIMM>().BCVSETS; });
    EXPECT_EQ(used.code, 1);
    EXPECT_TRUE(bcvsets);
    const std::string log = read("run.log");
    size_t at = 0;
    for (const char* line : {
             " (Using existing Equations file '",
             "  --->  Beginning the preliminary pass (aimed at sets and subsets).\n",
             " (ALLMNZ2 - ACTION=\"p\", N1=18, N2=18, N3=18, MNZNOX is FALSE)\n",
             // The total memory again, with the matrix arrays as made.
             "  [This includes memory relating to MMNZ=18, MMNZ1=18 and MMNZ2=18.]\n",
             "  after preliminary allocation of MMNZ,MMNZ1 (USOEBC case).)\n",
             "  --->  Beginning pass number 1 of 2-pass calculation.\n",
             "   (E-Expect SZENDN  true)\n",
         }) {
      const size_t p = log.find(line, at);
      ASSERT_NE(p, std::string::npos) << line << "\n" << log;
      at = p;
    }
    // The statement routines were not called on the preliminary pass.
    EXPECT_FALSE(has(log, "Set 'REG'")) << log;
    EXPECT_EQ(read("old.eq4"), eq);
    EXPECT_EQ(read("old.bcv"), bcv);
  }
}

// An Equations file whose counts are not the model's: the condensed
// variables, the rows or the column pointers.
TEST_F(SimulationSteps, AnEquationsFileOfAnotherModelIsRefused) {
  simulating();
  const std::string base = kClosure + std::string("complementarity do_approx_run = no ;\n");
  ASSERT_EQ(go("save", base + "equations file = old ;\nBCV file = old ;\n", [](kv::Run&) {}).code,
            0);
  struct Case {
    const char* name;
    int nvar, nrow, ncptr;
    bool refused;
  };
  const Case cases[] = {
      {"the model's counts", 2, 12, 19, false},
      {"one variable more", 3, 12, 19, true},
      {"a row fewer", 2, 11, 19, true},
      {"a column fewer", 2, 12, 18, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What RDNEQ must find on a header-array Equations file, and no more.
    {
      kv::QuietRun q;
      kv::Status st;
      kv::FlOpenSpec how;
      how.status = kv::FlStatus::Replace;
      how.form = kv::FlForm::Unformatted;
      ASSERT_EQ(kv::fl_open(q.run, 60, path("other.eq4"), how), 0);
      std::vector<kv::FixedStr<15>> names{"p", "x", "y"};
      std::vector<int32_t> ncomp{9, 9, 9};
      std::vector<kv::FixedStr<12>> sets{"REG", "COM"};
      const std::vector<int32_t> args{2, 1, 2, 1, 2, 1};
      const std::vector<float> nonz(18, 1.0f);
      std::vector<int32_t> cptr(static_cast<size_t>(c.ncptr), 1);
      std::vector<kv::FixedStr<20>> eqs{"E_p", "E_w"};
      const int32_t nrow = c.nrow;
      kv::FixedStr<2> wt{"ha"};
      kv::KVFLWT(q.run, "wr", 60, wt, st);
      kv::WMODEL(q.run, 60, "ha", "testmdl2", 1, "the model", st);
      kv::WRVARS(q.run, 60, "ha", 'c', 3, c.nvar, kv::CStrs(names), ncomp.data(), st);
      kv::PUTCV(q.run, 60, "STNM", kv::CStrs(sets), 2, 1, 2, 12, "Sets", st);
      kv::PUTIV(q.run, 60, "VCAR", args.data(), 6, 1, 2 * c.nvar, 1, "Arguments", st);
      kv::PUTIM(q.run, 60, "NROW", &nrow, 1, 1, 1, 1, "Rows", st);
      kv::PUTRV(q.run, 60, "NONZ", nonz.data(), 18, 1, 18, 1, "Nonzeros", st);
      kv::PUTIV(q.run, 60, "CPTR", cptr.data(), c.ncptr, 1, c.ncptr, 1, "Columns", st);
      kv::PUTCV(q.run, 60, "EQNM", kv::CStrs(eqs), 2, 1, 2, 20, "Equations", st);
      kv::PUTIV(q.run, 60, "EQAR", args.data(), 6, 1, 3, 1, "Arguments", st);
      ASSERT_TRUE(st.ok()) << st.trim() << q.text.str();
      ASSERT_EQ(kv::fl_close(q.run, 60), 0);
    }
    const Outcome r =
        go("use", base + "use equations file other ;\nuse bcv file old ;\n", [](kv::Run&) {});
    EXPECT_EQ(r.code, 1);
    const std::string log = read("run.log");
    EXPECT_EQ(has(log,
                  "  Is count mismatch between some features of the\n"
                  "   Equations file being used and the Auxiliary files.\n"),
              c.refused)
        << log;
    EXPECT_EQ(has(log, "   (E-Eq file not compatible with Auxiliary files)\n"), c.refused) << log;
    // The model's counts go on to the matrix arrays and pass 1.
    EXPECT_EQ(has(log, "   (E-Expect SZENDN  true)\n"), !c.refused) << log;
  }
}

// Memory sharing asked for by the Command file: the updated values share
// memory in a simulation, and the model's hook for them is called at the
// start of the subinterval; without it, it is not. The multi-step
// solution rests on its work file meanwhile.
TEST_F(SimulationSteps, SharedUpdatedValuesCallTheModelsHook) {
  simulating();
  const std::string base = kClosure + std::string("complementarity do_approx_run = no ;\n");
  for (const bool share : {false, true}) {
    SCOPED_TRACE(share ? "sharing" : "not sharing");
    int calls = -1;
    bool udcshm = !share;
    const Outcome r = go("run",
                         base + "debug options = 192 ;\n" +
                             (share ? "share_memory yes ;\nshare_memory no_coeff ;\n" : ""),
                         [&](kv::Run& run) {
                           calls = run.get<kv::testmodel2::TESTMODEL2_HOOKS>().SSDAUC;
                           udcshm = run.get<kv::QGMEMWF>().UDCSHM;
                         });
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(udcshm, share);
    EXPECT_EQ(calls, share ? 1 : 0);
    // The solution, parked on its work file while memory is shared, is
    // checked against the shocks.
    EXPECT_TRUE(has(r.out, " [QGCSHS. Maximum error SOLVAL/SHVAL from 1 is 0.0000000.]\n"))
        << r.out;
  }
}

// After the preliminary pass of a simulation the tables of the linear
// system take its rows (12 of the condensed equations and the 3 of the
// backsolved w) and columns (the 18 components of p and x and the 3 of w),
// the results every component.
TEST_F(SimulationSteps, TheSimulationTablesAreSizedForTheLinearSystem) {
  simulating();
  int mco = 0, rows = 0, cols = 0, res = 0;
  const Outcome r = go("run", kClosure + std::string("complementarity do_approx_run = no ;\n"),
                       [&](kv::Run& run) {
                         mco = run.get<kv::RVINC5B>().MCO;
                         rows = run.get<kv::RVINC5>().MMNROW;
                         cols = run.get<kv::RVINC5>().MMNCOL;
                         res = run.get<kv::SIMRES0>().DSMRES;
                       });
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(mco, 21);
  EXPECT_EQ(rows, 15);
  EXPECT_EQ(cols, 21);
  EXPECT_EQ(res, 21);
}

// A run that only makes the Equations file reports the total memory again
// at its close-down, as a simulation does.
TEST_F(SimulationSteps, AnEquationsFileOnlyRunReportsItsMemoryAtTheEnd) {
  simulating();
  for (const bool sim : {true, false}) {
    SCOPED_TRACE(sim ? "a simulation" : "the Equations file only");
    const Outcome r =
        go("run",
           kClosure + std::string("complementarity do_approx_run = no ;\nequations file = eq ;\n") +
               (sim ? "" : "simulation = no ;\n"),
           [](kv::Run&) {});
    EXPECT_EQ(r.code, 0) << r.out;
    int n = 0;
    const std::string t = "  Total memory used so far for all arrays is";
    for (size_t p = r.out.find(t); p != std::string::npos; p = r.out.find(t, p + 1)) ++n;
    EXPECT_EQ(n, 2) << r.out;
    EXPECT_EQ(has(r.out, "(Minimum values for successful completion seem to be:"), sim) << r.out;
    EXPECT_TRUE(exists("eq.eq4"));
    std::filesystem::remove(dir / "eq.eq4");
  }
}

// A BCV file without its sets, or cut short: the run ends with the
// readers' error as the preliminary pass begins, the file as it was.
TEST_F(SimulationSteps, ABcvFileWithoutItsSetsEndsTheRun) {
  simulating();
  const std::string base = kClosure + std::string("complementarity do_approx_run = no ;\n");
  ASSERT_EQ(go("save", base + "equations file = old ;\nBCV file = old ;\n", [](kv::Run&) {}).code,
            0);
  std::filesystem::copy_file(dir / "old.eq4", dir / "other.eq4");
  const std::string whole = read("old.bcv");
  struct Case {
    const char* name;
    std::string bcv;
    const char* line;
  };
  const Case cases[] = {
      {"empty", "", "  There is no header 'SSZ ' on the file.\n"},
      {"cut short", whole.substr(0, whole.size() / 2), "     File ends inside a record.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("other.bcv", c.bcv);
    const Outcome r = go("use", base + "use equations file other ;\n", [](kv::Run&) {});
    EXPECT_EQ(r.code, 1);
    const std::string log = read("run.log");
    EXPECT_TRUE(has(log, c.line)) << log;
    EXPECT_TRUE(has(
        log, "   (ERROR RETURN FROM ROUTINE: QGNTB1)\n   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
        << log;
    EXPECT_FALSE(has(log, "Beginning pass number 1")) << log;
    EXPECT_EQ(read("other.bcv"), c.bcv);
  }
}

}  // namespace
