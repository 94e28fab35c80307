// Real arrays ("2R", "RE", "RL") read by header into a section of a
// seven-dimensional store or into a work vector, and the blocked records
// that carry "RE" and "RL" data. Every block is checked to lie within the
// sizes record before a value is placed.
#include <sys/uio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

std::string seven(const int v[7]) {
  std::string s;
  for (int i = 0; i < 7; ++i) {
    std::string x = std::to_string(v[i]);
    if (x.size() < 7) x.insert(0, 7 - x.size(), ' ');
    s += x;
  }
  return s;
}

// Sizes as "4x5x3", the trailing sizes 1 left out.
std::string by(const int v[7]) {
  int n = 7;
  while (n > 1 && v[n - 1] == 1) --n;
  std::string s = std::to_string(v[0]);
  for (int i = 1; i < n; ++i) s += "x" + std::to_string(v[i]);
  return s;
}

// The report of a record whose count of the records to come is not one
// less than the record's before it. Always false.
bool to_come_wrong(Run& run, Trace& tr, int unit, int tocome, int prev) {
  return ha::damaged(run, unit,
                     "a record counts " + std::to_string(tocome) + " records to come where " +
                         std::to_string(int64_t(prev) - 1) + " are due.",
                     "E-NREC not as expected", tr);
}

// The report of a record that does not begin with the blanks due. Always
// false.
bool no_blanks(Run& run, Trace& tr, int unit) {
  return ha::damaged(run, unit, "a record does not begin with the blanks due.",
                     "E-Expected blanks not found", tr);
}

