// Labelled listings of real and integer rows, and placing a text in a field.
#include "output/array_listings.hpp"

#include <string>
#include <type_traits>

#include "core/edit_format.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

std::string real_text15(float v) { return edit_g(v, 15, 8, 2, 1); }

void KVPTCS(Run& run, char posch, Text string, MutText field, Status& st) {
  Trace tr(run, "KVPTCS", st);
  const int width = field.len;
  // A cut text ends in two dots, so a width of 3 is the least that still shows a character of it.
  if (width <= 2) return tr.internal("E-WIDTH too small");
  const int n = QBSLL(string);
  // Width 12 and a text of 15 characters give the first 10 and "..". This returns before posch is
  // examined.
  if (n > width) {
    field.assign(std::string(string.p, static_cast<size_t>(width - 2)) + "..");
    return;
  }
  const std::string s(string.p, static_cast<size_t>(n));
  int k = 0;
  if (posch == 'c') {
    // Width 12 and length 5 give 3 blanks before and 4 after: an odd blank goes to the right.
    k = (width - n) / 2;
  } else if (posch == 'r') {
    k = width - n;
  } else if (posch != 'l') {
    return tr.internal("E-Unexpected POSCH");
  }
  field.assign(std::string(static_cast<size_t>(k), ' ') + s);
}

