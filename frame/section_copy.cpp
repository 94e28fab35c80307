// Block copies of 7-dimensional arrays with their bound checks.
#include "frame/section_copy.hpp"

#include <algorithm>
#include <climits>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// The checks of the block, each through TSTLEI with its own code.
bool block_ok(Run& run, const Dims7& d, const Dims7& s, const Dims7& c, Status& st) {
  // The seven characters are the message code: index 4 names the check (1 start, 2 count, 3 end)
  // and index 5 the dimension, so an end beyond the extent in dimension 3 is reported as "E 1
  // 330".
  char code[8] = "E 1 1k0";
  for (int k = 0; k < 7; ++k) {
    code[5] = static_cast<char>('1' + k);
    TSTLEI(run, 1, s[k], Text(code, 7), st);
    if (st.error()) return false;
  }
  code[4] = '2';
  for (int k = 0; k < 7; ++k) {
    code[5] = static_cast<char>('1' + k);
    TSTLEI(run, 0, c[k], Text(code, 7), st);
    if (st.error()) return false;
  }
  code[4] = '3';
  for (int k = 0; k < 7; ++k) {
    code[5] = static_cast<char>('1' + k);
    // The end is formed in 64 bits because a large start plus a large count can exceed an int. A
    // count of 0 gives the end s[k]-1, so start 1 with count 0 passes even for an extent of 0.
    const long long end = static_cast<long long>(s[k]) + c[k] - 1;
    TSTLEI(run, static_cast<int>(std::min<long long>(end, INT_MAX)), d[k], Text(code, 7), st);
    if (st.error()) return false;
  }
  return true;
}

template <class T>
void copy_block(const Dims7& d, const T* src, T* tgt, const Dims7& s, const Dims7& c) {
  // An empty block must leave here: the loop below copies a run before it tests for the end.
  for (int k = 0; k < 7; ++k)
    if (c[k] == 0) return;
  int64_t mul[7];
  int64_t m = 1;
  // mul[k] is the distance between neighbours in dimension k: extents 4, 3, 2 give 1, 4, 12, and
  // 24 for the next dimension.
  for (int k = 0; k < 7; ++k) {
    mul[k] = m;
    m *= std::max(d[k], 0);
  }
  // i7 outermost, i1 innermost; the innermost run is contiguous.
  int64_t idx[7];
  for (int k = 1; k < 7; ++k) idx[k] = s[k];
  for (;;) {
    // Zero-based offset of the run's first element: with extents 4 and 3, start 2 in i1 and idx[1]
    // = 3, it is 1 + 2*4 = 9.
    int64_t base = s[0] - 1;
    for (int k = 1; k < 7; ++k) base += (idx[k] - 1) * mul[k];
    for (int64_t i1 = 0; i1 < c[0]; ++i1) tgt[base + i1] = src[base + i1];
    int k = 1;
    // Counts like an odometer: an index that passes its end goes back to its start and carries
    // into the next dimension. When the carry leaves the last one, k is 7 and the block is done.
    while (k < 7 && ++idx[k] > static_cast<int64_t>(s[k]) + c[k] - 1) {
      idx[k] = s[k];
      ++k;
    }
    if (k == 7) return;
  }
}

}  // namespace

void KVEQAR(Run& run, const Dims7& d, const float* source, float* target, const Dims7& s,
            const Dims7& c, Status& st) {
  Trace tr(run, "KVEQAR", st);
  if (!block_ok(run, d, s, c, st)) {
    tr.fail();
    return;
  }
  copy_block(d, source, target, s, c);
}

void KVEQAI(Run& run, const Dims7& d, const int32_t* source, int32_t* target, const Dims7& s,
            const Dims7& c, Status& st) {
  Trace tr(run, "KVEQAI", st);
  if (!block_ok(run, d, s, c, st)) {
    tr.fail();
    return;
  }
  copy_block(d, source, target, s, c);
}

void KVEQR7(Run& run, const Dims7& d, const float* source, float* target, Status& st) {
  Trace tr(run, "KVEQR7", st);
  // With starts of 1 and counts of d each end equals its extent, so just a negative extent can
  // fail, in the count check.
  KVEQAR(run, d, source, target, Dims7{1, 1, 1, 1, 1, 1, 1}, d, st);
}

void KVEQI7(Run& run, const Dims7& d, const int32_t* source, int32_t* target, Status& st) {
  Trace tr(run, "KVEQI7", st);
  KVEQAI(run, d, source, target, Dims7{1, 1, 1, 1, 1, 1, 1}, d, st);
}

}  // namespace kv
