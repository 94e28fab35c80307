// The run files: units reserved in their order, the settings and names the
// Command file decides, and the files of a data-only run (Display, RDT,
// assert-fail) with the branches of a model that simulates.
#include <string>

#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/run_options.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "modelfiles/data_file_work.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modules/command_store.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/run_file_flags.hpp"
#include "startup/close_position.hpp"
#include "startup/command_line.hpp"
#include "startup/open_direct.hpp"
#include "startup/open_sequential.hpp"
#include "startup/suffix_table.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

std::string RunFileWork::solution_root(const QGRUNF& f) const {
  const int L = QBSLL(f.SLNFILE) - LSLNSUF;
  return L > 0 ? std::string(f.SLNFILE.text().sub(1, L).sv()) : std::string();
}

void create_scratch_file(Run& run, int unit, std::string_view preferred, Text suffix,
                         const FlOpenSpec& how, MutText name, int& opened, Status& st) {
  opened = 0;
  FlOpenSpec create = how;
  create.status = FlStatus::New;
  create.scratch = true;
  // Another run, or a file of the user's, may hold a name: then the next.
  // A name that cannot be made for another reason (a folder the run may
  // not write, say) sends the file to the temporary folder.
  int ios = 0;
  std::string last;
  auto made = [&](std::string_view n) {
    last = n;
    ios = fl_open(run, unit, n, create);
    if (ios != 0) return false;
    fl_set_scratch(run, unit);
    name.assign(Text(n));
    opened = 1;
    return true;
  };
  const std::string_view first = trimmed(Text(preferred));
  if (!first.empty() && made(first)) return;
  if (first.empty() || ios == kIosExists) {
    FixedStr<512> temp;
    for (int tries = 0; tries < 100; ++tries) {
      KVTMPN(run, suffix, temp, st);
      if (st.error()) return;
      if (made(trimmed(temp.text()))) return;
      if (ios != kIosExists) break;
    }
  }
  for (int n = 1; n <= 100; ++n) {
    if (made(temp_folder_name(suffix, n))) return;
    if (ios != kIosExists) break;
  }
  KVTO1(run, "\\n **UNABLE TO OPEN NEW FILE \\b'%t'.", Text(last), 0, st);
  if (!st.error()) KVTIOS(run, ios);
}

void create_scratch_file(Run& run, int unit, std::string_view preferred, Text suffix, FlForm form,
                         MutText name, int& opened, Status& st) {
  FlOpenSpec how;
  how.form = form;
  create_scratch_file(run, unit, preferred, suffix, how, name, opened, st);
}

bool statement_file_name(Run& run, const RunFileWork& w, Text key, int word, FixedStr<512>& name,
                         Status& st) {
  std::string value;
  int found = 0, iv = 0;
  float rv = 0.0f;
  CMPSC(run, key, 'c', word, found, value, iv, rv, run.mod<KVCM>(), st);
  if (st.error() || !found) return false;
  name = Text(trimmed(Text(value)));
  KVREPS(run, "cmf", w.rootknown, w.CMROOT, name, st);
  return !st.error();
}

bool typed_yes(Run& run, Status& st) {
  FixedStr<1> a;
  ANSCK(run, a, " yn", st);
  return !st.error() && lower_ascii(a[1]) == 'y';
}

namespace {

// Opens root + suffix as a new file of the given kind on unit.
bool open_new(Run& run, int unit, const std::string& name, Text kind, Status& st) {
  int opened = 0;
  OPFLPN(run, unit, Text(name), "new", kind, opened, st);
  return opened != 0;
}

// A work file of the simulation: a scratch file under root + suffix, or
// under a name of its own when that one is taken; name gets the name used.
bool open_work(Run& run, int unit, const std::string& root, const std::string& suffix,
               FixedStr<512>& name, Status& st,
               const FlOpenSpec& how = FlOpenSpec{FlStatus::New, FlForm::Unformatted}) {
  int opened = 0;
  create_scratch_file(run, unit, root.empty() ? root : root + suffix, Text(suffix), how, name,
                      opened, st);
  return opened != 0;
}

}  // namespace

