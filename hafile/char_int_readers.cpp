// Whole character ("1C") and integer ("2I") arrays read by header, checked
// against what the caller expects before any data is stored.
#include <algorithm>
#include <cstdint>

#include "frame/consistency_checks.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"

namespace kv {
namespace {

// Header check, search and array-definition record. false: failed (reported).
bool find_def(Run& run, int unit, Text header, Trace& tr, FixedStr<2>& type, int sizes[7],
              FixedStr<70>& ln, Status& st) {
  // Both steps leave the unit ready for the data: the search finds the header, then RDR2HA reads
  // the definition record that tells type and sizes. The callers fill sizes with ones beforehand,
  // so every entry has a value whatever number of dimensions the record gives.
  if (!ha::find_header(run, unit, header, tr, st)) return false;
  FixedStr<4> stor;
  int ndim = 0;
  RDR2HA(run, unit, type, stor, 7, ndim, sizes, ln, st);
  return !st.error();
}

// Only "1C" is told apart in want; any other value gets the integer wording. For example want "2I"
// with a file type of "1C" reports character data, while "RL" counts as real in both branches. On
// a mismatch the result is false whether or not the message could be written.
bool type_is(Run& run, const FixedStr<2>& type, Text want, Text header, Trace& tr, Status& st) {
  if (type == want) return true;
  const bool real = type == "2R" || type == "RL" || type == "RE";
  const char* m = nullptr;
  if (want.sv() == "1C")
    m = real ? "\\n Expected character data, found real data"
             : "\\n Expected character data, found integer data";
  else
    m = real ? "\\n Expected integer data, found real data"
             : "\\n Expected integer data, found character data";
  KVTO(run, m, st);
  // The header line is tried only if the first line went out, and an error in either leaves before
  // tr.fail, so st keeps the message routine's error.
  if (!st.error()) KVTO1(run, "  at header '%s'.", header, 0, st);
  if (st.error()) return false;
  tr.fail("E-Unexpected data type and storage method");
  return false;
}

// Second half of the insufficient-memory reports. It returns nothing, so callers look at st before
// they go on to their closing fail.
void hint(Run& run, Status& st) {
  KVTO1(run, "   (You may be able to do this by increasing one or more\\n%s",
        "    parameter values, as declared in the main program.)", 0, st);
}

}  // namespace

// Reads nstr strings of slen characters into store from element first on. Arguments are checked
// first, then the definition record, then the room, and XMRCBD is called last, so a mismatch found
// here leaves store untouched. longname is handed to the definition read and may be set even when
// a later check fails.
void GETCVC(Run& run, int unit, Text header, Strs store, int cap, int first, int nstr, int slen,
            FixedStr<70>& longname, Status& st) {
  Trace tr(run, "GETCVC", st);
  // TSTLEI is called with a comparison already known not to hold, for its report under the given
  // code. Zero strings are allowed; a negative number is not.
  if (nstr < 0) {
    TSTLEI(run, 0, nstr, "E 1 110", st);
    return tr.fail();
  }
  if (slen < 1) {
    TSTLEI(run, 1, slen, "E 1 120", st);
    return tr.fail();
  }
  // Strings shorter than the store's elements are accepted: 8 characters may go into elements of
  // 20. Only the opposite case, where characters would be lost, stops here.
  if (nstr >= 1 && slen > store.elen) {
    KVTO1(run, "\\n  ** Unable to read character data with header '%s'.", header, 0, st);
    if (st.error()) return;
    KVTO2(run, "  The length of the strings to be read is specified as %i%s", "\\x", " but", " ",
          slen, 0, st);
    if (st.error()) return;
    KVTO(run, "   you are attempting to read them into memory as ", st);
    if (st.error()) return;
    KVTO1(run, "    substrings of an array of strings of length %i.", " ", store.elen, st);
    if (st.error()) return;
    return tr.fail("E-LENGTH ERROR IN SUBROUTINE GETCVC");
  }
  FixedStr<2> type;
  // For character data the first size is the number of strings and the second their length; both
  // are compared with the caller's figures below.
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  if (!find_def(run, unit, header, tr, type, sizes, longname, st)) return;
  if (!type_is(run, type, "1C", header, tr, st)) return;
  if (sizes[0] != nstr) {
    KVTO1(run, "\\n  ** Unable to read character data with header '%s'.", header, 0, st);
    if (st.error()) return;
    KVTO(run, "\\n  ** Unexpected number of strings.", st);
    if (st.error()) return;
    KVTO2(run, "  Array on file contains %i strings but",
          "\\n   number of strings specified is %i.", " ", " ", sizes[0], nstr, st);
    if (st.error()) return;
    return tr.fail("E-UNEXPECTED NUMBER OF STRINGS");
  }
  if (sizes[1] != slen) {
    KVTO1(run, "\\n  ** Unable to read character data with header '%s'.", header, 0, st);
    if (st.error()) return;
    KVTO2(run, "  The strings on the file have length %i but",
          "\\n   the length of the strings was specified as %i.", " ", " ", sizes[1], slen, st);
    if (st.error()) return;
    return tr.fail("E-UNEXPECTED LENGTH OF STRINGS");
  }
  // The last element needed, worked out in 64 bits so that the sum cannot overflow. With first 5
  // and nstr 10 it is 14, so a cap of 12 is refused and the report asks for at least 14. With no
  // strings it is first - 1.
  const int64_t last = int64_t(first) + nstr - 1;
  if (last > cap) {
    KVTO1(run, "\\n  ** Unable to read character data with header '%s'.", header, 0, st);
    if (st.error()) return;
    KVTO1(run, "\\n Insufficient memory has been allocated to read these\\n%s",
          "  character strings, because", 0, st);
    if (st.error()) return;
    KVTO1(run, "    (i) there are %i strings on the file but\\n%s",
          "   (ii) you are attempting to read them into a character", nstr, st);
    if (st.error()) return;
    KVTO2(run, "        vector of total size %i,", "\\n        starting in position %i.", " ", " ",
          cap, first, st);
    if (st.error()) return;
    KVTO(run, "\\n This can only be remedied by increasing the size of the", st);
    if (st.error()) return;
    KVTO1(run, "  vector in (ii) to at least %i.", " ", static_cast<int>(last), st);
    if (st.error()) return;
    hint(run, st);
    if (st.error()) return;
    return tr.fail("E-INSUFFICIENT MEMORY TO READ DATA");
  }
  int nread = 0;
  // XMRCBD checks first against 1, which has not been done here, and gets slen as the number of
  // bytes to take per string.
  XMRCBD(run, unit, cap, " DIMARR in call to subroutine GETCVC", store, first, slen, nread,
         ha::kBlanks4, st);
  if (st.error()) return;
  // nread is the total that the data records themselves state. nstr already equals the
  // definition's size at this point, so this compares the data with the definition.
  if (!ha::record_eq(run, unit, nread, nstr,
                     "its records hold %1 strings where its definition gives %2.", "E 3 510", tr))
    return;
  if (!ha::is_xx(header) && ha::echo_on(run)) {
    KVTO2(run, "  (%i character strings, each of length %i", " read. Header '%s')", header, " ",
          nread, slen, st);
    if (st.error()) return;
  }
}

// Takes nstr and slen from the file instead of from the caller. FNDARR fills them, and GETCVC then
// finds the header again and reads with them as its expected sizes, so its checks of room and
// string length still apply.
void GETCVN(Run& run, int unit, Text header, Strs store, int cap, int first, int& nstr, int& slen,
            FixedStr<70>& longname, Status& st) {
  Trace tr(run, "GETCVN", st);
  FixedStr<2> type;
  bool found = false;
  FNDARR(run, unit, header, type, nstr, slen, longname, found, st);
  if (st.error()) return;
  // A missing header comes back through found and not as an error in st, so it needs its own
  // report.
  if (!found) {
    KVTO1(run, "\\n There is no header '%s' on the file.", header, 0, st);
    if (st.error()) return;
    KVTUN(run, unit);
    return tr.fail("E-HEADER NOT FOUND");
  }
  GETCVC(run, unit, header, store, cap, first, nstr, slen, longname, st);
}

namespace {
// The rows and columns read against the array-definition record, then the
// echo line of an integer matrix read.
void read_done(Run& run, int unit, Text header, int rows, int cols, const int sizes[7], Trace& tr,
               Status& st) {
  // Expects rows and cols as the data records gave them, so the comparison is between two places
  // on the file. The echo line follows only once they agree.
  if (!ha::matrix_sizes_eq(run, unit, rows, cols, sizes, tr)) return;
  if (!ha::is_xx(header) && ha::echo_on(run)) {
    KVTO2(run, "  (Integer matrix with %i rows and %i columns", " read. Header '%s')", header, " ",
          rows, cols, st);
    if (st.error()) return;
  }
}

// Part (i) of the report, shared by the matrix and vector readers. The caller checks st, then adds
// part (ii) about its own store.
void int_sizes_msg(Run& run, Text header, int fr, int fc, Status& st) {
  KVTO1(run, "\\n  ** Unable to read matrix with header '%s'.", header, 0, st);
  if (st.error()) return;
  KVTO1(run, "\\n Insufficient memory has been allocated to read this\\n%s",
        "  integer matrix, because", 0, st);
  if (st.error()) return;
  KVTO2(run, "    (i) the matrix on the file has %i rows", "\\n        and %i columns, but", " ",
        " ", fr, fc, st);
}
}  // namespace

// Reads a whole integer matrix into a section of a d1 by d2 store, its first element at row i0,
// column j0. The caller must know the size beforehand: a matrix of another size is refused, not
// read in part.
void GETISC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int i0, int j0,
            int rows, int cols, FixedStr<70>& longname, Status& st) {
  Trace tr(run, "GETISC", st);
  if (rows < 0) {
    TSTLEI(run, 0, rows, "E 1 110", st);
    return tr.fail();
  }
  if (cols < 0) {
    TSTLEI(run, 0, cols, "E 1 120", st);
    return tr.fail();
  }
  FixedStr<2> type;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  if (!find_def(run, unit, header, tr, type, sizes, longname, st)) return;
  if (!type_is(run, type, "2I", header, tr, st)) return;
  if (sizes[0] != rows || sizes[1] != cols) {
    KVTO1(run, "\\n  ** Unable to read matrix with header '%s'.", header, 0, st);
    if (st.error()) return;
    KVTO2(run, "  The integer matrix on the file has ", "\\n    %i rows and %i columns.", " ", " ",
          sizes[0], sizes[1], st);
    if (st.error()) return;
    KVTO2(run, "  This does not match the specified size of", "\\n    %i rows and %i columns.", " ",
          " ", rows, cols, st);
    if (st.error()) return;
    return tr.fail("E-SIZES DO NOT MATCH");
  }
  // Last row and column needed, in 64 bits against overflow. With i0 3, 4 rows and d1 5, lr is 6
  // and the read is refused. A start below 1 matters only in a dimension that has something to
  // place, so it is let through for an empty one.
  const int64_t lr = int64_t(i0) + rows - 1, lc = int64_t(j0) + cols - 1;
  if (lr > d1 || lc > d2 || (rows > 0 && i0 < 1) || (cols > 0 && j0 < 1)) {
    int_sizes_msg(run, header, sizes[0], sizes[1], st);
    if (st.error()) return;
    KVTO2(run, "   (ii) you are attempting to read into an integer matrix in ",
          "\\n        memory with %i rows and %i %s", "columns altogether,", " ", d1, d2, st);
    if (st.error()) return;
    KVTO2(run, "        starting in row %i and column %i.", "\\x", " ", " ", i0, j0, st);
    if (st.error()) return;
    KVTO(run, " This can only be remedied by increasing the size of the", st);
    if (st.error()) return;
    KVTO2(run, "  matrix in (ii) to at least %i rows and %i columns.", "\\x", " ", " ",
          static_cast<int>(lr), static_cast<int>(lc), st);
    if (st.error()) return;
    hint(run, st);
    if (st.error()) return;
    return tr.fail("E-INSUFFICIENT MEMORY TO READ DATA");
  }
  int r = 0, c = 0;
  // XR2I2B insists on i0 and j0 lying within the store even when there is nothing to put there,
  // which an empty matrix need not satisfy. The scratch store with position 1 of 1 meets the
  // checks of XR2I1B, and the data records are still read, which moves the file past them and
  // gives r and c for the check below.
  if (rows == 0 || cols == 0) {
    // Nothing to place: read the records into a one-place scratch store.
    int32_t scratch = 0;
    XR2I1B(run, unit, 1, &scratch, 1, r, c, ha::kBlanks4, st);
  } else {
    XR2I2B(run, unit, d1, d2, store, i0, j0, r, c, ha::kBlanks4, st);
  }
  if (st.error()) return;
  read_done(run, unit, header, r, c, sizes, tr, st);
}

