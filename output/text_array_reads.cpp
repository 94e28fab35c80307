// Reading the values of real and integer arrays from text files and the
// terminal.
#include "output/text_array_reads.hpp"

#include <algorithm>
#include <climits>
#include <string>

#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "output/number_lists.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// The report of a failed free-form read (its values stay as read so far).
void free_form_failed(Run& run, int ios, Status& st) {
  // Only the message is given here; the callers see to it that hmdok is 0, which is how their own
  // callers learn of the failure.
  KVTO1(run,
        ios == kIosEof ? "\\n  End of file reached unexpectedly while reading %s"
                       : "\\n  There was an error reading %s",
        "data from a text file.", 0, st);
}

// " Please input the (1-3, 2) entries." on the terminal.
void prompt(Run& run, int ndim, const int pos[7], const int cnt[7], Status& st) {
  FixedStr<110> t;
  int lt = 0;
  KVCPSZ(run, ndim, pos, cnt, t, lt, st);
  if (st.error()) return;
  KVTO1(run, "\\n%s",
        " Please input the " + std::string(t.c, static_cast<size_t>(lt)) + " entries.", 0, st);
}

}  // namespace

void R7RVTX(Run& run, int unit, Text dftopt, const int rdsz[7], int ndim, float* rarray, int ntot,
            int istart, int& hmdok, Status& st) {
  Trace tr(run, "R7RVTX", st);
  // Cleared first, so that a return before the end counts as not read.
  hmdok = 0;
  const bool term = unit == 0;
  // Keeps the count within the seven sizes there are, for the product and the prompts.
  const int nd = ndim < 1 ? 1 : (ndim > 7 ? 7 : ndim);
  // The sizes come from the file: their product stops once past what a
  // 4-byte count holds, so that the check below reports the size asked for.
  const long long room = INT_MAX;
  // The declared dimensions are multiplied first and all seven afterwards. A product of 0 in
  // either case means that there is nothing to read, which counts as success.
  long long total = sizes_product(rdsz, nd, room);
  if (total == 0) {
    hmdok = 1;
    return;
  }
  total = sizes_product(rdsz, 7, room);
  if (total == 0) {
    hmdok = 1;
    return;
  }
  // Every value read must have its place in the array.
  const long long last = static_cast<long long>(istart) - 1 + total;
  // With istart 11 and 20 values the last place is 30, so ntot must be at least 30.
  if (istart < 1 || last > ntot) {
    TSTLEI(run, last > INT_MAX ? INT_MAX : static_cast<int>(last), ntot, "E 1 110", st);
    return tr.fail();
  }
  const std::string_view opt = trimmed(dftopt);
  if (!term && ndim == 1) {
    // This branch reads rdsz[0] values in one go, so the other sizes must not add any.
    if (total != rdsz[0]) return tr.internal("E-Unexpected RDSZ(2..7)");
    if (opt == "sso") {
      const int ios = read_free_reals(run, unit, rarray, istart, rdsz[0], 1);
      if (ios != 0) return free_form_failed(run, ios, st);
      hmdok = 1;
      return;
    }
    KVINRA(run, unit, "kv", ntot, rarray, istart, rdsz[0], 1, hmdok, st);
    return;
  }
  // Only "col" reads by columns; "sso" is taken row by row, like "row".
  const bool col = opt == "col";
  if (!col && opt != "row" && opt != "sso")
    return tr.internal("E- Bad value of data format option DFTOPT on file");
  const int r1 = rdsz[0], r2 = rdsz[1];
  // The total has already been checked against ntot, so this smaller product has no need of a cap.
  long long nsub = 1;
  for (int i = 2; i < 7; ++i) nsub *= rdsz[i];
  long long p = istart - 1;  // the place before the current submatrix
  int idx[7] = {1, 1, 1, 1, 1, 1, 1};
  for (long long s = 0; s < nsub; ++s) {
    // Dimensions 3 to 7 of this submatrix, the third changing fastest.
    long long rest = s;
    for (int i = 2; i < 7; ++i) {
      idx[i] = static_cast<int>(rest % rdsz[i]) + 1;
      rest /= rdsz[i];
    }
    const int lines = col ? r2 : r1;
    for (int k = 1; k <= lines; ++k) {
      // pos and cnt only describe the line for the terminal prompt; the places read into come from
      // first, n and step below.
      int pos[7], cnt[7];
      for (int i = 0; i < 7; ++i) {
        pos[i] = idx[i];
        cnt[i] = 1;
      }
      if (col) {
        pos[0] = 1;
        cnt[0] = r1;
        pos[1] = k;
      } else {
        pos[0] = k;
        pos[1] = 1;
        cnt[1] = r2;
      }
      // For 3 rows and 4 columns with istart 1, row 2 starts at place 2 and takes 2, 5, 8, 11 with
      // step 3. Column 2 starts at place 4 and takes 4, 5, 6 with step 1.
      const int first = static_cast<int>(col ? p + 1 + static_cast<long long>(k - 1) * r1 : p + k);
      const int n = col ? r1 : r2;
      const int step = col ? 1 : r1;
      int ok = 0;
      if (term) {
        prompt(run, nd, pos, cnt, st);
        if (st.error()) return;
        KVINRA(run, 0, "kv", ntot, rarray, first, n, step, ok, st);
        if (st.error()) return;
        // Input that ended leaves the array unfilled: no success.
        if (ok == 0) return;
      } else if (opt == "sso") {
        const int ios = read_free_reals(run, unit, rarray, first, n, step);
        if (ios != 0) return free_form_failed(run, ios, st);
      } else {
        KVINRA(run, unit, "kv", ntot, rarray, first, n, step, ok, st);
        if (st.error() || ok == 0) return;
      }
    }
    // Moves on by one whole submatrix, so the next one follows directly in the array.
    p += static_cast<long long>(r1) * r2;
  }
  // Reached only when all lines have been read; an input that ended early has left hmdok at 0.
  hmdok = 1;
}

