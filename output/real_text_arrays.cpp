// Real arrays on text data files: the write in row, column and spreadsheet
// order, and the read of the values after their statement.
#include "output/real_text_arrays.hpp"

#include <climits>
#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "output/array_comments.hpp"
#include "output/array_listings.hpp"
#include "output/number_lists.hpp"
#include "output/text_array_reads.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Moves a block of reals between memory and a text unit in row, column or spreadsheet order.
// RWR7TX drives the work: values pass through VEC, packed with the first index fastest, and in
// array mode array_place ties each packed value to its place in ARRAY. A write checks capacity,
// puts out the statement through TXPHMD and then goes through the values one two-dimensional
// submatrix at a time. A read takes the statement first, since it may supply the sizes, and checks
// capacity after it. Callers look at the status as well as rwok, because internal errors can leave
// rwok at 1.
int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// Place in the array of the k-th value of the part (first index fastest).
long long array_place(const RealTextArray& a, long long k) {
  // k counts from 0 and is split into one index per dimension by the part's sizes, while the
  // strides come from the full extents. With ADIM 4,5, ORST 2,3 and ORSZ 2,2, k = 3 gives (1+1)*1
  // + (2+1)*4 = 14, which is element (3,4).
  long long off = 0, mul = 1;
  for (int i = 0; i < 7; ++i) {
    const long long n = a.ORSZ[i] < 1 ? 1 : a.ORSZ[i];
    off += (a.ORST[i] - 1 + k % n) * mul;
    k /= n;
    mul *= a.ADIM[i];
  }
  return off;
}

// A formatted line of a spreadsheet; false after the report of a failure.
bool sheet_line(Run& run, int unit, const std::string& line, Status& st) {
  const int ios = fl_write_line(run, unit, line);
  if (ios == 0) return true;
  KVTO2(run, "\\n  ** ERROR during write to unit number %i.",
        "\\n     (IOSTAT value is %i.) \\n%s\\n", " ", " ", unit, ios, st);
  // Both ways out return false, and the caller then sets rwok to 0; only the status tells whether
  // the report itself failed.
  if (st.error()) return false;
  KVTUN(run, unit);
  KVTIOS(run, ios);
  return false;
}

void blank_line(Run& run, int unit, Status& st) {
  KVTOG(run, 'u', unit, "%t", "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
}

}  // namespace

void TXORTR(Run& run, int ndim, FixedStr<3>& dftopt, Status& st) {
  Trace tr(run, "TXORTR", st);
  // One dimension leaves no order to choose, so nothing is asked.
  if (ndim <= 1) {
    dftopt = "col";
    return;
  }
  KVTO2(run, "\\n Are you going to input the data in row order [R] %s",
        "                       or in column order     [c] ?", "  (the default)", " ", 0, 0, st);
  if (st.error()) return;
  FixedStr<1> ans;
  ANSCK(run, ans, "rc ", st);
  if (st.error()) return;
  // An answer other than c counts as row, which agrees with the default the question offers.
  dftopt = ans[1] == 'c' ? "col" : "row";
}

