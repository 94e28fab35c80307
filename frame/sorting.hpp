// Sorting and ranking of reals: a quicksort handing ranges of at most six
// values to an interchange sort, returning the permutation applied.
// Arrays are passed as pointers to their element 1 and hold n values.
#pragma once

namespace kv {

// Sorts values[1..n] ascending (descending != 0: the exact reverse of the
// ascending result, ties included); order[k] := the position on entry of
// the value now at position k. Not stable. Values that are not numbers
// leave the list only partly sorted, but every scan stays within it.
void KVQSORT(int n, int descending, float* values, int* order);
// As KVQSORT on a copy: sorted := the sorted values, values unchanged.
void KVRANK(int n, int descending, const float* values, float* sorted, int* order);

}  // namespace kv
