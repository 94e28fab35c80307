// The option statements read back through the settings they change, the
// LOG-file statements, and the "debug options" statement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cmdfile/option_statements.hpp"
#include "cmdfile_fixture.hpp"
#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/memory_sharing.hpp"
#include "tests/support/files.hpp"

namespace {

using cmtest::CmRun;

// A run with its option settings, taken from typed lines to applied options in one call.
struct Applied : CmRun {
  kv::RunOptions o;
  void apply(const std::vector<std::string>& lines, const char* caller = "qg") {
    read(lines);
    // A failed ASSERT leaves apply but not the test that called it, so the checks there still run
    // and report.
    ASSERT_TRUE(st.ok()) << st.trim();
    // The echo of the reading is dropped, so the searches in the rows see what applying the
    // options wrote. Rows that require a text to be absent depend on this.
    take();
    kv::QGOPCF(run, caller, o, cm(), "TESTPROG", st);
  }
};

struct Case {
  std::vector<std::string> lines;
  std::string status;   // "" = success
  // When empty, the output is not searched.
  std::string message;  // a line written
  // nullptr where the status and message are enough.
  std::function<bool(Applied&)> check;
};

void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // Options start from their defaults for each row, so a row states the full set of statements
    // it depends on.
    Applied a;
    a.apply(c.lines);
    const std::string what = c.lines.empty() ? "(none)" : c.lines[0];
    EXPECT_EQ(a.st.trim(), c.status) << what << "\n" << a.out.str();
    if (!c.message.empty()) {
      EXPECT_NE(a.out.str().find(c.message), std::string::npos) << what << "\n" << a.out.str();
    }
    // An empty std::function tests as false, and calling it would throw.
    if (c.check) {
      EXPECT_TRUE(c.check(a)) << what;
    }
  }
}

// The status left by a refused value when the run may not ask again. The complaint itself is
// written before it, which is why such rows can also look for a message.
const char* kNonRec = "E-Unexpected input in non-recovery mode";

