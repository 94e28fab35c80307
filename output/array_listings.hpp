// Labelled listings of a run of values, a fixed number to a line, with an
// optional "!" header line naming the columns and a "!" comment naming the
// row (both comments, so that the listing reads back as numbers).
//
//   KVOARE   reals: 4 a line with labels, 5 without, each in 16 columns
//   KVOAIE   integers: 5 a line
//   KVTOAR   KVOARE without any labels
//   KVPTCS   places a text left ("l"), centred ("c") or right ("r") in a
//            field; a text too long is cut and ends in ".."
//
// Destinations: "t" terminal, "f" the unit, "b" both, "u" the unit or the
// terminal when it is 0. On a unit each line stands one column to the right.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "output/set_labels.hpp"

namespace kv {

// How one listed row is labelled.
struct ListLabels {
  int LABELS = 0;     // nonzero: labelled layout (header, row comment)
  int ELNMOK = 0;     // nonzero: element names may label sets whose names are known
  int HDRREQ = 0;     // nonzero: a header even when the row fits on one line
  Text DIMCH1 = " ";  // text of the row comment between "!%" and "="
  Text DIMCH2 = " ";  // text of the header between "!%" and "="; blank: none
  int SETNO1 = 0;     // set of the row label (0: none)
  int IROW = 0;       // position of the row within SETNO1
  int SETNO2 = 0;     // set of the column labels (0: none)
};

// array points to element 1; values array(istart + k * istep), k < nent.
void KVOARE(Run& run, char outch, int unit, int ntot, const float* array, int istart, int nent,
            int istep, const ListLabels& lab, const SetTables& sets, Status& st);
void KVOAIE(Run& run, char outch, int unit, int ntot, const int* array, int istart, int nent,
            int istep, const ListLabels& lab, const SetTables& sets, Status& st);
void KVTOAR(Run& run, char outch, int unit, int ntot, const float* array, int istart, int nent,
            int istep, Status& st);

void KVPTCS(Run& run, char posch, Text string, MutText field, Status& st);

// The real number text form of text files and listings: 1PG15.8E2 (fixed
// form with 8 significant digits in 11 columns and 4 blanks for zero and
// magnitudes in [0.1, 1e8), exponent form with 9 digits otherwise).
std::string real_text15(float v);

}  // namespace kv
