// Applying the basic options, their menu and the debug-flag question.
#include "startup/basic_options.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"
#include "startup/options_help.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/temp_log.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

constexpr const char* kNonRecovery = "E-Unexpected input in non-recovery mode";

// The question whether output goes to the terminal too; the answer is read
// in batch mode when batch is set (an answer outside "b", "l", blank ends
// the run), otherwise in the current mode.
void ask_log_mode(Run& run, bool force_batch, char& mode, Status& st) {
  KVTO2(run, " Do you want output to go both to the terminal%s",
        "  or just to the log file  [L]?  %s", " and the log file   [B]", "([B] is the default)", 0,
        0, st);
  if (st.error()) return;
  bool was = true;
  // The current mode is saved so that forcing batch lasts for this one question.
  KVREC(run, was, st);
  if (force_batch) KVSREC(run, false, st);
  FixedStr<1> a;
  ANSCK(run, a, "bl ", st);
  Status own;
  // The mode is put back even when the answer failed. A separate Status keeps the outcome of this
  // call apart from the error in st, which is tested next.
  if (force_batch) KVSREC(run, was, own);
  if (st.error()) return;
  // A blank answer counts as the default, output to both places.
  mode = a[1] == 'l' ? 'l' : 'b';
}

// Starts a newly opened Report file: first the "[Result]" line, then the unit is registered with
// KVSRPT, then the facts about the program. After the first line errors are not returned at once;
// each later step is skipped when st holds one.
void report_lines(Run& run, int unit, Status& st) {
  KVTOG(run, 'f', unit, "[Result]", "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  KVSRPT(run, true, unit, st);
  const int rel = run.get<KVRCONM>().KVIRCON[14];
  // Version numbers that are zero or negative are left out.
  if (!st.error() && rel > 0)
    KVTOG(run, 'f', unit, "KVVer Large = %i", "\\x", "\\x", " ", " ", " ", rel, 0, 0, 0, st);
  int ver = 0;
  KVPVI(run, ver);
  if (!st.error() && ver > 0)
    KVTOG(run, 'f', unit, "PRVer Integer = %i", "\\x", "\\x", " ", " ", " ", ver, 0, 0, 0, st);
  FixedStr<6> id;
  KVCCMP(run, id, st);
  if (!st.error())
    KVTOG(run, 'f', unit, "Compiler identifier = %t", "\\x", "\\x", id, " ", " ", 0, 0, 0, 0, st);
  const KVBAS1& b = run.get<KVBAS1>();
  if (!st.error())
    KVTOG(run, 'f', unit, "Full path name of EXE known = %t", "\\x", "\\x",
          b.PROGRAMFULLPATHNAMEKNOWN ? "yes" : "no", " ", " ", 0, 0, 0, 0, st);
  if (!st.error() && b.PROGRAMFULLPATHNAMEKNOWN)
    KVTOG(run, 'f', unit, "Full path name of EXE = %t", "\\x", "\\x", b.PROGRAMFULLPATHNAME, " ",
          " ", 0, 0, 0, 0, st);
  if (!st.error())
    KVTOG(run, 'f', unit, "Current directory known = %t", "\\x", "\\x",
          b.CURRENTDIRECTORYKNOWN ? "yes" : "no", " ", " ", 0, 0, 0, 0, st);
  if (!st.error() && b.CURRENTDIRECTORYKNOWN)
    KVTOG(run, 'f', unit, "CurrentDirectory = %t", "\\x", "\\x", b.CURRENTDIRECTORY, " ", " ", 0, 0,
          0, 0, st);
}

// The Stored-input and Command files named on the command line are read
// only later; they are made known as the run's inputs now, so that a LOG
// file of the same name is refused instead of replacing them.
void note_command_line_inputs(Run& run, Status& st) {
  const KVBAS1& b = run.get<KVBAS1>();
  // k=0 is the Stored-input file and k=1 the Command file; one not named on the command line is
  // passed over.
  for (int k = 0; k < 2; ++k) {
    const bool named = k == 0 ? b.STICML : b.CMFCML;
    if (!named) continue;
    const std::string name(trimmed(k == 0 ? b.STIFIL.text() : b.CMDFIL.text()));
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    FlOpenSpec sp;
    sp.status = FlStatus::Old;
    sp.readonly = true;
    // The file is opened read-only and closed again at once. A failed open is not an error at this
    // point, and the unit number is given back either way.
    if (fl_open(run, u, name, sp) == 0) fl_close(run, u);
    KVUNIT(run, "end", u, st);
  }
}

}  // namespace