TEST(OptionStatements, RunControls) {
  // The first row, with no statements, pins the defaults. The display rows test both ends of each
  // range: widths 70 and 200 pass while 69 and 201 fail, decimals 0 and 10 pass while 11 fails,
  // and length 20 passes while 19 fails. A refused width leaves the default of 80 in place. "003"
  // is read as 3, but "-3" does not count as an integer. A statement may not be repeated even with
  // another value.
  run_cases({
      {{},
       "",
       "",
       [](Applied& a) {
         // echoAll is a blank until a statement sets it, which keeps "not typed" apart from "no".
         // Some settings have the opposite sense of their statement: "NIR = yes" sets
         // iterativeRefinement to 0, and "NRP = no" sets reusePivots to 1.
         return a.o.iterativeRefinement == 1 && a.o.reusePivots == 1 && a.o.echoAll == ' ' &&
                a.o.termWriteOrder == "row" && a.run.mod<kv::QGBAS1>().DOASCH == 'y' &&
                a.o.checkOnRead == "wfnn";
       }},
      {{"simulation = no ;"},
       "",
       "(Not doing a simulation.)",
       [](Applied& a) { return a.o.noSimulation == 1; }},
      {{"NIR = yes ;"},
       "",
       "(Not doing iterative refinement of solutions.)",
       [](Applied& a) { return a.o.iterativeRefinement == 0; }},
      {{"NRP = no ;"}, "", "(Reusing pivots.)", [](Applied& a) { return a.o.reusePivots == 1; }},
      {{"CPU = yes ;"},
       "",
       "(Reporting CPU times.)",
       [](Applied& a) { return a.o.reportCpu == 1; }},
      {{"EAA = no ;"},
       "",
       "(Not echoing all activity.)",
       [](Applied& a) { return a.o.echoAll == 'n'; }},
      {{"IZ1 = no ;"},
       "",
       "(Not ignoring zero coefficients on step 1.)",
       [](Applied& a) { return a.o.keepZerosStep1 == 1; }},
      {{"DWS = yes ;"},
       "",
       "",
       [](Applied& a) { return a.o.displaysAllSteps == 1 && a.o.termWritesAllSteps == 1; }},
      {{"TWC = yes ;"}, "", "column order", [](Applied& a) { return a.o.termWriteOrder == "col"; }},
      {{"NEQ = yes ;", "NDS = yes ;", "NWR = yes ;", "NUD = yes ;"},
       "",
       "(Not doing the final updates.)",
       [](Applied& a) {
         // Flags of 0 or 1 add up to 4 when the four statements have each set their own.
         return a.o.noEquations + a.o.noDisplays + a.o.noWrites + a.o.noFinalUpdates == 4;
       }},
      {{"NAS = yes ;", "assertions = warn ;"},
       "",
       "(Will only warn about assertion failures.)",
       [](Applied& a) { return a.o.noAssertions == 0 && a.run.mod<kv::QGBAS1>().DOASCH == 'w'; }},
      {{"NAS = yes ;"}, "", "", [](Applied& a) { return a.run.mod<kv::QGBAS1>().DOASCH == 'n'; }},
      {{"assertions = no ;"}, "", "", [](Applied& a) { return a.o.noAssertions == 1; }},
      {{"RQF = 003 ;"},
       "",
       "(Requiring 3 figures accuracy.)",
       [](Applied& a) { return a.o.REQF == 3; }},
      {{"display width = 70 ;", "display length = 20 ;", "display decimals = 0 ;"},
       "",
       "(0 figures after decimal place in display files.)",
       [](Applied& a) { return a.o.pageWidth == 70 && a.o.pageLength == 20 && a.o.decimals == 0; }},
      {{"display width = 200 ;", "display decimals = 10 ;"},
       "",
       "(Display file width set to 200.)",
       [](Applied& a) { return a.o.pageWidth == 200 && a.o.decimals == 10; }},
      {{"display width = 69 ;"},
       kNonRec,
       "Display width must be between 70 and 200.",
       [](Applied& a) { return a.o.pageWidth == 80; }},
      {{"display width = 201 ;"}, kNonRec, "", nullptr},
      {{"display length = 19 ;"}, kNonRec, "Display length must be at least 20.", nullptr},
      {{"display decimals = 11 ;"}, kNonRec, "Display decimals must be between 0 and 10.", nullptr},
      {{"DPN = no ;", "D1C = yes ;", "DOI = yes ;", "NEL = yes ;"},
       "",
       "\"Identical\" row messages will be suppressed",
       [](Applied& a) {
         // Two of these are stored the other way round from the way they are typed: "DPN = no"
         // gives newPagePerCoeff 1 and "D1C = yes" gives oneDimAsRows 0. The other two follow the
         // answer.
         return a.o.newPagePerCoeff == 1 && a.o.oneDimAsRows == 0 && a.o.omitIdentical == 1 &&
                a.o.noElementLabels == 1;
       }},
      {{"M28 = yes ;"},
       "",
       "(Using MA28 routines (rather than MA48).)",
       [](Applied& a) { return a.o.useMA48 == 0; }},
      {{"NWT = yes ;"},
       "",
       "",
       [](Applied& a) {
         // One statement switches on a group: the method, both companions and the report at the
         // start. "NWT = no" in the next row must leave the dependent settings off.
         return a.o.useNewton == 1 && a.o.newtonCompanion1 == 1 && a.o.newtonCompanion2 == 1 &&
                a.o.newtonReportStart == 1;
       }},
      {{"NWT = no ;"},
       "",
       "",
       [](Applied& a) { return a.o.newtonCompanion1 == 0 && a.o.newtonReportStart == 0; }},
      {{"NSC = yes ;"},
       "E-NSC/NSE statements no longer available",
       "are no longer available.",
       nullptr},
      {{"NSE = no ;"}, "E-NSC/NSE statements no longer available", "", nullptr},
      {{"CPU = yes ;", "CPU = no ;"}, "E-Repeated command not allowed here", "", nullptr},
      {{"RQF = -3 ;"}, "E-Expected integer in Command file statement", "", nullptr},
  });
}

