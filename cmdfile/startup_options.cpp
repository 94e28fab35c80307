// The start-up options dialogue and the choice of Command file.
#include "cmdfile/startup_options.hpp"

#include "cmdfile/option_statements.hpp"
#include "core/file_layer.hpp"
#include "frame/install_params.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "modules/command_store.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

namespace {

// Runs the start-up dialogue and, if a Command file is chosen, loads it. QGCOP resets the
// settings, then loops over option codes: some go straight into RunOptions, others wait in
// OptionsScreen and are carried over after the loop. The loop ends on a blank answer or when
// open_command_file succeeds, which also sets cmfInUse and cmfUnit. options_and_command_file
// relies on these two to read the statements into the store and then handle the debug statement,
// in that order.
constexpr const char* kNonRecovery = "E-Unexpected input in non-recovery mode";

// Opens the Command file; returns true when it is open (the dialogue then
// ends). Its errors are QGCOP's.
bool open_command_file(Run& run, Trace& tr, RunOptions& o, OptionsScreen& s, std::string& msg,
                       Status& st) {
  auto& b = run.mod<KVBAS1>();
  const bool cml = b.CMFCML;
  char choice = '?';
  // The question is put only in an interactive run with a log. Otherwise choice stays '?', which
  // further down means that the log settings are left alone.
  if (s.basic.stiMode == 'n' && s.basic.log && !s.basic.batch && !s.basic.sif && !cml) {
    char mode = 'n';
    int lunit = 0;
    KVLOG(run, mode, lunit, st);
    KVTO1(run, " Do you want output to go both to the terminal%s", " and the log file   [B]", 0,
          st);
    KVTO1(run, "  or just to the log file  [L]?  %s", "([B] is the default)", 0, st);
    if (st.error()) return false;
    char ans = ' ';
    cmdlg::ask_choice(run, ans, "bl ", st);
    if (st.error()) return false;
    // Anything but 'l', a blank included, counts as the default, both.
    choice = ans == 'l' ? 'l' : 'b';
  }
  if (!cml) {
    KVTO(run, "\\n Command file to use", st);
    if (st.error()) return false;
  }
  int unit = 0;
  KVUNI2(run, "new", unit, "CMDFUN", st);
  if (st.error()) return false;
  KVSECI(run, false, st);
  int opened = 0;
  if (cml)
    OPFLPN(run, unit, b.CMDFIL, "old", "formatted", opened, st);
  else
    OPFILE(run, unit, "old", "formatted", b.CMDFIL, opened, st);
  if (st.error()) return false;
  KVSECI(run, true, st);
  if (!opened) {
    // The unit is given back under a status of its own, so st still holds only the outcome of the
    // open.
    Status own;
    KVUNIT(run, "end", unit, own);
    // With the file given on the command line a failure ends the run. In the dialogue no error is
    // set: QGCOP prints msg and asks for the next code.
    if (cml) {
      tr.fail("E-Unable to open Command file");
      return false;
    }
    msg = "Unable to open command file";
    return false;
  }
  o.cmfInUse = 1;
  o.cmfUnit = unit;
  KVTO(run, " (Taking inputs from a command file.)", st);
  const std::string full = fl_name(run, unit);
  if (full.empty()) {
    KVTO1(run, "\\n  ** INQUIRE error  (IOSTAT value is %i.)", " ", kIosNotConnected, st);
    tr.fail("E-INQUIRE error");
    return false;
  }
  // From here on CMDFIL holds the name the unit reports, not the text that was given.
  b.CMDFIL = full;
  KVSCMF(run, true, st);
  s.basic.batch = 1;
  KVSREC(run, false, st);
  // The answer is applied only after the file has opened, so a failed attempt does not change
  // where output goes.
  if (choice != '?') {
    char mode = 'n';
    int lunit = 0;
    KVLOG(run, mode, lunit, st);
    KVSLOG(run, true, lunit, choice, st);
  }
  if (st.error()) return false;
  return true;
}

void refuse_nsc(Run& run, Trace& tr, Status& st) {
  KVTO(run,
       "\\n \\%\\% The options NSC and NSE are no longer available.\\n See section 14.4 of KVD-3.",
       st);
  tr.fail("E-Options NSC/NSE no longer available");
}

}  // namespace

