// The model set-up of the main program: from the model's counts to the end
// of the temporary log, in the order of the run.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "cmdfile/run_actions.hpp"
#include "cmdfile/start_sizes.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/warning_counter.hpp"
#include "includes/run_flags.hpp"
#include "includes/startup_elements.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/aux_statement.hpp"
#include "modules/aux_table.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/table_creation.hpp"
#include "program/main_state.hpp"
#include "program/main_steps.hpp"
#include "program/simulation_steps.hpp"
#include "program/statement_cells.hpp"
#include "simulation/accuracy_summaries.hpp"
#include "simulation/closure_statements.hpp"
#include "simulation/complementarities.hpp"
#include "simulation/subtotal_statements.hpp"
#include "startup/date_time.hpp"
#include "startup/temp_log.hpp"

namespace kv {

namespace {

int atleast1(int n) { return std::max(1, n); }

// A model with complementarities that simulates: the one model whose run
// the complementarity settings touch.
bool simulates_complementarities(Run& run) {
  return run.get<RVCOMP>().NUMCP > 0 && run.get<RVINC1>().PGDSIM;
}

// Program flags 2, 4, 6, 7, 9, 13 and 14 must agree with each other.
void check_program_flags(Run& run, const AxsCounts& c, Status& st) {
  auto flag = [&](int k) { return c.PGFLAG[k - 1]; };
  // The preliminary pass is always made, which a model generated to read
  // its tables from the disk at every step cannot have.
  if (flag(7) != 0) own_error(run, st, "E-LOWMEM and RUNTSS incompatible");
  if (flag(2) != 0 &&
      !(flag(9) == 0 && flag(13) == 0 && flag(6) == 0 && flag(14) != 0 && flag(4) != 0)) {
    internal_error(run, st, "E-Program flag inconsistency");
  }
}

// A model with complementarities: the program makes its approximate run
// and no accurate run after it (which, like the later subintervals, would
// start again from the approximate run's end), or the accurate run alone,
// so a run asking for both, or for neither, would not end as it was asked.
// Subtotal statements are calculated on the run that is made; and the
// approximate solution is a subtotal of the approximate run only beside the
// statements' subtotals: alone it would be a subtotal that no statement
// defines and nothing fills, while the Solution file said it held
// subtotals. Each refusal names the statements to change, before anything
// the complementarity statements ask for is said.
void complementarity_runs(Run& run, int statements, Status& st) {
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  auto refuse = [&](std::initializer_list<const char*> lines, const char* error) {
    for (const char* line : lines) {
      KVTO(run, line, st);
      check(run, st);
    }
    own_error(run, st, error);
  };
  const bool as_subtotal = o.approxAsSubtot != ' ' && o.approxAsSubtot != 'n';
  if (o.approxRun == 0) {
    if (o.skipAccurateRun != 0)
      refuse({"\\n \\%\\% This run makes neither the approximate run nor the accurate run",
              "   of a model with complementarities.",
              "   [Remove \"complementarity do_acc_run = no ;\" or",
              "    \"complementarity do_approx_run = no ;\" from your Command file.]"},
             "E-Neither approximate nor accurate run asked for");
    if (o.subtotalsOnApprox != 0 && statements > 0)
      refuse({"\\n \\%\\% The subtotals cannot be calculated on the approximate run,",
              "   which this run does not make.",
              "   [Change to \"complementarity subtotals = accurate ;\" or remove",
              "    \"complementarity do_approx_run = no ;\" from your Command file.]"},
             "E-Subtotals on approx run but no approx run");
    if (as_subtotal)
      refuse({"\\n \\%\\% The approximate solution cannot be a subtotal",
              "   of a run that makes no approximate run.",
              "   [Remove \"complementarity approx_as_subtot =\" or",
              "    \"complementarity do_approx_run = no ;\" from your Command file.]"},
             "E-Approx solution as subtotal needs the approx run");
    return;
  }
  if (o.skipAccurateRun == 0)
    refuse({"\\n \\%\\% This program makes no accurate run after the approximate run",
            "   of a model with complementarities.",
            "   [Add \"complementarity do_acc_run = no ;\" to your Command file.]"},
           "E-No accurate run after the approximate run in this program");
  if (o.subtotalsOnApprox == 0 && statements > 0)
    refuse({"\\n \\%\\% The subtotals cannot be calculated on the accurate run,",
            "   which \"complementarity do_acc_run = no ;\" says not to make.",
            "   [Change to \"complementarity subtotals = approximate ;\" or remove",
            "    the \"subtotal\" statements from your Command file.]"},
           "E-Subtotals on accurate run but no accurate run");
  if (o.subtotalsOnApprox == 0 && as_subtotal)
    refuse({"\\n \\%\\% The approximate solution can be a subtotal only when",
            "   the subtotals are calculated on the approximate run.",
            "   [Remove \"complementarity approx_as_subtot =\" or",
            "    \"complementarity subtotals = accurate ;\" from your Command file.]"},
           "E-Approx solution as subtotal needs subtotals on approx run");
  if (statements == 0 && as_subtotal)
    refuse({"\\n \\%\\% The approximate solution can be a subtotal only beside",
            "   the subtotals of \"subtotal\" statements.",
            "   [Add a \"subtotal\" statement or remove",
            "    \"complementarity approx_as_subtot =\" from your Command file.]"},
           "E-Approx solution as subtotal needs a subtotal statement");
}

// What the Command file's complementarity statements say the run will do,
// in the statements' order, each that is given: said here, not as they
// are read, and only for a model with complementarities that simulates,
// because only here are the model's complementarities, the subtotal
// statements and the refusals above known; to any other model the
// statements mean nothing and none is said. Of the approximate run (its
// steps, its redone steps and what its solution is) nothing is said when
// it is not made, and of the subtotals' run nothing when the run has no
// subtotals. The approximate solution as the first subtotal is said also
// when it is so by default (a subtotal statement and no "complementarity
// approx_as_subtot =").
void complementarity_words(Run& run, int statements, Status& st) {
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  const bool approx = run.get<QGMAIN>().APPROX;
  auto say = [&](bool given, const char* yes, const char* no, bool value) {
    if (!given || st.error()) return;
    KVTO1(run, "\\n (%t.)", value ? yes : no, 0, st);
  };
  say(o.approxRunGiven != 0, "Will do approx run for complementarities",
      "Will not do approx run for complementarities", o.approxRun != 0);
  say(o.stateChangesGiven != 0, "Will report state changes for complementarities",
      "Not reporting state changes for complementarities", o.reportStateChanges != 0);
  if (approx && o.approxRunSteps >= 1 && !st.error())
    KVTO1(run, "\\n (Approximate run will use %i Euler steps.)", " ", o.approxRunSteps, st);
  say(approx && o.redoStepsGiven != 0, "Will redo steps if state changes during approx run",
      "Will not redo steps if state changes during approx run", o.redoSteps != 0);
  if (approx && o.redoFractionGiven != 0 && !st.error())
    KVTOG(run, 't', 0, "(Complmentarities: redo_step_min_fraction set at %r.)", "\\x", "\\x", " ",
          " ", " ", 0, 0, o.redoStepMinFraction, 0, st);
  if (o.stateBoundGiven != 0 && !st.error())
    KVTO(run,
         o.stateBoundFatal != 0 ? "(State/bound errors for complementarities will be fatal.)"
                                : "(State/bound errors for complementarities will not be fatal.)",
         st);
  say(o.accurateRunGiven != 0, "Will not do accurate run for complementarities",
      "Will do accurate run for complementarities", o.skipAccurateRun != 0);
  say(o.subtotalsGiven != 0 && statements > 0, "Subtotals will be calculated on approximate run",
      "Subtotals will be calculated on accurate run", o.subtotalsOnApprox != 0);
  const char a = o.approxAsSubtot;
  if (approx && a != ' ' && !st.error())
    KVTO1(run, "\\n (%t.)",
          a == 'f'   ? "Approximate solution will be first subtotal"
          : a == 'l' ? "Approximate solution will be last subtotal"
                     : "Approximate solution will not be a subtotal",
          0, st);
  check(run, st);
}

// The number of subtotals, and the approximate run of a model with
// complementarities as a subtotal: one more subtotal, when the subtotals
// are calculated on the approximate run and the approximate solution is
// one of them (by default when there is a subtotal statement).
void count_subtotals(Run& run, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  RunOptions& o = m.OPTS;
  int nsubto = 0;
  QGCSBT(run, m.CMDFLAG != 0, run.get<RVINC1>().PGDSIM, run.get<KVCM>(), nsubto, st);
  check(run, st);
  run.mod<QGSOLM>().NSUBTO = nsubto;
  x.NSUBTOT = nsubto;
  // Only a model with complementarities that simulates makes the
  // approximate run (a model that does not simulate has its flag cleared
  // with the settings of a simulation, after this).
  run.mod<RVINC5>().MMSBT = x.NSUBTOT;
  if (!simulates_complementarities(run)) return;
  complementarity_runs(run, nsubto, st);
  if (x.APPROX && o.subtotalsOnApprox != 0) {
    char& a = o.approxAsSubtot;
    if (a == ' ' && nsubto > 0) a = 'f';
    if (a != 'n' && a != ' ') ++x.NSUBTOT;
  }
  run.mod<RVINC5>().MMSBT = x.NSUBTOT;
  complementarity_words(run, nsubto, st);
}

// The banner and the list of what the run can do.
void banner(Run& run, const AxsCounts& c, Status& st) {
  QGMAIN& x = run.mod<QGMAIN>();
  const RunActions& a = x.ACTIONS;
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  // The entries of groups the run leaves out.
  const int neqfile = a.equations != 0 ? c.BPNF3[0] : 0;
  const int ndisp = a.displays != 0 ? a.displayCount : 0;
  const int nwrite = a.writes != 0 ? a.writeCount : 0;
  const int nassert = a.assertions != 0 ? a.assertionCount : 0;

  KVTOG(run, 't', 0, "\\n++++++++++++++++++++++++++++++++++++++++++++++++++",
        "\\n This program was written by the KELVARO program QORDA ",
        "\\n as described in the Information file\\n '%t'", c.INFFIL.trim(), " ", " ", 0, 0, 0.0f,
        0.0f, st);
  check(run, st);
  KVTO(run, "\\n This run of the QORDA-generated program", st);
  check(run, st);
  // Closure statements or an SVI file make a run worth starting without
  // any of these actions.
  const int stop_if_none = (x.CLOSURE != 0 || o.sviGiven != 0) ? 0 : 1;
  QBCDPD(run, 0, neqfile, c.BPNF3[3], run.get<RVINC1>().NUMEQ, ndisp, nwrite, nassert,
         run.get<RVINC5>().NUMTR, c.PGFLAG[3], run.get<RVINC1>().PGDSIM ? 1 : 0, stop_if_none, st);
  check(run, st);
  KVTO(run, "\\n++++++++++++++++++++++++++++++++++++++++++++++++++", st);
  check(run, st);
}

// Post-simulation actions.
void post_simulation_actions(Run& run, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  PSIMMOD1& p = run.mod<PSIMMOD1>();
  const RVINC5& t = run.get<RVINC5>();
  p.PGDOPOSTSIM = 0;
  for (int i = 1; i <= t.NUMIG; ++i) {
    if (t.IGPOSTSIM(i) == 'y') p.PGDOPOSTSIM = 1;
  }
  if (p.PGDOPOSTSIM != 0 && (!x.PGDSIM0 || !run.get<RVINC1>().PGDSIM)) {
    const bool no_eq = !x.PGDSIM0;
    KVTOG(run, 't', 0, "\\%\\%WARNING. ",
          no_eq ? "\\n    There are no EQUATIONs or UPDATEs so the postsim"
                : "\\n    Are not doing a simulation so the postsim",
          "\\n     statements will be ignored.", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
    check(run, st);
    KVWRN(run, "in", 1);
    st.set(no_eq ? "W-Postsim actions will be ignored (no Eq etc)"
                 : "W-Postsim actions will be ignored (not doing sim)");
    p.PGDOPOSTSIM = 0;
  }
  p.DOPOSTSIM = p.PGDOPOSTSIM;
  if (m.WORDS.nps) {
    m.OPTS.postsimOff = 1;
    KVTO(run, "[Postsim processing suppressed (from command line)]", st);
    check(run, st);
  }
  if (m.OPTS.postsimOff != 0) p.DOPOSTSIM = 0;
  p.DOPOSTSIMPASS1 = p.DOPOSTSIMPASS2 = p.DOPOSTSIMPASS3 = p.DOPOSTSIM;
  // The UDC file holds the values the coefficients take from the updated
  // data, which post-simulation pass 1 works out.
  if (run.get<QGRUNF>().UDCWANTED) p.DOPOSTSIMPASS1 = 1;
}

// Settings of a simulation (without effect when the run does not
// simulate).
// A simulation is made in one subinterval: the later ones, and those of
// automatic accuracy, are not made by this program, and a run asking for
// them would end with a part of its shocks applied.
void one_subinterval(Run& run, Status& st) {
  const QGSOLM& sm = run.get<QGSOLM>();
  if (!run.get<RVINC1>().PGDSIM || (run.get<QGPROGM>().OPTS.subintervals <= 1 && !sm.AUTOACC))
    return;
  // The command-line word that asked for them comes before the statement.
  const ProgramWords& w = run.get<QGPROGM>().WORDS;
  const bool word = sm.AUTOACC ? w.aa : w.si_given;
  const char* what = sm.AUTOACC ? (word ? "\"-aa\"" : "\"automatic accuracy = yes ;\"")
                                : (word ? "\"-si=\"" : "the \"subintervals =\" statement");
  KVTO2(run, "\\n \\%\\% This program makes a simulation in one subinterval %t",
        word ? "\\n   [Remove %t from your command line.]"
             : "\\n   [Remove %t from your Command file.]",
        "only.", what, 0, 0, st);
  check(run, st);
  own_error(run, st, "E-One subinterval only in this program");
}

void simulation_settings(Run& run, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  RVINC1& r1 = run.mod<RVINC1>();
  RVINC5& r5 = run.mod<RVINC5>();
  QGSOLM& sm = run.mod<QGSOLM>();
  const QGRUNF& f = run.get<QGRUNF>();
  RunOptions& o = m.OPTS;
  r5.DMSTSL = atleast1(sm.NMSTSL);
  if (r1.PGDSIM) {
    KVWIACS(run, "i", 0, 0, st);
    check(run, st);
  }
  if (f.USOEBC && r5.NUMIG > x.AXS.NUMIG) {
    KVTO1(run, "\\n Using existing BCV file is not compatible with\\n%s",
          "  extra QORDA-like statements on Command file.", 0, st);
    check(run, st);
    own_error(run, st, "E-BCV and extra statements not compatible");
  }
  check_automatic_accuracy(run, st);
  check(run, st);
  bool levels = r1.PGDSIM && !f.USOEBC;
  if (levels) {
    levels = false;
    for (int v = 1; v <= r1.NUMVC; ++v) {
      if (r1.VCLEV(v) != 0) levels = true;
    }
  }
  if (f.USOEBC && r1.PGDSIM && o.levelsResults != 0) {
    KVTO1(run, "\\n Levels results will not be available since are\\n%s.",
          " starting from existing Equations and BCV files", 0, st);
    check(run, st);
  }
  if (!levels) o.levelsResults = 0;
  if (!r1.PGDSIM) x.APPROX = false;
  if (x.AXS.PGFLAG[1] != 0) {
    std::vector<Text> names;
    for (int v = 1; v <= r1.NUMVC; ++v) names.push_back(r1.VCNAM(v).text());
    int found = 0, pos = 0;
    if (!names.empty()) {
      GICFD(run, "$del_Newton", r1.NUMVC, names.data(), 1, r1.NUMVC, found, pos, st);
      check(run, st);
    }
    if (found == 0 && o.useNewton != 0) {
      KVTO1(run, "\\n \\%\\% The Newton variable \"$del_Newton\" is not %s.", "in the model", 0,
            st);
      if (!st.error())
        KVTO1(run, "\\n   Did you use option NWT when you ran QORDA?\\n%s",
              "   [See section 7.5 of KVD-3 for more details.]", 0, st);
      check(run, st);
      own_error(run, st, "E-Newton variable not found");
    }
    if (found == 0) sm.NWCELL1 = sm.NWCELL2 = false;
    x.NEWTVAR = found != 0 ? pos : 0;
  }
}

// The logical data files, the Display file's name, the "start with"
// statements and the range-warning counters.
void data_files(Run& run, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  const RVINC1& r1 = run.get<RVINC1>();
  const QGSOLM& sm = run.get<QGSOLM>();
  const QGRUNF& f = run.get<QGRUNF>();
  const RunOptions& o = m.OPTS;
  DataFileRun& d = x.DATA;
  d.USOEBC = f.USOEBC ? 1 : 0;
  d.DOWR = x.ACTIONS.writes;
  d.UPDATE = x.ACTIONS.updates;
  d.DOUD = x.ACTIONS.updates;
  d.PGDSIM = r1.PGDSIM ? 1 : 0;
  d.METHOD = r1.METHOD;
  d.NMSTSL = sm.NMSTSL;
  d.MSTSL1 = sm.MSTSL[0];
  d.NSUBINT = std::max(1, o.subintervals);
  d.AUTOACC = sm.AUTOACC ? 1 : 0;
  d.LOWMEM = x.AXS.PGFLAG[6];
  d.DOPS1 = run.get<PSIMMOD1>().DOPOSTSIMPASS1;
  QGOADF(run, d, m.IDLINE, st);
  check(run, st);
  QGNTDS(run, x.ACTIONS.displays != 0, f.DSPFILE, f.LDSP, st);
  check(run, st);
  QGSNZ(run, m.CALLER, o.useMA48, o.originalMA48 != 0, x.MMNZ, x.MMNZ1, x.MMNZ2, st);
  check(run, st);
  QGIRWA(run, st);
  check(run, st);
}

// The cells every statement routine hands the READ, WRITE and DISPLAY
// executor, once the run files are open.
void statement_cells(Run& run) {
  const QGPROGM& m = run.get<QGPROGM>();
  const QGRUNF& f = run.get<QGRUNF>();
  const RunOptions& o = m.OPTS;
  StatementCall& c = run.mod<QGSTCL>().call;
  c = StatementCall{};
  c.CALLER = "qg";
  c.NSTMT = 1;
  c.STMTUN = f.AXSUN;
  c.DSPUN = f.DSPUN;
  c.CWKUN = f.CWKUN;
  c.DSPWID = o.pageWidth;
  c.DSPLEN = o.pageLength;
  c.DSPDEC = o.decimals;
  c.MMRLR = f.MMRLR;
  c.TRMOO = o.termWriteOrder;
  c.UCSHM = false;
  c.DSPNEWPAGE = o.newPagePerCoeff != 0;
  c.DSPNOIDENT = o.omitIdentical != 0;
  c.DSPROWS1 = o.oneDimAsRows != 0;
  c.TXOPTN = o.noElementLabels != 0;
  c.UPDOPT = o.saveUpdatedInitial != 0;
  c.RDTUN = f.RDTUN;
  c.NSUBS = std::max(1, o.subintervals);
}

}  // namespace

void set_up_model(Run& run, const ModelProgram&) {
  Status& st = run.mod<KVMAIN1>().ERRMES;
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  RunOptions& o = m.OPTS;
  const QGRUNF& f = run.get<QGRUNF>();
  RVINC1& r1 = run.mod<RVINC1>();
  RVINC5& r5 = run.mod<RVINC5>();
  const auto& debg = run.get<QGDEBG>().DEBG;

  // The approximate run of a model with complementarities, and its
  // copy for the end of the run.
  x.APPROX = o.approxRun != 0;
  x.APPROX0 = x.APPROX;

  // The random seed and the CPU time at the start.
  KVSRND(run, f.AXTUN, o.randomize != 0, st);
  check(run, st);
  KVCPU(run, x.CPURUN, st);
  check(run, st);

  // The model's counts and program flags.
  QGRAXS(run, f.AXSUN, kAuxFileVersion, x.AXS, x.APPROX, st);
  check(run, st);
  const AxsCounts& c = x.AXS;

  // Copies of the counts as read; without variables or equations no
  // closure-information or SVI file.
  x.NUMST0 = c.NUMST;
  x.NUMSS0 = c.NUMSS;
  x.PGDSIM0 = c.PGFLAG[4] != 0;
  if (c.NUMEQ == 0 || c.NUMVC == 0) {
    o.closureInfoGiven = 0;
    o.sviGiven = 0;
  }

  // Every model table, with room for the extra statements.
  create_model_tables(run, c, x.EXCOUNT, st);
  check(run, st);
  QGALCP(run, 'p', atleast1(c.NUMCP), st);
  check(run, st);
  ALLSMV(run, 'p', 100, st);
  check(run, st);

  // The statuses of the logical files.
  run.mod<QGLFST>().NUMFL = c.NUMFL;
  QGIAFS(run, st);
  check(run, st);
  m.FILETABLE = 1;

  // The program flags must agree.
  check_program_flags(run, c, st);

  // Cells of the passes.
  m.ZERODIVDEF[0] = m.ZERODIVDEF[1] = 0.0f;
  m.INRANGE = 1;

  // The tables from the Auxiliary Table file, its header-array reads
  // not echoed.
  KVSEHA(run, "off", st);
  check(run, st);
  {
    bool own = false;
    read_table_file(run, f.AXTUN, c, debg[26] == 0, x.AXTDAT, x.NUCS, own, st);
    if (st.error()) main_error_exit(run, own ? MainExit::Own : MainExit::Callee, st);
  }
  // The tolerance statements of a model with complementarities.
  if (run.get<RVCOMP>().NUMCP > 0) {
    QGCPBT(run, m.CMDFLAG != 0, run.mod<KVCM>(), st);
    check(run, st);
  }
  // Every set's size is unknown until its SET statement runs.
  for (int i = 1; i <= r5.NUMST; ++i) r5.SSZ(i) = -1;

  // The element names go to a work file while the extra statements are
  // checked.
  QGRFE(run, f.AXTUN, x.EL2UN, st);
  check(run, st);
  KVSEHA(run, "on", st);
  check(run, st);

  // The extra statements checked and stored on their file.
  x.EXTRARECS = false;
  if (m.CMDFLAG != 0 && x.EXTRA.store != nullptr) {
    x.EXTRA.store(run, x.EXTRARECS, st);
    check(run, st);
  }
  if (r5.SSMPST.allocated() && r5.NUMSS + 1 <= r5.SSMPST.size()) {
    run.mod<QGPASS>().TPSSMP = std::max(0, r5.SSMPST(r5.NUMSS + 1) - 1);
  }
  {
    QGLFST& lf = run.mod<QGLFST>();
    if (lf.NUMFL > c.NUMFL && lf.NUMFL + 1 <= r5.MMNFL && c.NUMFL + 1 <= r5.MMNFL) {
      r5.FLUDST(lf.NUMFL + 1) = r5.FLUDST(c.NUMFL + 1);
      for (int i = c.NUMFL + 1; i <= lf.NUMFL; ++i) r5.FLUDST(i) = 'n';
    }
  }

  // The element names back, the actions of the run, the sets' names
  // known.
  QGTEM(run, x.EL2UN, st);
  check(run, st);
  {
    RunActions& a = x.ACTIONS;
    a = RunActions{};
    a.equations = c.PGFLAG[1] != 0 ? 1 : 0;
    a.secondSim = c.PGFLAG[2] != 0 ? 1 : 0;
    a.complementarity = x.APPROX ? 1 : 0;
    a.postsim = run.get<PSIMMOD1>().PGDOPOSTSIM;
    a.displayCount = c.BPNF3[1];
    a.writeCount = c.BPNF3[2];
    a.assertionCount = c.NUMAS;
    a.displayTotal = c.NUMDS;
    a.displayTotalCopy = c.NUMDS0;
    a.assertionTotal = c.NUMAS;
    a.assertionTotalCopy = c.NUMAS1;
    a.numwrCopy = c.NUMWR0;
    QGPOP(run, o, a, st);
    check(run, st);
    x.DOWR0 = a.writes;
    x.DODS0 = a.displays;
  }
  QGMELS(run);
  x.PGDSIM1 = r1.PGDSIM;

  // The closure and shock statements of a program that simulates; the
  // subtotals.
  if (m.CMDFLAG != 0 && x.PGDSIM0) {
    QGCLOS(run, run.mod<KVCM>(), x.CLOSURE, x.SHOCKS, x.LEVSHOCKS, st);
    check(run, st);
  }
  count_subtotals(run, st);

  // The banner and the list of actions.
  banner(run, c, st);

  // The run files and the solution-method statements.
  {
    RunFileModel& rf = x.FILES;
    rf = RunFileModel{};
    rf.HASEQ = x.ACTIONS.equations != 0;
    rf.HASDISP = x.ACTIONS.displays != 0;
    rf.HASASSRT = x.ACTIONS.assertions != 0;
    rf.PGDSIM = r1.PGDSIM;
    // A model that simulates can use an existing Equations file.
    rf.CANEQ = x.PGDSIM0;
    rf.PAGEWIDTH = o.pageWidth;
    // The approximate run alone: its run files' set-up allows it only as a
    // single Euler solution in one subinterval.
    rf.NOACCRUN = o.skipAccurateRun != 0 && simulates_complementarities(run);
    // The number of subintervals goes in as the options give it and comes
    // back as the solution-method statements leave it.
    QGSOLM& sm = run.mod<QGSOLM>();
    sm.NSUBINT = std::max(1, o.subintervals);
    QGONDF(run, m.CALLER, rf, m.IDLINE, st);
    check(run, st);
    o.subintervals = std::max(1, sm.NSUBINT);
  }

  // Post-simulation actions and the settings of a simulation.
  post_simulation_actions(run, st);
  simulation_settings(run, st);
  one_subinterval(run, st);

  // The logical data files and what goes with them.
  data_files(run, st);

  // Every variable takes part; every READ starts without a text order
  // or long name of its own.
  if (c.PGFLAG[1] != 0) {
    for (int v = 1; v <= r1.NUMVC; ++v) r1.SMND(v) = 'y';
  }
  for (int i = 1; i <= r1.NUMRD; ++i) {
    r1.RDTXOR(i) = ' ';
    r1.RDLNM(i).blank();
  }

  // The end of the temporary log, without echo of header-array reads.
  KVSEHA(run, "off", st);
  check(run, st);
  {
    bool templog = m.TEMPLOG != 0;
    KVTLG(run, templog, m.KEEPTEMPLOG != 0, st);
    m.TEMPLOG = templog ? 1 : 0;
    check(run, st);
    m.LOGREPORTED = 1;
  }
  KVSEHA(run, "on", st);
  check(run, st);

  // The number of multi-step solutions.
  const QGSOLM& sm = run.get<QGSOLM>();
  m.NSOLUTIONS = (c.PGFLAG[1] != 0 && r1.PGDSIM) ? sm.NMSTSL + 1 : 1;

  // Options SSL and SUP need a single subinterval; with one solution
  // they are off.
  if (o.subintervals > 1 && (o.sslLetter != 'n' || o.supLetter != 'n')) {
    KVTO1(run, "\\n \\%\\% Options SSL and SUP (see section 7.7.1 of KVD-3) %t", "are not", 0, st);
    if (!st.error()) KVTO(run, "   allowed when you have more than one subinterval.\\n", st);
    check(run, st);
    own_error(run, st, "E-SSL/SUP incompatible with more than one subinterval");
  }
  if (sm.NMSTSL == 1) o.sslLetter = o.supLetter = 'n';

  statement_cells(run);
}

}  // namespace kv
