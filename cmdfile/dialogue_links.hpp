// The services of the start-up dialogue that the options screens use:
// typed answers, integer answers with their limits, one-letter choices, and
// the basic options' screen parts, help heading and continue question.
// Each forwards to start-up's routine (KVINCS, KVINNT, KVINIM, KVBET,
// ANSCK, KVBOP, KVPBOP, KVSBOP, KVDBOP, KVDBSL, KVIBOP, KVBHM, KVBBM,
// KVBHOP): the answers come from the terminal or the Stored-input file.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv::cmdlg {

// The state of the basic options shown and changed on the options screen.
struct BasicOptions {
  int batch = 0;
  int brief = 0;
  char stiMode = 'n';  // "n" none, "u" from a Stored-input file, "a" adding
  int sif = 0;
  int log = 0;
  int report = 0;
};

// One answer line, comment removed, cut or blank-padded to len.
void answer(Run& run, std::string& line, int len, Status& st);
// One integer; at least min; between lo and hi.
void ask_int(Run& run, int& value, Status& st);
void ask_int_min(Run& run, int& value, int min, Status& st);
void ask_int_between(Run& run, int lo, int hi, int& value, Status& st);
// One of the characters of choices (case swapped accepted).
void ask_choice(Run& run, char& ans, Text choices, Status& st);

bool is_basic_option(Text code);
// Applies a basic option ('+' or '-'); msg is the confirmation text.
void apply_basic_option(Run& run, char sign, Text code, BasicOptions& b, std::string& msg,
                        Text banner, int& tempLogPending, int& keepTempLog, Status& st);
void finish_basic_options(Run& run, const BasicOptions& b, Status& st);
void show_basic_top(Run& run, Text title, const BasicOptions& b, Status& st);
void show_basic_bottom(Run& run, Status& st);
void ask_debug_flags(Run& run, int n, int* flags1, Status& st);

// The first word of the text typed after "?" (asked for when blank): code
// (its first three characters, lower case), whether it is a basic option and
// whether all options ("??") are asked for.
void help_request(Run& run, std::string typed, std::string& code, bool& basic, bool& all,
                  Status& st);
// The three heading lines of a help page.
std::vector<std::string> help_heading(Text code, Text title);
// Asks whether to go on with the help; stop is true for a non-blank answer.
void help_continue(Run& run, bool& stop, Status& st);
// The help of the basic options (one, or all).
void basic_help(Run& run, Text code, bool all, Status& st);

}  // namespace kv::cmdlg