namespace {

// The installation parameters, the run units (all of them, whether their
// files are opened or not) and the suffixes.
bool units_and_suffixes(Run& run, RunFileWork& w, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  run.mod<QGLFST>().NIOU = 0;
  KVREC(run, w.recovery, st);
  if (st.error()) return false;
  KVCMDF(run, w.cmf, st);
  if (st.error()) return false;
  KVBNF1(run, "mmrli", f.MMRLI, st);
  if (!st.error()) KVBNF1(run, "mmrlr", f.MMRLR, st);
  if (!st.error()) KVBNF1(run, "mmrlch", f.MMRLCH, st);
  if (!st.error()) KVBNF1(run, "mmrdr", f.MMRDR, st);
  if (st.error()) return false;

  struct UnitRow {
    const char* desc;
    int* unit;
  };
  const UnitRow units[] = {
      {"EQSUN", &f.EQSUN},   {"DSPUN", &f.DSPUN},   {"BCVUN", &f.BCVUN},   {"CWKUN", &f.CWKUN},
      {"SWKUN", &f.SWKUN},   {"PWKUN", &f.PWKUN},   {"SLNUN", &f.SLNUN},   {"DWKUN", &f.DWKUN},
      {"IWKUN", &f.IWKUN},   {"SLXUN", &f.SLXUN},   {"EWKUN", &f.EWKUN},   {"UWUN", &f.UWUN},
      {"ENVUN", &f.ENVUN},   {"SHUN", &f.SHUN},     {"UXUN1", &f.UXUN[0]}, {"UXUN2", &f.UXUN[1]},
      {"UXUN3", &f.UXUN[2]}, {"UXUN4", &f.UXUN[3]}, {"RDTUN", &f.RDTUN},   {"E2KUN", &f.E2KUN},
      {"PNSUN", &f.PNSUN},   {"ENSUN", &f.ENSUN},   {"SBTUN", &f.SBTUN},
  };
  for (const UnitRow& u : units) {
    KVUNI2(run, "new", *u.unit, u.desc, st);
    if (st.error()) return false;
  }

  struct SufRow {
    const char* code;
    FixedStr<20>* suf;
    int* len;
  };
  const SufRow sufs[] = {
      {"eq", &w.EQSUF, &w.LEQSUF},    {"smd", &w.SMDSUF, &w.LSMDSUF},
      {"stp", &w.STPSUF, &w.LSTPSUF}, {"bcv", &w.BCVSUF, &w.LBCVSUF},
      {"sln", &w.SLNSUF, &w.LSLNSUF}, {"xac", &w.XACSUF, &w.LXACSUF},
      {"cwk", &w.CWKSUF, &w.LCWKSUF}, {"ewk", &w.EWKSUF, &w.LEWKSUF},
      {"uwk", &w.UWKSUF, &w.LUWKSUF}, {"swk", &w.SWKSUF, &w.LSWKSUF},
      {"pwk", &w.PWKSUF, &w.LPWKSUF}, {"dwk", &w.DWKSUF, &w.LDWKSUF},
      {"iwk", &w.IWKSUF, &w.LIWKSUF},
  };
  for (const SufRow& r : sufs) {
    KVSUF(run, r.code, *r.suf, *r.len, st);
    if (st.error()) return false;
  }
  return true;
}

// The file names and the solution settings before the Command file is read.
void clear_settings(Run& run) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGSOLM& s = run.mod<QGSOLM>();
  f.EQFILE.blank();
  f.DSPFILE.blank();
  f.SLNFILE.blank();
  f.LEQ = f.LDSP = f.LSLN = 1;
  f.USOEBC = false;
  s.NMSTSL = 1;
  s.EXTRAP = false;
  run.mod<RVINC1>().METHOD.blank();
  s.AUTOACC = false;
  s.ACCFIG = 4;
  s.ACCPCT = 80.0f;
  s.ACCCRT = 'd';
  s.MINSUB = 1.0e-6f;
  s.MINFAIL = 's';
  s.RTESTU = 'b';
  s.RTESTI = 'y';
  s.SCALEEQ = false;
}

