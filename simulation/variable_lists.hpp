// The tables the results code needs from each variable's status ("c"
// condensed, "b" backsolved, "o" omitted, "s" substituted out; "B" a
// variable with a block of zeros in the results):
//
//   QGCVC   the list of condensed ('c') or condensed and backsolved ('b')
//           variables with their component counts, checked against the
//           count expected
//   QGLEVC  which entries of that list have levels values, and the total
//           of their components
//   QGETSP  the solved values laid out in the simulation results, one block
//           per condensed or backsolved variable at its start position
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// n variables: names (15 characters), component counts and statuses; the
// list goes to outnames/outcounts (room for cap entries).
void QGCVC(Run& run, char action, int n, CStrs names, const int32_t* ncomp, const char* stat,
           int expected, int cap, Strs outnames, int32_t* outcounts, Status& st);

// vclvc1[0 .. numbvc-1]: 'y' for an entry with levels values, else 'n'.
void QGLEVC(Run& run, int numvc, const char* stat, const int32_t* ncp, const int32_t* vclev,
            int numbvc, char* vclvc1, int& tlval, Status& st);

// Reads the variable table (VCSTAT, VCWKST and the argument sizes) of the
// run; endsol: the solved values (mbncol of them); simres: the results
// (dsmres places).
void QGETSP(Run& run, const float* endsol, int mbncol, float* simres, int64_t dsmres, Status& st);

}  // namespace kv
