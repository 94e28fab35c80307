// Error reports of the extra-statement checkers. A report points at a
// position of the statement in the Command-file store (the window and
// marker of CMSEP), clears the statement's no-error flag and the run's
// token-writing flag, and leaves the status blank: the checker then prints
// its own message and either ends the statement (syntax) or goes on
// (semantic), so one run shows every faulty extra statement.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "extras/statement_reader.hpp"
#include "frame/trace.hpp"

namespace kv {

// Syntax and semantic error at position pos of CMCH. line is the reader's
// line number (unused while reading the store).
void QBSSE2(Run& run, int line, int pos, Status& st);
void QBSME2(Run& run, int line, int pos, Status& st);

// Requires the current token to be the name word (ignoring case, same
// length): err 0 when it is; else a syntax error, " Expecting '%s'." and err 1.
void QBSXW(Run& run, const Token& tk, Text word, int& err, Status& st);

// A checker message: up to three format texts as one message to the
// terminal, the LOG file and the INF file ("\x" for an unused slot).
void xmsg(Run& run, Status& st, Text f1, Text f2 = "\\x", Text f3 = "\\x", Text t1 = " ",
          Text t2 = " ", Text t3 = " ", int i1 = 0, int i2 = 0);

// A syntax or semantic report at pos followed by its message; the caller
// tests the status afterwards.
void syntax_error(Run& run, int pos, Status& st, Text f1, Text f2 = "\\x", Text f3 = "\\x",
                  Text t1 = " ", Text t2 = " ", Text t3 = " ", int i1 = 0, int i2 = 0);
void semantic_error(Run& run, int pos, Status& st, Text f1, Text f2 = "\\x", Text f3 = "\\x",
                    Text t1 = " ", Text t2 = " ", Text t3 = " ", int i1 = 0, int i2 = 0);

// An internal error of a checker: the fatal banner on the terminal and on
// the INF file, then the status and the routine's trace (PERETM).
void checker_internal(Run& run, Trace& tr, Text msg);

}  // namespace kv
