// Text files kept at one header of a header-array file: the lines of a text
// file become an array of strings, and come back as lines.
//
//   KVDT4B(run, "ttoha", textunit, haunit, 0, header, found, nlines, st)
//       copies every line of the text file (rewound first) to the header
//       as strings of the longest line's length (at most 256 characters);
//   KVDT4B(run, "hatot", textunit, haunit, 0, header, found, nlines, st)
//       writes the strings at the header to the text file, one line each,
//       without trailing blanks.
//
// The other forms of a block (a direct-access scratch file, the plain
// record form of the files written in that form) are named but carried by
// the simulation files' own code; asked for here they are refused.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Longest line held, in characters.
inline constexpr int kBlockLineLen = 256;

// action: one of "ttoha", "dtoha", "tto4b", "dto4b", "hatot", "hatod",
// "4btot", "4btod", "4bto4b" (exact apart from trailing blanks).
// unit1: the text (or direct-access) file; unit2: the header-array file.
// found: 1 after a header-array source was read; nlines: lines moved.
void KVDT4B(Run& run, Text action, int unit1, int unit2, int reclen, Text header, int& found,
            int& nlines, Status& st);

}  // namespace kv
