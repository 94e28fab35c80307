// Routines on fixed-length texts and short lists: case translation and
// case-insensitive comparison, character tests, filling, removal of
// enclosing quotes and of a file-name suffix, replacement of control
// characters, appending to a character store, the word splitter, and
// searches in integer and name lists. (The trimmed length QBSLL lives
// beside the text type in frame/fixed_text.hpp.)
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// A writable view of a fixed-length text of any declared length: the shape
// of a text argument that a routine changes or fills. A std::string counts
// with its current size as the declared length.
struct MutText {
  char* p;
  int len;
  MutText(char* s, int n) : p(s), len(n) {}
  template <int N>
  MutText(FixedStr<N>& f) : p(f.c), len(N) {}
  MutText(FixedText& f) : p(f.data()), len(f.len()) {}
  MutText(std::string& s) : p(s.data()), len(static_cast<int>(s.size())) {}
  operator Text() const { return Text(p, len); }
  Text text() const { return Text(p, len); }
  void assign(Text t) const { assign_fixed(p, len, t); }
};

// Case translation: kind "UPPER"/"upper" or "LOWER"/"lower" (trailing
// blanks of kind ignored); letters only are changed.
void QBTRCS(Run& run, MutText text, Text kind, Status& st);
// 1 when the texts have the same declared length and agree ignoring case.
void ICCHEQ(Text first, Text second, int& equal, Status& st);
// 1 when the texts agree ignoring case and trailing blanks.
void ICCEQ2(Text first, Text second, int& equal, Status& st);
// 1 when the first character is a digit / a letter (0 for an empty text).
void KVISDG(Text ch, int& flag, Status& st);
void KVISLT(Text ch, int& flag, Status& st);
// Every character of text becomes ch (which must be one character long).
void INITCH(Run& run, MutText text, Text ch, Status& st);
// Removes a pair of enclosing double quotes.
void KVOMQ(Run& run, MutText text, Status& st);
// Removes enclosing quotes, then a trailing suffix (ignoring case).
void KVOMSF(Run& run, MutText name, Text suffix, Status& st);
// Copies input to output with the characters of toblank and the control
// characters (0-31, 127) not in keep replaced by blanks; found/position
// report the first control character replaced.
void KVRMCC(Run& run, Text input, Text toblank, Text keep, MutText output, int& found,
            int& position, Status& st);
// Copies the characters of text into store[used+1..] (1-based) after a
// capacity check under the parameter name pname; used is not changed.
// elemlen is the declared length of the store's elements (must be 1).
void KVCSCA(Run& run, Text text, int capacity, Text pname, std::vector<char>& store, int used,
            Status& st, int elemlen = 1);
// The word splitter: the next word of line at or after start (1-based).
// Separators (when used) are words of one character; with quotes a
// double-quoted word runs to the next quote, both quotes included.
void KVGNW3(Run& run, Text line, int start, int usesep, Text seps, int usequotes, int& found,
            int& wstart, int& wend, Status& st);
void KVGNW2(Run& run, Text line, int start, int usesep, Text seps, int& found, int& wstart,
            int& wend, Status& st);
void KVGNWL(Run& run, Text line, int start, int& found, int& wstart, int& wend, Status& st);
// Total of array(1..count) (arrays are passed as pointers to element 1).
void INTTOT(Run& run, int size, int count, const int* array, int& total, Status& st);
// First position of first..first+count-1 holding value.
void IARFD(Run& run, int value, int size, const int* array, int first, int count, int& found,
           int& position, Status& st);
// First element of list(first..first+count-1) equal to name, ignoring case
// and trailing blanks (list holds size texts, element 1 first).
void GICFD(Run& run, Text name, int size, const Text* list, int first, int count, int& found,
           int& position, Status& st);

}  // namespace kv
