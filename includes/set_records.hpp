// The SET statement record and the steps of a SET statement that read a
// set's names from a data file, shared by the parts of the SET executor.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"

namespace kv {

// The data record of a SET statement, after its four blanks.
struct SetRecord {
  int setno = 0;       // number of the set in the set tables
  FixedStr<12> name;   // name used in the messages
  int szub0 = 0;       // maximum size recorded with the statement
  char type = ' ';     // "n" non-intertemporal, "i" intertemporal
  char szst = ' ';     // size: "f" fixed, "c" from a coefficient, "e" names read
  char elst = ' ';     // names: "f", "i", "r", "C", "U", "I", "p", "F", "=", "R"
  int file = 0;        // logical file of names read
  FixedStr<4> header;  // their header
  int isin = 0;        // first intertemporal number; ranked sets: the set ranked
  int iein = 0;        // last intertemporal number; ranked: +coefficient / -variable
  int szcn = 0;        // integer coefficient giving the size
  int iscn = 0;        // coefficient added to isin, or the operation's marker
  int iecn = 0;        // coefficient added to iein, or the operation's marker
  FixedStr<6> istem;   // intertemporal stem; ranked sets "u" or "d"
  char setcnd = ' ';   // operation giving the size: "c", "u", "i", "=", "r", "p"
  int op1 = 0;         // first operand
  int op2 = 0;         // second operand; condition sets: the subset of the marks
  int iscomp = 0;      // condition set
  char post = 'n';     // "y" a set of the post-simulation part
};

// Step of the size phase: opens the set's file, counts the names at its
// header, and for a size known from the names sets the size.
void set_names_count(Run& run, const SetRecord& r, int rdun, int& lfnord, int rdfsno, int& count,
                     Trace& tr, Status& st);

// Step of the names phase: reads the count names into the set's place and
// checks them (number, blanks, the strict rules, duplicates).
void set_names_read(Run& run, const SetRecord& r, int rdun, int count, bool strict, Trace& tr,
                    Status& st);

}  // namespace kv
