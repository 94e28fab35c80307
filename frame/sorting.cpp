// Quicksort with an interchange sort for short ranges, carrying an order
// array along with the values.
#include "frame/sorting.hpp"

#include <cmath>
#include <utility>

namespace kv {

namespace {

// The host's list and order array (0-based storage, 1-based positions).
struct Sorter {
  float* v;
  int* ord;
  float& val(int i) { return v[i - 1]; }
  void exchange(int i, int j) {
    std::swap(v[i - 1], v[j - 1]);
    std::swap(ord[i - 1], ord[j - 1]);
  }

  void INTERCHANGE_SORT(int left, int right) {
    for (int i = left; i <= right - 1; ++i)
      for (int j = i + 1; j <= right; ++j)
        if (std::isless(val(j), val(i))) exchange(i, j);
  }

  void QUICK_SORT_1(int left, int right) {
    // The two parts are disjoint, so sorting the smaller one first by
    // recursion and the larger one in this loop gives the same result as
    // sorting left part then right part, with a stack depth of log n.
    for (;;) {
      if (right < left + 6) {
        INTERCHANGE_SORT(left, right);
        return;
      }
      const float ref = val((left + right) / 2);
      int i = left - 1, j = right + 1;
      for (;;) {
        // A reference that is not a number compares false with everything:
        // the scans stop at the ends of the range. The comparisons are the
        // quiet ones, raising no flag for such a value.
        do ++i;
        while (i < right && !std::isgreaterequal(val(i), ref));
        do --j;
        while (j > left && !std::islessequal(val(j), ref));
        if (i < j) {
          exchange(i, j);
        } else {
          break;
        }
      }
      if (i == j) ++i;
      const bool do_left = left < j, do_right = i < right;
      if (do_left && do_right) {
        if (j - left < right - i) {
          QUICK_SORT_1(left, j);
          left = i;
        } else {
          QUICK_SORT_1(i, right);
          right = j;
        }
      } else if (do_left) {
        right = j;
      } else if (do_right) {
        left = i;
      } else {
        return;
      }
    }
  }
};

}  // namespace

void KVQSORT(int n, int descending, float* values, int* order) {
  if (n <= 0) return;
  for (int i = 1; i <= n; ++i) order[i - 1] = i;
  Sorter s{values, order};
  s.QUICK_SORT_1(1, n);
  if (descending != 0) {
    for (int i = 1; i <= n / 2; ++i) s.exchange(i, n + 1 - i);
  }
}

void KVRANK(int n, int descending, const float* values, float* sorted, int* order) {
  for (int i = 0; i < n; ++i) sorted[i] = values[i];
  KVQSORT(n, descending, sorted, order);
}

}  // namespace kv
