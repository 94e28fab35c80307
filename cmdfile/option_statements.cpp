// The option statements of a Command file.
#include "cmdfile/option_statements.hpp"

#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "cmdfile/statement_group.hpp"
#include "cmdfile/statement_words.hpp"
#include "cmdfile/text_scan.hpp"
#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/memory_sharing.hpp"
#include "startup/command_line.hpp"
#include "startup/duplicate_policy.hpp"
#include "startup/open_sequential.hpp"
#include "startup/temp_log.hpp"

namespace kv {

namespace {

// Status text shared by several refusals. It does not say what was wrong, so the places that use
// it first write the particular reason to the output.
constexpr const char* kNonRecovery = "E-Unexpected input in non-recovery mode";

// "<cmf>" in a file name replaced by the Command file's root (start-up's
// KVREPS, on a field of the names' declared length); refused when the
// Command file has no root (its name does not end with ".cmf").
void replace_cmf(Run& run, bool hasroot, Text root, std::string& name, Status& st) {
  // KVREPS works on a fixed field, so the name is copied into 512 characters and trimmed on the
  // way back. After an error name keeps the text it came with.
  FixedStr<512> field;
  field = Text(name);
  KVREPS(run, "cmf", hasroot, root, field, st);
  if (st.error()) return;
  name = std::string(field.trim());
}

// A yes/no statement: its key, the option it sets, whether the option holds
// the opposite of the statement's answer (a "no" sets it), and the texts
// reported for the answers yes and no.
struct YesNo {
  const char* key;
  // A pointer to member, so that one constant table can name fields of whichever RunOptions object
  // is passed to yes_no.
  int RunOptions::*flag;
  bool inverted;
  const char* yes;
  const char* no;
};
constexpr bool kInverted = true;

// The statements' shared state, with the yes/no statements of a table.
struct Apply : StatementGroup {
  // The yes/no statements of a table, in its order.
  bool yes_no(RunOptions& o, std::span<const YesNo> table) {
    // The first statement that fails ends the loop. Options of earlier rows have been set by then,
    // and those of later rows are untouched.
    for (const YesNo& e : table) {
      int& flag = o.*e.flag;
      if (!e.inverted) {
        if (!yn(e.key, flag, e.yes, e.no)) return false;
        continue;
      }
      // The option is turned into the statement's sense, offered to yn, and turned back. With
      // noSimulation = 0, t starts as 1; "simulation = no ;" makes it 0, and the flag becomes 1.
      // After a failure the flag is not written.
      int t = flag ? 0 : 1;
      if (!yn(e.key, t, e.yes, e.no)) return false;
      flag = t ? 0 : 1;
    }
    return true;
  }
};

// The files the Command file names in its "file" statements are read only
// after the LOG file has opened: a LOG file that would replace one of them
// (under its name or a link) is refused now, naming both. False after that
// report.
bool log_spares_named_files(Apply& a, const std::string& root, const std::string& name) {
  // False has two meanings here: a failure of the output, which leaves the status in error, or a
  // conflict that was reported, which leaves the status good. The caller tells them apart with
  // ok().
  Run& run = a.run;
  for (int k = 1; k <= a.cm.NCM; ++k) {
    std::string w1, w4;
    int next = 0;
    // A status of its own for each statement: one that has too few words, or a name that cannot be
    // completed, is passed over here without stopping the run.
    Status ws;
    // Word positions count from 0 in this call. In "file LOGICAL = name ;" word 0 is "file", word
    // 1 the logical name, word 2 the equals sign and word 3 the file name.
    CMGNWC(run, w1, k, 1, next, 0, a.cm, ws);
    if (ws.error() || !eq_fixed_nocase(Text(trimmed(Text(w1))), "file")) continue;
    CMGNWC(run, w4, k, 1, next, 3, a.cm, ws);
    if (ws.error()) continue;
    std::string logical;
    CMGNWC(run, logical, k, 1, next, 1, a.cm, ws);
    if (ws.error()) continue;
    std::string file(trimmed(Text(w4)));
    // The same replacement as for the log name, so that a name written with "<cmf>" is compared as
    // the file it stands for.
    replace_cmf(run, !root.empty(), Text(root), file, ws);
    if (ws.error() || file.empty() || !fl_same_file(run, name, file)) continue;
    // A new data file of the model's is one the run writes too.
    const auto writes = run.get<QGOPCFH>().writes;
    const bool output = writes != nullptr && writes(run, trimmed(Text(logical)));
    KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
          output ? " it would replace \\b'%s',\\b which this run also writes.)"
                 : " it would replace \\b'%s',\\b which this run reads.)",
          Text(name), Text(fl_absolute(file)), 0, 0, a.st);
    if (!a.ok()) return false;
    if (!a.say(output ? " Two outputs of one run may not be one file."
                      : " An output file may not replace a file that this run reads."))
      return false;
    return false;
  }
  return true;
}

// Reads both log statements, settles the file name, opens the file and switches the output to it.
// The clash check must come before the opening, because opening a new file could already replace
// the one to be spared.
bool log_statements(Apply& a, RunOptions& o, const std::string& root, Text progid) {
  Run& run = a.run;
  auto& b = run.mod<KVBAS1>();
  int f1 = 0, f2 = 0, iv = 0;
  float rv = 0;
  std::string n1, n2;
  if (!a.value("log file", 'c', 4, f1, n1, iv, rv)) return false;
  // This is the name as typed. Once the name has been settled below, LOGFIL is set again to the
  // name that is opened, for either statement.
  b.LOGFIL = f1 ? Text(n1) : Text(" ");
  if (!a.value("log only", 'c', 4, f2, n2, iv, rv)) return false;
  if (f1 && f2) {
    if (!a.say("\\n \"LOG FILE =\" and \"LOG ONLY =\" cannot both occur.")) return false;
    return a.fail(kNonRecovery);
  }
  if (!f1 && !f2) return true;
  // 'b' sends output to both the log and the terminal, 'l' to the log alone.
  const char mode = f1 ? 'b' : 'l';
  std::string name = f1 ? n1 : n2;
  char cmode = 'n';
  int cunit = 0;
  KVLOG(run, cmode, cunit, a.st);
  if (!a.ok()) return false;
  // An open log file is acceptable when it is the pending temporary log, which is dealt with after
  // the new file has opened. Otherwise a second log is refused.
  if (o.tempLogPending == 0 && cmode != 'n') {
    KVTO1(run, "\\n \\%\\% LOG file command invalid since a %s.", "log file is already open.", 0,
          a.st);
    if (!a.ok()) return false;
    return a.fail("E-Log command invalid");
  }
  int unit = 0;
  KVUNI2(run, "new", unit, "LOGUN", a.st);
  if (!a.ok()) return false;
  if (!a.say(mode == 'l' ? "\\n (Writing output to log file only.)"
                         : "\\n (Writing output to log file, and also to the terminal.)"))
    return false;
  replace_cmf(run, !root.empty(), Text(root), name, a.st);
  if (!a.ok()) return false;
  // The value "yes" asks for a name made from the Command file's: for "run1.cmf" the root is
  // "run1" and the log is "run1.log". Without a root there is nothing to build it from, so the
  // statement is refused.
  if (cmscan::same_nocase(Text(trimmed(Text(name))), "yes")) {
    if (root.empty()) {
      KVTO1(run,
            mode == 'l' ? "\\n \\%\\% \"log only = yes ;\" statement not allowed\\n%s"
                        : "\\n \\%\\% \"log file = yes ;\" statement not allowed\\n%s",
            "    because Command file name does not end with \".CMF\".", 0, a.st);
      if (!a.ok()) return false;
      return a.fail("E-\"Log=yes\" problem");
    }
    name = root + ".log";
  }
  b.LOGFIL = Text(name);
  int opened = 0;
  if (!log_spares_named_files(a, root, name)) {
    // A status in error means that the report itself failed, and it is passed on as it is.
    // Otherwise the conflict has been reported and the failure is set below.
    if (!a.ok()) return false;
    // The unit obtained above is given back. A separate status keeps the result of this clean-up
    // from mixing with the error about to be set.
    Status own;
    KVUNIT(run, "end", unit, own);
    return a.fail("E-Unable to open log file");
  }
  OPFLPN(run, unit, Text(name), "nwk", "formatted", opened, a.st);
  if (!a.ok()) return false;
  if (!opened) {
    Status own;
    KVUNIT(run, "end", unit, own);
    return a.fail("E-Unable to open log file");
  }
  // Without a temporary log the output is switched to the new unit and the banner is written
  // there. With one, KVPLOG is called on the new unit before the switch and no banner is written
  // here.
  if (o.tempLogPending == 0) {
    KVSLOG(run, true, unit, mode, a.st);
    if (!a.ok()) return false;
    log_banner(run, unit, progid, a.st);
    if (!a.ok()) return false;
  } else {
    KVPLOG(run, unit, a.st);
    if (!a.ok()) return false;
    // Cleared before KVSLOG is called, so the temporary log no longer counts as pending even if
    // the switch fails.
    o.tempLogPending = 0;
    KVSLOG(run, true, unit, mode, a.st);
    if (!a.ok()) return false;
  }
  o.tempLogPending = 0;
  return true;
}

// Both limits are accepted values: for 70 to 200, a width of 70 or 200 passes and 69 is refused.
// setting keeps its value when the statement is absent or refused.
bool display_value(Apply& a, Text key, int lo, int hi, int& setting, Text msg, Text bad) {
  int f = 0, iv = 0;
  float rv = 0;
  std::string w;
  if (!a.value(key, 'i', 4, f, w, iv, rv)) return false;
  if (!f) return true;
  if (iv < lo || iv > hi) {
    if (!a.say(bad)) return false;
    return a.fail(kNonRecovery);
  }
  setting = iv;
  KVTO1(a.run, msg, " ", iv, a.st);
  return a.ok();
}

// In the inverted rows the field means the opposite of the statement. "NIR = yes ;" asks for no
// refinement, so iterativeRefinement becomes 0; "CPU = yes ;" sets reportCpu to 1 directly.
constexpr YesNo kSolutionControls[] = {
    {"simulation", &RunOptions::noSimulation, kInverted, "Doing a simulation",
     "Not doing a simulation"},
    {"NIR", &RunOptions::iterativeRefinement, kInverted,
     "Not doing iterative refinement of solutions", "Doing iterative refinement of solutions"},
    {"CPU", &RunOptions::reportCpu, false, "Reporting CPU times", "Not reporting CPU times"},
};

constexpr YesNo kStepControls[] = {
    {"NRP", &RunOptions::reusePivots, kInverted, "Not reusing pivots", "Reusing pivots"},
    {"NWE", &RunOptions::warnHowWell, kInverted, "Not warning how well equations are solved",
     "Warning how well equations are solved"},
    {"IZ1", &RunOptions::keepZerosStep1, kInverted, "Ignoring zero coefficients on step 1",
     "Not ignoring zero coefficients on step 1"},
    {"KZ2", &RunOptions::keepZerosLater, false, "Keeping zero coefficients on steps 2,3 etc",
     "Not keeping zero coefficients on steps 2,3 etc"},
    {"DWS", &RunOptions::displaysAllSteps, false,
     "Doing displays and writes to terminal at all steps",
     "Not doing displays and writes to terminal at all steps"},
};

// These rows need no inversion because key and field are both negative: "NEQ = yes ;" sets
// noEquations to 1.
constexpr YesNo kWhatIsDone[] = {
    {"NEQ", &RunOptions::noEquations, false, "Doing no equations", "Doing equations"},
    {"NDS", &RunOptions::noDisplays, false, "Doing no displays", "Doing displays"},
    {"NWR", &RunOptions::noWrites, false, "Doing no writes", "Doing writes"},
    {"NUD", &RunOptions::noFinalUpdates, false, "Not doing the final updates",
     "Doing the final updates"},
    {"NAS", &RunOptions::noAssertions, false, "Doing no assertions", "Doing assertions"},
};

constexpr YesNo kDisplaysAndMethods[] = {
    {"DPN", &RunOptions::newPagePerCoeff, kInverted,
     "New page will be started on display file only when needed",
     "New page will be started on display file for each coefficient"},
    {"D1C", &RunOptions::oneDimAsRows, kInverted, "Will display 1-dimensional arrays as columns",
     "Will display 1-dimensional arrays as rows"},
    {"DOI", &RunOptions::omitIdentical, false,
     "\"Identical\" row messages will be suppressed in displays",
     "\"Identical\" row messages will be shown in displays"},
    {"NEL", &RunOptions::noElementLabels, false, "No element labels will be written on text files",
     "Element labels will be written on text files"},
    {"M28", &RunOptions::useMA48, kInverted, "Using MA28 routines (rather than MA48)",
     "Using MA48 routines (rather than MA28)"},
    {"NWT", &RunOptions::useNewton, false, "Using Newtons method", "Not using Newtons method"},
};

constexpr YesNo kSaveUpdated[] = {
    {"SUI", &RunOptions::saveUpdatedInitial, false, "Saving updated formula(initial) data",
     "Not saving updated formula(initial) data"},
};

// The order of the steps matters in places: some options are derived from statements read just
// before, and the Newton settings made here can be changed by the report statements in
// further_statements.
bool run_controls(Apply& a, RunOptions& o) {
  Run& run = a.run;
  if (!a.yes_no(o, kSolutionControls)) return false;
  {
    // These two statements are looked up for the sole purpose of refusing them with a clear
    // message; their values are not read.
    int s1 = 0, s2 = 0;
    CMGNCK(run, "nsc =", s1, a.cm, a.st);
    CMGNCK(run, "nse =", s2, a.cm, a.st);
    if (!a.ok()) return false;
    if (s1 || s2) {
      KVTO2(run, "\\n \\%\\% The statements \"NSC = yes|no ;\" and %t",
            "\\n  are no longer available. %t.", "\"NSE = yes|no ;\"", "See section 14.4 of KVD-3",
            0, 0, a.st);
      if (!a.ok()) return false;
      return a.fail("E-NSC/NSE statements no longer available");
    }
  }
  {
    int f = 0;
    // Starts from the present setting and is stored back when the statement was found, so without
    // a statement echoAll is unchanged.
    char c = o.echoAll;
    if (!a.letter("EAA", 3, "yn", f, c)) return false;
    if (f) {
      o.echoAll = c;
      if (!a.say(c == 'y' ? "\\n (Echoing all activity.)" : "\\n (Not echoing all activity.)"))
        return false;
    }
  }
  if (!a.yes_no(o, kStepControls)) return false;
  // No statement of its own: it follows DWS, or the existing displaysAllSteps when DWS is absent.
  // It must therefore stay after the step table.
  o.termWritesAllSteps = o.displaysAllSteps;
  {
    // The order is kept as text but yn works on 0 and 1, so it is converted both ways. A setting
    // other than "col" counts as row order and is stored as "row".
    int col = o.termWriteOrder == "col" ? 1 : 0;
    if (!a.yn("TWC", col, "Writes to the terminal will be in column order",
              "Writes to the terminal will be in row order"))
      return false;
    o.termWriteOrder = col ? "col" : "row";
  }
  if (!a.yes_no(o, kWhatIsDone)) return false;
  {
    // Must follow the NAS row in the table above. An "assertions =" statement overrides NAS in
    // both settings: with "NAS = yes ;" and "assertions = warn ;" DOASCH becomes 'w' and
    // noAssertions 0. Without it, DOASCH is derived from noAssertions, giving 'n' or 'y'.
    auto& q = run.mod<QGBAS1>();
    int f = 0;
    char c = ' ';
    if (!a.letter("assertions =", 3, "ywn", f, c)) return false;
    if (f) {
      q.DOASCH = c;
      o.noAssertions = c == 'n' ? 1 : 0;
      if (!a.say(c == 'y'   ? "(Assertion failures will be treated as fatal.)"
                 : c == 'w' ? "(Will only warn about assertion failures.)"
                            : "(Will ignore any assertion failures.)"))
        return false;
    } else {
      q.DOASCH = o.noAssertions ? 'n' : 'y';
    }
  }
  {
    int f = 0, iv = 0;
    float rv = 0;
    std::string w;
    if (!a.value("RQF =", 'i', 3, f, w, iv, rv)) return false;
    if (f) {
      o.REQF = iv;
      KVTO1(run, "\\n (Requiring %i figures accuracy.)", " ", iv, a.st);
      if (!a.ok()) return false;
    }
  }
  if (!display_value(a, "display width =", 70, 200, o.pageWidth,
                     "\\n (Display file width set to %i.)",
                     "\\n \\%\\% Display width must be between 70 and 200."))
    return false;
  // The upper limit is the largest 32-bit integer, so in effect the lower limit alone is tested.
  if (!display_value(a, "display length =", 20, 2147483647, o.pageLength,
                     "\\n (Display file length set to %i.)",
                     "\\n \\%\\% Display length must be at least 20."))
    return false;
  if (!display_value(a, "display decimals =", 0, 10, o.decimals,
                     "\\n (%i figures after decimal place in display files.)",
                     "\\n \\%\\% Display decimals must be between 0 and 10."))
    return false;
  if (!a.yes_no(o, kDisplaysAndMethods)) return false;
  // Newton's method brings its companion settings and the report at the start with it. This
  // depends on the option and not on the statement, so it also applies when useNewton was set
  // before the Command file was read.
  if (o.useNewton) {
    o.newtonCompanion1 = 1;
    o.newtonCompanion2 = 1;
    o.newtonReportStart = 1;
  }
  return a.yes_no(o, kSaveUpdated);
}

// Fills checkOnRead, where slot 1 is for sets, 2 for elements, 3 for coefficients and 4 for exact.
// Slots without a statement keep their value, apart from the change of 'y' at the end.
bool check_on_read(Apply& a, RunOptions& o) {
  Run& run = a.run;
  int f = 0;
  char c = ' ';
  if (!a.letter("check-on-read exact =", 4, "ywn", f, c)) return false;
  if (f) {
    // 'w' is among the letters accepted above so that "warn" reaches this message, which explains
    // that exact checking has no such choice.
    if (c == 'w') {
      KVTO1(run, "\\n \\%\\% The statement \"check-on-read exact = warn ;\" %s.", "is not allowed",
            0, a.st);
      if (!a.ok()) return false;
      return a.fail("E-Unexpected check-on-read statement");
    }
    o.checkOnRead[4] = c;
  }
  if (!a.letter("check-on-read all =", 4, "ywn", f, c)) return false;
  if (f) {
    o.checkOnRead[1] = o.checkOnRead[2] = o.checkOnRead[3] = c;
    int other = 0;
    // The key also fits the "exact" and "all" statements, so this test relies on both having been
    // taken by the calls above. A statement still found here clashes with "all".
    CMGNCK(run, "check-on-read", other, a.cm, a.st);
    if (!a.ok()) return false;
    if (other) {
      KVTO1(run, "\\n \\%\\% Since is a \"check-on-read all\" statement,\\n%s",
            "  cannot have any \"check-on-read coeff|sets|elem\" ones.", 0, a.st);
      if (!a.ok()) return false;
      return a.fail("E:Check-on-read problem");
    }
  } else {
    const char* keys[] = {
        "check-on-read sets =", "check-on-read elements =", "check-on-read coefficients ="};
    // The order of the keys gives the slot: k = 0, sets, goes to slot 1, and k = 2, coefficients,
    // to slot 3. Keep the array and the slot numbers in step.
    for (int k = 0; k < 3; ++k) {
      if (!a.letter(keys[k], 4, "ywn", f, c)) return false;
      if (f) o.checkOnRead[k + 1] = c;
    }
  }
  // In slots 1 to 3 a yes is stored as 'f', whether it came from a statement or was there before.
  // Slot 4 keeps its 'y', so code that reads the array must not expect one letter for both.
  for (int k = 1; k <= 3; ++k)
    if (o.checkOnRead[k] == 'y') o.checkOnRead[k] = 'f';
  return true;
}

bool complementarity(Apply& a, RunOptions& o) {
  Run& run = a.run;
  int f = 0, iv = 0;
  float rv = 0;
  char c = ' ';
  std::string w;
  // The statements are read and their values checked here; what they say
  // the run will do is said by the set-up of the subtotals, for a model
  // with complementarities that simulates (the one run they touch), once
  // its refusals have passed and the subtotal statements are counted.
  if (!a.letter("complementarity do_approx_run", 4, "yn", f, c)) return false;
  // The Given fields record whether a statement was present, apart from its value, and are written
  // in either case. The value itself changes only when there was a statement.
  o.approxRunGiven = f != 0;
  if (f) o.approxRun = c == 'y' ? 1 : 0;
  if (!a.letter("complementarity report_state_changes", 4, "yn", f, c)) return false;
  o.stateChangesGiven = f != 0;
  if (f) o.reportStateChanges = c == 'y' ? 1 : 0;
  if (!a.value("complementarity steps_approx_run =", 'i', 4, f, w, iv, rv)) return false;
  if (f) {
    if (iv < 1) return a.fail("E-Must be at least 1 Euler step in approx run");
    o.approxRunSteps = iv;
  }
  if (!a.letter("complementarity redo_steps", 4, "yn", f, c)) return false;
  o.redoStepsGiven = f != 0;
  if (f) o.redoSteps = c == 'y' ? 1 : 0;
  if (!a.value("complementarity redo_step_min_fraction =", 'r', 4, f, w, iv, rv)) return false;
  if (f) {
    // Both ends are allowed: 0 and 0.9 pass, while -0.1 and 0.95 are refused.
    if (std::isless(rv, 0.0f) || std::isgreater(rv, 0.9f)) {
      KVTO1(run, "\\n \\%\\% redo_step_min_fraction value must be %t", "between zero and 0.9.", 0,
            a.st);
      if (!a.ok()) return false;
      return a.fail("E-Unexpected redo_step_min_fraction");
    }
    o.redoStepMinFraction = rv;
  }
  o.redoFractionGiven = f != 0;
  if (!a.letter("complementarity state/bound_error =", 4, "fw", f, c)) return false;
  o.stateBoundGiven = f != 0;
  if (f) o.stateBoundFatal = c == 'f' ? 1 : 0;
  if (!a.letter("complementarity do_acc_run", 4, "yn", f, c)) return false;
  o.accurateRunGiven = f != 0;
  // The field has the opposite sense of the statement: "do_acc_run = no" stores 1.
  if (f) o.skipAccurateRun = c == 'n' ? 1 : 0;
  if (!a.value("complementarity subtotals", 'c', 4, f, w, iv, rv)) return false;
  o.subtotalsGiven = f != 0;
  if (!f) {
    // Without a statement the subtotals follow the approximate run, so this must come after
    // do_approx_run has been read.
    o.subtotalsOnApprox = o.approxRun;
  } else {
    // Two letters decide, in either case: "approximate" and "APP" both choose the approximate run,
    // "accurate" the other. A lone "a" fits neither and is refused.
    const std::string two = w.size() >= 2 ? w.substr(0, 2) : w;
    if (cmscan::same_nocase(Text(two), "ap")) {
      o.subtotalsOnApprox = 1;
    } else if (cmscan::same_nocase(Text(two), "ac")) {
      o.subtotalsOnApprox = 0;
    } else {
      const std::string line = "\\n \\%\\% Invalid statement \"COMPLEMENTARITY SUBTOTALS = %t\"";
      KVTO1(run, Text(line), Text(w), 0, a.st);
      if (!a.ok()) return false;
      if (!a.say("\\n   [Should be \"APPROXIMATE\" or \"ACCURATE\" after \"=\".]")) return false;
      return a.fail(kNonRecovery);
    }
  }
  // A blank tells later code that there was no statement. An answer of yes is stored as 'f', so
  // the field holds a blank, 'f', 'l' or 'n'.
  o.approxAsSubtot = ' ';
  if (!a.letter("complementarity approx_as_subtot =", 4, "flyn", f, c)) return false;
  if (f) o.approxAsSubtot = c == 'y' ? 'f' : c;
  return true;
}

// Accepts either spelling of the keyword but not both together. The value may be yes (meaning
// zero), no, or a number; without a statement CSINIT and CSINVL are left alone.
bool initialise(Apply& a) {
  Run& run = a.run;
  int f1 = 0, f2 = 0, iv = 0;
  float rv = 0;
  std::string w1, w2;
  if (!a.value("initialise coefficients", 'c', 4, f1, w1, iv, rv)) return false;
  if (!a.value("initialize coefficients", 'c', 4, f2, w2, iv, rv)) return false;
  if (f1 && f2) {
    KVTO2(run, "\\n \"INITIALISE COEFFICIENTS =\" and",
          "\\n \"INITIALIZE COEFFICIENTS =\" cannot both occur.", " ", " ", 0, 0, a.st);
    if (!a.ok()) return false;
    return a.fail(kNonRecovery);
  }
  if (!f1 && !f2) return true;
  std::string v = f1 ? w1 : w2;
  // The value is cut to 80 characters before it is interpreted, and that shortened text is also
  // what the messages show.
  if (v.size() > 80) v.resize(80);
  v = std::string(trimmed(Text(v)));
  auto& m = run.mod<RVINC4>();
  float x = 0;
  if (cmscan::same_nocase(Text(v), "yes")) {
    m.CSINIT = true;
    m.CSINVL = 0.0f;
    return a.say("\\n (Will initialise all coefficients to zero.)");
  }
  if (cmscan::same_nocase(Text(v), "no")) {
    m.CSINIT = false;
    m.CSINVL = 0.0f;
    return a.say("\\n (Will not initialise coefficients.)");
  }
  // Tried after the two words. "1.5" sets CSINIT and stores 1.5 in CSINVL; text that is not a
  // number falls through to the refusal below.
  if (cmscan::real_value(run, Text(v), x)) {
    m.CSINIT = true;
    m.CSINVL = x;
    return a.say1("\\n (Will initialise all coefficients to %t.)", Text(v));
  }
  KVTO1(run,
        "\\n Problem interpreting \"INITIALISE COEFFICIENTS =\" statement\\n  since \"%t\" does "
        "not represent a real number.",
        Text(v), 0, a.st);
  if (!a.ok()) return false;
  return a.fail(kNonRecovery);
}

bool share_memory(Apply& a, Text caller, RunOptions& o) {
  Run& run = a.run;
  bool yes = false, no = false, nocoeff = false;
  // Several share_memory statements may be given and their words are collected before a decision
  // is made. The loop relies on CMGNCK not finding the same statement twice and ends when it
  // returns 0.
  while (true) {
    int stmt = 0;
    CMGNCK(run, "share_memory", stmt, a.cm, a.st);
    if (!a.ok()) return false;
    if (!stmt) break;
    std::string w;
    int next = 0;
    CMGNWC(run, w, stmt, 1, next, 1, a.cm, a.st);
    if (!a.ok()) return false;
    // The equals sign is optional. In "share_memory yes ;" the value is word 1, counting from 0;
    // in "share_memory = yes ;" word 1 is "=" and the value is word 2.
    if (w == "=") {
      CMGNWC(run, w, stmt, 1, next, 2, a.cm, a.st);
      if (!a.ok()) return false;
    }
    if (w.size() > 20) w.resize(20);
    yes = yes || cmscan::same_nocase(Text(w), "yes");
    no = no || cmscan::same_nocase(Text(w), "no");
    nocoeff = nocoeff || cmscan::same_nocase(Text(w), "no_coeff");
  }
  if (yes && no) {
    KVTO2(run, "\\%\\% Statements \"%t\" and \"%t\" not both allowed.", "\\x", "share_memory yes ;",
          "share_memory no ;", 0, 0, a.st);
    if (!a.ok()) return false;
    return a.fail("E-Problem with share_memory statements");
  }
  // Tested whether or not a statement was given: a caller "rv" must have set offerCoeffSharing to
  // a nonzero value beforehand.
  if (caller.sv() == "rv" && o.offerCoeffSharing == 0) {
    return a.internal("E-OFFER_CSSHM problem in RUNVEK");
  }
  // Sharing starts with "yes" alone; "no" or "no_coeff" by itself changes nothing. Coefficients
  // join in when they were offered (value 1) and "no_coeff" was not given, so "yes" plus
  // "no_coeff" sets NZSHM but leaves CSSHM as it was.
  if (yes) {
    auto& w = run.mod<QGMEMWF>();
    if (o.offerCoeffSharing == 1 && !nocoeff) w.CSSHM = true;
    if (!a.say(w.CSSHM ? " [Sharing memory.]" : " [Sharing memory, but coefficients do not.]"))
      return false;
    w.NZSHM = true;
  }
  return true;
}

constexpr YesNo kMa48[] = {
    {"Markowitz pivots in MA48", &RunOptions::markowitzPivots, false,
     "Will select Markowitz pivots in MA48", "Will not select Markowitz pivots in MA48"},
    {"ma48 use_original", &RunOptions::originalMA48, false,
     "Will use original version of MA48 routines",
     "Will not use original version of MA48 routines"},
};
constexpr YesNo kTranspose[] = {
    {"LU decompose transpose", &RunOptions::luTranspose, false,
     "Will LU decompose transpose of LHS Matrix",
     "Will LU decompose the usual LHS Matrix (not its transpose)"},
};
constexpr YesNo kPostsim[] = {
    {"postsim", &RunOptions::postsimOff, kInverted, "Will do postsim processing",
     "Will NOT do postsim processing"},
};

bool solver_settings(Apply& a, RunOptions& o) {
  Run& run = a.run;
  auto& b = run.mod<KVBAS1>();
  // Read once at the start, so share_memory must already have run. Its result supplies the
  // defaults below for the two MA48 settings that have no statement.
  const bool nzshm = run.get<QGMEMWF>().NZSHM;
  int f = 0;
  char c = ' ';
  if (!a.yes_no(o, kMa48)) return false;
  if (!a.letter("ma48 compress =", 4, "yfn", f, c)) return false;
  if (f) {
    b.COMPRESSMA48A = c == 'y' ? "yes" : c == 'f' ? "few" : "no";
    if (!a.say(c == 'y'   ? "(Will do compressions in MA48A.)"
               : c == 'f' ? "(Will do only a FEW compressions in MA48A.)"
                          : "(Will NOT do compressions in MA48A.)"))
      return false;
  } else if (nzshm) {
    // With shared memory and no statement, compression is switched on and the reason is given in
    // the message. Without sharing, COMPRESSMA48A keeps its value.
    b.COMPRESSMA48A = "yes";
    if (!a.say1("(Will do compressions in MA48A %t.)", "since are sharing memory")) return false;
  }
  if (!a.letter("ma48 increase_mmnz =", 4, "smfv", f, c)) return false;
  if (f) {
    b.INCREASEMMNZRATEMA48 = c == 's'   ? "slow"
                             : c == 'm' ? "medium"
                             : c == 'f' ? "fast"
                                        : "veryfast";
    if (!a.say(c == 's'   ? "(Will increase MMNZ slowly in MA48.)"
               : c == 'm' ? "(Will increase MMNZ at a medium rate in MA48.)"
               : c == 'f' ? "(Will increase MMNZ fast in MA48.)"
                          : "(Will increase MMNZ very fast in MA48.)"))
      return false;
  } else if (nzshm) {
    // The same pattern as for compression: an explicit statement wins, shared memory gives
    // "medium", and otherwise the setting is not touched.
    b.INCREASEMMNZRATEMA48 = "medium";
    if (!a.say1("(Will increase MMNZ at a medium rate in MA48 %t.)", "since are sharing memory"))
      return false;
  }
  if (!a.yes_no(o, kTranspose)) return false;
  if (!a.letter("arithmetic problems =", 4, "fw", f, c)) return false;
  if (f) {
    // Without a statement the flag keeps the value it had, and no message is written.
    b.ARITHMETICPROBLEMFATAL = c == 'f';
    if (!a.say(c == 'f' ? "\\n (Arithmetic problems will be fatal.)"
                        : "\\n (Arithmetic problems will not be fatal.)"))
      return false;
  }
  return a.yes_no(o, kPostsim);
}

constexpr YesNo kShocksAndLevels[] = {
    {"Statements to shock variable with none exogenous are ok", &RunOptions::shockNoneExogOk, false,
     "\"Shock <x> = select from ..\" ok even if <x> has none exogenous",
     "\"Shock <x> = select from ..\" not ok if <x> has none exogenous"},
    {"levels results", &RunOptions::levelsResults, false,
     "Will put levels results on Solution file", "Will not put levels results on Solution file"},
};
constexpr YesNo kRandomize[] = {
    {"randomize", &RunOptions::randomize, false, "Randomizing at the start",
     "Not randomizing at the start"},
};
constexpr YesNo kShocksAndSingular[] = {
    {"auto_shocks", &RunOptions::autoShocks, false, "Will appply any automatic shocks",
     "Will not appply any automatic shocks"},
    {"structurally singular solve modified equations", &RunOptions::solveModifiedIfSingular, false,
     "Will solve modified equations if structurally singular",
     "Will not solve modified equations if structurally singular"},
};

// Handles the statements that come after the run controls. Two orders matter: the minimum Newton
// error is read before the Newton report choice, and share_memory runs before solver_settings.
bool further_statements(Apply& a, Text caller, RunOptions& o, const std::string& root) {
  Run& run = a.run;
  int f = 0, iv = 0;
  float rv = 0;
  char c = ' ';
  std::string w;
  if (!a.value("report newton min_error =", 'r', 5, f, w, iv, rv)) return false;
  if (f) {
    o.newtonMinError = rv;
    // A minimum error is of use only if something is reported, so it also switches on the report
    // at the start. "report newton errors = no ;" is read next and can switch it off again.
    o.newtonReportStart = 1;
    KVTOG(run, 't', 0, "(Will only report equations where %t exceeds %r.)", "\\x", "\\x",
          "Newton residual", " ", " ", 0, 0, rv, 0, a.st);
    if (!a.ok()) return false;
  }
  if (!a.letter("report newton errors =", 5, "ifsan", f, c)) return false;
  if (f) {
    const char* msg = "";
    // The choices switch reports on without clearing others, so 'i' leaves an earlier
    // after-simulation report in place. The default branch is the letter 'n', the one accepted
    // letter without a case, and it clears the four flags.
    switch (c) {
      case 'i':
        o.newtonReportStart = 1;
        msg = "(Report Newton errors at the start)";
        break;
      case 'f':
        o.newtonReportStart = o.newtonReportAfter = 1;
        msg = "(Report Newton errors after the simulation)";
        break;
      case 's':
        o.newtonReportStart = o.newtonReportSubint = o.newtonReportAfter = 1;
        msg = "(Report Newton errors after each subinterval)";
        break;
      case 'a':
        o.newtonReportStart = o.newtonReportSubint = o.newtonReportAfter = o.newtonReportAll = 1;
        msg = "(Report Newton errors at all stages)";
        break;
      default:
        o.newtonReportStart = o.newtonReportSubint = o.newtonReportAfter = o.newtonReportAll = 0;
        msg = "(Do not report Newton errors)";
        break;
    }
    if (!a.say(msg)) return false;
  }
  // The option's own letter is handed over, so these two statements write straight into o and give
  // no message here.
  if (!a.letter("SSL", 3, "aln", f, o.sslLetter)) return false;
  if (!a.letter("SUP", 3, "aln", f, o.supLetter)) return false;
  if (!a.yes_no(o, kShocksAndLevels)) return false;
  // The references point at fields of o, so the loop below fills the options directly through the
  // table.
  struct NamedFile {
    const char* key;
    int valword;
    int& given;
    FixedStr<512>& name;
  };
  // The number is the place of the value counted from 1, with "=" as a word: in "SVI file = name
  // ;" the name is word 4. CMGNWC, called directly elsewhere, counts from 0.
  NamedFile files[] = {{"closure information file =", 5, o.closureInfoGiven, o.closureInfoFile},
                       {"SVI file =", 4, o.sviGiven, o.sviFile}};
  for (auto& nf : files) {
    if (!a.value(nf.key, 'c', nf.valword, f, w, iv, rv)) return false;
    if (f) {
      replace_cmf(run, !root.empty(), Text(root), w, a.st);
      if (!a.ok()) return false;
      // Marked as given once "<cmf>" has been replaced, so a name that was refused does not count
      // as given.
      nf.given = 1;
      nf.name = Text(w);
    }
  }
  if (!check_on_read(a, o)) return false;
  if (!a.letter("duplicate headers =", 4, "dkwi", f, c)) return false;
  if (f) {
    char occurred = ' ';  // leaves the duplicates-occurred flag as it is
    KVDPHS(run, 's', c, occurred, 0, a.st);
    if (!a.ok()) return false;
    // 'd' and 'k' are both fatal and differ in what becomes of a new file; 'w' and 'i' let the run
    // go on. The opening half of the message, chosen next, must agree with this grouping.
    const char* l2 = c == 'd'   ? " A new file with them will be DELETED.)"
                     : c == 'k' ? " A new file with them will be KEPT.)"
                     : c == 'w' ? " A warning only will be issued.)"
                                : " They will be ignored - not even a warning  will be issued.)";
    const char* l1 = (c == 'd' || c == 'k')
                         ? "(Duplicate headers on any file are a fatal error.\\n%s"
                         : "(Duplicate headers on any file are not a fatal error.\\n%s";
    if (!a.say1(l1, l2)) return false;
  }
  if (!a.yes_no(o, kRandomize)) return false;
  if (!a.letter("set elements read style =", 6, "qf", f, c)) return false;
  if (f) {
    o.elementStyleStrict = c == 'q' ? 1 : 0;
    if (!a.say(c == 'q' ? "(Will check set elements read using QORDA style syntax.)"
                        : "(Will check set elements read using flexible style syntax.)"))
      return false;
  }
  if (!complementarity(a, o)) return false;
  if (!a.yes_no(o, kShocksAndSingular)) return false;
  if (!initialise(a)) return false;
  // Must stay before solver_settings, which takes its defaults from the NZSHM flag that may be set
  // here.
  if (!share_memory(a, caller, o)) return false;
  return solver_settings(a, o);
}

}  // namespace

