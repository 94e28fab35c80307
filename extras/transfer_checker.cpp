// The TRANSFER statement checker:
//   xtransfer "hd" | UNREAD | UNWRITTEN FROM FILE a TO FILE b | TO UPDATED FILE ;
#include "extras/checker_reports.hpp"
#include "extras/checker_state.hpp"
#include "extras/lookups.hpp"
#include "extras/statement_checkers.hpp"
#include "extras/statement_parts.hpp"
#include "extras/statement_reader.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Checks one TRANSFER statement, reading one token per turn and moving through the states below.
// QBSTR fills row NUMTR + 1 of the transfer tables as it reads, but counts that row only after the
// closing ";" and the last error tests, so a refused statement does not change NUMTR. A semantic
// error does not by itself end the reading; the loop goes on unless the status is set, and NOERR
// decides at the end.
enum class TrState {
  Header = 1,
  From = 2,
  FromFile = 3,
  Source = 4,
  To = 5,
  FileOrUpdated = 6,
  Destination = 7,
  UpdatedFile = 11,
  End = 20,
};

// The word a state requires, for its refusal message.
const char* word_of(TrState s) {
  switch (s) {
    case TrState::From:
      return "FROM";
    case TrState::To:
      return "TO";
    case TrState::FromFile:
    case TrState::UpdatedFile:
      return "FILE";
    // Null stands for a state that takes a name, a choice or the end mark. The expect step has a
    // case of its own for each of these, so the null never reaches its message.
    default:
      return nullptr;
  }
}

}  // namespace

