// The passes of the main program: the subinterval and its solutions, the
// set-up of each pass, the model's statement routines, the work at the end
// of each pass and the allocations after the preliminary pass.
#include <algorithm>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "includes/action_scans.hpp"
#include "includes/coefficient_values.hpp"
#include "includes/formula_frame.hpp"
#include "includes/statement_executor.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/memory_reports.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_coefficients.hpp"
#include "modules/model_tables.hpp"
#include "modules/pass_plan.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/storage_layout.hpp"
#include "program/main_state.hpp"
#include "program/main_steps.hpp"
#include "program/simulation_steps.hpp"
#include "program/statement_cells.hpp"
#include "startup/date_time.hpp"
#include "startup/input_lines.hpp"

namespace kv {

namespace {

// Debug flag 141: the sets and subsets with their elements and maps,
// listed once, after the preliminary pass.
void list_sets(Run& run, Status& st) {
  const RVINC5& t = run.get<RVINC5>();
  const RVINC3& el = run.get<RVINC3>();
  const RVINC6& sm = run.get<RVINC6>();
  KVTO2(run, " NUMST=%i, NUMSS=%i", "\\x", " ", " ", t.NUMST, t.NUMSS, st);
  check(run, st);
  KVTO2(run, " TPSTEL=%i, NSSMP=%i", "\\x", " ", " ", run.get<QGPROGM>().TPSTEL,
        run.get<QGPASS>().TPSSMP, st);
  check(run, st);
  for (int i = 1; i <= t.NUMST; ++i) {
    if (t.STELST(i) != 'k') continue;
    KVTO2(run, "I=%i, STNM(I)=\"%t\", ELAD(I)=%i", "\\x", t.STNM(i).trim(), " ", i, t.ELAD(i), st);
    check(run, st);
    for (int j = 1; j <= t.SSZ(i); ++j) {
      const int k = t.ELAD(i) + j - 1;
      if (k < 1 || k > el.STEL.size()) break;
      KVTO1(run, "J=%i, STEL(TMPI1)=\"%t\"", el.STEL(k).trim(), j, st);
      check(run, st);
    }
  }
  for (int s = 1; s <= t.NUMSS; ++s) {
    const int small = t.SSLTSN(s), big = t.SSBGSN(s);
    if (small < 1 || small > t.NUMST || big < 1 || big > t.NUMST) continue;
    KVTO2(run, "Subset mapping from %t to %t", "\\x", t.STNM(small).trim(), t.STNM(big).trim(), 0,
          0, st);
    check(run, st);
    KVTO2(run, "This is subset mapping %i. SSMPST=%i", "\\x", " ", " ", s, t.SSMPST(s), st);
    check(run, st);
    for (int j = 1; j <= t.SSZ(small); ++j) {
      const int k = t.SSMPST(s) + j - 1;
      if (k < 1 || k > sm.SSMP.size()) break;
      KVTO2(run, "J=%i, SSMP(TMPI1)=%i", "\\x", " ", " ", j, sm.SSMP(k), st);
      check(run, st);
    }
  }
}

// The pass plan: which actions are carried out on this pass.
void plan_pass(Run& run, Status& st) {
  const QGPROGM& m = run.get<QGPROGM>();
  const QGMAIN& x = run.get<QGMAIN>();
  const RunOptions& o = m.OPTS;
  const AxsCounts& c = x.AXS;
  PassPlanInput in;
  in.DOALLI = run.get<QGDEBG>().DEBG[14];
  in.AXTUN = run.get<QGRUNF>().AXTUN;
  in.RTIV = run.get<QGSOLM>().RTESTI;
  in.pass = m.PASS;
  in.step = m.SOLUTION;
  in.subint = m.SUBINTERVAL;
  in.PRELIM = m.ALLOCATION != 0;
  in.P1 = m.POSTSIMPASS == 1;
  in.POSTSIMPASS2 = m.POSTSIMPASS == 2;
  in.POSTSIMPASS3 = m.POSTSIMPASS == 3;
  in.PW = x.ACTIONS.writes;
  in.PD = x.ACTIONS.displays;
  in.P16 = x.ACTIONS.assertions;
  in.AD = o.displaysAllSteps;
  in.AW = o.termWritesAllSteps;
  in.PGDSIM = run.get<RVINC1>().PGDSIM;
  in.PGF2 = c.PGFLAG[1];
  in.PGDSIM0 = x.PGDSIM0;
  in.S2 = x.ACTIONS.secondSim;
  in.OB = run.get<QGRUNF>().USOEBC;
  in.N0 = c.NUMIG0;
  in.PD0 = c.PGF1;
  in.PW0 = c.PGF8;
  in.P160 = c.PGF16;
  in.NUCS = x.NUCS;
  // A file of the coefficients' values (the CVL file, or the SLC file of a
  // simulation) written after the first pass: every coefficient is read or
  // calculated on it, the system's own too when they are to be written.
  const QGRUNF& f = run.get<QGRUNF>();
  const bool F1 = in.pass == 1 && in.step == 1 && in.subint == 1;
  in.ALLREQ1 = !in.PRELIM && m.POSTSIMPASS == 0 && F1 && (f.CVLWANTED || f.SLCWANTED) ? 1 : 0;
  in.ALLCSSW = f.SYSCOEF ? 1 : 0;
  in.LEVRES = o.levelsResults;
  QGRFTD(run, in, st);
  check(run, st);
}

// The cells of the pass that the statement routines hand the executor.
void pass_cells(Run& run) {
  const QGPROGM& m = run.get<QGPROGM>();
  StatementCall& c = run.mod<QGSTCL>().call;
  c.FIRSTP = m.FIRSTSTEP != 0;
  c.DOWR = run.get<QGMAIN>().ACTIONS.writes != 0;
  c.ECHO1 = run.get<RVINC1>().ECHO1;
  c.PASSNO = m.PASS;
  c.LASTPS = m.LASTPASS;
  c.SUBNO = m.SUBINTERVAL;
  c.SUBNO2 = m.SUBINTERVAL;
}

// A pass: its set-up, then the model's statement routines.
void one_pass(Run& run, const ModelProgram& model, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  RVINC1& r1 = run.mod<RVINC1>();
  QGLFST& lf = run.mod<QGLFST>();
  const QGRUNF& f = run.get<QGRUNF>();
  const auto& debg = run.get<QGDEBG>().DEBG;

  QGSIMM& s = run.mod<QGSIMM>();
  // The next pass; in post-simulation mode its number is the
  // post-simulation pass.
  ++m.PASS;
  if (s.POSTSIMMODE) m.POSTSIMPASS = m.PASS;
  post_simulation_pass_start(run, model, st);
  check(run, st);
  // Debug option 141: the sets listed once, after the preliminary pass.
  if (debg[141] != 0 && m.PASS == 1 && !x.LISTED) {
    list_sets(run, st);
    x.LISTED = true;
  }
  // The allocation flag is exactly the preliminary pass; the coefficient
  // and subset-map tables are prepared for it.
  const bool prelim = m.PASS == 0;
  m.ALLOCATION = prelim ? 1 : 0;
  if (!prelim) formula_threads_ahead(run);
  ++m.PASSCOUNT;
  QGBPRE(run, prelim, f.USOEBC, st);
  check(run, st);
  // The generic memory, one entry each; the executors grow it.
  if (prelim) {
    ALLRCM(run, 'p', 1, st);
    if (st.ok()) ALLICM(run, 'p', 1, st);
    if (st.ok()) ALLRCMPS(run, 'p', 1, st);
    if (st.ok()) ALLICMPS(run, 'p', 1, st);
    if (st.ok()) ALLUCM(run, 'p', 1, st);
    if (st.ok()) ALLCOW(run, 'p', 1, st);
    if (st.ok()) ALLSSM(run, 'p', 1, st);
    check(run, st);
  }
  // The equations work file of automatic accuracy.
  rewind_accuracy_work_file(run, st);
  check(run, st);
  // What the LOG file holds so far goes to the disk at every pass; a LOG
  // that cannot be written stops the run here.
  write_out_units(run, st);
  check(run, st);
  // The answers taken so far have been dealt with: an error from here on is
  // not theirs.
  stored_input_answered(run);
  // The pass's opening line.
  if (prelim) {
    KVTO1(run, "\\n --->  Beginning the preliminary %s", "pass (aimed at sets and subsets).", 0,
          st);
  } else if (!r1.PGDSIM) {
    KVTO(run, "\\n --->  Beginning the reads, formulas (etc).", st);
  } else if (!s.EXTRAP && m.SOLUTION <= run.get<QGSOLM>().NMSTSL) {
    simulation_pass_line(run, st);
  }
  check(run, st);
  // The Newton and pass counts of a model with equations.
  newton_pass(run, st);
  check(run, st);
  post_simulation_announcement(run, st);
  check(run, st);
  // The approximate run's progress; the Newton variable's errors.
  approximate_run_progress(run, st);
  check(run, st);
  newton_variable(run);
  // Pass flags and the echo.
  m.LATERPASS = (m.SUBINTERVAL > 1 || m.PASS > 1) ? 1 : 0;
  m.FIRSTPASS = (m.PASS == 1 && m.SOLUTION == 1 && m.SUBINTERVAL == 1) ? 1 : 0;
  // A simulation echoes the first pass of its first solution, and every
  // pass when all activity is to be echoed.
  r1.ECHO1 = prelim || s.POSTSIMMODE || x.ACTIONS.echo != 0 || (r1.PGDSIM && m.FIRSTPASS != 0);
  subtotal_checks(run, st);
  approximate_run_variables(run);
  KVSEFO(run, r1.ECHO1, st);
  check(run, st);
  approximate_subtotal_check(run, st);
  // The subtotal results carried between the work files; the
  // extrapolation announced.
  subtotal_transfer(run, st);
  check(run, st);
  if (s.EXTRAP) {
    KVTO(run, "\\n ---> Beginning the extrapolation.", st);
    check(run, st);
  }
  // The first step, the version of the data files read, the given data.
  m.FIRSTSTEP = (m.PASS == 1 && m.SOLUTION == 1) ? 1 : 0;
  const int version = m.PASS <= 1 ? 1 : (m.PASS % 2 != 0 ? 3 : 4);
  lf.RDFSNO = version;
  lf.WRFSNO = version;
  m.GIVENDATA = (m.PASS == 1 && m.SOLUTION == 1 && !f.USOEBC) ? 1 : 0;
  if (s.POSTSIMMODE) post_simulation_pass_flags(run);
  // The echo of header-array reads follows the echo.
  KVSEHA(run, r1.ECHO1 ? "on" : "off", st);
  check(run, st);
  // The first pass of a later solution does nothing more.
  if (m.PASS == 1 && m.SOLUTION > 1) return;
  // With the BCV file reused, its sets in place of the statement routines.
  if (sets_from_bcv_file(run, st)) {
    check(run, st);
    return;
  }
  // The action list read again, but for the extrapolation.
  if (!s.EXTRAP) plan_pass(run, st);
  // The statement records begin at "BCBC". Before the first pass makes
  // any coefficient array, the READs that must find their headers.
  {
    char buf[4];
    POSFIL(run, f.AXSUN, "BCBC", buf, 4, st);
    check(run, st);
    if (!run.get<SSALCK>().checked) note_required_reads(run, f.AXSUN);
  }
  KVCPU(run, x.CPUPASS, st);
  check(run, st);
  // A model with equations: the last set or subset action, and the last
  // action before the writes to the terminal or to new text files.
  if (x.AXS.PGFLAG[1] != 0 && m.FIRSTPASS != 0) {
    QGLSS(run, 1, x.LASTSS, x.NLASTSS, x.NONEAFTERSS, st);
    check(run, st);
    QGLSSW(run, 1, false, x.LASTSSW, x.NLASTSSW, x.NONEAFTERSSW, st);
    check(run, st);
  }
  // The zero-divide defaults start at 0 on every pass; the set-mapping
  // values are stored anew.
  m.ZERODIVDEF[0] = m.ZERODIVDEF[1] = 0.0f;
  run.mod<QGSMVL>().TPSMVL = 0;
  if (prelim) {
    ALL_SMVLST(run, std::max(1, r1.MMNCS), st);
    check(run, st);
  }
  pass_cells(run);
  // The extrapolation calls no statement routine.
  if (s.EXTRAP) return;
  // The statement routines, in number order.
  for (StatementRoutine r : model.statements) {
    stop_requested(run, st);
    check(run, st);
    r(run, st);
    check(run, st);
  }
}

// The values of the coefficient arrays while the arrays are freed and made
// again: each array the model gives is copied out, and back into the array
// of the same number and size.
struct KeptValues {
  struct One {
    int cs = 0;
    std::vector<float> r;
    std::vector<int32_t> i;
  };
  std::vector<One> all;
  void take(Run& run) {
    const int n = run.get<RVINC1>().NUMCS;
    for (int cs = 1; cs <= n; ++cs) {
      float* rv = nullptr;
      int32_t* iv = nullptr;
      int64_t k = 0;
      if (!SSAREA(run, cs, rv, iv, k)) continue;
      One o;
      o.cs = cs;
      if (rv != nullptr) o.r.assign(rv, rv + k);
      if (iv != nullptr) o.i.assign(iv, iv + k);
      all.push_back(std::move(o));
    }
  }
  void give_back(Run& run) const {
    for (const One& o : all) {
      float* rv = nullptr;
      int32_t* iv = nullptr;
      int64_t k = 0;
      if (!SSAREA(run, o.cs, rv, iv, k)) continue;
      if (rv != nullptr && static_cast<size_t>(k) == o.r.size())
        std::copy(o.r.begin(), o.r.end(), rv);
      if (iv != nullptr && static_cast<size_t>(k) == o.i.size())
        std::copy(o.i.begin(), o.i.end(), iv);
    }
  }
};

// The memory reports and the simulation tables after the preliminary pass.
void after_preliminary_pass(Run& run, const ModelProgram& model, Status& st) {
  const QGPROGM& m = run.get<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  RVINC1& r1 = run.mod<RVINC1>();
  RVINC5& r5 = run.mod<RVINC5>();
  const AxsCounts& c = x.AXS;
  const RunOptions& o = m.OPTS;
  const QGSOLM& sm = run.get<QGSOLM>();
  const QGMEMWF& mw = run.get<QGMEMWF>();
  const bool eqs = c.PGFLAG[1] != 0;

  // With coefficients sharing memory their arrays are freed while the
  // tables are sized, and made again afterwards; after the second
  // post-simulation pass they keep the values pass 1 gave them.
  const bool postsim = run.get<QGSIMM>().POSTSIMMODE;
  KeptValues kept;
  if (mw.CSSHM && model.free_all != nullptr) {
    if (postsim) kept.take(run);
    model.free_all(run, st);
    check(run, st);
  }
  // Sizes of the coefficients and variables, their places: after the
  // preliminary pass those of the model's own coefficients, after the
  // second post-simulation pass those of the post-simulation part.
  QGAPR1(run, m.CALLER, !postsim, st);
  check(run, st);
  int64_t eqsize = 0, vcsize = 0, bigvc = 0;
  QGAPR2(run, m.CALLER, eqs ? 1 : 0, eqsize, vcsize, bigvc, st);
  check(run, st);
  LayoutInput li;
  li.caller = std::string(m.CALLER.trim());
  li.DIDPRE = true;
  li.LAYOUT = true;
  li.SIMF = r1.PGDSIM;
  li.UCSHM = mw.UDCSHM;
  li.NROWS = eqsize;
  LayoutFigures lo;
  QGAPR3(run, li, lo, st);
  check(run, st);
  // The number of components of each variable.
  if (eqs && r1.NUMVC > 0) {
    std::vector<int64_t> ncp(static_cast<size_t>(r1.NUMVC));
    QGOBSZ(run, r1.NUMVC, r1.VCNIND.data(), r1.NVCSTN, r1.VCSTN.data(), r1.VCPGCH.data(),
           ncp.data(), st);
    check(run, st);
    for (int v = 1; v <= r1.NUMVC; ++v)
      r1.NCP(v) = static_cast<int32_t>(ncp[static_cast<size_t>(v - 1)]);
  }
  r5.TLVAL = 0;
  condensed_variables(run, st);
  check(run, st);
  // The Newton errors, one per row with the Newton variable.
  r5.NEWTERR_DIM = x.NEWTVAR > 0 ? static_cast<int>(std::max<int64_t>(1, lo.ROWX)) : 1;

  // The memory the run needs.
  const QGPASS& p = run.get<QGPASS>();
  Mem1Input m1;
  m1.caller = li.caller;
  m1.SIM = r1.PGDSIM;
  m1.METHOD = std::string(r1.METHOD.trim());
  // The coefficients in the generic memory and those in the model's arrays.
  int64_t own_reals = 0, own_integers = 0;
  own_array_places(run, own_reals, own_integers);
  m1.NR = p.TPRCM + own_reals;
  m1.NI = p.TPICM + own_integers;
  m1.TLVAL = r5.TLVAL;
  m1.NCOL = vcsize;
  m1.NROW = eqsize;
  m1.MCOMP = bigvc;
  m1.NEWTERR_DIM = r5.NEWTERR_DIM;
  m1.UPD = lo.UPD;
  m1.RES = lo.RES;
  m1.COL = lo.COL;
  m1.BIG = lo.BIG;
  m1.ROWX = lo.ROWX;
  m1.MMSBT = r5.MMSBT;
  m1.NSUB = std::max(1, o.subintervals);
  m1.AUTOACC = sm.AUTOACC;
  m1.NSOL = m.NSOLUTIONS;
  QGMEM1(run, m1, st);
  check(run, st);
  const ExtraCounts& e = x.EXCOUNT;
  Mem2Input m2;
  m2.caller = li.caller;
  m2.EQF = eqs;
  m2.SIM = r1.PGDSIM;
  m2.A1 = c.NCSRIG;
  m2.A2 = c.NCSMVC;
  m2.NUMIG = c.NUMIG;
  m2.NEXIG = e.NEXIG;
  m2.NEXST = e.NEXST;
  m2.NEXWR = e.NEXWR;
  m2.NEXDS = e.NEXDS;
  m2.NEXSS = e.NEXSS;
  m2.NEXFL = e.NEXFL;
  m2.NUMST = c.NUMST;
  m2.NUMSS = c.NUMSS;
  m2.NUMCS = c.NUMCS;
  m2.NCSSTN = c.NCSSTN;
  m2.NUMWR = c.NUMWR;
  m2.NUMRD = c.NUMRD;
  m2.NUMFL = c.NUMFL;
  m2.NUMVC = c.NUMVC;
  m2.NVCSTN = c.NVCSTN;
  m2.NUMEQ = c.NUMEQ;
  m2.NEQSTN = c.NEQSTN;
  m2.NUMCVC = c.NUMCVC;
  m2.NUMBVC = c.NUMBVC;
  m2.LCVCSTN = c.NCVCSN;
  m2.LBVCSTN = c.NBVCSN;
  int64_t tmem2 = 0;
  QGMEM2(run, m2, tmem2, st);
  check(run, st);
  TMemInput tm;
  tm.AUTOACC = sm.AUTOACC;
  tm.NSUB = m1.NSUB;
  tm.SIM = r1.PGDSIM;
  tm.MA48 = o.useMA48;
  QGTMEM(run, tm, st);
  check(run, st);

  // The simulation tables. After the second post-simulation pass they keep
  // what the simulation left: the third pass writes its results.
  if (!postsim) {
    simulation_tables(run, lo, st);
    check(run, st);
  }
  if (mw.CSSHM && model.allocate_all != nullptr) {
    model.allocate_all(run, st);
    check(run, st);
    kept.give_back(run);
  }
  // With the BCV file reused: the coefficient arrays, the Equations
  // file's counts, the sparse arrays.
  if (!postsim) reused_equations_file(run, model, st);
}

// The end of a pass: the extra statements, the data files of the pass
// closed, the CPU report, the coefficient-values file, the range check.
void end_of_pass(Run& run, const ModelProgram& model, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  const RunOptions& o = m.OPTS;
  const bool prelim = m.ALLOCATION != 0;

  // The stored extra statements.
  if (x.EXTRARECS && x.EXTRA.carry_out != nullptr) {
    x.EXTRA.carry_out(run, st);
    check(run, st);
  }
  // A model with equations has set up its sizes, and in a simulation its
  // closure and shocks, on the first pass.
  if (x.AXS.PGFLAG[1] != 0 && m.FIRSTPASS != 0) {
    const QGSIMM& s = run.get<QGSIMM>();
    if (!s.SZENDN) internal_error(run, st, "E-Expect SZENDN  true");
    if (run.get<RVINC1>().PGDSIM && !s.SHDONE) internal_error(run, st, "E-Expect SHDONE true");
  }
  // The data files of the pass.
  x.DATA.SUBINT = m.SUBINTERVAL;
  QGCDF(run, 'c', x.DATA, st);
  check(run, st);
  // The CPU time of the pass.
  float now = 0.0f;
  KVCPU(run, now, st);
  check(run, st);
  if (o.reportCpu != 0) {
    KVTOG(run, 't', 0, "[CPU for %t is %r seconds.]", "\\x", "\\x", "reads, formulas etc", " ", " ",
          0, 0, now - x.CPUPASS, 0.0f, st);
    check(run, st);
  }
  // The coefficient-values files, on the first pass of the run and on
  // post-simulation passes 1 and 3.
  coefficient_values_files(run, st);
  check(run, st);
  // The AVC file of the post-simulation passes; the temporary UDC file of
  // the extra pass for updated values.
  average_values_file(run, st);
  check(run, st);
  if (x.EXTRAPASS) {
    temporary_udc_file(run, st);
    check(run, st);
  }
  // A coefficient out of its required range.
  if (m.INRANGE == 0) {
    KVTO2(run, "\\n Values of at least one coefficient are not in the %s.",
          "\\n (See the earlier message.)", "required range", " ", 0, 0, st);
    check(run, st);
    own_error(run, st, "E-Coeff out of range");
  }
  // After the preliminary pass, and after post-simulation pass 2, the
  // sizes now known.
  if (prelim || (run.get<QGSIMM>().POSTSIMMODE && m.POSTSIMPASS == 2))
    after_preliminary_pass(run, model, st);
}

// The post-simulation passes, after the last solution of a model with
// post-simulation actions: pass 1, then pass 2 when it is wanted, pass 3;
// pass 1 alone after the last solution of a run that wants a UDC file.
void post_simulation_passes(Run& run, const ModelProgram& model) {
  const PSIMMOD1& p = run.get<PSIMMOD1>();
  // Pass 1 alone when only the UDC file asks for it.
  if (p.DOPOSTSIM == 0 && p.DOPOSTSIMPASS1 == 0) return;
  Status& st = run.mod<KVMAIN1>().ERRMES;
  QGPROGM& m = run.mod<QGPROGM>();
  // The post-simulation passes follow the last solution, which may have
  // been the extrapolation: they are passes of their own.
  run.mod<QGSIMM>().POSTSIMMODE = true;
  run.mod<QGSIMM>().EXTRAP = false;
  run.mod<QGSOLM>().MSTSL[0] = 1;
  m.SOLUTION = 1;
  m.PASS = 0;
  if (p.DOPOSTSIMPASS3 != 0) {
    m.LASTPASS = 3;
  } else if (p.DOPOSTSIMPASS1 != 0) {
    m.LASTPASS = 1;
  } else {
    internal_error(run, st, "E-Unexpected DoPostsim values");
  }
  do {
    one_pass(run, model, st);
    end_of_pass(run, model, st);
    if (m.PASS == 1 && p.DOPOSTSIMPASS2 == 0) break;
  } while (m.PASS < m.LASTPASS);
}

}  // namespace

void run_passes(Run& run, const ModelProgram& model) {
  Status& st = run.mod<KVMAIN1>().ERRMES;
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  const RunOptions& o = m.OPTS;
  const QGSOLM& sm = run.get<QGSOLM>();

  // The subinterval (the only one a run without a simulation has).
  m.SUBINTERVAL = 1;
  m.NSUBINTERVALS = std::max(1, o.subintervals);
  if (m.NSUBINTERVALS > 1 || sm.AUTOACC) {
    KVTO1(run, "\\n +++>  Beginning subinterval number %i.", " ", m.SUBINTERVAL, st);
    check(run, st);
  }
  if (sm.AUTOACC) {
    x.SUBSTART = 0.0;
    x.SUBEND = 1.0 / m.NSUBINTERVALS;
  } else {
    x.SUBSTART = static_cast<double>(m.SUBINTERVAL - 1) / m.NSUBINTERVALS;
    x.SUBEND = m.SUBINTERVAL == m.NSUBINTERVALS
                   ? 1.0
                   : static_cast<double>(m.SUBINTERVAL) / m.NSUBINTERVALS;
  }
  x.SUBLEN = 1.0 / m.NSUBINTERVALS;
  float now = 0.0f;
  KVCPU(run, now, st);
  check(run, st);
  // The approximate run of a model with complementarities; the model's
  // hook for updated values in shared memory.
  start_subinterval(run, model, st);
  check(run, st);
  if (m.NSOLUTIONS <= 0) return;

  // The solutions and their passes.
  for (m.SOLUTION = 1; m.SOLUTION <= m.NSOLUTIONS; ++m.SOLUTION) {
    KVCPU(run, x.CPUSOL, st);
    check(run, st);
    solution_passes(run);
    approximate_run_solution(run);
    m.PASS = m.SOLUTION == 1 ? -1 : 0;
    do {
      one_pass(run, model, st);
      end_of_pass(run, model, st);
    } while (m.PASS < m.LASTPASS);
    // An extra pass for the updated values, when asked: not after the
    // extrapolation, nor in an approximate run that no accurate run follows.
    const QGSIMM& s = run.get<QGSIMM>();
    if (run.get<QGDEBG>().DEBG[161] != 0 && !s.EXTRAP &&
        !(s.APPROXRUNNING && o.skipAccurateRun != 0)) {
      KVTO1(run, "\\n [Doing extra pass to get updated coefficient values\\n%s",
            "   from this solution.]", 0, st);
      check(run, st);
      x.EXTRAPASS = true;
      one_pass(run, model, st);
      end_of_pass(run, model, st);
      x.EXTRAPASS = false;
    }
    // The shocks checked against the solution.
    check_solution_shocks(run, st);
    check(run, st);
    // The CPU time of the solution.
    KVCPU(run, now, st);
    check(run, st);
    if (o.reportCpu != 0 && !s.EXTRAP) {
      KVTOG(run, 't', 0, "[CPU for all of this %i-step calculation is %r seconds.]", "\\x", "\\x",
            " ", " ", " ", sm.MSTSL[std::min(m.SOLUTION, 3) - 1], 0, now - x.CPUSOL, 0.0f, st);
      check(run, st);
    }
  }
  post_simulation_passes(run, model);
}

}  // namespace kv
