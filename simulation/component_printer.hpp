// Lists of component numbers shown compactly, in lines of a given width.
// PRCMP writes part of an array with runs of three or more as "M - N" and
// items separated by ", "; KVLSTC is fed one number at a time and writes
// runs of two or more as "M-N". A continued line ends with ",".
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Prints list[first + 1 .. first + count] (list has lsize places) on the
// unit, each line a blank and at most min(width, 200) characters.
void PRCMP(Run& run, int unit, int lsize, const int32_t* list, int count, int first, int width,
           Status& st);

// One line of PRCMP from list[first + 1] on: used characters of line, and
// done, the entries placed.
void PRCMPC(Run& run, int lsize, const int32_t* list, int count, int first, int width,
            std::string& line, int& used, int& done, Status& st);

// The run list[rs..re] onto line, with room characters free of width:
// written, the entries placed; fits, the whole run.
void PRSEQC(Run& run, const int32_t* list, int rs, int re, int width, int& room, std::string& line,
            int& written, bool& fits, Status& st);

// The range "M - N" onto line, whole or not at all.
void PRDSHC(Run& run, int m, int n, int width, int& room, std::string& line, bool& fits,
            Status& st);

// One number onto line; sep 1 asks for ", " before it when the line holds
// something.
void PRNUMC(Run& run, int number, int sep, int width, int& room, std::string& line, bool& fits,
            Status& st);

// What KVLSTC carries between calls: the current run and the line being
// filled (its declared length bounds the width).
struct ListLine {
  int active = 0;  // a run is open
  int first = 0;   // its first number
  int last = 0;    // its last number
  int used = 0;    // characters of line in use
  std::string line;
  explicit ListLine(int len = 80) : line(static_cast<size_t>(len), ' ') {}
};

// have 1: takes number; have 0: writes out what is pending.
void KVLSTC(Run& run, int unit, int width, ListLine& acc, int have, int number, Status& st);

// Adds the item from..to ("from" or "from-to") to the line, writing the
// line first when the item does not fit; flush writes the line.
void KVLSPR(Run& run, int unit, ListLine& acc, int width, int from, int to, int flush, Status& st);

}  // namespace kv