// The settings and files the Command file names: the solution method, the
// range tests, the Equations, BCV, Solution, coefficient-value,
// extrapolation and work files, and the Display file.
bool named_files(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr, Status& st) {
  if (m.PGDSIM) {
    solution_method_statements(run, w.cmf, tr, st);
    if (st.error()) return false;
  }
  range_test_initial_statement(run, tr, st);
  if (st.error()) return false;
  if (m.HASEQ) {
    equations_and_bcv_files(run, m, w, idline, tr, st);
    if (st.error()) return false;
  }
  if (m.PGDSIM) {
    solution_file(run, w, idline, tr, st);
    if (st.error()) return false;
  }
  coefficient_value_files(run, m, w, idline, tr, st);
  if (st.error()) return false;
  if (m.PGDSIM) {
    extrapolation_and_work_files(run, w, tr, st);
    if (st.error()) return false;
  }
  if (!run.get<QGRUNF>().USOEBC && m.HASDISP) {
    display_file(run, m, w, idline, tr, st);
    if (st.error()) return false;
    ++run.mod<QGLFST>().NIOU;
  }
  return true;
}

// The assert-fail file: named as the RDT file would be (the Solution root,
// whatever name the scratch file took).
bool assert_fail_file(Run& run, const RunFileModel& m, const std::string& root, Trace& tr,
                      Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGBAS1& qb = run.mod<QGBAS1>();
  KVUNI2(run, "new", qb.ASSERTFAILUNIT, "ASFLUN", st);
  if (st.error()) return false;
  FixedStr<512> name = m.PGDSIM ? FixedStr<512>(Text(root + ".rdt")) : f.RDTFILE;
  KVOMSF(run, name, ".rdt", st);
  if (st.error()) return false;
  int L = QBSLL(name);
  if (L + 16 > 512) L = 496;
  qb.ASSERTFAILFILENAME = Text(std::string(name.text().sub(1, L).sv()) + "-assert-fail.har");
  if (!open_new(run, qb.ASSERTFAILUNIT, std::string(qb.ASSERTFAILFILENAME.trim()), "header", st)) {
    if (st.error()) return false;
    tr.fail("E-Unable to open Assert Fail file");
    return false;
  }
  qb.ASSERTFAILOPEN = true;
  return true;
}

// The RDT file, the assert-fail file and the DWK, IWK, EWK and E2K work
// files, with the echo of opened files off.
bool scratch_files(Run& run, const RunFileModel& m, const RunFileWork& w, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  QGSOLM& s = run.mod<QGSOLM>();
  auto failed = [&](Text status) {
    if (!st.error()) tr.fail(status);
    return false;
  };
  KVSEFO(run, false, st);
  if (st.error()) return false;
  const std::string root = w.solution_root(f);
  remove_stale_scratch(run, {w.cmf && w.rootknown ? std::string(w.CMROOT.trim()) : std::string(),
                             m.PGDSIM ? root : std::string()});
  int opened = 0;
  // The RDT file: a scratch file, under the Solution root when there is one.
  create_scratch_file(run, f.RDTUN, m.PGDSIM ? root + ".rdt" : std::string(), ".rdt",
                      FlForm::Unformatted, f.RDTFILE, opened, st);
  if (st.error()) return false;
  if (!opened) return failed("E-Unable to open RDT file");
  f.RDTOPEN = true;
  if (m.HASASSRT && !assert_fail_file(run, m, root, tr, st)) return false;
  const std::string method(trimmed(run.get<RVINC1>().METHOD));
  if (method == "gragg" || method == "midpt") {
    FlOpenSpec how{FlStatus::New, FlForm::Unformatted, FlAccess::Direct};
    how.recl = 4 * f.MMRDR;
    const bool made =
        open_work(run, f.DWKUN, root, w.DWKSUF.text().sub(1, w.LDWKSUF).str(), f.DWKFILE, st, how);
    if (st.error()) return false;
    if (!made) return failed("E-Unable to open DWK file");
    fl[RunFile::DwkOpen] = true;
  }
  // The IWK file serves the simulation routines only: without a Solution
  // file it has no name and is not made.
  if (m.PGDSIM && (s.NSUBINT >= 2 || s.AUTOACC || m.REPNEWTON)) {
    if (!open_work(run, f.IWKUN, root, w.IWKSUF.text().sub(1, w.LIWKSUF).str(), f.IWKFILE, st))
      return failed("E-Unable to open IWK file");
    fl[RunFile::IwkOpen] = true;
  }
  if (m.HASEQ && ((run.get<QGDEBG>().DEBG[74] == 0 && s.AUTOACC) || m.EWKREQ)) {
    const std::string planned(f.EWKFILE.trim());
    const std::string ewkroot =
        planned.substr(0, planned.size() - std::min<size_t>(planned.size(), w.LEWKSUF));
    if (!open_work(run, f.EWKUN, ewkroot, w.EWKSUF.text().sub(1, w.LEWKSUF).str(), f.EWKFILE, st)) {
      if (st.error()) return false;
      tr.internal("E-EWK file not opened");
      return false;
    }
    fl[RunFile::EwkOpen] = true;
  }
  if (m.HASEQ && m.E2KREQ) {
    const std::string cmroot = w.cmf && w.rootknown ? std::string(w.CMROOT.trim()) + ".e2k" : "";
    create_scratch_file(run, f.E2KUN, cmroot, ".e2k", FlForm::Unformatted, f.E2KFILE, opened, st);
    if (st.error()) return false;
    if (!opened) {
      tr.internal("E-E2K file not opened");
      return false;
    }
    fl[RunFile::E2kOpen] = true;
  }
  KVSEFO(run, true, st);
  return !st.error();
}

