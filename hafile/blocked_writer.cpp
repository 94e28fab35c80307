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

// One call of WR7RM: the array's plan of blocks and where its values lie,
// and the records written so far.
class BlockedWrite {
 public:
  BlockedWrite(Run& run, int unit, Text blanks, int firstrec, const float* store,
               const Section7& sec, bool seq, const BlockPlan& b, Trace& tr, Status& st)
      : run_(run),
        unit_(unit),
        blanks_(blanks),
        recno_(firstrec),
        store_(store),
        d_(sec.d),
        s_(sec.s),
        n_(sec.n),
        seq_(seq),
        b_(b),
        tr_(tr),
        st_(st) {
    krec_ = seq ? 1 + 2 * b.blocks : 1 + b.blocks;
    int64_t m = 1;
    for (int i = 0; i < 7; ++i) {
      stride_[i] = m;
      m *= std::max(d_[i], 0);
    }
    total_ = 1;
    for (int i = 0; i < 7; ++i) total_ *= std::max(n_[i], 0);
    // The values of a large array go to the file from the store (sequential
    // files): what is gathered of them is written out before the routine
    // returns, whichever way it returns. A small array's are copied.
    kept_ = seq && total_ * 4 >= kKeptValues;
    whole_runs_ = values_in_one_run();
  }

  void write() {
    if (seq_) rl_expect_records(run_, unit_, krec_);
    if (seq_ && b_.k == 7 && !kept_ && total_ > 0 && whole_runs_) return one_block_straight();
    struct Flushed {
      Run& run;
      int unit;
      bool on;
      ~Flushed() {
        if (on) rl_flush(run, unit);
      }
    } flushed{run_, unit_, kept_};
    if (!sizes_record()) return;
    count_ = krec_;
    if (!blocks()) return;
    if (b_.k < 7 && count_ != 1) return tr_.internal("E-Unexpected KREC");
    if (kept_) {
      flushed.on = false;
      if (const int ios = rl_flush(run_, unit_)) return failed(ios);
    }
  }

 private:
  // Whether every block's values lie in one run in the store: the
  // dimensions below the one cut into pieces (below the last of more than
  // one index when the whole array is one block) are the store's whole.
  bool values_in_one_run() const {
    int cut = b_.k;
    if (cut == 7) {
      cut = 0;
      for (int i = 0; i < 7; ++i)
        if (n_[i] > 1) cut = i;
    }
    for (int i = 0; i < cut; ++i)
      if (n_[i] != d_[i] || s_[i] != 1) return false;
    return true;
  }

  // The place in the store of the element at the section's indices idx.
  int64_t offset(const int idx[7]) const {
    int64_t off = 0;
    for (int i = 0; i < 7; ++i) off += int64_t(s_[i] - 1 + idx[i] - 1) * stride_[i];
    return off;
  }

  void failed(int ios) {
    KVWERR(run_, unit_, ios, st_);
    tr_.fail();
  }

  // A small array in one block whose values lie in one run in the store:
  // its sizes, bounds and values records straight, the values going with
  // the last record's first items.
  void one_block_straight() {
    const int first[7] = {1, 1, 1, 1, 1, 1, 1};
    const size_t nbl = static_cast<size_t>(blanks_.len);
    PayloadOut o;
    o.resize(nbl + 36);
    unsigned char* q = o.data();
    std::memcpy(q, blanks_.p, nbl);
    put_int4(q + nbl, 3);
    put_int4(q + nbl + 4, 7);
    for (int i = 0; i < 7; ++i) put_int4(q + nbl + 8 + 4 * i, n_[i]);
    if (!ha::put(run_, unit_, o, true, tr_, st_)) return;
    o.resize(nbl + 60);
    q = o.data();
    put_int4(q + nbl, 2);
    for (int i = 0; i < 7; ++i) {
      put_int4(q + nbl + 4 + 8 * i, 1);
      put_int4(q + nbl + 8 + 8 * i, n_[i]);
    }
    if (!ha::put(run_, unit_, o, true, tr_, st_)) return;
    o.resize(nbl + 4);
    put_int4(o.data() + nbl, 1);
    if (const int ios = rl_write2(run_, unit_, o.data(), o.size(), store_ + offset(first),
                                  static_cast<size_t>(total_) * 4, true))
      failed(ios);
  }