// "Run1.CMF" gives "Run1", as the ending is compared without regard to case. An empty result means
// there is no root; a name that is just ".cmf" gives that too, because something must stand before
// the ending.
std::string command_file_root(Text cmdfil) {
  const std::string_view n = trimmed(cmdfil);
  if (n.size() > 4 && cmscan::same_nocase(Text(n.substr(n.size() - 4)), ".cmf"))
    return std::string(n.substr(0, n.size() - 4));
  return "";
}

// Applies the option statements in three stages, stopping at the first that fails. The log
// statements come first so that the messages of the later stages can go to the log file.
void QGOPCF(Run& run, Text caller, RunOptions& o, KVCM& cm, Text progid, Status& st) {
  Trace tr(run, "QGOPCF", st);
  // Other caller codes are an internal error. The code matters later in share_memory, which makes
  // an extra check for "rv".
  if (caller.sv() != "qg" && caller.sv() != "rv") return tr.internal("E-Unexpected CALLER");
  // The inner braces fill the parts inherited from StatementGroup. The stages share this one
  // object, and so the same status, run and statement store.
  Apply a{{{tr, st}, run, cm}};
  const std::string root = command_file_root(run.get<KVBAS1>().CMDFIL);
  if (!log_statements(a, o, root, progid)) return;
  if (!run_controls(a, o)) return;
  // The result is not needed: this is the last stage, and a failure is already recorded in the
  // status.
  further_statements(a, caller, o, root);
}