// What the settings must agree with, and the PN, EN and AAL files.
bool run_checks(Run& run, const RunFileModel& m, const std::string& root, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  QGSOLM& s = run.mod<QGSOLM>();
  auto failed = [&](Text status) {
    if (!st.error()) tr.fail(status);
    return false;
  };
  const std::string method(trimmed(run.get<RVINC1>().METHOD));
  if (s.NMSTSL == 1 && method == "path") s.NSUBINT = 1;
  if (f.USOEBC && m.WRSVI) {
    KVTO1(run, "\\n \\%\\% Writing SVI file is not allowed when %s.",
          "using existing Equations/BCV files", 0, st);
    return failed("E-WRSVI,USOEBC incompatible");
  }
  if (s.NSUBTO > 0) {
    if (s.NSUBINT > 1 || s.AUTOACC) {
      FixedStr<512> used;
      if (!open_work(run, f.PNSUN, root, ".pn0", used, st))
        return failed("E-Unable to open PN work file");
      fl[RunFile::PnOpen] = true;
    }
    FixedStr<512> used;
    if (!open_work(run, f.ENSUN, root, ".en0", used, st))
      return failed("E-Unable to open EN work file");
    fl[RunFile::EnOpen] = true;
  }
  if (s.AUTOACC && m.PGDSIM) {
    int u = 0;
    KVUNI2(run, "new", u, "AA1UN", st);
    if (st.error()) return false;
    f.AALFILE = Text(root + ".aal");
    if (!open_new(run, u, std::string(f.AALFILE.trim()), "formatted", st))
      return failed("E-Could not open AAL file");
    // Made empty for the accuracy routines to add to: a run that ends with
    // an error before they do removes it.
    fl_mark_opening(run, u);
    CLSEQ(run, u, "keep", st);
    if (st.error()) return false;
    KVUNIT(run, "end", u, st);
    if (st.error()) return false;
    f.AALMADE = true;
  }
  if (m.NOACCRUN && !(method == "euler" && s.NMSTSL == 1 && s.NSUBINT <= 1 && !s.AUTOACC)) {
    KVTOG(run, 't', 0, "\\n \"complementarity do_acc_run = no ;\" is only allowed\\n%t",
          "\\n  subinterval without automatic accuracy. Since this\\n%t",
          "\\n [See section 16.5.6 of KVD-3.]\\n",
          "  if are doing single multi-step Euler solve over one",
          "  not the case here, will not continue.", " ", 0, 0, 0.0f, 0.0f, st);
    return failed("E-Problem setting up not to do accurate run");
  }
  return true;
}

// Memory sharing.
bool memory_sharing(Run& run, Text caller, const RunFileModel& m, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGMEMWF& mw = run.mod<QGMEMWF>();
  auto failed = [&](Text status) {
    if (!st.error()) tr.fail(status);
    return false;
  };
  if (!f.SAVEEQ && !m.PGDSIM && (mw.CSSHM || mw.NZSHM)) {
    KVTO1(run, "\\n [Memory sharing not relevant since not doing %t.]",
          "simulation or saving Equations file", 0, st);
    if (st.error()) return false;
    mw.CSSHM = mw.NZSHM = false;
  }
  if (mw.NZSHM && m.PGDSIM && f.SAVEEQ) {
    KVTO2(run, "\\n \\%\\% When sharing memory, cannot save an %t",
          "\\n  and do a simulation on the same run. \\n %t.", "Equations file",
          "Please choose one or the other", 0, 0, st);
    return failed("E-Sharing memory. Do sim or save Eq file (not both)");
  }
  if ((mw.CSSHM || mw.NZSHM) && f.USOEBC) {
    KVTO1(run, "\\n \\%\\% Cannot share memory when use %t.", "existing Eq and BCV files", 0, st);
    return failed("E-Sharing memory not compatible with old EQ,BCV files");
  }
  mw.UDCSHM = mw.USEFGAWK = mw.USEMVWK = mw.USESOL1WK = mw.USEMSTSOLWK = mw.USESIMWK = mw.NZSHM;
  mw.VCSHM = eq_fixed(caller, "qg") && mw.NZSHM;
  return true;
}