// Tells whether option is one of the three-letter codes that KVPBOP handles. The codes are lower
// case, so callers convert the text first.
void KVBOP(Text option, bool& isbasic, Status& st) {
  (void)st;
  static const char* const kCodes[] = {"bat", "bpr", "asi", "sti", "sif",
                                       "log", "rpt", "klg", "dro", "dre"};
  isbasic = false;
  for (const char* c : kCodes)
    if (eq_fixed(option, Text(c))) isbasic = true;
}

// Selects (sign '+') or deselects ('-') one option. The choice is kept in the caller's variables,
// files are opened or deleted on the spot, and message returns the line for the caller to show.
// When no user can answer again, a refused choice ends the run through st.
void KVPBOP(Run& run, char sign, Text option, bool& batch, bool& brief, char& sti, bool& sif,
            bool& log, FixedStr<70>& message, Text idline, bool& templog, bool& rpt, bool& klg,
            Status& st) {
  Trace tr(run, "KVPBOP", st);
  (void)idline;
  KVPBOPM& m = run.mod<KVPBOPM>();
  KVBAS1& b = run.mod<KVBAS1>();
  if (sign != '+' && sign != '-') return tr.internal("E-Unexpcted ONOFF");
  // Taken once, before the options change anything: selecting "sif" sets batch, yet its failure is
  // still judged by the state at entry.
  const bool interactive = sti == 'n' && !batch;
  auto refuse = [&]() { tr.fail(kNonRecovery); };
  const std::string opt(trimmed(option));
  // An interactive user just gets the message and can choose again. In batch or with stored input
  // the next line read would be out of step with the questions, so the run ends.
  auto invalid = [&]() {
    message = "Invalid option";
    if (!interactive) {
      KVTO(run, "\\n Invalid option", st);
      if (st.error()) return;
      refuse();
    }
  };

  if (sign == '-') {
    if (opt == "bat") {
      batch = false;
      message = "Not running in batch";
    } else if (opt == "bpr") {
      brief = false;
      message = "Full prompts";
    } else if (opt == "klg") {
      klg = false;
      message = "Not keeping temporary log file";
    } else if (opt == "sti" || opt == "asi") {
      message = opt == "sti" ? "Not taking inputs from a Stored-input file"
                             : "Not adding to an incomplete Stored-input file";
      // Inputs already taken from the file cannot be given back, so this ends the run; with sti
      // still 'n' only the message is set.
      if (sti != 'n') {
        KVTO(run,
             opt == "sti" ? "\\n Cannot turn off Stored-input file input."
                          : "\\n Cannot turn off adding to Stored-input file.",
             st);
        if (st.error()) return;
        refuse();
      }
    } else if (opt == "sif") {
      sif = false;
      bool on = false;
      int u = 0;
      // The file is given up step by step whatever happens: the four calls
      // share the one check, the guard's trace on return.
      KVSIF(run, on, u, st);
      if (on) {
        CLSEQ(run, u, "delete", st);
        KVSSIF(run, false, 0, st);
        KVUNIT(run, "end", u, st);
      }
      message = "Not storing inputs on a file";
    } else if (opt == "log") {
      // A log asked for on the command line stays for the whole run, and log keeps its value.
      if (b.LOGCML || b.LONCML) {
        message = "Cannot turn off since -LOG or -LON was on command line";
      } else {
        if (log) {
          // As for "sif": the calls share the one check on return.
          char mode = 'n';
          int u = 0;
          KVLOG(run, mode, u, st);
          if (mode != 'n') {
            CLSEQ(run, u, "delete", st);
            KVSLOG(run, false, 0, 'n', st);
            KVUNIT(run, "end", u, st);
          }
        }
        log = false;
        message = "Not sending output to a log file";
      }
    } else if (opt == "rpt") {
      bool on = false;
      int u = 0;
      // As for "sif": the calls share the one check on return.
      KVRPT(run, on, u, st);
      if (on) {
        CLSEQ(run, u, "delete", st);
        KVSRPT(run, false, 0, st);
      }
      rpt = false;
      message = "Not writing a Report file";
    } else {
      invalid();
    }
    return;
  }

  // Select.
  if (opt == "bat") {
    // Only the choice is recorded here. KVSBOP puts it into force once selection has ended, so the
    // menu can still be answered and the option taken back with "-bat".
    batch = true;
    message = "Running in batch";
  } else if (opt == "bpr") {
    brief = true;
    message = "Brief prompts";
  } else if (opt == "klg") {
    klg = true;
    message = "Keeping temporary log file";
  } else if (opt == "sif") {
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    // KVUNIT takes the number by reference, so a copy is passed to keep u as the unit to open.
    int w = u;
    KVUNIT(run, "w512", w, st);
    KVTO(run, "\\n FILE TO STORE INPUTS ON", st);
    if (st.error()) return;
    FixedStr<512> name;
    int opened = 0;
    OPFILE(run, u, "nwk", "formatted", name, opened, st);
    if (st.error()) return;
    if (opened != 0) {
      sif = true;
      m.SIFUNIT = u;
      KVSSIF(run, true, u, st);
      // Storing inputs implies batch, and here the mode changes at once rather than in KVSBOP, so
      // the remaining answers are already checked as batch ones.
      batch = true;
      KVSREC(run, false, st);
      // The stored file begins with the "bat" option, so a later run that takes its inputs from it
      // goes into batch mode before reading the rest.
      KVTOWE(run, 'f', u, 'a', "bat  !  This runs the program in \"batch\" mode");
      message = "Storing inputs on a file";
    } else {
      message = "(Not storing inputs on a file)";
      KVUNIT(run, "end", u, st);
      if (!interactive) refuse();
    }
  } else if (opt == "log") {
    // A second log is not opened over the first. An interactive user may go on; otherwise the run
    // ends.
    if (log) {
      KVTO(run, " There is already a log file in use.", st);
      if (st.error()) return;
      if (!interactive) refuse();
      return;
    }
    char mode = 'b';
    // An interactive user is not asked: the log goes to both places unless -LON was given. In the
    // other cases the command line decides, and only without it is the question put, with the
    // answer read in batch mode.
    if (interactive && !sif) {
      mode = b.LONCML ? 'l' : 'b';
    } else if (b.LOGCML) {
      mode = 'b';
    } else if (b.LONCML) {
      mode = 'l';
    } else {
      ask_log_mode(run, true, mode, st);
      if (st.error()) return;
    }
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    int opened = 0;
    const bool named = b.LOGCML || b.LONCML;
    if (named) {
      note_command_line_inputs(run, st);
      if (st.error()) return;
      KVTO1(run, "\\n (Opening log file '%t')", b.LOGFIL, 0, st);
      if (st.error()) return;
      OPFLPN(run, u, b.LOGFIL, "nwk", "formatted", opened, st);
    } else {
      KVTO(run, "\\n FILE TO WRITE OUTPUT TO", st);
      if (st.error()) return;
      OPFILE(run, u, "nwk", "formatted", b.LOGFIL, opened, st);
    }
    if (st.error()) return;
    if (opened == 0) {
      message = "(Not sending output to a log file)";
      // The unit number was reserved before the open, so it has to be returned when no file came
      // of it.
      KVUNIT(run, "end", u, st);
      if (!interactive) return refuse();
      // A LOG file asked for on the command line that cannot be created
      // ends the run, interactive or not.
      if (named) {
        // The caller shows message only after a successful return, so it is written here before
        // the run is ended.
        KVTO1(run, "%t", message, 0, st);
        if (st.error()) return;
        return tr.fail("E-Cannot create the LOG file named on the command line");
      }
      return;
    }
    // The mode is remembered because a later "sti" or "asi" starts from it.
    m.LOGUNIT = u;
    m.LOGMODE = mode;
    message = mode == 'b' ? "Sending output to a log file (and the terminal)"
                          : "Sending output just to a log file";
    log = true;
    // For the first log of the run, KVPLOG gets the new unit before that unit is registered as the
    // log, and templog is cleared so this happens once. After "log", "-log", "log" the second log
    // takes the other branch, where the banner is written explicitly.
    if (templog) {
      KVPLOG(run, u, st);
      if (st.error()) return;
      templog = false;
      KVSLOG(run, true, u, mode, st);
    } else {
      KVSLOG(run, true, u, mode, st);
      if (!st.error()) log_banner(run, u, idline, st);
    }
  } else if (opt == "rpt") {
    bool on = false;
    int ru = 0;
    KVRPT(run, on, ru, st);
    if (st.error()) return;
    // Asking twice for a report file is harmless: the open one stays in use and the run goes on,
    // even in batch.
    if (on) {
      message = "Is already a report file open";
      return;
    }
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    int w = u;
    KVUNIT(run, "w612", w, st);
    KVTO(run, "\\n FILE TO WRITE REPORTS TO", st);
    if (st.error()) return;
    FixedStr<512> name;
    int opened = 0;
    OPFILE(run, u, "nwk", "formatted", name, opened, st);
    if (st.error()) return;
    if (opened == 0) {
      message = "(Not writing a report file)";
      KVUNIT(run, "end", u, st);
      return;
    }
    message = "Writing a report file";
    rpt = true;
    // This also registers the unit as the Report file, which the "-rpt" branch relies on to find
    // and delete it.
    report_lines(run, u, st);
  } else if (opt == "sti" || opt == "asi") {
    const bool isasi = opt == "asi";
    // Input can come from one stored file only, so a second "sti" or "asi" ends the run.
    if (sti != 'n') {
      KVTO(run, " Input is already being taken from a Stored-input file.", st);
      if (st.error()) return;
      return refuse();
    }
    char mode = m.LOGMODE;
    // Once input comes from a file, an open log may need a different mode. The command line
    // settles it when it named the Stored-input file; otherwise the question is asked in the
    // current mode. The new mode reaches the log further down, after the file has opened.
    if (!isasi && log) {
      if (b.STICML) {
        mode = b.LONCML ? 'l' : 'b';
      } else {
        ask_log_mode(run, false, mode, st);
        if (st.error()) return;
      }
      m.LOGMODE = mode;
    }
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    if (!b.STICML || isasi) {
      KVTO(run, "\\n STORED-INPUT FILE TO USE", st);
      if (st.error()) return;
    }
    KVSECI(run, false, st);
    int opened = 0;
    if (!isasi && b.STICML) {
      KVTO1(run, "\\n (Opening Stored-input file '%t')", b.STIFIL, 0, st);
      if (!st.error()) OPFLPN(run, u, b.STIFIL, "old", "formatted", opened, st);
    } else if (!isasi) {
      OPFILE(run, u, "old", "formatted", b.STIFIL, opened, st);
    } else {
      int w = u;
      KVUNIT(run, "w512", w, st);
      OPFILE(run, u, "wro", "formatted", b.STIFIL, opened, st);
    }
    {
      // KVSECI was switched off just for the opening and is switched on again here before st is
      // looked at, so a failed open does not leave it off. The separate Status keeps the open's
      // own error in st.
      Status own;
      KVSECI(run, true, own);
    }
    if (st.error()) return;
    // With no file opened, an interactive user returns to the selection and the unit is given
    // back; otherwise the message is shown here, since the caller will not reach its own output,
    // and the run ends.
    if (opened == 0) {
      message = "(Not taking inputs from a Stored-input file)";
      if (!interactive) {
        KVTO1(run, "%t", message, 0, st);
        if (st.error()) return;
        return refuse();
      }
      KVUNIT(run, "end", u, st);
      return;
    }
    m.STIUNIT = u;
    if (!isasi) {
      message = "Taking inputs from a Stored-input file";
      sti = 'u';
      if (log) {
        char cur = 'n';
        int lu = 0;
        // The log is registered again under its own unit with the mode chosen above; nothing is
        // reopened.
        KVLOG(run, cur, lu, st);
        if (!st.error() && cur != 'n') KVSLOG(run, true, lu, mode, st);
      }
    } else {
      message = "Adding to incomplete Stored-input file";
      sti = 'a';
      // Further inputs are added to the incomplete file, so a file opened by "sif" is deleted and
      // its registration cleared. The two options are not in force together after this.
      if (sif) {
        bool on = false;
        int su = 0;
        KVSIF(run, on, su, st);
        if (on) {
          CLSEQ(run, su, "delete", st);
          KVUNIT(run, "end", su, st);
        }
        KVSSIF(run, false, 0, st);
        sif = false;
      }
    }
    // sti is 'u' or 'a' by now. Input no longer comes from a user who could correct it, so batch
    // mode starts immediately.
    KVSSTI(run, sti, u, st);
    batch = true;
    KVSREC(run, false, st);
  } else if (opt == "dro" || opt == "dre") {
    const bool ok = opt == "dro";
    bool flag = false;
    int du = 0;
    FixedStr<512> dname;
    // The first letter of the code says ask ('?') or set ('s'), the second whether the file goes
    // after a good run ('o') or one with an error ('e'). The two choices are independent, so a run
    // may have both.
    KVDFRO(run, ok ? "?o" : "?e", flag, du, dname, st);
    if (st.error()) return;
    if (flag) {
      message = ok ? "DRO already chosen" : "DRE already chosen";
      return;
    }
    int u = 0;
    KVUNIT(run, "new", u, st);
    if (st.error()) return;
    KVTO(run, ok ? "\\n FILE TO DELETE IF RUN OK" : "\\n FILE TO DELETE IF RUN WITH ERROR", st);
    if (st.error()) return;
    int opened = 0;
    OPFILE(run, u, "wro", "formatted", dname, opened, st);
    if (st.error()) return;
    if (opened == 0) {
      message = "(Could not open file to delete)";
      KVUNIT(run, "end", u, st);
      return;
    }
    // The file was opened only to make sure of its name and unit; it is registered below and stays
    // until the run's outcome is known.
    message =
        ok ? "Deleting specified file if run ok" : "Deleting specified file if run with error";
    flag = true;
    KVDFRO(run, ok ? "so" : "se", flag, u, dname, st);
  } else {
    invalid();
  }
}

