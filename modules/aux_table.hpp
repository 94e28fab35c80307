// The Auxiliary Table file: the model tables read, array by array, into
// the modules RVINC1 and RVINC5 (and the complementarity table), after the
// tables have been created with the counts of the Auxiliary Statement file.
#pragma once

#include <string_view>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/aux_statement.hpp"
#include "modules/table_creation.hpp"

namespace kv {

// The action list, coefficients, sets, subsets, logical files, READs,
// TRANSFERs and WRITEs. numfl: the number of logical files; ncsrig: the
// number of coefficient entries of the action list (both from the
// Auxiliary Statement file). dtxt gets the file's creation text and nucs
// the value of "NUCS". pgfa and pgfb are not used.
void QGRXT1(Run& run, int unit, Text caller, FixedStr<40>& dtxt, int pgfa, int pgfb, int numfl,
            int ncsrig, int& nucs, Status& st);

// Variables and equations (only when pgf2, the second program flag, is
// nonzero), then the complementarities. ncsmvc: the number of coefficient
// entries of the variables.
void QGRXT2(Run& run, int unit, Text caller, int pgf2, bool pgdsim, int ncsmvc, Status& st);

// The main program's start-up order for the model tables, in one call:
// the counts (QGRAXS), every table created with them and room for the
// extra statements, the creation-date check (left out when check_dates is
// false, debug flag 26), the main program's own "TPCR" read with the
// creation of CSVRST, then QGRXT1 and QGRXT2. nucs gets "NUCS".
void read_model_tables(Run& run, int axsun, int axtun, const ExtraCounts& extra, bool check_dates,
                       AxsCounts& c, bool& complement, FixedStr<40>& axtdat, int& nucs, Status& st);

// Whether the model's Auxiliary Table file, open on axtun, has the logical
// file as a new one, a file the run writes: read quietly, for a message,
// before the tables are (false where the table cannot tell).
bool table_writes_file(Run& run, int axtun, std::string_view logical);

// The second half of it, once the tables are created: the creation-date
// check (when check_dates), "TPCR" with CSVRST, QGRXT1 and QGRXT2. It adds
// no trace line of its own; own is set when the error is its own (a "TPCR"
// count out of range, reported but not traced), which the caller traces.
void read_table_file(Run& run, int axtun, const AxsCounts& c, bool check_dates,
                     FixedStr<40>& axtdat, int& nucs, bool& own, Status& st);

}  // namespace kv
