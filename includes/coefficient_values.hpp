// The coefficient-values files (CVL, SLC, UDC, AVC and the temporary UDC
// file): the model's set, subset and coefficient tables and the values of
// its coefficients, one header-array file per kind (QGWACV); and the writer
// of one coefficient or variable to a header-array or text file, the
// terminal or the Display file (QGWCVV).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modelfiles/run_files.hpp"

namespace kv {

// Which groups of table headers a call writes.
enum class CvlGroups {
  All,       // "all": version, sets and subsets, coefficient tables, values
  NotSets,   // "notstss": all but the set and subset headers
  JustSets,  // "juststss": only the set and subset headers
  None,      // "none": values only
};
// Which file a call writes.
enum class CvlFile { Slc, UdcTemporary, Udc, Avc, Top };

// The arguments of one QGWACV call beyond the module state.
struct CoefficientValuesCall {
  FixedStr<2> CALLER{"qg"};
  int UDCUN = 0;
  FixedStr<512> UDCNAME;  // the UDC file's name
  int AVCUN = 0;
  int SOLUTION = 1;         // current multi-step solution (1..3)
  int NUCS = 0;             // the model's own coefficients (from "NUCS")
  bool ECHO1 = false;       // announcements
  bool INITIALPASS = true;  // the pass just done is the initial-values pass
  bool CVLWANTED = false;   // a CVL file is wanted
  bool SYSCOEFFS = false;   // system-initiated coefficients are written too
};

void QGWACV(Run& run, CvlGroups groups, CvlFile file, const CoefficientValuesCall& call,
            Status& st);
// The same with the original's codes ("all", "notstss", "juststss", "none";
// "slc", "udctmp", "udc", "avc", "top"), compared exactly apart from
// trailing blanks; another code is an internal error.
void QGWACV(Run& run, Text stssact, Text acttp, const CoefficientValuesCall& call, Status& st);

// caller "qg" or "rv"; kind "cs" or "vc"; longname blank: the default long
// name, "%none%": a blank one. wrcmnt: comment lines before a real array
// on a text file or the terminal; wrasrl: an integer coefficient as reals.
void QGWCVV(Run& run, Text caller, Text kind, int number, Text writeto, int unit, Text header,
            Text longname, int wrcmnt, int wrasrl, Status& st);

}  // namespace kv