void QBSTR(Run& run, int NUMFL, TransferResult& res, Status& st) {
  Trace tr(run, "QBSTR ", st);
  RVINC5& t = run.mod<RVINC5>();
  res = TransferResult();
  const int k = t.NUMTR + 1;
  INCPAR(run, k, t.MMNTR, "MMNTR", st);
  if (st.error()) return;
  // An earlier statement that was refused may have left values in this row, as NUMTR did not count
  // it.
  t.TRHD(k) = " ";
  t.TRFLN1(k) = 0;
  t.TRFLN2(k) = 0;
  TrState state = TrState::Header;
  bool updated = false;
  Token tk;

  auto expect = [&] {
    switch (state) {
      case TrState::Header:
        return xmsg(run, st, " Expecting header or \"UNREAD\" or \"UNWRITTEN\".");
      case TrState::Source:
        return xmsg(run, st, " Expecting logical name of file original data is on.");
      case TrState::Destination:
        return xmsg(run, st, " Expecting logical name of file data is to be %s.", "\\x", "\\x",
                    "transferred to");
      case TrState::End:
        return xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", ";");
      case TrState::FileOrUpdated:
        return xmsg(run, st, " Expecting 'FILE' or 'UPDATED'.");
      default:
        return xmsg(run, st, " Expecting '%s'.", "\\x", "\\x", word_of(state));
    }
  };
  // For a token that was read but does not fit: the line and position are handed over first, and
  // the expectation follows only if that succeeded.
  auto refuse = [&] {
    QBSSE2(run, run.get<QBSRDP>().RDLINE, tk.pos, st);
    if (!st.error()) expect();
  };
  // The logical file named by the token, with its form and origin checks.
  auto file = [&](int& number, const char* type, const char* Type) {
    int found = 0, p = 0;
    find_name(run, tk.t(), t.FLLNAM, NUMFL, found, p, st);
    if (st.error()) return;
    if (!found) return semantic_error(run, tk.pos, st, " Unknown logical file.");
    // The number is stored before the form and origin checks, so it stays set when one of them
    // complains. For an unknown name the field keeps the 0 set at the start.
    number = p;
    if (t.FLFM(p) != 'h') {
      semantic_error(run, tk.pos, st, " Transfer statements only apply to Header Array files.",
                     "\\n  Logical file \"%t\" is not a Header Array file.", "\\x", t.FLLNAM(p));
      if (st.error()) return;
    }
    if (t.FLTYP(p) != type)
      semantic_error(run, tk.pos, st, " %s file required here.", "\\x", "\\x", Type);
  };

  for (;;) {
    QBSNT2(run, 1, tk, st);
    if (st.error()) return;
    if (tk.kind == 'f') {
      res.eof = 1;
      return refuse();
    }
    if (tk.kind == 'e') return expect();
    int err = 0;
    switch (state) {
      case TrState::Header:
        if (tk.is_word("UNREAD")) {
          // This text takes the place of a header name in the table. The one for UNWRITTEN is
          // compared again when UPDATED is met.
          t.TRHD(k) = " % r";
        } else if (tk.is_word("UNWRITTEN")) {
          t.TRHD(k) = " % w";
        } else if (tk.kind == 'q') {
          // The length is tested first, so a blank text of five characters gets the length message
          // only.
          if (tk.len > 4) {
            semantic_error(run, tk.pos, st, " Headers are limited to 4 characters.");
          } else if (trimmed(tk.t()).empty()) {
            semantic_error(run, tk.pos, st, " Headers must contain an nonblank character.");
          }
          if (st.error()) return;
          t.TRHD(k) = tk.t();
        } else {
          return refuse();
        }
        state = TrState::From;
        break;
      case TrState::From:
      case TrState::FromFile:
      case TrState::To:
      case TrState::UpdatedFile:
        QBSXW(run, tk, word_of(state), err, st);
        if (st.error() || err) return;
        // The four fixed words share one step. FROM leads to FILE and then the source name, TO
        // leads to the choice of FILE or UPDATED, and the FILE after UPDATED leads straight to the
        // end.
        state = state == TrState::From       ? TrState::FromFile
                : state == TrState::FromFile ? TrState::Source
                : state == TrState::To       ? TrState::FileOrUpdated
                                             : TrState::End;
        break;
      case TrState::Source:
        if (tk.kind != 'n') return refuse();
        file(t.TRFLN1(k), "old", "Old");
        if (st.error()) return;
        state = TrState::To;
        break;
      case TrState::FileOrUpdated:
        if (tk.is_word("FILE")) {
          state = TrState::Destination;
        } else if (tk.is_word("UPDATED")) {
          updated = true;
          // The negated source number marks a transfer to the updated file: source 3 gives -3,
          // while a named destination is positive.
          t.TRFLN2(k) = -t.TRFLN1(k);
          if (t.TRHD(k) == " % w") {
            semantic_error(run, tk.pos, st,
                           " \"Transfer Unwritten from File xx to Updated File\" %s.",
                           "\\n  Use \"Transfer Unread (etc)\" instead.", "\\x", "is not allowed");
            if (st.error()) return;
          }
          state = TrState::UpdatedFile;
        } else {
          return refuse();
        }
        break;
      case TrState::Destination:
        if (tk.kind != 'n') return refuse();
        file(t.TRFLN2(k), "new", "New");
        if (st.error()) return;
        state = TrState::End;
        break;
      case TrState::End: {
        if (!tk.op(";")) return refuse();
        QBSFLG& f = run.mod<QBSFLG>();
        // Errors found along the way end the statement here, before its header is entered for a
        // file. NOERR is tested again below because the QBSWTR calls come in between.
        if (f.NOERR == 0) return;
        int clash = 0;
        if (updated) {
          QBSWTR(run, t.TRFLN1(k), t.TRHD(k), 'u', tk.pos, clash, st);
        } else {
          QBSWTR(run, t.TRFLN2(k), t.TRHD(k), 'w', tk.pos, clash, st);
        }
        if (st.error()) return;
        if (f.NOERR == 0) return;
        // From here on the row counts as a transfer; the next statement takes the row after it.
        t.NUMTR = k;
        res.newtr = k;
        return;
      }
    }
  }
}

}  // namespace kv
