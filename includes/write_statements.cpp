// WRITE and DISPLAY statements: default long names, the file a WRITE
// appends to, and the roads of real and integer coefficients, of set
// elements and of set mappings to header-array files, text and GAMS files,
// the terminal and the Display file.
#include <algorithm>
#include <string>
#include <vector>

#include "frame/messages.hpp"
#include "hafile/hafile.hpp"
#include "includes/coefficient_values.hpp"
#include "includes/statement_roads.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "output/subset_transfers.hpp"

namespace kv::scrs {

namespace {

std::string trim_s(Text t) { return std::string(trimmed(t)); }

// The mapping's long name: "Mapping M from DOM(3) to RNG(2)".
FixedStr<70> mapping_long_name(Run& run, const Stmt& s) {
  const RVINC5& m5 = run.get<RVINC5>();
  auto part = [&](int set) {
    // A set number outside the table gives "?" in the long name instead of an index out of range.
    if (set < 1 || set > m5.NUMST) return std::string("?");
    return trim_s(m5.STNM(set)) + "(" + std::to_string(m5.SSZ(set)) + ")";
  };
  return FixedStr<70>("Mapping " + trim_s(s.MPNAME) + " from " + part(s.MPDOM) + " to " +
                      part(s.MPRNG));
}

// The long name found by an earlier READ of the same part from a
// header-array file, if there is one.
bool long_name_of_read(Run& run, const Stmt& s, FixedStr<70>& ln) {
  const RVINC1& m1 = run.get<RVINC1>();
  const RVINC5& m5 = run.get<RVINC5>();
  // The key uses the same coding as RDARG: a fixed element is its negated number, a set its
  // positive number, an unused place 0. With two arguments, set 5 and then element 3, the key is
  // 5, -3, 0, 0, 0, 0, 0.
  int key[7];
  for (int i = 0; i < 7; ++i)
    key[i] = i >= s.NARGS ? 0 : s.ELEMNO[i] >= 1 ? -s.ELEMNO[i] : s.PRTSET[i];
  int r = 0;
  // r counts the "rd" entries before the current statement and so gives the index into the RD
  // tables. If the entries before it are "rd", another kind, "rd", the READs looked at are 1 and
  // 2.
  for (int a = 1; a < s.IGNUM && a <= m5.IGTP.size(); ++a) {
    if (!(m5.IGTP(a) == "rd")) continue;
    ++r;
    if (r > m1.NUMRD || r > m1.RDFLN.size()) break;
    const int f = m1.RDFLN(r);
    if (f < 1 || f > m5.FLFM.size() || m1.RDINIT(r) != 'y' || m5.FLFM(f) != 'h' ||
        m1.RDCSN(r) != s.CSNO)
      continue;
    bool same = true;
    for (int j = 1; j <= 7 && same; ++j) same = m1.RDARG(r, j) == key[j - 1];
    // A matching READ with a blank long name does not end the search; the first one with a name
    // wins.
    if (same && !m1.RDLNM(r).is_blank()) {
      ln = m1.RDLNM(r);
      return true;
    }
  }
  return false;
}

// Real values of the statement's part: straight from the array, or moved
// into the work array first when its arguments run over subsets.
const float* real_part(Run& run, Stmt& s, float* array, int d[7], int f[7], Status& st) {
  // On return d holds the extents of the array the pointer refers to and f the first position of
  // the part in it. Unless ACTP is 'S' that array is the caller's own and nothing is moved.
  if (s.ACTP != 'S') {
    std::copy(s.DIMEXT, s.DIMEXT + 7, d);
    std::copy(s.PRTFST, s.PRTFST + 7, f);
    return array;
  }
  KVRWK& rw = run.mod<KVRWK>();
  QGTRSS(run, SubsetMove::OutOf, RealStore{rw.RWORK.data(), rw.DRWORK, "DWA"}, array, s.part(),
         run_subset_maps(run), s.map_steps(), st);
  // The moved part is packed, so it starts at 1 in each argument and its extents are those of the
  // part, raised to 1 where they are 0. The result lies in the shared work array and holds only
  // until that is used again.
  for (int i = 0; i < 7; ++i) {
    d[i] = std::max(s.PRTEXT[i], 1);
    f[i] = 1;
  }
  return rw.RWORK.data();
}

// The "RE" array of the part, with its sets and elements.
void put_real(Run& run, StatementCall& call, Stmt& s, float* array, Status& st) {
  const RVINC5& m5 = run.get<RVINC5>();
  const RVINC3& m3 = run.get<RVINC3>();
  HaSetInfo si;
  si.dimsmatch = 1;
  si.nargs = s.NARGS;
  si.coeff = s.DNAME;
  si.setknown = 1;
  for (int i = 0; i < s.NARGS; ++i) {
    const int set = s.PRTSET[i];
    si.sets[i] = m5.STNM(set);
    si.status[i] = s.ELEMNO[i] >= 1 ? 'e' : m5.STELST(set);
    si.argpos[i] = s.ELEMNO[i];
    // Position in the element table STEL: with ELAD = 101, fixed element 3 gives 103, while an
    // argument running over the set gives 101, its first element.
    si.elpos[i] = m5.ELAD(set) + (s.ELEMNO[i] >= 1 ? s.ELEMNO[i] - 1 : 0);
  }
  int d[7], f[7];
  const float* v = real_part(run, s, array, d, f, st);
  if (st.error()) return;
  PUT7RE(run, files(run).WRUN, s.HEADER, v, Section7{d, f, s.PRTEXT}, 1, si, m3.MMEL,
         CStrs(m3.STEL.data()), s.LONGNM, call.MMRLR, call.ECHO1 ? 1 : 0, st);
}

// The names of the images of a mapping's part.
bool image_names(Run& run, Stmt& s, const int32_t* values, std::vector<FixedStr<12>>& names,
                 Trace& tr) {
  const RVINC5& m5 = run.get<RVINC5>();
  const RVINC3& m3 = run.get<RVINC3>();
  const int rng = s.MPRNG;
  if (rng < 1 || rng > m5.NUMST || m5.STELST(rng) != 'k') {
    tr.internal("E-Unexpected STELST for the range of a mapping");
    return false;
  }
  // An empty part gives an empty list and still counts as success.
  names.assign(static_cast<size_t>(std::max(s.PRTEXT[0], 0)), FixedStr<12>());
  for (int k = 0; k < s.PRTEXT[0]; ++k) {
    const int v = values[k];
    // Computed in 64 bits, because v has not been checked yet and the sum could overflow an int.
    // With ELAD = 21, mapping value 4 gives place 24; both the value and the place are tested
    // before STEL is read.
    const int64_t p = static_cast<int64_t>(m5.ELAD(rng)) + v - 1;
    if (v < 1 || v > m5.SSZ(rng) || p < 1 || p > m3.STEL.size()) {
      // The message has a status of its own, so the error the caller sees is the one set by
      // tr.fail.
      Status ms;
      KVTO2(run, "\\n \\%\\% Mapping value %i at position %i is not an element of its range.",
            "\\x", " ", " ", v, k + 1, ms);
      tr.fail("E-Mapping value out of range");
      return false;
    }
    names[static_cast<size_t>(k)] = m3.STEL(p);
  }
  return true;
}

// The count line comes first, "5 strings length 12 ;" for five names, and then each name by a
// separate call. The error test at the top of the loop stops the output after a failed call.
void names_to_text(Run& run, Stmt& s, const std::vector<FixedStr<12>>& names, Status& st) {
  KVTOG(run, 'u', s.TXUNIT, "%i strings length 12 ;", "\\x", "\\x", " ", " ", " ",
        static_cast<int>(names.size()), 0, 0.0f, 0.0f, st);
  for (const FixedStr<12>& n : names) {
    if (st.error()) return;
    KVTOG(run, s.TXUNIT == 0 ? 'u' : 'f', s.TXUNIT, "%t", "\\x", "\\x", n, " ", " ", 0, 0, 0.0f,
          0.0f, st);
  }
}

void real_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  // The values come from the coefficient's own memory, except for an update-mode WRITE flagged
  // 'y', which takes them from UCMEM further down.
  const bool inmem = s.CSOW == 0 && !(s.UPDMOD != 0 && s.UPDFLG == 'y');
  if (inmem) {
    // This has to succeed first, since all the branches below take the values through s.rvals.
    if (!fix_value_area(run, call, s, tr, st)) return;
    if (s.WRITE && s.FLFORM == 'h') return put_real(run, call, s, s.rvals, st);
    if (s.DISPLAY) {
      int d[7], f[7];
      const float* v = real_part(run, s, s.rvals, d, f, st);
      if (st.error()) return;
      return display_values(run, call, s, v, nullptr, s.ACTP != 'S', st);
    }
    bool done = true;
    if (s.ACTP != 'S') {
      if (s.CSNO >= 1 && s.FLKIND != 'g') {
        text_real(run, call, s, s.rvals, true, done, st);
      } else if (s.CSNO >= 1 && s.FLKIND == 'g') {
        gams_values(run, call, s, st);
      }
    } else {
      int d[7], f[7];
      const float* v = real_part(run, s, s.rvals, d, f, st);
      if (st.error()) return;
      text_real(run, call, s, const_cast<float*>(v), false, done, st);
    }
    // The text writer can report failure through done alone, without an error in st, so both are
    // looked at.
    if (!st.error() && !done) tr.fail("E-Stop because of RWR7TX error");
    return;
  }
  const bool rd1st = s.DISPLAY || (s.WRITE && (s.UPDMOD == 0 || s.UPDFLG != 'y'));
  // Of the statements that get here, only the flagged update-mode WRITE may go on. A DISPLAY, or a
  // WRITE with nonzero CSOW and no such flag, ends in the internal error.
  if (!(s.WRITE && s.UPDMOD != 0 && !rd1st))
    return tr.internal("E-Expect UPDMOD,ISWR true but RD1ST false");
  // The updated values of an update-mode WRITE.
  float* upd = run.mod<RVINC7>().UCMEM.data();
  // The product of all seven extents must fit in UCMEM, whose start is taken as the array: extents
  // 10 and 5 with the rest 1 need 50 places. It is kept in 64 bits because it can exceed an int.
  int64_t total = 1;
  for (int i = 0; i < 7; ++i) total *= s.DIMEXT[i];
  if (total > run.get<RVINC7>().UCMEM.size())
    return tr.internal("E-CSPOS out of range, RCMEM case");
  if (s.FLFORM == 'h') return put_real(run, call, s, upd, st);
  bool done = true;
  if (s.ACTP != 'S') {
    text_real(run, call, s, upd, true, done, st);
  } else {
    int d[7], f[7];
    const float* v = real_part(run, s, upd, d, f, st);
    if (st.error()) return;
    text_real(run, call, s, const_cast<float*>(v), false, done, st);
  }
  if (!st.error() && !done) tr.fail("E-Stop because of RWR7TX error");
}

void int_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  if (s.CSOW != 0) return tr.internal("E-Integers should be in memory");
  // The integer writers below handle two dimensions, so integers with three or more arguments are
  // written as reals by QGWCVV, to the header file, the terminal or a text unit. GAMS text keeps
  // out of this and goes on to gams_values.
  if (s.NARGS >= 3 && s.WRITE && !(s.FLKIND == 'g' && s.FLFORM == 't')) {
    if (s.ACTP != 's') return tr.internal("E-Only simple write of int coeff of dim 3 plus allowed");
    KVTO1(run, " !  [Writing values of this integer coefficient as %t.]", "real numbers", 0, st);
    if (st.error()) return;
    if (s.FLFORM == 'h')
      QGWCVV(run, call.CALLER, "cs", s.CSNO, "har", files(run).WRUN, s.HEADER, s.LONGNM, 0, 1, st);
    else if (s.FLNO == -1)
      QGWCVV(run, call.CALLER, "cs", s.CSNO, "ter", 0, s.HEADER, s.LONGNM, 0, 1, st);
    else
      QGWCVV(run, call.CALLER, "cs", s.CSNO, "txt", s.TXUNIT, s.HEADER, s.LONGNM, 0, 1, st);
    return;
  }
  if (!fix_value_area(run, call, s, tr, st)) return;
  // Simple text writes of mappings leave here, which is why the later branch for images as names
  // expects ACTP 'c'.
  if (s.MAPWR && s.ACTP == 's' && s.FLFORM == 't') return mapping_text(run, call, s, tr, st);
  KVIWK& iw = run.mod<KVIWK>();
  auto part_to_work = [&] {
    QGTISS(run, SubsetMove::OutOf, IntStore{iw.IWORK.data(), iw.DIWORK, "DIWA"}, s.ivals, s.part(),
           run_subset_maps(run), s.map_steps(), st);
    return !st.error();
  };
  // First value of the part, with the first argument running fastest: for a part starting at (3,
  // 2) in an array of first extent 10, the offset is 2 + 1 * 10 = 12. It relies on s.ivals as set
  // by fix_value_area.
  const int32_t* at =
      s.ivals + (s.PRTFST[0] - 1) + static_cast<int64_t>(s.PRTFST[1] - 1) * s.DIMEXT[0];
  if (s.WRITE && s.FLFORM == 'h') {
    if (s.ACTP == 'S' && !part_to_work()) return;
    // With WMKIND 'c' the mapping is written as the names of its images, otherwise as integers.
    // The values come from the work array if the part was moved there, else from its place in the
    // full array.
    if (s.WMKIND == 'c') {
      std::vector<FixedStr<12>> names;
      if (!image_names(run, s, s.ACTP == 'S' ? iw.IWORK.data() : at, names, tr)) return;
      return PUTCV(run, files(run).WRUN, s.HEADER, CStrs(names), static_cast<int>(names.size()), 1,
                   static_cast<int>(names.size()), 12, s.LONGNM, st);
    }
    // The packed work array has the part's own extents as its dimensions; the call after this one
    // passes the full array's extents, as the part then still lies inside it.
    if (s.ACTP == 'S')
      return PUTIM(run, files(run).WRUN, s.HEADER, iw.IWORK.data(), std::max(s.PRTEXT[0], 1),
                   std::max(s.PRTEXT[1], 1), s.PRTEXT[0], s.PRTEXT[1], s.LONGNM, st);
    return PUTIM(run, files(run).WRUN, s.HEADER, at, s.DIMEXT[0], s.DIMEXT[1], s.PRTEXT[0],
                 s.PRTEXT[1], s.LONGNM, st);
  }
  if (s.DISPLAY) {
    if (s.ACTP == 'S') {
      if (!part_to_work()) return;
      return display_values(run, call, s, nullptr, iw.IWORK.data(), false, st);
    }
    return display_values(run, call, s, nullptr, s.ivals, true, st);
  }
  bool done = true;
  if (s.ACTP != 'S') {
    if (s.CSNO >= 1 && s.FLKIND != 'g') {
      if (s.MAPWR && s.WMKIND == 'c') {
        if (s.ACTP != 'c') return tr.internal("E-Expect ACTP=c");
        std::vector<FixedStr<12>> names;
        if (!image_names(run, s, at, names, tr)) return;
        return names_to_text(run, s, names, st);
      }
      text_int(run, call, s, s.ivals, true, done, st);
    } else if (s.CSNO >= 1 && s.WRITE && s.FLKIND == 'g') {
      gams_values(run, call, s, st);
    }
  } else if (s.WRITE) {
    // The move must precede both uses below, as each reads the part from IWORK.
    if (!part_to_work()) return;
    if (s.WMKIND == 'c') {
      std::vector<FixedStr<12>> names;
      if (!image_names(run, s, iw.IWORK.data(), names, tr)) return;
      return names_to_text(run, s, names, st);
    }
    text_int(run, call, s, iw.IWORK.data(), false, done, st);
  }
  if (!st.error() && !done) tr.fail("E-Stop because of RWI2TX error");
}

}  // namespace

