// The "how much data" statement that introduces an array on a text data
// file: its sizes, data type, order, optional header and long name and a
// closing ";" (strings: "<n> strings length <len> ;").
//
//   TXPHMD   writes the layout comments and the statement, or finds, parses
//            and checks it on a read (on the terminal it announces the
//            size expected)
//   TXHMDF   parses one statement from a file
//   KVCDT    compares the data type found with the one expected
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Read or write of an array on a text file.
enum class TextAct { Read, Write };

// What TXPHMD returns besides the status.
struct HmdShape {
  int RDING = 0;                          // 1 for a read
  int WRING = 0;                          // 1 for a write
  int TERM = 0;                           // 1 when the unit is the terminal
  int OUTSZ[7] = {1, 1, 1, 1, 1, 1, 1};   // sizes as shown (write) or found (read)
  int NDIM = 0;                           // number of shown or found sizes
  int DIMMAP[7] = {0, 0, 0, 0, 0, 0, 0};  // place in SIZES of each shown size
  int EXACT = 0;                          // found sizes equal SIZES place by place
  int HMDOK = 0;                          // 1 on success
};

// rqdtp: "r", "i" or "c". dftopt: "row", "col", "sso" or "sse" on a write;
// on a read the order found ("xxx" after a parse error in recovery mode).
void TXPHMD(Run& run, TextAct act, int unit, char rqdtp, int knowsz, int alldim,
            FixedStr<3>& dftopt, char sssep, int solns, int cmts, const int sizes[7], int altlay,
            int hdrln, Text header, Text longnm, HmdShape& out, Status& st);

// What TXHMDF finds.
struct HmdFound {
  int OUTSZ[7] = {1, 1, 1, 1, 1, 1, 1};
  int NDIM = 0;
  int NOHMD = 1;   // 1 when the file ended before any word of a statement
  int HMDFND = 1;  // 0 after a parse error (recovery mode)
  FixedStr<4> header;
  int hdrgiven = 0;
  FixedStr<70> longname;
  int lngiven = 0;
  FixedStr<12> coefname;
  int cfgiven = 0;
};

// chktp nonzero: the type found is checked against rqdtp; zero: the type
// found is returned in rqdtp ("x" after a parse error).
void TXHMDF(Run& run, int unit, int chktp, char& rqdtp, FixedStr<3>& dftopt, HmdFound& found,
            Status& st);

void KVCDT(Run& run, char extp, char newtp, int& tpok, Status& st);

}  // namespace kv
