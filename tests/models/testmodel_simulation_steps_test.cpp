// Steps of the main program's simulation branch in runs of the tests' small
// model as a model that simulates (the program testmodel2 with the
// auxiliary files of testmodel2sim.txt), run in-process so that the main
// program's cells can be looked at after the run.
#include "frame/kvbas1.hpp"
#include "models/testmodel2/model.hpp"
#include "program/main_state.hpp"
#include "startup/start_up.hpp"
#include "tests/models/testmodel_fixture.hpp"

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
    kv::Run run;
    std::ostringstream out;
    std::istringstream in("");
    run.out = &out;
    run.err = &out;
    run.in = &in;
    run.mod<kv::KVBAS1>().ARGV = {"testmodel2", "-cmf", name + ".cmf"};
    run.mod<kv::KVPATHSRC>().exe_path = path("bin/testmodel2");
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Outcome r;
    try {
      kv::QGPROG(run, kv::testmodel2::model_program());
    } catch (const kv::RunEnd& e) {
      r.code = e.code;
    }
    std::filesystem::current_path(back);
    r.out = out.str();
    look(run);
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
      {"a model with a complementarity", true, kClosure, true, 0},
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

}  // namespace
