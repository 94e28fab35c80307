// Simulation set-up and the top of the Solution file.
#include "simulation/solution_top.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "cmdfile/component_lists.hpp"
#include "cmdfile/verbal_description.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/command_store.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "simulation/choice_menu.hpp"
#include "simulation/command_file_choice.hpp"
#include "simulation/model_file_form.hpp"
#include "simulation/pointer_lists.hpp"
#include "simulation/set_headers.hpp"
#include "simulation/variable_headers.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

namespace {

// Turns the closure held per condensed variable into counts over the list of condensed and
// backsolved variables, takes the user's choices over that list, and writes both out. QGSSIM
// builds the counts and the chosen lists and hands them to write_top, which writes the headers in
// a fixed order; set headers, variable headers and the condensation work file follow. The counts
// are local vectors, while the component numbers they refer to stay in RVINC5, and a PointerList
// joins the two.
constexpr Text kBlanks = ha::kBlanks4;
constexpr Text kLetters("am1fsLw", 7);
constexpr int kWidth = 80;

}  // namespace

// Takes the tables as they stand in the run, so they must be filled before the call. The echo
// state is fetched before it is switched off and, once the last table is out, put back as it was,
// so the caller's own setting returns whether it was on or off.
void write_set_headers(Run& run, int unit, Text wtype, Status& st) {
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  const RVINC5& s = run.get<RVINC5>();
  const RVINC3& e = run.get<RVINC3>();
  const RVINC6& m = run.get<RVINC6>();
  // Every set and subset is written: nothing is left out here.
  const PostsimFlags sp{s.MMNST, s.STPOSTSIM.data()};
  WRSTS(run, unit, wtype, s.MMNST, s.NUMST, CStrs(s.STNM.data()), s.SSZ.data(),
        CStrs(s.STLB.data()), true, false, sp, st);
  if (st.error()) return;
  PUTIM(run, unit, "SIST", s.STIST.data(), std::max(s.MMNST, 1), 1, s.NUMST, 1,
        "STIST - intertemporal set start positions", st);
  if (st.error()) return;
  PUTCV(run, unit, "STIM", CStrs(s.STISTM.data()), std::max(s.MMNST, 1), 1, s.NUMST, 6,
        "STISTM - intertemporal set element stems", st);
  if (st.error()) return;
  WRSTEL(run, unit, wtype, s.MMNST, s.NUMST, s.SSZ.data(), s.STELST.data(), e.MMEL,
         CStrs(e.STEL.data()), true, false, sp, true, s.ELAD.data(), st);
  if (st.error()) return;
  const SubsetTablesView ss{
      s.MMNSS,         s.NUMSS, s.SSLTSN.data(),          s.SSBGSN.data(), s.SSIOS.data(),
      s.SSMPST.data(), m.DSSMP, run.get<QGPASS>().TPSSMP, m.SSMP.data()};
  WRSSMP(run, unit, wtype, ss, s.MMNST, s.NUMST, s.STTP.data(), s.SSZ.data(), true, false, sp,
         PostsimFlags{s.MMNSS, s.SSPOSTSIM.data()}, st);
  if (st.error()) return;
  KVSEHA(run, echo.trim(), st);
}

