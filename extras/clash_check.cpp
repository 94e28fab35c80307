// Clashes of a new WRITE or TRANSFER destination with the writes,
// transfers and reads before it.
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/statement_parts.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// Sets clash to 1 after reporting an earlier statement that already puts the same data on the
// file; the status does not tell of a clash. A transfer onto an updated file is held with a
// negative TRFLN2: for file 3, kind 'w' looks for 3 and kind 'u' for -3.
void QBSWTR(Run& run, int file, Text header, char kind, int pos, int& clash, Status& st) {
  Trace tr(run, "QBSWTR", st);
  const RVINC5& t = run.get<RVINC5>();
  const RVINC1& c = run.get<RVINC1>();
  clash = 0;
  if (file > 0 && trimmed(header).empty()) return tr.internal("E-Unexpected WRFLNO/WRHEAD");
  if (kind != 'w' && kind != 'u') return tr.internal("E-Unexpected WRFLTP");
  // The logical name of a file, for the messages.
  auto fname = [&](int f) -> Text {
    return f >= 1 && f <= t.MMNFL ? t.FLLNAM(f).text() : Text(" ", 1);
  };
  const Text h = trimmed(header);
  auto report = [&](Text f1, Text f2, Text f3, Text t1, Text t2, Text t3) {
    semantic_error(run, pos, st, f1, f2, f3, t1, t2, t3);
    clash = 1;
  };
  // Taken from the header as given, since the trimmed h has lost the leading blank of the two
  // marks. They stand for all unread and all unwritten data of a file.
  const FixedStr<4> hd(header);
  const bool unread = hd == " % r", unwritten = hd == " % w";
  if (unread || unwritten) {
    if (kind == 'w') {
      // The new transfer is not yet counted in NUMTR, but its source file must already stand in
      // the next entry, which is read here. A full table gives 0.
      const int src = t.NUMTR + 1 <= t.MMNTR ? t.TRFLN1(t.NUMTR + 1) : 0;
      for (int i = 1; i <= t.NUMTR; ++i) {
        if (!(t.TRHD(i) == " % r" || t.TRHD(i) == " % w") || t.TRFLN1(i) != src ||
            t.TRFLN2(i) != file)
          continue;
        // Between the same two files the same mark twice is a plain repeat, while one of each
        // would put headers on the new file twice.
        if (t.TRHD(i) == hd) {
          report(" A previous TRANSFER statement already does this.", "\\x", "\\x", " ", " ", " ");
        } else {
          const char* f1 = unread
                               ? " This transfers all unread from file \"%t\" to file \"%t\"."
                               : " This transfers all unwritten from file \"%t\" to file \"%t\".";
          const char* f2 = unread ? "\\n A previous TRANSFER statement transfers all unwritten"
                                  : "\\n A previous TRANSFER statement transfers all unread";
          report(f1, f2, "\\n  between the same files. \\n Together these will %s.", fname(src),
                 fname(file), "produce duplicate headers on the new file");
        }
        break;
      }
    } else if (unread) {
      for (int i = 1; i <= t.NUMTR; ++i) {
        // On an updated file the transfer to look for goes from the file to itself: for file 3,
        // TRFLN1 is 3 and TRFLN2 is -3.
        if (t.TRHD(i) == hd && t.TRFLN1(i) == file && t.TRFLN2(i) == -file) {
          report(" A previous TRANSFER statement already does this.", "\\x", "\\x", " ", " ", " ");
          break;
        }
      }
    }
    return;
  }
  if (kind == 'u') {
    for (int i = 1; i <= c.NUMRD; ++i) {
      // Entries with file 0 are passed over, also when file itself is 0.
      if (c.RDFLN(i) > 0 && c.RDFLN(i) == file && eq_fixed_nocase(c.RDHD(i), header)) {
        report(" A previous READ statement means is a write to the",
               "\\n  same header \"%s\" on updated file '%t'.", "\\x", h, fname(file), " ");
        break;
      }
    }
    // A clash with a READ does not end the search: transfers are still looked through, so one call
    // can give two reports.
    if (st.error()) return;
    for (int i = 1; i <= t.NUMTR; ++i) {
      if (t.TRFLN2(i) < 0 && t.TRFLN2(i) == -file && eq_fixed_nocase(t.TRHD(i), header)) {
        report(" A previous TRANSFER statement writes to the",
               "\\n  same header \"%s\" on updated file '%t'.", "\\x", h, fname(file), " ");
        break;
      }
    }
    return;
  }
  for (int i = 1; i <= t.NUMWR; ++i) {
    if (t.WRFLN(i) > 0 && t.WRFLN(i) == file && eq_fixed_nocase(t.WRHD(i), header)) {
      report(" A previous WRITE statement writes to the",
             "\\n  same header \"%s\" on this file '%t'.", "\\x", h, fname(file), " ");
      break;
    }
  }
  if (st.error()) return;
  for (int i = 1; i <= t.NUMTR; ++i) {
    if (t.TRFLN2(i) > 0 && t.TRFLN2(i) == file && eq_fixed_nocase(t.TRHD(i), header)) {
      report(" A previous TRANSFER statement writes to the",
             "\\n  same header \"%s\" on this file '%t'.", "\\x", h, fname(file), " ");
      break;
    }
  }
}

}  // namespace kv
