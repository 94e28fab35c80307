// Work data that the two halves of QGOADF share, and the small helpers of
// the file-naming routines.
#pragma once

#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "modelfiles/data_files.hpp"

namespace kv {

struct DataFileWork {
  bool casesens = false;  // "case-sensitive file names" is nonzero
  bool cmf = false;       // a Command file is in use
  bool recovery = false;  // the run is in recovery (interactive) mode
  bool rootknown = false;
  FixedStr<512> CMROOT;
  FixedStr<5> stem{"KVXXX"};  // stem of temporary names
  std::string underline;      // a blank and 74 "-"
  FixedStr<20> udsuf[10];     // suffixes of "ud3".."ud9" at [3]..[9]
  int udlen = 0;              // their common length
  bool report = false;        // a Report file is written
  int repunit = 0;
};

// CMROOT from the Command file's name: the name less a final ".cmf" (any
// case); blank and not known otherwise. (The name's field is 512
// characters, so the root always fits.)
void command_file_root(Run& run, FixedStr<512>& root, bool& known);

// Two file names name the same file: equal by the case rule, or equal once
// made absolute and normal, or one existing file reached by both. A
// character device is the same as no other name: several outputs may share
// it (not a FIFO, whose reader would get them mixed).
bool same_file_name(Text a, Text b, bool casesens);

// The Report file's line "Lfile n =" with the kind from column 15, the use
// from column 20 and the logical name from column 28, cut after column 45;
// n (returned) counts the run's files.
int report_lfile(Run& run, Text kind, Text use, Text lname);

// Logical name of file i, trimmed.
std::string logical_name(Run& run, int i);

// Takes the next Command-file statement beginning with keyword, whose word
// number lword + 1 is a logical name; stmt is 0 when none is left, i the
// file. An unknown name is reported ("E-Unknown logical file name").
void next_file_statement(Run& run, Text keyword, int lword, int& stmt, int& i, Trace& tr,
                         Status& st);
// A second statement naming version column of file i: the semantic error
// report, the two lines naming the version (kind: "original", "updated",
// "intermediate") and status.
void named_twice(Run& run, int stmt, int i, Text kind, Text status, Trace& tr, Status& st);

// The second half of QGOADF: updated, intermediate and temporary versions.
void data_file_versions(Run& run, DataFileRun& r, DataFileWork& w, Trace& tr, Status& st);

}  // namespace kv