namespace {

// A record of the 4 characters of a header, then one of 4 blanks and the
// payload given.
bool plain_pair(Run& run, int unit, Text header, const PayloadOut& body, Trace& tr, Status& st) {
  if (!header_record(run, unit, header, tr, st)) return false;
  return ha::put(run, unit, body, true, tr, st);
}

// The condensation work file: created, given back with its unit after a
// failure (so no scratch file is left behind), kept once complete.
struct CondensationFile {
  Run& run;
  int unit = 0;
  bool open = false;
  ~CondensationFile() {
    // A status of its own, so that a failure while tidying up cannot replace the error that caused
    // the return.
    Status own;
    if (open) CLSEQ(run, unit, "delete", own);
    // Also reached on success: open is then false, so the file is kept and just its unit is given
    // back. A unit of 0 means none was obtained.
    if (unit) KVUNIT(run, "end", unit, own);
  }
};

// The Solution file's top: headers 1 to 18.
void write_top(Run& run, const SolutionTopRun& r, bool shocksonswk, char ssl,
               const std::vector<int32_t>& exo, const std::vector<int32_t>& endo,
               const std::vector<int32_t>& shk, const PointerList& cum, Trace& tr, Status& st) {
  RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  const int u = r.slnunit;
  const FixedStr<2> wt = run.get<KVBAS1>().PROGRAMSLFILEWRITETYPE;
  const bool ha = wt == "ha";
  // At least 1, so that stat below has an element even with MMNVC 0. NUMVC must not exceed MMNVC,
  // as stat is filled up to NUMVC.
  const int dvc = std::max(v.MMNVC, 1);

  // 1-7: the variable table, always as header-array arrays.
  PUTCV(run, u, "VCNM", CStrs(v.VCNAM.data()), dvc, 1, v.NUMVC, 15,
        "VCNAM(NUMVC) - names of all the variables", st);
  if (st.error()) return;
  PUTIV(run, u, "VCNI", v.VCNIND.data(), static_cast<int>(v.VCNIND.size()), 1, v.NUMVC, 1,
        "VCNIND(NUMVC) - how many arguments each variable has", st);
  if (st.error()) return;
  PUTIV(run, u, "VCSP", v.VCSTNP.data(), static_cast<int>(v.VCSTNP.size()), 1, v.NUMVC, 1,
        "VCSTNP(NUMVC) - pointers into VCSTN array for each variable", st);
  if (st.error()) return;
  PUTIV(run, u, "VCSN", v.VCSTN.data(), std::max(v.DVCSTN, 1), 1, v.NVCSTN, 1,
        "VCSTN(NVCSTN) - set numbers arguments range over var1,var2 etc", st);
  if (st.error()) return;
  {
    // "B" is written as "s"; the table keeps it.
    std::vector<char> stat(static_cast<size_t>(dvc), ' ');
    // Case matters: statuses c, B, b, o go out as c, s, b, o, so a backsolved b and a substituted
    // B stay apart in the file.
    for (int i = 1; i <= v.NUMVC; ++i) stat[i - 1] = v.VCSTAT(i) == 'B' ? 's' : v.VCSTAT(i);
    PUTCV(run, u, "VCS0", CStrs(stat.data(), 1), dvc, 1, v.NUMVC, 1,
          "VCSTAT(NUMVC) - c=condensed b=backsolved o=omitted s=subbed out", st);
    if (st.error()) return;
  }
  PUTCV(run, u, "VCT0", CStrs(v.VCTP.data(), 1), dvc, 1, v.NUMVC, 1,
        "VCTP(NUMVC) p=%-change, c=change", st);
  if (st.error()) return;
  PUTCV(run, u, "VCL0", CStrs(v.VCLB.data()), dvc, 1, v.NUMVC, 80,
        "VCLB(NUMVC) - Labelling information for variables", st);
  if (st.error()) return;

  // 8-9: the model and the verbal description.
  WMODEL(run, u, wt.text(), v.MODEL.text(), v.VERS, v.MODID.text(), st);
  if (st.error()) return;
  const VERBAL_DESCRIPTION& vd = run.get<VERBAL_DESCRIPTION>();
  const int nd = std::min<int>(vd.NUMDES, static_cast<int>(vd.DESC.size()));
  std::vector<FixedStr<79>> desc(vd.DESC.begin(), vd.DESC.begin() + nd);
  // One row is kept when there is no description; nd stays 0, so it is not counted as a line.
  desc.resize(std::max<size_t>(desc.size(), 1));
  if (ha) {
    PUTCV(run, u, "VDSC", CStrs(desc), static_cast<int>(desc.size()), 1, nd, 79,
          "Verbal description of this simulation", st);
  } else if (header_record(run, u, "VDSC", tr, st)) {
    WR1C1B(run, u, static_cast<int>(desc.size()), CStrs(desc), 1, nd, r.mmrlch, kBlanks, st);
  }
  if (st.error()) return;

  // 10-14: the variables of the list, the closure, the U parameter and the
  // shocked components.
  const int nb = v.NUMBVC;
  WRVARS(run, u, wt.text(), 'b', nb, nb, CStrs(v.BVCNAM.data()), v.BVCNCP.data(), st);
  if (st.error()) return;
  // Joins one of the local count vectors to its entries and total in RVINC5. The result is a view
  // that owns nothing; the cast is needed because PointerList holds a writable count pointer while
  // the vectors are const here.
  auto list = [&](const std::vector<int32_t>& counts, IArray& entries, int32_t& total) {
    return PointerList{const_cast<int32_t*>(counts.data()), entries.data(), &total, s.MMLIST,
                       "MMLIST"};
  };
  WRPTR(run, u, "OREX", wt.text(), "Exogenous components (condensed+backsolved)", nb, nb,
        list(exo, s.EXLST, s.TEXLST), st);
  if (st.error()) return;
  WRPTR(run, u, "ORND", wt.text(), "Endogenous components (condensed+backsolved)", nb, nb,
        list(endo, s.ENDLST, s.TNDLST), st);
  if (st.error()) return;
  if (ha) {
    PUTRV(run, u, "UVAL", &r.uparam, 1, 1, 1, 1, "Value of Harwell U parameter", st);
  } else {
    PayloadOut o;
    o.blanks(4);
    o.real4(r.uparam);
    plain_pair(run, u, "UVAL", o, tr, st);
  }
  if (st.error()) return;
  WRPTR(run, u, "SHCK", wt.text(), "Shocked components (condensed+backsolved)", nb, nb,
        list(shk, s.SHLST, s.TSHLST), st);
  if (st.error()) return;

  // 15-16: where each variable's shocks start, and the shocks.
  if (shocksonswk) {
    // Rewound first so that the search for SHOC starts at the top, wherever earlier reading left
    // the file. The read replaces SHOCK and TSHOCK in the run's tables; without it the values
    // already there are written.
    KVREW(run, r.swkunit, st);
    if (st.error()) return;
    char buf[4];
    POSFIL(run, r.swkunit, "SHOC", buf, 4, st);
    if (st.error()) return;
    R1R1BD(run, r.swkunit, s.MMSHK, "MMSHK", s.SHOCK.data(), 1, s.TSHOCK, kBlanks, st);
    if (st.error()) return;
  }
  const int dshk = std::max(s.MMSHK, 1);
  if (ha) {
    std::vector<int32_t> start(static_cast<size_t>(std::max(nb, 1)), 0);
    int next = 1;
    // Positions are 1-based and 0 marks a variable without shocks. Shock counts 3, 0, 2 give
    // starts 1, 0, 4, as next moves from 1 to 4 and then to 6.
    for (int j = 1; j <= nb; ++j) {
      if (shk[j - 1] <= 0) continue;
      start[j - 1] = next;
      next += shk[j - 1];
    }
    PUTIM(run, u, "PSHK", start.data(), static_cast<int>(start.size()), 1, nb, 1,
          "Start pos of shocks for vars [header VARS] in shocks [header SHOC]", st);
    if (st.error()) return;
    PUTRM(run, u, "SHOC", s.SHOCK.data(), dshk, 1, s.TSHOCK, 1, "Shock values (nonzero ones only)",
          st);
  } else {
    WR1R1B(run, u, dshk, s.SHOCK.data(), 1, s.TSHOCK, r.mmrlr, kBlanks, st);
  }
  if (st.error()) return;

  // 17-18: how results are accumulated, and the retained components.
  const char cina[2] = {ssl == 'n' && r.nsubto == 0 ? 'y' : 'b', 'n'};
  if (ha) {
    PUTCV(run, u, "CINA", CStrs(cina, 1), 2, 1, 2, 1,
          "Cumulative answer (b=cum+subtotals, y=cum only) and Indiv col answer", st);
  } else {
    PayloadOut o;
    o.blanks(4);
    o.bytes(cina, 2);
    plain_pair(run, u, "CINA", o, tr, st);
  }
  if (st.error()) return;
  WRPTR(run, u, "CMND", wt.text(),
        "Cumulatively-retained endogenous components (condensed+backsolved)", nb, nb, cum, st);
}

}  // namespace

