// The record layer of unformatted sequential files, on the units of the file
// layer (startup/file_layer.hpp).
//
// A file starts with the byte 0xFD; records follow without gaps, each
//   leading marker | payload (L bytes) | trailing marker
// The leading marker of n bytes (1..4) holds V = L*4 + (n-1), little-endian;
// n is the shortest for L (L < 64: 1, < 16384: 2, < 2^22: 3, else 4) when the
// length is known at the start of the record, else 4 (a placeholder 03 00 00 00
// written first and overwritten at the end). The trailing marker holds
// T = L + n as W = T*4 + (m-1), m the shortest for T, most significant byte
// first. The largest payload is 2^30 - 1 bytes.
//
// A file whose first byte is 0xFC is in the escape form and is read only:
// no markers, payload bytes 0xFC and 0xFE preceded by 0xFC, each record ended
// by one unescaped 0xFE.
//
// Opening a unit as FlForm::Unformatted + FlAccess::Sequential checks the
// first byte (anything but 0xFD or 0xFC: kIosBadFirstByte) and writes 0xFD in
// a new, empty file.
//
// All routines return an I/O status: 0 good, -1 end of file, positive error
// (the kIos values of the file layer). Every length read from a file is
// checked against what the file holds before it is used: a truncated record
// is kIosTruncated, an inconsistent marker kIosBadMarker.
//
// Writing:  rl_begin_write(run, u, L)  (L = 0: length not known, placeholder)
//           rl_put(run, u, bytes, n) ...
//           rl_end_write(run, u)       (status of the record; the first error
//                                       of a put is returned here too)
//        or rl_write(run, u, bytes, n, known) for a whole payload at once.
//           With a length given at begin, putting a different number of bytes
//           is kIosBadMarker at the end.
//           A write in the middle of a file ends the file there first.
// Reading:  rl_begin_read(run, u)      (-1 at end of file)
//           rl_get(run, u, dst, n) ... (kIosRecordShort when the record has
//                                       fewer bytes left; dst is then zeroed)
//           rl_end_read(run, u)        (skips what was not read and the
//                                       trailing marker, which is checked)
//        or rl_read(run, u, payload) for a whole record.
// Moving:   rl_skip (one record forward), rl_backspace (one record back; at
//           the first record nothing), rl_rewind (just after the first byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/run.hpp"

struct iovec;

