// Counted records of unformatted sequential files: leading and trailing
// length markers, the placeholder marker, and the read-only escape form.
#include "core/record_layer.hpp"

#include <algorithm>
#include <cstring>

#include "core/file_layer.hpp"
#include "core/fixed_text.hpp"
#include "core/stop_signals.hpp"

namespace kv {

namespace {

constexpr unsigned char kEsc = 0xFC;
constexpr unsigned char kEnd = 0xFE;

// The unit when it is an unformatted sequential file, else nullptr and e set.
FlUnit* rec_unit(Run& run, int unit, int& e) {
  FlUnit* u = fl_unit(run, unit);
  e = 0;
  if (!u) {
    e = kIosNotConnected;
    return nullptr;
  }
  if (u->how.form != FlForm::Unformatted || u->how.access != FlAccess::Sequential) {
    e = kIosWrongAccess;
    return nullptr;
  }
  return u;
}

// Reads exactly n bytes; a short read is a truncated record.
int read_exact(FlFile& f, void* p, size_t n) {
  size_t got = 0;
  if (int e = f.read(p, n, got)) return e;
  return got == n ? 0 : kIosTruncated;
}

// The next payload byte of an escape-form record into b: 0, or
// kIosRecordShort at the record's end (its end byte then consumed), or an
// error (a truncated file, an escape byte before anything but 0xFC or 0xFE).
int escaped_byte(FlFile& f, unsigned char& b) {
  if (int e = read_exact(f, &b, 1)) return e;
  if (b == kEnd) return kIosRecordShort;
  if (b != kEsc) return 0;
  if (int e = read_exact(f, &b, 1)) return e;
  return b == kEsc || b == kEnd ? 0 : kIosBadMarker;
}

// The index (when made) as the file is cut at `at` for a record written
// there: the records before it kept, the index given up when `at` is not
// where a record ends.
void index_cut(FlRecIndex& ix, int64_t at);
// Adds the record that follows the index's last.
void add_record(FlRecIndex& ix, const FlRecord& r);
// The same for a record whose end the caller knows.
void add_record(FlRecIndex& ix, const FlRecord& r, int64_t end);

// What every record written starts with: the unit found and writable, the
// record's length allowed, the unit's reading and writing ended and the file
// cut where the record goes (the index with it). Null, with the status in e,
// when one of these fails.
FlUnit* start_record(Run& run, int unit, int64_t len, int& e) {
  // A safe point for a stop signal: no record is begun after one.
  if (stop_signal() != 0) return e = kIosStopped, nullptr;
  e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return nullptr;
  FlFile& f = *u->f;
  FlRecState& r = u->rec;
  if (!f.writable()) return e = kIosReadOnly, nullptr;
  if (r.escape) return e = kIosWrongAccess, nullptr;
  if (len > kRlMaxPayload) return e = kIosRecordTooLong, nullptr;
  r.reading = false;
  r.writing = false;
  if (f.pos() < 1) f.seek(1);
  if (r.index.built) {
    if (f.pos() == r.index.end)
      r.index.whole = true;  // a record added after the last
    else
      index_cut(r.index, f.pos());
  }
  if (f.pos() < f.size() && (e = f.truncate_here())) {
    r.index = FlRecIndex{};
    return nullptr;
  }
  return u;
}

int begin_write(Run& run, int unit, int64_t len, bool known, bool lead4 = false) {
  int e = 0;
  FlUnit* u = start_record(run, unit, len, e);
  if (!u) return e;
  FlFile& f = *u->f;
  FlRecState& r = u->rec;
  r.wstart = f.pos();
  r.known = known;
  r.wgiven = len;
  r.wlen = 0;
  r.werr = 0;
  r.wplen = 0;
  unsigned char m[4];
  r.wlead = known && !lead4 ? rl_marker_size(len) : 4;
  if (known)
    rl_lead_bytes(len, r.wlead, m);  // the shortest form, or the 4-byte one
  else {
    m[0] = 3;
    m[1] = m[2] = m[3] = 0;
  }
  if ((e = f.write(m, static_cast<size_t>(r.wlead)))) return e;
  r.writing = true;
  return 0;
}

// One whole record of n + k payload bytes with its length known: the
// n bytes at head copied, then the k bytes at body, copied too or (kept)
// kept by the caller as for rl_put_kept; lead4: the 4-byte leading marker,
// else the shortest. The bytes, the index and the statuses are those of
// begin_write, the puts and rl_end_write, with one look-up of the unit and
// the small parts copied together.
int write_whole(Run& run, int unit, const unsigned char* head, size_t n, const void* body, size_t k,
                bool kept, bool lead4) {
  const int64_t len = static_cast<int64_t>(n) + static_cast<int64_t>(k);
  int e = 0;
  FlUnit* u = start_record(run, unit, len, e);
  if (!u) return e;
  FlFile& f = *u->f;
  FlRecIndex& ix = u->rec.index;
  const int64_t start = f.pos();
  const int lead = lead4 ? 4 : rl_marker_size(len);
  // Small parts go to the file in one piece: the markers with the copied
  // bytes between them.
  constexpr size_t kJoined = 256;
  unsigned char b[kJoined + 8];
  rl_lead_bytes(len, lead, b);
  bool joined = false, trailed = false;
  int mt = 0;
  unsigned char t[4];
  if (n <= kJoined) {
    if (n > 0) std::memcpy(b + lead, head, n);
    size_t nb = static_cast<size_t>(lead) + n;
    joined = k == 0 || (!kept && n + k <= kJoined);
    if (joined) {
      if (k > 0) std::memcpy(b + nb, body, k);
      nb += k;
      mt = rl_trail_bytes(len + lead, b + nb);
      nb += static_cast<size_t>(mt);
      trailed = true;
    }
    e = f.write(b, nb);
  } else {
    e = f.write(b, static_cast<size_t>(lead));
    if (e == 0) e = f.write(head, n);
  }
  if (e == 0 && !joined && k > 0) e = kept ? f.write_kept(body, k) : f.write(body, k);
  if (e == 0 && !trailed) {
    mt = rl_trail_bytes(len + lead, t);
    e = f.write(t, static_cast<size_t>(mt));
  }
  if (e != 0 || !ix.built || ix.end != start) {
    if (ix.built) ix = FlRecIndex{};
    return e;
  }
  // The record's first bytes for the index, as the puts take them: up to
  // kPrefix of the copied bytes, of the kept ones only what the 4-byte key
  // still needs.
  FlRecord rec;
  rec.start = start;
  rec.len = static_cast<int32_t>(len);
  rec.lead = static_cast<uint8_t>(lead);
  size_t have = std::min(n, static_cast<size_t>(FlRecord::kPrefix));
  if (have > 0) std::memcpy(rec.prefix, head, have);
  const size_t cap = kept ? std::max<size_t>(have, 4) : FlRecord::kPrefix;
  if (have == n && have < cap && k > 0) {
    const size_t more = std::min(k, cap - have);
    std::memcpy(rec.prefix + have, body, more);
    have += more;
  }
  rec.have = static_cast<uint8_t>(have);
  add_record(ix, rec, start + lead + len + mt);
  return 0;
}

}  // namespace

void rl_expect_records(Run& run, int unit, int64_t n) {
  FlUnit* u = fl_unit(run, unit);
  if (u == nullptr || !u->rec.index.built || n <= 0) return;
  // Room made at least by doubling, so that the few records of each small
  // array do not make the index copy itself at every array.
  std::vector<FlRecord>& recs = u->rec.index.recs;
  const size_t want = recs.size() + static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 24));
  if (want > recs.capacity()) recs.reserve(std::max(want, 2 * recs.capacity()));
}