int clampi(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Where value (i1..i7) of the array (1-based within the array) goes:
// base + sum (origin[d] + i_d - 1) * stride[d].
struct Placement {
  float* store;
  int64_t base = 0;
  int64_t origin[7] = {};
  int64_t stride[7] = {};
};

// The layout of the blocks as the writer lays them out: the dimensions
// below k whole, dimension k in pieces of `chunk` indices, the dimensions
// above k one index at a time, the piece innermost.
struct BlockSteps {
  int k = 7;
  int chunk = 0;
  // From the first block of an array; false when it is not laid out so.
  bool from_first(const int lo[7], const int hi[7], const int sizes[7]) {
    k = 0;
    while (k < 7 && lo[k] == 1 && hi[k] == sizes[k]) ++k;
    if (k == 7 || lo[k] != 1 || hi[k] < 1) return false;
    for (int d = k + 1; d < 7; ++d)
      if (lo[d] != 1 || hi[d] != 1) return false;
    chunk = hi[k];
    return true;
  }
  // The block after lo..hi; false after the last.
  bool next(int lo[7], int hi[7], const int sizes[7]) const {
    if (int64_t(lo[k]) + chunk <= sizes[k]) {
      lo[k] += chunk;
      hi[k] = static_cast<int>(std::min<int64_t>(int64_t(lo[k]) + chunk - 1, sizes[k]));
      return true;
    }
    lo[k] = 1;
    hi[k] = std::min(chunk, sizes[k]);
    for (int d = k + 1; d < 7; ++d) {
      if (++lo[d] <= sizes[d]) {
        hi[d] = lo[d];
        return true;
      }
      lo[d] = hi[d] = 1;
    }
    return false;
  }
};

// The size of the leading marker of a record of payload length L that
// took `bytes` bytes in all; 0 when none fits.
int lead_of(int64_t L, int64_t bytes) {
  for (int n = 1; n <= 4; ++n)
    if (n + L + rl_marker_size(L + n) == bytes) return n;
  return 0;
}

// The next record ("seq") or record number recno ("dir": the number is noted
// when the read fails). false after a reported failure.
bool fetch_record(Run& run, Trace& tr, int unit, bool seq, int recno,
                  std::vector<unsigned char>& buf, Status& st) {
  const int ios = seq ? ha::read_record(run, unit, buf) : ha::read_direct(run, unit, recno, buf);
  if (ios == 0) return true;
  if (!seq && ios != -1) {
    Status ms;
    KVTO1(run, " Reading record number %i.", " ", recno, ms);
  }
  ha::read_report(run, unit, ios, 's', tr, st);
  return false;
}

// The records after the sizes record, until one with to-come below 2: each
// block's bounds record and values record, the values going straight to
// their places. Reading ahead (sequential marker-form files): after the
// first block, read record by record, shows the writer's layout and record
// forms, the blocks that follow are read as that layout expects them, many
// blocks with one scattered read: the values straight into their places,
// the records' markers, bounds and first items into `got`. What was read
// is then compared with the bytes the layout expects (`want`): the blocks
// that agree in every byte are taken; from the first that does not, the
// blocks are read record by record again, which meets any fault as before.
class BlockReader {
 public:
  BlockReader(Run& run, Trace& tr, int unit, bool seq, Text blanks, int& recno, int krec,
              const int sizes[7], const Placement& pl, Status& st)
      : run_(run),
        tr_(tr),
        unit_(unit),
        seq_(seq),
        blanks_(blanks),
        recno_(recno),
        prev_(krec),
        sizes_(sizes),
        pl_(pl),
        st_(st) {}

  void read() {
    if (prev_ < 2) return;
    bool first = true;
    for (;;) {
      int tocome = 0;
      PayloadIn in;
      const int64_t p0 = fl_tell(run_, unit_);
      if (!fetch(tocome, in) || !bounds(in)) return;
      if (seq_) {
        if (tocome < 2) return;  // no values record follows
        // The values record read straight into the store where the record
        // layer can tell its length (not in the escape form).
        const int64_t p1 = fl_tell(run_, unit_);
        const int b0 = rl_begin_read(run_, unit_);
        if (b0 == 0 && rl_left(run_, unit_) >= 0) {
          if (!values_in_place(tocome) || tocome < 2) return;
          if (first) learn_layout(p0, p1);
          first = false;
          while (ah_.on) {
            ah_.on = read_ahead();
            if (prev_ < 2) return;
          }
          continue;
        }
        first = false;
        if (b0 == 0) rl_backspace(run_, unit_);
        if (!fetch(tocome, in)) return;
      }
      if (!values_from(in) || tocome < 2) return;
    }
  }

 private:
  // The next record: its blanks and to-come count checked. false after a
  // reported failure.
  bool fetch(int& tocome, PayloadIn& in) {
    if (!fetch_record(run_, tr_, unit_, seq_, recno_, buf_, st_)) return false;
    in = PayloadIn(buf_);
    if (seq_) {
      const unsigned char* b = in.take(static_cast<size_t>(blanks_.len));
      if (b && std::memcmp(b, blanks_.p, static_cast<size_t>(blanks_.len)) != 0)
        return no_blanks(run_, tr_, unit_);
    }
    tocome = in.int4();
    if (!in.ok()) {
      ha::read_report(run_, unit_, ha::short_record_ios(), 's', tr_, st_);
      return false;
    }
    if (tocome != prev_ - 1) return to_come_wrong(run_, tr_, unit_, tocome, prev_);
    prev_ = tocome;
    if (!seq_) ++recno_;
    return true;
  }

  // The bounds of a block, the rest of its bounds record, checked to lie
  // within the sizes; its count of values.
  bool bounds(PayloadIn& in) {
    for (int d = 0; d < 7; ++d) {
      lo_[d] = in.int4();
      hi_[d] = in.int4();
    }
    if (!in.ok()) {
      ha::read_report(run_, unit_, ha::short_record_ios(), 's', tr_, st_);
      return false;
    }
    nvals_ = 1;
    for (int d = 0; d < 7; ++d) {
      if (lo_[d] < 1 || hi_[d] > sizes_[d] || int64_t(lo_[d]) > int64_t(hi_[d]) + 1)
        return ha::damaged(run_, unit_,
                           "a block's bounds " + std::to_string(lo_[d]) + " to " +
                               std::to_string(hi_[d]) + " in dimension " + std::to_string(d + 1) +
                               " lie outside its size " + std::to_string(sizes_[d]) + ".",
                           "E-Block outside the array's sizes", tr_);
      nvals_ *= int64_t(hi_[d]) - lo_[d] + 1;
    }
    return true;
  }

  // The places of the values of block lo..hi, run by run along dimension
  // 1, runs that follow each other in the store taken together.
  template <class TakeRun>
  bool place(TakeRun take_run) {
    const int64_t len1 = int64_t(hi_[0]) - lo_[0] + 1;
    int idx[7];
    for (int d = 0; d < 7; ++d) idx[d] = lo_[d];
    int64_t from = -1, len = 0;
    for (;;) {
      int64_t off = pl_.base;
      for (int d = 0; d < 7; ++d) off += (pl_.origin[d] + idx[d] - 1) * pl_.stride[d];
      if (from >= 0 && off == from + len) {
        len += len1;
      } else {
        if (from >= 0 && !take_run(pl_.store + from, static_cast<size_t>(len) * 4)) return false;
        from = off;
        len = len1;
      }
      int d = 1;
      while (d < 7 && ++idx[d] > hi_[d]) {
        idx[d] = lo_[d];
        ++d;
      }
      if (d == 7) return take_run(pl_.store + from, static_cast<size_t>(len) * 4);
    }
  }

  // The values of a values record read whole into `in`.
  bool values_from(PayloadIn& in) {
    const unsigned char* v = nvals_ > 0 ? in.take(static_cast<size_t>(nvals_) * 4) : nullptr;
    if (nvals_ > 0 && !v) {
      ha::read_report(run_, unit_, ha::short_record_ios(), 's', tr_, st_);
      return false;
    }
    if (nvals_ > 0) {
      place([&](float* to, size_t n) {
        std::memcpy(to, v, n);
        v += n;
        return true;
      });
    }
    return true;
  }

  // The values record begun by the caller: its first items checked as
  // fetch checks them, its values read into their places, its end checked.
  bool values_in_place(int& tocome) {
    const int64_t left = rl_left(run_, unit_);
    const int64_t head = blanks_.len + 4;
    unsigned char h[8] = {};
    int ios =
        left < head ? ha::short_record_ios() : rl_get(run_, unit_, h, static_cast<size_t>(head));
    if (ios == 0 && std::memcmp(h, blanks_.p, static_cast<size_t>(blanks_.len)) != 0) {
      rl_end_read(run_, unit_);
      return no_blanks(run_, tr_, unit_);
    }
    if (ios == 0) {
      tocome = get_int4(h + blanks_.len);
      if (tocome != prev_ - 1) {
        rl_end_read(run_, unit_);
        return to_come_wrong(run_, tr_, unit_, tocome, prev_);
      }
      prev_ = tocome;
      if (left - head < nvals_ * 4) ios = ha::short_record_ios();
    }
    if (ios == 0 && nvals_ > 0)
      place([&](float* to, size_t n) { return (ios = rl_get(run_, unit_, to, n)) == 0; });
    const int e = rl_end_read(run_, unit_);
    if (ios == 0) ios = e;
    if (ios != 0) {
      ha::read_report(run_, unit_, ios, 's', tr_, st_);
      return false;
    }
    return true;
  }

  // The forms of the first block's records, for the blocks that follow:
  // its bounds record began at p0, its values record at p1.
  void learn_layout(int64_t p0, int64_t p1) {
    const int64_t lb = blanks_.len + 4 + 56, lv = blanks_.len + 4 + nvals_ * 4;
    const int nb = lead_of(lb, p1 - p0);
    const int nv = lead_of(lv, fl_tell(run_, unit_) - p1);
    ah_.nb = nb == rl_marker_size(lb) ? 0 : nb;
    ah_.nv = nv == rl_marker_size(lv) ? 0 : nv;
    ah_.on = nb > 0 && nv > 0 && ah_.steps.from_first(lo_, hi_, sizes_);
  }

  // A block's values lie in one run of the store when every dimension it
  // spans more than one index of steps by the values below it.
  bool one_run(const int* blo, const int* bhi) const {
    if (pl_.stride[0] != 1) return false;
    int64_t below = int64_t(bhi[0]) - blo[0] + 1;
    for (int d = 1; d < 7; ++d) {
      const int64_t c = int64_t(bhi[d]) - blo[d] + 1;
      if (c > 1 && pl_.stride[d] != below) return false;
      below *= c;
    }
    return true;
  }

  // A record's first bytes at w: its leading marker of nm bytes for the
  // length len, the blanks and the item; the place after them.
  unsigned char* record_start(unsigned char* w, int64_t len, int nm, int item) const {
    rl_lead_bytes(len, nm, w);
    w += nm;
    std::memcpy(w, blanks_.p, static_cast<size_t>(blanks_.len));
    w += blanks_.len;
    put_int4(w, item);
    return w + 4;
  }

  // The scratch bytes of `want` from `from` to its end as a piece.
  void scratch(size_t from) {
    if (wn_ == from) return;
    if (!pieces_.empty() && pieces_.back().to == nullptr)
      pieces_.back().n += wn_ - from;
    else
      pieces_.push_back({nullptr, from, wn_ - from});
  }

  // The blocks after lo..hi as the layout expects them, up to ah.blocks of
  // them: what each is expected to hold (`ex`, `want`) and the pieces that
  // read them.
  void expect_ahead() {
    ex_.clear();
    pieces_.clear();
    wn_ = 0;
    const size_t nbl = static_cast<size_t>(blanks_.len);
    // The most scratch bytes of a block: two records' markers, blanks and
    // first items, the bounds.
    const size_t most = 16 + 2 * (nbl + 4) + 56;
    if (want_.size() < ah_.blocks * most) want_.resize(ah_.blocks * most);
    int blo[7], bhi[7];
    std::copy(lo_, lo_ + 7, blo);
    std::copy(hi_, hi_ + 7, bhi);
    int p = prev_;
    while (ex_.size() < ah_.blocks && p >= 3 && ah_.steps.next(blo, bhi, sizes_)) {
      Expect e;
      e.nvals = 1;
      for (int d = 0; d < 7; ++d) e.nvals *= int64_t(bhi[d]) - blo[d] + 1;
      const int64_t lb = blanks_.len + 4 + 56, lv = blanks_.len + 4 + e.nvals * 4;
      if (lv > kRlMaxPayload) break;
      runs_.clear();
      if (e.nvals > 0 && one_run(blo, bhi)) {
        int64_t off = pl_.base;
        for (int d = 0; d < 7; ++d) off += (pl_.origin[d] + blo[d] - 1) * pl_.stride[d];
        runs_.push_back({reinterpret_cast<unsigned char*>(pl_.store + off), 0,
                         static_cast<size_t>(e.nvals) * 4});
      } else {
        std::copy(blo, blo + 7, lo_);
        std::copy(bhi, bhi + 7, hi_);
        place([&](float* to, size_t n) {
          runs_.push_back({reinterpret_cast<unsigned char*>(to), 0, n});
          return true;
        });
      }
      if (pieces_.size() + runs_.size() + 2 > kMostPieces) break;
      // The bytes expected before the values: the bounds record, the
      // values record's leading marker and first items.
      e.a = wn_;
      const int nb = ah_.nb == 0 ? rl_marker_size(lb) : ah_.nb;
      unsigned char* w = record_start(want_.data() + wn_, lb, nb, p - 1);
      for (int d = 0; d < 7; ++d) {
        put_int4(w, blo[d]);
        put_int4(w + 4, bhi[d]);
        w += 8;
      }
      w += rl_trail_bytes(lb + nb, w);
      const int nv = ah_.nv == 0 ? rl_marker_size(lv) : ah_.nv;
      w = record_start(w, lv, nv, p - 2);
      wn_ = static_cast<size_t>(w - want_.data());
      e.an = wn_ - e.a;
      scratch(e.a);
      pieces_.insert(pieces_.end(), runs_.begin(), runs_.end());
      e.t = wn_;
      wn_ += static_cast<size_t>(rl_trail_bytes(lv + nv, want_.data() + wn_));
      e.tn = wn_ - e.t;
      scratch(e.t);
      e.bytes = static_cast<int64_t>(e.an + e.tn) + e.nvals * 4;
      p -= 2;
      ex_.push_back(e);
    }
  }

  // The blocks expected read with one scattered read: how many agree in
  // every byte with what was expected, and their bytes in `at`.
  size_t agreeing(int64_t& at) {
    if (got_.size() < wn_) got_.resize(want_.size());
    iov_.resize(pieces_.size());
    for (size_t i = 0; i < pieces_.size(); ++i)
      iov_[i] = {pieces_[i].to ? pieces_[i].to : got_.data() + pieces_[i].off, pieces_[i].n};
    size_t n = 0;
    if (rl_peek(run_, unit_, iov_.data(), static_cast<int>(iov_.size()), n) != 0) n = 0;
    size_t ok = 0;
    at = 0;
    for (; ok < ex_.size(); ++ok) {
      const Expect& e = ex_[ok];
      if (static_cast<size_t>(at + e.bytes) > n ||
          std::memcmp(got_.data() + e.a, want_.data() + e.a, e.an) != 0 ||
          std::memcmp(got_.data() + e.t, want_.data() + e.t, e.tn) != 0)
        break;
      at += e.bytes;
    }
    return ok;
  }

  // Reads ahead from block lo..hi on; false when not every block expected
  // agreed (reading ahead then stops), lo..hi then the last block taken.
  bool read_ahead() {
    int from_lo[7], from_hi[7];
    std::copy(lo_, lo_ + 7, from_lo);
    std::copy(hi_, hi_ + 7, from_hi);
    expect_ahead();
    if (ex_.empty()) return false;
    int64_t at = 0;
    const size_t ok = agreeing(at);
    if (ok == 0) return false;
    // The last block taken: the ok-th after the one read before.
    std::copy(from_lo, from_lo + 7, lo_);
    std::copy(from_hi, from_hi + 7, hi_);
    for (size_t i = 0; i < ok; ++i) ah_.steps.next(lo_, hi_, sizes_);
    nvals_ = ex_[ok - 1].nvals;
    prev_ -= 2 * static_cast<int>(ok);
    rl_advance(run_, unit_, at);
    if (ok < ex_.size()) return false;
    ah_.blocks = std::min<size_t>(ah_.blocks * 2, kMostPieces);
    return true;
  }

  static constexpr size_t kMostPieces = 1024;

  // How the blocks are read ahead.
  struct Ahead {
    bool on = false;
    BlockSteps steps;
    int nb = 0, nv = 0;  // leading marker sizes of the two records (0: shortest)
    size_t blocks = 4;   // blocks in the next read
  };
  // What a read ahead expects of one block.
  struct Expect {
    size_t a = 0, an = 0, t = 0, tn = 0;  // scratch bytes before and after the values
    int64_t bytes = 0;
    int64_t nvals = 0;
  };
  // Pieces of a scattered read: values places (to) or scratch bytes (to ==
  // nullptr, at offset off of `got`).
  struct Piece {
    unsigned char* to;
    size_t off, n;
  };

  Run& run_;
  Trace& tr_;
  const int unit_;
  const bool seq_;
  const Text blanks_;
  int& recno_;  // the next record of a direct-access file
  int prev_;    // the to-come count of the record read last
  const int* const sizes_;
  const Placement& pl_;
  Status& st_;
  std::vector<unsigned char> buf_;  // the record read last, whole
  int lo_[7] = {}, hi_[7] = {};     // the block read last
  int64_t nvals_ = 1;               // its values
  Ahead ah_;
  std::vector<Expect> ex_;
  std::vector<unsigned char> want_, got_;  // sized as the most bytes a read may expect
  size_t wn_ = 0;                          // bytes of `want` in use
  std::vector<Piece> pieces_, runs_;
  std::vector<struct ::iovec> iov_;
};

void read_blocks(Run& run, Trace& tr, int unit, bool seq, Text blanks, int& recno, int krec,
                 const int sizes[7], const Placement& pl, Status& st) {
  BlockReader(run, tr, unit, seq, blanks, recno, krec, sizes, pl, st).read();
}

// other than 7 is noted as not implemented. false after a reported failure.
bool read_sizes(Run& run, Trace& tr, int unit, bool seq, Text blanks, int& recno, int& krec,
                int sizes[7], bool note_dim, Status& st) {
  std::vector<unsigned char> buf;
  if (!fetch_record(run, tr, unit, seq, recno, buf, st)) return false;
  PayloadIn in(buf);
  const unsigned char* b = seq ? in.take(static_cast<size_t>(blanks.len)) : nullptr;
  krec = in.int4();
  const int m = in.int4();
  const int nm = std::clamp(m, 0, 7);
  for (int d = 0; d < 7; ++d) sizes[d] = 1;
  for (int d = 0; d < nm; ++d) sizes[d] = in.int4();
  if (!in.ok()) {
    ha::read_report(run, unit, ha::short_record_ios(), 's', tr, st);
    return false;
  }
  if (!seq) ++recno;
  if (seq && std::memcmp(b, blanks.p, static_cast<size_t>(blanks.len)) != 0) {
    return no_blanks(run, tr, unit);
  }
  const std::string dims = "the sizes record gives " + std::to_string(m) + " dimensions";
  if (m < 1 || m > 7)
    return ha::damaged(run, unit, dims + " (1 to 7 are allowed).", "E-DIM out of range", tr);
  if (m != 7) {
    if (note_dim) {
      Status ms;
      KVTO(run, " Not yet implemented.", ms);
    }
    return ha::damaged(run, unit, dims + " where 7 are due.", "E-Unexpected value of DIM", tr);
  }
  return true;
}

}  // namespace