// Answers are lowercased, padded and split into a sign and a three-character code. Most branches
// store a setting and leave a message for the foot of the loop; those that print for themselves
// use continue instead. An error returns before the screen's selections are copied, so o is then
// only partly filled.
void QGCOP(Run& run, Text caller, Text banner, DebugFlags& debg, RunOptions& o, Status& st) {
  Trace tr(run, "QGCOP ", st);
  const bool qg = caller.sv() == "qg";
  if (!qg && caller.sv() != "rv") return tr.internal("E-Unexpected CALLER");
  const auto& b = run.get<KVBAS1>();
  {
    // The two file names are the only settings that survive the reset. They are replaced at the
    // end only if NAX is in force.
    const FixedStr<512> axs = o.axsName, axt = o.axtName;
    o = RunOptions{};
    o.axsName = axs;
    o.axtName = axt;
  }
  int width = 80, length = 58;
  KVBNF1(run, "page width", width, st);
  KVBNF1(run, "page length", length, st);
  if (st.error()) return;
  // Handed to QGCXO1 as the defaults, apart from the current values in o.
  const int defWidth = width, defLength = length, defDecimals = 6;
  o.pageWidth = width;
  o.pageLength = length;
  o.tempLogPending = (b.LOGCML || b.LONCML) ? 0 : 1;
  OptionsScreen s;
  // While stiMode is 'u' the log question is skipped and an invalid code ends the run.
  s.basic.stiMode = b.STICML ? 'u' : 'n';
  s.basic.log = (b.LOGCML || b.LONCML) ? 1 : 0;

  QGDOP(run, caller, o, s, st);
  if (st.error()) return;
  while (true) {
    std::string ans;
    // Acts as if "cmf" had been typed. There is no second pass: the open either leaves the loop or
    // sets an error, which returns.
    if (b.CMFCML) {
      ans = "cmf";
      KVSREC(run, false, st);
      s.basic.batch = 1;
    } else {
      KVTO(run, "Your selection >", st);
      cmdlg::answer(run, ans, 70, st);
      if (st.error()) return;
      for (char& c : ans) c = lower_ascii(c);
    }
    // Padding lets the fixed-position tests below work on short or empty answers: "cr" yields the
    // code "cr ", and an empty answer becomes all blanks.
    ans.resize(70, ' ');
    // Has to come before the '?' test, which would otherwise send "?cr" to the help.
    if (ans.compare(0, 3, "?cr") == 0) {
      ans = "cr";
      ans.resize(70, ' ');
    }
    if (trimmed(Text(ans)).empty()) break;
    if (ans[0] == '/') {
      QGDOP(run, caller, o, s, st);
      if (st.error()) return;
      continue;
    }
    if (ans[0] == '?') {
      std::string code;
      QGHOP(run, caller, Text(ans).sub(2, 70), code, st);
      if (st.error()) return;
      continue;
    }
    // "-eaa" gives sel false and code "eaa"; plain "eaa" gives sel true. Characters after the code
    // are ignored here.
    const bool sel = ans[0] != '-';
    const std::string code = sel ? ans.substr(0, 3) : ans.substr(1, 3);
    const char sign = sel ? '+' : '-';
    std::string msg;
    bool invalid = false;
    // Basic codes are tested first, so a code accepted here never reaches the branches below.
    if (cmdlg::is_basic_option(Text(code))) {
      cmdlg::apply_basic_option(run, sign, Text(code), s.basic, msg, banner, o.tempLogPending,
                                o.keepTempLog, st);
      if (st.error()) return;
    } else if (code == "cmf") {
      if (sel) {
        if (open_command_file(run, tr, o, s, msg, st)) break;
        if (st.error()) return;
      } else {
        msg = "Not taking inputs from a Command file";
      }
    } else if (code == "eaa") {
      o.echoAll = sel ? 'y' : 'n';
      msg = sel ? "Echoing all activity" : "Not echoing all activity";
    } else if (code == "iz1") {
      // Stored in the opposite sense: selecting "ignore" clears the keep flag. NIR and NRP below
      // are reversed in the same way.
      o.keepZerosStep1 = sel ? 0 : 1;
      msg =
          sel ? "Ignoring zero coefficients in step 1" : "Not ignoring zero coefficients in step 1";
    } else if (code == "kz2") {
      o.keepZerosLater = sel;
      msg = sel ? "Keeping zero coefficients in steps 2,3 etc"
                : "Not keeping zero coefficients in steps 2,3 etc";
    } else if (code == "cpu") {
      o.reportCpu = sel;
      msg = sel ? "Reporting CPU times" : "Not reporting CPU times";
    } else if (code == "svx") {
      o.selectVariables = sel;
      msg = sel ? "Selecting variables on SLX file (later)" : "Not selecting variables on SLX file";
    } else if (code == "neq") {
      o.noEquations = sel;
      msg = sel ? "Not doing equations" : "Doing equations";
    } else if (code == "nds") {
      o.noDisplays = sel;
      msg = sel ? "Not doing displays" : "Doing displays";
    } else if (code == "nwr") {
      o.noWrites = sel;
      msg = sel ? "Not doing writes" : "Doing writes";
    } else if (code == "nud") {
      o.noFinalUpdates = sel;
      msg = sel ? "Not doing updates" : "Doing updates";
    } else if (code == "nsm") {
      o.noSimulation = sel;
      msg = sel ? "Not doing simulation" : "Doing simulation";
    } else if (code == "rqf") {
      if (sel) {
        msg = "Default figures of accuracy changed";
        KVTO(run, "\\n Input number of figures required", st);
        int v = 0;
        cmdlg::ask_int(run, v, st);
        if (st.error()) return;
        // A negative count such as -3 becomes 0, the value that "-rqf" also sets.
        o.REQF = v < 0 ? 0 : v;
      } else {
        o.REQF = 0;
        msg = "Not changing default figures of accuracy";
      }
    } else if (code == "nir") {
      o.iterativeRefinement = sel ? 0 : 1;
      msg = sel ? "Not doing iterative refinement" : "Doing iterative refinement";
    } else if (code == "nrp") {
      o.reusePivots = sel ? 0 : 1;
      msg = sel ? "Not reusing pivots" : "Reusing pivots";
    } else if (code == "nwe") {
      s.nwe = sel;
      msg = sel ? "Warnings will not be given re how well equations are solved"
                : "Warnings will be given re how well equations are solved";
    } else if (code == "ssi") {
      if (sel) {
        KVTO(run, "\\n How many subintervals?", st);
        int v = 0;
        // The minimum is 2 because a single subinterval is what "-ssi" restores.
        cmdlg::ask_int_min(run, v, 2, st);
        if (st.error()) return;
        o.subintervals = v;
        s.ssi = 1;
        msg = "More than one subinterval";
      } else {
        s.ssi = 0;
        o.subintervals = 1;
        msg = "Only one subinterval";
      }
    } else if (code == "nax" && qg) {
      // Reached only for caller "qg"; with "rv" the code falls through to the invalid branch.
      if (sel) {
        KVTO1(run, "\\n Please input the new name (excluding suffix) for %s", "the AXS/T files", 0,
              st);
        std::string name;
        cmdlg::answer(run, name, 512, st);
        if (st.error()) return;
        // Held in s until the loop ends, so "-nax" can still drop it and leave the original names
        // in o.
        s.naxName = Text(name);
        s.nax = 1;
        msg = "Names for AXS/T files changed";
      } else {
        s.nax = 0;
        s.naxName.blank();
        msg = "Reverting to original names for AXS/T files";
      }
    } else if (code == "nsc" || code == "nse") {
      refuse_nsc(run, tr, st);
      return;
    } else if (code == "m28") {
      s.m28 = sel;
      msg = sel ? "Will use MA28 routines to solve equations"
                : "Will use MA48 routines to solve equations";
    } else if (code == "nwt") {
      o.useNewton = sel;
      msg = sel ? "Will use Newton's method to solve equations"
                : "Will not use Newton's method to solve equations";
    } else if (code == "nas") {
      o.noAssertions = sel;
      msg = sel ? "Not checking assertions" : "Will check assertions";
    } else if (code == "sui") {
      o.saveUpdatedInitial = sel;
      msg = sel ? "Saving updated values of data initialised via formula(initial)s"
                : "Not saving updated values of data initialised via formula(initial)s";
    } else if (code == "cr " && sel) {
      // The code compared has a trailing blank because codes are three characters long. "-cr"
      // matches no branch and is invalid.
      static const char* const kLines[] = {
          "There are several options related to how check-on-read",
          " discrepancies are treated.",
          "You can select these options directly from the main",
          " options menu (even though they are not shown on it).",
          "  Option      Meaning",
          "   CRN       No check-on-read (ie, turned off)",
          "   CRW       Check-on-read discrepancies generate warnings",
          "   CRF       Check-on-read discrepancies are fatal"};
      for (const char* l : kLines) KVTO1(run, "\\n %t", l, 0, st);
      KVTO(run, " ", st);
      if (st.error()) return;
      continue;
    } else if (code == "crn" || code == "crw" || code == "crf") {
      if (sel) {
        // The three codes share one setting, so the last one selected wins, and the minus form of
        // any of them brings back the default.
        o.checkOnRead = code == "crn" ? "nnnn" : code == "crw" ? "wwwn" : "yyyn";
        s.cr = 1;
        msg = code == "crn"   ? "Check-on-read turned off"
              : code == "crw" ? "Check-on-read discrepancies generate warnings"
                              : "Check-on-read discrepancies are fatal";
      } else {
        o.checkOnRead = "wynn";
        s.cr = 0;
        msg = "Check-on-read reverts to the default checks";
      }
    } else if (code == "deb" && sel) {
      cmdlg::ask_debug_flags(run, 200, debg.data(), st);
      if (st.error()) return;
      msg = "Debug options selected";
    } else if (code == "dto") {
      // Works with either sign. The options screen is shown again afterwards, and no message is
      // printed.
      QGCXO1(run, s, o, defLength, defWidth, defDecimals, st);
      if (st.error()) return;
      QGDOP(run, caller, o, s, st);
      if (st.error()) return;
      continue;
    } else {
      invalid = true;
    }
    if (invalid) {
      KVTO(run, "\\n Invalid option code", st);
      if (st.error()) return;
      // A wrong code is forgiven only where it can be typed again; in batch, or with a stiMode
      // other than 'n', the run ends.
      if (s.basic.stiMode != 'n' || s.basic.batch) {
        return tr.fail(kNonRecovery);
      }
      continue;
    }
    if (msg.size() > 70) msg.resize(70);
    KVTO1(run, "%t", Text(msg), 0, st);
    if (st.error()) return;
  }
  cmdlg::finish_basic_options(run, s.basic, st);
  if (st.error()) return;
  // One screen flag drives both settings.
  o.displaysAllSteps = o.termWritesAllSteps = s.dws;
  o.termWriteOrder = s.twc ? "col" : "row";
  o.warnHowWell = s.nwe ? 0 : 1;
  // Both files get the same name, which was entered without its suffix.
  if (qg && s.nax) {
    o.axsName = s.naxName;
    o.axtName = s.naxName;
  }
  // These three flags are reversed on the way into o: m28 at 0 gives useMA48 1.
  o.useMA48 = s.m28 ? 0 : 1;
  o.oneDimAsRows = s.d1c ? 0 : 1;
  o.newPagePerCoeff = s.dpn ? 0 : 1;
  o.omitIdentical = s.doi;
  o.noElementLabels = s.nel;
  // Assigned after the loop, so these two hold whatever was selected in the dialogue.
  o.tempBcv = 1;
  o.furtherSim = 0;
}

void options_and_command_file(Run& run, Text caller, Text banner, RunOptions& o, Status& st) {
  // A reference into module QGDEBG, so flags set in the dialogue and those from the Command file
  // end up in the same place.
  DebugFlags& debg = run.mod<QGDEBG>().DEBG;
  QGCOP(run, caller, banner, debg, o, st);
  // After a blank answer no Command file is open, so there is no unit to read from.
  if (st.error() || !o.cmfInUse) return;
  UnitLines lines(run, o.cmfUnit);
  // Fills the store from which CMDBOP takes the "debug options" statement, so it has to run first.
  read_command_file(run, lines, debg, st);
  if (st.error()) return;
  CMDBOP(run, run.mod<KVCM>(), 200, debg, st);
}

}  // namespace kv
