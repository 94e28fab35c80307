// The options screens and their help texts.
#include "cmdfile/options_screen.hpp"

#include <vector>

#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

const char* mark(bool on) { return on ? "-->" : "   "; }

// One of the fourteen option lines of the main screen.
std::string option_line(const char* lmark, const std::string& left, const char* rmark,
                        const std::string& right, bool rightAt33 = false) {
  std::string l(79, ' ');
  l.replace(2, 3, lmark);
  std::string lf = left;
  lf.resize(26, ' ');
  l.replace(5, 26, lf);
  if (rightAt33) {
    l.replace(32, std::min<size_t>(right.size(), 47), right.substr(0, 47));
  } else {
    l.replace(32, 3, rmark);
    l.replace(35, std::min<size_t>(right.size(), 44), right.substr(0, 44));
  }
  return l;
}

std::string field(const char* code, const char* text) {
  return std::string(" ") + code + " " + text;
}

bool write_line(Run& run, const std::string& l, Status& st) {
  KVTO1(run, "%t", Text(trimmed(Text(l))), 0, st);
  return st.ok();
}

struct Topic {
  const char* codes;  // codes that show the topic, separated by blanks
  const char* hcode;  // heading code
  const char* title;
  std::vector<const char*> text;
};

// Text lines are written after 10 blanks; an empty line separates
// paragraphs.
const std::vector<Topic>& main_topics() {
  static const std::vector<Topic> t = {
      {"eaa",
       "EAA",
       "Echo all activity",
       {"Echoing activity means reporting all reads, formulas, sets, subsets,",
        "displays, writes, backsolves and updates as they are calculated, and",
        "how many nonzeros are in each submatrix.", "",
        "In a simulation the default echoes only the first step; EAA (or",
        "\"eaa = yes ;\" in the Command file) echoes all steps of a multi-step",
        "calculation. Without a simulation the default echoes all activity and",
        "-EAA (or \"eaa = no ;\") turns the echo off."}},
      {"cpu",
       "CPU",
       "Report CPU times",
       {"CPU reports processing times to the screen, and to the LOG file if",
        "there is one: the actual processing time (not the elapsed time) of",
        "each stage of the simulation.", "",
        "This option gives valid reports only under some operating systems",
        "(VAX/VMS is one that does)."}},
      {"nax",
       "NAX",
       "Name AXS/T files",
       {"The Auxiliary Statement and Table files are written by the translator",
        "together with the program and are assumed to have the program's name,",
        "usually with the suffixes .AXS and .AXT.", "",
        "NAX lets you give another path or other file names. It corresponds to",
        "the Command-file statement \"Auxiliary files = ... ;\"."}},
      {"cmf",
       "CMF",
       "Input from a KELVARO command file",
       {"A Command file is a text file of brief commands giving input details",
        "such as the method, the number of steps, file names, the closure and",
        "the shocks. Its syntax is simple and the commands are largely",
        "independent of their order.", "",
        "After CMF and the file's name the program runs without further input",
        "(except reads from files or the terminal)."}},
      {"nsm neq nds nwr nud nas",
       "N**",
       "Do no eq,displays,writes,assertions,updates,simulations",
       {"These options omit the action named.", "",
        "With NUD, updates occur at intermediate steps but the final update of",
        "the data file does not occur. With NEQ no equations are calculated,",
        "so no simulation can be carried out."}},
      {"nir",
       "NIR",
       "Don't do solution iterative refinement",
       {"The default is to carry out iterative refinement of the solution, a",
        "correction that improves accuracy for little extra time and memory.", "",
        "NIR turns it off if the time taken is excessive."}},
      {"nrp",
       "NRP",
       "Don't reuse pivots",
       {"The default saves the pivots of the LU decomposition in the first",
        "step of a multi-step solution and reuses them for later steps. This",
        "often increases speed but does not work for all models.", "", "NRP turns it off."}},
      {"iz1 kz2",
       "IZ1 and KZ2",
       "Zero coefficients options",
       {"Zero coefficients are entries of the Equations matrix that are zero",
        "for the current base data but may be nonzero for other data.", "",
        "The default does not store them on the Equations file in step 1.",
        "Keeping them at step 1 helps the reuse of pivots, so with more than",
        "one or two steps choosing -IZ1 (keeping them) may be more efficient."}},
      {"rqf",
       "RQF",
       "Required figures agreement (extrap)",
       {"The Extrapolation Accuracy (XAC) file reports the figures of accuracy",
        "of each component of each endogenous and backsolved variable.", "",
        "RQF sets the number of figures of agreement required; it decides",
        "which results are annotated with the comments ERA and XRA."}},
      {"svx",
       "SVX",
       "Select variables on XAC file (later)",
       {"By default the XAC file reports all endogenous variables plus the",
        "backsolved variables. SVX lets you select the variables reported."}},
      {"nwe",
       "NWE",
       "Dont't warn how well equations solved",
       {"Warnings are normally given when an equation has not been solved very",
        "accurately (its left-hand side differs from its right-hand side).", "",
        "NWE suppresses these warnings. We advise you never to do this."}},
      {"ssi",
       "SSI",
       "Several subintervals; extrap after each",
       {"Normally three multi-step solutions are extrapolated once, after the", "third.", "",
        "SSI splits the simulation into subintervals, each with three",
        "multi-step calculations and its own extrapolation."}},
      {"dto",
       "DTO",
       "Display, Terminal/Text write Options",
       {"DTO shows a new options screen for displays and for writes to text",
        "files or the terminal.", "",
        "A Carriage-Return there returns you to the main options menu."}},
      {"m28",
       "M28",
       "Use MA28 routines (rather than MA48)",
       {"By default the interpreter and the generated programs solve the",
        "linear equations with the newer MA48 Harwell routines.", "",
        "M28 selects the older MA28 routines."}},
      {"sui",
       "SUI",
       "Save updated formula(initial) data",
       {"By default the updated values of coefficients whose initial values",
        "come from a FORMULA(INITIAL) are not saved.", "",
        "SUI saves them on an extra updated data file holding just these",
        "values; in a Command file use \"sui = yes ;\" and",
        "\"updated formula initial data = <filename> ;\"."}},
      {"nwt",
       "NWT",
       "Use Newton's method",
       {"Newton's method may be useful for models whose equations are all",
        "levels equations. It should rarely (if ever) be used otherwise."}},
  };
  return t;
}

