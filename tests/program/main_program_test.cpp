// The main program's frame: passes over the statement routines, the error
// exits, and its own command-line words.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocators.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/run_file_flags.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "program/main_program.hpp"
#include "program/main_state.hpp"
#include "program/simulation_steps.hpp"
#include "simulation/shock_checks.hpp"
#include "simulation/solve_context.hpp"
#include "startup/close_position.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/program/program_fixture.hpp"

namespace {

using kv::Status;
using progtest::Captured;

// Records what each call of the statement routines saw.
struct Seen {
  std::string calls;
};

void record(kv::Run& run, Status&) {
  auto& m = run.mod<kv::QGPROGM>();
  run.mod<Seen>().calls += "p" + std::to_string(m.PASS) + "a" + std::to_string(m.ALLOCATION) + "z" +
                           std::to_string(static_cast<int>(m.ZERODIVDEF[1])) + ";";
  m.ZERODIVDEF[1] = 1.0f;  // must be 0 again on the next pass
}

void inner_fails(kv::Run& run, Status& st) {
  st.set("E-Something went wrong");
  kv::PERETM(run, "QGINNR", st.text());
}

void fails(kv::Run& run, Status& st) {
  inner_fails(run, st);
  if (st.error()) return kv::PERET(run, "M00002");
}

void never(kv::Run& run, Status&) { run.mod<Seen>().calls += "never;"; }

TEST(MainProgram, CallsEachStatementRoutineOnPassZeroThenPassOne) {
  Captured c;
  const kv::ModelProgram m{"TEST", "<TEST>", {record, record}};
  EXPECT_EQ(c.go(m), 0);
  EXPECT_EQ(c.run.mod<Seen>().calls, "p0a1z0;p0a1z1;p1a0z0;p1a0z1;");
  EXPECT_NE(c.out.str().find(" (The program has completed without error.)\n"), std::string::npos);
}

TEST(MainProgram, FailingStatementRoutineGivesTheTraceChainAndExitCodeOne) {
  Captured c;
  const kv::ModelProgram m{"TEST", "<TEST>", {record, fails, never}};
  EXPECT_EQ(c.go(m), 1);
  EXPECT_EQ(c.run.mod<Seen>().calls, "p0a1z0;");
  const std::string out = c.out.str();
  EXPECT_NE(out.find("  \n   (ERROR RETURN FROM ROUTINE: QGINNR)\n   (E-Something went wrong)\n"
                     "   (ERROR RETURN FROM ROUTINE: M00002)\n"
                     "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                     "  \n  (The program terminated with an error.)\n  \n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Beginning the reads"), std::string::npos);
}

TEST(MainProgram, CoefficientOutOfRangeIsAnOwnError) {
  Captured c;
  auto out_of_range = [](kv::Run& run, Status&) { run.mod<kv::QGPROGM>().INRANGE = 0; };
  const kv::ModelProgram m{"TEST", "<TEST>", {out_of_range}};
  EXPECT_EQ(c.go(m), 1);
  EXPECT_NE(
      c.out.str().find("  Values of at least one coefficient are not in the required range.\n"
                       "  (See the earlier message.)\n  \n   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                       "   (E-Coeff out of range)\n"),
      std::string::npos)
      << c.out.str();
}

// The close-down of a run that simulated: the count of equations found not
// satisfied accurately goes to VORENS, whose "more than 100" stop then
// fires; a breach recorded by the shock checks ends the run with its report;
// accuracy found too low in the last subinterval ends it with QGFACE's stop.
// (The frame's model does not simulate: its statement routine says it did,
// on the solution that is the extrapolation, whose shocks are not checked.)
TEST(MainProgram, CloseDownOfASimulation) {
  struct Case {
    const char* name;
    void (*after)(kv::Run&);
    int code;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"100 warnings",
       [](kv::Run& run) { run.mod<kv::QGSOLVE>().ACCWARN = 100; },
       0,
       {"  %%Warning. There have been 100 warnings about\n"}},
      {"101 warnings",
       [](kv::Run& run) { run.mod<kv::QGSOLVE>().ACCWARN = 101; },
       1,
       {"  %%Warning. There have been 101 warnings about\n",
        "   (E-Too many equations not well satisfied)\n"}},
      {"a shock breach",
       [](kv::Run& run) {
         auto& r = run.mod<kv::QGSHCK>();
         r.problem = true;
         r.lines[0] = "Shocked component p(c2,r1) has result 2 not 1.";
         r.errsize = 1.0f;
         r.count = 2;
       },
       1,
       {"Shocked component p(c2,r1) has result 2 not 1.\n", " [Size of error is ",
        "There were a total of 2 such errors during the run.\n",
        "The information above relates to the first of these.\n",
        "Sorry, the above probably indicates a bug in this program.\n",
        "   (E-Shock/Solution check problem)\n"}},
      {"a structurally singular LHS whose equations were modified",
       [](kv::Run& run) { run.mod<kv::QGSIMM>().STRSING = true; },
       1,
       {"  %% LHS Matrix was structurally singular and have\n"
        "    modified one or more equations in order to solve the model.\n"
        "   [See section 15.2 of KVD-3.]\n"
        "   Check the LOG file to see the details.\n"
        "   Keep this in mind when looking at the simulation\n"
        "    results and updated data.\n",
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (E-LHS Structurally Singular)\n"}},
      {"accuracy too low in the last subinterval",
       [](kv::Run& run) {
         run.mod<kv::QGSOLM>().NMSTSL = 3;
         run.mod<kv::QGSIMM>().TOOLOW = true;
       },
       1,
       {"  %% Stopping with a fatal error since accuracy\n"
        "   was too low at the end of the final subinterval.\n"
        "  Check the \"face\" numbers and the accuracy summaries\n"
        "   at the end of the final subinterval.\n",
        "   (ERROR RETURN FROM ROUTINE: QGFACE)\n   (E-Accuracy too low)\n"
        "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Captured c;
    static void (*after)(kv::Run&) = nullptr;
    after = k.after;
    auto simulated = [](kv::Run& run, Status&) {
      if (run.mod<kv::QGPROGM>().PASS != 1) return;
      run.mod<kv::RVINC1>().PGDSIM = true;
      run.mod<kv::QGSIMM>().EXTRAP = true;
      after(run);
    };
    const kv::ModelProgram m{"TEST", "<TEST>", {simulated}};
    EXPECT_EQ(c.go(m), k.code);
    const std::string out = c.out.str();
    for (const std::string& l : k.lines) EXPECT_NE(out.find(l), std::string::npos) << l << out;
  }
}

// Runs the word reader on the given words, with or without -cmf.
struct WordRun : kvtest::FrameRun {
  kv::ProgramWords w;
  bool own = false;
  Status st;
  WordRun(std::initializer_list<const char*> words, bool cmf = true) {
    auto& b = run.mod<kv::KVBAS1>();
    b.CMFCML = cmf;
    for (const char* s : words) b.PGOTHERWORDSCOMMANDLINE.emplace_back(s);
    b.PGNUMOTHERWORDSCOMMANDLINE = static_cast<int>(words.size());
    kv::read_program_words(run, w, own, st);
  }
};

TEST(ProgramWords, Errors) {
  struct Case {
    std::initializer_list<const char*> words;
    bool cmf;
    const char* status;
  };
  const Case cases[] = {
      {{"-si=4"}, false, "E-Options on command line allowed only if also have \"-cmf\""},
      {{"-deb=0"}, true, "E-\"-deb=\" value out of range"},
      {{"-deb=201"}, true, "E-\"-deb=\" value out of range"},
      {{"-deb=x"}, true, "E-deb string not a positive integer"},
      {{"-si=2x"}, true, "E-si string not a positive integer"},
      {{"-si"}, true, "E-si string not a positive integer"},
      {{"-af=-1"}, true, "E-af string not a positive integer"},
      {{"-ap=1.2.3"}, true, "E-ap string not a positive integer"},
      {{"-csiflud=3"}, true, "E-Expect two integers after \"-csiflud=\""},
      {{"-csiflud=1,2,3"}, true, "E-Expect two integers after \"-csiflud=\""},
      {{"-aaflsib=4"}, true, "E-Unexpected AAFLSI word:aaflsib"},
      {{"-aaflsi=z"}, true, "E-aaflsi string not a positive integer"},
      {{"-csifludexsi=q"}, true, "E-csifludexsi string not a positive integer"},
      {{"-frobnicate"}, true, "E-Unexpected option on command line: frobnicate"},
      {{"-si=4", "extra"}, true, "E-Found unknown options on command line"},
      {{"extra", "-udc"}, true, "E-Found unknown options on command line"},
  };
  for (const Case& c : cases) {
    WordRun r(c.words, c.cmf);
    EXPECT_EQ(r.st.trim(), c.status) << *c.words.begin();
    EXPECT_TRUE(r.own);
  }
}

TEST(ProgramWords, AcceptedWordsAndTheirValues) {
  WordRun r({"-deb=7", "-METH=\"Euler\"", "-si=4", "-udc", "-ap=2.5", "-csiflud=3,9",
             "-csifludexsi=5", "-steps=2 4 6", "-aaflsia=3", "-tr", "-nps"});
  EXPECT_TRUE(r.st.blank()) << r.st.trim();
  EXPECT_EQ(r.run.mod<kv::QGDEBG>().DEBG[7], 1);
  EXPECT_TRUE(r.w.meth_given);
  EXPECT_EQ(r.w.meth, "\"Euler");  // first 6 characters, case kept
  EXPECT_TRUE(r.w.si_given && r.w.si == 4 && r.w.udc && r.w.tr && r.w.nps);
  EXPECT_FLOAT_EQ(r.w.ap, 2.5f);
  EXPECT_EQ(r.w.csiflud[0], 3);
  EXPECT_EQ(r.w.csiflud[1], 9);
  EXPECT_EQ(r.w.aaflsia, 3);
  EXPECT_EQ(r.w.steps, "2 4 6");
  EXPECT_EQ(r.take(),
            " [DEBG(7) set (from command line)]\n"
            "  [CSIFLUD set to KSINT=3, KMSTSL=9 (command line)]\n"
            "  [CSIFLUDEXSI set to 5 (command line)]\n");
  WordRun none({}, false);
  EXPECT_TRUE(none.st.blank());
}

TEST(MainProgram, WordsStopTheRunWithAnOwnError) {
  Captured c;
  c.run.mod<kv::KVBAS1>().ARGV = {"test", "-si=4"};
  const kv::ModelProgram m{"TEST", "<TEST>", {never}};
  EXPECT_EQ(c.go(m), 1);
  EXPECT_NE(c.out.str().find("   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                             "   (E-Options on command line allowed only if also have \"-cmf\")\n"),
            std::string::npos);
  EXPECT_EQ(c.run.mod<Seen>().calls, "");
}

TEST(MainProgram, EffectsOfTheWordsAreReportedInOrder) {
  Captured c;
  std::ofstream("x.cmf") << "! no statements\n";
  c.run.mod<kv::KVBAS1>().ARGV = {"test", "-cmf", "x.cmf", "-nosim", "-m28", "-shm", "-tr"};
  const kv::ModelProgram m{"TEST", "<TEST>", {never}};
  EXPECT_EQ(c.go(m), 1);
  EXPECT_NE(
      c.out.str().find(" [Will LU decompose transpose (command line)]\n"
                       " [Will share memory (command line)]\n"
                       " [Will use MA28 (command line)]\n"
                       " [Not doing a simulation (command line)]\n"
                       "  \n  %% Sorry. You cannot LU decompose the tranpose of the LHS Matrix\n"
                       "  \n    when using the MA28 routines.\n"
                       "  \n   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                       "   (E-Cannot LU decomp tranpose if using MA28)\n"),
      std::string::npos)
      << c.out.str();
  EXPECT_EQ(c.run.mod<Seen>().calls, "");
}

}  // namespace

namespace {

// The start of a subinterval with the approximate run of a model with
// complementarities: the first attempt prepares it from the settings as
// they are; a later one first rebuilds the closure lists from the
// component states (QGCPEP), then prepares it from what the first kept.
TEST(MainProgram, ApproximateRunOfALaterAttemptRebuildsTheClosureLists) {
  kvtest::FrameRun r;
  auto& v = r.run.mod<kv::RVINC1>();
  auto& s = r.run.mod<kv::RVINC5>();
  v.METHOD = "gragg";
  v.NUMCVC = v.MMNCVC = 2;
  for (auto* a : {&v.CVCNCP, &v.EXCMP, &v.ENDCMP, &v.SHCOMP}) a->allocate({2});
  v.CVCNCP(1) = 2;
  v.CVCNCP(2) = 1;
  s.MMLIST = 4;
  for (auto* l : {&s.EXLST, &s.ENDLST, &s.SHLST}) l->allocate({4});
  s.CPXNAP.allocate({3});
  s.CPSHAP.allocate({3});
  const std::string x = "xnn", y = "ynn";
  for (int i = 1; i <= 3; ++i) {
    s.CPXNAP(i) = x[static_cast<size_t>(i - 1)];
    s.CPSHAP(i) = y[static_cast<size_t>(i - 1)];
  }
  auto& sm = r.run.mod<kv::QGSOLM>();
  sm.NMSTSL = 1;
  sm.MSTSL = {4, 1, 1};
  r.run.mod<kv::QGPROGM>().NSOLUTIONS = 2;
  r.run.mod<kv::QGPROGM>().OPTS.approxRunSteps = -1;  // not given: the steps of the method
  r.run.mod<kv::QGMAIN>().APPROX = true;
  const kv::ModelProgram m{"TEST", "<TEST>", {}};
  Status st;

  r.run.mod<kv::QGMAIN>().NSUBTOT = 2;
  kv::start_subinterval(r.run, m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << r.out.str();
  EXPECT_EQ(r.take(), "  \n  ===> Beginning approximate complementarity run (4-step Euler).\n");
  EXPECT_EQ(v.METHOD.trim(), "euler");
  EXPECT_EQ(v.EXCMP(1), 0);  // the lists are left as they were
  EXPECT_EQ(s.TEXLST, 0);
  // Its progress is kept, and the subtotals are the run's.
  auto& sim = r.run.mod<kv::QGSIMM>();
  EXPECT_TRUE(sim.APTRACK);
  EXPECT_EQ(sm.NSUBTO, 2);
  r.run.mod<kv::QGDEBG>().DEBG[182] = 1;  // not from here on

  // The accurate calculation has run with the user's settings; the next
  // attempt begins another approximate run.
  v.METHOD = "gragg";
  sm.MSTSL = {6, 1, 1};
  r.run.mod<kv::QGSIMM>().ATTEMPT = 2;
  kv::start_subinterval(r.run, m, st);
  ASSERT_TRUE(st.blank()) << st.trim() << r.out.str();
  EXPECT_EQ(r.take(), "  \n  ===> Beginning approximate complementarity run (4-step Euler).\n");
  EXPECT_EQ(v.EXCMP.vec(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(v.ENDCMP.vec(), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(v.SHCOMP.vec(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(s.TEXLST, 1);
  EXPECT_EQ(s.EXLST(1), 1);
  EXPECT_EQ(s.TSHLST, 1);
  EXPECT_EQ(s.TNDLST, 1);
  EXPECT_EQ(s.ENDLST(1), 2);
  EXPECT_FALSE(sim.APTRACK);

  // A state that is neither exogenous nor endogenous stops it before the
  // approximate run is announced.
  s.CPXNAP(2) = '?';
  kv::start_subinterval(r.run, m, st);
  EXPECT_EQ(st.trim(), "E-Unexpected CPXNAP character ?");
  EXPECT_EQ(r.take().find("Beginning approximate"), std::string::npos);
}

}  // namespace

namespace {

// A model with equations must have set up its sizes on its first pass,
// and, when it simulates, its closure and shocks: its equation code says
// so; without that the run stops at the end of the pass with an internal
// error. (The frame's model has no equations: its statement routine says
// it has on the preliminary pass.)
TEST(MainProgram, AModelWithEquationsMustHaveSetUpItsSimulationOnItsFirstPass) {
  struct Case {
    const char* name;
    void (*first)(kv::Run&);
    const char* status;
  };
  const std::vector<Case> cases = {
      {"nothing set up", [](kv::Run&) {}, "E-Expect SZENDN  true"},
      {"sizes but no shocks",
       [](kv::Run& run) {
         run.mod<kv::QGSIMM>().SZENDN = true;
         run.mod<kv::RVINC1>().PGDSIM = true;
       },
       "E-Expect SHDONE true"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Captured c;
    static void (*first)(kv::Run&) = nullptr;
    first = k.first;
    auto equations = [](kv::Run& run, Status&) {
      if (run.mod<kv::QGPROGM>().PASS == 0) run.mod<kv::QGMAIN>().AXS.PGFLAG[1] = 1;
      if (run.mod<kv::QGPROGM>().PASS == 1) first(run);
    };
    const kv::ModelProgram m{"TEST", "<TEST>", {equations}};
    EXPECT_EQ(c.go(m), 1);
    const std::string out = c.out.str();
    EXPECT_NE(out.find("   A fatal error has occurred while running this program.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("   (ERROR RETURN FROM ROUTINE: QGPROG)\n   (" + std::string(k.status) + ")\n"),
        std::string::npos)
        << out;
  }
}

}  // namespace

namespace {

// The model's hook for updated values in shared memory is called at the
// start of the subinterval when they share memory, and only then.
// Post-simulation pass 1 reads version 3 of each data file: an old or
// updated header-array file whose updated copy is on the disk is read
// through that copy; a copy only named, a text file and a new file keep
// version 3 as it was, and the later passes rename nothing.
TEST(MainProgram, PostSimulationPassOneReadsTheUpdatedCopies) {
  kvtest::FrameRun r;
  Status st;
  kv::ALLFL(r.run, 6, st);
  ASSERT_TRUE(st.blank()) << st.trim();
  auto& t = r.run.mod<kv::RVINC5>();
  r.run.mod<kv::QGLFST>().NUMFL = 5;
  const std::string dir = ::testing::TempDir();
  const std::string made = dir + "mk_postsim_upd1.har", text = dir + "mk_postsim_upd3.txt";
  const std::string staged = dir + "mk_postsim_staged.har";
  for (const std::string& f : {made, text}) std::ofstream(f) << "x";
  // A copy the run is writing under a temporary name, closed.
  kv::FlOpenSpec how;
  how.status = kv::FlStatus::New;
  how.form = kv::FlForm::Unformatted;
  how.staged = true;
  ASSERT_EQ(kv::fl_open(r.run, 70, staged, how), 0);
  ASSERT_EQ(kv::fl_close(r.run, 70), 0);
  ASSERT_FALSE(kv::fl_exists(staged));
  struct Row {
    const char* type;
    char form;
    std::string updated;
    std::string read;  // version 3 on pass 1
  };
  const Row rows[5] = {{"old", 'h', made, made},
                       {"wuv", 'h', dir + "mk_postsim_none.har", ""},
                       // Read but not updated: read as it is.
                       {"old", 't', text, "years.txt"},
                       {"new", 'h', made, ""},
                       {"old", 'h', staged, staged}};
  for (int i = 1; i <= 5; ++i) {
    t.FLTYP(i) = rows[i - 1].type;
    t.FLFM(i) = rows[i - 1].form;
    t.AFN(i, 1) = i == 3 ? "years.txt" : i == 4 ? "out.har" : "base.har";
    t.AFN(i, 2) = rows[i - 1].updated;
  }
  auto& m = r.run.mod<kv::QGPROGM>();
  for (int pass : {2, 3, 1}) {
    m.POSTSIMPASS = pass;
    kv::post_simulation_pass_flags(r.run);
    EXPECT_EQ(r.run.mod<kv::QGLFST>().RDFSNO, pass == 1 ? 3 : 1);
    for (int i = 1; i <= 5; ++i)
      EXPECT_EQ(std::string(t.AFN(i, 3).trim()), pass == 1 ? rows[i - 1].read : "")
          << pass << " " << i;
  }
  bool replaced = false;
  EXPECT_EQ(kv::fl_commit(r.run, staged, replaced), 0);
  for (const std::string& f : {made, text, staged}) std::remove(f.c_str());
}

// The simulation tables after the preliminary pass: the linear system's
// tables by its rows and columns in a model with equations; in a
// simulation the pool of updated values by their number unless it shares
// memory, and the coefficient work pool by the largest updated coefficient
// with the methods that keep coefficients between half steps.
TEST(MainProgram, SimulationTablesAfterThePreliminaryPass) {
  struct Case {
    const char* name;
    bool sim;
    const char* method;
    bool shared;
    int rows, cols, ucm, cow;
  };
  const Case cases[] = {
      {"no simulation", false, "gragg", false, 1, 1, 1, 1},
      {"euler", true, "euler", false, 15, 21, 7, 1},
      {"gragg", true, "gragg", false, 15, 21, 7, 5},
      {"midpt, updated values shared", true, "midpt", true, 15, 21, 1, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kvtest::FrameRun r;
    Status st;
    kv::ALLUCM(r.run, 'p', 1, st);
    kv::ALLCOW(r.run, 'p', 1, st);
    r.run.mod<kv::QGMAIN>().AXS.PGFLAG[1] = k.sim ? 1 : 0;
    r.run.mod<kv::RVINC1>().PGDSIM = k.sim;
    r.run.mod<kv::RVINC1>().METHOD = k.method;
    r.run.mod<kv::QGMEMWF>().UDCSHM = k.shared;
    kv::LayoutFigures lo;
    lo.ROWX = 15;
    lo.COL = 21;
    lo.UPD = 7;
    lo.BIG = 5;
    lo.RES = 21;
    kv::simulation_tables(r.run, lo, st);
    ASSERT_TRUE(st.blank()) << st.trim() << r.out.str();
    const auto& t = r.run.get<kv::RVINC5>();
    EXPECT_EQ(t.MMNROW, k.rows);
    EXPECT_EQ(t.MMNCOL, k.cols);
    EXPECT_EQ(t.MMLIST, k.cols);
    EXPECT_EQ(r.run.get<kv::RVINC5B>().MCO, k.cols);
    EXPECT_EQ(r.run.get<kv::RVINC7>().DUCMEM, k.ucm);
    EXPECT_EQ(r.run.get<kv::RVINC8>().DRCOW, k.cow);
  }
}

// The equations work file of automatic accuracy is rewound at the start of
// each pass, but in the first subinterval of a run that only makes the
// Equations file, or with debug option 74.
TEST(MainProgram, AutomaticAccuracyRewindsItsEquationsWorkFile) {
  struct Case {
    const char* name;
    bool autoacc;
    int subinterval;
    bool eqonly;
    int debug74;
    bool rewound;
  };
  const Case cases[] = {
      {"first subinterval", true, 1, false, 0, true},
      {"only the Equations file", true, 1, true, 0, false},
      {"a later subinterval", true, 2, true, 0, true},
      {"debug option 74", true, 2, false, 1, false},
      {"no automatic accuracy", false, 2, false, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kvtest::FrameRun r;
    const std::string path = ::testing::TempDir() + "mk_ewk_rewind.txt";
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::Replace;
    ASSERT_EQ(kv::fl_open(r.run, 60, path, how), 0);
    kv::fl_write_line(r.run, 60, "one");
    kv::fl_write_line(r.run, 60, "two");
    Status st;
    kv::KVREW(r.run, 60, st);
    std::string line;
    kv::fl_read_line(r.run, 60, line);
    r.run.mod<kv::QGRUNF>().EWKUN = 60;
    r.run.mod<kv::QGRFLG>()[kv::RunFile::EwkOpen] = true;
    r.run.mod<kv::QGSOLM>().AUTOACC = k.autoacc;
    r.run.mod<kv::QGPROGM>().SUBINTERVAL = k.subinterval;
    r.run.mod<kv::QGMAIN>().ACTIONS.equationsNoSim = k.eqonly ? 1 : 0;
    r.run.mod<kv::QGDEBG>().DEBG[74] = k.debug74;
    kv::rewind_accuracy_work_file(r.run, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    kv::fl_read_line(r.run, 60, line);
    EXPECT_EQ(line, k.rewound ? "one" : "two");
    kv::fl_close(r.run, 60);
    std::remove(path.c_str());
  }
}

// The variables a pass needs: with the Newton variable, on a pass after
// the preliminary one, its errors cleared and the variable needed with
// Newton's method or when the pass takes corrections; on the first pass of
// the approximate run, the condensed and backsolved variables.
TEST(MainProgram, VariablesNeededOnAPass) {
  kvtest::FrameRun r;
  auto& v = r.run.mod<kv::RVINC1>();
  v.NUMVC = 4;
  v.VCSTAT.allocate({4});
  v.SMND.allocate({4});
  const std::string stat = "cbos";
  for (int i = 1; i <= 4; ++i) {
    v.VCSTAT(i) = stat[static_cast<size_t>(i - 1)];
    v.SMND(i) = '?';
  }
  auto smnd = [&] {
    std::string s;
    for (int i = 1; i <= 4; ++i) s += v.SMND(i);
    return s;
  };
  auto& m = r.run.mod<kv::QGPROGM>();
  auto& s = r.run.mod<kv::QGSIMM>();
  Status st;
  kv::ALL_NEWTERR(r.run, 3, st);
  ASSERT_TRUE(st.blank());
  auto& t = r.run.mod<kv::RVINC5>();
  // No Newton variable, no approximate run: nothing changes.
  m.ALLOCATION = 0;
  m.FIRSTPASS = 1;
  kv::newton_variable(r.run);
  kv::approximate_run_variables(r.run);
  EXPECT_EQ(smnd(), "????");
  // The Newton variable is the third.
  r.run.mod<kv::QGMAIN>().NEWTVAR = 3;
  struct Case {
    int allocation, corrections, newton;
    char need;
  };
  const Case cases[] = {{1, 1, 1, '?'}, {0, 0, 0, 'n'}, {0, 2, 0, 'y'}, {0, 0, 1, 'y'}};
  for (const Case& k : cases) {
    for (int i = 1; i <= 3; ++i) t.NEWTERR(i) = 5.0f;
    v.SMND(3) = '?';
    m.ALLOCATION = k.allocation;
    s.NEWTCORR = k.corrections;
    m.OPTS.useNewton = k.newton;
    kv::newton_variable(r.run);
    EXPECT_EQ(v.SMND(3), k.need) << k.allocation << k.corrections << k.newton;
    EXPECT_EQ(t.NEWTERR(2), k.allocation != 0 ? 5.0f : 0.0f);
  }
  // The first pass of the approximate run, then a later one.
  s.APPROXRUNNING = true;
  kv::approximate_run_variables(r.run);
  EXPECT_EQ(smnd(), "yynn");
  for (int i = 1; i <= 4; ++i) v.SMND(i) = '?';
  m.FIRSTPASS = 0;
  kv::approximate_run_variables(r.run);
  EXPECT_EQ(smnd(), "????");
}

// The close-down of a simulation reports the smallest sizes of the sparse
// arrays that would have done (MMNZ2 as MMNZ1 with MA28), with the advice
// to set them higher when MA48A compresses.
TEST(MainProgram, MinimumSizesOfTheSparseArrays) {
  struct Case {
    const char* name;
    int ma48;
    const char* compress;
    std::string lines;
  };
  const std::string head = "  \n  (Minimum values for successful completion seem to be:\n";
  const Case cases[] = {
      {"MA48", 1, "no", head + "    MMNZ=40, MMNZ1=30, MMNZ2=20.)\n"},
      {"MA28", 0, "no", head + "    MMNZ=40, MMNZ1=30, MMNZ2=30.)\n"},
      {"MA48 compressing", 1, "yes",
       head + "    MMNZ=40, MMNZ1=30, MMNZ2=20.)\n"
              "   (But if you reset these parameters,\n"
              "    ideally set them a few percent higher.)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kvtest::FrameRun r;
    auto& z = r.run.mod<kv::QGMNZ>();
    z.NEEDNZ = 40;
    z.NEEDNZ1 = 30;
    z.NEEDNZ2 = 20;
    r.run.mod<kv::QGPROGM>().OPTS.useMA48 = k.ma48;
    r.run.mod<kv::KVBAS1>().COMPRESSMA48A = k.compress;
    Status st;
    kv::minimum_sparse_sizes(r.run, st);
    EXPECT_EQ(r.take(), "");
    r.run.mod<kv::RVINC1>().PGDSIM = true;
    kv::minimum_sparse_sizes(r.run, st);
    EXPECT_TRUE(st.blank()) << st.trim();
    EXPECT_EQ(r.take(), k.lines);
  }
}

// The approximate run taken as a subtotal must count the run's subtotals:
// otherwise the run stops with an internal error as the pass begins. (The
// frame's model has no complementarity: its statement routine says the
// approximate run is in progress on the preliminary pass.)
TEST(MainProgram, TheApproximateRunAsASubtotalCountsTheSubtotals) {
  for (const int nsubto : {2, 1}) {
    SCOPED_TRACE(nsubto);
    Captured c;
    static int n = 0;
    n = nsubto;
    auto approx = [](kv::Run& run, Status&) {
      if (run.mod<kv::QGPROGM>().PASS != 0) return;
      run.mod<kv::QGSIMM>().APPROXRUNNING = true;
      run.mod<kv::QGPROGM>().OPTS.approxAsSubtot = 'f';
      run.mod<kv::QGMAIN>().NSUBTOT = 2;
      run.mod<kv::QGSOLM>().NSUBTO = n;
    };
    const kv::ModelProgram m{"TEST", "<TEST>", {approx}};
    EXPECT_EQ(c.go(m), nsubto == 2 ? 0 : 1);
    const std::string out = c.out.str();
    EXPECT_EQ(out.find("   (ERROR RETURN FROM ROUTINE: QGPROG)\n"
                       "   (E-Expect NSUBTO=NSUBTOAC here)\n") != std::string::npos,
              nsubto != 2)
        << out;
  }
}

TEST(MainProgram, UpdatedValuesInSharedMemoryCallTheModelsHookAtTheSubintervalsStart) {
  kvtest::FrameRun r;
  auto hook = [](kv::Run& run, Status&) { run.mod<Seen>().calls += "SSDAUC;"; };
  kv::ModelProgram m{"TEST", "<TEST>", {}};
  m.SSDAUC = hook;
  Status st;
  kv::start_subinterval(r.run, m, st);
  EXPECT_EQ(r.run.mod<Seen>().calls, "");
  r.run.mod<kv::QGMEMWF>().UDCSHM = true;
  kv::start_subinterval(r.run, m, st);
  EXPECT_TRUE(st.blank()) << st.trim();
  EXPECT_EQ(r.run.mod<Seen>().calls, "SSDAUC;");
}

}  // namespace
