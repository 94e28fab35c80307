// The subtotal results of a simulation carried from one subinterval to the
// next (QGCEPS): the EN work file holds one block per subtotal and one for
// the total; they are copied to the PN work file, each block marked with
// the subinterval whose results it holds. In the first subinterval the PN
// file is filled with zeros.
//
// A block: a head record (4 blanks, the subtotal number or 0 for the
// total, and on the PN file the subinterval number), then QBCOL reals as
// counted records.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

struct SubtotalFiles {
  int enunit = 0, pnunit = 0;
  bool enopen = false, pnopen = false;
};

// pndsol: the transfer vector (mbncol places; overwritten).
void QGCEPS(Run& run, int mbncol, float* pndsol, const SubtotalFiles& f, int qbcol, int nsubto,
            bool autoacc, bool copyalways, int subint, Status& st);

}  // namespace kv
