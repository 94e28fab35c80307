// Storage shared by the checkers of the extra statements of a Command file
// and by their drivers: the reading position in the Command-file store, the
// checker flags, and the index-name tables. One thread, one statement at a
// time; no checker is reentrant.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The reading position of the statement reader, and its one saved copy.
struct QBSRDP {
  int RDCPOS = 0;       // position in CMCH of the last character delivered
  int RDLINE = 0;       // line number of the line reader; unchanged while reading the store
  int LNLEN = 0;        // length of the line in LNBUF; 0 while reading the store
  FixedStr<80> LNBUF;   // line buffer of the line reader
  int SVCPOS = 0;       // saved RDCPOS
  int SVLINE = 0;       // saved RDLINE
  int SVLLEN = 0;       // saved LNLEN
  FixedStr<80> SVLBUF;  // saved LNBUF
  bool STORED = false;  // a copy is saved (one slot: a second save overwrites)
  // The statement being read, set by the driver before its checker runs.
  int NSTMT = 0;   // its number in the Command-file store (all statements counted)
  int ENDPOS = 0;  // position of its ";" in CMCH (CMEN(NSTMT))
  int XFLAG = 1;   // nonzero: read from the Command-file store (always so here)
};

// Checker flags and the post-simulation marks.
struct QBSFLG {
  int SEMCHK = 0;             // semantic checks, lookups and token writing are done
  int NOERR = 0;              // the current statement has had no error
  int TKWRIT = 0;             // no extra statement of the run has had an error: tokens are written
  int MSGUN = 0;              // unit of the INF file that receives every checker message
  char CurrentPostsim = 'n';  // 'y' while names are looked up for a post-simulation statement
  char PostsimPart = 'n';     // 'y' between xpostsim (BEGIN) and (END)
};

// The active indexes of one statement (emptied by the WRITE and DISPLAY
// checker at the start of each statement) and the index names of all extra
// statements (kept for the whole run, so one name has one number).
struct QBSINX {
  static constexpr int MMINSK = 7;
  int TPINSK = 0;          // active indexes in use
  FixedStr<12> INSKNM[7];  // their names, in order of activation
  int INSKNO[7] = {};      // their index numbers (positions in INNAM)
  int INSKST[7] = {};      // the sets they range over; -1 for an unknown set
  static constexpr int MMNIN = 100;
  int NUMIN = 0;            // index names in use
  FixedStr<12> INNAM[100];  // the index names; the index number is the position
};

// Sets the flags before the first extra statement: semantic checks and token
// writing on, names looked up as ordinary, messages also to msgunit.
void begin_extra_checks(Run& run, int msgunit);

// Positions the reader on the separator after the first word of statement n
// of the Command-file store and marks the statement free of errors.
void begin_extra_statement(Run& run, int n, int first_word_length);

}  // namespace kv
