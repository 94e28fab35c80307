// SET statements: a set's size and element names from its statement record
// (QGST), with the names of product sets (QGELPR) and of ranked sets
// (QGSTRNK), and the element-name store kept packed in set-number order.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/table_types.hpp"

namespace kv {

// One SET statement from unit: caller "qg" (the Auxiliary Statement file,
// the tag record first) or "rv" (an extra statement, tag read by the
// caller). setno: the set number, checked against the record for "qg",
// taken from it for "rv". rdun, lfnord, rdfsno: the read unit, the logical
// file open on it (in and out) and the version read. fstpas: the first pass
// after the preliminary one. strict: the strict element-name rules.
// The records are read on every pass; the set is made only on the passes
// that the record selects (the preliminary pass in these programs).
void QGST(Run& run, Text caller, int unit, int& setno, int rdun, int& lfnord, int rdfsno,
          bool fstpas, bool strict, Status& st);

// The names of the product of set 1 (size1 names from first1) and set 2
// (size2 from first2), first set fastest, stored from firstp: in STEL when
// unit is 0, else as the records of the direct-access file on unit. success
// false names the first pair whose name equals an earlier one.
void QGELPR(Run& run, int unit, Text set1, Text set2, int first1, int first2, int firstp, int size1,
            int size2, bool& success, FixedStr<12>& name1, FixedStr<12>& name2, int& num1,
            int& num2, Status& st);

// Stores in STEL from firstr the n names from firsts in the order of
// values[0..n-1], increasing or (decreasing != 0) decreasing.
void QGSTRNK(Run& run, int n, int decreasing, int firsts, int firstr, const float* values,
             Status& st);

// A set whose size the model fixes (an extent of its coefficient arrays)
// must have exactly that size once its SET statement has run; otherwise the
// message names the set, its size and the fixed size, and routine (the
// model's allocator) fails with "E-Set size not the size the model fixes".
void check_fixed_set_size(Run& run, int set, int fixed, Text routine, Status& st);

}  // namespace kv