void write_names(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  (void)call;
  (void)st;
  // Only a WRITE of a coefficient to a header file, outside update mode and with no long name
  // given, gets a default. The choices are tried in order: the mapping text, the name from an
  // earlier READ, the label, and a name built from the coefficient and its arguments.
  if (!(s.UPDMOD == 0 && s.FLFORM == 'h' && s.CSNO >= 1 && s.LNBLANK)) return;
  if (s.MAPWR) {
    s.LONGNM = mapping_long_name(run, s);
    return;
  }
  if (s.NARGS >= 8) return tr.internal("E - MMIND problem");
  if (long_name_of_read(run, s, s.LONGNM)) return;
  const RVINC1& m1 = run.get<RVINC1>();
  const FixedStr<80>& label = m1.CSLB(s.CSNO);
  // The label alone serves only for a simple write. Other parts get the argument tuple in the name
  // as well, so that the name shows which part was written.
  if (s.ACTP == 's' && !label.is_blank()) {
    s.LONGNM = label.text().sub(1, 70);
    return;
  }
  std::string ln = trim_s(s.CSNAME);
  if (s.NARGS >= 1) {
    FixedStr<70> tuple;
    int len = 0;
    element_tuple(run, s, tuple, len, st);
    if (st.error()) return;
    // The length is held to the 70 characters tuple has, so the copy cannot run past its end.
    ln += std::string(tuple.c, static_cast<size_t>(std::clamp(len, 0, 70)));
  }
  if (!label.is_blank()) ln += " " + std::string(label.c, 80);
  s.LONGNM = ln;
}