// Puts the final choices into force after the selection ends. Only switches that are on are acted
// on, so batch and brief left false keep the modes as they stand.
void KVSBOP(Run& run, bool batch, bool brief, Status& st) {
  Trace tr(run, "KVSBOP", st);
  if (batch) KVSREC(run, false, st);
  if (brief) KVSFPR(run, false, st);
  bool on = false;
  int ru = 0;
  KVRPT(run, on, ru, st);
  if (st.error()) return;
  if (on) {
    FixedStr<70> rel;
    RELINF(run, rel, st);
    // Characters 19 to 70 of the release text are written, without the 18 in front of them.
    KVTOWE(run, 'f', ru, 'a', Text("Release = " + rel.text().sub(19, 70).str()));
  }
  char state = 'n';
  int su = 0;
  KVSTI(run, state, su, st);
  if (st.error()) return;
  if (state == 'u') KVFNRP(run, "STI file", su, st);
  if (state == 'a') KVFNRP(run, "ASI file", su, st);
}

// Shows the menu in two parts, "top" for the options with their marks and "bot" for the ways to
// answer; any other part is an internal error.
void KVDBOP(Run& run, Text title, Text part, bool batch, bool brief, char sti, bool sif, bool log,
            Status& st) {
  Trace tr(run, "KVDBOP", st);
  auto mark = [](bool on) { return Text(on ? "-->" : "   "); };
  // Each row does nothing once st holds an error, so the rows can follow one another without a
  // test between them.
  auto row = [&](Text f1, Text f2, Text t1, Text t2) {
    if (st.error()) return;
    KVTOG(run, 't', 0, f1, f2, "\\x", t1, t2, " ", 0, 0, 0.0f, 0.0f, st);
  };
  if (eq_fixed(part, "top")) {
    row("\\n\\n %s%s", "\\x", "+++++++++++++++++++++++++++++++++++++++++++++++++", "+++++++++++");
    row("\\n\\n%s%s OPTIONS", "\\x", "                   ", title);
    row("%s ( --> indicates those in effect )", "\\x", "             ", " ");
    // One row shows two options, each with its own mark. STI and ASI are both read from sti, so at
    // most one of them carries the arrow.
    row("\\n  %s BAT Run in batch         ", " %s STI Take inputs from a Stored-input file",
        mark(batch), mark(sti == 'u'));
    row("  %s BPR Brief prompts        ", " %s SIF Store inputs on a file", mark(brief), mark(sif));
    row("  %s LOG Output to log file   ", " %s ASI Add to incomplete Stored-input file", mark(log),
        mark(sti == 'a'));
  } else if (eq_fixed(part, "bot")) {
    row("\\n Select an option   :  <opt>%s", "\\x", "      Deselect an option      : -<opt>", " ");
    row(" Help for an option : ?<opt>%s", "\\x", "      Help on all options     : ??", " ");
    row(" Redisplay options  : /%s\\n", "\\x",
        "           Finish option selection : Carriage return", " ");
  } else {
    return tr.internal("E-Unexpected PART");
  }
}

