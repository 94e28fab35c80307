// Creation information of the files the library writes (which program, with
// which release, when), the program and release version integers XXPR,
// dated remarks and the model's name, version and identifier MODL.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "startup/date_time.hpp"
#include "startup/start_up.hpp"

namespace kv {
namespace {

// The library's release text and the run's release integer.
void release_text(Run& run, FixedStr<70>& rel) {
  // A failure of RELINF stays in this local status, so the caller carries on with whatever text
  // rel then holds.
  Status st;
  RELINF(run, rel, st);
}

// "at hh:mm:ss on dd-MMM-yyyy".
void date_time(Run& run, FixedStr<70>& t) {
  // The status is dropped here too: a date that cannot be had does not stop the creation lines
  // from being written.
  Status st;
  FixedStr<40> d;
  KVTDC(run, d, st);
  t = d;
}

int program_version(Run& run) {
  // 1 is the version reported when KVPVI leaves v untouched.
  int v = 1;
  KVPVI(run, v);
  return v;
}

// Other stands for a text that matches none of the four names, letter case aside. WRCREF and
// RCREPW both refuse it before they touch the unit.
enum class FType { Header, Formatted, Unformatted, Print, Other };
FType ftype_of(Text t) {
  if (ha::eq_nocase(t, "header")) return FType::Header;
  if (ha::eq_nocase(t, "formatted")) return FType::Formatted;
  if (ha::eq_nocase(t, "unformatted")) return FType::Unformatted;
  if (ha::eq_nocase(t, "print")) return FType::Print;
  return FType::Other;
}

}  // namespace

// Writes the program line, release text and date in the layout that ftype selects; RCREPW reads
// the header, formatted and unformatted layouts back, so both must change together. The print form
// goes out as a message instead of to a file layout.
void WRCREF(Run& run, int unit, Text progline, Text ftype, Status& st) {
  Trace tr(run, "WRCREF", st);
  const FType ft = ftype_of(ftype);
  if (ft == FType::Other) return tr.fail("E-UNEXPECTED FILE TYPE");
  // The slots are fixed for writer and reader alike: s[0] is the program line, s[1] the release
  // text, s[2] the date.
  FixedStr<70> s[3];
  s[0] = progline;
  release_text(run, s[1]);
  date_time(run, s[2]);
  switch (ft) {
    case FType::Header:
      PUTCV(run, unit, "XXCR", CStrs(s), 2, 1, 2, 70, "CREATION INFORMATION", st);
      // The date has a header of its own, XXCD, and is skipped when XXCR failed so that the first
      // error stands.
      if (!st.error())
        PUTCV(run, unit, "XXCD", CStrs(s + 2), 1, 1, 1, 70, "CREATION INFORMATION", st);
      return;
    case FType::Formatted:
      // A failed write of these lines is not reported (as for "CREI").
      fl_write_line(run, unit, "CREI");
      // This form holds two lines after CREI and no date; RCREPW reads exactly two back.
      fl_write_line(run, unit, s[0].text().sv());
      fl_write_line(run, unit, s[1].text().sv());
      return;
    case FType::Unformatted: {
      PayloadOut o;
      o.text("CREI", 4);
      ha::write_record(run, unit, o, true);
      o.clear();
      // Four leading blanks mark a record that is not a header. With three texts the record has 4
      // + 3 * 70 = 214 bytes, the length from which RCREPW takes a date.
      o.blanks(4);
      for (auto& x : s) o.text(x, 70);
      ha::write_record(run, unit, o, true);
      return;
    }
    default: {
      KVTOG(run, 'u', unit, "\\n ! This file was created %t by the program",
            "\\n !  %t\\n ! which accesses some of the routines in",
            " the KELVARO software release\\n !  %t\\n", s[2], s[0], s[1], 0, 0, 0.0f, 0.0f, st);
    }
  }
}

// Looks for creation information at the start of the file and, if report is set, prints it on
// repunit. Without report the call still moves the file: a header file is left rewound, the other
// forms stand behind the creation records if there are any, or at the start if the first record is
// something else.
void RCREPW(Run& run, int unit, Text ftype, bool report, int repunit, Status& st) {
  Trace tr(run, "RCREPW", st);
  FType ft = ftype_of(ftype);
  if (ft == FType::Print) return tr.internal("E-Print file creation read error");
  if (ft == FType::Other) return tr.fail("E-UNEXPECTED FILE TYPE");
  FixedStr<70> s[3];
  bool present = false;
  int ios = 0;
  // The messages use their own status, so a failure to print cannot hide the read error that tr
  // records at the end.
  auto read_error = [&](int e) {
    Status ms;
    KVTO(run, "\\n **ERROR reading Creation Information from this file.", ms);
    KVTO1(run, "    (FILE TYPE IS '%t'.)", ftype, 0, ms);
    KVTO1(run, " (IOSTAT value is %i.)", " ", e, ms);
    KVTO1(run, "    %t", Text(ha::read_reason(e)), 0, ms);
    ha::place_read(run, unit);
    tr.fail("E--ERROR READING CREATION INFORMATION");
  };
  // The second pass serves an "unformatted" file that turns out to begin with XXCR: it is rewound
  // and read again as a header file. That branch always leaves the loop, so two passes are enough.
  for (int again = 0; again < 2; ++again) {
    ha::rewind(run, unit, st);
    if (st.error()) return;
    present = false;
    if (ft == FType::Header) {
      if (!report) return;
      FixedStr<2> type;
      int s1 = 0, s2 = 0;
      FixedStr<70> ln;
      bool found = false;
      // Searching before reading makes a missing XXCR a normal outcome, reported as no creation
      // information, rather than an error of GETCVC.
      FNDARR(run, unit, "XXCR", type, s1, s2, ln, found, st);
      if (st.error()) return;
      if (found) {
        GETCVC(run, unit, "XXCR", Strs(s), 3, 1, 2, 70, ln, st);
        if (st.error()) return;
        FNDARR(run, unit, "XXCD", type, s1, s2, ln, found, st);
        if (st.error()) return;
        // XXCD may be missing: s[2] then keeps its initial value and the rest is still reported.
        if (found) {
          GETCVC(run, unit, "XXCD", Strs(s + 2), 1, 1, 1, 70, ln, st);
          if (st.error()) return;
        }
        present = true;
      }
      break;
    }
    if (ft == FType::Unformatted) {
      unsigned char b[4];
      ios = ha::read_prefix(run, unit, b, 4);
      // A first record that cannot be read, as in an empty file, counts as no creation information
      // and raises no error.
      if (ios != 0) break;
      const Text h(reinterpret_cast<char*>(b), 4);
      if (h.sv() == "XXCR") {
        ft = FType::Header;
        continue;
      }
      if (h.sv() != "CREI") {
        // The record belongs to the file's own data, so the file goes back to its start for the
        // next reader.
        ha::rewind(run, unit, st);
        if (st.error()) return;
        break;
      }
      std::vector<unsigned char> rec;
      ios = ha::read_record(run, unit, rec);
      // From here on CREI has been seen, so a failure is an error. 144 bytes hold the blanks and
      // two texts; the date is optional. A record of 180 bytes, for example, gives program and
      // release but no date.
      if (ios != 0 || rec.size() < 4 + 140)
        return read_error(ios != 0 ? ios : ha::short_record_ios());
      PayloadIn in(rec);
      FixedStr<4> lead;
      in.text(lead, 4);
      in.text(s[0], 70);
      in.text(s[1], 70);
      if (rec.size() >= 214) in.text(s[2], 70);
      if (!(lead == "    ")) return (void)ha::no_blanks(run, unit, "E 3 210", tr);
      present = true;
      break;
    }
    // Formatted.
    std::string line;
    ios = fl_read_line(run, unit, line);
    if (ios != 0) break;
    if (line.substr(0, 4) != "CREI") {
      ha::rewind(run, unit, st);
      if (st.error()) return;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      ios = fl_read_line(run, unit, line);
      if (ios != 0) return read_error(ios);
      s[i] = line;
    }
    present = true;
    break;
  }
  if (!report) return;
  if (!present) {
    KVTOG(run, 'u', repunit, "\\n !  (There is no CREATION information on this file.)\\n", "\\x",
          "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
  } else {
    KVTOG(run, 'u', repunit, "\\n !  This file was created %t by the program\\n !    %t",
          "\\n !  which accesses some of the routines in the ",
          "KELVARO software release\\n !    %t\\n", s[2], s[0], s[1], 0, 0, 0.0f, 0.0f, st);
  }
}

void KVWPRI(Run& run, int unit, Status& st) {
  Trace tr(run, "KVWPRI", st);
  FixedStr<70> rel;
  release_text(run, rel);
  // The order is part of the file format: program version first, release integer second.
  int32_t v[2] = {program_version(run), run.get<KVRCONM>().KVIRCON[14]};
  PUTIV(run, unit, "XXPR", v, 2, 1, 2, 1, "Program and KELVARO Release version integers", st);
}

void WRTMDT(Run& run, int unit, Text form, Text remark, Text header, Text longname, Status& st) {
  Trace tr(run, "WRTMDT", st);
  // The length must be exact because both forms store the remark as one 40-character item, and
  // RDTMDT insists on the same length.
  if (remark.len != 40) return tr.internal("E-Unexpected TMDATE length");
  if (form.sv() == "unformatted") {
    FixedStr<40> r(remark);
    PUTCV(run, unit, header, CStrs(&r), 1, 1, 1, 40, longname, st);
  } else if (form.sv() == "formatted") {
    int ios = fl_write_line(run, unit, header.sv());
    // The remark is written only after its header line succeeded, so ios keeps the first failure
    // and one report covers both writes.
    if (ios == 0) ios = fl_write_line(run, unit, remark.sv());
    if (ios != 0) {
      KVWERR(run, unit, ios, st);
      tr.fail();
    }
  } else {
    tr.internal("E-Unexpected FILTYP");
  }
}

// A header that is not on the file is no error: found stays false and the placeholders set below
// remain. The formatted form has no long name, so longname stays "?" there even when the remark is
// found.
void RDTMDT(Run& run, int unit, Text form, Text header, bool& found, char* remark, int remarklen,
            FixedStr<70>& longname, Status& st) {
  Trace tr(run, "RDTMDT", st);
  found = false;
  if (remarklen != 40) return tr.internal("E-Unexpected TMDATE length");
  // This comes after the length check because it fills 40 characters of the caller's buffer.
  assign_fixed(remark, 40, "??");
  longname = "?";
  if (form.sv() == "unformatted") {
    // At least one character is reserved so that data() points to storage even for an empty
    // header.
    std::vector<char> buf(static_cast<size_t>(std::max(header.len, 1)));
    PSFILS(run, unit, header, buf.data(), header.len, found, st);
    if (st.error()) return;
    if (!found) return;
    GETCVC(run, unit, header, Strs(remark, 40), 1, 1, 1, 40, longname, st);
  } else if (form.sv() == "formatted") {
    if (header.len >= 80) return tr.internal("E-TEMPLN too short");
    ha::rewind(run, unit, st);
    if (st.error()) return;
    std::string line;
    for (;;) {
      const int ios = fl_read_line(run, unit, line);
      // The end of the file during the search just means that the header is absent. Behind a
      // matching header, below, it is an error, since the remark is due there.
      if (ios == -1) return;
      if (ios != 0) {
        KVRERR(run, unit, ios, st);
        return tr.fail();
      }
      // Lines are compared by their first 80 characters at most; the check above keeps the header
      // shorter than that.
      if (line.size() > 80) line.resize(80);
      if (eq_fixed(line, header)) break;
    }
    const int ios = fl_read_line(run, unit, line);
    if (ios != 0) {
      if (ios == -1)
        KVEOFE(run, unit, st);
      else
        KVRERR(run, unit, ios, st);
      return tr.fail();
    }
    assign_fixed(remark, 40, line);
    found = true;
  } else {
    tr.internal("E-Unexpected FILTYP");
  }
}

void WMODEL(Run& run, int unit, Text wtype, Text model, int version, Text ident, Status& st) {
  Trace tr(run, "WMODEL", st);
  if (wtype.sv() == "ha") {
    FixedStr<60> s[3];
    s[0] = model;
    int len = 0;
    // The "ha" array holds texts alone, so the version is stored as text; RMODEL turns it back
    // with KVCTAI.
    KVPITC(run, version, s[1], len, st);
    if (st.error()) return;
    s[2] = ident;
    PUTCV(run, unit, "MODL", CStrs(s), 3, 1, 3, 60,
          "Model name, version number and model identifier", st);
  } else if (wtype.sv() == "4b") {
    PayloadOut o;
    o.text("MODL", 4);
    int ios = ha::write_record(run, unit, o, true);
    if (ios == 0) {
      o.clear();
      o.blanks(4);
      // Model and identifier go out at their full lengths, which are not recorded. RMODEL must be
      // called with the same lengths: with 12 and 12 the record is 4 + 12 + 4 + 12 = 32 bytes.
      o.text(model, model.len);
      o.int4(version);
      o.text(ident, ident.len);
      ios = ha::write_record(run, unit, o, true);
    }
    if (ios != 0) {
      KVWERR(run, unit, ios, st);
      tr.fail();
    }
  }
}

void RMODEL(Run& run, int unit, bool wtknown, FixedStr<2>& wtype, char* model, int modellen,
            int& version, char* ident, int identlen, Status& st) {
  Trace tr(run, "RMODEL", st);
  // A caller that does not know the write type gets it back in wtype, as read from the file.
  if (!wtknown) {
    KVFLWT(run, "rd", unit, wtype, st);
    if (st.error()) return;
  }
  if (wtype == "4b") {
    char buf[4];
    POSFIL(run, unit, "MODL", buf, 4, st);
    if (st.error()) return;
    std::vector<unsigned char> rec;
    int ios = ha::read_record(run, unit, rec);
    PayloadIn in(rec);
    in.take(4);
    in.text(model, modellen, modellen);
    version = in.int4();
    in.text(ident, identlen, identlen);
    // The fields were taken before this check, so the outputs mean nothing after an error. A read
    // failure keeps its own code; a record that was read but ran out of bytes is reported as
    // short.
    if (ios == 0 && !in.ok()) ios = ha::short_record_ios();
    if (ios != 0) ha::read_report(run, unit, ios, 'k', tr, st);
  } else if (wtype == "ha") {
    FixedStr<60> s[3];
    FixedStr<70> ln;
    GETCVC(run, unit, "MODL", Strs(s), 3, 1, 3, 60, ln, st);
    if (st.error()) return;
    assign_fixed(model, modellen, s[0]);
    assign_fixed(ident, identlen, s[2]);
    int ok = 0;
    KVCTAI(run, s[1], ok, version, st);
    if (st.error()) return;
    if (!ok) tr.internal("E-Problem getting model version number");
  }
}

}  // namespace kv
