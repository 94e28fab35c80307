// The main program's steps on the branch of a model that simulates.
#include "program/simulation_steps.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "hafile/hafile.hpp"
#include "includes/action_scans.hpp"
#include "includes/coefficient_values.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/allocators.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/bcv_sets.hpp"
#include "modules/memory_reports.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/run_file_flags.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/storage_layout.hpp"
#include "program/main_state.hpp"
#include "program/main_steps.hpp"
#include "simulation/accuracy_report.hpp"
#include "simulation/average_values.hpp"
#include "simulation/complementarities.hpp"
#include "simulation/method_checks.hpp"
#include "simulation/model_description.hpp"
#include "simulation/shock_checks.hpp"
#include "simulation/solution_top.hpp"
#include "simulation/subtotal_results.hpp"
#include "simulation/variable_lists.hpp"
#include "startup/close_position.hpp"
#include "startup/memory_probe.hpp"

namespace kv {

// Carries out the separate steps of a simulating run: counting passes, switching to an approximate
// run, sizing tables, reusing an Equations file, post-simulation passes and the closing reports.
// The steps are free functions that work together through the module tables reached from run, so
// their order matters. For instance, the pass count set first is what newton_pass later lengthens,
// and start_subinterval sets the flags that the approximate-run steps test. Many return at once
// when the setting they serve is off. Errors travel in st, which is tested between calls.
void solution_passes(Run& run) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGSIMM& s = run.mod<QGSIMM>();
  const QGSOLM& sm = run.get<QGSOLM>();
  const RVINC1& r1 = run.get<RVINC1>();
  // Both values are set before the early return, so a run without equations or a simulation gets
  // one pass and no extrapolation, whatever an earlier solution left behind.
  s.EXTRAP = false;
  m.LASTPASS = 1;
  if (run.get<QGMAIN>().AXS.PGFLAG[1] == 0 || !r1.PGDSIM) return;
  // MSTSL is read from index 0 and solutions past the third use the third entry. With steps 2, 4,
  // 6 the second solution has 4 passes, or 5 under gragg, which takes one more pass than steps.
  if (m.SOLUTION <= sm.NMSTSL) {
    m.LASTPASS = sm.MSTSL[static_cast<size_t>(std::min(m.SOLUTION, 3) - 1)] +
                 (trimmed(r1.METHOD) == "gragg" ? 1 : 0);
  } else {
    // The solution after the multi-step ones: the extrapolation when
    // there are several, else the second solution of a one-step method.
    s.EXTRAP = sm.NMSTSL > 1;
  }
}

void simulation_pass_line(Run& run, Status& st) {
  const QGPROGM& m = run.get<QGPROGM>();
  if (m.NSUBINTERVALS <= 1) {
    KVTO2(run, "\\n --->  Beginning pass number %i", " of %i-pass calculation.", " ", " ", m.PASS,
          m.LASTPASS, st);
    if (st.error()) return;
    // With Newton's method on, by option or by the run file's flag, passes may include
    // corrections, so the line names the Euler step separately.
    if (m.OPTS.useNewton != 0 || run.get<QGRUNF>().NEWTON)
      KVTO1(run, " [This is actual Euler step number %i.]", " ", m.PASS, st);
  } else {
    // The subinterval number goes in as text because the two integer arguments already carry the
    // pass and the pass count.
    const std::string sub = std::to_string(m.SUBINTERVAL);
    KVTOG(run, 't', 0, "\\n --->  Beginning pass number %i", " of %i-pass calculation, %s %t.",
          "\\x", "subinterval", sub, " ", m.PASS, m.LASTPASS, 0.0f, 0.0f, st);
  }
}

// Restarts the progress figures for a solution of the approximate run. It must come before
// approximate_run_progress, which divides by the APSTEPS set here.
void approximate_run_solution(Run& run) {
  QGSIMM& s = run.mod<QGSIMM>();
  if (!s.APPROXRUNNING || !s.APTRACK) return;
  const QGPROGM& m = run.get<QGPROGM>();
  const QGSOLM& sm = run.get<QGSOLM>();
  // The clamp keeps the index between 0 and 2, even for a solution number below 1 or above 3.
  s.APSTEPS = sm.MSTSL[static_cast<size_t>(std::clamp(m.SOLUTION, 1, 3) - 1)];
  s.APDONE = 0;
  s.APFRAC = s.APNEXT = 0.0f;
}

void approximate_run_progress(Run& run, Status& st) {
  QGSIMM& s = run.mod<QGSIMM>();
  const QGPROGM& m = run.get<QGPROGM>();
  // On pass 1 no step is complete, so there is nothing to report. The test on APSTEPS also keeps
  // the divisions below away from zero.
  if (!s.APPROXRUNNING || !s.APTRACK || s.APSTEPS <= 0 || m.PASS < 2) return;
  s.APDONE = m.PASS - 1;
  s.APFRAC = static_cast<float>(s.APDONE) / static_cast<float>(s.APSTEPS);
  // With 4 steps, pass 3 starts with 2 done: APFRAC is 0.5 and APNEXT 0.75. A method with an extra
  // pass reaches pass 5, where 5/4 is held at 1.
  s.APNEXT = std::min(1.0f, static_cast<float>(m.PASS) / static_cast<float>(s.APSTEPS));
  KVTOG(run, 't', 0, "\\n Have completed %r of the approximate run so far.",
        "\\n If do not redo this next step, will have done",
        "\\n  %r by the end of this next step.", " ", " ", " ", 0, 0, s.APFRAC, s.APNEXT, st);
}

