// Token files: a checked statement kept as typed tokens in records of four
// characters. A token takes a first record (its code letter and the first
// three characters of its value) and zero or more following records:
//   integers of 1-3 characters  one record            S999
//   integers of 4-6 characters  two records, "*" last S10*  00
//   texts longer than 3         continuation records  H ABC  *DEF  *GHI  *J
//   operators                   always one record, letter X for words of
//                               four or more characters (restored on reading
//                               from a table of long words)
// The records are an array owned by the caller (unit 0) or the records of a
// direct-access file of 4-character records, transferred one record at a
// time by QBPTRC and QBGTRC (startup/direct_records.hpp).
#pragma once

#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "startup/direct_records.hpp"

namespace kv {

// Token types. The comment gives the two-letter code and the code letter.
enum class Tk {
  Coef,         // "rv" C  a coefficient, by number
  Object,       // "ar" A  an object written without an argument list
  Var,          // "vv" V  a variable, by number
  File,         // "ln" F  a logical file, by number
  Set,          // "st" S  a set, by number
  Index,        // "in" I  an index, by number
  Element,      // "el" E  an element by number within its set ("st" follows)
  IndexOff,     // "jn" J  an index with an offset ("os" follows)
  Offset,       // "os" o  the offset
  IndexPtr,     // "i*" i  an index pointer
  IndexPtrOff,  // "j*" j  an index pointer with an offset
  Ex,           // "ex" e
  Df,           // "df" d
  Map,          // "mp" m  a set mapping applied to the next argument
  MapOff,       // "np" n  a set mapping with an offset
  Op,           // "op" O/X an operator or bracket word
  Rc,           // "rc" R
  Fn,           // "fn" f
  Header,       // "hd" H
  LongName,     // "lg" L
  Pos,          // "$p" p  the $POS function
  IndexExpr,    // "ie"    (readers only) an index expression of one argument
};

// The two-letter code of a type (for messages).
const char* tk_code(Tk t);

// The token file of one statement: IUNIT 0 selects TKREC.
struct TokenStore {
  int IUNIT = 0;                   // token unit; 0: the record array
  int MMREC = 50;                  // capacity of TKREC
  std::vector<FixedStr<4>> TKREC;  // TKREC[n-1] is record n
  int used = 0;                    // records used so far
  explicit TokenStore(int capacity = 50) : MMREC(capacity), TKREC(static_cast<size_t>(capacity)) {}
  FixedStr<4>& rec(int n) { return TKREC[static_cast<size_t>(n - 1)]; }
};

}  // namespace kv