  // A record: the next of the sequential file, or the next numbered one
  // of the direct-access file.
  bool emit(bool known) {
    if (seq_) return ha::put(run_, unit_, o_, known, tr_, st_);
    const int ios = ha::write_direct(run_, unit_, recno_, o_);
    if (ios != 0) {
      Status ms;
      KVTO1(run_, " Writing to record number %i.", " ", recno_, ms);
      KVWERR(run_, unit_, ios, st_);
      tr_.fail();
      return false;
    }
    ++recno_;
    return true;
  }

  bool sizes_record() {
    o_.clear();
    if (seq_) o_.bytes(blanks_.p, static_cast<size_t>(blanks_.len));
    o_.int4(static_cast<int32_t>(krec_));
    o_.int4(7);
    for (int i = 0; i < 7; ++i) o_.int4(n_[i]);
    return emit(true);
  }

  // Every block in turn: dims above k + 1 one index at a time, dim k + 1
  // in pieces, the piece innermost.
  bool blocks() {
    for (int i = 0; i < 7; ++i) {
      lo_[i] = 1;
      hi_[i] = n_[i];
      cur_[i] = 1;
    }
    if (b_.k < 7)
      for (int i = b_.k; i < 7; ++i)
        if (n_[i] <= 0) return true;
    for (;;) {
      if (b_.k < 7) {
        const int kk = b_.k;
        lo_[kk] = static_cast<int>(cur_[kk]);
        hi_[kk] = static_cast<int>(std::min<int64_t>(cur_[kk] + b_.chunk - 1, n_[kk]));
        for (int i = kk + 1; i < 7; ++i) lo_[i] = hi_[i] = static_cast<int>(cur_[i]);
      }
      if (!bounds()) return false;
      if (!(seq_ ? values_sequential() : values_direct())) return false;
      if (b_.k == 7 || !next_block()) return true;
    }
  }

  // The block's bounds: their own record, then the values record's first
  // items (sequential files); the first items of its one record (direct).
  bool bounds() {
    --count_;
    o_.clear();
    if (!seq_) {
      o_.int4(static_cast<int32_t>(count_));
      for (int i = 0; i < 7; ++i) {
        o_.int4(lo_[i]);
        o_.int4(hi_[i]);
      }
      return true;
    }
    const size_t nbl = static_cast<size_t>(blanks_.len);
    o_.resize(nbl + 60);
    unsigned char* q = o_.data();
    std::memcpy(q, blanks_.p, nbl);
    put_int4(q + nbl, static_cast<int32_t>(count_));
    for (int i = 0; i < 7; ++i) {
      put_int4(q + nbl + 4 + 8 * i, lo_[i]);
      put_int4(q + nbl + 8 + 8 * i, hi_[i]);
    }
    if (!emit(true)) return false;
    --count_;
    o_.resize(nbl + 4);
    put_int4(o_.data() + nbl, static_cast<int32_t>(count_));
    return true;
  }

  bool empty() const {
    for (int i = 0; i < 7; ++i)
      if (hi_[i] < lo_[i]) return true;
    return false;
  }
  int64_t block_values() const {
    if (empty()) return 0;
    int64_t v = 1;
    for (int i = 0; i < 7; ++i) v *= int64_t(hi_[i]) - lo_[i] + 1;
    return v;
  }

  // put(values, count) over the block's runs of values along dimension 1
  // as they lie in the store (first index fastest), runs that follow each
  // other there taken together.
  template <class Put>
  void for_each_run(Put put) const {
    if (empty()) return;
    const int64_t len1 = b_.k == 0 ? int64_t(hi_[0]) - lo_[0] + 1 : std::max(n_[0], 0);
    int idx[7];
    for (int i = 0; i < 7; ++i) idx[i] = lo_[i];
    int64_t from = -1, len = 0;
    for (;;) {
      const int64_t off = offset(idx);
      if (from >= 0 && off == from + len) {
        len += len1;
      } else {
        if (from >= 0) put(store_ + from, static_cast<size_t>(len));
        from = off;
        len = len1;
      }
      int dd = 1;
      while (dd < 7 && ++idx[dd] > hi_[dd]) {
        idx[dd] = lo_[dd];
        ++dd;
      }
      if (dd == 7) break;
    }
    put(store_ + from, static_cast<size_t>(len));
  }