// The file is rewound only when automatic accuracy is on, debug option 74 is off and the file is
// marked open.
void rewind_accuracy_work_file(Run& run, Status& st) {
  if (!run.get<QGSOLM>().AUTOACC || run.get<QGDEBG>().DEBG[74] != 0 ||
      !run.mod<QGRFLG>()[RunFile::EwkOpen])
    return;
  // With equationsNoSim set, the file keeps its position in the first subinterval; later
  // subintervals still rewind it.
  if (run.get<QGPROGM>().SUBINTERVAL <= 1 && run.get<QGMAIN>().ACTIONS.equationsNoSim != 0) return;
  KVREW(run, run.get<QGRUNF>().EWKUN, st);
}

void newton_variable(Run& run) {
  const QGMAIN& x = run.get<QGMAIN>();
  RVINC1& r1 = run.mod<RVINC1>();
  // NEWTVAR is used as an index into SMND, so a value of zero or beyond NUMVC ends the step here,
  // as does an allocation pass.
  if (x.NEWTVAR <= 0 || x.NEWTVAR > r1.NUMVC || run.get<QGPROGM>().ALLOCATION != 0) return;
  RVINC5& r5 = run.mod<RVINC5>();
  // The error terms are cleared on each call that gets this far, so values from an earlier pass do
  // not carry over. The array may not be allocated yet, hence the test.
  if (r5.NEWTERR.allocated())
    std::fill(r5.NEWTERR.data(), r5.NEWTERR.data() + r5.NEWTERR.size(), 0.0f);
  const bool newton = run.get<QGPROGM>().OPTS.useNewton != 0 || run.get<QGRUNF>().NEWTON;
  // The entry is written both ways: when neither Newton's method nor a correction applies, an
  // earlier 'y' goes back to 'n'.
  r1.SMND(x.NEWTVAR) = newton || run.get<QGSIMM>().NEWTCORR > 0 ? 'y' : 'n';
}

void approximate_run_variables(Run& run) {
  if (!run.get<QGSIMM>().APPROXRUNNING || run.get<QGPROGM>().FIRSTPASS == 0) return;
  RVINC1& r1 = run.mod<RVINC1>();
  // Each variable gets an answer, so this also replaces the entry newton_variable made if that ran
  // earlier in the same pass.
  for (int v = 1; v <= r1.NUMVC; ++v)
    r1.SMND(v) = r1.VCSTAT(v) == 'c' || r1.VCSTAT(v) == 'b' ? 'y' : 'n';
}

// The approximate solution is a subtotal of the approximate run when set-up
// counted it: the run calculates its subtotals, and the setting says so.
void approximate_subtotal_check(Run& run, Status& st) {
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  const char a = o.approxAsSubtot;
  // The setting counts as off when it is blank or 'n'; any other letter asks for the check.
  if (!run.get<QGSIMM>().APPROXRUNNING || o.subtotalsOnApprox == 0 || a == ' ' || a == 'n') return;
  // start_subinterval copies NSUBTOT into NSUBTO when subtotals are calculated on the approximate
  // run, so a difference here means that one of them has changed since, which is an internal error
  // rather than a user's mistake.
  if (run.get<QGSOLM>().NSUBTO != run.get<QGMAIN>().NSUBTOT)
    internal_error(run, st, "E-Expect NSUBTO=NSUBTOAC here");
}

void minimum_sparse_sizes(Run& run, Status& st) {
  if (!run.get<RVINC1>().PGDSIM) return;
  const QGMNZ& z = run.get<QGMNZ>();
  const bool ma48 = run.get<QGPROGM>().OPTS.useMA48 != 0;
  // Only MA48 has a third figure of its own; otherwise the MMNZ1 need is shown again for MMNZ2. It
  // is passed as text because both integer arguments are in use.
  const std::string nz2 = std::to_string(ma48 ? z.NEEDNZ2 : z.NEEDNZ1);
  KVTOG(run, 't', 0, "\\n (Minimum values for successful completion seem to be:",
        "\\n   MMNZ=%i, MMNZ1=%i, MMNZ2=%t.)", "\\x", nz2, " ", " ", z.NEEDNZ, z.NEEDNZ1, 0.0f,
        0.0f, st);
  // The setting "no" leaves out the advice but not the figures above it.
  if (st.error() || trimmed(run.get<KVBAS1>().COMPRESSMA48A) == "no") return;
  KVTO1(run, "  (But if you reset these parameters,\\n%s",
        "   ideally set them a few percent higher.)", 0, st);
}