TEST(OptionStatements, ChecksMemoryAndSolverSettings) {
  // checkOnRead holds one letter per kind of check, in the order sets, elements, coefficients,
  // exact, and starts as "wfnn". For the first three "yes" is kept as 'f', "warn" as 'w' and "no"
  // as 'n'. So "sets = yes" gives "ffnn", while "elements = no" with "coeff = warn" gives "wnwn".
  // "all = no" covers the first three and leaves exact alone, hence "nnny". "all" cannot be
  // combined with a statement for one of the three, and exact does not take "warn".
  run_cases({
      {{"check-on-read all = warn ;", "check-on-read sets = no ;"},
       "E:Check-on-read problem",
       "cannot have any",
       nullptr},
      {{"check-on-read exact = yes ;", "check-on-read all = no ;"},
       "",
       "",
       [](Applied& a) { return a.o.checkOnRead == "nnny"; }},
      {{"check-on-read sets = yes ;"},
       "",
       "",
       [](Applied& a) { return a.o.checkOnRead == "ffnn"; }},
      {{"check-on-read elements = no ;", "check-on-read coeff = warn ;"},
       "",
       "",
       [](Applied& a) { return a.o.checkOnRead == "wnwn"; }},
      {{"check-on-read exact = warn ;"},
       "E-Unexpected check-on-read statement",
       "is not allowed",
       nullptr},
      {{"duplicate headers = keep ;"},
       "",
       "A new file with them will be KEPT.)",
       [](Applied& a) { return a.run.mod<kv::KVRCONM>().pos(16) == 'k'; }},
      {{"duplicate headers = i ;"},
       "",
       "not even a warning  will be issued.)",
       [](Applied& a) { return a.run.mod<kv::KVRCONM>().pos(16) == 'i'; }},
      {{"set elements read style = flex ;"},
       "",
       "flexible style syntax",
       [](Applied& a) { return a.o.elementStyleStrict == 0; }},
      {{"initialise coefficients = -1.5 ;"},
       "",
       "(Will initialise all coefficients to -1.5.)",
       [](Applied& a) {
         // -1.5 is exact in binary, so comparing with == is sound here.
         const auto& m = a.run.mod<kv::RVINC4>();
         return m.CSINIT && m.CSINVL == -1.5f;
       }},
      {{"initialize coefficients = YES ;"},
       "",
       "(Will initialise all coefficients to zero.)",
       [](Applied& a) {
         // "YES" means initialise to zero, while "No" in the next row means do not initialise. The
         // difference lies in CSINIT, so a reader of CSINVL must look at that flag first.
         return a.run.mod<kv::RVINC4>().CSINIT && a.run.mod<kv::RVINC4>().CSINVL == 0.0f;
       }},
      {{"initialise coefficients = No ;"},
       "",
       "(Will not initialise coefficients.)",
       [](Applied& a) { return !a.run.mod<kv::RVINC4>().CSINIT; }},
      {{"initialise coefficients = abc ;"}, kNonRec, "does not represent a real number.", nullptr},
      {{"initialise coefficients = 1 ;", "initialize coefficients = 2 ;"},
       kNonRec,
       "cannot both occur.",
       nullptr},
      {{"share_memory = yes ;", "share_memory no_coeff ;"},
       "",
       "[Sharing memory, but coefficients do not.]",
       [](Applied& a) {
         // Two flags are kept because coefficients can be left out of the sharing: "no_coeff"
         // clears CSSHM and leaves NZSHM set. The row also pins the two MA48 defaults, which no
         // statement has touched.
         const auto& w = a.run.mod<kv::QGMEMWF>();
         return w.NZSHM && !w.CSSHM && a.run.mod<kv::KVBAS1>().COMPRESSMA48A == "yes" &&
                a.run.mod<kv::KVBAS1>().INCREASEMMNZRATEMA48 == "medium";
       }},
      {{"share_memory yes ;"},
       "",
       "[Sharing memory.]",
       [](Applied& a) { return a.run.mod<kv::QGMEMWF>().CSSHM; }},
      {{"share_memory yes ;", "share_memory = no ;"},
       "E-Problem with share_memory statements",
       "not both allowed",
       nullptr},
      // Without complementarity statements: the settings' defaults, the
      // subtotals taken on the approximate run as it is asked for.
      {{"method = euler ;"},
       "",
       "",
       [](Applied& a) {
         // The settings carry usable defaults while the flags ending in Given stay 0, so later
         // code can tell a default from a typed value. approxRunSteps is -1 as long as no number
         // of steps is typed.
         const kv::RunOptions& o = a.o;
         return o.approxRun == 1 && o.reportStateChanges == 1 && o.approxRunSteps == -1 &&
                o.redoSteps == 1 && o.redoStepMinFraction == 0.005f && o.stateBoundFatal == 1 &&
                o.skipAccurateRun == 0 && o.approxAsSubtot == ' ' && o.subtotalsOnApprox == 1 &&
                o.subtotalsGiven == 0 && o.approxRunGiven == 0 && o.accurateRunGiven == 0 &&
                o.stateChangesGiven == 0 && o.redoStepsGiven == 0 && o.redoFractionGiven == 0 &&
                o.stateBoundGiven == 0;
       }},
      // The complementarity statements are only read and checked here: the
      // set-up of the subtotals says what they do.
      {{"complementarity do_approx_run = no ;"},
       "",
       "",
       [](Applied& a) {
         // Without a statement of its own, subtotalsOnApprox follows the approximate run: "no"
         // takes it to 0 here, and "yes" gives 1 two rows further on.
         return a.o.approxRun == 0 && a.o.approxRunGiven == 1 && a.o.subtotalsOnApprox == 0 &&
                a.out.str().find("approx run") == std::string::npos;
       }},
      {{"complementarity subtotals = acc ;", "complementarity do_approx_run = yes ;"},
       "",
       "",
       [](Applied& a) {
         // A typed choice wins over that rule: the approximate run is on, yet the subtotals stay
         // with the accurate one. The order of the two statements puts the choice first, so the
         // later statement must not overwrite it.
         return a.o.subtotalsOnApprox == 0 && a.o.subtotalsGiven == 1 && a.o.approxRun == 1 &&
                a.out.str().find("Subtotals will") == std::string::npos;
       }},
      {{"complementarity do_approx_run = yes ;"},
       "",
       "",
       [](Applied& a) { return a.o.subtotalsOnApprox == 1; }},
      {{"complementarity subtotals = x ;"},
       kNonRec,
       "[Should be \"APPROXIMATE\" or \"ACCURATE\" after \"=\".]",
       nullptr},
      {{"complementarity redo_step_min_fraction = 0.9 ;", "complementarity redo_steps = no ;",
        "complementarity report_state_changes = no ;", "complementarity steps_approx_run = 7 ;",
        "complementarity state/bound_error = warn ;"},
       "",
       "",
       [](Applied& a) {
         // 0.9 is the largest fraction accepted, and 0.91 is refused in the next row. The number
         // of steps must be at least 1, so 0 is refused as well. The float constant can be
         // compared with == because both sides are the float nearest to 0.9.
         const kv::RunOptions& o = a.o;
         return o.redoStepMinFraction == 0.9f && o.redoFractionGiven == 1 && o.redoSteps == 0 &&
                o.redoStepsGiven == 1 && o.reportStateChanges == 0 && o.stateChangesGiven == 1 &&
                o.approxRunSteps == 7 && o.stateBoundFatal == 0 && o.stateBoundGiven == 1 &&
                a.out.str().find("omplmentarities") == std::string::npos &&
                a.out.str().find("state changes") == std::string::npos &&
                a.out.str().find("Euler steps") == std::string::npos &&
                a.out.str().find("State/bound") == std::string::npos;
       }},
      {{"complementarity redo_step_min_fraction = 0.91 ;"},
       "E-Unexpected redo_step_min_fraction",
       "",
       nullptr},
      {{"complementarity steps_approx_run = 0 ;"},
       "E-Must be at least 1 Euler step in approx run",
       "",
       nullptr},
      {{"complementarity approx_as_subtot = yes ;", "complementarity do_acc_run = no ;"},
       "",
       "",
       [](Applied& a) {
         // approxAsSubtot is a letter and not a 0/1 flag: a blank without a statement, 'f' after
         // "yes".
         return a.o.approxAsSubtot == 'f' && a.o.skipAccurateRun == 1 &&
                a.o.accurateRunGiven == 1 && a.out.str().find("subtotal") == std::string::npos &&
                a.out.str().find("accurate run") == std::string::npos;
       }},
      {{"report newton errors = sub ;", "report newton min_error = 0.5 ;"},
       "",
       "after each subinterval",
       [](Applied& a) {
         // "sub" switches on the reports at the start, in the subintervals and after them, but not
         // newtonReportAll.
         return a.o.newtonReportStart && a.o.newtonReportSubint && a.o.newtonReportAfter &&
                !a.o.newtonReportAll && a.o.newtonMinError == 0.5f;
       }},
      {{"ma48 compress = fe ;", "ma48 increase_mmnz = veryfast ;"},
       "",
       "(Will do only a FEW compressions in MA48A.)",
       [](Applied& a) {
         // The short form "fe" is stored as the full word, so code that compares these settings
         // needs to know the full spelling alone.
         return a.run.mod<kv::KVBAS1>().COMPRESSMA48A == "few" &&
                a.run.mod<kv::KVBAS1>().INCREASEMMNZRATEMA48 == "veryfast";
       }},
      {{"arithmetic problems = warn ;"},
       "",
       "(Arithmetic problems will not be fatal.)",
       [](Applied& a) { return !a.run.mod<kv::KVBAS1>().ARITHMETICPROBLEMFATAL; }},
      {{"postsim = no ;", "SSL = last ;", "levels results = no ;"},
       "",
       "(Will NOT do postsim processing.)",
       [](Applied& a) {
         // postsimOff has the opposite sense of its statement, and of the answer "last" just the
         // first letter is kept.
         return a.o.postsimOff == 1 && a.o.sslLetter == 'l' && a.o.levelsResults == 0;
       }},
  });
}