void write_open(Run& run, StatementCall& call, Stmt& s, Status& st) {
  // Consecutive WRITEs to one file find it already on the write unit and go on behind each other.
  // Text files without a unit of their own and the terminal, whose file number is -1, need no
  // opening here.
  if (!(s.FLNO >= 1 && (s.FLFORM == 'h' || s.TXUNIT != 0) && s.FLNO != files(run).LFNOWR)) return;
  const RVINC5& m5 = run.get<RVINC5>();
  const int rls = s.FLNO <= m5.FLRLS.size() ? m5.FLRLS(s.FLNO) : 0;
  if (s.FLFORM == 't' && rls >= 1)
    reopen_file(run, call, 'w', s.FLFORM, s.FLNO, files(run).WRFSNO, rls, st);
  else
    reopen_file(run, call, 'w', s.FLFORM, s.FLNO, s.WRCOL, 0, st);
}

void write_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  // The comments must go out before the values they introduce; GAMS files do not get them.
  if (s.WRITE && s.FLFORM == 't' && s.FLKIND != 'g' && s.CSNO >= 1) {
    text_comments(run, call, s, st);
    if (st.error()) return;
  }
  const RVINC5& m5 = run.get<RVINC5>();
  s.TXRECL = s.WRITE && s.FLNO >= 1 && s.FLNO <= m5.FLRLS.size() ? m5.FLRLS(s.FLNO) : 0;
  if (s.WRITE && s.FLNO == -1 && s.UPDMOD == 0) s.TXOO = call.TRMOO;
  if (s.WRITE && s.UPDMOD != 0) {
    RVINC1& m1 = run.mod<RVINC1>();
    if (s.READNO < 1 || s.READNO > m1.MMNRD) return tr.internal("E-READNO out of range");
    // An update-mode WRITE takes its layout and separator from the READ that brought the values
    // in, so the updated text is ordered like the data it replaces: 's' gives "sso" with commas,
    // 'c' and 'r' give columns or rows with blanks.
    const char o = m1.RDTXOR(s.READNO);
    if (o == 'c') {
      s.TXOO = "col";
      s.SEPAR = ' ';
    } else if (o == 'r') {
      s.TXOO = "row";
      s.SEPAR = ' ';
    } else if (o == 's') {
      s.TXOO = "sso";
      s.SEPAR = ',';
    } else {
      return tr.internal("E-Unexpected RDTXOR");
    }
    // The updated array keeps the long name of the READ, or failing that the first 70 characters
    // of the coefficient's label.
    if (s.FLFORM == 'h' && s.PREPAS != 'f') {
      s.LONGNM = m1.RDLNM(s.READNO);
      if (s.LONGNM.is_blank() && s.CSNO >= 1) s.LONGNM = m1.CSLB(s.CSNO).text().sub(1, 70);
    }
    // With PREPAS 'n' and no UPDOPT, the values are not written when both the pass and SUBNO have
    // reached their last number.
    if (s.PREPAS == 'n' && !call.UPDOPT && call.PASSNO == call.LASTPS && call.SUBNO == call.NSUBS)
      return;
  }
  // Any type other than 'r' is handled as integer.
  if (s.CSTP == 'r') return real_road(run, call, s, tr, st);
  int_road(run, call, s, tr, st);
}

