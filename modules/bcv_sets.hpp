// Sets, subsets, subset maps and element names taken from a BCV file after
// the passes, so that a simulation sees the sets its Equations file was
// built with. The tables are those of RVINC5, RVINC6 and RVINC3; the main
// program re-creates them between QGNTB1 and QGRTB1 when the file holds
// more than they do.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// Counts of the file (sets, subsets, subset-map places) and the check that
// it holds at least the model's sets and subsets.
void QGNTB1(Run& run, int unit, int numst, int numss, int& nstf, int& nssf, int& nssmp, Status& st);

// Set and subset tables and subset maps; the "SZUB" values go to the ELAD
// store (scratch until QGRTB2). nel: the total number of element names of
// the sets whose names are known.
void QGRTB1(Run& run, int unit, int nstf, int nssmp, bool echo1, int& nel, Status& st);

// Element names (through RDSTE2); fails when the file holds none.
void QGRTB2(Run& run, int unit, bool echo1, Status& st);

// Element status, element addresses and names. wtype is used when
// have_wtype is set, else the file's own write type is taken.
void RDSTE2(Run& run, int unit, bool have_wtype, Text wtype, bool& eladfound, bool& namesfound,
            int& nnames, Status& st);

// Writes the set part these read on an open BCV file, from the tables:
// its version 2, the sets, subsets and subset maps in array form, the
// element status in counted records, the element addresses and the names.
void write_bcv_sets(Run& run, int unit, Status& st);

}  // namespace kv
