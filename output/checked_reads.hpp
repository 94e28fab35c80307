// Reads of real arrays from header-array files with the check-on-read of the
// coefficient name, sets and elements stored at the header (QGGR7C, QGGTRV,
// QGCSE), the size-checked read back from the direct-access copy work file
// (R7RDC), and the number of work-file records a coefficient takes (QGCSMR).
//
// The check-on-read setting has four characters: the levels for sets,
// elements and the coefficient name ("f" fatal, "w" warning, "n" none;
// anything else counts as "w"), then "y" for the exact check. "nnnn" asks
// for no check at all. A fatal disagreement sets "E:Check-on-read fatal
// error"; a warning leaves "W-Check-on-read warning (see KVD-3, section
// 4.4)" in the status and counts one warning.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// The coefficient a READ fills, as the check-on-read sees it.
struct ReadCheckTarget {
  FixedStr<12> name;  // coefficient name
  int nargs = 0;      // number of arguments, 0..7
  int sets[7] = {};   // the set each argument runs over
  int elts[7] = {};   // the element an argument is fixed to, 0 for the whole set
};

// Compares the description fi read with an "RE" array (fi.dimsmatch and
// fi.setknown say whether its coefficient and set information are
// present) with the target's; elnames holds the element names the reader
// stored (mmrdel places). ckok is 0 after a disagreement, which names the
// file of the unit read.
void QGCSE(Run& run, int unit, Text ckopt, Text header, const ReadCheckTarget& target,
           const HaSetInfo& fi, int mmrdel, CStrs elnames, int& ckok, Status& st);

// The real array at header into the part sec of array, then the
// check-on-read; work: the vector the reader passes the values through when
// the part's layout differs from the file's; element names into el.
void QGGR7C(Run& run, int unit, Text header, float* array, Section7 sec, int echo,
            FixedStr<70>& lname, RealStore work, Text ckopt, const ReadCheckTarget& target,
            NameStore el, Status& st);

// Every value at header into the store to, its sizes into foundsz, then the
// check-on-read; element names into el.
void QGGTRV(Run& run, int unit, Text header, RealStore to, int foundsz[7], int maxarg,
            FixedStr<70>& lname, int echo, Text ckopt, const ReadCheckTarget& target, NameStore el,
            Status& st);

// A real array from record irec of the direct-access file on unit into
// array (extents bd) from start; its sizes must be expsz
// ("E-Sizes not as expected").
void R7RDC(Run& run, int unit, int irec, const int bd[7], float* array, const int start[7],
           const int expsz[7], Status& st);

// Records of the direct-access copy work file that coefficient csno takes
// (one for the sizes, then blocks of at most "mmrdr" - 20 values).
int QGCSMR(Run& run, int csno, Status& st);

}  // namespace kv