void KVDBSL(Run& run, int n, int* flags, Status& st) {
  Trace tr(run, "KVDBSL", st);
  KVTO(run, "\\n Setting DEBUG options", st);
  if (st.error()) return;
  // All flags are cleared first, so the result depends only on the numbers entered now.
  for (int i = 0; i < n; ++i) flags[i] = 0;
  KVTO(run, "\\n Enter the total number of DEBUG options:", st);
  if (st.error()) return;
  int count = 0;
  // The upper limit is the smaller of n and the 100 places in list: n=40 allows 40 numbers, n=250
  // allows 100.
  KVBET(run, 0, n < 100 ? n : 100, count, st);
  if (st.error()) return;
  KVTO(run, "\\n Enter the list of DEBUG numbers:", st);
  if (st.error()) return;
  int list[100] = {};
  KVINIA(run, 100, list, 1, count, 1, st);
  if (st.error()) return;
  bool recovery = true;
  KVREC(run, recovery, st);
  for (int k = 0; k < count; ++k) {
    const int v = list[k];
    // Option numbers count from 1, the flags from 0: number 7 sets flags[6]. A number entered
    // twice sets the same flag again.
    if (v >= 1 && v <= n) {
      flags[v - 1] = 1;
      continue;
    }
    KVTO1(run, " DEBUG option number %i is %s", "invalid and has been ignored.", v, st);
    if (st.error()) return;
    // With recovery an invalid number is skipped and the rest are still used; without it the first
    // one ends the run, after the line naming it.
    if (!recovery) {
      return tr.fail(kNonRecovery);
    }
  }
}