void set_element_road(Run& run, StatementCall& call, Stmt& s, Trace& tr, Status& st) {
  const RVINC5& m5 = run.get<RVINC5>();
  if (s.CSTP == 'S') {
    if (!(s.WRITE && s.FLKIND == 'h' && s.CSNO < 0)) return tr.internal("E-Problem when CSTP=S");
    // The negative number only marked the statement as one about sets; it is cleared before
    // all_sets receives it.
    s.CSNO = 0;
    return all_sets(run, call, s, st);
  }
  if (!(s.WRITE && s.CSNO < 0)) return tr.internal("E-Unexpected when CSTP=s");
  // A set is carried as a negative CSNO: -4 means set 4. It is checked against NUMST before it
  // indexes the set tables.
  const int set = -s.CSNO;
  if (set > m5.NUMST) {
    Status ms;
    KVTO2(run, "\\n \\%\\% Statement record: %t is %i, ", "outside the range the model allows.",
          "a set number", " ", set, 0, ms);
    return tr.internal("E-Bad statement record");
  }
  const Text name12 = s.CSNAME.text().sub(1, 12);
  if (s.FLFORM == 't' && s.FLKIND != 'g') {
    KVTOG(run, 'u', s.TXUNIT, "\\n! Elements of the set '%t'", "\\n! -------------------------\\n",
          "\\x", name12, " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
  }
  // The default joins the set's name and its label, and is used only when the statement gives no
  // long name of its own.
  if (s.FLFORM == 'h' && s.LNBLANK)
    s.LONGNM = "Set " + trim_s(name12) + " " + std::string(m5.STLB(set).c, 80);
  set_elements(run, call, s, s.FLKIND == 'h' ? files(run).WRUN : s.TXUNIT, st);
}

}  // namespace kv::scrs
