// Small versions of the start-up dialogue services used by the options
// screens (see dialogue_links.hpp).
#include "cmdfile/dialogue_links.hpp"

#include <istream>

#include "cmdfile/text_scan.hpp"
#include "frame/messages.hpp"
#include "startup/run_control.hpp"

namespace kv::cmdlg {

namespace {

bool batch_mode(Run& run) {
  bool rec = true;
  Status s;
  KVREC(run, rec, s);
  return !rec;
}

bool read_line(Run& run, std::string& line, Status& st) {
  if (!std::getline(*run.in, line)) {
    st.set("E-End of input");
    PERETM(run, "KVINCS", st.text());
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void answer(Run& run, std::string& line, int len, Status& st) {
  std::string l;
  while (true) {
    if (!read_line(run, l, st)) return;
    cmscan::clean_controls(l, '\t');
    const int n = cmscan::remove_comment(l, static_cast<int>(l.size()));
    if (n == 0 && !l.empty()) continue;  // a comment line
    l.resize(static_cast<size_t>(n));
    break;
  }
  l.resize(static_cast<size_t>(len), ' ');
  line = l;
}

void ask_int(Run& run, int& value, Status& st) {
  while (true) {
    std::string l;
    answer(run, l, 500, st);
    if (st.error()) return PERET(run, "KVINNT");
    const std::string t(trimmed(Text(l)));
    std::string_view v = t;
    const bool neg = !v.empty() && v[0] == '-';
    if (neg) v.remove_prefix(1);
    int x = 0;
    if (cmscan::digits_value(Text(v), x)) {
      value = neg ? -x : x;
      return;
    }
    KVTO(run, "Expecting an integer.", st);
    if (batch_mode(run)) {
      st.set("E-Unexpected input in non-recovery mode");
      return PERETM(run, "KVINI2", st.text());
    }
    KVTO(run, "\\n Please input the integer again.", st);
  }
}

void ask_int_min(Run& run, int& value, int min, Status& st) {
  while (true) {
    ask_int(run, value, st);
    if (st.error()) return PERET(run, "KVINIM");
    if (value >= min) return;
    KVTOG(run, 't', 0, "\\n Your response must be greater than or equal to %i.", "\\x", "\\x", " ", " ", " ", min, 0, 0,
          0, st);
    if (batch_mode(run)) {
      st.set("E-Unexpected input in non-recovery mode");
      return PERETM(run, "KVINIM", st.text());
    }
    KVTO(run, " Please enter your response again.", st);
  }
}

void ask_int_between(Run& run, int lo, int hi, int& value, Status& st) {
  while (true) {
    ask_int(run, value, st);
    if (st.error()) return PERET(run, "KVBET ");
    if (value < lo)
      KVTO2(run, "\\n Your input %i is lower than expected.", "\\n  It must be at least %i.", " ", " ", value, lo, st);
    else if (value > hi)
      KVTO2(run, "\\n Your input %i is larger than expected.", "\\n  It must not be more than %i.", " ", " ", value, hi,
            st);
    else
      return;
    if (batch_mode(run)) {
      st.set("E-INVALID INPUT IN NON-RECOVERY MODE");
      return PERETM(run, "KVBET ", st.text());
    }
    KVTO2(run, "\\n Please input the integer again.", "\\n  (It must be between %i and %i.)", " ", " ", lo, hi, st);
  }
}

void ask_choice(Run& run, char& ans, Text choices, Status& st) {
  while (true) {
    std::string l;
    answer(run, l, 1, st);
    if (st.error()) return PERET(run, "ANSCK ");
    const char c = l[0];
    for (int i = 0; i < choices.len; ++i) {
      if (choices.p[i] == c || choices.p[i] == lower_ascii(c) || choices.p[i] == upper_ascii(c)) {
        ans = choices.p[i];
        return;
      }
    }
    KVTO1(run, " Your choice '%t' is not one of those expected.", Text(l), 0, st);
    if (batch_mode(run)) {
      st.set("E-Unexpected choice in batch");
      return PERETM(run, "ANSCK ", st.text());
    }
    KVTO(run, "Please enter your choice again.", st);
  }
}

bool is_basic_option(Text code) {
  static const char* const kCodes[] = {"bat", "bpr", "asi", "sti", "sif", "log", "rpt", "klg", "dro", "dre"};
  for (const char* c : kCodes)
    if (trimmed(code) == c) return true;
  return false;
}

void apply_basic_option(Run& run, char sign, Text code, BasicOptions& b, std::string& msg, Text banner,
                        int& tempLogPending, int& keepTempLog, Status& st) {
  (void)banner;
  (void)tempLogPending;
  const bool on = sign == '+';
  const std::string c(trimmed(code));
  if (c == "bat") {
    b.batch = on;
    KVSREC(run, !on, st);
    msg = on ? "Running in batch mode" : "Not running in batch mode";
  } else if (c == "bpr") {
    b.brief = on;
    msg = on ? "Brief prompts" : "Full prompts";
  } else if (c == "klg") {
    keepTempLog = on;
    msg = on ? "Keeping the temporary log" : "Not keeping the temporary log";
  } else {
    // The options that open files (STI, ASI, SIF, LOG, RPT, DRO, DRE) need
    // start-up's option routine.
    msg = "(Option " + c + " is not available here.)";
  }
  if (st.error()) PERET(run, "KVPBOP");
}

void finish_basic_options(Run& run, const BasicOptions& b, Status& st) {
  if (b.batch) KVSREC(run, false, st);
  if (st.error()) PERET(run, "KVSBOP");
}

void show_basic_top(Run& run, Text title, const BasicOptions& b, Status& st) {
  auto mark = [](bool on) { return on ? std::string("-->") : std::string("   "); };
  KVTO(run, Text(" " + std::string(60, '+')), st);
  KVTO1(run, "%t OPTIONS", title, 0, st);
  KVTO(run, "( --> indicates those in effect )", st);
  KVTO(run, Text(mark(b.batch) + " BAT Run in batch           " + mark(b.stiMode == 'u') +
                 " STI Take inputs from a Stored-input file"),
       st);
  KVTO(run, Text(mark(b.brief) + " BPR Brief prompts          " + mark(b.sif) + " SIF Store inputs on a file"), st);
  KVTO(run, Text(mark(b.log) + " LOG Output to LOG file     " + mark(b.stiMode == 'a') +
                 " ASI Add to incomplete Stored-input file"),
       st);
  if (st.error()) PERET(run, "KVDBOP");
}

void show_basic_bottom(Run& run, Status& st) {
  KVTO2(run, "Select an option   :  <opt>%s", "\\x", "      Deselect an option      : -<opt>", " ", 0, 0, st);
  KVTO2(run, "Help for an option : ?<opt>%s", "\\x", "      Help on all options     : ??", " ", 0, 0, st);
  KVTO2(run, "Redisplay options  : /%s", "\\x", "      Finish option selection : Carriage return", " ", 0, 0, st);
  if (st.error()) PERET(run, "KVDBOP");
}

void ask_debug_flags(Run& run, int n, int* flags1, Status& st) {
  KVTO(run, "\\n Enter the total number of DEBUG options:", st);
  int count = 0;
  ask_int_between(run, 0, n < 100 ? n : 100, count, st);
  if (st.error()) return PERET(run, "KVDBSL");
  for (int i = 0; i < count; ++i) {
    int f = 0;
    ask_int_between(run, 1, n, f, st);
    if (st.error()) return PERET(run, "KVDBSL");
    flags1[f] = 1;
  }
}

void help_request(Run& run, std::string typed, std::string& code, bool& basic, bool& all, Status& st) {
  int ws = 0, we = 0;
  while (!cmscan::next_word(run, Text(typed), 1, "", false, false, ws, we)) {
    KVTO(run, "Please enter help option", st);
    answer(run, typed, 69, st);
    if (st.error()) return PERET(run, "KVIBOP");
  }
  std::string w = typed.substr(static_cast<size_t>(ws - 1), static_cast<size_t>(we - ws + 1));
  for (char& c : w) c = lower_ascii(c);
  all = w[0] == '?';
  code = all ? "" : w.substr(0, 3);
  basic = !all && is_basic_option(Text(code));
}

std::vector<std::string> help_heading(Text code, Text title) {
  std::string rule(79, '=');
  const std::string mid = " " + std::string(trimmed(code)) + ": " + std::string(trimmed(title)) + " ";
  if (mid.size() < 70) rule.replace(5, mid.size(), mid);
  return {" ", rule, " "};
}

void help_continue(Run& run, bool& stop, Status& st) {
  KVTO(run, " ", st);
  KVTO1(run, " ======================================%s", "=======================================", 0, st);
  KVTO(run, " ", st);
  KVTO(run, " Enter <Carriage Return> to continue HELP information, or", st);
  KVTO(run, " any other key to stop HELP information.", st);
  std::string l;
  answer(run, l, 1, st);
  if (st.error()) return PERET(run, "KVBBM ");
  stop = l[0] != ' ';
}

void basic_help(Run& run, Text code, bool all, Status& st) {
  KVTO1(run, " (Help on the basic option%t is given by the start-up dialogue.)", all ? Text("s") : Text(" " + code.str()),
        0, st);
  if (st.error()) PERET(run, "KVBHOP");
}

}  // namespace kv::cmdlg