void RD7RM(Run& run, int unit, Text access, Text blanks, int firstrec, const int d[7], float* store,
           const int s[7], int sizes[7], Status& st) {
  Trace tr(run, "RD7RM", st);
  const bool seq = access.sv() == "seq";
  if (!seq && access.sv() != "dir") return tr.fail("E-Unexpected access type");
  if (seq && blanks.len > 200) return tr.internal("E-Blanks too long");
  int recno = firstrec, krec = 0;
  if (!read_sizes(run, tr, unit, seq, blanks, recno, krec, sizes, false, st)) return;
  bool room = true;
  for (int i = 0; i < 7; ++i)
    if (int64_t(s[i]) - 1 + sizes[i] > d[i] || s[i] < 1) room = false;
  if (!room) {
    KVTO(run, "\\n Not enough room in array to read data.", st);
    if (!st.error()) KVTO1(run, " Start at positions: %t.", seven(s), 0, st);
    if (!st.error()) KVTO1(run, " Data size is: %t.", seven(sizes), 0, st);
    if (!st.error()) KVTO1(run, " Array size is: %t.", seven(d), 0, st);
    if (st.error()) return;
    ha::place_read(run, unit);
    return tr.fail("E-Not enough room in array");
  }
  Placement pl{store};
  int64_t m = 1;
  for (int i = 0; i < 7; ++i) {
    pl.origin[i] = s[i] - 1;
    pl.stride[i] = m;
    m *= std::max(d[i], 0);
  }
  read_blocks(run, tr, unit, seq, blanks, recno, krec, sizes, pl, st);
}