// Gathers the basic options until a blank selection or, with nomenu, until the command-line keys
// are used up. KVPBOP carries out each one, and KVSBOP then applies the batch and brief choices.
void KVCBOP(Run& run, Text idline, bool keysallowed, bool nomenu, Status& st) {
  Trace tr(run, "KVCBOP", st);
  const KVBAS1& b = run.get<KVBAS1>();
  const bool keysmode = keysallowed && (b.STICML || b.CMFCML || b.LOGCML || b.LONCML);
  // A Stored-input or Command file on the command line means batch from the start, which also
  // makes KVPBOP treat failures as final.
  bool batch = keysmode && (b.STICML || b.CMFCML);
  bool brief = false, sif = false, log = false, templog = true, rpt = false, klg = false;
  char sti = 'n';
  auto menu = [&]() {
    KVDBOP(run, "KELVARO", "top", batch, brief, sti, sif, log, st);
    if (!st.error()) KVDBOP(run, " ", "bot", batch, brief, sti, sif, log, st);
  };
  // The keys are replayed as if they had been typed. With both -LOG and a Stored-input file, turn
  // 1 selects "log", turn 2 selects "sti", and turn 3 ends or shows the menu. A turn whose key is
  // absent moves on without a selection.
  int turn = 0;  // 0 menu; 1, 2, 3 the turns of the command-line keys
  if (keysmode) {
    KVTO(run, "\\n (Processing command line options.)\\n", st);
    turn = 1;
  } else {
    menu();
  }
  if (st.error()) return;
  for (;;) {
    // A fresh blank line each time round, so a selection written by replace leaves only blanks
    // behind its three letters.
    std::string sel(70, ' ');
    if (turn == 1) {
      turn = 2;
      if (!(b.LOGCML || b.LONCML)) continue;
      // The log comes before the stored input, so that "sti" finds it open and can set its mode.
      sel.replace(0, 3, "log");
    } else if (turn == 2) {
      turn = 3;
      if (b.STICML) {
        sel.replace(0, 3, "sti");
      } else if (nomenu) {
        // With no Stored-input key and no menu allowed there is nothing more to select.
        break;
      } else {
        turn = 0;
        menu();
        if (st.error()) return;
        continue;
      }
    } else if (turn == 3) {
      if (nomenu) break;
      turn = 0;
      menu();
      if (st.error()) return;
      continue;
    } else {
      KVTO(run, "Your selection >", st);
      if (st.error()) return;
      KVINCS(run, sel, st);
      if (st.error()) return;
    }
    // The codes are compared in lower case, so "LOG" and "log" select the same option.
    QBTRCS(run, sel, "LOWER", st);
    if (st.error()) return;
    // An empty line finishes the selection, as the last line of the menu says.
    if (trimmed(Text(sel)).empty()) break;
    if (sel[0] == '/') {
      if (turn == 0) menu();
      if (st.error()) return;
      continue;
    }
    if (sel[0] == '?') {
      std::string rest = sel.substr(1);
      FixedStr<3> opt;
      KVHOP(run, rest, 3, opt, st);
      if (st.error()) return;
      continue;
    }
    const bool off = sel[0] == '-';
    // A deselection skips the minus sign: "-log" gives characters 2 to 4, "log" gives 1 to 3.
    // Anything after the code is ignored.
    const Text opt = Text(sel).sub(off ? 2 : 1, off ? 4 : 3);
    FixedStr<70> message;
    KVPBOP(run, off ? '-' : '+', opt, batch, brief, sti, sif, log, message, idline, templog, rpt,
           klg, st);
    if (st.error()) return;
    KVTO1(run, "%t\\n", message, 0, st);
    if (st.error()) return;
  }
  KVSBOP(run, batch, brief, st);
  if (st.error()) return;
  // KVTLG gets the final state of the temporary log. It is skipped only when the menu is
  // suppressed and no log was asked for on the command line.
  if (!(nomenu && !b.LOGCML && !b.LONCML)) {
    KVTLG(run, templog, klg, st);
  }
}

}  // namespace kv
