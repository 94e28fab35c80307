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

namespace kv {

constexpr int64_t kRlMaxPayload = (int64_t{1} << 30) - 1;

// Marker helpers (pure).
// Shortest marker size for a value (payload length or T).
int rl_marker_size(int64_t v);
// Leading marker bytes for payload length L with n bytes.
void rl_lead_bytes(int64_t L, int n, unsigned char* out);
// Trailing marker bytes for T; returns m.
int rl_trail_bytes(int64_t T, unsigned char* out);

// Starts a record of known_length payload bytes (0: not known, placeholder marker).
int rl_begin_write(Run& run, int unit, int64_t known_length);

// Appends n payload bytes to the record being written.
int rl_put(Run& run, int unit, const void* p, size_t n);

// Ends the record being written: the status of the whole record.
int rl_end_write(Run& run, int unit);

// Writes one whole record of n payload bytes.
int rl_write(Run& run, int unit, const void* p, size_t n, bool known_length);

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

// Passes over one record.
int rl_skip(Run& run, int unit);

// Steps back over one record (nothing at the first).
int rl_backspace(Run& run, int unit);

// Goes back to just after the first byte of the file.
int rl_rewind(Run& run, int unit);

}  // namespace kv
