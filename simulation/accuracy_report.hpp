// Judging and reporting the accuracy of a simulation:
//
//   QGFACE  turns the accuracy counts of a run with three multi-step
//           solutions into "face" numbers out of 10 for the variables and
//           the data, and stops the run or warns when accuracy is too low
//   VORENS  at the very end, the count of warnings that equations were not
//           satisfied accurately; more than 100 make the run fail
//
// (The convergence problems are listed by QGWMVE, convergence_report.hpp.)
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The accuracy counts: entry i (0 .. cap, cap at most 20) holds the number
// of components accurate to i figures.
struct AccuracyCounts {
  int cap = 20;
  const int32_t* data = nullptr;  // cap + 1 entries, from figure 0
  const int32_t* vars = nullptr;
};

// when: "endint", "end" or "veryend"; which: 'b' both faces, 'v' the
// variables only. toolow: set when the run goes on although accuracy was
// too low (then called once more with "veryend"). vface/dface: the faces
// reported, -1 for none.
void QGFACE(Run& run, Text when, char which, int nmstsl, bool autoacc, int subint, int nsubint,
            const AccuracyCounts& counts, bool& toolow, int& vface, int& dface, Status& st);

void VORENS(Run& run, int nwarnings, Status& st);

}  // namespace kv