// The work files of a simulation and the current-step subtotals file.
void simulation_work_files(Run& run, const RunFileModel& m, const std::string& root, Trace& tr,
                           Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGSOLM& s = run.mod<QGSOLM>();
  QGMEMWF& mw = run.mod<QGMEMWF>();
  struct WorkRow {
    bool* use;
    bool* open;
    int* unit;
    const char* desc;
    const char* suffix;
    bool off;  // use forced off
    const char* failure;
  };
  const bool fewsub = s.NSUBINT <= 1 && !s.AUTOACC;
  const WorkRow work[] = {
      {&mw.USEFGAWK, &mw.FGAWKOPEN, &mw.FGAWKUN, "FGAWUN", ".fak", !m.PGDSIM || fewsub,
       "E-Unable to open FGA work file"},
      {&mw.USEMVWK, &mw.MVWKOPEN, &mw.MVWKUN, "MVWKUN", ".mvk", !m.PGDSIM || fewsub,
       "E-Unable to open MV work file"},
      {&mw.USESOL1WK, &mw.SOL1WKOPEN, &mw.SOL1WKUN, "SL1WKU", ".s1k", !m.PGDSIM,
       "E-Unable to open SOL1 work file"},
      {&mw.USEMSTSOLWK, &mw.MSTSOLWKOPEN, &mw.MSTSOLWKUN, "MSTSLK", ".msk", !m.PGDSIM,
       "E-Unable to open MSTSOL work file"},
      {&mw.USESIMWK, &mw.SIMWKOPEN, &mw.SIMWKUN, "SIMWK", ".smk", !m.PGDSIM,
       "E-Unable to open Simulation work file"},
  };
  for (const WorkRow& k : work) {
    if (k.off) *k.use = false;
    if (k.unit == &mw.SIMWKUN) mw.CNDWKFIL = m.PGDSIM ? Text(root + ".cdk") : Text(" ");
    *k.open = false;
    if (!*k.use) continue;
    KVUNI2(run, "new", *k.unit, k.desc, st);
    if (st.error()) return;
    FixedStr<512> used;
    if (!open_work(run, *k.unit, root, k.suffix, used, st)) {
      if (st.error()) return;
      return tr.fail(k.failure);
    }
    *k.open = true;
  }

  f.CSTSOPEN = false;
  f.CSTSUN = 0;
  if (m.CSTSREQ && m.PGDSIM) {
    KVUNI2(run, "new", f.CSTSUN, "CSTSUN", st);
    if (st.error()) return;
    FixedStr<512> used;
    if (!open_work(run, f.CSTSUN, root, ".css", used, st)) {
      if (st.error()) return;
      return tr.fail("E-Unable to open Current Step Subtotals work file");
    }
    f.CSTSOPEN = true;
  }
}

}  // namespace

void QGONDF(Run& run, Text caller, RunFileModel& m, Text idline, Status& st) {
  Trace tr(run, "QGONDF", st);
  RunFileWork w;
  if (!units_and_suffixes(run, w, st)) return;
  if (w.cmf) command_file_root(run, w.CMROOT, w.rootknown);
  clear_settings(run);
  // The names under which the original data files will be read: no file
  // created below may take one of them.
  planned_input_names(run, w.inputs, st);
  if (st.error()) return;
  if (!named_files(run, m, w, idline, tr, st)) return;
  if (!scratch_files(run, m, w, tr, st)) return;
  const std::string root = w.solution_root(run.get<QGRUNF>());
  if (!run_checks(run, m, root, tr, st) || !memory_sharing(run, caller, m, tr, st)) return;
  simulation_work_files(run, m, root, tr, st);
}

}  // namespace kv
