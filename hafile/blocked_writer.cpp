// Blocked records of a real array of up to 7 dimensions: a sizes record,
// then per block a bounds record and a values record (sequential files), or
// one numbered record per block (direct-access work files). Blocks hold
// whole leading dimensions as far as the record capacity allows.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "hafile/blocked_layout.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {

BlockPlan plan_blocks(const int n[7], int64_t c) {
  BlockPlan b;
  int64_t prod = 1;
  b.k = 7;
  for (int d = 0; d < 7; ++d) {
    const int64_t next = prod * std::max(n[d], 0);
    if (next > c) {
      b.k = d;
      break;
    }
    prod = next;
  }
  b.p = prod;
  if (b.k == 7) {
    b.chunk = 0;
    b.blocks = 1;
  } else {
    b.chunk = std::max<int64_t>(1, c / std::max<int64_t>(prod, 1));
    int64_t nb = (n[b.k] + b.chunk - 1) / b.chunk;
    for (int d = b.k + 1; d < 7; ++d) nb *= std::max(n[d], 0);
    b.blocks = nb;
  }
  return b;
}

namespace {
// Arrays of at least this many bytes of values are written from the store.
constexpr int64_t kKeptValues = int64_t{1} << 18;
}  // namespace

void WR7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const float* store,
           Section7 sec, int reccap, Status& st) {
  Trace tr(run, "WR7RM", st);
  const int* const d = sec.d;
  const int* const s = sec.s;
  const int* const n = sec.n;
  const bool seq = access.sv() == "seq";
  const bool dir = access.sv() == "dir";
  if (!seq && !dir) return tr.fail("E-Unexpected access type");
  const int64_t c = seq ? int64_t(reccap) - 4 : int64_t(reccap) - 20;
  if (c < 1) return tr.internal("E-MMRECL too small");
  const BlockPlan b = plan_blocks(n, c);
  const int64_t krec = seq ? 1 + 2 * b.blocks : 1 + b.blocks;
  int64_t stride[7];
  int64_t m = 1;
  for (int i = 0; i < 7; ++i) {
    stride[i] = m;
    m *= std::max(d[i], 0);
  }
  int recno = firstrec;
  if (seq) rl_expect_records(run, unit, krec);
  // The values of a large array go to the file from the store (sequential
  // files): what is gathered of them is written out before the routine
  // returns, whichever way it returns. A small array's are copied.
  int64_t total = 1;
  for (int i = 0; i < 7; ++i) total *= std::max(n[i], 0);
  const bool kept = seq && total * 4 >= kKeptValues;
  // Every block's values lie in one run in the store when the dimensions
  // below the one cut into pieces (below the last of more than one index
  // when the whole array is one block) are the store's whole.
  int cut = b.k;
  if (cut == 7) {
    cut = 0;
    for (int i = 0; i < 7; ++i)
      if (n[i] > 1) cut = i;
  }
  bool whole_runs = true;
  for (int i = 0; i < cut; ++i)
    if (n[i] != d[i] || s[i] != 1) whole_runs = false;
  if (seq && b.k == 7 && !kept && total > 0) {
    // A small array in one block whose values lie in one run in the store:
    // its sizes, bounds and values records straight, the values going with
    // the last record's first items.
    if (whole_runs) {
      int64_t off = 0;
      for (int i = 0; i < 7; ++i) off += int64_t(s[i] - 1) * stride[i];
      const size_t nbl = static_cast<size_t>(blanks.len);
      PayloadOut o;
      o.resize(nbl + 36);
      unsigned char* q = o.data();
      std::memcpy(q, blanks.p, nbl);
      put_int4(q + nbl, 3);
      put_int4(q + nbl + 4, 7);
      for (int i = 0; i < 7; ++i) put_int4(q + nbl + 8 + 4 * i, n[i]);
      if (!ha::put(run, unit, o, true, tr, st)) return;
      o.resize(nbl + 60);
      q = o.data();
      put_int4(q + nbl, 2);
      for (int i = 0; i < 7; ++i) {
        put_int4(q + nbl + 4 + 8 * i, 1);
        put_int4(q + nbl + 8 + 8 * i, n[i]);
      }
      if (!ha::put(run, unit, o, true, tr, st)) return;
      o.resize(nbl + 4);
      put_int4(o.data() + nbl, 1);
      if (const int ios = rl_write2(run, unit, o.data(), o.size(), store + off,
                                    static_cast<size_t>(total) * 4, true)) {
        KVWERR(run, unit, ios, st);
        return tr.fail();
      }
      return;
    }
  }
  struct Flushed {
    Run& run;
    int unit;
    bool on;
    ~Flushed() {
      if (on) rl_flush(run, unit);
    }
  } flushed{run, unit, kept};
  PayloadOut o;
  std::vector<std::pair<const float*, size_t>> spans;  // a block's runs of values in the store
  auto emit = [&](bool known) -> bool {
    if (seq) return ha::put(run, unit, o, known, tr, st);
    const int ios = ha::write_direct(run, unit, recno, o);
    if (ios != 0) {
      Status ms;
      KVTO1(run, " Writing to record number %i.", " ", recno, ms);
      KVWERR(run, unit, ios, st);
      tr.fail();
      return false;
    }
    ++recno;
    return true;
  };
  // Sizes record.
  o.clear();
  if (seq) o.bytes(blanks.p, static_cast<size_t>(blanks.len));
  o.int4(static_cast<int32_t>(krec));
  o.int4(7);
  for (int i = 0; i < 7; ++i) o.int4(n[i]);
  if (!emit(true)) return;
  int64_t count = krec;

  // Block indices: dims above k + 1 one index at a time, dim k + 1 in pieces.
  int lo[7], hi[7];
  for (int i = 0; i < 7; ++i) {
    lo[i] = 1;
    hi[i] = n[i];
  }
  int64_t cur[7];  // for dims > k: the current index within the section (1-based)
  for (int i = 0; i < 7; ++i) cur[i] = 1;
  bool any = true;
  if (b.k < 7) {
    for (int i = b.k; i < 7; ++i)
      if (n[i] <= 0) any = false;
  }
  const int64_t run1 = std::max(n[0], 0);
  while (any) {
    if (b.k < 7) {
      const int kk = b.k;
      lo[kk] = static_cast<int>(cur[kk]);
      hi[kk] = static_cast<int>(std::min<int64_t>(cur[kk] + b.chunk - 1, n[kk]));
      for (int i = kk + 1; i < 7; ++i) lo[i] = hi[i] = static_cast<int>(cur[i]);
    }
    --count;
    o.clear();
    if (seq) {
      // The bounds record, then the values record's first items.
      const size_t nbl = static_cast<size_t>(blanks.len);
      o.resize(nbl + 60);
      unsigned char* q = o.data();
      std::memcpy(q, blanks.p, nbl);
      put_int4(q + nbl, static_cast<int32_t>(count));
      for (int i = 0; i < 7; ++i) {
        put_int4(q + nbl + 4 + 8 * i, lo[i]);
        put_int4(q + nbl + 8 + 8 * i, hi[i]);
      }
      if (!emit(true)) return;
      --count;
      o.resize(nbl + 4);
      put_int4(o.data() + nbl, static_cast<int32_t>(count));
    } else {
      o.int4(static_cast<int32_t>(count));
      for (int i = 0; i < 7; ++i) {
        o.int4(lo[i]);
        o.int4(hi[i]);
      }
    }
    // Values, first index fastest: runs along dimension 1 are contiguous.
    bool empty = false;
    for (int i = 0; i < 7; ++i)
      if (hi[i] < lo[i]) empty = true;
    // The runs of values along dimension 1 as they lie in the store, runs
    // that follow each other there taken together.
    auto for_each_run = [&](auto put) {
      if (empty) return;
      const int64_t len1 = b.k == 0 ? int64_t(hi[0]) - lo[0] + 1 : run1;
      int idx[7];
      for (int i = 0; i < 7; ++i) idx[i] = lo[i];
      int64_t from = -1, len = 0;
      for (;;) {
        int64_t off = int64_t(s[0] - 1 + idx[0] - 1);
        for (int i = 1; i < 7; ++i) off += int64_t(s[i] - 1 + idx[i] - 1) * stride[i];
        if (from >= 0 && off == from + len) {
          len += len1;
        } else {
          if (from >= 0) put(store + from, static_cast<size_t>(len));
          from = off;
          len = len1;
        }
        int dd = 1;
        while (dd < 7 && ++idx[dd] > hi[dd]) {
          idx[dd] = lo[dd];
          ++dd;
        }
        if (dd == 7) break;
      }
      put(store + from, static_cast<size_t>(len));
    };
    int64_t nvals = empty ? 0 : 1;
    for (int i = 0; i < 7 && !empty; ++i) nvals *= int64_t(hi[i]) - lo[i] + 1;
    if (seq) {
      // The values go to the file from the store, after the record's first
      // items; its leading marker has the placeholder's 4-byte form. Values
      // that lie in one run in the store go with the record's other bytes
      // in one call.
      const float* v1 = nullptr;  // the values when they lie in one run
      size_t k1 = 0;
      spans.clear();
      if (whole_runs && !empty) {
        int64_t off = 0;
        for (int i = 0; i < 7; ++i) off += int64_t(s[i] - 1 + lo[i] - 1) * stride[i];
        v1 = store + off;
        k1 = static_cast<size_t>(nvals);
      } else {
        for_each_run([&](const float* v, size_t k) { spans.push_back({v, k}); });
        if (spans.size() == 1) {
          std::tie(v1, k1) = spans[0];
          spans.clear();
        }
      }
      int ios = 0;
      if (spans.empty()) {
        ios = kept ? rl_write_kept(run, unit, o.data(), o.size(), v1, k1 * 4, true)
                   : rl_write2(run, unit, o.data(), o.size(), v1, k1 * 4, true);
      } else {
        ios = rl_begin_write_lead4(run, unit, static_cast<int64_t>(o.size()) + nvals * 4);
        if (ios == 0) ios = rl_put(run, unit, o.data(), o.size());
        for (const auto& [v, k] : spans)
          if (ios == 0) ios = kept ? rl_put_kept(run, unit, v, k * 4) : rl_put(run, unit, v, k * 4);
        const int e = rl_end_write(run, unit);
        if (ios == 0) ios = e;
      }
      if (ios != 0) {
        KVWERR(run, unit, ios, st);
        return tr.fail();
      }
    } else {
      o.reserve(o.size() + static_cast<size_t>(nvals) * 4);
      for_each_run([&](const float* v, size_t k) { o.real4s(v, k); });
      if (!emit(false)) return;
    }
    if (b.k == 7) break;
    // Next block: piece of dim k + 1 innermost, then dims k + 2 .. 7.
    int dd = b.k;
    cur[dd] += b.chunk;
    if (cur[dd] <= n[dd]) continue;
    cur[dd] = 1;
    ++dd;
    while (dd < 7 && ++cur[dd] > n[dd]) {
      cur[dd] = 1;
      ++dd;
    }
    if (dd == 7) break;
  }
  if (b.k < 7 && count != 1) {
    return tr.internal("E-Unexpected KREC");
  }
  if (kept) {
    flushed.on = false;
    if (const int ios = rl_flush(run, unit)) {
      KVWERR(run, unit, ios, st);
      return tr.fail();
    }
  }
}

}  // namespace kv
