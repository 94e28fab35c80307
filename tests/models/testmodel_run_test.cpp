// The tests' small model run end to end as its own program: the LOG file
// against its transcript, and every file it writes read back and compared
// with values worked out here from the data the test wrote.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "tests/models/testmodel_fixture.hpp"

namespace {

using tm2test::BaseData;
using tm2test::HaRead;
using tm2test::has;
using tm2test::ModelRun;
using tm2test::Result;
using tm2test::text_numbers;

using tm2test::kCommandFile;

// The model's formulas worked out here, in the arithmetic the model states.
struct Expected {
  std::vector<float> tot, shr, proj, vcr;
  explicit Expected(const BaseData& b) {
    for (int r = 0; r < 3; ++r) {
      float sum = 0.0f;
      for (int c = 0; c < 3; ++c) sum += b.VAL(c, r);
      tot.push_back(sum);
    }
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        shr.push_back(static_cast<float>(static_cast<long double>(b.VAL(c, r)) / tot[r]));
        proj.push_back(static_cast<float>(static_cast<long double>(b.VAL(c, r)) +
                                          static_cast<long double>(b.nyear) * b.FLOW(c, 1, r)));
        vcr.push_back(b.VAL(c, r));  // CR = COM x REG, COM fastest
      }
  }
  float SHR(int c, int r) const { return shr[static_cast<size_t>(c + 3 * r)]; }
};

std::string fixed6(float x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(x));
  return b;
}

class EndToEnd : public ModelRun {
 protected:
  // Reads back the header-array and text files of a run and checks them.
  void check_outputs(const BaseData& b) {
    const Expected e(b);
    HaRead out(path("out.har"));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.headers(),
              (std::vector<std::string>{"XXCR", "XXCD", "TOT ", "SHRT", "VCR ", "DEM "}));
    std::vector<int> sizes;
    std::vector<std::string> sets;
    EXPECT_EQ(out.reals("TOT ", &sizes, &sets), e.tot);
    EXPECT_EQ(sizes, std::vector<int>{3});
    EXPECT_EQ(sets, std::vector<std::string>{"REG"});
    // SHR over TRD (agr, mfg: the first two commodities) and REG.
    const std::vector<float> shrt = out.reals("SHRT", &sizes, &sets);
    EXPECT_EQ(sizes, (std::vector<int>{2, 3}));
    EXPECT_EQ(sets, (std::vector<std::string>{"TRD", "REG"}));
    EXPECT_EQ(shrt, (std::vector<float>{e.SHR(0, 0), e.SHR(1, 0), e.SHR(0, 1), e.SHR(1, 1),
                                        e.SHR(0, 2), e.SHR(1, 2)}));
    EXPECT_EQ(out.reals("VCR ", &sizes, &sets), e.vcr);
    EXPECT_EQ(sets, std::vector<std::string>{"CR"});
    EXPECT_EQ(out.texts("DEM "), (std::vector<std::string>{"agr", "mfg", "svc", "lab", "cap"}));
    // PROJ on the text file, row by row: PROJ(c, r) for r within c.
    std::vector<float> rows;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) rows.push_back(e.proj[static_cast<size_t>(c + 3 * r)]);
    EXPECT_EQ(text_numbers(read("proj.txt")), rows);
    // The Display file's table of SHR, a row per commodity.
    const std::string dis = read("run.dis");
    EXPECT_TRUE(has(dis, "Display of (all of) 'SHR(COM,REG)'.")) << dis;
    const char* names[] = {"agr", "mfg", "svc"};
    for (int c = 0; c < 3; ++c) {
      std::vector<std::string> want = {std::to_string(c + 1), names[c]};
      for (int r = 0; r < 3; ++r) want.push_back(fixed6(e.SHR(c, r)));
      std::vector<std::string> got;
      const size_t at = dis.find("   " + std::to_string(c + 1) + " " + names[c] + " ");
      ASSERT_NE(at, std::string::npos) << dis;
      std::istringstream line(dis.substr(at, dis.find('\n', at) - at));
      for (std::string w; line >> w;) got.push_back(w);
      got.resize(5);  // the row total follows
      EXPECT_EQ(got, want);
    }
  }
};