namespace kv {

struct FlRecIndex;

constexpr int64_t kRlMaxPayload = (int64_t{1} << 30) - 1;

// Marker helpers (pure), inline: every record written takes them.
// Shortest marker size for a value (payload length or T).
inline int rl_marker_size(int64_t v) {
  if (v < 64) return 1;
  if (v < 16384) return 2;
  if (v < (int64_t{1} << 22)) return 3;
  return 4;
}
// Leading marker bytes for payload length L with n bytes (1 to 4): the
// value L * 4 + n - 1, least significant byte first.
inline void rl_lead_bytes(int64_t L, int n, unsigned char* out) {
  const uint64_t V = static_cast<uint64_t>(L) * 4 + static_cast<uint64_t>(n - 1);
  for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(V >> (8 * i));
}
// Trailing marker bytes for T: the value T * 4 + m - 1 in the shortest m
// bytes, most significant first; returns m.
inline int rl_trail_bytes(int64_t T, unsigned char* out) {
  const int m = rl_marker_size(T);
  const uint64_t W = static_cast<uint64_t>(T) * 4 + static_cast<uint64_t>(m - 1);
  for (int i = 0; i < m; ++i) out[i] = static_cast<unsigned char>(W >> (8 * (m - 1 - i)));
  return m;
}

// Starts a record of known_length payload bytes (0: not known, placeholder marker).
int rl_begin_write(Run& run, int unit, int64_t known_length);

// Starts a record of the given payload length with the 4-byte leading
// marker: the bytes of a record begun with the placeholder, made good at
// its end, without going back to it.
int rl_begin_write_lead4(Run& run, int unit, int64_t length);

// Appends n payload bytes to the record being written.
int rl_put(Run& run, int unit, const void* p, size_t n);

// Appends n payload bytes that the caller keeps unchanged until rl_flush:
// they go to the file from where they are, gathered with the records'
// other bytes into few large writes.
int rl_put_kept(Run& run, int unit, const void* p, size_t n);

// Writes out what the unit holds unwritten, the kept bytes among it.
int rl_flush(Run& run, int unit);

// Ends the record being written: the status of the whole record.
int rl_end_write(Run& run, int unit);

// Writes one whole record of n payload bytes.
int rl_write(Run& run, int unit, const void* p, size_t n, bool known_length);

// About n records are to be written from the position on: the index of
// the records makes room for them at once.
void rl_expect_records(Run& run, int unit, int64_t n);

// Writes one whole record of n + k payload bytes: the n bytes at head,
// copied, then the k bytes at kept, which go to the file from where they
// are as with rl_put_kept; lead4: with the 4-byte leading marker (as
// rl_begin_write_lead4), else the shortest. The same bytes and statuses
// as beginning the record, putting both parts and ending it.
int rl_write_kept(Run& run, int unit, const void* head, size_t n, const void* kept, size_t k,
                  bool lead4);
// As rl_write_kept, with the k bytes at body copied as the n at head are.
int rl_write2(Run& run, int unit, const void* head, size_t n, const void* body, size_t k,
              bool lead4);

// Starts reading the next record (-1 at end of file).
int rl_begin_read(Run& run, int unit);

// Takes the next n payload bytes of the record (kIosRecordShort: fewer left, dst zeroed).
int rl_get(Run& run, int unit, void* p, size_t n);

// Ends the record being read: skips the rest and checks the trailing marker.
int rl_end_read(Run& run, int unit);
// Payload bytes of the record being read that are not yet consumed (marker
// form); -1 in the escape form or when no record is being read.
int64_t rl_left(Run& run, int unit);

// Reads one whole record into payload.
int rl_read(Run& run, int unit, std::vector<unsigned char>& payload);

// Between records of a marker-form file: the bytes that follow the
// position, as they lie in the file, straight into the cnt pieces (at most
// 1024), with the position unchanged; got = count (less at the end of the
// file). A caller that reads records this way checks their markers itself
// and then moves past them with rl_advance.
int rl_peek(Run& run, int unit, const struct ::iovec* iov, int cnt, size_t& got);
// Moves the position n bytes on, past records read with rl_peek.
int rl_advance(Run& run, int unit, int64_t n);

// Passes over one record.
int rl_skip(Run& run, int unit);

// Steps back over one record (nothing at the first).
int rl_backspace(Run& run, int unit);

// Goes back to just after the first byte of the file.
int rl_rewind(Run& run, int unit);

// ---- the index of the records ----
// From its first search on (rl_read_prefix, rl_find4, rl_backspace), the
// layer knows a marker-form file's records: read in one pass over their
// markers and first bytes, kept current as the run writes the file, so
// that passing over records, searching and stepping back read nothing.
// The answers are those of reading the records one by one; where a record
// cannot be read (a short or damaged one), the reading is left to the
// routines above, which meet the fault as before.

// The index after the file was ended at `at` (fl_endfile): the records
// from there on are forgotten, or the whole index when `at` is not where
// one of its records starts or ends.
void rl_index_ended(FlRecIndex& ix, int64_t at);

// The first n bytes of the next record into out, passing over the rest
// (rl_begin_read, rl_get, rl_end_read): 0, -1 at the end of the file,
// kIosRecordShort for a record of fewer than n bytes (out zeroed), or
// another error.
int rl_read_prefix(Run& run, int unit, unsigned char* out, int n);

// The first 4 bytes of each record from here on, as rl_read_prefix(.., 4)
// gives them one record after another: passed to each(ctx, bytes), which
// returns false to stop there (the file then after that record). Returns
// 0 when each stopped, -1 at the end of the file, or the status of the
// first record rl_read_prefix fails on.
int rl_each_prefix4(Run& run, int unit, bool (*each)(void*, const unsigned char*), void* ctx);

enum class RlFind {
  Found,    // positioned after the record; its first 4 bytes in buf
  End,      // none up to the end of the file; positioned at the end
  Stop,     // positioned at a record that a 4-byte read would fail on
  Unknown,  // the index cannot tell: read the records one by one
};
// From the current position to the end of the file, the first record
// whose first 4 bytes equal key apart from letter case and for which
// match(ctx) holds, with the record's first 4 bytes in buf: what reading
// the records' first 4 bytes one by one into buf and calling match on
// each finds. match is called for the records of that key only; when none
// is found, buf ends holding the last record passed over and match has
// been called on it, as after the reading one by one.
RlFind rl_find4(Run& run, int unit, const char key[4], unsigned char buf[4], bool (*match)(void*),
                void* ctx);

}  // namespace kv