void RD7RB1(Run& run, int unit, Text blanks, int cap, float* vec, int first, int sizes[7],
            Status& st) {
  Trace tr(run, "RD7RB1", st);
  if (blanks.len > 200) return tr.internal("E-Blanks too long");
  int recno = 0, krec = 0;
  if (!read_sizes(run, tr, unit, true, blanks, recno, krec, sizes, true, st)) return;
  const int64_t prod = ha::size_product(sizes, 7);
  if (first < 1 || int64_t(first) + prod - 1 > cap) {
    KVTO(run, "\\n Not enough room in array to read data.", st);
    if (!st.error()) KVTO1(run, " Start at position %i.", " ", first, st);
    if (!st.error()) KVTO1(run, " Data size is: %t", seven(sizes), 0, st);
    if (!st.error()) KVTO1(run, " Array size is %i.", " ", cap, st);
    if (st.error()) return;
    ha::place_read(run, unit);
    return tr.fail("E-Not enough room in array");
  }
  Placement pl{vec};
  pl.base = first - 1;
  // An empty array places nothing: its strides stay 0, so that huge sizes
  // beside a zero one never multiply past 64 bits.
  int64_t m = prod > 0 ? 1 : 0;
  for (int i = 0; i < 7; ++i) {
    pl.stride[i] = m;
    m *= std::max(sizes[i], 0);
  }
  read_blocks(run, tr, unit, true, blanks, recno, krec, sizes, pl, st);
}