int rl_write_kept(Run& run, int unit, const void* head, size_t n, const void* kept, size_t k,
                  bool lead4) {
  return write_whole(run, unit, static_cast<const unsigned char*>(head), n, kept, k, true, lead4);
}

int rl_write2(Run& run, int unit, const void* head, size_t n, const void* body, size_t k,
              bool lead4) {
  return write_whole(run, unit, static_cast<const unsigned char*>(head), n, body, k, false, lead4);
}

int rl_begin_write(Run& run, int unit, int64_t known_length) {
  return begin_write(run, unit, known_length, known_length > 0);
}

int rl_begin_write_lead4(Run& run, int unit, int64_t length) {
  return begin_write(run, unit, length, true, true);
}

namespace {
int put(Run& run, int unit, const void* p, size_t n, bool kept) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.writing) return kIosWrongAccess;
  if (r.werr) return r.werr;
  if (r.wlen + static_cast<int64_t>(n) > kRlMaxPayload) {
    r.werr = kIosRecordTooLong;
    return r.werr;
  }
  if (int e = kept ? u->f->write_kept(p, n) : u->f->write(p, n)) {
    r.werr = e;
    return e;
  }
  // The record's first bytes for the index, while they follow each other
  // from its start. Of bytes the caller keeps, only as many as the 4-byte
  // key needs: the values of a large array go to the file from where they
  // lie, and reading their first bytes here would meet a cold line of
  // memory at every record.
  const int cap = kept ? std::max(r.wplen, 4) : FlRecord::kPrefix;
  if (r.wplen == r.wlen && r.wplen < cap && n > 0) {
    const size_t k = std::min(n, static_cast<size_t>(cap - r.wplen));
    std::memcpy(r.wprefix + r.wplen, p, k);
    r.wplen += static_cast<int>(k);
  }
  r.wlen += static_cast<int64_t>(n);
  return 0;
}
}  // namespace

