// Counted records of unformatted sequential files: leading and trailing
// length markers, the placeholder marker, and the read-only escape form.
#include "core/record_layer.hpp"

#include <cstring>

#include "core/file_layer.hpp"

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

int begin_write(Run& run, int unit, int64_t len, bool known) {
  int e = 0;
  FlUnit* u = rec_unit(run, unit, e);
  if (!u) return e;
  FlFile& f = *u->f;
  if (!f.writable()) return kIosReadOnly;
  if (u->rec.escape) return kIosWrongAccess;
  if (len > kRlMaxPayload) return kIosRecordTooLong;
  u->rec.reading = false;
  u->rec.writing = false;
  if (f.pos() < 1) f.seek(1);
  if (f.pos() < f.size()) {
    if ((e = f.truncate_here())) return e;
  }
  FlRecState& r = u->rec;
  r.wstart = f.pos();
  r.known = known;
  r.wgiven = len;
  r.wlen = 0;
  r.werr = 0;
  unsigned char m[4];
  r.wlead = known ? rl_marker_size(len) : 4;
  if (known)
    rl_lead_bytes(len, r.wlead, m);
  else {
    m[0] = 3;
    m[1] = m[2] = m[3] = 0;
  }
  if ((e = f.write(m, static_cast<size_t>(r.wlead)))) return e;
  r.writing = true;
  return 0;
}

}  // namespace

int rl_marker_size(int64_t v) {
  if (v < 64) return 1;
  if (v < 16384) return 2;
  if (v < (int64_t{1} << 22)) return 3;
  return 4;
}

void rl_lead_bytes(int64_t L, int n, unsigned char* out) {
  const uint64_t V = static_cast<uint64_t>(L) * 4 + static_cast<uint64_t>(n - 1);
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(V >> (8 * i));
}

int rl_trail_bytes(int64_t T, unsigned char* out) {
  const int m = rl_marker_size(T);
  const uint64_t W = static_cast<uint64_t>(T) * 4 + static_cast<uint64_t>(m - 1);
  for (int i = 0; i < m; ++i) out[i] = static_cast<unsigned char>(W >> (8 * (m - 1 - i)));
  return m;
}

int rl_begin_write(Run& run, int unit, int64_t known_length) {
  return begin_write(run, unit, known_length, known_length > 0);
}

int rl_put(Run& run, int unit, const void* p, size_t n) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.writing) return kIosWrongAccess;
  if (r.werr) return r.werr;
  if (r.wlen + static_cast<int64_t>(n) > kRlMaxPayload) {
    r.werr = kIosRecordTooLong;
    return r.werr;
  }
  if (int e = u->f->write(p, n)) {
    r.werr = e;
    return e;
  }
  r.wlen += static_cast<int64_t>(n);
  return 0;
}

int rl_end_write(Run& run, int unit) {
  FlUnit* u = fl_unit(run, unit);
  if (!u) return kIosNotConnected;
  FlRecState& r = u->rec;
  if (!r.writing) return kIosWrongAccess;
  r.writing = false;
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

int rl_write(Run& run, int unit, const void* p, size_t n, bool known_length) {
  if (int e = begin_write(run, unit, static_cast<int64_t>(n), known_length)) return e;
  rl_put(run, unit, p, n);
  return rl_end_write(run, unit);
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

int rl_read(Run& run, int unit, std::vector<unsigned char>& payload) {
  payload.clear();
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

int rl_skip(Run& run, int unit) {
  if (int e = rl_begin_read(run, unit)) return e;
  return rl_end_read(run, unit);
}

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
