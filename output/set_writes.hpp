// Sets and set mappings written to files.
//
//   QGWSE    one set's element names to a header-array ("h"), text ("t") or
//            GAMS ("g") file
//   QGWASE   every set with known elements to a header-array file, each
//            under a header no other set's elements came from
//   TXWCAR   strings on a text file after their "how much data" line
//   WRMPTX   a mapping on a text file as integers ("i") or target element
//            names ("c"), each line with a "!" comment spelling it out
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "output/set_labels.hpp"

namespace kv {

void QGWSE(Run& run, char flform, int unit, int setno, const SetTables& sets, Text header,
           Text lname, Status& st);

void QGWASE(Run& run, char flform, int unit, int fstpas, int postsim_pass3, const SetTables& sets,
            Status& st);

// carray points to entry 1 of mxc entries of elen characters each.
void TXWCAR(Run& run, int unit, const char* carray, int elen, int mxc, int istart, int nstr,
            int strlen, Status& st);

// mpval points to the value of source element 1 (mxv entries).
void WRMPTX(Run& run, char wrtp, int unit, Text mpname, int mxv, const int* mpval, int domset,
            int codset, const SetTables& sets, Status& st);

}  // namespace kv