TEST(OptionStatements, UnexpectedCallerIsInternal) {
  Applied a;
  // No statements at all, so the reading succeeds and the error can come from nothing but the
  // caller's code, which is checked even when there is nothing to apply.
  a.apply({}, "zz");
  EXPECT_EQ(a.st.trim(), "E-Unexpected CALLER");
}

// LOG files go into a directory of the test's own.
struct TempDir {
  std::filesystem::path p;
  TempDir() { p = support::temp_folder("cmdfile_test"); }
  // The removal runs in the destructor, so it also happens when an ASSERT leaves the test early.
  // The tests declare the folder before the run; objects are destroyed in reverse order, so the
  // run is gone before its folder is.
  ~TempDir() { std::filesystem::remove_all(p); }
};

TEST(OptionStatements, LogFileStatements) {
  struct LogCase {
    const char* cmf;
    const char* stmt;
    const char* status;
    const char* logname;  // relative to the directory; nullptr: none
  };
  // "yes" derives the name from the Command file's, sim.cmf giving sim.log, and "<cmf>" stands for
  // that name without its ending, a.CMF giving a-x.log. Both need the ending .cmf, in either case
  // of letters; with .txt there is nothing to derive from and the statement is refused.
  const LogCase cases[] = {
      {"sim.cmf", "log file = yes ;", "", "sim.log"},
      {"sim.txt", "log file = yes ;", "E-\"Log=yes\" problem", nullptr},
      {"a.CMF", "log only = <cmf>-x.log ;", "", "a-x.log"},
      {"a.txt", "log only = <CMF>-x.log ;", "E-<cmf> replacement not allowed here", nullptr},
  };
  for (const auto& c : cases) {
    TempDir d;
    Applied a;
    a.o.tempLogPending = 0;  // no log so far: the LOG file gets the banner
    // A full path, so the derived log name falls into the test's folder and not into the working
    // directory.
    a.run.mod<kv::KVBAS1>().CMDFIL = (d.p / c.cmf).string();
    a.apply({c.stmt});
    EXPECT_EQ(a.st.trim(), c.status) << c.stmt << a.out.str();
    if (c.logname) {
      EXPECT_EQ(a.run.mod<kv::KVBAS1>().LOGFIL.trim(), (d.p / c.logname).string());
      EXPECT_TRUE(std::filesystem::exists(d.p / c.logname));
      // A value that is neither of the expected modes, so a call that sets nothing is noticed.
      char mode = '?';
      int unit = 0;
      kv::KVLOG(a.run, mode, unit, a.st);
      // rfind with position 0 tests whether the text starts with "log only". That gives mode 'l',
      // while "log file" gives 'b'.
      EXPECT_EQ(mode, std::string(c.stmt).rfind("log only", 0) == 0 ? 'l' : 'b');
      EXPECT_EQ(a.o.tempLogPending, 0);
      // Written after the switch, this line proves that output now reaches the file, not just that
      // the file was created with its banner.
      kv::KVTO(a.run, "after the statement", a.st);
      // Closed before reading back, so that nothing is still held in a buffer.
      kv::fl_close(a.run, unit);
      const std::string log = support::read_file(d.p / c.logname);
      EXPECT_NE(log.find("This KELVARO log file was created"), std::string::npos) << log;
      EXPECT_NE(log.find("TESTPROG"), std::string::npos);
      EXPECT_NE(log.find("after the statement"), std::string::npos);
    }
  }
}

