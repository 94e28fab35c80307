// The header-array routines' access to the record layer of a unit: whole
// records written from a payload buffer, records read whole or by their
// first bytes, and the positioning the readers need. File-layer statuses:
// 0 good, -1 end of file, positive an error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/trace.hpp"
#include "hafile/ha_payload.hpp"

namespace kv::ha {

// One record from the payload; known: the shortest leading marker, else the
// 4-byte placeholder form.
int write_record(Run& run, int unit, const PayloadOut& o, bool known);
// A numbered record of a direct-access file.
int write_direct(Run& run, int unit, int recno, const PayloadOut& o);
// The next record's whole payload into buf.
int read_record(Run& run, int unit, std::vector<unsigned char>& buf);
int read_direct(Run& run, int unit, int recno, std::vector<unsigned char>& buf);
// The first n bytes of the next record into out, passing over the rest of
// the record; a record shorter than n is an error (positive status).
int read_prefix(Run& run, int unit, unsigned char* out, int n);
// Rewind and backspace with their reports (KVREW, KVBSP).
void rewind(Run& run, int unit, Status& st);
void backspace(Run& run, int unit, int count, Status& st);

// Writes the record; on failure the write-error report, the routine's
// trace with the status, and false.
bool put(Run& run, int unit, const PayloadOut& o, bool known, Trace& tr, Status& st);

// Installation parameter by key (record capacities).
int param(Run& run, Text key);

// The blanks that lead every non-header record this library writes.
inline constexpr Text kBlanks4("    ", 4);

// The array echo is "on" or "local".
bool echo_on(Run& run);

// Consistency checks a <= b and a == b with the check code: on failure the
// spelled-out code in the status (values beyond 32 bits, and -2^31, are
// reported at the limit), the fatal banner when asked, the routine's trace, and false.
// The checks pass where they are made; only a failure makes a call.
bool check_le_failed(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st, bool banner);
bool check_eq_failed(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st);
inline bool check_le(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st,
                     bool banner = false) {
  return a <= b || check_le_failed(run, a, b, code, tr, st, banner);
}
inline bool check_eq(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st) {
  return a == b || check_eq_failed(run, a, b, code, tr, st);
}

// The header's length checked, then searched for from the current
// position; an absent header gets the reader's note and "E-HEADER NOT
// FOUND". false after a failure (traced when the routine returns).
bool find_header(Run& run, int unit, Text header, Trace& tr, Status& st);

// The next header record from the current position, records whose first 4
// bytes are blank passed over: 1 with its 4 bytes in b, 0 at the end of the
// file, -1 after a failed read (reported with the routine's trace).
int next_header(Run& run, int unit, unsigned char b[4], Trace& tr, Status& st);

// Equal lengths and equal characters, letter case ignored.
inline bool eq_nocase(Text a, Text b) { return a.len == b.len && eq_fixed_nocase(a, b); }
// The first two characters are "XX" in any letter case.
inline bool is_xx(Text h) {
  return h.len >= 2 && upper_ascii(h.p[0]) == 'X' && upper_ascii(h.p[1]) == 'X';
}
inline bool all_blank(Text t) { return trimmed(t).empty(); }

}  // namespace kv::ha

namespace kv::ha {
// Report of a failed read (ios -1: end of file, else an error), setting the
// status and writing the routine's trace. Forms:
//  'd' "** ERROR during read" / "** END OF FILE reached during" (E--READ ERROR)
//  's' "**STOP since error during read" / "**STOP since end of file" (E--READ ERROR)
//  'k' as 's', with the shared reports' status ("E-Read error")
// Each then places the read (place_read) and gives the reason in words.
void read_report(Run& run, int unit, int ios, char form, Trace& tr, Status& st);
// File-layer status of a record that is shorter than its items.
int short_record_ios();
// The reason of a failed read in words, as one sentence.
std::string read_reason(int ios);

// The header each unit was last positioned at by a search: the header whose
// records the readers then read, named when one of them is damaged; and the
// header a search going on looks for.
struct HAFOUND {
  std::map<int, FixedStr<4>> header;  // by unit; absent before the first search finds one
  std::map<int, std::string> sought;  // by unit; present while a search for that header reads
};
void note_found(Run& run, int unit, const unsigned char* header4);

// While it lives, a search for the header reads the unit's records: a
// damaged one is reported as met in that search.
class Seeking {
 public:
  Seeking(Run& run, int unit, Text header);
  ~Seeking();
  Seeking(const Seeking&) = delete;
  Seeking& operator=(const Seeking&) = delete;

