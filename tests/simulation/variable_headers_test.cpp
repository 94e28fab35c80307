// Variable headers written from the variable table, read back by the
// header-array readers; and an Equations file of either write type counted
// by the model-description reader.
#include "simulation/variable_headers.hpp"
#include "simulation/model_description.hpp"

#include <functional>
#include <set>

#include "hafile/ha_payload.hpp"
#include "sim_fixture.hpp"
#include "simulation/model_file_form.hpp"

namespace {

using kv::CStrs;
using V = std::vector<std::string>;

// Fixture that writes headers on unit 50 from the module tables small_model() fills, then reads
// them back on unit 51. Each test opens and closes the files itself; the helpers assume their unit
// is already open.
class VariableHeaders : public simtest::Sim {
 protected:
  void SetUp() override {
    Sim::SetUp();
    small_model();
  }
  // The view points into the module's own arrays and is built afresh on each call, so a test that
  // changes VCSTAT or another table first gets the changed values written.
  kv::VariableTablesView table() {
    auto& v = run.mod<kv::RVINC1>();
    return {v.NUMVC,  v.VCSTAT.data(), v.VCNIND.data(),
            v.DVCSTN, v.VCSTN.data(),  CStrs(v.VCLB.data())};
  }
  // Kind 'b' covers condensed and backsolved variables together, so NUMBVC serves both as the
  // count and as the size of the name and component arrays.
  void write_vars(const char* wt) {
    auto& v = run.mod<kv::RVINC1>();
    kv::WRVARS(run, 50, wt, 'b', v.NUMBVC, v.NUMBVC, CStrs(v.BVCNAM.data()), v.BVCNCP.data(), st);
  }
  // With leave true, sets flagged in STPOSTSIM are left out and the set numbers written to VCAR
  // change to match.
  void write_cva(char kind, const char* wt, bool leave = false) {
    auto& s = run.mod<kv::RVINC5>();
    kv::QGWCVA(run, kind, 50, wt, table(), leave, s.MMNST, s.NUMST, s.STPOSTSIM.data(), st);
  }
  // The long name and the integers of a 2I array, or the strings of a 1C.
  std::string ln_of(const char* h) {
    // The long name comes back untrimmed at its full 70 characters, which is why expected values
    // go through pad70. A header that isn't on the file gives "absent" rather than a failure.
    kv::FixedStr<2> type;
    int s1 = 0, s2 = 0;
    kv::FixedStr<70> ln;
    bool found = false;
    kv::FNDARR(run, 51, h, type, s1, s2, ln, found, st);
    return found ? ln.str() : "absent";
  }
  // The array is flattened to rows * cols values; the buffer holds at most 20, ample for the small
  // model.
  std::vector<int> ints(const char* h) {
    std::vector<int32_t> v(20);
    int rows = 0, cols = 0;
    kv::FixedStr<70> ln;
    kv::GETIVN(run, 51, h, v.data(), 20, 1, rows, cols, ln, st);
    return std::vector<int>(v.begin(), v.begin() + rows * cols);
  }
  // Strings are trimmed of their padding here, unlike the long names from ln_of, so tests compare
  // them with plain literals.
  V strings(const char* h) {
    std::vector<kv::FixedStr<80>> v(10);
    int nr = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(run, 51, h, kv::Strs(v), 10, 1, nr, len, ln, st);
    V r;
    for (int i = 0; i < nr; ++i) r.emplace_back(v[i].trim());
    return r;
  }
  // Needs a text of at most 70 characters: with a longer one the unsigned subtraction wraps and
  // std::string throws.
  static std::string pad70(const std::string& s) { return s + std::string(70 - s.size(), ' '); }
};

TEST_F(VariableHeaders, CondensedAndBacksolvedOnHeaderArrayFile) {
  open_new(50, "v.har");
  write_vars("ha");
  write_cva('b', "ha");
  close(50);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("v.har"), (V{"VARS", "VNCP", "VCNA", "VCAR", "VCLB", "VCST"}));
  open_old(51, "v.har");
  EXPECT_EQ(ln_of("VARS"), pad70("Names of the variables (condensed+backsolved)"));
  EXPECT_EQ(ln_of("VCAR"), pad70("VCSTN - arguments for variables (condensed+backsolved)"));
  // This text is exactly 70 characters long already, so it needs no pad70.
  EXPECT_EQ(ln_of("VCST"),
            "VCSTAT(NUMBVC) c=condensed b=backsolved [condensed+backsolve var only]");
  // p, z and x: z has no arguments; x's set follows q's in the table.
  EXPECT_EQ(ints("VCNA"), (std::vector<int>{2, 0, 1}));
  // VCAR runs the variables' set numbers together and VCNA's counts split it: with 2, 0, 1 the
  // first two entries (sets 1 and 2) are p's, z takes none and the last (set 1) is x's.
  EXPECT_EQ(ints("VCAR"), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(strings("VCLB"), (V{"variable p", "variable z", "variable x"}));
  EXPECT_EQ(strings("VCST"), (V{"c", "b", "c"}));
  // The names and counts read back.
  kv::FixedStr<2> wt("ha");
  std::vector<kv::FixedStr<15>> nm(3);
  std::vector<int32_t> nc(3);
  int maxc = 0, n = 0;
  kv::RDVARS(run, 51, true, wt, 3, "MMNVC", maxc, n, kv::Strs(nm), nc.data(), st);
  EXPECT_EQ(n, 3);
  // The largest component count: p ranges over sets of 2 and 3 elements, giving 6, against 1 for z
  // and 2 for x.
  EXPECT_EQ(maxc, 6);
  EXPECT_EQ(nm[2].trim(), "x");
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(VariableHeaders, KindsAndForms) {
  // Kind "c": backsolved variables left out, no VCST.
  open_new(50, "c.har");
  write_cva('c', "ha");
  close(50);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("c.har"), (V{"VCNA", "VCAR", "VCLB"}));
  open_old(51, "c.har");
  // Only p and x are left; z's zero count goes with it, so the counts still line up with the
  // condensed variables.
  EXPECT_EQ(ints("VCNA"), (std::vector<int>{2, 1}));
  EXPECT_EQ(ln_of("VCLB"), pad70("VCLB - labelling information for variables (condensed only)"));
  close(51);

  // Kind "?" leaves the long name followed by blanks only.
  open_new(50, "q.har");
  auto& v = run.mod<kv::RVINC1>();
  kv::WRVARS(run, 50, "ha", '?', 3, 3, CStrs(v.BVCNAM.data()), v.BVCNCP.data(), st);
  close(50);
  open_old(51, "q.har");
  EXPECT_EQ(ln_of("VARS"), pad70("Names of the variables"));
  close(51);

  // "4b": no VNCP; the counts are the second counted array under VARS.
  open_new(50, "v.4b");
  write_vars("4b");
  write_cva('b', "4b");
  close(50);
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(headers("v.4b"), (V{"VARS", "VCNA", "VCAR", "VCLB", "VCST"}));
  open_old(51, "v.4b");
  kv::FixedStr<2> wt("4b");
  std::vector<kv::FixedStr<15>> nm(3);
  std::vector<int32_t> nc(3);
  int maxc = 0, n = 0;
  kv::RDVARS(run, 51, true, wt, 3, "MMNVC", maxc, n, kv::Strs(nm), nc.data(), st);
  // Components per variable in the order p, z, x: 2 * 3 = 6, 1 for the scalar z, and 2 for x over
  // set 1.
  EXPECT_EQ(nc, (std::vector<int32_t>{6, 1, 2}));
  ASSERT_FALSE(st.error()) << out.str();
  close(51);

  // With post-simulation sets left out the set numbers are ordinals.
  run.mod<kv::RVINC5>().STPOSTSIM(1) = 'y';
  open_new(50, "o.har");
  write_cva('b', "ha", true);
  close(50);
  open_old(51, "o.har");
  // Set 1 is now left out and becomes 0, and set 2 moves up to ordinal 1, so the earlier 1, 2, 1
  // turns into 0, 1, 0.
  EXPECT_EQ(ints("VCAR"), (std::vector<int>{0, 1, 0}));
  ASSERT_FALSE(st.error()) << out.str();
}

TEST_F(VariableHeaders, Refusals) {
  // The call is held as a function so that it runs inside the loop, once the status is cleared and
  // the file is open, and not while the table of cases is built.
  struct Case {
    std::function<void()> call;
    const char* status;
  };
  auto& v = run.mod<kv::RVINC1>();
  const std::vector<Case> cases = {
      {[&] { write_cva('x', "ha"); }, "E-Unexpected ACTION"},
      {[&] { write_cva('b', "hx"); }, "E-Unexpected WriteType:hx"},
      {[&] { kv::WRVARS(run, 50, "ha", 'q', 3, 3, CStrs(v.BVCNAM.data()), v.BVCNCP.data(), st); },
       "E-Unexpected WhichVar:q"},
      // The set numbers beyond the declared size of the array given.
      {[&] {
         kv::WRVCAL(run, 50, "ha", 'b', 3, v.VCNIND.data(), 2, v.VCSTN.data(), CStrs(v.VCLB.data()),
                    st);
       },
       "E--TYPE: 1  POSITION: 110"},
      // No condensed variable at all: nothing is written.
      {[&] {
         // Entries 1 and 4 are the condensed ones, and kind 'c' passes over the backsolved z, so
         // none qualifies. Nothing restores the two statuses, so this case has to stay last.
         v.VCSTAT(1) = v.VCSTAT(4) = 'o';
         write_cva('c', "ha");
       },
       "E-Unexpected TempNUMVC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    st.clear();
    open_new(50, "bad.har");
    c.call();
    close(50);
    EXPECT_EQ(st.trim(), c.status);
  }
}

// An Equations file: the model description and the equation headers.
class EquationsFile : public VariableHeaders {
 protected:
  // without: headers to leave out; stel: write STEL and ELAD.
  void write_eq(const std::string& n, const char* wt, const std::set<std::string>& without = {}) {
    open_new(50, n);
    const bool ha = std::string(wt) == "ha";
    if (ha) {
      kv::FixedStr<2> w(wt);
      kv::KVFLWT(run, "wr", 50, w, st);
    }
    write_vars(wt);
    auto& s = run.mod<kv::RVINC5>();
    auto& e = run.mod<kv::RVINC3>();
    auto& m = run.mod<kv::RVINC6>();
    const kv::PostsimFlags sp{s.MMNST, s.STPOSTSIM.data()};
    kv::WRSTS(run, 50, wt, 4, 4, CStrs(s.STNM.data()), s.SSZ.data(), CStrs(s.STLB.data()), false,
              false, sp, st);
    kv::WRSTEL(run, 50, wt, 4, 4, s.SSZ.data(), s.STELST.data(), e.MMEL, CStrs(e.STEL.data()),
               false, false, sp, true, s.ELAD.data(), st);
    const kv::SubsetTablesView ss{
        1,       1,     s.SSLTSN.data(), s.SSBGSN.data(), s.SSIOS.data(), s.SSMPST.data(),
        m.DSSMP, nssmp, m.SSMP.data()};
    kv::WRSSMP(run, 50, wt, ss, 4, 4, s.STTP.data(), s.SSZ.data(), false, false, sp, sp, st);
    // Skipping this call drops VCNA and VCLB along with VCAR, as one routine writes all three.
    if (!without.count("VCAR")) write_cva('c', wt);
    ASSERT_FALSE(st.error()) << out.str();
    // NROW is checked by its value, the other arrays by their length alone. The results 7, 5, 4
    // and, for EQAR, 3 all differ, so a count stored in the wrong field shows up.
    const int32_t nrow = 7, nonz[5] = {1, 2, 3, 4, 5}, cptr[4] = {1, 2, 4, 6};
    const kv::FixedStr<20> eqnm[2] = {"E_p", "E_x"};
    if (ha) {
      kv::PUTIV(run, 50, "NROW", &nrow, 1, 1, 1, 1, "rows", st);
    } else {
      // The "4b" form of a single integer is built by hand: a header record, then one record of
      // four blanks and the value.
      kv::Trace tr(run, "TEST  ", st);
      kv::header_record(run, 50, "NROW", tr, st);
      kv::PayloadOut o;
      o.blanks(4);
      o.int4(nrow);
      ASSERT_EQ(kv::rl_write(run, 50, o.data(), o.size(), true), 0);
    }
    put_ints(wt, "NONZ", nonz, 5);
    put_ints(wt, "CPTR", cptr, 4);
    if (!without.count("EQNM")) put_strs(wt, "EQNM", CStrs(eqnm), 2);
    // The first three entries of cptr stand in as EQAR's contents, since only the length is looked
    // at.
    if (!without.count("EQAR")) put_ints(wt, "EQAR", cptr, 3);
    if (!without.count("EQLB")) put_strs(wt, "EQLB", CStrs(eqnm), 2);
    close(50);
    ASSERT_FALSE(st.error()) << out.str();
  }
  // Writes one integer array in either form, as PUTIV's header array or as a header record
  // followed by WR1I1B's data. On a header-array file the header name doubles as the long name.
  void put_ints(const char* wt, const char* h, const int32_t* v, int n) {
    if (std::string(wt) == "ha") return kv::PUTIV(run, 50, h, v, n, 1, n, 1, h, st);
    kv::Trace tr(run, "TEST  ", st);
    kv::header_record(run, 50, h, tr, st);
    kv::WR1I1B(run, 50, n, v, 1, n, 8000, "    ", st);
  }
  void put_strs(const char* wt, const char* h, CStrs v, int n) {
    if (std::string(wt) == "ha") return kv::PUTCV(run, 50, h, v, n, 1, n, v.elen, h, st);
    kv::Trace tr(run, "TEST  ", st);
    kv::header_record(run, 50, h, tr, st);
    kv::WR1C1B(run, 50, n, v, 1, n, 30000, "    ", st);
  }
  kv::EquationsFileCounts count(const std::string& n) {
    kv::EquationsFileCounts c;
    // A starting value no test file would give, so the expected 2 proves that RDNEQ sets the field
    // itself.
    c.nssmp = 99;
    open_old(51, n);
    kv::RDNEQ(run, 51, false, " ", c, st);
    close(51);
    return c;
  }
};

TEST_F(EquationsFile, CountsOfBothWriteTypes) {
  for (const char* wt : {"ha", "4b"}) {
    SCOPED_TRACE(wt);
    st.clear();
    write_eq(std::string("eq.") + wt, wt);
    const kv::EquationsFileCounts c = count(std::string("eq.") + wt);
    ASSERT_FALSE(st.error()) << out.str();
    EXPECT_EQ(c.nvar, 3);
    EXPECT_EQ(c.maxcmp, 6);
    EXPECT_TRUE(c.stnm);
    EXPECT_EQ(c.nset, 4);
    EXPECT_TRUE(c.elst);
    EXPECT_EQ(c.nel, 7);
    // Three arguments of the condensed variables: two for p and one for x.
    EXPECT_EQ(c.nvcar, 3);
    EXPECT_TRUE(c.vclb);
    EXPECT_TRUE(c.subsets);
    EXPECT_EQ(c.nsub, 1);
    EXPECT_EQ(c.nssmp, 2);
    EXPECT_EQ(c.nrow, 7);
    EXPECT_EQ(c.nnonz, 5);
    EXPECT_EQ(c.ncptr, 4);
    EXPECT_EQ(c.neqnm, 2);
    EXPECT_EQ(c.neqar, 3);
    EXPECT_TRUE(c.eqlb);
  }
}

TEST_F(EquationsFile, AbsentHeaders) {
  // A "4b" file without EQNM: -1, EQAR 0, no EQLB; without EQAR: -1.
  write_eq("noeqnm.4b", "4b", {"EQNM"});
  kv::EquationsFileCounts c = count("noeqnm.4b");
  ASSERT_FALSE(st.error()) << out.str();
  EXPECT_EQ(c.neqnm, -1);
  // EQAR and EQLB are on this file; they go uncounted because the reader stops looking once EQNM
  // is missing.
  EXPECT_EQ(c.neqar, 0);
  EXPECT_FALSE(c.eqlb);
  write_eq("noeqar.4b", "4b", {"EQAR"});
  c = count("noeqar.4b");
  EXPECT_EQ(c.neqnm, 2);
  EXPECT_EQ(c.neqar, -1);
  // EQLB was written here as well, but it isn't reported when EQAR before it is absent.
  EXPECT_FALSE(c.eqlb);
  // Without VCAR on a "4b" file: -1 and no VCLB looked for.
  write_eq("novcar.4b", "4b", {"VCAR"});
  c = count("novcar.4b");
  EXPECT_EQ(c.nvcar, -1);
  EXPECT_FALSE(c.vclb);
  ASSERT_FALSE(st.error()) << out.str();

  // On a header-array file each of them must be there.
  for (const char* h : {"EQNM", "EQAR", "VCAR"}) {
    SCOPED_TRACE(h);
    st.clear();
    out.str("");
    write_eq("no.har", "ha", {h});
    count("no.har");
    EXPECT_EQ(st.trim(), "E-Header not found");
    EXPECT_NE(out.str().find(std::string("Header \"") + h + "\" not found."), std::string::npos);
    EXPECT_NE(out.str().find("(ERROR RETURN FROM ROUTINE: RDNEQ )"), std::string::npos);
  }
}

TEST_F(EquationsFile, ElementsFromStatusWithoutNames) {
  // No STEL: the sizes of the sets whose names are known are added up;
  // a negative size or another status adds nothing.
  auto& s = run.mod<kv::RVINC5>();
  // Must come before WRSTS, which writes the sizes to the file that RDNEQSL later adds up.
  s.SSZ(3) = -1;
  auto& e = run.mod<kv::RVINC3>();
  open_new(50, "el.4b");
  write_vars("4b");
  const kv::PostsimFlags sp{4, s.STPOSTSIM.data()};
  kv::WRSTS(run, 50, "4b", 4, 4, CStrs(s.STNM.data()), s.SSZ.data(), CStrs(s.STLB.data()), false,
            false, sp, st);
  kv::Trace tr(run, "TEST  ", st);
  kv::header_record(run, 50, "ELST", tr, st);
  // Each status is a single character, so STELST is passed as strings of length 1.
  kv::WR1C1B(run, 50, 4, CStrs(s.STELST.data(), 1), 1, 4, 30000, "    ", st);
  (void)e;
  close(50);
  ASSERT_FALSE(st.error()) << out.str();
  kv::EquationsFileCounts c;
  open_old(51, "el.4b");
  kv::RDNEQSL(run, 51, false, " ", c, st);
  ASSERT_FALSE(st.error()) << out.str();
  // Sets 1 and 2 give 2 + 3 = 5; sets 3 and 4 add nothing.
  EXPECT_EQ(c.nel, 5);
  EXPECT_FALSE(c.subsets);
  // With no subset headers on the file the count is -1, which keeps "absent" apart from a count of
  // zero.
  EXPECT_EQ(c.nsub, -1);
}

}  // namespace
