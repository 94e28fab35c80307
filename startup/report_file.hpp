// The Report file's name lines, the "(message 'full name'.)" lines that name
// an open file, and the two files to delete at the end of the run.
#pragma once

#include <string>
#include <string_view>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

struct KVDFROM {
  FixedStr<512> OKNAME;
  FixedStr<512> ERRNAME;
};

// Writes "key = full name" of the file on unit to the Report file.
void KVFNRP(Run& run, Text key, int unit, Status& st);

// Writes "Log file = ..." to the Report file when there is a LOG file.
void KVLFRP(Run& run, Status& st);

// Names the file on unit with message (outunit 0: terminal and LOG; else that file, as comments).
void KVIEFN(Run& run, int outunit, int unit, Text message, Status& st);
// The same for a file known by its full name (one no longer on a unit).
void KVIEFS(Run& run, int outunit, std::string name, Text message, Status& st);
// As KVIEFN, naming the file as it is on the disk now: a new output the
// run has yet to complete is under its temporary name.
void name_on_disk(Run& run, int outunit, int unit, Text message, Status& st);

// A notice of the system's, head + " '" + name + "'" + tail: on one line
// where that is at most kNoticeWidth characters, else the head on a line of
// its own and the name with the tail on the next, each further line one
// blank further in than the head; a head or tail too wide for one line is
// carried on at its blanks (the name, with what touches its end, one
// word). To the terminal and LOG file (outunit 0), or to outunit as
// comments ("!" first). With engine, a further line to the terminal goes
// through the message engine, which wraps a name too long for the terminal
// (KVIEFS's, while the run has no error).
void say_notice(Run& run, int outunit, std::string_view head, std::string_view name,
                std::string_view tail, bool engine = false);
// The widest line of a notice: with the blank each line is given first,
// 78 columns.
inline constexpr size_t kNoticeWidth = 77;

// Sets ("so", "se") or asks ("?o", "?e") the file to delete when the run ends ok / with an error.
void KVDFRO(Run& run, Text action, bool& flag, int& unit, MutText name, Status& st);

}  // namespace kv
