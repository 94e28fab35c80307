// Integer arrays on text data files: listings, spreadsheet lines and reads.
#include "output/integer_text_arrays.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "output/array_comments.hpp"
#include "output/array_listings.hpp"
#include "output/real_text_arrays.hpp"
#include "output/text_array_reads.hpp"

namespace kv {

// The values are written in lines of equal count, the last one perhaps shorter. A failed write
// gives rwok 0 and a message with a clean status; nent 0 writes nothing and counts as success.
void TXWISS(Run& run, int unit, int ntot, const int* iarray, int istart, int nent, int istep,
            int sswid, char sssep, int& rwok, Status& st) {
  Trace tr(run, "TXWISS", st);
  (void)ntot;
  // With sswid 73 a line holds 72 / 12 = 6 values, so 14 values take 3 lines, the last with 2.
  int vpl = sswid <= 0 ? nent : (sswid - 1) / 12;
  // At least one value goes on a line, however narrow it is. This also keeps the division below
  // from dividing by zero when nent is 0.
  if (vpl < 1) vpl = 1;
  const int nlines = nent / vpl + (nent % vpl != 0 ? 1 : 0);
  for (int k = 1; k <= nlines; ++k) {
    std::string line = " ";
    for (int m = (k - 1) * vpl + 1; m <= k * vpl && m <= nent; ++m) {
      // The offset is formed in long long, since a row is walked with the column length as step
      // and the product can grow large.
      line += edit_i(iarray[istart - 1 + static_cast<long long>(m - 1) * istep], 10);
      line += sssep;
    }
    if (fl_write_line(run, unit, line) != 0) {
      KVTO1(run, "\\n Error writing integer data to text file in %s", "spreadsheet form.", 0, st);
      rwok = 0;
      return;
    }
  }
  rwok = 1;
}

// TXPHMD handles the statement first; its shape and order then steer the transfer of the data.
// rwok 0 with a clean status means the work was given up.
void RWI2TX(Run& run, IntTextArray& a, int& rwok, Status& st) {
  Trace tr(run, "RWI2TX", st);
  const int sizes[7] = {a.NROW, a.NCOL, 1, 1, 1, 1, 1};
  if (a.IST1 < 1 || a.IST2 < 1) return tr.internal("E-Start pos error");
  // The sums are widened so that they cannot wrap. First row 3 with 4 rows ends at row 6, which
  // just fits an extent of 6.
  if (static_cast<long long>(a.IST1) + a.NROW - 1 > a.LD1 ||
      static_cast<long long>(a.IST2) + a.NCOL - 1 > a.LD2)
    return tr.fail("E-End pos error");
  const bool write = a.ACTTP == TextAct::Write;
  int cmts = 0;
  // TXPHMD is called with alldim 0 and leaves out sizes of 1, so a declared dimension of size 1
  // asks for the comment that tells the shape shown, for example 5 for a 1 by 5 part.
  if (write)
    for (int i = 0; i < a.NARG && i < 7; ++i)
      if (sizes[i] == 1) cmts = 1;
  const int labels = a.NARG != 0 && a.NOLABS == 0 ? 1 : 0;
  HmdShape sh;
  TXPHMD(run, a.ACTTP, a.ACTUN, 'i', 1, 0, a.DFTOPT, a.SSSEP, 0, cmts, sizes, a.ALTLAY, a.HDRLN,
         a.HEADER, a.LONGNM, sh, st);
  if (st.error()) return;
  rwok = sh.HMDOK;
  if (rwok == 0) return;
  const int size = a.LD1 * a.LD2;
  // The 1-based place of element (i,j) in column storage: with LD1 = 10, element (3,2) is at 13.
  // Moving along a row therefore steps by LD1, and down a column by 1.
  auto place = [&](int i, int j) { return (j - 1) * a.LD1 + i; };
  const std::string opt(a.DFTOPT.trim());
  if (!write) {
    // On the terminal no statement was parsed that could have set the order, so it is settled here
    // before the data are read.
    if (sh.TERM == 1) {
      TXORTR(run, sh.NDIM, a.DFTOPT, st);
      if (st.error()) return;
    }
    R2IATX(run, a.ACTUN, a.LD1, a.LD2, a.IARRAY, a.IST1, a.IST2, a.NROW, a.NCOL, sh.NDIM,
           sh.OUTSZ[0], sh.OUTSZ[1], a.DFTOPT, rwok, st);
    if (st.error() || rwok == 0) return;
  } else if (opt == "sso" || opt == "sse") {
    if (a.ACTUN == 0) return tr.internal("E-Spreadsheet to terminal not allowed");
    if (a.NROW == 1) {
      TXWISS(run, a.ACTUN, size, a.IARRAY, place(a.IST1, a.IST2), a.NCOL, a.LD1, a.SSWID, a.SSSEP,
             rwok, st);
    } else if (a.NCOL == 1) {
      TXWISS(run, a.ACTUN, size, a.IARRAY, place(a.IST1, a.IST2), a.NROW, 1, a.SSWID, a.SSSEP, rwok,
             st);
    } else {
      // Each row starts on a new line of its own. The loop goes on while rwok is 1, so a failed
      // write ends it.
      for (int i = 1; i <= a.NROW && rwok == 1; ++i) {
        TXWISS(run, a.ACTUN, size, a.IARRAY, place(a.IST1 + i - 1, a.IST2), a.NCOL, a.LD1, a.SSWID,
               a.SSSEP, rwok, st);
        if (st.error()) return;
      }
    }
    if (st.error() || rwok == 0) return;
  } else {
    if (opt != "row" && opt != "col") return tr.internal("E-Unexpected DFTOPT:" + opt);
    ListLabels lab;
    lab.LABELS = labels;
    lab.ELNMOK = a.ALTLAY;
    // lab is captured by reference, so the label settings made between calls apply to the next
    // listing.
    auto list = [&](int first, int n, int step) {
      KVOAIE(run, 'u', a.ACTUN, size, a.IARRAY, first, n, step, lab, a.sets, st);
    };
    if (a.NROW == 1) {
      lab.HDRREQ = 1;
      lab.SETNO2 = a.NCOL > 1 ? a.SETD2 : 0;
      list(place(a.IST1, a.IST2), a.NCOL, a.LD1);
    } else if (a.NCOL == 1) {
      lab.HDRREQ = 1;
      lab.SETNO2 = a.SETD1;
      list(place(a.IST1, a.IST2), a.NROW, 1);
    } else {
      const bool col = opt == "col";
      int setno[8] = {0, a.SETD1, a.SETD2, 0, 0, 0, 0, 0};
      int eltno[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      // Places 1 and 2 stand for the two dimensions and place 0 is unused. Only the dimension that
      // changes from line to line gets its starting element.
      eltno[col ? 2 : 1] = col ? a.IST2 : a.IST1;
      FixedStr<128> csexp;
      int lcsexp = 0;
      TXSMHD(run, 1, a.ACTUN, a.NARG, a.ALTLAY, a.COEFNM, ",", setno, eltno, sh.DIMMAP[0],
             sh.DIMMAP[1], sh.OUTSZ[0], sh.OUTSZ[1], a.sets, csexp, lcsexp, st);
      if (st.error()) return;
      lab.DIMCH1 = col ? "2" : "1";
      lab.DIMCH2 = col ? "1" : "2";
      lab.SETNO1 = col ? a.SETD2 : a.SETD1;
      lab.SETNO2 = col ? a.SETD1 : a.SETD2;
      const int lines = col ? a.NCOL : a.NROW;
      for (int k = 1; k <= lines && !st.error(); ++k) {
        // The heading is asked for with the first row or column only.
        lab.HDRREQ = k == 1 ? 1 : 0;
        if (col) {
          lab.IROW = a.IST2 + k - 1;
          list(place(a.IST1, a.IST2 + k - 1), a.NROW, 1);
        } else {
          lab.IROW = a.IST1 + k - 1;
          list(place(a.IST1 + k - 1, a.IST2), a.NCOL, a.LD1);
        }
      }
    }
    if (st.error()) return;
  }
  // Reached only after a successful transfer, and skipped when the array was on the terminal
  // itself.
  if (a.ACTUN != 0 && a.ECHORW != 0)
    RPRWHS(run, write ? "w" : "r", "i", sh.NDIM, sh.OUTSZ, false, " ", 78, st);
}

}  // namespace kv