const std::vector<Topic>& display_topics() {
  static const std::vector<Topic> t = {
      {"dpw",
       "DPW",
       "Change page width of display file",
       {"DPW changes the page width in DISPLAY files.", "",
        "Page width can vary from 70 to 200 characters."}},
      {"dpl",
       "DPL",
       "Change page length of display file",
       {"DPL changes the page length in DISPLAY files.", "",
        "The page length can be 20 lines or more."}},
      {"ddc",
       "DDC",
       "Change number of figures after decimal point in displays",
       {"DDC changes the number of figures after the decimal point in DISPLAY", "files.", "",
        "The number can be between 0 and 10."}},
      {"dws",
       "DWS",
       "Do displays and terminal writes at all steps",
       {"By default DISPLAY statements and WRITE statements to the terminal",
        "are carried out only at the first step of a multi-step simulation.",
        "DWS does them at all steps.", "",
        "With a LOG file this traces a coefficient's values over the steps."}},
      {"twc",
       "TWC",
       "Terminal writes in column order",
       {"Arrays written to the terminal are in row order by default. TWC",
        "selects column order, like the text-file order col_order (KVD-4,", "Chapter 6)."}},
      {"dpn",
       "DPN",
       "New page in display files only if needed",
       {"DPN is selected by default: the Display file gets a page break only",
        "when needed. \"-DPN\" at the options screen starts a new page for each",
        "coefficient displayed.", "", "(This default changed with release 7.0.)"}},
      {"d1c",
       "D1C",
       "In display files, show 1-dimensional array as a column",
       {"A one-dimensional array is shown as a row (across the page) by",
        "default. D1C shows it as a column (down the page)."}},
      {"doi",
       "DOI",
       "In display files, omit \"identical\" row messages",
       {"When two or more rows of a displayed matrix are equal, the later rows",
        "are not shown and a message gives how many identical rows there are.", "",
        "DOI shows all values and suppresses these messages."}},
      {"nel",
       "NEL",
       "No element labels on ROW_ORDER or COL_ORDER text files",
       {"ROW_ORDER and COL_ORDER text files normally show element names (or",
        "element numbers when names are not available) for the position of",
        "each number. NEL omits them.", "", "Only ROW_ORDER and COL_ORDER output is affected."}},
  };
  return t;
}

