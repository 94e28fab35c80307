// Words and values of the statements in the Command-file store. Positions
// inside a statement are relative: 1 is its first character. A statement
// found by its keywords (CMGNCK) is marked taken (its CMST entry negated)
// and is never found by keywords again; every other routine still sees it.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/command_store.hpp"

namespace kv {

// The statement's characters from relative position start to its end,
// blank-padded or cut to outlen.
void CMRFPC(Run& run, int stmt, int start, std::string& out, int outlen, const KVCM& cm,
            Status& st);

// The (n+1)-th word at or after relative position start, and the position
// just after it.
void CMGNWC(Run& run, std::string& word, int stmt, int start, int& next, int n, const KVCM& cm,
            Status& st);

// The first statement not yet taken whose leading words equal the words of
// keyword (case ignored); 0 when none. The statement is marked taken.
void CMGNCK(Run& run, Text keyword, int& stmt, KVCM& cm, Status& st);

// Checks that the (n+1)-th word from start is the expected word.
void CMEXWD(Run& run, Text expected, int start, int& next, int n, int stmt, const KVCM& cm,
            Status& st);

// The value (kind 'c' word, 'i' integer, 'r' real) of the single statement
// beginning with keyword, at word number valword.
void CMPSC(Run& run, Text keyword, char kind, int valword, int& found, std::string& word, int& ival,
           float& rval, KVCM& cm, Status& st);

// The option letter (one of letters, by the value's first character) of the
// single statement beginning with keyword; unchanged when absent.
void CMPSOC(Run& run, Text keyword, int valword, Text letters, int& found, char& letter, KVCM& cm,
            Status& st);

// A "keyword = yes|no ;" statement: flag 1 or 0 with "(yestext.)" or
// "(notext.)" (blank notext: "Not " and the yes-text); unchanged when absent.
void CMPYN(Run& run, Text keyword, int& flag, Text yestext, Text notext, KVCM& cm, Status& st);

// Number of blank-separated words of a text.
int count_words(Text t);

}  // namespace kv
