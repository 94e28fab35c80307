// Lists of numbers on text lines, and the bracketed text naming a part of
// an array.
//
//   KVINRA   reads nval reals, line by line, from a text file or the
//            terminal into rvals(istart), rvals(istart + istep), ...; the
//            list must end at the end of a line; a faulty word is shown
//            with its line and a "?" under it; at the terminal (in
//            recovery mode) the whole list is asked for again
//   KVCTMR   one word to a repeat count and a real ("3*1.5")
//   KVCPSZ   "(1-5, 2)" or "(%1, %2, 3)" for positions and extents
//
// The plain free-form reads of spreadsheet rows take values separated by
// blanks, commas or line ends from as many lines as they need (a value may
// be a repeat r*x), ignore the rest of their last line and know no
// comments.
#pragma once

#include <string>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"

namespace kv {

// rvals points to element 1 of an array of ncap reals.
void KVINRA(Run& run, int unit, Text style, int ncap, float* rvals, int istart, int nval, int istep,
            int& rdok, Status& st);

void KVCTMR(Run& run, Text word, int& vok, int& nrep, float& rvalue, std::string& msg, int& errpos,
            Status& st);

void KVCPSZ(Run& run, int acdim, const int ipos[7], const int n[7], MutText cptext, int& lcptxt,
            Status& st);

// A real number in the form the text files allow: optional sign, digits
// with at most one point, an optional exponent letter (E, e, D, d) with an
// optional sign and digits; the value must be within the range of a real.
// Raises no floating-point flag. False for anything else.
bool text_to_real(std::string_view s, float& value);

// Free-form reads of n values into base[first - 1 + k * step], k = 0..n-1.
// They return 0, kIosEof when the file ends first, or a positive value
// when a word is not a number or a line cannot be read.
int read_free_reals(Run& run, int unit, float* base, int first, int n, int step);
int read_free_ints(Run& run, int unit, int* base, int first, int n, int step);

// The product of the first n sizes (a negative size counts as 0), stopped
// once it passes room: any larger product is given as room + 1, so that
// sizes read from a file never make a product that wraps.
long long sizes_product(const int* sizes, int n, long long room);

}  // namespace kv
