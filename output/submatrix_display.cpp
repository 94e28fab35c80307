// Arrays of up to 7 dimensions cut into labelled two-dimensional
// submatrices for the paged tables.
#include "output/submatrix_display.hpp"

#include <string>
#include <vector>

#include "core/edit_format.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

// Checks the requested part, then shows it as a series of two-dimensional pages through WR2DMT.
// For each combination of the stepped positions it finds the submatrix's offset, copies the values
// to the work array if USEWK asks for it, fills the two heading lines and sets the paging mode.
// The caller's DisplayPage carries the headings and layout to WR2DMT and brings back its message
// and the user's answer, which can end the series early.
void WR7DMT(Run& run, const DisplayArray& a, DisplayPage& pg, int fulhed, const SetTables& sets,
            Status& st) {
  Trace tr(run, "WR7DMT", st);
  // The line counts are the caller's again on every return.
  struct Restore {
    DisplayPage& pg;
    int h, f, t;
    ~Restore() {
      pg.NHEAD = h;
      pg.NFOOT = f;
      pg.NTHEAD = t;
    }
  } restore{pg, pg.NHEAD, pg.NFOOT, pg.NTHEAD};
  if (a.DTYPE != 'r' && a.DTYPE != 'i') return tr.internal("E-Unexpected DTYPE");
  const bool real = a.DTYPE == 'r';
  const int* ext = real ? a.REXT : a.IEXT;
  for (int i = 0; i < 7; ++i) {
    if (a.REXT[i] < 1 || a.NSIZE[i] < 0 || a.NSTART[i] < 1)
      return tr.fail("E-Check failure on inputs");
    // The last position must lie inside the extent: start 3 with size 4 needs an extent of at
    // least 6.
    if (static_cast<long long>(a.NSTART[i]) + a.NSIZE[i] - 1 > ext[i])
      return tr.fail("E-Check failure on inputs");
  }
  // The varying dimensions, in increasing order.
  int vary[7], nvary = 0;
  for (int i = 0; i < 7; ++i)
    if (a.NSIZE[i] >= 2) vary[nvary++] = i;
  int nhpos = a.NARG;
  // Without a given argument count, the headings cover positions up to the last one that varies or
  // starts past 1. A part of size 3 in position 1 and fixed at 4 in position 3 gives 3. If there
  // is none, no heading lines are made.
  if (nhpos <= 0) {
    nhpos = 0;
    for (int i = 0; i < 7; ++i)
      if (a.NSIZE[i] > 1 || a.NSTART[i] > 1) nhpos = i + 1;
  }
  // -1 marks a missing row or column dimension, which then counts as size 1.
  const int rowdim = nvary >= 1 ? vary[0] : -1, coldim = nvary >= 2 ? vary[1] : -1;
  const int nrow = rowdim >= 0 ? a.NSIZE[rowdim] : 1;
  const int ncol = coldim >= 0 ? a.NSIZE[coldim] : 1;
  FixedStr<128> sech1;
  int lsech1 = 0;
  const int zeros[7] = {0, 0, 0, 0, 0, 0, 0};
  // Zeros as element choices give the label for the unrestricted arguments. It is the same for all
  // submatrices, so it is built once before the loop.
  KVSESZ(run, a.NARG, a.SETNO, zeros, sets, sech1, lsech1, st);
  if (st.error()) return;
  const int nthead0 = pg.NTHEAD;
  if (nhpos > 0) {
    if (Line200::size() < 70) {
      pg.MSGOUT = "E-Matrix headers too short";
      return tr.fail("E-Matrix headers too short");
    }
    if (pg.NTHEAD + 2 > static_cast<int>(pg.THEDLN.size())) {
      pg.MSGOUT = "E-Too many matrix headers already defined";
      return tr.fail("E-Too many matrix headers already defined");
    }
    // The two lines are reserved once and refilled at nthead0 for each submatrix, so headings do
    // not pile up.
    pg.NTHEAD += 2;
  }
  if (a.USEWK == 0) {
    // Without work arrays WR2DMT reads straight from the array, which needs the values to lie
    // together. For a whole array they do: a dimension of size 1 then has extent 1, so rows are 1
    // apart and columns nrow apart.
    for (int i = 0; i < 7; ++i)
      if (a.NSIZE[i] != ext[i] || a.NSTART[i] != 1) return tr.internal("E-USEWK problem");
  } else {
    const long long need = static_cast<long long>(nrow) * ncol;
    INCPAR(run, need > 2147483647LL ? 2147483647 : static_cast<int>(need), real ? *a.RCAP : *a.ICAP,
           real ? a.RCAPNM : a.ICAPNM, st);
    if (st.error()) return;
  }
  // The stepped dimensions: the third varying one changes fastest.
  long long nsub = 1;
  for (int k = 2; k < nvary; ++k) nsub *= a.NSIZE[vary[k]];
  const int mode0 = pg.PAGSET[3];
  const std::string name(trimmed(a.NAME));
  int cur[7];
  for (long long s = 0; s < nsub; ++s) {
    for (int i = 0; i < 7; ++i) cur[i] = a.NSTART[i];
    long long rest = s;
    for (int k = 2; k < nvary; ++k) {
      // The submatrix number is split like a number with mixed digits: with stepped sizes 3 and 2,
      // s = 4 gives 4 % 3 = 1 and then 4 / 3 = 1, one past the start in both.
      cur[vary[k]] = a.NSTART[vary[k]] + static_cast<int>(rest % a.NSIZE[vary[k]]);
      rest /= a.NSIZE[vary[k]];
    }
    // Offset of the submatrix's first value, and its values.
    long long off = 0, mul = 1;
    for (int i = 0; i < 7; ++i) {
      // First index fastest: position (2, 3) in extents 3 by 4 lies at 1 + 2 * 3 = 7.
      off += (cur[i] - 1) * mul;
      mul *= ext[i];
    }
    const float* rm = real ? a.RVALS + off : nullptr;
    const int* im = real ? nullptr : a.IVALS + off;
    if (a.USEWK != 0) {
      long long rstride = 1, cstride = 1;
      {
        long long m = 1;
        for (int i = 0; i < 7; ++i) {
          // The distance between neighbours in a dimension is the product of the extents before
          // it. A missing dimension keeps 1, which does no harm as its index stays 0.
          if (i == rowdim) rstride = m;
          if (i == coldim) cstride = m;
          m *= ext[i];
        }
      }
      for (int c = 0; c < ncol; ++c) {
        for (int r = 0; r < nrow; ++r) {
          const long long from = off + r * rstride + c * cstride;
          if (real) {
            a.RWORK[r + static_cast<long long>(c) * nrow] = a.RVALS[from];
          } else {
            a.IWORK[r + static_cast<long long>(c) * nrow] = a.IVALS[from];
          }
        }
      }
      rm = real ? a.RWORK : nullptr;
      im = real ? nullptr : a.IWORK;
    }
    if (nhpos > 0) {
      std::string list;
      int eltno2[7];
      for (int i = 0; i < 7; ++i) eltno2[i] = a.ELTNO[i];
      for (int i = 0; i < nhpos; ++i) {
        // A nonzero element choice takes the place of the start position in the heading.
        const int first = a.ELTNO[i] != 0 ? a.ELTNO[i] : a.NSTART[i];
        if (i == rowdim || i == coldim) {
          list += edit_i(first, 0) + "-" + edit_i(first + a.NSIZE[i] - 1, 0);
        } else if (a.NSIZE[i] >= 2) {
          const int at = a.ELTNO[i] != 0 ? a.ELTNO[i] : cur[i];
          list += edit_i(at, 0);
          // Only the stepped positions get their current element, so that the label names this
          // submatrix; rows and columns keep the caller's choice.
          eltno2[i] = cur[i];
        } else {
          list += edit_i(first, 0);
        }
        list += i + 1 < nhpos ? ", " : ")";
      }
      FixedStr<128> sech2;
      int lsech2 = 0;
      KVSESZ(run, a.NARG, a.SETNO, eltno2, sets, sech2, lsech2, st);
      if (st.error()) return;
      pg.THEDLN[static_cast<size_t>(nthead0)] = " Next submatrix contains numbers from " + name +
                                                std::string(sech2.c, static_cast<size_t>(lsech2)) +
                                                " part, which are";
      pg.THEDLN[static_cast<size_t>(nthead0 + 1)] =
          "  positions (" + list + " of " + name +
          std::string(sech1.c, static_cast<size_t>(lsech1)) + ".";
    }
    if (mode0 == 3) {
      // Mode 3 is spread over the series: three submatrices get 1, 0 and 2, and a single one keeps
      // 3. Other modes pass unchanged, which is why mode0 was saved before the loop.
      pg.PAGSET[3] = nsub == 1 ? 3 : (s == 0 ? 1 : (s == nsub - 1 ? 2 : 0));
    } else {
      pg.PAGSET[3] = mode0;
    }
    const int mr1 = real ? nrow : 1, mr2 = real ? ncol : 1;
    const int mi1 = real ? 1 : nrow, mi2 = real ? 1 : ncol;
    if (nvary == 1 && a.MDO1 != 0) {
      // The only varying dimension is laid out as columns here, so its start, set and element
      // choice go in the column arguments.
      pg.LAYSET[1] = 1;
      pg.LAYSET[2] = a.NSTART[rowdim];
      // One row of nrow values across the page.
      WR2DMT(run, a.DTYPE, rm, im, 1, real ? nrow : 1, 1, real ? 1 : nrow, 1, nrow, 1, 1, pg,
             fulhed, 0, a.SETNO[rowdim], 0, a.ELTNO[rowdim], sets, st);
    } else {
      pg.LAYSET[1] = rowdim >= 0 ? a.NSTART[rowdim] : 1;
      pg.LAYSET[2] = coldim >= 0 ? a.NSTART[coldim] : 1;
      WR2DMT(run, a.DTYPE, rm, im, mr1, mr2, mi1, mi2, nrow, ncol, 1, 1, pg, fulhed,
             rowdim >= 0 ? a.SETNO[rowdim] : 0, coldim >= 0 ? a.SETNO[coldim] : 0,
             rowdim >= 0 ? a.ELTNO[rowdim] : 0, coldim >= 0 ? a.ELTNO[coldim] : 0, sets, st);
    }
    if (st.error()) return;
    // WR2DMT can also report trouble through MSGOUT while st is clear, so both are looked at.
    if (pg.MSGOUT[1] == 'E') return tr.fail(pg.MSGOUT);
    fulhed = 0;
    // An answer of 'f' while pausing skips the remaining submatrices without an error.
    if (pg.ANSWER == 'f' && pg.PAUSE != 0) return;
  }
}

}  // namespace kv
