// A stop signal while TESSAREX goes through the names of a large set (a
// product's names made, a union's stored, a range of names written out;
// in the checker of the extra statements and in the run's own set
// statements) ends the run there, through its error close-down: exit code
// 1, the signal named and the routine it stopped in traced, every output
// of the earlier run as it was and nothing of this run's left beside them.
// The run holds itself at a look of the loop at the stop signal
// (KV_HOLD_IN_LOOP), so that the signal comes while the loop runs however
// the machine schedules it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/programs/program_runs.hpp"
#include "tests/support/process_waits.hpp"

namespace {

namespace fs = std::filesystem;

bool has(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

// Two sets of 300 names, their products both ways (90,000 names each) and
// the union of the products, all made by the checker; the two sets are
// written to names.har.
const std::string kChecked = runtest::kTessarexFiles +
                             "xset a # first # (x1 - x300) ;\n"
                             "xset b # second # (y1 - y300) ;\n"
                             "xset p = a x b ;\n"
                             "xset q = b x a ;\n"
                             "xset u = p union q ;\n"
                             "xfile (new) XOUT ;\nfile XOUT = names.har ;\n"
                             "xwrite (set) a to file XOUT header \"XA\" ;\n"
                             "xwrite (set) b to file XOUT header \"XB\" ;\n";
// The same sets with the names read from names.har as the run goes: the
// run's own set statements make the products and the union.
const std::string kRead = runtest::kTessarexFiles +
                          "xfile NAMES ;\nfile NAMES = names.har ;\n"
                          "xset a read elements from file NAMES header \"XA\" ;\n"
                          "xset b read elements from file NAMES header \"XB\" ;\n"
                          "xset p = a x b ;\n"
                          "xset q = b x a ;\n"
                          "xset u = p union q ;\n";

const char* const kOutputs[] = {"nat.har", "trade.har", "disp.har", "struct.har", "names.har"};

class LongStepsStop : public ::testing::Test {
 protected:
  LongStepsStop() : run("tessarex", runtest::database("small", "")) {}
  std::string dir() const { return run.at("x").parent_path().string(); }
  std::map<std::string, std::string> outputs() const {
    std::map<std::string, std::string> m;
    for (const char* f : kOutputs) m[f] = support::read_file(run.at(f));
    return m;
  }
  // Runs the Command file run.cmf held at the look `hold`; once it is held, sends
  // sig and lets it go on. The wait status; held false when the run ended
  // without being held.
  int stopped_run(const std::string& hold, int sig, bool& held) const {
    const pid_t pid =
        support::start_program(dir(), std::string(MK_BIN_DIR) + "/tessarex", "run.cmf",
                               "KV_HOLD_IN_LOOP", (hold + "@" + std::to_string(getpid())).c_str());
    int status = 0;
    held = support::stops_in_time(pid, status);
    if (!held) return status;
    kill(pid, sig);
    kill(pid, SIGCONT);
    if (!support::ends_in_time(pid, status)) ADD_FAILURE() << "the run went on";
    return status;
  }
  runtest::ProgramRun run;
};

TEST_F(LongStepsStop, ASignalInsideALoopOverNamesEndsTheRunThere) {
  const struct {
    const std::string* commands;
    const char* hold;     // the loop and its look
    int sig;              // the signal sent there
    const char* name;     // as the run names it
    const char* routine;  // whose trace line the stop leaves first
    const char* caller;   // and the routine above it
  } cases[] = {
      // The checker's products: the first, and the second well inside.
      {&kChecked, "QGELPR@100", SIGINT, "SIGINT", "QGELPR", "QBSST "},
      {&kChecked, "QGELPR@150000", SIGHUP, "SIGHUP", "QGELPR", "QBSST "},
      // The checker's range of names, and its union stored.
      {&kChecked, "set elements@200", SIGTERM, "SIGTERM", "QBSST ", "QGPEST"},
      {&kChecked, "set operation@170000", SIGINT, "SIGINT", "QBSST ", "QGPEST"},
      // The run's own set statements: the first product, then the union.
      {&kRead, "QGELPR@100", SIGTERM, "SIGTERM", "QGELPR", "QGST  "},
      {&kRead, "QGST@100000", SIGHUP, "SIGHUP", "QGST  ", "QGPROG"},
  };
  const std::string* earlier_commands = nullptr;
  std::map<std::string, std::string> earlier;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hold);
    if (c.commands != earlier_commands) {
      // The earlier run, complete.
      const hatest::Outcome whole = run.go(*c.commands);
      ASSERT_EQ(whole.code, 0) << whole.out;
      ASSERT_TRUE(has(whole.out, " Set 'u'\n   [Set has size 180000.]\n")) << whole.out;
      earlier_commands = c.commands;
      earlier = outputs();
    }
    bool held = false;
    const int status = stopped_run(c.hold, c.sig, held);
    const std::string said = support::read_file(run.at("out.txt"));
    ASSERT_TRUE(held) << "never held: " << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << said;
    const std::string stop = std::string("  %% The run was stopped by signal ") + c.name + ".\n";
    EXPECT_TRUE(has(said, stop + "   (ERROR RETURN FROM ROUTINE: " + c.routine + ")\n")) << said;
    EXPECT_EQ(said.find(stop), said.rfind(stop)) << said;
    EXPECT_TRUE(has(said, std::string("(ERROR RETURN FROM ROUTINE: ") + c.caller + ")")) << said;
    EXPECT_TRUE(has(said, "(The program terminated with an error.)")) << said;
    EXPECT_FALSE(has(said, "A fatal error has occurred")) << said;
    EXPECT_TRUE(outputs() == earlier);
    for (const auto& e : fs::directory_iterator(dir()))
      EXPECT_NE(e.path().filename().string().rfind("part-", 0), 0u) << e.path();
  }
}

}  // namespace
