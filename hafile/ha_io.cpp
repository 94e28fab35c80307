// Shared helpers of the header-array routines: writing a record with its
// error report, the record capacities, internal-error and failure reports.
#include "hafile/ha_io.hpp"

#include <algorithm>
#include <cstring>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"

namespace kv::ha {

// Returns true if the record was written; otherwise the error has been reported and traced, and
// the caller only has to return.
bool put(Run& run, int unit, const PayloadOut& o, bool known, Trace& tr, Status& st) {
  const int ios = write_record(run, unit, o, known);
  if (ios == 0) return true;
  KVWERR(run, unit, ios, st);
  tr.fail();
  return false;
}

// The status is not passed on: the result is 0 if KVBNF1 sets no value.
int param(Run& run, Text key) {
  int v = 0;
  Status st;
  KVBNF1(run, key, v, st);
  return v;
}

bool echo_on(Run& run) {
  FixedStr<5> e;
  Status es;
  KVEHA(run, e, es);
  return e.trim() == "on" || e.trim() == "local";
}

namespace {
// The message engine writes integers from -(2^31 - 1) on: a value read as
// -2^31, or one beyond 32 bits, is reported at the limit.
int clamp32(int64_t v) {
  // For example, 3000000000 is shown as 2147483647, and -2147483648 as -2147483647.
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX));
}
}  // namespace

// Reports a comparison a <= b that the caller has already found false, and always returns false so
// that it can end the caller's condition. The 64-bit values are the true ones; TSTLEI sees them
// clamped.
bool check_le_failed(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st,
                     bool banner) {
  TSTLEI(run, clamp32(a), clamp32(b), code, st);
  // With a = 5000000000 and b = 3000000000 both become 2147483647, TSTLEI finds nothing wrong, and
  // without this line the failure would be lost.
  if (!st.error()) st.set(code);  // the clamped values compared equal
  if (banner)
    tr.internal();
  else
    tr.fail();
  return false;
}

bool check_eq_failed(Run& run, int64_t a, int64_t b, Text code, Trace& tr, Status& st) {
  TSTEQI(run, clamp32(a), clamp32(b), code, st);
  // As above, two different values beyond the 32-bit range can be clamped to the same number.
  if (!st.error()) st.set(code);
  tr.fail();
  return false;
}

// Positions the file by PS4BFS and makes a missing header an error, for callers that cannot go on
// without it. RCREPW and RDTMDT search by other routines because absence is normal there.
bool find_header(Run& run, int unit, Text header, Trace& tr, Status& st) {
  if (header.len != 4) {
    tr.fail("E-UNEXPECTED HEADER LENGTH");
    return false;
  }
  bool found = false;
  PS4BFS(run, unit, header, found, st);
  if (st.error()) return false;
  if (found) return true;
  KVTO1(run, "\\n There is no header '%s' on the file.", header, 0, st);
  if (st.error()) return false;
  KVTUN(run, unit);
  tr.fail("E-HEADER NOT FOUND");
  return false;
}

// Returns 1 with the header in b, 0 at the end of the file, or -1 after an error that is already
// reported. KVFLWT calls it repeatedly to step from header to header.
int next_header(Run& run, int unit, unsigned char b[4], Trace& tr, Status& st) {
  // The records' first 4 bytes in one pass of the record layer, up to the
  // first that are not blank.
  const auto header = [](void* out, const unsigned char* p) {
    // True asks for the next record: four leading blanks mark data, not a header. The first other
    // prefix is copied to b and ends the pass.
    if (all_blank(Text(reinterpret_cast<const char*>(p), 4))) return true;
    std::memcpy(out, p, 4);
    return false;
  };
  const int ios = rl_each_prefix4(run, unit, header, b);
  if (ios == 0) return 1;
  if (ios == -1) return 0;
  KVRERR(run, unit, ios, st);
  tr.fail();
  return -1;
}

}  // namespace kv::ha

namespace kv {
int ha_mmrlch(Run&) { return install_int("mmrlch"); }
int ha_mmrli(Run&) { return install_int("mmrli"); }
int ha_mmrlr(Run&) { return install_int("mmrlr"); }
}  // namespace kv

namespace kv::ha {

// -1 and the short-record code have their own sentences here; every other code takes its text from
// fl_iomsg.
std::string read_reason(int ios) {
  if (ios == -1) return "The file ends where another record is due.";
  if (ios == kIosRecordShort) return "A record is shorter than the items it should hold.";
  return fl_iomsg(ios) + ".";
}

// Reports a failed read in full: the event, the reason, the place in the file and the status. form
// 'd' selects the wording without STOP; 'k' changes the status text of a read error but not that
// of an end of file.
void read_report(Run& run, int unit, int ios, char form, Trace& tr, Status& st) {
  Status ms;
  if (ios == -1) {
    if (form == 'd')
      KVTO2(run, "\\n  ** END OF FILE reached during",
            "\\n    a read statement from unit number %i.", " ", " ", unit, 0, ms);
    else
      KVTO2(run, "\\n  **STOP since end of file reached during",
            "\\n    a read statement from unit number %i.", " ", " ", unit, 0, ms);
  } else {
    if (form == 'd')
      KVTO2(run, "\\n  ** ERROR during read from unit number %i.", "\\n     (IOSTAT value is %i.)",
            " ", " ", unit, ios, ms);
    else
      KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
            "\\n     (IOSTAT value is %i.)", " ", " ", unit, ios, ms);
  }
  if (!ms.error()) KVTO1(run, "    %t", Text(read_reason(ios)), 0, ms);
  if (!ms.error()) place_read(run, unit);
  if (form == 'k')
    st.set(ios == -1 ? "E--END OF FILE DURING READ" : "E-Read error");
  else
    st.set(ios == -1 ? "E--END OF FILE DURING READ" : "E--READ ERROR");
  // A failure of the message output replaces the read error in st, and tr.fail is left out.
  if (ms.error()) {
    st = ms;  // traced when the routine returns
    return;
  }
  tr.fail();
}

}  // namespace kv::ha

