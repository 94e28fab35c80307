// Small versions of the start-up dialogue services used by the options
// screens (see dialogue_links.hpp).
#include "cmdfile/dialogue_links.hpp"

#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "startup/basic_options.hpp"
#include "startup/options_help.hpp"
#include "startup/typed_answers.hpp"

namespace kv::cmdlg {

// KVINCS writes into a view laid over the string, so the string must already have its final
// length. The line therefore comes back with len characters, trailing blanks included.
void answer(Run& run, std::string& line, int len, Status& st) {
  line.assign(static_cast<size_t>(len), ' ');
  KVINCS(run, MutText(line), st);
}

void ask_int(Run& run, int& value, Status& st) { KVINNT(run, value, st); }

void ask_int_min(Run& run, int& value, int min, Status& st) { KVINIM(run, value, min, st); }

void ask_int_between(Run& run, int lo, int hi, int& value, Status& st) {
  KVBET(run, lo, hi, value, st);
}

// ANSCK needs a character field to write to, so a one-character string is lent to it. ans is
// replaced even when the status ends in error, so test st before using it.
void ask_choice(Run& run, char& ans, Text choices, Status& st) {
  std::string a(1, ' ');
  ANSCK(run, MutText(a), choices, st);
  ans = a[0];
}

// The status is local, so a failure in KVBOP does not reach the caller.
bool is_basic_option(Text code) {
  bool basic = false;
  Status own;
  KVBOP(code, basic, own);
  return basic;
}

// BasicOptions keeps its switches as int while KVPBOP changes bool variables, hence the copies out
// and back; stiMode is passed directly. The copying back also happens after an error.
void apply_basic_option(Run& run, char sign, Text code, BasicOptions& b, std::string& msg,
                        Text banner, int& tempLogPending, int& keepTempLog, Status& st) {
  bool batch = b.batch, brief = b.brief, sif = b.sif, log = b.log, templog = tempLogPending,
       rpt = b.report, klg = keepTempLog;
  FixedStr<70> message;
  KVPBOP(run, sign, code, batch, brief, b.stiMode, sif, log, message, banner, templog, rpt, klg,
         st);
  b.batch = batch;
  b.brief = brief;
  b.sif = sif;
  b.log = log;
  b.report = rpt;
  tempLogPending = templog;
  keepTempLog = klg;
  msg = std::string(message.trim());
}

void finish_basic_options(Run& run, const BasicOptions& b, Status& st) {
  KVSBOP(run, b.batch, b.brief, st);
}

void show_basic_top(Run& run, Text title, const BasicOptions& b, Status& st) {
  KVDBOP(run, title, "top", b.batch, b.brief, b.stiMode, b.sif, b.log, st);
}

void show_basic_bottom(Run& run, Status& st) {
  KVDBOP(run, " ", "bot", false, false, 'n', false, false, st);
}

// flags1 is numbered from 1, so element 0 is skipped: with n = 3 the routine works on flags1[1] to
// flags1[3], and the array needs n + 1 elements.
void ask_debug_flags(Run& run, int n, int* flags1, Status& st) { KVDBSL(run, n, flags1 + 1, st); }

// typed is taken by value because it is resized here to 69 characters, which pads or cuts it. code
// comes back three characters long, so a shorter option keeps its trailing blanks.
void help_request(Run& run, std::string typed, std::string& code, bool& basic, bool& all,
                  Status& st) {
  typed.resize(69, ' ');
  std::string option(3, ' ');
  KVIBOP(run, MutText(typed), 3, MutText(option), basic, all, st);
  code = option;
}

// The three lines are made 79 blanks long before KVBHM fills them. Its status stays here, so the
// caller gets three lines even after a failure.
std::vector<std::string> help_heading(Text code, Text title) {
  std::vector<std::string> lines(3, std::string(79, ' '));
  Status own;
  KVBHM(code, title, 79, lines.data(), own);
  return lines;
}

void help_continue(Run& run, bool& stop, Status& st) { KVBBM(run, stop, st); }

void basic_help(Run& run, Text code, bool all, Status& st) { KVBHOP(run, code, all, st); }

}  // namespace kv::cmdlg
