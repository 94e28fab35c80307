// Extra statements that a run of the tests' small model must carry out to
// the end, or refuse in the checker with the statement and a marker, never
// stopping later with an internal error; and where their output goes.
#include <string>
#include <vector>

#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::HaRead;
using tm2test::has;
using tm2test::Result;

class ExtraStatements : public tm2test::ModelRun {
 protected:
  // The extra statements after the model's files and the extra file XOUT.
  Result go(const std::string& extra, const BaseData& b = BaseData{}) {
    return run_commands(
        tm2test::kModelFiles + std::string("xfile (new) XOUT;\nfile XOUT = xout.har;\n") + extra,
        b);
  }
};

// COM's elements are read from the base data, so the checker cannot see
// that TRD's are among them: the run forms the union, each element once.
// Only "+" asks for the sets to share no element.
TEST_F(ExtraStatements, AUnionOfSetsThatShareElementsHoldsEachOnce) {
  const Result r =
      go("xset XU = TRD union COM;\n"
         "xset XV = COM union DEM;\n"
         "xwrite (SET) XU to file XOUT header \"XU\";\n"
         "xwrite (SET) XV to file XOUT header \"XV\";\n");
  ASSERT_EQ(r.code, 0) << r.out;
  HaRead x(path("xout.har"));
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.texts("XU  "), (std::vector<std::string>{"agr", "mfg", "svc"}));
  EXPECT_EQ(x.texts("XV  "), (std::vector<std::string>{"agr", "mfg", "svc", "lab", "cap"}));

  const Result d = go("xset XD = TRD + COM;\n");
  EXPECT_EQ(d.code, 1) << d.out;
  EXPECT_TRUE(has(d.out, "Union is not disjoint since element \"agr\"")) << d.out;
  EXPECT_TRUE(has(d.out, "E-Sets not disjoint")) << d.out;
  EXPECT_FALSE(has(d.out, "A fatal error has occurred")) << d.out;
}

// The size and the intertemporal end come from NYEAR, which the model
// reads on the preliminary pass: the extra sets take its value as the
// model's own sets take theirs.
TEST_F(ExtraStatements, ASetSizedByACoefficientReadTakesItsValue) {
  BaseData b;
  b.nyear = 6;
  const Result r =
      go("xset XN size NYEAR;\n"
         "xset (intertemporal) XT (y[1] - y[NYEAR]);\n"
         "xwrite (SET) XT to file XOUT header \"XT\";\n",
         b);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, " Set 'XN'\n   [Set has size 6.]\n")) << r.out;
  HaRead x(path("xout.har"));
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.texts("XT  "),
            (std::vector<std::string>{"y[1]", "y[2]", "y[3]", "y[4]", "y[5]", "y[6]"}));
}

// A GAMS file takes whole coefficients; a part fixed at an element is
// refused with the statement and a marker before anything is written, as
// are element names that could never match (too long, or empty).
TEST_F(ExtraStatements, ElementConstantsTheRunCouldNotUseAreRefusedInTheChecker) {
  struct Case {
    std::string statement;
    int marker;  // the character the marker stands under
    std::string message;
  } cases[] = {
      {"xwrite VAL(\"agr\",\"nth\") to file G ;", 35,
       "No element constants are allowed in WRITEs to a GAMS file."},
      {"xwrite VAL(\"agricultures1\",\"nth\") to file XOUT header \"XV\" ;", 12,
       "Element names are restricted to 12 characters."},
      {"xdisplay VAL(\"\",\"nth\") ;", 14, "Expected an element name between the quotes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const Result r = go("xfile (new, GAMS) G;\nfile G = g.gms;\n" + c.statement + "\n");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string marker = std::string(static_cast<size_t>(c.marker - 1), ' ') + "?";
    EXPECT_TRUE(has(r.out, "  " + c.statement + "\n  " + marker + "\n")) << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << r.out;
    EXPECT_TRUE(has(r.out, "(E-Errors found in \"extra\" statements on Command file)")) << r.out;
    EXPECT_FALSE(has(r.out, "A fatal error has occurred")) << r.out;
    EXPECT_FALSE(exists("g.gms"));
    EXPECT_FALSE(exists("xout.har"));
  }
  // The whole coefficient is written.
  const Result w = go("xfile (new, GAMS) G;\nfile G = g.gms;\nxwrite VAL to file G ;\n");
  ASSERT_EQ(w.code, 0) << w.out;
  EXPECT_TRUE(has(read("g.gms"), "VAL")) << read("g.gms");
}

// A set written to the terminal: each line a message line, with its
// leading blank, on the terminal and in the LOG alike.
TEST_F(ExtraStatements, ASetWrittenToTheTerminalReachesTheLog) {
  const Result r = go("xwrite (SET) REG to terminal ;\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string lines =
      " ! Elements of the set 'REG'\n"
      " ! -------------------------\n"
      "  \n"
      "  3 strings length 12 ;\n"
      " nth\n"
      " sth\n"
      " wst\n";
  EXPECT_TRUE(has(r.out, lines)) << r.out;
  EXPECT_TRUE(has(read("run.log"), lines)) << read("run.log");
}

// Post-simulation statements run on the post-simulation passes only: in
// a run without a simulation neither the display nor the transfer of the
// block is carried out; the same transfer outside the block is.
TEST_F(ExtraStatements, APostSimulationTransferWaitsForThePostSimulationPasses) {
  const Result r =
      go("xpostsim (begin);\n"
         "xtransfer \"FLOW\" from file BASE to file XOUT;\n"
         "xdisplay TOT;\n"
         "xpostsim (end);\n"
         "xwrite TOT to file XOUT header \"XTOT\";\n");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, "statements will be ignored.")) << r.out;
  EXPECT_FALSE(has(r.out, "Transferring")) << r.out;
  HaRead x(path("xout.har"));
  ASSERT_TRUE(x.ok);
  std::vector<std::string> hs;
  for (const std::string& h : x.headers()) hs.emplace_back(kv::trimmed(kv::Text(h)));
  EXPECT_EQ(hs, (std::vector<std::string>{"XXCR", "XXCD", "XTOT"}));  // the creation records first

  const Result o = go("xtransfer \"FLOW\" from file BASE to file XOUT;\n");
  ASSERT_EQ(o.code, 0) << o.out;
  HaRead y(path("xout.har"));
  ASSERT_TRUE(y.ok);
  hs.clear();
  for (const std::string& h : y.headers()) hs.emplace_back(kv::trimmed(kv::Text(h)));
  EXPECT_EQ(hs, (std::vector<std::string>{"XXCR", "XXCD", "FLOW"}));
}

// The memory report counts the coefficients the model keeps in its own
// arrays: VAL, SHR, PROJ (3x3 each), FLOW (3x2x3), TOT (3) and VCR (9)
// reals, NYEAR (1) and the mapping COMOF (9) integers, 4 bytes each.
TEST_F(ExtraStatements, TheMemoryReportCountsTheCoefficients) {
  const Result r = go("");
  ASSERT_EQ(r.code, 0) << r.out;
  const int bytes = 4 * (3 * 9 + 18 + 3 + 9) + 4 * (1 + 9);
  EXPECT_TRUE(has(r.out, "[This includes " + std::to_string(bytes) + " bytes for the Coefficients"))
      << r.out;
}

}  // namespace
