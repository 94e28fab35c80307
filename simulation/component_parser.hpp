// Lists of component numbers typed by users, such as "1-5, 7 9 12 - 14",
// read into an integer array. CLCMP2 reads one text at a time and keeps its
// state between the texts of one list (in the run's CLCMP2S), so a list may
// run over several lines or several words of a statement. A bad list is
// reported with the text, a line with "?" under the offending word and the
// message; OK is then 0 and the status stays blank, so the caller can ask
// again.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Which text of a list a call reads.
enum class ListText {
  First,    // the first text of a list
  Further,  // a further text
  Last,     // the last text
  Whole,    // a whole list in one text
};

// The list being filled: entries NUM + 1 onwards of list (room for DCOMP
// entries), count of them found, and whether they strictly increase.
struct ComponentStore {
  int32_t* list = nullptr;
  int DCOMP = 0;
  Text capname = " ";
  int NUM = 0;
  int count = 0;
  int sorted = 1;
};

// How a list ends: exactly one of NTOT > 0 (count mode: NTOT integers),
// ENDNI (word mode: at the first word that is not an integer) and ENDSCO
// (semicolon mode: at ";"). dups 1 lets a number appear twice.
struct ListEnd {
  int NTOT = 0;
  int ENDNI = 0;
  int ENDSCO = 0;
  int dups = 0;
};

// The parse state kept between the texts of one list.
struct CLCMP2S {
  int state = 1;       // 1 expecting an integer, 2 after M, 3 after "M -"
  int M = 0;           // the pending first number
  int N = 0;           // the second number of a range
  int rangeEnded = 0;  // a range has just been added
};

// One text of a list. check 1 refuses a list longer than the variable's
// ncomp components (varname names it). Results: OK, DONE (the end of the
// list was found in this text) and endpos (word mode: the first character
// of the word that ended the list; semicolon mode: the character after ";").
void CLCMP2(Run& run, ListText action, Text text, int check, Text varname, int ncomp,
            ComponentStore& cs, const ListEnd& rule, int& OK, int& DONE, int& endpos, Status& st);

// CLCMP2 without the check against a variable.
void CLCMP(Run& run, ListText action, Text text, ComponentStore& cs, const ListEnd& rule, int& OK,
           int& DONE, int& endpos, Status& st);

// Adds M (PONE) or M..N (PRANGE) to the list. status 0 added; 1 duplicate
// (value: the number already listed); 2 M greater than N; 3 the list is
// full (value: the room it would need).
void PONE(ComponentStore& cs, int64_t M, int& status, int64_t& value);
void PRANGE(ComponentStore& cs, int64_t M, int64_t N, int& status, int64_t& value);

// Reads NTOT component numbers into entries NUM + 1 onwards, a line of at
// most linelen (cut to 200) characters at a time. result "ok", or "no"
// after a reported error.
void RDCMP(Run& run, int32_t* list, int DCOMP, Text capname, int NTOT, int NUM, int linelen,
           FixedStr<2>& result, Status& st);

}  // namespace kv