int rl_put(Run& run, int unit, const void* p, size_t n) { return put(run, unit, p, n, false); }

int rl_put_kept(Run& run, int unit, const void* p, size_t n) { return put(run, unit, p, n, true); }

int rl_flush(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  return u ? u->f->flush() : kIosNotConnected;
}

namespace {
// The end of the record being written: the placeholder marker made good,
// the trailing marker.
int end_write(FlUnit* u) {
  FlRecState& r = u->rec;
  if (r.werr) return r.werr;
  FlFile& f = *u->f;
  if (r.known && r.wlen != r.wgiven) return kIosBadMarker;
  if (!r.known) {
    unsigned char m[4];
    rl_lead_bytes(r.wlen, 4, m);
    const int64_t end = f.pos();
    f.seek(r.wstart);
    if (int e = f.write(m, 4)) return e;
    f.seek(end);
  }
  unsigned char t[4];
  const int mt = rl_trail_bytes(r.wlen + r.wlead, t);
  return f.write(t, static_cast<size_t>(mt));
}
}  // namespace

int rl_end_write(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.writing) return kIosWrongAccess;
  r.writing = false;
  const int e = end_write(u);
  FlRecIndex& ix = u->rec.index;
  if (e != 0 || !ix.built || ix.end != r.wstart) {
    if (ix.built) ix = FlRecIndex{};
    return e;
  }
  FlRecord rec;
  rec.start = r.wstart;
  rec.len = static_cast<int32_t>(r.wlen);
  rec.lead = static_cast<uint8_t>(r.wlead);
  rec.have = static_cast<uint8_t>(r.wplen);
  std::memcpy(rec.prefix, r.wprefix, static_cast<size_t>(r.wplen));
  add_record(ix, rec);
  return 0;
}

int rl_write(Run& run, int unit, const void* p, size_t n, bool known_length) {
  // A record whose length is not known at its start is written with the
  // 4-byte leading marker, which the whole payload given here makes good
  // at once.
  return write_whole(run, unit, static_cast<const unsigned char*>(p), n, nullptr, 0, false,
                     !known_length);
}

int rl_begin_read(Run& run, int unit) {
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  FlRecState& r = u->rec;
  if (r.writing) return kIosWrongAccess;
  r.reading = false;
  FlFile& f = *u->f;
  if (f.pos() < 1 && f.size() > 0) f.seek(1);
  if (f.pos() >= f.size()) return kIosEof;
  r.rstart = f.pos();
  if (r.escape) {
    r.ended = false;
    r.rgot = 0;
    r.reading = true;
    return 0;
  }
  unsigned char m[4] = {0, 0, 0, 0};
  if ((e = read_exact(f, m, 1))) return e;
  const int n = (m[0] & 3) + 1;
  if (n > 1 && (e = read_exact(f, m + 1, static_cast<size_t>(n - 1)))) return e;
  uint64_t V = 0;
  for (int i = 0; i < n; ++i) V |= static_cast<uint64_t>(m[i]) << (8 * i);
  const int64_t L = static_cast<int64_t>(V >> 2);
  const int mt = rl_marker_size(L + n);
  if (f.pos() + L + mt > f.size()) return kIosTruncated;
  r.rdata = f.pos();
  r.rlen = L;
  r.rgot = 0;
  r.lead = n;
  r.reading = true;
  return 0;
}