  // The values go to the file from the store, after the record's first
  // items; its leading marker has the placeholder's 4-byte form. Values
  // that lie in one run in the store go with the record's other bytes in
  // one call.
  bool values_sequential() {
    const int64_t nvals = block_values();
    const float* v1 = nullptr;  // the values when they lie in one run
    size_t k1 = 0;
    spans_.clear();
    if (whole_runs_ && !empty()) {
      v1 = store_ + offset(lo_);
      k1 = static_cast<size_t>(nvals);
    } else {
      for_each_run([&](const float* v, size_t k) { spans_.push_back({v, k}); });
      if (spans_.size() == 1) {
        std::tie(v1, k1) = spans_[0];
        spans_.clear();
      }
    }
    int ios = 0;
    if (spans_.empty()) {
      ios = kept_ ? rl_write_kept(run_, unit_, o_.data(), o_.size(), v1, k1 * 4, true)
                  : rl_write2(run_, unit_, o_.data(), o_.size(), v1, k1 * 4, true);
    } else {
      ios = rl_begin_write_lead4(run_, unit_, static_cast<int64_t>(o_.size()) + nvals * 4);
      if (ios == 0) ios = rl_put(run_, unit_, o_.data(), o_.size());
      for (const auto& [v, k] : spans_)
        if (ios == 0)
          ios = kept_ ? rl_put_kept(run_, unit_, v, k * 4) : rl_put(run_, unit_, v, k * 4);
      const int e = rl_end_write(run_, unit_);
      if (ios == 0) ios = e;
    }
    if (ios != 0) {
      failed(ios);
      return false;
    }
    return true;
  }

  // The values copied into the block's one record.
  bool values_direct() {
    o_.reserve(o_.size() + static_cast<size_t>(block_values()) * 4);
    for_each_run([&](const float* v, size_t k) { o_.real4s(v, k); });
    return emit(false);
  }

  // The next block: the next piece of dim k + 1, then the next index of
  // dims k + 2 .. 7; false after the last.
  bool next_block() {
    int dd = b_.k;
    cur_[dd] += b_.chunk;
    if (cur_[dd] <= n_[dd]) return true;
    cur_[dd] = 1;
    ++dd;
    while (dd < 7 && ++cur_[dd] > n_[dd]) {
      cur_[dd] = 1;
      ++dd;
    }
    return dd < 7;
  }

  Run& run_;
  const int unit_;
  const Text blanks_;
  int recno_;  // the direct-access record written next
  const float* const store_;
  const int* const d_;  // the store's sizes
  const int* const s_;  // the section's first index in each
  const int* const n_;  // the section's sizes
  const bool seq_;
  const BlockPlan b_;
  Trace& tr_;
  Status& st_;
  int64_t krec_ = 0;     // the records of the array
  int64_t count_ = 0;    // the records still to come, this one included
  int64_t stride_[7]{};  // of each dimension in the store
  int64_t total_ = 0;    // the section's values
  bool kept_ = false;    // the values written from the store
  bool whole_runs_ = false;
  int lo_[7]{}, hi_[7]{};  // the block's bounds
  int64_t cur_[7]{};       // for dims > k: the current index within the section (1-based)
  PayloadOut o_;           // the record being made
  std::vector<std::pair<const float*, size_t>> spans_;  // a block's runs of values in the store
};

}  // namespace

void WR7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const float* store,
           Section7 sec, int reccap, Status& st) {
  Trace tr(run, "WR7RM", st);
  const bool seq = access.sv() == "seq";
  const bool dir = access.sv() == "dir";
  if (!seq && !dir) return tr.fail("E-Unexpected access type");
  const int64_t c = seq ? int64_t(reccap) - 4 : int64_t(reccap) - 20;
  if (c < 1) return tr.internal("E-MMRECL too small");
  BlockedWrite(run, unit, blanks, firstrec, store, sec, seq, plan_blocks(sec.n, c), tr, st).write();
}

}  // namespace kv