// The matrix goes to the top left corner of the store. d1 may exceed rows; the places below each
// column are then left as they were.
void GETIMC(Run& run, int unit, Text header, int32_t* store, int d1, int d2, int rows, int cols,
            FixedStr<70>& longname, Status& st) {
  Trace tr(run, "GETIMC", st);
  GETISC(run, unit, header, store, d1, d2, 1, 1, rows, cols, longname, st);
}

// Reads a matrix of unknown size into a vector, column after column from position first without
// gaps. rows and cols are results, set from the data records and not from the definition, so they
// are not to be relied on after an earlier failure.
void GETIVN(Run& run, int unit, Text header, int32_t* store, int cap, int first, int& rows,
            int& cols, FixedStr<70>& longname, Status& st) {
  Trace tr(run, "GETIVN", st);
  FixedStr<2> type;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  if (!find_def(run, unit, header, tr, type, sizes, longname, st)) return;
  if (!type_is(run, type, "2I", header, tr, st)) return;
  // With first 11 and a 4 by 5 matrix the last place is 11 + 20 - 1 = 30. The product is taken in
  // 64 bits because two int sizes can exceed an int when multiplied.
  const int64_t last = int64_t(first) + int64_t(sizes[0]) * sizes[1] - 1;
  if (last > cap) {
    int_sizes_msg(run, header, sizes[0], sizes[1], st);
    if (st.error()) return;
    KVTO2(run, "   (ii) you are attempting to read into an integer vector in ",
          "\\n        memory of total size %i,", " ", " ", cap, 0, st);
    if (st.error()) return;
    KVTO1(run, "        starting in position %i.", " ", first, st);
    if (st.error()) return;
    KVTO(run, " This can only be remedied by increasing the size of the", st);
    if (st.error()) return;
    // The needed size may be beyond what an int message item can hold, so it is held at INT32_MAX.
    KVTO1(run, "  vector in (ii) to at least %i.", " ",
          static_cast<int>(std::min<int64_t>(last, INT32_MAX)), st);
    if (st.error()) return;
    hint(run, st);
    if (st.error()) return;
    return tr.fail("E-INSUFFICIENT MEMORY TO READ DATA");
  }
  int32_t scratch = 0;
  // As in GETISC, an empty matrix is read into a scratch place, since XR2I1B requires first to lie
  // between 1 and cap even when no value is stored.
  const bool none = int64_t(sizes[0]) * sizes[1] == 0;
  XR2I1B(run, unit, none ? 1 : cap, none ? &scratch : store, none ? 1 : first, rows, cols,
         ha::kBlanks4, st);
  if (st.error()) return;
  read_done(run, unit, header, rows, cols, sizes, tr, st);
}

}  // namespace kv