void RDHASE(Run& run, int unit, const int sizes[7], int request, HaSetInfo& si, HaSetWork& w,
            int ddset, NameStore el, Status& st) {
  Trace tr(run, "RDHASE", st);
  RDHSET(run, unit, sizes, request, si, w, ddset, st);
  if (st.error()) return;
  RDHSEB(run, unit, sizes, request, si, w, ddset, el, st);
}

namespace {

void clear_set(HaSetInfo& si) {
  si.dimsmatch = 0;
  si.nargs = 0;
  si.coeff.blank();
  si.setknown = 0;
}

// The note of data that are not real; false when the note failed.
bool not_real(Run& run, const FixedStr<2>& type, Text header, Status& st) {
  KVTO(run,
       type == "2I" ? "\\n Expected real data, found integer data"
                    : "\\n Expected real data, found character data",
       st);
  if (!st.error()) KVTO1(run, "  at header '%s'.", header, 0, st);
  return !st.error();
}

}  // namespace

void FGR7CE(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el,
            RealStore work, Status& st) {
  Trace tr(run, "FGR7CE", st);
  const int* const d = sec.d;
  const int* const s = sec.s;
  const int* const n = sec.n;
  if (!ha::find_header(run, unit, header, tr, st)) return;
  FixedStr<2> type;
  FixedStr<4> stor;
  int ndim = 0;
  int fs[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, unit, type, stor, 7, ndim, fs, longname, st);
  if (st.error()) return;
  const bool r2 = type == "2R";
  if (r2)
    for (int i = 2; i < 7; ++i) fs[i] = 1;
  if (!(r2 || type == "RE" || type == "RL") || !(stor == "FULL")) {
    if (!(r2 || type == "RE" || type == "RL") && !not_real(run, type, header, st)) return;
    ha::place_read(run, unit);
    return tr.fail("E-Unexpected data type and storage method");
  }
  if (!r2 && ndim != 7) {
    ha::damaged(run, unit,
                "its definition gives " + std::to_string(ndim) + " dimensions where 7 are due.",
                "E-Not implemented", tr);
    return;
  }
  for (int i = 0; i < 7; ++i)
    if (fs[i] < 0) {
      ha::damaged(run, unit,
                  "its definition gives dimension " + std::to_string(i + 1) + " the size " +
                      std::to_string(fs[i]) + ".",
                  "E-Unexpected amount of data", tr);
      return;
    }
  bool same = false, exact = false;
  KVCHMD(run, n, 7, fs, same, exact, st);
  if (st.error()) return;
  if (!same) {
    KVTO1(run, " Amount of data at header '%s' is not as expected.", header, 0, st);
    if (st.error()) return;
    ha::place_read(run, unit);
    return tr.fail("E-Unexpected amount of data");
  }
  bool direct = exact;
  if (r2)
    for (int i = 2; i < 7; ++i)
      if (s[i] != 1) direct = false;
  if (!sec.within()) {
    KVTO1(run, "\\n  ** Unable to read array with header '%s'.", header, 0, st);
    if (!st.error())
      KVTO1(run, " because insufficient memory has been allocated %s", "to read this array.", 0,
            st);
    if (st.error()) return;
    return tr.fail("E-INSUFFICIENT MEMORY TO READ DATA");
  }
  clear_set(si);
  if (type == "RE") {
    HaSetWork w;
    RDHASE(run, unit, fs, request, si, w, ddset, el, st);
    if (st.error()) return;
  }
  const int64_t total = ha::size_product(n, 7);
  if (!direct && !work.holds(total)) {
    KVTO(run, "\\n Must increase dimension of WORK array.", st);
    if (st.error()) return;
    return tr.fail("E-DWORK too small");
  }
  int got[7] = {1, 1, 1, 1, 1, 1, 1};
  if (r2) {
    int rows = 0, cols = 0;
    if (direct) {
      float* area = store;
      XR2R2B(run, unit, d[0], d[1], area, s[0], s[1], rows, cols, ha::kBlanks4, st);
    } else {
      XR2R1B(run, unit, clampi(work.cap), work.vec, clampi(work.first), rows, cols, ha::kBlanks4,
             st);
    }
    if (st.error()) return;
    got[0] = rows;
    got[1] = cols;
  } else {
    if (direct)
      RD7RM(run, unit, "seq", ha::kBlanks4, 0, d, store, s, got, st);
    else
      RD7RB1(run, unit, ha::kBlanks4, clampi(work.cap), work.vec, clampi(work.first), got, st);
    if (st.error()) return;
  }
  for (int i = 0; i < 7; ++i)
    if (got[i] != fs[i]) {
      ha::damaged(
          run, unit,
          "the array read has sizes " + by(got) + " where its definition gives " + by(fs) + ".",
          "E-Size mismatch", tr);
      return;
    }
  if (!direct && total > 0) {
    int64_t stride[7];
    int64_t m = 1;
    for (int i = 0; i < 7; ++i) {
      stride[i] = m;
      m *= std::max(d[i], 0);
    }
    const float* v = work.vec + (work.first - 1);
    int idx[7];
    for (int i = 0; i < 7; ++i) idx[i] = s[i];
    for (;;) {
      int64_t off = 0;
      for (int i = 0; i < 7; ++i) off += int64_t(idx[i] - 1) * stride[i];
      std::memcpy(store + off, v, static_cast<size_t>(n[0]) * 4);
      v += n[0];
      int dd = 1;
      while (dd < 7 && ++idx[dd] > s[dd] + n[dd] - 1) {
        idx[dd] = s[dd];
        ++dd;
      }
      if (dd == 7) break;
    }
  }
  if (echo != 0) {
    RPRWHS(run, "r", "r", 7, fs, true, header, 78, st);
  }
}