bool has_code(const Topic& t, const std::string& code) {
  const std::string cs = std::string(" ") + t.codes + " ";
  return code.size() == 3 && cs.find(" " + code + " ") != std::string::npos;
}

bool show_topic(Run& run, const Topic& t, Status& st) {
  std::vector<std::string> page = cmdlg::help_heading(t.hcode, t.title);
  for (const char* l : t.text) {
    std::string rest = l;
    while (rest.size() > 69) {  // lines of at most 79 characters
      size_t cut = rest.rfind(' ', 69);
      if (cut == std::string::npos || cut == 0) cut = 69;
      page.push_back(std::string(10, ' ') + rest.substr(0, cut));
      rest = rest.substr(cut + (rest[cut] == ' ' ? 1 : 0));
    }
    page.push_back(std::string(10, ' ') + rest);
  }
  std::vector<Text> lines;
  for (auto& l : page) {
    if (l.size() > 79) l.resize(79);
    lines.emplace_back(l);
  }
  KVTOAC(run, 't', 0, static_cast<int>(lines.size()), lines.data(), 1,
         static_cast<int>(lines.size()), st);
  return st.ok();
}

const char* kNoHelp = " Either '%t' is not an option or help is not available yet.";

}  // namespace

void QGDOP(Run& run, Text caller, const RunOptions& o, const OptionsScreen& s, Status& st) {
  Trace tr(run, "QGDOP ", st);
  const bool qg = caller.sv() == "qg";
  if (!qg && caller.sv() != "rv") {
    return tr.internal("E-Unexpected CALLER");
  }
  cmdlg::show_basic_top(run, qg ? "QORDA-GENERATED PROGRAM" : "RUNVEK", s.basic, st);
  if (st.error()) return;
  const std::string cmfText = field("CMF", "Take inputs from a Command file");
  const std::vector<std::string> lines = {
      qg ? option_line(mark(s.nax), "   NAX Name AXS/T files", mark(o.cmfInUse), cmfText)
         : option_line("   ", "", mark(o.cmfInUse), cmfText),
      option_line(mark(o.echoAll == 'y'), field("EAA", "Echo all activity"),
                  mark(o.selectVariables),
                  "  " + field("SVX", "Select variables on XAC file (later)")),
      option_line(mark(o.reportCpu), field("CPU", "Report CPU times"), mark(o.REQF != 0),
                  "  " + field("RQF", "Required figures agreement (extrap)")),
      option_line(mark(o.reusePivots == 0), field("NRP", "Don't reuse pivots"),
                  mark(o.iterativeRefinement == 0),
                  field("NIR", "Don't do solution iterative refinement")),
      option_line("   ", "", mark(o.keepZerosStep1 == 0),
                  field("IZ1", "Ignore zero coefficients in step 1")),
      option_line("   ", "", mark(o.keepZerosLater == 1),
                  field("KZ2", "Keep zero coefficients in steps 2,3 etc")),
      option_line(mark(o.noEquations), field("NEQ", "Do no equations"), mark(s.nwe),
                  field("NWE", "Don't warn how well equations solved")),
      option_line(mark(o.noDisplays), field("NDS", "Do no displays"), mark(s.ssi),
                  field("SSI", "Several subintervals; extrap after each")),
      option_line(mark(o.noWrites), field("NWR", "Do no writes"), mark(s.m28),
                  field("M28", "Use MA28 routines (rather than MA48)")),
      option_line(mark(o.noAssertions), field("NAS", "Do no assertions"),
                  mark(o.saveUpdatedInitial), field("SUI", "Save updated formula(initial) data")),
      option_line(mark(o.noFinalUpdates), field("NUD", "Do no final updates"), "",
                  std::string(11, ' ') + "Extra Options Screen", true),
      option_line(mark(o.noSimulation), field("NSM", "Don't do simulation"), "",
                  std::string(11, ' ') + std::string(20, '-'), true),
      option_line(mark(o.useNewton), field("NWT", "Use Newton's method"), "",
                  "   DTO Display, Terminal/Text write Options", true),
      option_line(mark(s.cr), " CR  Check-on-read options", "   ", ""),
  };
  for (const auto& l : lines)
    if (!write_line(run, l, st)) return;
  cmdlg::show_basic_bottom(run, st);
}