void R2IATX(Run& run, int unit, int ld1, int ld2, int* iarray, int ist1, int ist2, int nrow,
            int ncol, int ndim, int flsz1, int flsz2, Text dftopt, int& hmdok, Status& st) {
  Trace tr(run, "R2IATX", st);
  const std::string_view opt = trimmed(dftopt);
  if (opt != "row" && opt != "col" && opt != "sso") return tr.internal("E-Unexpected DFTOPT");
  // The block must fit the declared array from its start corner: rows 3 to 6 need ld1 of at least
  // 6. The sums are made in 64 bits so that they can't overflow.
  if (static_cast<long long>(ist1) + nrow - 1 > ld1 ||
      static_cast<long long>(ist2) + ncol - 1 > ld2)
    return tr.internal("E-Not enough room in array");
  const bool term = unit == 0;
  // On the terminal the shape asked for decides, so a single row or column is prompted for as one
  // list. On a file the two sizes found there must match the block, and a 1 by 5 array then counts
  // as a matrix too.
  const bool matrix =
      term ? (nrow >= 2 && ncol >= 2) : (ndim == 2 && flsz1 == nrow && flsz2 == ncol);
  const int size =
      static_cast<int>(std::min<long long>(static_cast<long long>(ld1) * ld2, INT_MAX));
  // Places count from 1 down the columns: with ld1 10, (3, 2) is place 13. Neighbours in a row are
  // therefore ld1 apart, the step used for rows below.
  auto at = [&](int i, int j) { return (j - 1) * ld1 + i; };  // place of (i, j)
  // One line list; false when nothing more is to be read.
  auto list = [&](int first, int n, int step) -> bool {
    bool done = false;
    KVINI2(run, unit, "gp", size, iarray, first, n, step, done, st);
    if (st.error()) return false;
    hmdok = done ? 1 : 0;
    return done;
  };
  auto free = [&](int first, int n, int step) -> bool {
    const int ios = read_free_ints(run, unit, iarray, first, n, step);
    if (ios == 0) return true;
    free_form_failed(run, ios, st);
    hmdok = 0;
    return false;
  };
  // Free-form reading is for files only; terminal input goes through the list reader even under
  // "sso".
  auto read = [&](int first, int n, int step) {
    return opt == "sso" && !term ? free(first, n, step) : list(first, n, step);
  };

  if (!term && ndim == 1) {
    if (flsz2 != 1) return tr.internal("E-Unexpected FLSZ2");
    // A one-dimensional file fills either a column, with step 1, or a row, with step ld1. The
    // column is tested first and wins when nrow and ncol are equal.
    if (flsz1 == nrow) {
      read(at(ist1, ist2), flsz1, 1);
    } else if (flsz1 == ncol) {
      read(at(ist1, ist2), flsz1, ld1);
    } else {
      return tr.internal("E-FLSZ1 problem");
    }
    return;
  }
  if (matrix) {
    const bool col = opt == "col";
    const int lines = col ? ncol : nrow;
    for (int k = 1; k <= lines; ++k) {
      if (term) {
        KVTO2(run, "\\n Please input the %i entries in",
              col ? " column %i of this matrix." : " row %i of this matrix.", " ", " ",
              col ? nrow : ncol, k, st);
        if (st.error()) return;
      }
      const bool more =
          col ? read(at(ist1, ist2 + k - 1), nrow, 1) : read(at(ist1 + k - 1, ist2), ncol, ld1);
      // The first line that can't be completed ends the reading; lines read before it stay in the
      // array.
      if (!more) return;
    }
    return;
  }
  if (term) {
    // At most one of nrow and ncol is 2 or more here, so the product is the length of that row or
    // column.
    KVTO1(run, "\\n Please input the %i integers. ", " ", nrow * ncol, st);
    if (st.error()) return;
    if (nrow >= 2) {
      list(at(ist1, ist2), nrow, 1);
    } else {
      list(at(ist1, ist2), ncol, ld1);
    }
    return;
  }
  if (nrow == 1) {
    // A single row in "col" format is read as one list; in the other formats its values are read
    // one at a time. For a single column below it is the other way round.
    if (opt == "col") {
      list(at(ist1, ist2), ncol, ld1);
    } else {
      for (int j = 1; j <= ncol; ++j)
        if (!read(at(ist1, ist2 + j - 1), 1, 1)) return;
    }
  } else if (ncol == 1) {
    if (opt == "col") {
      for (int i = 1; i <= nrow; ++i)
        if (!read(at(ist1 + i - 1, ist2), 1, 1)) return;
    } else {
      read(at(ist1, ist2), nrow, 1);
    }
  }
}

}  // namespace kv