// Sets the flags listed in the one "debug options" statement, if there is one. debg is indexed by
// the option number itself, so it must have an element maxflag. Flags set before an error is met
// stay set.
void CMDBOP(Run& run, KVCM& cm, int maxflag, DebugFlags& debg, Status& st) {
  Trace tr(run, "CMDBOP", st);
  int stmt = 0;
  CMGNCK(run, "debug options =", stmt, cm, st);
  if (st.error()) return;
  if (!stmt) return;
  const int second = std::abs(cm.CMST(stmt)) + 1;
  int count = 0, start = 1, next = 0;
  // Words 0 to 2 are "debug", "options" and "=", so the list starts at word 3. For "debug options
  // = 4 7 ;" words 3 and 4 set flags 4 and 7, and the ";" at word 5 ends the loop with count 2.
  for (int n = 3;; ++n) {
    std::string w;
    CMGNWC(run, w, stmt, start, next, n, cm, st);
    if (st.error()) return;
    if (w == ";") break;
    int v = 0;
    const bool digits = cmscan::digits_value(run, Text(w), v);
    // This limits v to 1 up to maxflag before it is used as an index. The two kinds of bad value
    // are separated below to give the fitting message.
    if (!digits || v == 0 || v > maxflag) {
      CMSEP(run, "sm", stmt, second, cm, st);
      if (st.error()) return;
      if (!digits || v == 0) {
        KVTO(run, " \\%\\% Positive integer debug options expected but not found.", st);
        st.set("E-integer debug options expected");
      } else {
        KVTO1(run, " \\%\\% Debug options cannot exceed %i.", " ", maxflag, st);
        st.set("E-debug option too large");
      }
      return tr.fail();
    }
    // A number listed twice sets the same flag again but adds to the count both times, so the
    // count is of words read.
    debg[static_cast<size_t>(v)] = 1;
    ++count;
  }
  // Reached with "debug options = ;", where the first word of the list is already the semicolon.
  if (count == 0) {
    CMSEP(run, "sm", stmt, second, cm, st);
    if (st.error()) return;
    KVTO(run, " \\%\\% No debug options listed.", st);
    return tr.fail("E-No debug options listed");
  }
  KVTO1(run, "(%i debug options set.)", " ", count, st);
  if (st.error()) return;
  int again = 0;
  // The first statement has been taken by now, so a hit here is a second one. It is refused,
  // although the flags of the first are already set.
  CMGNCK(run, "debug options =", again, cm, st);
  if (st.error()) return;
  if (again) {
    KVTO1(run, "\\n \\%\\% Only one \"debug options = ... ;\" statement is %s",
          "allowed in a Command file.", 0, st);
    tr.fail("E-Two 'DEBUG OPTIONS =' statements");
  }
}

}  // namespace kv