void QGHOP(Run& run, Text caller, Text typed, std::string& code, Status& st) {
  Trace tr(run, "QGHOP ", st);
  const bool qg = caller.sv() == "qg";
  bool basic = false, all = false;
  cmdlg::help_request(run, typed.str(), code, basic, all, st);
  if (st.error()) return;
  if (!all && !basic) {
    bool known = code == "nsc" || code == "nse";
    for (const auto& t : main_topics())
      known = known || (has_code(t, code) && (qg || code != "nax"));
    if (!known) {
      KVTO1(run, kNoHelp, Text(code), 0, st);
      return;
    }
    if (code == "nsc" || code == "nse") {
      KVTO(run,
           "\\n \\%\\% The options NSC and NSE are no longer available.\\n See section 14.4 of "
           "KVD-3.",
           st);
      return tr.fail("E-Options NSC/NSE no longer available");
    }
  }
  if (!basic) {
    for (const auto& t : main_topics()) {
      if (std::string(t.hcode) == "NAX" && !qg) continue;
      if (!all && !has_code(t, code)) continue;
      if (!show_topic(run, t, st)) return;
      if (!all) return;
      bool stop = false;
      cmdlg::help_continue(run, stop, st);
      if (st.error()) return;
      if (stop) return;
    }
  }
  cmdlg::basic_help(run, Text(code), all, st);
}

void QGDXO1(Run& run, const OptionsScreen& s, Status& st) {
  Trace tr(run, "QGDXO1", st);
  KVTO2(run, "\\n\\n %s%s", "\\x", Text(std::string(49, '+')), Text(std::string(11, '+')), 0, 0,
        st);
  KVTO2(run, "\\n\\n%s%s OPTIONS", "\\x", Text(std::string(14, ' ')), "DISPLAY/TERMINAL/TEXT FILE",
        0, 0, st);
  KVTO1(run, "%s ( --> indicates those in effect )\\n\\n", Text(std::string(13, ' ')), 0, st);
  if (st.error()) return;
  struct L {
    bool on;
    const char* code;
    const char* text;
  };
  const L lines[] = {
      {s.dws != 0, "DWS", "Displays, terminal writes at all steps of a multi-step sim"},
      {s.twc != 0, "TWC", "Terminal writes in column order"},
      {s.pwChanged != 0, "DPW", "Change page width of display file"},
      {s.plChanged != 0, "DPL", "Change page length of display file"},
      {s.decChanged != 0, "DDC", "Change number of figures after decimal point in displays"},
      {s.dpn != 0, "DPN", "New page in display files only if needed"},
      {s.d1c != 0, "D1C", "In display files, show 1-dimensional array as a column"},
      {s.doi != 0, "DOI", "In display files, omit \"identical\" row messages"},
      {s.nel != 0, "NEL", "No element labels on ROW_ORDER or COL_ORDER text files"},
  };
  for (const auto& l : lines) {
    if (!write_line(run, std::string(4, ' ') + mark(l.on) + " " + l.code + " " + l.text, st))
      return;
  }
  KVTO1(run, "\\n  Select an option   :  <opt>%s", "      Deselect an option      : -<opt>", 0, st);
  KVTO1(run, "  Help for an option : ?<opt>%s", "      Help on all options     : ??", 0, st);
  KVTO1(run, "  Redisplay options  : /     %s", "      Return to other Options : Carriage return",
        0, st);
}

void QGHXO1(Run& run, Text typed, std::string& code, Status& st) {
  Trace tr(run, "QGHXO1", st);
  bool basic = false, all = false;
  cmdlg::help_request(run, typed.str(), code, basic, all, st);
  if (st.error()) return;
  bool known = all;
  for (const auto& t : display_topics()) known = known || has_code(t, code);
  if (!known) {
    KVTO1(run, kNoHelp, Text(code), 0, st);
    return;
  }
  for (const auto& t : display_topics()) {
    if (!all && !has_code(t, code)) continue;
    if (!show_topic(run, t, st)) return;
    if (!all) return;
    bool stop = false;
    cmdlg::help_continue(run, stop, st);
    if (st.error()) return;
    if (stop) return;
  }
}

