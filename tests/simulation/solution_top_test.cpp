// The set-up of a simulation and the top of its Solution file in both
// write types, read back by the project's readers; the retained lists on
// the condensation work file; the forms that write the set headers only
// or leave them for later.
#include "simulation/solution_top.hpp"
#include "cmdfile/command_reader.hpp"
#include "cmdfile/verbal_description.hpp"
#include "frame/kvbas1.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/ha_payload.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/memory_sharing.hpp"
#include "sim_fixture.hpp"
#include "simulation/choice_views.hpp"
#include "simulation/model_description.hpp"
#include "simulation/model_file_form.hpp"
#include "simulation/pointer_lists.hpp"
#include "startup/start_up.hpp"

#include <cstdlib>

namespace {

using V = std::vector<std::string>;

class SolutionTop : public simtest::Sim {
 protected:
  void SetUp() override {
    Sim::SetUp();
    kv::KVSCMP(run, st);
    small_model();
    auto& v = run.mod<kv::RVINC1>();
    auto& s = run.mod<kv::RVINC5>();
    // q is a variable with a block of zeros in the results.
    v.VCSTAT(2) = 'B';
    // p: components 1, 2 exogenous, 2 shocked, 3 to 6 endogenous; x
    // endogenous.
    v.EXCMP(1) = 2;
    v.ENDCMP(1) = 4;
    v.SHCOMP(1) = 1;
    v.ENDCMP(2) = 2;
    v.BVCLVN.allocate({3});
    s.MMLIST = 10;
    for (auto* l : {&s.EXLST, &s.ENDLST, &s.SHLST}) l->allocate({10});
    s.EXLST(1) = 1;
    s.EXLST(2) = 2;
    s.TEXLST = 2;
    for (int j = 1; j <= 4; ++j) s.ENDLST(j) = j + 2;
    s.TNDLST = 4;
    s.SHLST(1) = 2;
    s.TSHLST = 1;
    s.MMSHK = 4;
    s.SHOCK.allocate({4});
    s.SHOCK(1) = 5.0f;
    s.TSHOCK = 1;
    s.MBNCOL = 9;
    run.mod<kv::QGPASS>().TPSSMP = nssmp;
    run.mod<kv::QGMEMWF>().CNDWKFIL = path("run.cnd");
    kv::KVUNIT(run, "new", r.slnunit, st);
    r.method = r.keptmethod = "gragg";
    r.nmstsl = r.keptnmstsl = 3;
    r.mstsl = r.keptmstsl = {2, 4, 6};
    r.uparam = 0.1f;
  }
  // A Command file in use with these statements.
  void command_file(const std::vector<std::string>& lines) {
    kv::MemoryLines f(lines);
    kv::DebugFlags debg{};
    kv::read_command_file(run, f, debg, st);
    ASSERT_FALSE(st.error()) << out.str();
    kv::KVSCMF(run, true, st);
  }
  void simulate(const char* action, const std::string& file, const char* wt, char ssl = 'n') {
    run.mod<kv::KVBAS1>().PROGRAMSLFILEWRITETYPE = wt;
    kv::fl_close(run, r.slnunit);
    open_new(r.slnunit, file);
    // The file's opener records how it is written.
    kv::FixedStr<2> w(wt);
    if (w == "ha") kv::KVFLWT(run, "wr", r.slnunit, w, st);
    kv::QGSSIM(run, action, false, ssl, false, r, st);
    close(r.slnunit);
  }
  // A pointer list read back from a file.
  std::vector<int32_t> counts_at(const std::string& file, const char* h, int& total,
                                 std::vector<int32_t>& entries, const char* wt = "ha") {
    kv::PointerStore l(3, 10);
    open_old(61, file);
    kv::RPTRD(run, 61, h, 1, wt, 3, run.mod<kv::RVINC1>().BVCNCP.data(), l.view(), st);
    close(61);
    total = l.total;
    entries.assign(l.entries.begin(), l.entries.begin() + l.total);
    return {l.counts.begin(), l.counts.end()};
  }
  // The small model's description as an Equations file's reader counts it.
  void expect_description(const std::string& file) {
    kv::EquationsFileCounts c;
    open_old(61, file);
    kv::RDNEQSL(run, 61, false, " ", c, st);
    close(61);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(c.nvar, 3);
    EXPECT_EQ(c.maxcmp, 6);
    EXPECT_EQ(c.nset, 4);
    EXPECT_EQ(c.nel, 7);
    EXPECT_EQ(c.nvcar, 3);
    EXPECT_EQ(c.nsub, 1);
    EXPECT_EQ(c.nssmp, 2);
  }
  kv::SolutionTopRun r;
};

TEST_F(SolutionTop, HeaderArrayFileFromTheCommandFile) {
  command_file({"verbal description =", "a test ;", "XAC-retained x ;"});
  simulate("all", "run.sl4", "ha");
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(
      headers("run.sl4"),
      (V{"XXWT", "VCNM", "VCNI", "VCSP", "VCSN", "VCS0", "VCT0", "VCL0", "MODL", "VDSC", "VARS",
         "VNCP", "OREX", "OREL", "ORND", "ORNL", "UVAL", "SHCK", "SHCL", "PSHK", "SHOC", "CINA",
         "CMND", "CMNL", "STNM", "SSZ ", "STLB", "SIST", "STIM", "ELST", "STEL", "ELAD", "STTP",
         "SSLS", "SSBS", "SSIO", "SSMS", "SSMP", "VCNA", "VCAR", "VCLB", "VCST"}));
  open_old(61, "run.sl4");
  // "B" is written as "s" and stays "B" in the table.
  std::vector<kv::FixedStr<1>> stat(4);
  int n = 0, len = 0;
  kv::FixedStr<70> ln;
  kv::GETCVN(run, 61, "VCS0", kv::Strs(stat), 4, 1, n, len, ln, st);
  EXPECT_EQ(stat[1].trim(), "s");
  EXPECT_EQ(run.mod<kv::RVINC1>().VCSTAT(2), 'B');
  kv::FixedStr<1> cina[2];
  kv::GETCVN(run, 61, "CINA", kv::Strs(cina), 2, 1, n, len, ln, st);
  EXPECT_EQ(std::string(cina[0].trim()) + std::string(cina[1].trim()), "yn");
  int32_t pshk[3] = {};
  int rows = 0, cols = 0;
  kv::GETIVN(run, 61, "PSHK", pshk, 3, 1, rows, cols, ln, st);
  EXPECT_EQ(std::vector<int32_t>(pshk, pshk + 3), (std::vector<int32_t>{1, 0, 0}));
  std::vector<kv::FixedStr<79>> vd(3);
  kv::GETCVN(run, 61, "VDSC", kv::Strs(vd), 3, 1, n, len, ln, st);
  EXPECT_EQ(vd[0].trim(), "a test");
  // Each header of the top under its own long name.
  const std::pair<const char*, const char*> names[] = {
      {"VCNM", "VCNAM(NUMVC) - names of all the variables"},
      {"VCNI", "VCNIND(NUMVC) - how many arguments each variable has"},
      {"VCSP", "VCSTNP(NUMVC) - pointers into VCSTN array for each variable"},
      {"VCSN", "VCSTN(NVCSTN) - set numbers arguments range over var1,var2 etc"},
      {"VCS0", "VCSTAT(NUMVC) - c=condensed b=backsolved o=omitted s=subbed out"},
      {"VCT0", "VCTP(NUMVC) p=%-change, c=change"},
      {"VCL0", "VCLB(NUMVC) - Labelling information for variables"},
      {"VDSC", "Verbal description of this simulation"},
      {"OREX", "Exogenous components (condensed+backsolved)"},
      {"ORND", "Endogenous components (condensed+backsolved)"},
      {"UVAL", "Value of Harwell U parameter"},
      {"SHCK", "Shocked components (condensed+backsolved)"},
      {"PSHK", "Start pos of shocks for vars [header VARS] in shocks [header SHOC]"},
      {"SHOC", "Shock values (nonzero ones only)"},
      {"CINA", "Cumulative answer (b=cum+subtotals, y=cum only) and Indiv col answer"},
      {"CMND", "Cumulatively-retained endogenous components (condensed+backsolved)"},
      {"SIST", "STIST - intertemporal set start positions"},
      {"STIM", "STISTM - intertemporal set element stems"},
  };
  for (const auto& [h, want] : names) {
    kv::FixedStr<2> type;
    int s1 = 0, s2 = 0;
    bool present = false;
    kv::FNDARR(run, 61, h, type, s1, s2, ln, present, st);
    ASSERT_TRUE(present) << h;
    EXPECT_EQ(ln.trim(), want) << h;
  }
  close(61);
  ASSERT_FALSE(st.error()) << out.str();

  // The closure and the retained list: without a statement every
  // endogenous component is retained.
  int total = 0;
  std::vector<int32_t> e;
  EXPECT_EQ(counts_at("run.sl4", "ORND", total, e), (std::vector<int32_t>{4, 1, 2}));
  EXPECT_EQ(e, (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(counts_at("run.sl4", "CMND", total, e), (std::vector<int32_t>{4, 1, 2}));
  EXPECT_EQ(counts_at("run.cnd", "CMND", total, e), (std::vector<int32_t>{4, 1, 2}));
  EXPECT_EQ(counts_at("run.cnd", "SLXR", total, e), (std::vector<int32_t>{0, 0, 2}));
  ASSERT_FALSE(st.error()) << out.str();
  const auto& w = run.mod<kv::QGMEMWF>();
  EXPECT_TRUE(w.ISCNDWKFIL);
  EXPECT_TRUE(w.SLXONCNDWK);

  // What the set-up leaves in the tables.
  const auto& v = run.mod<kv::RVINC1>();
  EXPECT_EQ(v.BVCNIN.vec(), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(std::vector<int32_t>(v.BVCSTN.vec().begin(), v.BVCSTN.vec().begin() + 3),
            (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(v.TCNDR, 7);
  EXPECT_EQ(std::string(v.SMND.vec().begin(), v.SMND.vec().end()), "ynny");
  EXPECT_EQ(run.mod<kv::RVINC5>().TCNLST, 4);

  expect_description("run.sl4");
}

TEST_F(SolutionTop, PlainRecordFileWithTheSetsLater) {
  command_file({"verbal description = a test ;"});
  r.keptnmstsl = 1;
  simulate("notstss", "run.sl4", "4b", 'a');
  ASSERT_FALSE(st.error()) << out.str();
  // No PSHK, and the shocks follow at once as counted records.
  EXPECT_EQ(headers("run.sl4"),
            (V{"VCNM", "VCNI", "VCSP", "VCSN", "VCS0", "VCT0", "VCL0", "MODL", "VDSC", "VARS",
               "OREX", "ORND", "UVAL", "SHCK", "CINA", "CMND", "VCNA", "VCAR", "VCLB", "VCST"}));
  const auto& w = run.mod<kv::QGMEMWF>();
  EXPECT_FALSE(w.SLXONCNDWK);
  EXPECT_EQ(headers("run.cnd"), (V{"CMND", "CMNL"}));
  // "CINA" holds "b" with an SSL answer other than "n".
  open_old(61, "run.sl4");
  bool found = false;
  kv::PS4BFS(run, 61, "CINA", found, st);
  std::vector<unsigned char> rec;
  ASSERT_EQ(kv::rl_read(run, 61, rec), 0);
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "    bn");
  kv::PS4BFS(run, 61, "SHCK", found, st);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kv::rl_read(run, 61, rec), 0);  // counts, entries, shocks
  kv::PayloadIn in(rec);
  in.take(16);
  EXPECT_EQ(in.real4(), 5.0f);
  close(61);

  // The set headers on a file of their own later; the lists stay as they are.
  const auto lists = run.mod<kv::RVINC5>().ENDLST.vec();
  simulate("juststss", "sets.sl4", "4b");
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("sets.sl4"), (V{"STNM", "STSZ", "STLB", "SIST", "STIM", "ELST", "E001", "E002",
                                    "E003", "STEL", "ELAD", "STTP", "SSI1", "SSMP"}));
  EXPECT_EQ(run.mod<kv::RVINC5>().ENDLST.vec(), lists);
  EXPECT_TRUE(run.mod<kv::QGSSIMM>().topwritten);

  // A whole "4b" file as an Equations file's reader counts it.
  run.mod<kv::QGSSIMM>().topwritten = false;
  auto& cm = run.mod<kv::KVCM>();  // the verbal description read again
  for (int i = 1; i <= cm.NCM; ++i) cm.CMST(i) = std::abs(cm.CMST(i));
  run.mod<kv::QGMEMWF>().CNDWKFIL = path("full.cnd");
  simulate("all", "full.sl4", "4b");
  ASSERT_FALSE(st.error()) << out.str();
  expect_description("full.sl4");
}

TEST_F(SolutionTop, AtTheMenuAndFromTheShockFile) {
  // No Command file: all endogenous components at the menu, the verbal
  // description at the terminal; one multi-step solution.
  std::istringstream in("a\nmenu run\n**end\n");
  run.in = &in;
  r.keptnmstsl = 1;
  // The shocks come from the SWK work file.
  kv::KVUNIT(run, "new", r.swkunit, st);
  open_new(r.swkunit, "run.swk");
  kv::Trace tr(run, "TEST  ", st);
  kv::header_record(run, r.swkunit, "SHOC", tr, st);
  const float sh[1] = {7.5f};
  kv::WR1R1B(run, r.swkunit, 1, sh, 1, 1, 100, "    ", st);
  run.mod<kv::KVBAS1>().PROGRAMSLFILEWRITETYPE = "ha";
  open_new(r.slnunit, "run.sl4");
  kv::QGSSIM(run, "all", true, 'n', false, r, st);
  close(r.slnunit);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_NE(out.str().find("cumulatively-retained endogenous"), std::string::npos);
  int total = 0;
  std::vector<int32_t> e;
  EXPECT_EQ(counts_at("run.sl4", "CMND", total, e), (std::vector<int32_t>{4, 1, 2}));
  open_old(61, "run.sl4");
  float shocks[4] = {};
  int rows = 0, cols = 0;
  kv::FixedStr<70> ln;
  std::vector<kv::FixedStr<79>> vd(3);
  int n = 0, len = 0;
  kv::GETCVN(run, 61, "VDSC", kv::Strs(vd), 3, 1, n, len, ln, st);
  EXPECT_EQ(vd[0].trim(), "menu run");
  close(61);
  (void)shocks;
  (void)rows;
  (void)cols;
  EXPECT_EQ(run.mod<kv::RVINC5>().SHOCK(1), 7.5f);
  EXPECT_EQ(headers("run.cnd"), (V{"CMND", "CMNL"}));

  // Once in a run.
  std::istringstream in1("a\nagain\n**end\n");
  run.in = &in1;
  open_new(r.slnunit, "again.sl4");
  kv::QGSSIM(run, "notstss", true, 'n', false, r, st);
  close(r.slnunit);
  EXPECT_EQ(st.trim(), "E-Top of Solution file written twice");
  st.clear();

  // A shock file without "SHOC": the positioning fails.
  run.mod<kv::QGSSIMM>().topwritten = false;
  close(r.swkunit);
  open_new(r.swkunit, "empty.swk");
  run.mod<kv::QGMEMWF>().CNDWKFIL = path("two.cnd");
  std::istringstream in2("a\nagain\n**end\n");
  run.in = &in2;
  open_new(r.slnunit, "two.sl4");
  kv::QGSSIM(run, "all", true, 'n', false, r, st);
  close(r.slnunit);
  EXPECT_TRUE(st.error());
  EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: QGSSIM)"), std::string::npos);
}

// The condensation work file is a scratch file: a user's file of its
// planned name is left alone, and it is gone when the run ends.
TEST_F(SolutionTop, TheCondensationFileNeverReplacesAUsersFile) {
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  { std::ofstream(path("run.cnd")) << "mine"; }
  run.mod<kv::QGMEMWF>().CNDWKFIL = "run.cnd";
  command_file({"verbal description = x ;"});
  simulate("notstss", "cnd.sl4", "ha");
  ASSERT_FALSE(st.error()) << out.str();
  const std::string made(run.mod<kv::QGMEMWF>().CNDWKFIL.trim());
  EXPECT_NE(made, "run.cnd");
  EXPECT_EQ(headers(made), (V{"CMND", "CMNL", "SLXR", "SLXL"}));
  std::ifstream mine(path("run.cnd"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "mine");
  run.~Run();
  new (&run) kv::Run();
  EXPECT_FALSE(std::filesystem::exists(path(made)));
  EXPECT_TRUE(std::filesystem::exists(path("run.cnd")));
  std::filesystem::current_path(back);
}

TEST_F(SolutionTop, NothingOrRefused) {
  // The accurate calculation of a complementarity simulation writes nothing.
  r.accuraterun = true;
  simulate("all", "acc.sl4", "ha");
  EXPECT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("acc.sl4"), V{"XXWT"});
  EXPECT_FALSE(run.mod<kv::QGSSIMM>().topwritten);
  r.accuraterun = false;
  simulate("ALL", "bad.sl4", "ha");
  EXPECT_EQ(st.trim(), "E-Unexpected ACTION:ALL");
  st.clear();
  r.approxrun = r.cprdos = true;
  simulate("all", "bad.sl4", "ha");
  EXPECT_EQ(st.trim(), "E-Expect CPRDOS false here");
  // The condensation work file cannot be made, neither where it was
  // planned nor in the temporary folder.
  st.clear();
  r.approxrun = r.cprdos = false;
  command_file({"verbal description = x ;"});
  run.mod<kv::QGMEMWF>().CNDWKFIL = path("no/such/folder/run.cnd");
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string saved = tmpdir ? tmpdir : "";
  setenv("TMPDIR", path("no/such/folder").c_str(), 1);
  simulate("notstss", "cnd.sl4", "ha");
  if (tmpdir) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(st.trim(), "E-Unable to open CND Work file");
  EXPECT_FALSE(run.mod<kv::QGMEMWF>().ISCNDWKFIL);
  EXPECT_NE(out.str().find("A fatal error has occurred"), std::string::npos);
}

}  // namespace