int rl_get(Run& run, int unit, void* p, size_t n) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.reading) return kIosWrongAccess;
  FlFile& f = *u->f;
  unsigned char* out = static_cast<unsigned char*>(p);
  if (!r.escape) {
    if (static_cast<int64_t>(n) > r.rlen - r.rgot) {
      if (n) std::memset(out, 0, n);
      return kIosRecordShort;
    }
    f.seek(r.rdata + r.rgot);
    if (int e = read_exact(f, out, n)) return e;
    r.rgot += static_cast<int64_t>(n);
    return 0;
  }
  for (size_t i = 0; i < n; ++i) {
    const int e = r.ended ? kIosRecordShort : escaped_byte(f, out[i]);
    if (e == kIosRecordShort) {
      r.ended = true;
      std::memset(out + i, 0, n - i);
      return e;
    }
    if (e) return e;
    ++r.rgot;
  }
  return 0;
}

int64_t rl_left(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u || !u->rec.reading || u->rec.escape) return -1;
  return u->rec.rlen - u->rec.rgot;
}

int rl_end_read(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.reading) return kIosWrongAccess;
  r.reading = false;
  FlFile& f = *u->f;
  if (r.escape) {
    while (!r.ended) {
      unsigned char b = 0;
      const int e = escaped_byte(f, b);
      if (e == kIosRecordShort)
        r.ended = true;
      else if (e)
        return e;
    }
    return 0;
  }
  const int64_t T = r.rlen + r.lead;
  unsigned char want[4], got[4];
  const int mt = rl_trail_bytes(T, want);
  f.seek(r.rdata + r.rlen);
  if (int e = read_exact(f, got, static_cast<size_t>(mt))) return e;
  if (std::memcmp(want, got, static_cast<size_t>(mt)) != 0) return kIosBadMarker;
  return 0;
}

namespace {

// A whole marker-form record that the file's window holds, read from there
// as rl_begin_read, rl_get and rl_end_read read it, with the same state
// left; false (nothing changed) where it is not so or a check would fail,
// for the reading one by one to meet.
bool read_held(FlUnit& u, std::vector<unsigned char>& payload) {
  FlRecState& r = u.rec;
  FlFile& f = *u.f;
  if (r.escape || r.writing || f.pos() < 1 || f.pos() >= f.size()) return false;
  const unsigned char* m = f.held(1);
  if (m == nullptr) return false;
  const int n = (m[0] & 3) + 1;
  if ((m = f.held(static_cast<size_t>(n))) == nullptr) return false;
  uint64_t V = 0;
  for (int i = 0; i < n; ++i) V |= static_cast<uint64_t>(m[i]) << (8 * i);
  const int64_t L = static_cast<int64_t>(V >> 2);
  const int mt = rl_marker_size(L + n);
  const int64_t at = f.pos();
  if (at + n + L + mt > f.size()) return false;
  const unsigned char* all = f.held(static_cast<size_t>(n + L + mt));
  if (all == nullptr) return false;
  unsigned char want[4];
  if (rl_trail_bytes(L + n, want) != mt ||
      std::memcmp(want, all + n + L, static_cast<size_t>(mt)) != 0)
    return false;
  payload.assign(all + n, all + n + L);
  r.rstart = at;
  r.rdata = at + n;
  r.rlen = L;
  r.rgot = L;
  r.lead = n;
  r.reading = false;
  f.seek(at + n + L + mt);
  return true;
}

}  // namespace

int rl_read(Run& run, int unit, std::vector<unsigned char>& payload) {
  payload.clear();
  if (FlUnit* u = fl_unit(run, unit); u != nullptr && u->how.form == FlForm::Unformatted &&
                                      u->how.access == FlAccess::Sequential &&
                                      read_held(*u, payload))
    return 0;
  const int b = rl_begin_read(run, unit);
  if (b != 0) return b;
  FlUnit* u = fl_unit(run, unit);
  FlRecState& r = u->rec;
  if (!r.escape) {
    // The length was checked against the file's size at the begin.
    payload.resize(static_cast<size_t>(r.rlen));
    if (int e = rl_get(run, unit, payload.data(), payload.size())) {
      r.reading = false;
      return e;
    }
    return rl_end_read(run, unit);
  }
  FlFile& f = *u->f;
  for (;;) {
    unsigned char c = 0;
    const int e = escaped_byte(f, c);
    if (e == kIosRecordShort) break;
    if (e) {
      r.reading = false;
      return e;
    }
    payload.push_back(c);
  }
  r.ended = true;
  r.reading = false;
  return 0;
}