// "<cmf>" goes through start-up's replacement: a name it would make longer
// than a file name's field is refused, never cut to another file's name.
TEST(OptionStatements, CmfReplacementThatDoesNotFitIsRefused) {
  TempDir d;
  Applied a;
  a.o.tempLogPending = 0;
  // 250 letters make a valid file name, but "<cmf><cmf>" puts the whole path in twice, which gives
  // more than 500 characters.
  a.run.mod<kv::KVBAS1>().CMDFIL = (d.p / (std::string(250, 'a') + ".cmf")).string();
  a.apply({"log only = <cmf><cmf>-x.log ;"});
  EXPECT_EQ(a.st.trim(), "E-Parameter value problem") << a.out.str();
  // No file may be left under a shortened name.
  EXPECT_TRUE(std::filesystem::is_empty(d.p));
}

TEST(OptionStatements, LogFileRefusals) {
  {
    Applied a;
    // The two statements are each valid but exclude one another, so the pair is refused as a
    // whole.
    a.apply({"log file = x.log ;", "log only = y.log ;"});
    EXPECT_EQ(a.st.trim(), kNonRec);
    EXPECT_NE(a.out.str().find("cannot both occur."), std::string::npos);
  }
  {
    // A LOG file already chosen on the command line.
    TempDir d;
    Applied a;
    a.o.tempLogPending = 0;
    // A status of its own for the preparation, so that a.st holds nothing but what apply produces.
    kv::Status s;
    int unit = 0;
    kv::KVUNI2(a.run, "new", unit, "LOGUN", s);
    // fl_open returns 0 on success. The log must really be open before KVSLOG makes its unit the
    // current log.
    ASSERT_EQ(kv::fl_open(a.run, unit, (d.p / "cl.log").string(), {kv::FlStatus::Replace}), 0);
    kv::KVSLOG(a.run, true, unit, 'b', s);
    // The statement is valid by itself; it is refused because a log is already in use.
    a.apply({"log only = x.log ;"});
    EXPECT_EQ(a.st.trim(), "E-Log command invalid");
  }
}

