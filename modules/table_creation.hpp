// Creation of the model tables right after the counts of the Auxiliary
// Statement file are read: every group in its order with its capacity
// (capacities below 1 raised to 1), and the module counts taken over.
#pragma once

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/aux_statement.hpp"

namespace kv {

// Numbers of extra statements of the Command file that add a logical file,
// a set, a subset, a WRITE, a DISPLAY and a TRANSFER; NEXIG is their sum.
struct ExtraCounts {
  int NEXFL = 0, NEXST = 0, NEXSS = 0, NEXWR = 0, NEXDS = 0, NEXIG = 0, NEXTR = 0;
};

// Creates the groups of coefficient-variable entries, actions, action
// coefficients, sets, subsets, coefficients (and CSPOS), coefficient set
// numbers, writes, transfers, reads, files, variables, equations, the
// condensed and backsolved lists and their set numbers. CSVRST is created
// later, once "TPCR" is read (ALCSVR). When program flag 2 is zero the
// variable and equation groups have capacity 1 and their counts are 0.
void create_model_tables(Run& run, const AxsCounts& c, const ExtraCounts& x, Status& st);

}  // namespace kv