int rl_peek(Run& run, int unit, const struct ::iovec* iov, int cnt, size_t& got) {
  got = 0;
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  if (u->rec.escape || u->rec.reading || u->rec.writing) return kIosWrongAccess;
  FlFile& f = *u->f;
  if (f.pos() < 1 && f.size() > 0) f.seek(1);
  return f.read_scattered(iov, cnt, f.pos(), got);
}

int rl_advance(Run& run, int unit, int64_t n) {
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  if (u->rec.reading || u->rec.writing) return kIosWrongAccess;
  u->f->seek(u->f->pos() + n);
  return 0;
}

int rl_skip(Run& run, int unit) { return rl_read_prefix(run, unit, nullptr, 0); }

namespace {
// The start of the record of the index that ends at p (false when there is none).
bool index_back(FlUnit* u, int64_t p, int64_t& start);
}  // namespace

int rl_backspace(Run& run, int unit) {
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  FlRecState& r = u->rec;
  FlFile& f = *u->f;
  if (r.writing) return kIosWrongAccess;
  if (r.reading) {  // back to the start of the record being read
    r.reading = false;
    f.seek(r.rstart);
    return 0;
  }
  const int64_t p = f.pos();
  if (p <= 1) return 0;
  if (int64_t start = 0; index_back(u, p, start)) {
    f.seek(start);
    return 0;
  }
  unsigned char b = 0;
  if (r.escape) {
    // The record before ends with the terminator at p-1; its start follows
    // the previous unescaped terminator (or the first byte).
    int64_t start = 1;
    for (int64_t q = p - 2; q >= 1; --q) {
      if ((e = f.byte_at(q, b)) > 0) return e;
      if (b != kEnd) continue;
      int64_t esc = 0;
      for (int64_t k = q - 1; k >= 1; --k) {
        if ((e = f.byte_at(k, b)) > 0) return e;
        if (b != kEsc) break;
        ++esc;
      }
      if (esc % 2 == 0) {
        start = q + 1;
        break;
      }
    }
    f.seek(start);
    return 0;
  }
  if ((e = f.byte_at(p - 1, b)) != 0) return e > 0 ? e : kIosBadMarker;
  const int m = (b & 3) + 1;
  const int64_t ts = p - m;
  if (ts < 1) return kIosBadMarker;
  uint64_t W = 0;
  for (int64_t q = ts; q < p; ++q) {
    if ((e = f.byte_at(q, b)) != 0) return e > 0 ? e : kIosBadMarker;
    W = (W << 8) | b;
  }
  const int64_t T = static_cast<int64_t>(W >> 2);
  const int64_t start = ts - T;
  if (start < 1) return kIosBadMarker;
  // The leading marker there must describe the same record.
  if ((e = f.byte_at(start, b)) != 0) return e > 0 ? e : kIosBadMarker;
  const int n = (b & 3) + 1;
  uint64_t V = 0;
  for (int i = 0; i < n; ++i) {
    if ((e = f.byte_at(start + i, b)) != 0) return e > 0 ? e : kIosBadMarker;
    V |= static_cast<uint64_t>(b) << (8 * i);
  }
  if (static_cast<int64_t>(V >> 2) + n != T) return kIosBadMarker;
  f.seek(start);
  return 0;
}

int rl_rewind(Run& run, int unit) {
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  u->rec.reading = false;
  u->rec.writing = false;
  u->f->seek(u->f->size() > 0 ? 1 : 0);
  return 0;
}

}  // namespace kv

// ---- the index of the records ----