TEST(DebugOptions, SetsListedFlags) {
  struct DCase {
    const char* line;
    const char* status;
    int flag;  // a flag that must be set afterwards (0: none)
    const char* message;
  };
  const DCase cases[] = {
      {"debug options = 200 ;", "", 200, "(1 debug options set.)"},
      {"debug options = 5 5 ;", "", 5, "(2 debug options set.)"},
      {"debug options = 3 130 184 ;", "", 184, "(3 debug options set.)"},
      {"debug options = 201 ;", "E-debug option too large", 0, "Debug options cannot exceed 200."},
      {"debug options = ;", "E-No debug options listed", 0, "No debug options listed."},
      {"debug options = 0 ;", "E-integer debug options expected", 0,
       "Positive integer debug options expected"},
      {"debug options = 4 -5 ;", "E-integer debug options expected", 4, ""},
  };
  for (const auto& c : cases) {
    CmRun r;
    r.read({c.line});
    ASSERT_TRUE(r.st.ok());
    kv::DebugFlags flags{};
    // 200 is the highest option number accepted, as the rows for 200 and 201 show. The count in
    // the message is of numbers typed, not of different flags: "5 5" reports 2.
    kv::CMDBOP(r.run, r.cm(), 200, flags, r.st);
    EXPECT_EQ(r.st.trim(), c.status) << c.line;
    // Also checked when the statement fails: in "4 -5" flag 4 is set before -5 is refused, so
    // flags set up to the error stay set.
    if (c.flag) {
      // The option number is the index itself. 0 is refused as an option, so element 0 is not
      // reached by a statement.
      EXPECT_EQ(flags[static_cast<size_t>(c.flag)], 1) << c.line;
    }
    EXPECT_NE(r.out.str().find(c.message), std::string::npos) << c.line << r.out.str();
  }
  CmRun r;
  // Lists are not merged over statements; a second one is an error even though both are valid
  // alone.
  r.read({"debug options = 1 ;", "debug options = 2 ;"});
  kv::DebugFlags flags{};
  kv::CMDBOP(r.run, r.cm(), 200, flags, r.st);
  EXPECT_EQ(r.st.trim(), "E-Two 'DEBUG OPTIONS =' statements");
}

}  // namespace