void RWR7TX(Run& run, RealTextArray& a, int& rwok, Status& st) {
  Trace tr(run, "RWR7TX", st);
  rwok = 1;
  if (a.AVCH != 'a' && a.AVCH != 'v') return tr.internal("E-Unexpected AVCH");
  const bool amode = a.AVCH == 'a';
  if (a.ACTUN > 0) {
    int connected = 0;
    KVFLATUN(run, a.ACTUN, 1, "internal", connected, st);
    if (st.error()) return;
  }
  const bool write = a.ACTTP == TextAct::Write;
  const std::string opt(a.DFTOPT.trim());
  if (write) {
    if (opt == "sse" || opt == "sso") {
      if (a.ACTUN <= 0) {
        KVTO1(run, " Terminal writes (unit %i) are not allowed for DFTOPT = '%t'", a.DFTOPT,
              a.ACTUN, st);
        if (st.error()) return;
        return tr.internal("E - bad call to RWR7TX");
      }
    } else if (opt != "row" && opt != "col") {
      KVTO(run, " Allowed values of DFTOPT are row, col, sse or sso", st);
      if (st.error()) return;
      return tr.internal("E - bad call to RWR7TX");
    }
  }
  // Without ALTLAY, "sse" is written just like "sso": values only, with no submatrix headings and
  // no label cells.
  const bool plain = opt == "sso" || (opt == "sse" && a.ALTLAY == 0);
  const bool labelled_sheet = opt == "sse" && a.ALTLAY != 0;
  const int known = write ? 1 : (a.KNOWSZ != 0 ? 1 : 0);
  // Element tuples go into a cell of a spreadsheet line, so a comma inside them would split that
  // cell when the comma is also the value separator; a colon takes its place.
  const char* sep = write && (opt == "sse" || opt == "sso") && a.SSSEP == ',' ? ":" : ",";
  int expected[7];
  for (int i = 0; i < 7; ++i) expected[i] = a.ORSZ[i];
  if (amode) {
    for (int i = 0; i < 7; ++i)
      if (a.ORST[i] < 1) return tr.internal("E-Start pos error");
  }
  int cmts = 0;
  if (write)
    for (int i = 0; i < a.NARG && i < 7; ++i)
      if (a.ORSZ[i] == 1) cmts = 1;
  const int labels = a.NARG != 0 && a.NOLABS == 0 ? 1 : 0;

  // The vector and the array must hold the part (checked before anything
  // of a write reaches the file).
  auto capacity_ok = [&]() -> bool {
    // Stopped once past what a 4-byte count holds: the sizes may come
    // from the file, and the size asked for is reported.
    const long long t = sizes_product(a.ORSZ, 7, INT_MAX);
    // The last place used in VEC: VECPOS 101 with a 20 by 10 part needs 300.
    const long long need = static_cast<long long>(a.VECPOS) - 1 + t;
    if (need > a.VECSZ) {
      KVTO2(run, "\\n The vector array in subroutine '%s' is not large ",
            "\\n  enough to complete this read/write.", "RWR7TX", " ", 0, 0, st);
      if (!st.error())
        KVTO2(run, "\\n For this to succeed, the value of the parameter '%s' %s", "\\x", a.VECNM,
              "would need to", 0, 0, st);
      if (!st.error())
        KVTO2(run, "  be increased from its present value of %i %s %i.", "\\x",
              need > INT_MAX ? "to more than" : "to at least", " ", a.VECSZ, clamp_int(need), st);
      return false;
    }
    if (amode) {
      for (int i = 0; i < 7; ++i) {
        // Checked per dimension: a start of 3 with size 4 reaches position 6, so the extent must
        // be at least 6.
        if (static_cast<long long>(a.ORST[i]) - 1 + a.ORSZ[i] > a.ADIM[i]) {
          KVTO2(run, "\\n The array in subroutine '%s' is not large ",
                "\\n  enough to complete this read/write.", "RWR7TX", " ", 0, 0, st);
          if (!st.error())
            KVTO1(run, "\\n For this to succeed, at least one of its %s",
                  "dimesnions would need to be increased.", 0, st);
          return false;
        }
      }
    }
    return true;
  };
  if (write && !capacity_ok()) {
    rwok = 0;
    return;
  }

  HmdShape sh;
  TXPHMD(run, a.ACTTP, a.ACTUN, 'r', known, a.ALLDIM, a.DFTOPT, a.SSSEP, a.SOLNS, cmts, expected,
         a.ALTLAY, a.HDRLN, a.HEADER, a.LONGNM, sh, st);
  if (st.error()) return;
  rwok = sh.HMDOK;
  if (rwok == 0) return;
  // From here ORSZ holds the sizes found, which the capacity check and the copy into ARRAY rely
  // on, and which the caller gets back.
  if (!write && known == 0)
    for (int i = 0; i < 7; ++i) a.ORSZ[i] = sh.OUTSZ[i];
  if (!write && sh.TERM == 1) {
    TXORTR(run, sh.NDIM, a.DFTOPT, st);
    if (st.error()) return;
  }
  // This has to come after ORSZ is settled and before R7RVTX stores values in VEC.
  if (!write && !capacity_ok()) {
    rwok = 0;
    return;
  }
  const int ndim = sh.NDIM;
  const int* outsz = sh.OUTSZ;

  if (!write) {
    R7RVTX(run, a.ACTUN, a.DFTOPT, outsz, ndim, a.VEC, a.VECSZ, a.VECPOS, rwok, st);
    if (st.error() || rwok == 0) return;
    if (amode) {
      long long t = 1;
      for (int i = 0; i < 7; ++i) t *= a.ORSZ[i];
      // Even in array mode the values are read into VEC first and then spread over the part, so
      // VEC needs room for the whole part.
      for (long long k = 0; k < t; ++k) a.ARRAY[array_place(a, k)] = a.VEC[a.VECPOS - 1 + k];
    }
  } else {
    if (amode) {
      long long t = 1;
      for (int i = 0; i < 7; ++i) t *= a.ORSZ[i];
      // Gathering the part overwrites VEC from VECPOS on; the writing code below reads VEC alone,
      // whichever mode is used.
      for (long long k = 0; k < t; ++k) a.VEC[a.VECPOS - 1 + k] = a.ARRAY[array_place(a, k)];
    }
    if (ndim >= 3 && !plain) {
      long long m = 1;
      // Sizes 4,3,2,5 make 2*5 = 10 matrices, each 4 by 3.
      for (int k = 2; k < ndim; ++k) m *= outsz[k];
      char ab[200];
      int used = 0;
      KVCXSZ(run, 2, outsz, ab, 200, used, st);
      if (st.error()) return;
      KVTOG(run, 'u', a.ACTUN, "%t\\n", "\\x", "\\x",
            " ! (This array is shown as " + edit_i(m, 0) + " matrices - each of size " +
                std::string(ab, static_cast<size_t>(used)) + ".)",
            " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
    }
    // Label positions 0..7; 0 absorbs the shown dimensions that map to none.
    int setno[8] = {0, 0, 0, 0, 0, 0, 0, 0}, eltno[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int orst[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 1; i <= 7; ++i) {
      orst[i] = a.ORST[i - 1];
      if (i > a.NARG) {
        eltno[i] = 0;
        setno[i] = a.ALTLAY == 0 ? 0 : a.SETNO[i - 1];
      } else if (a.ALTLAY == 0) {
        // Without ALTLAY no set numbers of the caller are used: a dimension of size 1 shows its
        // array position and the others get choice 0.
        setno[i] = 1;
        eltno[i] = a.ORSZ[i - 1] == 1 ? a.ORST[i - 1] : 0;
      } else {
        setno[i] = a.SETNO[i - 1];
        if (a.ELTNO[i - 1] <= 0) {
          // Names are looked up by position within the set, so a dimension that stands for the
          // whole set must start at 1; a single chosen element must likewise have size 1.
          if (a.ORST[i - 1] != 1) return tr.internal("E-Expect ORST=1");
          eltno[i] = 0;
        } else {
          if (a.ORSZ[i - 1] != 1) return tr.internal("E-Expect ORSZ=1");
          eltno[i] = a.ELTNO[i - 1];
        }
      }
    }
    // A one-dimensional part in "row" order is listed as one column, so its values share a single
    // listing instead of taking one listing each.
    const bool columns = opt == "col" || (opt == "row" && ndim == 1 && a.ALLDIM == 0);
    if (!columns && opt != "row" && opt != "sso" && opt != "sse")
      return tr.internal("E-Bad value of data format option DFTOPT");
    int dimmap[7];
    for (int k = 0; k < 7; ++k) dimmap[k] = sh.DIMMAP[k] < 0 || sh.DIMMAP[k] > 7 ? 0 : sh.DIMMAP[k];
    const int d1 = dimmap[0], d2 = dimmap[1];
    const int m1 = outsz[0], m2 = ndim >= 2 ? outsz[1] : 1;
    // Number of submatrices; a size of 0 here makes it 0, so the loop that divides by these sizes
    // is not entered.
    long long nsub = 1;
    for (int k = 2; k < 7; ++k) nsub *= outsz[k];

    // Spreadsheet settings, fixed for the call.
    const bool rowlab = ndim >= 2 || m1 >= 2 || (setno[d1] > 0 && a.sets.known(setno[d1]));
    int npl = m2;
    // A cell takes 16 columns with its separator. Plain lines lose 1 column to the leading blank;
    // labelled ones lose 52, for the blank, a corner text of up to 50 and its separator. A width
    // of 132 gives 5 cells labelled and 8 plain.
    if (a.SSWID > 0) npl = labelled_sheet && rowlab ? (a.SSWID - 52) / 16 : (a.SSWID - 1) / 16;
    if (npl < 1) npl = 1;
    // Rounded up: 12 columns at 5 a line take 3 blocks.
    const int nblk = m2 / npl + (m2 % npl != 0 ? 1 : 0);
    const std::string sssep(1, a.SSSEP);

    long long base = a.VECPOS - 1;
    FixedStr<128> csexp;
    int lcsexp = 0;
    for (long long s = 0; s < nsub; ++s) {
      // Splits s into the indices of dimensions 3 to 7, the third fastest. With sizes 2 and 3
      // there, s = 3 gives indices 2 and 2. Adding the start turns them into array positions for
      // the labels.
      long long rest = s;
      for (int k = 2; k < 7; ++k) {
        const int idx = static_cast<int>(rest % outsz[k]) + 1;
        rest /= outsz[k];
        eltno[dimmap[k]] = idx - 1 + orst[dimmap[k]];
      }
      if (columns || opt == "row") {
        if (ndim >= 2) {
          TXSMHD(run, 1, a.ACTUN, a.NARG, a.ALTLAY, a.COEFNM, sep, setno, eltno, d1, d2, m1, m2,
                 a.sets, csexp, lcsexp, st);
          if (st.error()) return;
        }
        const int lines = columns ? m2 : m1;
        for (int k = 1; k <= lines; ++k) {
          const int own = columns ? d2 : d1;
          eltno[own] = k - 1 + orst[own];
          ListLabels lab;
          lab.LABELS = labels;
          lab.ELNMOK = a.ALTLAY;
          lab.HDRREQ = k == 1 ? 1 : 0;
          lab.DIMCH1 = columns ? "2" : "1";
          lab.DIMCH2 = ndim < 2 ? " " : (columns ? "1" : "2");
          lab.SETNO1 = setno[own];
          lab.IROW = eltno[own];
          lab.SETNO2 = setno[columns ? d1 : d2];
          // Place counted from 1. With m1 = 3 and base 0, column 2 starts at 4 and runs in steps
          // of 1, while row 2 starts at 2 and takes places 2, 5, 8.
          const long long first =
              columns ? base + static_cast<long long>(k - 1) * m1 + 1 : base + k;
          KVOARE(run, 'u', a.ACTUN, a.VECSZ, a.VEC, static_cast<int>(first), columns ? m1 : m2,
                 columns ? 1 : m1, lab, a.sets, st);
          if (st.error()) return;
        }
        blank_line(run, a.ACTUN, st);
        if (st.error()) return;
      } else {
        bool ran = false;
        if (ndim >= 2 && !plain) {
          // Also called for a two-dimensional sheet, with 0 for 1, because the corner cell below
          // needs csexp.
          TXSMHD(run, ndim >= 3 ? 1 : 0, a.ACTUN, a.NARG, a.ALTLAY, a.COEFNM, sep, setno, eltno, d1,
                 d2, m1, m2, a.sets, csexp, lcsexp, st);
          if (st.error()) return;
          ran = true;
        }
        if (labelled_sheet && setno[d2] > 0 && a.sets.known(setno[d2])) {
          std::string corner(12, ' ');
          if (ran) {
            corner = std::string(csexp.c, static_cast<size_t>(lcsexp));
            // 47 characters and the 3 of the mark keep the corner within the 50 allowed for in
            // npl.
            if (lcsexp > 50) corner = corner.substr(0, 47) + ".. ";
          }
          // Names are cut into the same blocks as the values, so each stands at the same cell as
          // its column.
          for (int b = 1; b <= nblk; ++b) {
            std::string line = " ";
            if (rowlab) line += corner + sssep;
            for (int c = (b - 1) * npl + 1; c <= b * npl && c <= m2; ++c)
              line += a.sets.element(setno[d2], c).str() + "   " + sssep;
            if (!sheet_line(run, a.ACTUN, line, st)) {
              rwok = 0;
              return;
            }
          }
        }
        for (int r = 1; r <= m1; ++r) {
          for (int b = 1; b <= nblk; ++b) {
            std::string line = " ";
            if (labelled_sheet && rowlab) {
              // Continuation lines carry a blank label cell, which keeps their values in the same
              // cells as on the row's first line.
              std::string label(12, ' ');
              if (b == 1) {
                if (setno[d1] > 0 && a.sets.known(setno[d1])) {
                  label = a.sets.element(setno[d1], r).str();
                } else {
                  // Rows of a set without known names show their number, such as #3, padded to the
                  // width of a name.
                  label = "#" + edit_i(r, 0);
                  label.resize(12, ' ');
                }
              }
              line += label + sssep;
            }
            for (int c = (b - 1) * npl + 1; c <= b * npl && c <= m2; ++c)
              line += real_text15(a.VEC[base + r - 1 + static_cast<long long>(c - 1) * m1]) + sssep;
            if (!sheet_line(run, a.ACTUN, line, st)) {
              rwok = 0;
              return;
            }
          }
        }
        blank_line(run, a.ACTUN, st);
        if (st.error()) return;
      }
      // Moves on to the next submatrix, which follows directly in VEC.
      base += static_cast<long long>(m1) * m2;
    }
  }
  // Unit 0 is the terminal, where no echo is given.
  if (a.ACTUN != 0 && a.ECHORW != 0) {
    RPRWHS(run, write ? "w" : "r", "r", ndim, outsz, false, " ", 78, st);
  }
}

}  // namespace kv
