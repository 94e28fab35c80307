// The checkers of the extra statements of a Command file, one per kind:
// xfile QBSFL, xtransfer QBSTR, xsubset QBSSS, xset QBSST, xwrite and
// xdisplay QBSRWD. The driver positions the reader after the statement's
// first word (begin_extra_statement) and calls the checker. Faults are
// reported at their place and leave the status blank; the statement then
// has its no-error flag cleared and enters nothing into the tables. A
// statement without error enters its new row at count + 1 and raises the
// count. The status holds "E" only after an internal error, a capacity
// problem or a failing file access.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_parts.hpp"
#include "extras/token_records.hpp"

namespace kv {

// The cells of the main program that the checkers read and grow.
struct ExtraCells {
  int& NUMFL;  // logical files in the file table
  int& NELEM;  // element places in use in the element store
  int& NUMDS;  // DISPLAY statements
  int EL2UN;   // unit of the element file; 0: the in-memory list (RVINC3 STEL, MMEL)
};

// ---- FILE ----------------------------------------------------------------

struct FileResult {
  int eof = 0;        // the text ended before ";"
  int newfl = 0;      // the new file's number when it was recorded
  FixedStr<80> info;  // the #information# text, or blank
};
void QBSFL(Run& run, int& NUMFL, FileResult& res, Status& st);

// ---- TRANSFER ------------------------------------------------------------

struct TransferResult {
  int eof = 0;
  int newtr = 0;  // the new transfer's number when it was recorded
};
void QBSTR(Run& run, int NUMFL, TransferResult& res, Status& st);

// ---- SET -----------------------------------------------------------------

struct SetResult {
  int eof = 0;            // the text ended before the statement did
  int newst = 0;          // the new set's number when it was recorded
  char sizekind = 'u';    // 'u' open, 'f' fixed, 'c' from a coefficient, 'e' from the
                          // elements read, 'i' intertemporal, 'U' 'I' 'C' 'p' union,
                          // intersection, complement, product, '?' equality or ranked
  int elfile = 0;         // READ ELEMENTS FROM FILE: the file
  FixedStr<4> elheader;   //   and the header
  int sizecoef = 0;       // SIZE coefficient
  int startfield = -1;    // intertemporal start coefficient, or the operation code
  int endfield = -1;      // intertemporal end coefficient, or the operation code
  int startoff = 0;       // intertemporal start integer, or the first operand
  int endoff = 0;         // intertemporal end integer, or the second operand
  FixedStr<6> stem;       // intertemporal stem; "u"/"d" for RANKED UP/DOWN
  char form = ' ';        // ' ' plain, 'c' complement, 'u' union, 'i' intersection,
                          // 'p' product, 'r' ranked, '=' equality
  int lastrel = 0;        // the last subset relation added
  FixedStr<4> relheader;  // blank
  int relfile = 0;        // 0
  char relkind = ' ';     // 'e' or 'C'
  int cond = 0;           // the set was defined by a condition (refused)
};
void QBSST(Run& run, ExtraCells& cells, SetResult& res, Status& st);

// ---- SUBSET --------------------------------------------------------------

struct SubsetResult {
  int eof = 0;
  int newss = 0;         // the new relation's number when it was recorded
  char qual = 'e';       // 'e' BY_ELEMENTS, 'n' BY_NUMBERS
  int elfile = 0;        // BY_NUMBERS: the file
  FixedStr<4> elheader;  //   and the header of the element numbers
};
void QBSSS(Run& run, ExtraCells& cells, SubsetResult& res, Status& st);

// ---- WRITE and DISPLAY ----------------------------------------------------

struct WriteResult {
  int eof = 0;            // the text ended before ";"
  int object = 0;         // WRITE: coefficient or variable, -set for (SET), -1 for (ALLSETS)
  char coverage = '?';    // WRITE: 'a' the whole object, 's' a part
  int file = 0;           // WRITE: logical file, -1 TERMINAL
  FixedStr<4> header;     // WRITE: header; "xXaS" for (ALLSETS)
  FixedStr<80> info;      // WRITE: labelling information
  FixedStr<70> longname;  // WRITE: long name
  char vltype = 'c';      // WRITE: 'c', 'v' variable, 's' one set, 'S' all sets (WRVLTP)
  int dsobject = 0;       // DISPLAY: coefficient, or minus the variable
  char dscoverage = '?';  // DISPLAY
  FixedStr<80> dsinfo;    // DISPLAY
  int number = 0;         // the new NUMWR, or the new DISPLAY count
  int first = 0;          // record of the opening token
  int last = 0;           // records used after the closing token
  char postsim = ' ';     // 'y' for a post-simulation statement
};
// Checks an extra WRITE (action Write) or DISPLAY statement, appends its
// tokens to ts and raises NUMWR (its new row blank) or cells.NUMDS at its
// ";". A status "W-Only some values assigned ..." is a warning.
void QBSRWD(Run& run, WdAction action, ExtraCells& cells, TokenStore& ts, WriteResult& res,
            Status& st);

}  // namespace kv