TEST_F(EndToEnd, CommandFileRunMatchesItsTranscriptAndItsFilesHoldTheValues) {
  const BaseData b;
  data(b);
  write("run.cmf", kCommandFile);
  const Result r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, " (The program has completed without error.)\n")) << r.out;
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "out.har", "proj.txt", "run.cmf",
                                               "run.cvl", "run.dis", "run.log", "years.txt"}));
  const std::string log = masked(read("run.log"));
  EXPECT_EQ(log, tm2test::fixture("testmodel2_run.log", log));
  check_outputs(b);

  // The coefficient-values file: the tables, then every coefficient under
  // its number.
  const Expected e(b);
  HaRead cvl(path("run.cvl"));
  ASSERT_TRUE(cvl.ok);
  EXPECT_EQ(cvl.ints("SSZ "), (std::vector<int32_t>{3, 3, 2, 2, 5, 2, 9}));
  EXPECT_EQ(cvl.texts("STNM"),
            (std::vector<std::string>{"REG", "COM", "TRD", "FAC", "DEM", "NAT", "CR"}));
  EXPECT_EQ(cvl.ints("SSMP"), (std::vector<int32_t>{1, 2}));  // TRD in COM
  EXPECT_EQ(cvl.texts("CSNM"), (std::vector<std::string>{"NYEAR", "VAL", "FLOW", "TOT", "SHR",
                                                         "PROJ", "VCR", "COMOF"}));
  EXPECT_EQ(cvl.ints("0001"), std::vector<int32_t>{b.nyear});
  EXPECT_EQ(cvl.reals("0002"), b.val);
  EXPECT_EQ(cvl.reals("0003"), b.flow);
  EXPECT_EQ(cvl.reals("0004"), e.tot);
  EXPECT_EQ(cvl.reals("0005"), e.shr);
  EXPECT_EQ(cvl.reals("0006"), e.proj);
  EXPECT_EQ(cvl.reals("0007"), e.vcr);
  EXPECT_EQ(cvl.ints("0008"), (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

}  // namespace

namespace {

// A statement failing on the preliminary pass (a missing header, a subset
// not in its set) or on pass 1 (a division by zero without a default):
// the whole error-return trace, the end of the run, the Report file, and
// the new files kept with a notice.
TEST_F(EndToEnd, FailingStatementsEndTheRunWithTheirTraceAndExitCodeOne) {
  struct Case {
    const char* what;
    void (*spoil)(BaseData&);
    bool pass1;
    std::string trace;
    const char* error;
  };
  const Case cases[] = {
      {"missing header", [](BaseData& b) { b.with_com = false; }, false,
       "  There is no header 'COM ' on the file.\n   [Unit is RDUN  ]\n"
       "   [File is '" +
           (dir / "base.har").string() +
           "']\n  \n"
           "   (ERROR RETURN FROM ROUTINE: HAHMD1)\n   (E-HEADER NOT FOUND)\n"
           "   (ERROR RETURN FROM ROUTINE: QGST  )\n   (ERROR RETURN FROM ROUTINE: M00001)\n"
           "   (ERROR RETURN FROM ROUTINE: QGPROG)\n",
       "E-HEADER NOT FOUND"},
      {"subset not in its set",
       [](BaseData& b) {
         b.com = {"agr", "xyz", "svc"};
       },
       false,
       "  Must stop because set 'TRD' is not\n   a subset of the set 'COM'. This is because\n"
       "    element 'mfg' of set 'TRD' is not\n     an element of set 'COM'.\n  \n"
       "   (ERROR RETURN FROM ROUTINE: QGSSEL)\n   (E-Subset declaration not satisfied)\n"
       "   (ERROR RETURN FROM ROUTINE: QGNISS)\n   (ERROR RETURN FROM ROUTINE: M00001)\n"
       "   (ERROR RETURN FROM ROUTINE: QGPROG)\n",
       "E-Subset declaration not satisfied"},
      {"zero divided by zero",
       [](BaseData& b) {
         for (int c = 0; c < 3; ++c) b.val[static_cast<size_t>(c + 3)] = 0.0f;  // region sth
       },
       true,
       "  Formula for 'SHR'\n  \n  %% Division of zero by zero when this is not allowed.\n"
       "    (This occurred while doing a formula.)\n  \n"
       "   (ERROR RETURN FROM ROUTINE: S00002)\n   (ERROR RETURN FROM ROUTINE: M00002)\n"
       "   (ERROR RETURN FROM ROUTINE: QGPROG)\n",
       "E-Unexpected division of zero by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : files()) std::filesystem::remove(dir / f);
    BaseData b;
    c.spoil(b);
    data(b);
    write("run.cmf", kCommandFile);
    // The options screen asks for the Report file, then takes the Command file.
    write("run.sti", "rpt\nrun.rpt\ncmf\nrun.cmf\n");
    const Result r = run_program("-sti run.sti");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.out, c.trace)) << r.out;
    EXPECT_EQ(has(r.out, "Beginning the reads, formulas (etc)."), c.pass1);
    EXPECT_TRUE(has(r.out, "  \n  (The program terminated with an error.)\n")) << r.out;
    EXPECT_TRUE(has(read("run.log"), c.trace));
    const std::string rpt = read("run.rpt");
    EXPECT_TRUE(has(rpt, std::string("Status = error\nError = ") + c.error + "\n")) << rpt;
    // The new files hold only their opening records (no array, no table,
    // no value): each is removed, and said so by its temporary name;
    // nothing the user gave is touched, and no new file takes its name.
    const std::regex part("part-(<PID>|[0-9]+)-[0-9]+-");
    const std::string o = std::regex_replace(std::regex_replace(masked(r.out), part, "part-#-"),
                                             std::regex("\n  '"), " '");
    for (const char* f : {"out.har", "proj.txt", "run.cvl", "run.dis"})
      EXPECT_TRUE(has(o, std::string("(Removed empty file '<RUN-FOLDER>/part-#-") + f + "'.)"))
          << f << o;
    EXPECT_FALSE(has(o, "Retained (possibly incomplete)")) << o;
    std::vector<std::string> left = files();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"base.har", "run.cmf", "run.log", "run.rpt",
                                              "run.sti", "years.txt"}));
  }
}

}  // namespace
namespace {

// The same run with its inputs typed at the options screen and the
// questions that follow, from a Stored-input file: the same files.
TEST_F(EndToEnd, OptionsScreenAndStoredInputFileGiveTheSameFiles) {
  const BaseData b;
  data(b);
  write("run.sti", "rpt\nrun.rpt\n\nrun.dis\nbase.har\nyears.txt\nout.har\nproj.txt\n");
  const Result r = run_program("-sti run.sti");
  ASSERT_EQ(r.code, 0) << r.out;
  check_outputs(b);
  EXPECT_TRUE(has(read("run.rpt"), "Status = ok\n")) << read("run.rpt");
  EXPECT_EQ(files(), (std::vector<std::string>{"base.har", "out.har", "proj.txt", "run.dis",
                                               "run.rpt", "run.sti", "years.txt"}));
}

// Where the CPU times, the memory reports and the debug lists of the sets
// come: the memory at the start and at the end, the sets listed once after
// the preliminary pass, the CPU of each pass, of the solution and of the run.
TEST_F(EndToEnd, CpuMemoryAndDebugReportsComeWhereTheRunIs) {
  data(BaseData{});
  write("run.cmf", std::string(kCommandFile) + "debug options = 95 141 ;\nCPU = yes ;\n");
  const Result r = run_program("-cmf run.cmf");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string& o = r.out;
  std::vector<size_t> at;
  size_t from = 0;
  for (const char* part :
       {"allocatable memory available\n  at the start.)", "Beginning the preliminary pass",
        " [CPU for reads, formulas etc is ", "Total memory used so far",
        "  NUMST=7, NUMSS=1\n  TPSTEL=26, NSSMP=2\n I=1, STNM(I)=\"REG\", ELAD(I)=1\n"
        " J=1, STEL(TMPI1)=\"nth\"\n",
        " I=7, STNM(I)=\"CR\", ELAD(I)=18\n J=1, STEL(TMPI1)=\"agr_nth\"\n",
        " J=9, STEL(TMPI1)=\"svc_wst\"\n Subset mapping from TRD to COM\n"
        " This is subset mapping 1. SSMPST=1\n J=1, SSMP(TMPI1)=1\n J=2, SSMP(TMPI1)=2\n",
        "Beginning the reads, formulas (etc).",
        " Displaying 'SHR'\n [CPU for reads, formulas etc is ",
        "(Writing the Coefficient Values (CVL) file.)\n [CPU for all of this 1-step calculation "
        "is ",
        " seconds.]\n  [Total CPU is ", "allocatable memory available\n  at the end.)",
        "(The program has completed without error.)"}) {
    const size_t p = o.find(part, from);
    EXPECT_NE(p, std::string::npos) << part << "\n" << o;
    if (p == std::string::npos) break;
    from = p + 1;
  }
  // The sets are listed once.
  EXPECT_EQ(o.find("NUMST=7"), o.rfind("NUMST=7"));
}

// With several subintervals the run says which one begins and, at its end,
// finds no convergence problem to report.
TEST_F(EndToEnd, SeveralSubintervalsBeginTheFirstAndReportNoConvergenceProblem) {
  data(BaseData{});
  write("run.cmf", kCommandFile);
  write("run.sti", "ssi\n2\ncmf\nrun.cmf\n");
  const Result r = run_program("-sti run.sti");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(has(r.out, "  +++>  Beginning subinterval number 1.\n")) << r.out;
  EXPECT_FALSE(has(r.out, "Beginning subinterval number 2")) << r.out;
  EXPECT_FALSE(has(r.out, "convergence problems")) << r.out;
  EXPECT_TRUE(has(r.out, "(The program has completed without error.)")) << r.out;
}

// A "start with" statement the run does not know ends it.
TEST_F(EndToEnd, UnknownStartWithStatementIsAnError) {
  data(BaseData{});
  write("run.cmf", std::string(kCommandFile) + "start with MMNZ3 = 5 ;\n");
  const Result r = run_program("-cmf run.cmf");
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(has(r.out,
                  "  start with MMNZ3 = 5 ;\n  ?\n  %% Semantic error in Command file statement "
                  "number 8 near\n       character number 1.\n  \n  Unexpected statement.\n  \n"
                  "   (ERROR RETURN FROM ROUTINE: QGSNZ )\n"
                  "   (E-Unexpected \"start with\" statement)\n"
                  "   (ERROR RETURN FROM ROUTINE: QGPROG)\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "Beginning the preliminary pass"));
}

}  // namespace