namespace kv::ha {
int short_record_ios() { return kIosRecordShort; }

// Keeps the latest header met on each unit, so that read_place and place_read can name it when a
// later read fails.
void note_found(Run& run, int unit, const unsigned char* header4) {
  run.mod<HAFOUND>().header[unit] = FixedStr<4>(Text(reinterpret_cast<const char*>(header4), 4));
}

// Marks the unit as being searched for as long as the object lives; the destructor removes the
// mark on every way out, early returns included.
Seeking::Seeking(Run& run, int unit, Text header) : run_(run), unit_(unit) {
  run.mod<HAFOUND>().sought[unit] = std::string(trimmed(header));
}
Seeking::~Seeking() { run_.mod<HAFOUND>().sought.erase(unit_); }

std::string read_place(Run& run, int unit) {
  const HAFOUND& f = run.mod<HAFOUND>();
  // A search in progress takes precedence: the last header found is then merely one that was
  // passed on the way.
  if (const auto s = f.sought.find(unit); s != f.sought.end())
    return " in the search for header '" + s->second + "'";
  if (const auto h = f.header.find(unit); h != f.header.end())
    return " at header '" + h->second.str() + "'";
  return "";
}

void place_read(Run& run, int unit) {
  const HAFOUND& f = run.mod<HAFOUND>();
  if (const auto s = f.sought.find(unit); s != f.sought.end())
    KVTOWE(run, 't', 0, 'x', Text("  [Searching for header '" + s->second + "']"));
  else if (const auto h = f.header.find(unit); h != f.header.end())
    KVTOWE(run, 't', 0, 'x', Text("  [Reading header '" + h->second.str() + "']"));
  KVTUN(run, unit);
}

// Reports a record whose content breaks the format, naming the place, the unit and what is wrong.
// It always returns false, so checks that yield a bool can return its result directly.
bool damaged(Run& run, int unit, const std::string& what, Text msg, Trace& tr) {
  Status ms;
  KVTO2(run, "\\n  **STOP since a damaged record%s was read from unit number %i:", "\\n    %t",
        Text(read_place(run, unit)), Text(what), unit, 0, ms);
  KVTUN(run, unit);
  tr.fail(msg);
  return false;
}

bool record_failed(Run& run, int unit, int64_t a, int64_t b, const char* what, Text code,
                   Trace& tr) {
  std::string w = what;
  // Every %1 becomes a and every %2 becomes b: "gives %1 dimensions (at most %2 are allowed)" with
  // 9 and 7 reads "gives 9 dimensions (at most 7 are allowed)". Each search restarts at the front,
  // which ends because the digits put in contain no key.
  for (const auto& [key, v] : {std::pair{"%1", a}, std::pair{"%2", b}})
    for (size_t at = w.find(key); at != std::string::npos; at = w.find(key))
      w.replace(at, 2, std::to_string(v));
  Status coded;
  // A blank in second place marks a coded message such as "E 3 110", which DCDEV decodes; a text
  // such as "E-UNEXPECTED DATA TYPE" is used as it stands.
  if (code.len > 2 && code.p[1] == ' ')
    DCDEV(code, coded);
  else
    coded.set(code);
  return damaged(run, unit, w, coded.text(), tr);
}

bool wrong_storage(Run& run, int unit, Text storage, Trace& tr) {
  return damaged(run, unit,
                 "its definition gives the storage method '" + std::string(storage.sv()) +
                     "' where FULL is due.",
                 "E-UNEXPECTED STORAGE METHOD", tr);
}

bool no_blanks(Run& run, int unit, Text code, Trace& tr) {
  Status coded;
  DCDEV(code, coded);
  return damaged(run, unit, "a record does not begin with the blanks due.", coded.text(), tr);
}
// Checks a size taken from a record against the caller's room; an exact fit passes. required has
// 64 bits, so a count beyond the int range is still compared and shown with its true value.
bool room_for(Run& run, int unit, int64_t required, int current, Text name, Trace& tr) {
  if (required <= current) return true;
  return damaged(run, unit,
                 "a record asks for " + std::to_string(required) + " places in '" +
                     std::string(trimmed(name)) + "', which has " + std::to_string(current) + ".",
                 "E-Parameter value problem", tr);
}
}  // namespace kv::ha
