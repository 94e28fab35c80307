// Blocks of text lines (the Command file, the translator's input and the
// Stored-input file kept on a Solution or coefficient-values file) moved
// between four carriers: a text file ('t', one line per record), a
// direct-access scratch file ('d', line i is record i), one header of a
// header-array file ("ha", strings of the longest line's length) and the
// plain record form ("4b": the header record, a record of 4 blanks, the
// number of lines and their length L, then one record per line of 4
// blanks and L characters).
//
//   KVDT4B(run, "ttoha", textunit, haunit, 0, "CMDF", found, nlines, st)
//
// copies every line of the text file (rewound first) to the header;
// "hatot" writes them back, each without trailing blanks.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Longest line held, in characters (longer lines are cut), and the largest
// record length of a direct-access file.
inline constexpr int kBlockLineLen = 256;

// action: "ttoha", "dtoha", "tto4b", "dto4b", "hatot", "hatod", "4btot",
// "4btod" or "4bto4b" (exact apart from trailing blanks).
// unit1: the text or direct-access file (for "4bto4b" the source);
// unit2: the header-array or plain-record file (for "4bto4b" the
// destination). reclen: record length of a direct-access file (others 0).
// header: exactly 4 characters.
// found: 0 or 1 after a plain-record source was searched, 1 after a
// header-array source was read; untouched otherwise.
// nlines: out for text, header-array and plain-record sources; in (the
// records to read) for a direct-access source.
void KVDT4B(Run& run, Text action, int unit1, int unit2, int reclen, Text header, int& found,
            int& nlines, Status& st);

}  // namespace kv