void structurally_singular_report(Run& run, Status& st) {
  if (!run.get<QGSIMM>().STRSING) return;
  KVTOG(run, 't', 0, "\\n \\%\\% LHS Matrix was structurally singular and have\\n%t.",
        "\\n  [See section 15.2 of KVD-3.]\\n%t",
        "\\n  Keep this in mind when looking at the simulation\\n%t\\n",
        "   modified one or more equations in order to solve the model",
        "  Check the LOG file to see the details.", "   results and updated data.", 0, 0, 0.0f,
        0.0f, st);
  // The explanation is printed first and the error set after it, so a caller sees a failed status
  // even though all the output succeeded. If printing itself fails, that error is the one kept.
  if (st.error()) return;
  own_error(run, st, "E-LHS Structurally Singular");
}

// This step only prints. What each pass really does is governed by the flags from
// post_simulation_pass_flags, so a change to one needs the matching change to the other.
void post_simulation_announcement(Run& run, Status& st) {
  if (!run.get<QGSIMM>().POSTSIMMODE) return;
  switch (run.get<QGPROGM>().POSTSIMPASS) {
    case 1:
      KVTO1(run, "\\n [On this pass, do all reads and formulas, starting %t.",
            "from the updated data", 0, st);
      if (!st.error())
        KVTO1(run, "\\n  This finds the post-simulation values of all %t.]\\n", "Coefficients", 0,
              st);
      break;
    case 2:
      KVTO(run, "\\n [On this pass, do all sets, subsets and mappings", st);
      if (!st.error()) KVTO(run, "\\n  defined in the PostSim part of the QOR file.]\\n", st);
      break;
    case 3:
      KVTO1(run, "\\n [On this pass, carry out all actions %t", "(reads, formulas, writes etc)", 0,
            st);
      if (!st.error()) KVTO(run, "\\n  in the PostSim part of the QOR file.]\\n", st);
      break;
    default:
      break;
  }
}