void FGTR7C(Run& run, int unit, Text header, float* store, Section7 sec, int echo,
            FixedStr<70>& longname, RealStore work, Status& st) {
  Trace tr(run, "FGTR7C", st);
  HaSetInfo si;
  FixedStr<12> el[1];
  FGR7CE(run, unit, header, store, sec, echo, longname, 0, si, 1, NameStore{Strs(el), 1, " "}, work,
         st);
}

void GRVDET(Run& run, int unit, Text header, int sizes[7], int ndimuse, FixedStr<70>& longname,
            int request, HaSetInfo& si, int ddset, FixedStr<2>& type, FixedStr<4>& storage,
            HaSetWork& w, Status& st) {
  Trace tr(run, "GRVDET", st);
  (void)ndimuse;
  if (!ha::find_header(run, unit, header, tr, st)) return;
  int ndim = 0;
  int fs[7] = {1, 1, 1, 1, 1, 1, 1};
  RDR2HA(run, unit, type, storage, 7, ndim, fs, longname, st);
  if (st.error()) return;
  if (type == "2R" || type == "RL" || type == "RE") {
    if (!(storage == "FULL")) return (void)ha::wrong_storage(run, unit, Text(storage), tr);
  } else {
    if (!not_real(run, type, header, st)) return;
    ha::place_read(run, unit);
    return tr.fail("E--UNEXPECTED DATA TYPE");
  }
  if (type == "2R") {
    sizes[0] = fs[0];
    sizes[1] = fs[1];
    for (int i = 2; i < 7; ++i) sizes[i] = 1;
  } else {
    for (int i = 0; i < 7; ++i) {
      sizes[i] = i < ndim ? fs[i] : 1;
      if (!ha::record_le(run, unit, 0, sizes[i], "its definition gives a dimension the size %2.",
                         "E 3 360", tr))
        return;
    }
  }
  clear_set(si);
  w = HaSetWork{};
  if (type == "RE") {
    RDHSET(run, unit, sizes, request, si, w, ddset, st);
  }
}