// The closure counts and lists must be in the model tables already. The steps depend on one
// another: the argument table and the counts come before the choices, which run over them; the
// choices and the verbal description come before write_top; the condensation work file comes last,
// from the same chosen lists.
void QGSSIM(Run& run, Text action, bool shocksonswk, char ssl, bool autoacc,
            const SolutionTopRun& r, Status& st) {
  Trace tr(run, "QGSSIM", st);
  const std::string_view a = trimmed(action);
  if (a != "all" && a != "notstss" && a != "juststss")
    return tr.internal("E-Unexpected ACTION:" + std::string(a));
  const FixedStr<2> wt = run.get<KVBAS1>().PROGRAMSLFILEWRITETYPE;
  // Tested before the accurate-run return below, so a request for the set headers alone is met
  // during that calculation too and needs none of the set-up.
  if (a == "juststss") return write_set_headers(run, r.slnunit, wt.text(), st);

  // Set-up.
  if (r.accuraterun) return;
  if (r.approxrun && r.cprdos) return tr.internal("E-Expect CPRDOS false here");
  bool recovery = false, cmf = false;
  KVREC(run, recovery, st);
  if (st.error()) return;
  KVCMDF(run, cmf, st);
  if (st.error()) return;
  RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  if (v.SCSHM) return tr.internal("E-Expect SCSHM false");
  const int nb = v.NUMBVC;
  const size_t nbroom = static_cast<size_t>(std::max(nb, 1));
  // The choice marks and the exogenous, endogenous and shocked counts.
  std::vector<char> elig(static_cast<size_t>(std::max(s.MBNCOL, 1)), 'n'), choice(elig.size(), 'n');
  std::vector<int32_t> exo(nbroom, 0), endo(nbroom, 0), shk(nbroom, 0);

  // The argument table of the condensed and backsolved variables.
  {
    int j = 0, used = 0;
    // before counts the arguments of all earlier variables, listed or not, so argument m of
    // variable i sits at before + m of VCSTN. With argument counts 2, 1, 2 and statuses c, o, b,
    // the third variable reads positions 4 and 5 and fills 3 and 4 of BVCSTN.
    int64_t before = 0;
    for (int i = 1; i <= v.NUMVC; ++i) {
      const int k = v.VCNIND(i);
      const char c = v.VCSTAT(i);
      if (c == 'c' || c == 'b') {
        if (++j > nb) return tr.internal("E-DBVCSN error");
        v.BVCNIN(j) = k;
        for (int m = 1; m <= k; ++m) {
          if (++used > v.DBVCSN || before + m > v.VCSTN.size())
            return tr.internal("E-DBVCSN error");
          v.BVCSTN(used) = v.VCSTN(before + m);
        }
      }
      before += k;
    }
  }

  // The closure counts: a backsolved variable is wholly endogenous.
  {
    // j runs over the condensed and backsolved list, k over the condensed variables alone, since
    // EXCMP, ENDCMP and SHCOMP are indexed by the latter. Statuses c, b, c give j = 1, 2, 3, with
    // k = 1 and 2 for the first and third.
    int j = 0, k = 0;
    for (int i = 1; i <= v.NUMVC && j < nb; ++i) {
      const char c = v.VCSTAT(i);
      if (c == 'c') {
        ++j;
        if (++k > v.NUMCVC) return tr.internal("E-Unexpected NUMCVC");
        exo[j - 1] = v.EXCMP(k);
        endo[j - 1] = v.ENDCMP(k);
        shk[j - 1] = v.SHCOMP(k);
      } else if (c == 'b') {
        ++j;
        endo[j - 1] = v.BVCNCP(j);
      }
    }
  }

  const PointerList endolist{endo.data(), s.ENDLST.data(), &s.TNDLST, s.MMLIST, "MMLIST"};
  std::vector<int32_t> allcounts(v.BVCNCP.data(), v.BVCNCP.data() + nb);
  allcounts.resize(nbroom);
  int32_t alltotal = 0, noentry = 0;
  const PointerList alllist{allcounts.data(), &noentry, &alltotal, 0, "MMLIST"};
  const VarArgs args{nb, v.BVCNIN.data(), v.DBVCSN, v.BVCSTN.data()};
  const ChoiceTables tables{1, args, 1};
  const OrderList noorder{};
  const Marks em{elig.data(), static_cast<int>(elig.size()), 0};
  const Marks cm{choice.data(), static_cast<int>(choice.size()), 0};
  KVCM& store = run.mod<KVCM>();

  // One choice among the eligible components, at the menu or from the
  // Command file; with no component chosen the menu asks again when mustpick.
  auto choose = [&](Text from, Text what, char deflt, const PointerList& eligible,
                    const PointerList& dflt, const PointerList& chosen, bool mustpick) {
    if (!cmf) {
      for (;;) {
        int total = 0;
        CHSS(run, from, what, kLetters, nb, CStrs(v.BVCNAM.data()), v.BVCNCP.data(), eligible,
             chosen, total, kWidth, em, cm, tables, noorder, st);
        if (st.error() || total > 0 || !mustpick) return;
        KVTO1(run, "\\n At least one component must be %s", "cumulatively-retained endogenous.", 0,
              st);
        if (st.error()) return;
        // A wrong reply can be put right only in recovery mode; otherwise the call fails here
        // instead of asking again.
        if (!recovery) return tr.fail("E-Unexpected input in non-recovery mode");
        KVTO(run, " Please respond again.", st);
        if (st.error()) return;
      }
    }
    CommandChoiceSetup cs;
    cs.stateword = from;
    cs.description = what;
    cs.N = nb;
    cs.names = CStrs(v.BVCNAM.data());
    cs.levels = CStrs(v.BVCLVN.data());
    cs.ncomp = v.BVCNCP.data();
    cs.eligible = eligible;
    cs.deflt = dflt;
    cs.result = chosen;
    cs.args = &args;
    cs.subsetinfo = 1;
    CommandFileChoice vc(run, cs, st);
    if (st.error()) return;
    std::string none;
    CMCHSS(run, from, what, deflt, vc, store, none, 1, st);
  };

  // The cumulatively-retained components.
  const int room = std::max(s.MMLIST, nb);
  PointerStore cum(nb, room);
  if (cmf) {
    KVTO1(run, "\\n CUMULATIVELY-RETAINED ENDOGENOUS\\n%s\\n", " --------------------------------",
          0, st);
    if (st.error()) return;
  }
  choose("endogenous", "cumulatively-retained endogenous", 'a', endolist, endolist, cum.view(),
         true);
  if (st.error()) return;
  s.TCNLST = cum.total;

  // The verbal description.
  if (!cmf) {
    // The terminal route describes the settings in force now, the Command file route below the
    // user's own settings kept before any change. Either way it precedes write_top, which takes
    // its lines from VERBAL_DESCRIPTION.
    VBDSC(run, r.method.text(), r.nmstsl, r.mstsl.data(), r.nsubint, autoacc ? 1 : 0, st);
  } else {
    VOVDCF(run, store, r.keptmethod.text(), r.keptnmstsl, r.keptmstsl.data(), r.nsubint,
           r.keptautoacc ? 1 : 0, st);
  }
  if (st.error()) return;

  // The XAC-retained components, with extrapolation only.
  const bool xac = r.keptnmstsl == 3;
  PointerStore slx(xac ? nb : 1, xac ? room : 1);
  if (xac) {
    if (!cmf && !r.slxchoose) {
      EQPTR(nb, endolist, slx.view());
      int n = 0;
      // The counts are added up because a list's total need not be their sum: alllist above has
      // full counts and a total of 0.
      for (int j = 0; j < nb; ++j) n += slx.counts[j];
      KVTO2(run, "\\n  Total number (of components) chosen to", "\\n   be XAC-retained is %i.\\n",
            " ", " ", n, 0, st);
    } else {
      choose("all", "XAC-retained", 'd', alllist, endolist, slx.view(), false);
    }
    if (st.error()) return;
    s.TSXLST = slx.total;
  }

  // The top of the Solution file, once in a run.
  QGSSIMM& m = run.mod<QGSSIMM>();
  if (m.topwritten) return tr.internal("E-Top of Solution file written twice");
  // Marked before the writing starts, so after a failure part-way a second attempt is refused too,
  // rather than repeating headers already on the file.
  m.topwritten = true;
  write_top(run, r, shocksonswk, ssl, exo, endo, shk, cum.view(), tr, st);
  if (st.error()) return;
  if (a == "all") {
    write_set_headers(run, r.slnunit, wt.text(), st);
    if (st.error()) return;
  }

  // The variable headers, the variables solved for, and the retained
  // lists on the condensation work file.
  const VariableTablesView vt{v.NUMVC,  v.VCSTAT.data(), v.VCNIND.data(),
                              v.DVCSTN, v.VCSTN.data(),  CStrs(v.VCLB.data())};
  QGWCVA(run, 'b', r.slnunit, wt.text(), vt, false, s.MMNST, s.NUMST, s.STPOSTSIM.data(), st);
  if (st.error()) return;
  {
    int k = 0;
    for (int i = 1; i <= v.NUMVC; ++i) {
      bool solved = false;
      // The order inside the test matters: k moves on for each condensed variable and for no
      // other, which keeps it in step with ENDCMP and SHCOMP. A condensed variable that is wholly
      // exogenous and unshocked gets n, as does a backsolved one.
      if (v.VCSTAT(i) == 'c' && ++k <= v.NUMCVC) solved = v.ENDCMP(k) > 0 || v.SHCOMP(k) > 0;
      v.SMND(i) = solved ? 'y' : 'n';
    }
  }
  QGMEMWF& w = run.mod<QGMEMWF>();
  // Declared before the unit is asked for, so that its destructor covers each return that follows.
  CondensationFile cnd{run};
  KVUNI2(run, "new", cnd.unit, "CNDWKU", st);
  if (st.error()) return;
  // A scratch file: under its planned name, or a name of its own when that
  // is taken; it stays a scratch file while closed until the run ends.
  int opened = 0;
  const std::string planned(w.CNDWKFIL.trim());
  create_scratch_file(run, cnd.unit, planned, ".cdk", FlForm::Unformatted, w.CNDWKFIL, opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-Unable to open CND Work file");
  cnd.open = true;
  WRPTR(run, cnd.unit, "CMND", "ha", " ", nb, nb, cum.view(), st);
  if (st.error()) return;
  w.SLXONCNDWK = xac;
  if (xac) {
    WRPTR(run, cnd.unit, "SLXR", "ha", " ", nb, nb, slx.view(), st);
    if (st.error()) return;
  }
  w.ISCNDWKFIL = true;
  // Cleared before the close, so the destructor neither closes the file a second time nor deletes
  // it, even if this close fails.
  cnd.open = false;
  CLSEQ(run, cnd.unit, "keep", st);
  if (st.error()) return;
  int total = 0;
  INTTOT(run, nb, nb, endo.data(), total, st);
  if (st.error()) return;
  v.TCNDR = total;
}

}  // namespace kv