 private:
  Run& run_;
  int unit_;
};

// Where a failed read of a unit was: " in the search for header 'X'" while
// a search goes on, " at header 'X'" after one found X, else "".
std::string read_place(Run& run, int unit);
// The lines that place a failed read: "  [Reading header 'X']" or
// "  [Searching for header 'X']" (none where no header is known), then the
// unit and its file (KVTUN).
void place_read(Run& run, int unit);

// Report of a record that contradicts the array it belongs to (a damaged
// file): the unit, the header last found on it (or searched for) and what
// is wrong with the record, the unit and the file; then the status msg and
// the routine's trace, without the internal-error banner. Always false.
bool damaged(Run& run, int unit, const std::string& what, Text msg, Trace& tr);
// The room of a store of the caller (current places, called name) for the
// required places a record asks for: true, or the report of a damaged
// record with "E-Parameter value problem" and false.
bool room_for(Run& run, int unit, int64_t required, int current, Text name, Trace& tr);

// A value a record gives (a) checked against what is due (b): a <= b
// (record_le) or a == b (record_eq). On failure the report of a damaged
// record, what with "%1" and "%2" put for a and b, with the check code
// ("E 3 510") spelled out in the status as the consistency checks give it
// (another code is the status as it is); false. The
// checks pass where they are made; only a failure makes a call.
bool record_failed(Run& run, int unit, int64_t a, int64_t b, const char* what, Text code,
                   Trace& tr);
inline bool record_le(Run& run, int unit, int64_t a, int64_t b, const char* what, Text code,
                      Trace& tr) {
  return a <= b || record_failed(run, unit, a, b, what, code, tr);
}
inline bool record_eq(Run& run, int unit, int64_t a, int64_t b, const char* what, Text code,
                      Trace& tr) {
  return a == b || record_failed(run, unit, a, b, what, code, tr);
}
// The rows and columns of a matrix its records gave, checked against its
// definition's first two sizes (the checks "E 3 510" and "E 3 520").
inline bool matrix_sizes_eq(Run& run, int unit, int rows, int cols, const int sizes[7], Trace& tr) {
  return record_eq(run, unit, rows, sizes[0],
                   "its records give %1 rows where its definition gives %2.", "E 3 510", tr) &&
         record_eq(run, unit, cols, sizes[1],
                   "its records give %1 columns where its definition gives %2.", "E 3 520", tr);
}
// An array definition whose storage method is not FULL: the report of a
// damaged record with "E-UNEXPECTED STORAGE METHOD". Always false.
bool wrong_storage(Run& run, int unit, Text storage, Trace& tr);
// A record that does not begin with the blanks due: the report of a
// damaged record with the check code spelled out in the status. Always false.
bool no_blanks(Run& run, int unit, Text code, Trace& tr);
}  // namespace kv::ha

namespace kv::ha {
// Product of n sizes (negative ones count as 0), held at 2^40 once it goes
// beyond: sizes read from a file cannot overflow it.
inline int64_t size_product(const int* s, int n) {
  constexpr int64_t kTop = int64_t{1} << 40;
  int64_t p = 1;
  for (int i = 0; i < n; ++i) {
    const int64_t v = s[i] < 0 ? 0 : s[i];
    if (v == 0) return 0;
    p = p > kTop / v ? kTop : p * v;
  }
  return p;
}
}  // namespace kv::ha
