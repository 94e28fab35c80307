// Parts shared by several checkers of the extra statements: where data
// comes from or goes to (FROM/TO FILE ... HEADER ... LONGNAME, or TERMINAL),
// the clash of a new destination with earlier writes, transfers and reads,
// ALL quantifiers and their indexes, element constants, and the argument
// lists of written coefficients.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_reader.hpp"
#include "extras/token_records.hpp"

namespace kv {

// ---- file, header and long-name part -------------------------------------

enum class LocKind {
  Read,     // FROM FILE name [HEADER "h"] | FROM TERMINAL
  Write,    // TO FILE name [HEADER "h" [LONGNAME "l"]] | TO TERMINAL
  AllSets,  // TO FILE name, the part ending after the name
};

// The state of the part, kept by the calling checker between tokens.
struct LocPart {
  int substate = 1;       // 1 when the part begins
  int file = 0;           // the file's number; -1 TERMINAL; 0 none or unknown
  FixedStr<4> header;     // blank unless HEADER was given
  FixedStr<70> longname;  // blank unless LONGNAME was given
  int done = 0;           // the part is complete
  int error = 0;          // this token was refused (reported): end the statement
  int used = 0;           // 0: the part ended before this token, which the caller reexamines
};

// One token of the part. hafile nonzero accepts only a header-array file.
// numfl is the number of logical files.
void QBSLOC(Run& run, LocKind kind, LocPart& part, const Token& tk, int hafile, int numfl,
            Status& st);

// ---- clashes of a new destination ----------------------------------------

// A header written by a new WRITE or TRANSFER onto file `file` (kind 'w') or
// onto the updated version of file `file` (kind 'u'); header " % r" or
// " % w" for all unread or unwritten headers. Each clash is a semantic
// error at pos; clash := 1 when one was reported.
void QBSWTR(Run& run, int file, Text header, char kind, int pos, int& clash, Status& st);

// ---- quantifiers ----------------------------------------------------------

// The statement a quantifier or argument list belongs to.
enum class WdAction { Write, Display };

// Do the next tokens read "(", ALL and ","? Reads at most three tokens; the
// caller saves and restores the position around it (but not after a
// tokenizer error, which has been reported).
void QBSIQ(Run& run, int& is_quantifier, int& tokenizer_error, Status& st);

struct Quantifier {
  FixedStr<80> index;  // as written
  int index_len = 0;
  int number = 0;  // index number
  FixedStr<80> set;
  int set_len = 0;
  int setnum = 0;  // 0 when unknown
  int end = 0;     // the text ended inside the quantifier
  int error = 0;   // a syntax error was reported
  int cond = 0;    // it ended with ":"
};
// One quantifier (ALL,index,set) from its "(": activates the index, looks
// the set up and writes the tokens "op" ALL, "in", "st".
void QBSGQ(Run& run, WdAction action, TokenStore& ts, Quantifier& q, Status& st);
// Checks an index name and enters it in the active indexes of the statement
// and in the index names of the run; number := its index number.
void QBSMIX(Run& run, Text name, int pos, int& number, Status& st);

// ---- element constants -----------------------------------------------------

// The element NAME as an argument over set SETN: its POSITION within
// RESULTSET (SETN for listed elements, else a one-element set made or
// found for it, with its subset relation). 0 and 0 after a semantic error.
// unit: the element file (0: the in-memory list); nelem: element places used.
void QBSCEN(Run& run, Text NAME, int SETN, int NEAR, int& POSITION, int& RESULTSET, int unit,
            int& nelem, Status& st);

// ---- argument lists ---------------------------------------------------------

struct ArgList {
  int end = 0;        // the text ended inside the list
  int error = 0;      // a syntax error was found
  int count = 0;      // arguments read
  char kind[7] = {};  // 'i' index, 'e' element constant
  int value[7] = {};  // index number, or position of the element
  char cover = 's';   // 'a' the whole object is selected
};
// The optional argument list after the name of object `number` (a
// coefficient for name kind 'c', a variable for 'v'; 0 or less: unknown).
void QBSGA(Run& run, WdAction action, char namekind, int number, TokenStore& ts, ArgList& a,
           int unit, int& nelem, Status& st);

// ---- the failure rule --------------------------------------------------------

// Sets, subset relations, actions and elements that a statement adds before
// its end are taken back when the statement ends with an error.
class TableRollback {
 public:
  TableRollback(Run& run, int& nelem);
  ~TableRollback();
  TableRollback(const TableRollback&) = delete;
  TableRollback& operator=(const TableRollback&) = delete;

 private:
  Run& run_;
  int& nelem_;
  int numst_, numss_, numig_, elem_;
};

}  // namespace kv
