// Argument lists naming components: a bracketed list of set names and
// quoted element names, as in X(COM,"usa"), each argument standing for all
// elements of a set or for one element. CLAS parses the list (keeping its
// state between the texts of one list in the run's CLASS), CLCMPA turns a
// variable name with its parsed arguments into component numbers, CLCMA1
// maps a position of a subset into the variable's argument set, and KVPARG
// numbers a component from its argument positions.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/lookups.hpp"
#include "hafile/hafile.hpp"
#include "simulation/choice_views.hpp"

namespace kv {

// Which text of a list a CLAS call reads.
enum class ArgText {
  First,    // the first text
  Further,  // a further text
  Whole,    // the whole list in one text
};

// A parsed argument list (the caller owns it for the whole list).
struct ParsedArgs {
  int MAXARG = 7;
  int NARG = 0;                  // arguments found (counts on past MAXARG)
  std::vector<int> ARGSET;       // [1..MAXARG]: set number; 0 for an element; minus
                                 // the set number for an element given with its set
  std::vector<FixedText> ARGEL;  // [1..MAXARG]: element names, blank for a set
  int syntaxok = 1;              // 0 after a syntax error, which ends the parse
  int meaningok = 1;             // 0 after an error of meaning
  int endfound = 0;              // ")" closed the list
  int endpos = 0;                // the position of that ")"
  explicit ParsedArgs(int maxarg = 7, int elwidth = 12)
      : MAXARG(maxarg),
        ARGSET(static_cast<size_t>(maxarg > 0 ? maxarg : 1), 0),
        ARGEL(static_cast<size_t>(maxarg > 0 ? maxarg : 1), FixedText(elwidth)) {}
  int& set(int i) { return ARGSET[static_cast<size_t>(i - 1)]; }
  FixedText& el(int i) { return ARGEL[static_cast<size_t>(i - 1)]; }
};

// CLAS's state between texts: 1 expecting "(", 2 an argument, 3 "," or
// ")", 4 (colon form) ":" after an element; and a colon just read.
struct CLASS {
  int state = 1;
  int colon = 0;
};

// One text of an argument list over the first nsets of the set names.
// elements 1 allows quoted element names; colon 1 the form "elem":SET.
void CLAS(Run& run, ArgText action, Text text, int nsets, CStrs setnames, int elements,
          ParsedArgs& a, int colon, Status& st);

// A list of variables (names of 15 characters, and a second list of other
// names of the same variables when given) with their argument tables.
struct VarTable {
  int n = 0;
  CStrs names;
  CStrs second;  // p null: none
  VarArgs args;
};

// Where CLCMPA stores component numbers: entries NUM + 1 onwards of list,
// with room for cap entries.
struct NumberStore {
  int32_t* list = nullptr;
  int cap = 0;
  Text capname = " ";
  int NUM = 0;
};

// The numbers of the components of the variable named vname that the
// arguments describe, in entries NUM + 1 to NUM + count; OK 0 after a
// reported user error in recovery mode; sorted 1 when they increase.
// secondnames 1 also looks the name up in the second name list.
void CLCMPA(Run& run, Text vname, const ParsedArgs& a, const VarTable& vars, NumberStore& out,
            int& count, int secondnames, int& OK, int& sorted, Status& st);

// The subset chains of the arguments of a list, in one array of 100
// links: argument J's links are path[start[J] + 1 ..] up to the next
// argument's start (end for the last argument).
struct ArgChain {
  SubsetPath path{100, "DSMAP declared in subroutine CLCMPA"};
  std::vector<int> start = std::vector<int>(9, 0);  // start[J], J from 1
  int end = 0;
};

// Position p of argument J's set mapped up its chain into the variable's
// argument set.
void CLCMA1(Run& run, int p, int J, const ParsedArgs& a, const ArgChain& chain, int& mapped,
            Status& st);

// Component numbering from argument positions.
enum class ArgOrder {
  FirstFastest,
  LastFastest,
};

// The component number of the positions pos[1..narg] over sets of the
// sizes n[1..narg]; 0 after an error.
int KVPARG(Run& run, ArgOrder order, int mmarg, int narg, const int* n, const int* pos, Status& st);

}  // namespace kv
