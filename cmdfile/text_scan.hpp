// Text scanners of the Command-file code. The word finder is the word
// splitter's rule with a silent mode (the count pass of the reader reports
// nothing); the others are fronts of the shared string and conversion
// routines (KVRMCC, KVISEX, KVCTIP, KVCHTR, ICCHEQ).
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"

namespace kv::cmscan {

// Next word of line at or after 1-based position start. Blanks and tabs
// separate words; with seps non-empty each of its characters is a word of
// its own; with quotes a word that begins with a double quote runs to the
// next double quote. An opening quote without a closing one ends the words
// of the line (with show, the line, a marker and a message are written).
// Returns true with the word's first and last positions.
bool next_word(Run& run, Text line, int start, Text seps, bool quotes, bool show, int& ws, int& we);

// Tabs become blanks silently; every other character with code below 32 or
// 127 becomes a blank and the first such position (1-based, 0 if none) is
// returned.
int clean_controls(Run& run, std::string& line, char tab);

// Removes the comment of line[0..len): the first "!" not doubled starts it;
// "!!" stands for one "!". Returns the length of the text before it.
int remove_comment(std::string& line, int len);

// All digits (no sign) up to the trimmed length; value set when true.
bool digits_value(Run& run, Text t, int& value);

// A decimal number (optional sign, one point, optional exponent letter E
// or D with optional sign); value set when true. Leaves no floating-point
// exception flag raised.
bool real_value(Run& run, Text t, float& value);

// Equal lengths and equal letters with case ignored.
bool same_nocase(Text a, Text b);

// Last non-blank position (0 when blank).
int last_nonblank(Text t);

}  // namespace kv::cmscan
