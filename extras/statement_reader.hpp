// The statement reader and tokenizer of the extra statements. A statement
// is read in place from the Command-file store (KVCM), from the position
// RDCPOS of the reading state (extras/checker_state.hpp) up to its ";".
//
// Token kinds:
//   'n' a name (a run of name characters, not all digits, not a keyword)
//   'd' an unsigned integer          'r' a number with one decimal point
//   'o' an operator, a relation ("LT", "LE", "GT", "GE", "NE") or a keyword
//       (LT LE GT GE EQ NE OR IF AND NOT SUM PROD MAXS MINS, in upper case)
//   '$' the word $POS                 'q' a text in double quotes
//   'i' a text between two '#'        'f' the statement text is exhausted
//   'e' an error in the text, already reported
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct Token {
  char kind = ' ';
  int pos = 0;        // position in CMCH of its first character (of the opening quote)
  FixedStr<80> text;  // its characters, blank-padded
  int len = 1;        // characters of text that belong to it
  Text t() const { return Text(text.c, len); }
  bool op(const char* s) const { return kind == 'o' && t().sv() == s; }
  // A name token equal to word ignoring case (same length).
  bool is_word(Text word) const;
};

// The next character of the statement: a blank with eot set at its end.
void QBSGNC(Run& run, int lrflag, int& eot, int& eol, char& ch, Status& st);

// The next token of the statement.
void QBSNT2(Run& run, int lrflag, Token& tk, Status& st);

// Save and restore the reading position (one slot).
void QBSSRP(Run& run);
void QBSRRP(Run& run, Status& st);

}  // namespace kv