namespace kv {

namespace {

uint32_t key_of(const unsigned char* b) {
  uint32_t k = 0;
  for (int i = 0; i < 4; ++i)
    k |= static_cast<uint32_t>(static_cast<unsigned char>(lower_ascii(static_cast<char>(b[i]))))
         << (8 * i);
  return k;
}

// The first byte after record r.
int64_t record_end(const FlRecord& r) {
  const int64_t t = int64_t{r.len} + r.lead;
  return r.start + t + rl_marker_size(t);
}

void add_record(FlRecIndex& ix, const FlRecord& r, int64_t end) {
  const auto k = static_cast<uint32_t>(ix.recs.size());
  ix.recs.push_back(r);
  if (r.len < 4) ix.short4.push_back(k);
  ix.end = end;
}

void add_record(FlRecIndex& ix, const FlRecord& r) { add_record(ix, r, record_end(r)); }

// The map of the records by key brought up to the last record.
void key_records(FlRecIndex& ix) {
  const auto count = static_cast<uint32_t>(ix.recs.size());
  for (uint32_t k = ix.keyed; k < count; ++k)
    if (ix.recs[k].len >= 4) ix.by_key[key_of(ix.recs[k].prefix)].push_back(k);
  ix.keyed = count;
}

// Forgets the records from number k on.
void drop_from(FlRecIndex& ix, size_t k) {
  while (ix.recs.size() > k) {
    const FlRecord& r = ix.recs.back();
    const auto j = static_cast<uint32_t>(ix.recs.size() - 1);
    if (r.len < 4) {
      ix.short4.pop_back();
    } else if (j < ix.keyed) {
      auto it = ix.by_key.find(key_of(r.prefix));
      it->second.pop_back();
      if (it->second.empty()) ix.by_key.erase(it);
    }
    ix.recs.pop_back();
  }
  ix.keyed = std::min(ix.keyed, static_cast<uint32_t>(k));
  ix.end = ix.recs.empty() ? 1 : record_end(ix.recs.back());
}

// The bytes of the file for the scan that makes the index: a window read
// straight from the file, small where the scan jumps over a large
// payload, growing while the records follow each other.
class ScanWindow {
 public:
  explicit ScanWindow(FlFile& f) : f_(f) {}
  // The n bytes at off (off + n within the file); nullptr after a failed read.
  const unsigned char* at(int64_t off, size_t n, int& e) {
    if (off < ws_ || off + static_cast<int64_t>(n) > ws_ + static_cast<int64_t>(wl_)) {
      const bool on = wl_ > 0 && off <= ws_ + static_cast<int64_t>(wl_ + kJump);
      chunk_ = on ? std::min(chunk_ * 2, kMost) : kJump;
      const size_t want = std::max(chunk_, n);
      size_t got = 0;
      if (buf_.size() < want) buf_.resize(want);
      if (f_.kept() != nullptr) {
        // An input the run keeps a copy of is scanned in the copy where it
        // holds the bytes, else straight from the file: the copy keeps only
        // what is read for its values.
        if ((e = f_.look_at(buf_.data(), want, off, got, kept_))) return nullptr;
      } else {
        if ((e = f_.read_at(buf_.data(), want, off, got))) return nullptr;
        kept_ = buf_.data();
      }
      ws_ = off;
      wl_ = got;
      if (got < n) {
        e = kIosTruncated;
        return nullptr;
      }
    }
    return kept_ + (off - ws_);
  }