void QGCXO1(Run& run, OptionsScreen& s, RunOptions& o, int defLength, int defWidth, int defDecimals,
            Status& st) {
  Trace tr(run, "QGCXO1", st);
  bool screen = true;
  while (true) {
    if (screen) {
      QGDXO1(run, s, st);
      if (st.error()) return;
      screen = false;
    }
    KVTO(run, "\\nYour selection >", st);
    std::string ans;
    cmdlg::answer(run, ans, 70, st);
    if (st.error()) return;
    for (char& c : ans) c = lower_ascii(c);
    if (trimmed(Text(ans)).empty()) return;
    if (ans[0] == '/') {
      screen = true;
      continue;
    }
    if (ans[0] == '?') {
      std::string code;
      QGHXO1(run, Text(ans).sub(2, 70), code, st);
      if (st.error()) return;
      continue;
    }
    const bool sel = ans[0] != '-';
    const std::string code = sel ? ans.substr(0, 3) : ans.substr(1, 3);
    std::string msg;
    if (code == "dws") {
      s.dws = sel;
      msg = sel ? "Doing displays and terminal writes at all steps"
                : "Not doing displays and terminal writes at all steps";
    } else if (code == "twc") {
      s.twc = sel;
      msg =
          sel ? "Terminal writes will be in column order" : "Terminal writes will be in row order";
    } else if (code == "dpw") {
      if (sel) {
        KVTO(run, "\\n Please enter new page width (between 70 and 200).", st);
        KVTO1(run, "\\n  (Current value is %i.)", " ", o.pageWidth, st);
        int v = 0;
        cmdlg::ask_int_between(run, 70, 200, v, st);
        if (st.error()) return;
        o.pageWidth = v;
        s.pwChanged = 1;
        msg = "Display page width changed to " + std::to_string(v);
      } else {
        o.pageWidth = defWidth;
        s.pwChanged = 0;
        msg = "Resetting display page width to its default value of " + std::to_string(defWidth);
      }
    } else if (code == "dpl") {
      if (sel) {
        KVTO(run, "\\n Please enter new page length (at least 20).", st);
        KVTO1(run, "\\n  (Current value is %i.)", " ", o.pageLength, st);
        int v = 0;
        cmdlg::ask_int_min(run, v, 20, st);
        if (st.error()) return;
        o.pageLength = v;
        s.plChanged = 1;
        msg = "Display page length changed to " + std::to_string(v);
      } else {
        o.pageLength = defLength;
        s.plChanged = 0;
        msg = "Resetting display page length to its default value of " + std::to_string(defLength);
      }
    } else if (code == "ddc") {
      if (sel) {
        KVTO1(run, "\\n Please enter number of figures after the %s",
              "decimal place (between 0 and 10).", 0, st);
        KVTO1(run, "\\n  (Current value is %i.)", " ", o.decimals, st);
        int v = 0;
        cmdlg::ask_int_between(run, 0, 10, v, st);
        if (st.error()) return;
        o.decimals = v;
        s.decChanged = 1;
        msg = "Resetting number of figures after decimal point indisplays to " + std::to_string(v);
      } else {
        o.decimals = defDecimals;
        s.decChanged = 0;
        msg = "Resetting number of figures after decimal point in displays to " +
              std::to_string(defDecimals);
      }
    } else if (code == "dpn") {
      s.dpn = sel;
      msg = sel ? "Will start a new page on display file only when needed"
                : "Each coefficient displayed will start on a new page";
    } else if (code == "d1c") {
      s.d1c = sel;
      msg = sel ? "Any one dimensional array will be displayed as a column"
                : "Any one dimensional array will be displayed as a row";
    } else if (code == "doi") {
      s.doi = sel;
      msg = sel ? "\"Identical\" messages will be not be given in displays"
                : "\"Identical\" messages will be given in displays";
    } else if (code == "nel") {
      s.nel = sel;
      msg = sel ? "Element labels will be not written onROW_ORDER or COL_ORDER text files."
                : "Element labels will be written onROW_ORDER or COL_ORDER text files.";
    } else {
      KVTO(run, "\\n Invalid option code", st);
      if (st.error()) return;
      if (s.basic.stiMode != 'n' || s.basic.batch) {
        return tr.fail("E-Unexpected input in non-recovery mode");
      }
      continue;
    }
    if (msg.size() > 70) msg.resize(70);
    KVTO1(run, "%t", Text(msg), 0, st);
    if (st.error()) return;
  }
}

}  // namespace kv