void GRVDEB(Run& run, int unit, Text header, RealStore to, const int sizes[7], int ndimuse,
            int request, HaSetInfo& si, int ddset, NameStore el, int echo, const FixedStr<2>& type,
            const FixedStr<4>& storage, HaSetWork& w, Status& st) {
  Trace tr(run, "GRVDEB", st);
  const int nd = std::clamp(ndimuse, 0, 7);
  const int64_t prod = ha::size_product(sizes, nd);
  INCPAR(run, clampi(to.first - 1 + prod), clampi(to.cap), to.capname, st);
  if (st.error()) return;
  if (type == "RE") {
    RDHSEB(run, unit, sizes, request, si, w, ddset, el, st);
    if (st.error()) return;
  }
  if (!(storage == "FULL")) return tr.internal("E-Unexpected STMETH");
  if (type == "2R") {
    int rows = 0, cols = 0;
    XR2R1B(run, unit, clampi(to.cap), to.vec, clampi(to.first), rows, cols, ha::kBlanks4, st);
    if (st.error()) return;
    if (!ha::matrix_sizes_eq(run, unit, rows, cols, sizes, tr)) return;
  } else if (type == "RL" || type == "RE") {
    int got[7];
    RD7RB1(run, unit, ha::kBlanks4, clampi(to.cap), to.vec, clampi(to.first), got, st);
    if (st.error()) return;
    for (int i = 0; i < 7; ++i)
      if (!ha::record_eq(run, unit, got[i], sizes[i],
                         "its sizes record gives a dimension the size %1 where its definition "
                         "gives %2.",
                         i < nd ? Text("E 3 510") : Text("E-Size mismatch"), tr))
        return;
  } else {
    return tr.internal("E-Unexpected DTYPE");
  }
  if (echo != 0 && !ha::is_xx(header)) {
    RPRWHS(run, "r", "r", type == "2R" ? 2 : nd, sizes, true, header, 78, st);
  }
}

void GRVADE(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int request, HaSetInfo& si, int ddset, NameStore el, int echo,
            Status& st) {
  Trace tr(run, "GRVADE", st);
  FixedStr<2> type;
  FixedStr<4> stor;
  HaSetWork w;
  GRVDET(run, unit, header, sizes, ndimuse, longname, request, si, ddset, type, stor, w, st);
  if (st.error()) return;
  GRVDEB(run, unit, header, to, sizes, ndimuse, request, si, ddset, el, echo, type, stor, w, st);
}

void GTRVAD(Run& run, int unit, Text header, RealStore to, int sizes[7], int ndimuse,
            FixedStr<70>& longname, int echo, Status& st) {
  Trace tr(run, "GTRVAD", st);
  HaSetInfo si;
  FixedStr<12> el[1];
  GRVADE(run, unit, header, to, sizes, ndimuse, longname, 0, si, 1, NameStore{Strs(el), 1, " "},
         echo, st);
}

}  // namespace kv