void post_simulation_pass_flags(Run& run) {
  QGPROGM& m = run.mod<QGPROGM>();
  QGMAIN& x = run.mod<QGMAIN>();
  QGLFST& lf = run.mod<QGLFST>();
  const int pass = m.POSTSIMPASS;
  // Pass 1 selects file version 3, the same third AFN entry that the loop below fills in; the
  // other passes go back to version 1.
  lf.RDFSNO = lf.WRFSNO = pass == 1 ? 3 : 1;
  m.GIVENDATA = pass == 1 ? 0 : 1;
  // Writes stay off until pass 3 and displays until pass 2. The saved settings DOWR0 and DODS0
  // bring them back, so what the user asked for survives the passes that switch them off.
  x.ACTIONS.writes = pass == 3 ? x.DOWR0 : 0;
  x.ACTIONS.displays = pass == 1 ? 0 : x.DODS0;
  // Pass 1 reads each old or updated header-array file through the
  // updated copy the simulation left, where there is one; an old file
  // without one and without a version of its own for the pass (a file
  // that is read but not updated) is read as it is.
  if (pass != 1) return;
  RVINC5& t = run.mod<RVINC5>();
  // The loop stops at the smaller of the file count and the table size, so it stays within the
  // file tables.
  for (int i = 1; i <= lf.NUMFL && i <= t.MMNFL; ++i) {
    if (!(t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv")) continue;
    // The copy is this run's output, on the disk under its name or, until
    // the run ends, under a temporary one.
    bool exists = false, opened = false;
    // The order of the tests matters: the disk is asked only about header-array files with a name
    // in entry 2, and a failed inquiry counts as no copy. A copy that is found replaces whatever
    // entry 3 held, while the fallback to entry 1 applies only to an "old" file whose entry 3 is
    // blank.
    int unit = 0;
    if (t.FLFM(i) == 'h' && !t.AFN(i, 2).is_blank() &&
        fl_inquire(run, t.AFN(i, 2).trim(), exists, opened, unit) == 0 && exists)
      t.AFN(i, 3) = t.AFN(i, 2);
    else if (t.FLTYP(i) == "old" && t.AFN(i, 3).is_blank())
      t.AFN(i, 3) = t.AFN(i, 1);
  }
}

void subtotal_checks(Run& run, Status& st) {
  // NSUBTO is the count for the current run. start_subinterval sets it to 0 for an approximate run
  // without subtotals, and these conflicts then do not arise.
  if (run.get<QGSOLM>().NSUBTO <= 0) return;
  const QGRUNF& f = run.get<QGRUNF>();
  if (f.USOEBC) own_error(run, st, "E-Subtotals and reusing old Eq file not compatible");
  if (f.NEWTON || run.get<QGPROGM>().OPTS.useNewton != 0)
    own_error(run, st, "E-Subtotals and Newton's method not compatible");
}

void check_automatic_accuracy(Run& run, Status& st) {
  if (!run.get<QGSOLM>().AUTOACC) return;
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  // The program has none of the low-memory options.
  const bool lowmem[4] = {false, false, false, false};
  // Newton's method can be asked for by the option or by the run file's flag, and either is
  // enough. The same pair is tested in the other steps, so they must agree.
  const bool newton = o.useNewton != 0 || run.get<QGRUNF>().NEWTON;
  QGCAA(run, newton, lowmem, run.get<QGMAIN>().ACTIONS.updates != 0, o.sslLetter, o.supLetter, st);
}

void condensed_variables(Run& run, Status& st) {
  RVINC1& r1 = run.mod<RVINC1>();
  if (!r1.PGDSIM) return;
  QGCVC(run, 'b', r1.NUMVC, CStrs(r1.VCNAM.data()), r1.NCP.data(), r1.VCSTAT.data(), r1.NUMBVC,
        r1.MMNBVC, Strs(r1.BVCNAM.data()), r1.BVCNCP.data(), st);
  if (st.error()) return;
  // The levels step works on the NUMBVC that QGCVC was given, so it comes second and is skipped if
  // that call failed.
  if (run.get<QGPROGM>().OPTS.levelsResults != 0) {
    QGLEVC(run, r1.NUMVC, r1.VCSTAT.data(), r1.NCP.data(), r1.VCLEV.data(), r1.NUMBVC,
           r1.VCLVC1.data(), run.mod<RVINC5>().TLVAL, st);
  }
}

// The result says whether the sets come from this file, not whether reading them worked: true is
// returned on errors too, so the caller must also look at st.
bool sets_from_bcv_file(Run& run, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  const QGPROGM& m = run.get<QGPROGM>();
  if (!f.USOEBC || !(m.PASS == 0 || (m.PASS == 1 && m.SUBINTERVAL == 1))) return false;
  QGSIMM& s = run.mod<QGSIMM>();
  // Pass 0 and pass 1 of the first subinterval can both get here. The flag lets the second call
  // answer true without reading the file again.
  if (s.BCVSETS) return true;
  RVINC5& t = run.mod<RVINC5>();
  RVINC6& sm = run.mod<RVINC6>();
  int nstf = 0, nssf = 0, nssmp = 0;
  QGNTB1(run, f.BCVUN, t.NUMST, t.NUMSS, nstf, nssf, nssmp, st);
  if (st.error()) return true;
  // The tables hold what the file holds.
  if (nstf > t.MMNST) {
    // Each table grows only when the file holds more than it has room for, and INCPAR is then
    // given the new count and the stored limit. The same pattern follows for the subset and
    // mapping tables.
    ALLST(run, 'd', nstf, st);
    if (st.error()) return true;
  }
  INCPAR(run, nstf, t.MMNST, "MMNST", st);
  if (st.error()) return true;
  if (nssf > t.MMNSS) {
    ALLSS(run, 'd', nssf, st);
    if (st.error()) return true;
  }
  INCPAR(run, nssf, t.MMNSS, "MMNSS", st);
  if (st.error()) return true;
  t.NUMSS = std::max(t.NUMSS, nssf);
  if (nssmp > sm.DSSMP) {
    ALLSSM(run, 'd', nssmp, st);
    if (st.error()) return true;
  }
  INCPAR(run, nssmp, sm.DSSMP, "DSSMP", st);
  if (st.error()) return true;
  // The mapping count is kept because coefficient_values_files later passes it on as NSSMPUSED.
  run.mod<QGPASS>().TPSSMP = nssmp;
  const bool echo = run.get<RVINC1>().ECHO1;
  int nel = 0;
  // The read is in two parts because the number of elements is known only after the first. The
  // element table is enlarged between them, before QGRTB2 goes on with the same unit.
  QGRTB1(run, f.BCVUN, nstf, nssmp, echo, nel, st);
  if (st.error()) return true;
  QGSZUB(run, 'e', nstf, t.ELAD.data(), st);
  if (st.error()) return true;
  if (nel > run.get<RVINC3>().MMEL) {
    ALLEL(run, 'd', nel, st);
    if (st.error()) return true;
  }
  QGRTB2(run, f.BCVUN, echo, st);
  if (st.error()) return true;
  // The flag is set only after the whole read succeeds, so a failure part way does not count as
  // sets already read.
  s.BCVSETS = true;
  return true;
}

void reused_equations_file(Run& run, const ModelProgram& model, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  if (!f.USOEBC) return;
  const RVINC1& r1 = run.get<RVINC1>();
  // Every coefficient array.
  if (model.allocate_all != nullptr) {
    model.allocate_all(run, st);
    if (st.error()) return;
  }
  // The Equations file's counts against the model's.
  EquationsFileCounts c;
  // Only the counts are needed here; they are compared before the sparse arrays are sized from the
  // same record.
  RDNEQ(run, f.EQSUN, false, " ", c, st);
  if (st.error()) return;
  // Against the condensed variables, the rows (the components of the
  // condensed equations) and the column pointers (one more than the
  // components of the condensed variables) the model tables give.
  int64_t rows = 0, cols = 0;
  // Both totals are 64-bit, since they add up components over many equations and variables. A
  // model with no equations keeps rows at 0 and skips the size calculation.
  if (r1.NUMEQ > 0) {
    std::vector<int64_t> ncp(static_cast<size_t>(r1.NUMEQ));
    QGOBSZ(run, r1.NUMEQ, r1.EQNIND.data(), r1.NEQSTN, r1.EQSTN.data(), r1.EQPGCH.data(),
           ncp.data(), st);
    if (st.error()) return;
    for (int e = 1; e <= r1.NUMEQ; ++e)
      if (r1.EQSTAT(e) == 'c') rows += ncp[static_cast<size_t>(e - 1)];
  }
  for (int i = 1; i <= r1.NUMVC; ++i)
    if (r1.VCSTAT(i) == 'c') cols += r1.NCP(i);
  // Column pointers need one entry past the last column: condensed variables with 4 and 6
  // components give cols 10, so the file must report 11. One differing count is enough for a
  // mismatch.
  const bool differ = c.nvar != r1.NUMCVC || c.nrow != rows || c.ncptr != cols + 1;
  if (differ) {
    KVTO2(run, "\\n Is count mismatch between some features of the",
          "\\n  Equations file being used and the Auxiliary files.", " ", " ", 0, 0, st);
    if (st.error()) return;
    own_error(run, st, "E-Eq file not compatible with Auxiliary files");
  }
  // The sparse arrays, from the number of nonzeros the file holds.
  const int nz = std::max(1, c.nnonz);
  ALLMNZ(run, 'p', nz, nz, st);
  if (st.error()) return;
  const QGSOLM& sm = run.get<QGSOLM>();
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  TMemInput tm;
  tm.AUTOACC = sm.AUTOACC;
  tm.NSUB = std::max(1, o.subintervals);
  tm.SIM = r1.PGDSIM;
  tm.MA48 = o.useMA48;
  // The sizes are copied after ALLMNZ has run, so the memory report reflects the arrays just
  // allocated and not the earlier limits.
  sparse_sizes(run, tm);
  QGTMEM(run, tm, st);
  if (st.error()) return;
  if (run.get<QGDEBG>().DEBG[95] != 0) {
    float mb = 0.0f;
    KVHMEM(run, "after preliminary allocation of MMNZ,MMNZ1 (USOEBC case)", mb, st);
  }
}

// Changes only the three size fields of tm, so the caller sets the others itself. Sizes below 1
// are raised to 1.
void sparse_sizes(Run& run, TMemInput& tm) {
  const QGMNZ& z = run.get<QGMNZ>();
  tm.MMNZ = std::max(1, z.MMNZ);
  tm.MMNZ1 = std::max(1, z.MMNZ1);
  tm.MMNZ2 = std::max(1, z.MMNZ2);
}

void start_subinterval(Run& run, const ModelProgram& model, Status& st) {
  QGMAIN& x = run.mod<QGMAIN>();
  QGSIMM& s = run.mod<QGSIMM>();
  // With an approximate run wanted, each subinterval starts with it, and the method is switched
  // here. Post-simulation passes solve nothing new and keep the current method.
  if (x.APPROX && !s.POSTSIMMODE) {
    QGPROGM& m = run.mod<QGPROGM>();
    const RunOptions& o = m.OPTS;
    RVINC1& r1 = run.mod<RVINC1>();
    QGSOLM& sm = run.mod<QGSOLM>();
    // Two copies of the method settings go to QGCPPR: kept holds those in force now, while r is
    // the working copy whose values are taken back afterwards.
    KeptMethod kept;
    kept.METHOD = r1.METHOD;
    kept.nmstsl = sm.NMSTSL;
    kept.MSTSL = sm.MSTSL;
    kept.autoacc = sm.AUTOACC;
    ApproxRunOptions ao;
    ao.approxsteps = o.approxRunSteps;
    ao.approxonly = o.skipAccurateRun != 0;
    ao.levels = o.levelsResults != 0;
    ao.oldeqbcv = run.get<QGRUNF>().USOEBC;
    ao.attempt = s.ATTEMPT;
    ComplementarityRun r;
    r.METHOD = r1.METHOD;
    r.nmstsl = sm.NMSTSL;
    r.MSTSL = sm.MSTSL;
    r.loops = m.NSOLUTIONS;
    r.autoacc = sm.AUTOACC;
    // A later attempt takes the closure lists from the component states.
    if (s.ATTEMPT > 1) {
      QGCPEP(run, st);
      if (st.error()) return;
    }
    QGCPPR(run, "approx", ao, kept, r, st);
    if (st.error()) return;
    // The settings are written back only after QGCPPR succeeds. Until then the modules still hold
    // the earlier method, step counts and number of solutions.
    r1.METHOD = r.METHOD;
    sm.NMSTSL = r.nmstsl;
    sm.MSTSL = r.MSTSL;
    sm.AUTOACC = r.autoacc;
    m.NSOLUTIONS = r.loops;
    s.APPROXRUNNING = true;
    // Its progress is kept unless debug option 182 says not; its subtotals
    // are those of the run when they are calculated on it.
    s.APTRACK = run.get<QGDEBG>().DEBG[182] == 0;
    s.APSTEPS = s.APDONE = 0;
    s.APFRAC = s.APNEXT = 0.0f;
    sm.NSUBTO = o.subtotalsOnApprox != 0 ? x.NSUBTOT : 0;
  }
  // This is outside the approximate-run branch, so it runs for every kind of subinterval, provided
  // the model supplies the routine.
  if (run.get<QGMEMWF>().UDCSHM && model.SSDAUC != nullptr) model.SSDAUC(run, st);
}

void simulation_tables(Run& run, const LayoutFigures& lo, Status& st) {
  const QGMAIN& x = run.get<QGMAIN>();
  const RVINC1& r1 = run.get<RVINC1>();
  const RunOptions& o = run.get<QGPROGM>().OPTS;
  // The layout figures are 64-bit while the allocators take int. A figure of zero becomes 1, so
  // each table has at least one element.
  const int rows = static_cast<int>(std::max<int64_t>(1, lo.ROWX));
  const int cols = static_cast<int>(std::max<int64_t>(1, lo.COL));
  // Without equations, a closure or sviGiven there is no linear system to hold, and the tables in
  // the list below get length 1 instead of their full size.
  const bool system = x.AXS.PGFLAG[1] != 0 || x.CLOSURE > 0 || o.sviGiven != 0;
  using Alloc = void (*)(Run&, int, Status&);
  struct Sized {
    Alloc a;
    int n;
  };
  const int newterr = std::max(1, run.get<RVINC5>().NEWTERR_DIM);
  const Sized linear[] = {
      {ALLMCO1, cols}, {ALLMNR, rows}, {ALL_NEWTERR, newterr}, {ALLMNC, cols}, {ALLMLI, cols}};
  for (const Sized& t : linear) {
    t.a(run, system ? t.n : 1, st);
    if (st.error()) return;
  }
  ALLSH(run, 1, st);
  if (st.error()) return;
  // The update table is allocated here only when UDCSHM is off; with it on, start_subinterval
  // calls the model's SSDAUC instead.
  if (r1.PGDSIM && !run.get<QGMEMWF>().UDCSHM) {
    ALLUCM(run, 'd', static_cast<int>(std::max<int64_t>(1, lo.UPD)), st);
    if (st.error()) return;
  }
  for (Alloc a : {ALLSMR, ALLBNC, ALL_SOL1, ALL_LSTSOL, ALL_MSTSOL, ALL_LEVRES, ALLSRW, ALLFGA,
                  ALLMV, ALL_SIM1, ALL_SCAL}) {
    // Only ALLSMR has a real size, the results figure, and only for a simulation. The others in
    // the list are created with length 1.
    const int n = a == ALLSMR && r1.PGDSIM ? static_cast<int>(std::max<int64_t>(1, lo.RES)) : 1;
    a(run, n, st);
    if (st.error()) return;
  }
  const std::string_view method = trimmed(r1.METHOD);
  // Only these two methods get the additional work table, so METHOD must be settled before this
  // step.
  if (r1.PGDSIM && (method == "gragg" || method == "midpt")) {
    ALLCOW(run, 'd', static_cast<int>(std::max<int64_t>(1, lo.BIG)), st);
    if (st.error()) return;
  }
}

SolutionTopRun solution_top_settings(Run& run) {
  const QGRUNF& f = run.get<QGRUNF>();
  const QGSOLM& sm = run.get<QGSOLM>();
  SolutionTopRun r;
  r.slnunit = f.SLNUN;
  r.swkunit = f.SWKUN;
  r.method = run.get<RVINC1>().METHOD;
  r.nmstsl = sm.NMSTSL;
  r.mstsl = sm.MSTSL;
  // The kept values start equal to the current ones. A caller for whom they differ, as after a
  // switch to an approximate run, has to overwrite them in the returned record.
  r.keptmethod = r.method;
  r.keptnmstsl = sm.NMSTSL;
  r.keptmstsl = sm.MSTSL;
  r.keptautoacc = sm.AUTOACC;
  r.nsubint = run.get<QGPROGM>().NSUBINTERVALS;
  r.nsubto = sm.NSUBTO;
  r.mmrlr = f.MMRLR;
  r.mmrlch = f.MMRLCH;
  return r;
}

void post_simulation_pass_start(Run& run, const ModelProgram& model, Status& st) {
  if (!run.get<QGSIMM>().POSTSIMMODE) return;
  const QGPROGM& m = run.get<QGPROGM>();
  // Pass 2 first refills SIMRES from the end solution and only then calls the model's routine,
  // which is skipped if the refill fails. Pass 1 has no work here.
  if (m.POSTSIMPASS == 2 && run.get<RVINC1>().PGDSIM) {
    RVINC5& r5 = run.mod<RVINC5>();
    SIMRES0& sr = run.mod<SIMRES0>();
    QGETSP(run, r5.ENDSOL.data(), r5.MBNCOL, sr.SIMRES.data(), sr.DSMRES, st);
    if (st.error()) return;
    if (model.SSVFTS != nullptr) model.SSVFTS(run, st);
  } else if (m.POSTSIMPASS == 3) {
    SolutionTopRun r = solution_top_settings(run);
    QGSSIM(run, "juststss", false, m.OPTS.sslLetter, r.keptautoacc, r, st);
  }
}

void newton_pass(Run& run, Status& st) {
  QGMAIN& x = run.mod<QGMAIN>();
  if (x.AXS.PGFLAG[1] == 0) return;
  QGPROGM& m = run.mod<QGPROGM>();
  QGSIMM& s = run.mod<QGSIMM>();
  const QGSOLM& sm = run.get<QGSOLM>();
  const RVINC1& r1 = run.get<RVINC1>();
  NewtonPass p;
  p.extrap = s.EXTRAP;
  p.equations = true;
  // On an allocation pass QGNEWT is told that the call is preliminary, and its pass count does not
  // lengthen the solution.
  p.prelim = m.ALLOCATION != 0;
  p.simulates = r1.PGDSIM;
  p.pass = m.PASS;
  p.solution = m.SOLUTION;
  p.nsolutions = m.NSOLUTIONS;
  NewtonSettings ns;
  ns.answer = sm.NWSHK;
  ns.perstep = sm.NWSTEPS;
  ns.extra = sm.NWEXTRA;
  // QGNEWT starts from the count solution_passes gave. The larger count is kept at the end: from
  // 4, a result of 6 gives 6, but a result of 3 leaves 4.
  s.NPASSES = m.LASTPASS;
  const bool newton = m.OPTS.useNewton != 0 || run.get<QGRUNF>().NEWTON;
  QGNEWT(run, p, newton, r1.METHOD, ns, s.NEWTPOSSIBLE, s.NEWTANSWER, s.NEWTCORR, s.NPASSES, st);
  if (st.error()) return;
  // The corrections lengthen the solution by their passes.
  if (!p.prelim) m.LASTPASS = std::max(m.LASTPASS, s.NPASSES);
}

void subtotal_transfer(Run& run, Status& st) {
  const QGSOLM& sm = run.get<QGSOLM>();
  const QGPROGM& m = run.get<QGPROGM>();
  const QGSIMM& s = run.get<QGSIMM>();
  // The transfer waits for the solution that ends the sequence: the second one when there is a
  // single multi-step solution, or the extrapolation when there are several. That there are
  // subtotals and that the PN file is open are tested as well.
  const bool second_of_one_step = m.SOLUTION == 2 && sm.NMSTSL == 1;
  QGRFLG& fl = run.mod<QGRFLG>();
  if (!(second_of_one_step || s.EXTRAP) || sm.NSUBTO <= 0 || !fl[RunFile::PnOpen]) return;
  const QGRUNF& f = run.get<QGRUNF>();
  RVINC5& r5 = run.mod<RVINC5>();
  SubtotalFiles files;
  files.enunit = f.ENSUN;
  files.pnunit = f.PNSUN;
  files.enopen = fl[RunFile::EnOpen];
  files.pnopen = fl[RunFile::PnOpen];
  QGCEPS(run, r5.MBNCOL, r5.PNDSOL.data(), files, r5.QBCOL, sm.NSUBTO, sm.AUTOACC, false,
         m.SUBINTERVAL, st);
}

// What every write of a coefficient-values file is given of the run.
static CoefficientValuesCall values_call(Run& run) {
  const QGRUNF& f = run.get<QGRUNF>();
  const QGPROGM& m = run.get<QGPROGM>();
  // Only the fields common to all writes are set. coefficient_values_files adds INITIALPASS and
  // CVLWANTED itself, while temporary_udc_file leaves those two at their defaults.
  CoefficientValuesCall cv;
  cv.CALLER = m.CALLER;
  cv.UDCUN = f.UDCUN;
  cv.UDCNAME = f.UDCFILE;
  cv.AVCUN = f.AVCUN;
  cv.SOLUTION = m.SOLUTION;
  cv.NUCS = run.get<QGMAIN>().NUCS;
  cv.ECHO1 = run.get<RVINC1>().ECHO1;
  cv.SYSCOEFFS = f.SYSCOEF;
  return cv;
}

void coefficient_values_files(Run& run, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  const QGPROGM& m = run.get<QGPROGM>();
  const PSIMMOD1& p = run.get<PSIMMOD1>();
  const bool postsim = run.get<QGSIMM>().POSTSIMMODE;
  const int pass = postsim ? m.POSTSIMPASS : 0;
  // Outside post-simulation, values are written once, on the first pass of the first subinterval.
  // Post-simulation pass 2 writes nothing.
  const bool initial = !postsim && m.SUBINTERVAL == 1 && m.FIRSTPASS != 0;
  if (!(f.CVLWANTED || f.SLCWANTED || f.UDCWANTED) || !(initial || pass == 1 || pass == 3)) return;
  QGCVLM& cvl = run.mod<QGCVLM>();
  cvl.DOPOSTSIM1 = p.DOPOSTSIMPASS1 != 0;
  cvl.DOPOSTSIM3 = p.DOPOSTSIMPASS3 != 0;
  cvl.NSSMPUSED = run.get<QGPASS>().TPSSMP;
  CoefficientValuesCall cv = values_call(run);
  cv.INITIALPASS = initial;
  cv.CVLWANTED = f.CVLWANTED;
  // The kind: the SLC (or CVL) file, on the post-simulation passes the UDC
  // file when no SLC file is wanted; its groups from the kind and the
  // post-simulation passes to come.
  CvlFile kind = pass != 0 && !f.SLCWANTED ? CvlFile::Udc : CvlFile::Slc;
  // Each turn writes one file, and the kind moves only from SLC to UDC to AVC, so the loop ends
  // after at most three turns. The initial pass leaves after one.
  for (;;) {
    CvlGroups g = CvlGroups::All;
    // The SLC file is spread over the run. With all three post-simulation passes to come, the
    // initial pass writes all but the sets, pass 1 writes no group and pass 3 adds the sets. With
    // no pass 1 to come, everything goes out at once.
    if (kind == CvlFile::Slc) {
      if (p.DOPOSTSIMPASS1 == 0)
        g = CvlGroups::All;
      else if (pass == 1)
        g = p.DOPOSTSIMPASS3 != 0 ? CvlGroups::None : CvlGroups::JustSets;
      else if (pass == 3)
        g = CvlGroups::JustSets;
      else
        g = CvlGroups::NotSets;
    } else if (pass == 3) {
      g = CvlGroups::JustSets;
    } else {
      // This serves the UDC and AVC files on pass 1: the sets are held back if pass 2 is to come.
      g = p.DOPOSTSIMPASS2 != 0 ? CvlGroups::NotSets : CvlGroups::All;
    }
    QGWACV(run, g, kind, cv, st);
    if (st.error() || pass == 0) return;
    // On the post-simulation passes the UDC file follows the SLC file, and
    // the AVC file the UDC file.
    if (kind == CvlFile::Slc && f.SLCWANTED && f.UDCWANTED)
      kind = CvlFile::Udc;
    else if (kind == CvlFile::Udc && f.AVCWANTED)
      kind = CvlFile::Avc;
    else
      return;
  }
}

void average_values_file(Run& run, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  if (!f.AVCWANTED || !run.get<QGSIMM>().POSTSIMMODE) return;
  // The averages are written once, on the last pass that supplies values: pass 3, or pass 1 when
  // no pass 3 follows.
  const int pass = run.get<QGPROGM>().POSTSIMPASS;
  if (pass == 3 || (pass == 1 && run.get<PSIMMOD1>().DOPOSTSIMPASS3 == 0))
    QGWAVC(run, f.UDCFILE, f.AVCUN, f.SLCFILE, run.get<RVINC1>().NUMCS, st);
}

void temporary_udc_file(Run& run, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  // There is no test of the pass here, so each call with a UDC file wanted writes the temporary
  // file again; when to do so is up to the caller.
  if (!f.UDCWANTED) return;
  QGWACV(run, CvlGroups::All, CvlFile::UdcTemporary, values_call(run), st);
}

void check_solution_shocks(Run& run, Status& st) {
  const QGSIMM& s = run.get<QGSIMM>();
  const QGPROGM& m = run.get<QGPROGM>();
  // Only the multi-step solutions are checked. The extrapolation, a solution numbered above NMSTSL
  // and the post-simulation passes are left out.
  if (!run.get<RVINC1>().PGDSIM || s.EXTRAP || s.POSTSIMMODE ||
      m.SOLUTION > run.get<QGSOLM>().NMSTSL)
    return;
  const QGMAIN& x = run.get<QGMAIN>();
  // The combined flag is true only for the accurate run that goes with an approximate one, not for
  // the approximate run itself.
  QGCSHS(run, "endmstsl", run.get<QGRUNF>().SWKUN, m.SOLUTION, m.SUBINTERVAL, false,
         x.APPROX && !s.APPROXRUNNING, x.SUBSTART, x.SUBLEN, st);
}

void accuracy_too_low(Run& run, Status& st) {
  const QGSIMM& s = run.get<QGSIMM>();
  if (!s.TOOLOW) return;
  const QGPROGM& m = run.get<QGPROGM>();
  const QGSOLM& sm = run.get<QGSOLM>();
  // QGFACE works on a local copy, so whatever it does to the flag does not change the one in
  // QGSIMM.
  bool toolow = s.TOOLOW;
  int vface = -1, dface = -1;
  // The stop is about the accuracy of the results: every file of the run
  // is complete and takes its name.
  if (!st.error()) fl_set_outputs_complete(run, true);
  QGFACE(run, "veryend", 'b', sm.NMSTSL, sm.AUTOACC, m.SUBINTERVAL, m.NSUBINTERVALS,
         AccuracyCounts{}, toolow, vface, dface, st);
}

void shock_check_report(Run& run, Status& st) {
  const QGSHCK& rec = run.get<QGSHCK>();
  if (!rec.problem) return;
  KVTO(run, " ", st);
  // The lines are a fixed-size record, so blank ones are skipped. Each is passed as an argument to
  // "%t" rather than as the format, so a percent sign in it is not taken for a code.
  for (const FixedStr<80>& l : rec.lines) {
    if (st.error()) return;
    if (!l.trim().empty()) KVTO1(run, "%t", l.trim(), 0, st);
  }
  if (st.error()) return;
  KVTOG(run, 't', 0, " [Size of error is %r.]", "\\x", "\\x", " ", " ", " ", 0, 0, rec.errsize,
        0.0f, st);
  if (st.error()) return;
  // The record describes just the first error, so the total is added only when there were more.
  if (rec.count > 1) {
    KVTO1(run, "There were a total of %i such errors during the run.", " ", rec.count, st);
    if (!st.error()) KVTO(run, "The information above relates to the first of these.", st);
    if (st.error()) return;
  }
  KVTO1(run, "%t above probably indicates a bug in this program.", "Sorry, the", 0, st);
  if (st.error()) return;
  // A recorded problem ends the run in error even when the whole report printed without trouble.
  st.set("E-Shock/Solution check problem");
}

}  // namespace kv