 private:
  static constexpr size_t kJump = 512;
  static constexpr size_t kMost = size_t{1} << 16;
  FlFile& f_;
  std::vector<unsigned char> buf_;
  const unsigned char* kept_ = nullptr;  // the window: in the run's copy of an input, or buf_
  int64_t ws_ = 0;
  size_t wl_ = 0;
  size_t chunk_ = kJump;
};

// Reads on the markers and first bytes of the records after the index's
// last, until the index reaches past `pos` and has taken at least `least`
// more records, or to the end of the file or what cannot be read as a
// record (as rl_begin_read and rl_end_read would find it: the index is
// then whole). false when a read failed: the index is then not used.
bool scan(FlUnit& u, int64_t pos, size_t least) {
  FlRecIndex& ix = u.rec.index;
  FlFile& f = *u.f;
  const int64_t size = f.size();
  ScanWindow w(f);
  int64_t p = ix.end;
  int e = 0;
  size_t taken = 0;
  bool end = true;
  while (p < size) {
    if (p > pos && taken >= least) {
      end = false;
      break;
    }
    const unsigned char* m = w.at(p, 1, e);
    if (m == nullptr) break;
    const int n = (m[0] & 3) + 1;
    if (p + n > size) break;
    if ((m = w.at(p, static_cast<size_t>(n), e)) == nullptr) break;
    uint64_t V = 0;
    for (int i = 0; i < n; ++i) V |= static_cast<uint64_t>(m[i]) << (8 * i);
    const int64_t L = static_cast<int64_t>(V >> 2);
    const int mt = rl_marker_size(L + n);
    if (p + n + L + mt > size) break;
    FlRecord r;
    r.start = p;
    r.len = static_cast<int32_t>(L);
    r.lead = static_cast<uint8_t>(n);
    const size_t k = static_cast<size_t>(std::min<int64_t>(L, FlRecord::kPrefix));
    r.have = static_cast<uint8_t>(k);
    if (k > 0) {
      const unsigned char* q = w.at(p + n, k, e);
      if (q == nullptr) break;
      std::memcpy(r.prefix, q, k);
    }
    unsigned char want[4];
    rl_trail_bytes(L + n, want);
    const unsigned char* t = w.at(p + n + L, static_cast<size_t>(mt), e);
    if (t == nullptr) break;
    if (std::memcmp(want, t, static_cast<size_t>(mt)) != 0) break;
    add_record(ix, r);
    ++taken;
    p = ix.end;
  }
  if (e != 0 && e != kIosTruncated) {
    ix = FlRecIndex{};
    ix.refused = true;
    return false;
  }
  if (end) {
    ix.whole = true;
    if (FlInputCache* c = f.kept()) c->index = ix;
  }
  return true;
}

// The index reaching past pos (or whole), taking at least as many more
// records as it holds, so that a reader that steps on record by record
// scans in ever larger pieces. false when it cannot serve.
bool reach(FlUnit& u, int64_t pos) {
  FlRecIndex& ix = u.rec.index;
  if (ix.whole || pos < ix.end) return true;
  return scan(u, pos, std::max<size_t>(1, ix.recs.size()));
}

// The unit's index, begun when first needed; nullptr when it cannot serve
// (not a marker-form file, a record being read or written, a read failed).
FlRecIndex* usable_index(FlUnit* u) {
  if (u == nullptr || u->how.form != FlForm::Unformatted || u->how.access != FlAccess::Sequential)
    return nullptr;
  FlRecState& r = u->rec;
  if (r.escape || r.reading || r.writing || r.index.refused) return nullptr;
  if (!r.index.built) {
    r.index = FlRecIndex{};
    r.index.built = true;
  }
  return &r.index;
}

// The number of the record starting at pos (the count of records when pos
// is where they end); -1 when pos is not such a place.
int64_t record_at(const FlRecIndex& ix, int64_t pos) {
  if (pos < 1) pos = 1;
  if (pos == ix.end) return static_cast<int64_t>(ix.recs.size());
  if (ix.next < ix.recs.size() && ix.recs[ix.next].start == pos) {
    ++ix.next;
    return static_cast<int64_t>(ix.next - 1);
  }
  const auto it = std::lower_bound(ix.recs.begin(), ix.recs.end(), pos,
                                   [](const FlRecord& r, int64_t p) { return r.start < p; });
  if (it == ix.recs.end() || it->start != pos) return -1;
  ix.next = static_cast<size_t>(it - ix.recs.begin()) + 1;
  return it - ix.recs.begin();
}

}  // namespace

namespace {

void index_cut(FlRecIndex& ix, int64_t at) {
  // The file ends at `at` once the record is begun: the index then holds
  // all of it.
  if (at >= ix.end) {
    if (at > ix.end) ix = FlRecIndex{};
    ix.whole = ix.built;
    return;
  }
  const int64_t k = record_at(ix, at);
  if (k < 0) {
    ix = FlRecIndex{};
    return;
  }
  drop_from(ix, static_cast<size_t>(k));
  ix.whole = true;
}

bool index_back(FlUnit* u, int64_t p, int64_t& start) {
  const FlRecIndex* ix = usable_index(u);
  if (ix == nullptr || !reach(*u, p - 1) || ix->recs.empty() || p > ix->end) return false;
  // The last record starting before p.
  auto it = std::lower_bound(ix->recs.begin(), ix->recs.end(), p,
                             [](const FlRecord& r, int64_t q) { return r.start < q; });
  if (it == ix->recs.begin()) return false;
  --it;
  if (record_end(*it) != p) return false;
  start = it->start;
  return true;
}

// The number of the record at the unit's position, the index reaching it
// (as record_at); -1 when it is not such a place or the index cannot serve.
int64_t record_here(FlUnit* u, FlRecIndex* ix) {
  const int64_t pos = std::max<int64_t>(u->f->pos(), 1);
  if (ix == nullptr || !reach(*u, pos)) return -1;
  return record_at(*ix, pos);
}

}  // namespace

void rl_index_ended(FlRecIndex& ix, int64_t at) { index_cut(ix, at); }

int rl_read_prefix(Run& run, int unit, unsigned char* out, int n) {
  FlUnit* u = fl_unit(run, unit);
  FlRecIndex* ix = n <= FlRecord::kPrefix ? usable_index(u) : nullptr;
  const int64_t k = record_here(u, ix);
  // A record whose first n bytes the index does not hold is read.
  const auto held = [&] {
    const FlRecord& r = ix->recs[static_cast<size_t>(k)];
    return n <= r.have || n > r.len;
  };
  if (k >= 0 && (k < static_cast<int64_t>(ix->recs.size()) ? held() : ix->end == u->f->size())) {
    if (k == static_cast<int64_t>(ix->recs.size())) {
      u->f->seek(ix->end);
      return kIosEof;
    }
    const FlRecord& r = ix->recs[static_cast<size_t>(k)];
    u->f->seek(record_end(r));
    if (n > r.len) {
      std::memset(out, 0, static_cast<size_t>(n));
      return kIosRecordShort;
    }
    if (n > 0) std::memcpy(out, r.prefix, static_cast<size_t>(n));
    return 0;
  }
  int ios = rl_begin_read(run, unit);
  if (ios != 0) return ios;
  ios = n > 0 ? rl_get(run, unit, out, static_cast<size_t>(n)) : 0;
  const int e = rl_end_read(run, unit);
  return ios != 0 ? ios : e;
}

int rl_each_prefix4(Run& run, int unit, bool (*each)(void*, const unsigned char*), void* ctx) {
  for (;;) {
    // The records the index holds 4 bytes of are passed without a read.
    FlUnit* u = fl_unit(run, unit);
    FlRecIndex* ix = usable_index(u);
    int64_t k = record_here(u, ix);
    if (k >= 0) {
      const std::vector<FlRecord>& recs = ix->recs;
      const auto count = static_cast<int64_t>(recs.size());
      bool stopped = false;
      const int64_t from = k;
      for (; k < count && recs[static_cast<size_t>(k)].have >= 4 &&
             recs[static_cast<size_t>(k)].len >= 4;) {
        const FlRecord& r = recs[static_cast<size_t>(k++)];
        if (!each(ctx, r.prefix)) {
          stopped = true;
          break;
        }
      }
      if (k > from) {
        const int64_t at = record_end(recs[static_cast<size_t>(k - 1)]);
        u->f->seek(at);
        ix->next = static_cast<size_t>(k);
      }
      if (stopped) return 0;
    }
    unsigned char b[4];
    const int ios = rl_read_prefix(run, unit, b, 4);
    if (ios != 0) return ios;
    if (!each(ctx, b)) return 0;
  }
}

RlFind rl_find4(Run& run, int unit, const char key[4], unsigned char buf[4], bool (*match)(void*),
                void* ctx) {
  FlUnit* u = fl_unit(run, unit);
  FlRecIndex* ix = usable_index(u);
  const int64_t k0 = record_here(u, ix);
  if (k0 < 0) return RlFind::Unknown;
  const auto first = static_cast<uint32_t>(k0);
  const uint32_t want = key_of(reinterpret_cast<const unsigned char*>(key));
  // The index is scanned on only as far as the search needs: the records
  // from `from` on are looked at as they come.
  uint32_t from = first;
  for (;;) {
    const auto count = static_cast<uint32_t>(ix->recs.size());
    // The first record from `first` on that a 4-byte read fails on.
    uint32_t stop = count;
    if (auto s = std::lower_bound(ix->short4.begin(), ix->short4.end(), first);
        s != ix->short4.end())
      stop = *s;
    key_records(*ix);
    if (const auto it = ix->by_key.find(want); it != ix->by_key.end()) {
      const std::vector<uint32_t>& c = it->second;
      for (auto j = std::lower_bound(c.begin(), c.end(), from); j != c.end() && *j < stop; ++j) {
        const FlRecord& r = ix->recs[*j];
        std::memcpy(buf, r.prefix, 4);
        if (match(ctx)) {
          u->f->seek(record_end(r));
          return RlFind::Found;
        }
      }
    }
    // Records first .. last-1 passed over: buf and match as after reading them.
    auto passed = [&](uint32_t last) {
      if (last <= first) return;
      std::memcpy(buf, ix->recs[last - 1].prefix, 4);
      match(ctx);
    };
    if (stop < count) {
      passed(stop);
      u->f->seek(ix->recs[stop].start);
      return RlFind::Stop;
    }
    if (ix->whole) {
      passed(count);
      u->f->seek(ix->end);
      return ix->end == u->f->size() ? RlFind::End : RlFind::Stop;
    }
    from = count;
    if (!reach(*u, ix->end)) return RlFind::Unknown;
  }
}

}  // namespace kv