namespace {

template <class T>
std::string value_field(T v, bool labels);

template <>
std::string value_field<float>(float v, bool) {
  // Makes 16 columns, so five values fill a line of 80.
  return real_text15(v) + " ";
}
template <>
std::string value_field<int>(int v, bool labels) {
  // Both forms are 12 columns wide; with labels the blank is behind the number, otherwise in
  // front.
  return labels ? edit_i(v, 11) + " " : " " + edit_i(v, 10);
}

template <class T>
void listing(Run& run, Text name, char outch, int unit, const T* array, int istart, int nent,
             int istep, const ListLabels& lab, const SetTables& sets, Status& st) {
  // The trace carries the name of the calling routine, so messages refer to KVOARE or KVOAIE.
  Trace tr(run, name, st);
  constexpr bool real = std::is_same_v<T, float>;
  // Labelled real rows hold one value fewer, which leaves columns 65 to 80 for the row label.
  const int npl = real ? (lab.LABELS != 0 ? 4 : 5) : 5;
  const int labw = real ? 12 : 11;
  bool k1 = false, k2 = false;
  int off1 = 0, off2 = 0;
  if (lab.LABELS != 0) {
    if (lab.SETNO1 < 0 || lab.SETNO2 < 0) return tr.internal("E-Bad SETNO");
    // Element names are used only for a set of status 'k' and when ELNMOK allows it; otherwise the
    // labels are numbers. The offset is one below the set's first element, so adding a 1-based
    // position gives the element. It stays 0 for numbers.
    k1 = lab.SETNO1 > 0 && lab.ELNMOK != 0 && sets.status(lab.SETNO1) == 'k';
    if (k1) off1 = sets.first(lab.SETNO1) - 1;
    k2 = lab.SETNO2 > 0 && lab.ELNMOK != 0 && sets.status(lab.SETNO2) == 'k';
    if (k2) off2 = sets.first(lab.SETNO2) - 1;
  }
  const bool to_term = outch == 't' || outch == 'b' || (outch == 'u' && unit == 0);
  const bool to_unit = outch == 'f' || outch == 'b' || (outch == 'u' && unit != 0);
  // 12 entries at 5 a line give 3 lines, the last with 2. With nent 0 the division truncates to 0,
  // so one line without values is still written.
  const int nb = (nent - 1) / npl + 1;
  const bool hdr = lab.LABELS != 0 && lab.SETNO2 >= 1 && (nent > npl || lab.HDRREQ != 0);
  const bool dimch2 = !(lab.DIMCH2.len == 1 && lab.DIMCH2.at(1) == ' ');
  for (int b = 1; b <= nb; ++b) {
    const int cnt = b < nb ? npl : nent - (nb - 1) * npl;
    // The 1-based position of the line's first value. With istart 1, istep 1 and 5 a line, the
    // second line starts at 6.
    const long long first = istart + static_cast<long long>(b - 1) * npl * istep;
    std::string header;
    if (hdr) {
      const std::string prefix = dimch2 ? "!%" + lab.DIMCH2.str() + "=" : "!";
      // The labels stand at fixed columns; a longer text before them moves
      // them to the right.
      const int shift = dimch2 ? static_cast<int>(prefix.size()) - 4 : 0;
      header = prefix;
      for (int j = 1; j <= cnt; ++j) {
        std::string label(static_cast<size_t>(labw), ' ');
        if (k2) {
          const Text nm = sets.stel(off2 + (b - 1) * npl + j);
          if (real) {
            label = nm.str();
          } else {
            KVPTCS(run, 'r', nm, MutText(label), st);
          }
        } else {
          FixedStr<20> digits;
          int len = 0;
          KVPITC(run, off2 + (b - 1) * npl + j, digits, len, st);
          if (st.error()) return;
          const std::string num = real ? std::string(digits.c, static_cast<size_t>(len))
                                       : "#" + std::string(digits.c, static_cast<size_t>(len));
          KVPTCS(run, real ? 'c' : 'r', num, MutText(label), st);
        }
        if (st.error()) return;
        // Start columns of the real labels, set over the 16-column values. Integer labels start at
        // 5, 17, 29 and so on, one every 12 columns.
        static const int kRealCol[5] = {6, 21, 37, 53, 68};
        const int col = (real ? kRealCol[j - 1] : 12 * j - 7) + shift;
        // A long DIMCH2 can push labels off the line. The fourth real label ends at column 64, so
        // a shift of up to 16 fits and 17 is an error.
        if (col + labw - 1 > 80) {
          KVTO2(run, "\\n  ** ERROR during internal write.", "\\n     (IOSTAT value is %i.) ", " ",
                " ", 1, 0, st);
          if (st.error()) return;
          return tr.fail("E-INTERNAL WRITE ERROR");
        }
        // Pads the header to just before the label's column.
        header.resize(static_cast<size_t>(col - 1), ' ');
        header += label;
      }
    }
    std::string data = real || lab.LABELS == 0 ? "" : "    ";
    for (int j = 0; j < cnt; ++j)
      data += value_field<T>(array[first - 1 + static_cast<long long>(j) * istep], lab.LABELS != 0);
    // Only the first line carries the row label. For reals p is the blank that ends the last
    // value, 64 for four values; for integers it is the column after it, 65 for five, counting the
    // four leading blanks.
    if (b == 1 && lab.LABELS != 0 && lab.SETNO1 > 0) {
      int p = real ? 16 * cnt : 12 * cnt + 5;
      if (p < 1) p = 1;
      data.resize(80, ' ');
      // Blanks columns p to 80, so the label text below is laid over a line of exactly 80.
      data.replace(static_cast<size_t>(p - 1), std::string::npos,
                   std::string(static_cast<size_t>(81 - p), ' '));
      data.replace(static_cast<size_t>(p - 1), 4 + static_cast<size_t>(lab.DIMCH1.len),
                   " !%" + lab.DIMCH1.str() + "=");
      data.resize(80, ' ');
      if (p + 5 <= 79) {
        if (k1) {
          // The field starts at column p + 5, just behind " !%", a one-letter DIMCH1 and "=". A
          // name may run to column 79, a number to column 80. With p = 64 a name has 11 columns.
          MutText fld(data.data() + p + 4, 79 - (p + 5) + 1);
          KVPTCS(run, 'l', sets.stel(off1 + lab.IROW), fld, st);
        } else {
          MutText fld(data.data() + p + 4, 80 - (p + 5) + 1);
          int len = 0;
          KVPITC(run, lab.IROW, fld, len, st);
        }
        if (st.error()) return;
      }
    }
    if (static_cast<int>(data.size()) > 80) data.resize(80);
    if (header.size() > 80) header.resize(80);
    // The first pass writes to the terminal, the second to the unit, so outch 'b' sends each line
    // to both.
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0 ? !to_term : !to_unit) continue;
      const char dest = pass == 0 ? 't' : 'f';
      auto put = [&](const std::string& line) {
        // Lines for the unit get a blank in front and are cut to 80 again, which drops the last
        // column of a full line.
        const std::string out = pass == 0 ? line : (" " + line).substr(0, 80);
        KVTOG(run, dest, unit, "%t", "\\x", "\\x", out, " ", " ", 0, 0, 0.0f, 0.0f, st);
      };
      // A blank line sets off the first header only; each later line of values has its header
      // directly above it.
      if (hdr && b == 1) put(" ");
      if (!st.error() && hdr) put(header);
      if (!st.error()) put(data);
      if (st.error()) return;
    }
  }
}

}  // namespace

// ntot takes no part in the listing, so the caller must see that istart + (nent - 1) * istep lies
// within array. With istart 2, nent 3 and istep 10 the places read are 2, 12 and 22.
void KVOARE(Run& run, char outch, int unit, int ntot, const float* array, int istart, int nent,
            int istep, const ListLabels& lab, const SetTables& sets, Status& st) {
  (void)ntot;
  listing(run, "KVOARE", outch, unit, array, istart, nent, istep, lab, sets, st);
}

void KVOAIE(Run& run, char outch, int unit, int ntot, const int* array, int istart, int nent,
            int istep, const ListLabels& lab, const SetTables& sets, Status& st) {
  (void)ntot;
  listing(run, "KVOAIE", outch, unit, array, istart, nent, istep, lab, sets, st);
}

void KVTOAR(Run& run, char outch, int unit, int ntot, const float* array, int istart, int nent,
            int istep, Status& st) {
  Trace tr(run, "KVTOAR", st);
  // Goes through KVOARE with default labels and an empty set table, so the trace shows both names.
  KVOARE(run, outch, unit, ntot, array, istart, nent, istep, ListLabels{}, SetTables{}, st);
}

}  // namespace kv
