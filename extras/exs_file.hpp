// The file of stored extra statements (the EXS file): one group of counted
// records per statement, each group opened by a tag record of four blanks
// and the group's kind ("st" set, "ss" subset, "3t" read/write/display,
// "tr" transfer, "dn" the end). After every pass the groups are read back
// by the executors that carry out the model's own statements, so the
// records keep the executors' layouts to the byte; every record begins
// with four blanks.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"

namespace kv {

// State of the extra-statement pass and of the loop that carries the stored
// statements out. The EXS unit and its open flag are run-file cells
// (QGRUNF::EXSUN, EXSOPEN), so that the end of the run closes the file.
struct QGEXSM {
  int INFUN = 0;               // unit of the INF file of statement reports
  bool INFOPEN = false;        // the INF file is open
  bool RECORDS = false;        // statement records have been written: the loop runs
  int SSBEFORE = 0;            // subsets that existed before the current statement
  int NRIG = 0;                // CSRIG entries in use
  FixedStr<2> LASTKIND{"??"};  // kind of the last action carried out from the file
  int LASTNUM = -4;            // the number of its object
};

// A new record that begins with its four blanks.
PayloadOut exs_payload();

// Writes rec as the next record of unit. A failed write gets the
// write-error report ("E-WRITE ERROR") and the trace of tr; false then.
bool exs_write(Run& run, int unit, const PayloadOut& rec, Trace& tr, Status& st);

// The tag record of a group of the given kind.
bool exs_tag(Run& run, int unit, Text kind, Trace& tr, Status& st);

// What the set record of a set takes from its statement (the rest comes
// from the set tables).
struct SetRecordFields {
  char szst = 'f';     // size: "f" fixed, "c" from a coefficient, "e" the names read
  int elfile = 0;      // file the names are read from
  FixedStr<4> elhead;  // and their header
  int isin = 0;        // intertemporal start, or the first operand
  int iein = 0;        // intertemporal end, or the second operand
  int szcn = 0;        // coefficient giving the size
  int iscn = 0;        // start coefficient, or the operation code
  int iecn = 0;        // end coefficient, or the operation code
  FixedStr<6> stem;    // intertemporal stem
};

// The "st" group of set setno: the tag and the 75-byte set record. The
// operation, its operands and marker follow from the two codes.
void QBCDST(Run& run, int unit, int setno, char post, const SetRecordFields& f, Status& st);

// The "ss" group of subset ssno: the tag, the 14-byte head record and the
// subset record of the kind ('e' by elements, 'n' by numbers from elfile
// and elhead, 'C' a set difference within its first operand). The chain of
// a difference is found among subsets 1..sslimit.
void QBCDSS(Run& run, int unit, int ssno, char post, char kind, int elfile, Text elhead,
            int sslimit, Status& st);

// The "tr" group of transfer trno.
void QBCDTR(Run& run, int unit, int trno, char post, Status& st);

}  // namespace kv
