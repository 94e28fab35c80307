// The "how much data" statement of text data files: writing it with its
// layout comments, and finding, parsing and checking it on a read.
#include "output/how_much_data.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "startup/input_lines.hpp"

namespace kv {

namespace {

// One message with one text item to a unit (0: the terminal).
void put(Run& run, int unit, Text fmt, Text text, Status& st) {
  KVTOG(run, 'u', unit, fmt, "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

// An empty word or one with a sign is refused, so "-3" or "+3" does not count as a size when
// TXHMDF sorts its words.
bool all_digits(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string lower(std::string w) {
  for (char& c : w) c = lower_ascii(c);
  return w;
}

// The text is cut to the length KVCXSZ reports in used, not ended by a null. On an error the
// result is empty, so callers test st before they use it.
std::string sizes_text(Run& run, int n, const int* sizes, Status& st) {
  char t[200];
  int used = 0;
  KVCXSZ(run, n, sizes, t, 200, used, st);
  return st.error() ? std::string() : std::string(t, static_cast<size_t>(used));
}

// Whatever is neither 'r' nor 'i' comes out as "character"; KVCDT refuses unknown codes before it
// calls this.
const char* type_name(char t) { return t == 'r' ? "real" : (t == 'i' ? "integer" : "character"); }

// The help shown after a faulty statement, ending with the reason.
void show_help(Run& run, char rqdtp, const std::string& reason, Status& st) {
  // The required type picks the formats shown: 'c' gets the string format alone, 'r' and 'i' the
  // numeric one alone. Another code, as when the caller left the type open and none was found yet,
  // gets both.
  if (rqdtp != 'c') {
    KVTO2(run, " For real or integer data, the expected format is",
          "\\n   <sizes>  <type>  <order>  <header>  <longname> ; \\n %s",
          " where <sizes> is a list of 1 to 7 positive integers,", " ", 0, 0, st);
    if (st.error()) return;
    KVTO2(run, "        <type> is either 'real' or 'integer', and",
          "\\n        <order> is either 'row_order', %s", "'col_order' or 'spreadsheet'.", " ", 0,
          0, st);
    if (st.error()) return;
  }
  if (rqdtp != 'r' && rqdtp != 'i') {
    KVTO2(run, " For character string data, the expected format is",
          "\\n   <n1>  strings length <n2>  <header> <longname> ; \\n %s %s",
          "      where <n1> and <n2> are positive integers specifying", "respectively", 0, 0, st);
    if (st.error()) return;
    KVTO(run, "     the number of strings and the length of each string.", st);
    if (st.error()) return;
  }
  KVTO2(run, "  <header> and <longname> are optional.",
        "\\n They take the form HEADER \"....\" and %s.", "LONGNAME \".....\" respectively", " ", 0,
        0, st);
  if (st.error()) return;
  KVTO(run, " In all cases a semicolon ';' is required at the end.", st);
  if (st.error()) return;
  KVTO(run, " Detailed syntax and examples are in KVD-4, Chapter 6.", st);
  if (st.error()) return;
  // The reason completes this sentence, so the texts set in TXHMDF are written as sentence endings
  // without a full stop, such as "found more than 7 sizes".
  KVTO2(run, "\\n  When reading \"amount of data\" information from a ", "text file,\\n  %t.",
        reason, " ", 0, 0, st);
}

}  // namespace

// A mismatch is reported through tpok = 0 and a message, not through the status, so callers have
// to look at both. An invalid type code raises an internal error and leaves tpok as it was.
void KVCDT(Run& run, char extp, char newtp, int& tpok, Status& st) {
  Trace tr(run, "KVCDT ", st);
  auto valid = [](char t) { return t == 'r' || t == 'i' || t == 'c'; };
  if (!valid(extp)) return tr.internal("E-Unexpected EXTP");
  if (newtp == extp) {
    tpok = 1;
    return;
  }
  if (!valid(newtp)) return tr.internal("E-Unexpected NEWTP");
  KVTO2(run, " \\nExpected %t data but found %t data on the file.", "\\x", type_name(extp),
        type_name(newtp), 0, 0, st);
  tpok = 0;
}

// Reads line by line and sorts each word by the flags left by the words before it. The flags live
// outside the line loop, so a statement may run over several lines. It ends in one of three ways:
// a statement in found with HMDFND 1, NOHMD still 1 when the file held no word, or the shared
// fault ending at the bottom, which sets HMDFND to 0.
void TXHMDF(Run& run, int unit, int chktp, char& rqdtp, FixedStr<3>& dftopt, HmdFound& found,
            Status& st) {
  Trace tr(run, "TXHMDF", st);
  // The terminal has no statement to parse; TXPHMD returns for a terminal read before it would
  // call this.
  if (unit == 0) return tr.internal("E-Unexpected ACTUN");
  found = HmdFound{};
  // exphdr and explng mean that a quoted string must come next. afterstr and afterlen follow
  // "strings" and "length", and aftercoef waits for a coefficient name.
  bool typegiven = false, ordergiven = false, exphdr = false, explng = false;
  bool afterstr = false, afterlen = false, aftercoef = false;
  std::string line(512, ' ');
  std::string reason;  // a fault explained with the help
  bool plain = false;  // a fault with a message of its own, already shown
  int len = 0;

  // The declared type is checked (or returned); false after a mismatch.
  auto take_type = [&](char t) -> bool {
    // With chktp nonzero rqdtp is input and stays unchanged; with zero it is output. A mismatch
    // sets plain because KVCDT has already shown its message, so the help is not added.
    if (chktp != 0) {
      int ok = 0;
      KVCDT(run, rqdtp, t, ok, st);
      if (st.error()) return false;
      if (ok == 0) {
        plain = true;
        return false;
      }
    } else {
      rqdtp = t;
    }
    return true;
  };

  // Each break out of the word loop leaves a reason, plain or an error status behind, and that is
  // what stops this loop from reading on past a fault.
  for (bool done = false; !done && reason.empty() && !plain;) {
    std::string raw;
    const int ios = fl_read_line(run, unit, raw);
    // The end of the file is a normal outcome as long as no word has been seen: no message, clean
    // status, and the caller finds NOHMD at 1. After the first word it is a fault.
    if (ios == kIosEof && found.NOHMD == 1) return;
    if (ios != 0) {
      KVTO1(run,
            ios == kIosEof ? "\\n  End of file reached unexpectedly while reading %s"
                           : "\\n  There was an error reading %s",
            "data from a text file.", 0, st);
      if (st.error()) return;
      plain = true;
      break;
    }
    line = raw;
    // Padding makes column 501 exist for short lines too, so the length test below can take its
    // part of the line. Longer lines keep their full length.
    if (line.size() < 512) line.resize(512, ' ');
    KVISEX(MutText(line), len, st);
    // Content may not reach beyond column 500 (what follows a comment and
    // blanks do not count).
    if (len > 500 && !trimmed(Text(line).sub(501, static_cast<int>(line.size()))).empty()) {
      KVTO1(run, "\\n %s", Text(line).sub(1, QBSLL(Text(line))), 0, st);
      if (!st.error())
        KVTO2(run, "\\n \\%\\% Unable to read the file since the \\n%s",
              "\\n  Please modify the file to break this line %s",
              " above line from the file has more than 500 characters.", "into shorter lines.", 0,
              0, st);
      if (st.error()) return;
      plain = true;
      break;
    }
    if (len == 0) continue;
    const Text ln(line.data(), static_cast<int>(line.size()));
    int pos = 1;
    while (!done && reason.empty() && !plain) {
      // The separators depend on the state. Normally ';' and ',' split words, so "10,5 real;"
      // gives 10 , 5 real ; in turn. Around a coefficient the brackets matter instead, and the
      // comma is no longer a separator.
      const char* seps = aftercoef ? "(;" : (found.cfgiven ? "(;)" : ";,");
      int f = 0, ws = 0, we = 0;
      KVGNW2(run, ln, pos, 1, seps, f, ws, we, st);
      if (st.error()) return;
      if (f == 0) break;
      // From the first word on, the file counts as having a statement, which turns a later end of
      // file into an error.
      found.NOHMD = 0;
      pos = we + 1;
      // The word is kept as written for names and messages; keywords are compared in lower case,
      // so REAL and Real both match.
      const std::string w = ln.sub(ws, we).str();
      const std::string lw = lower(w);
      // Commas are skipped before the pending states are looked at, so one between two sizes, or
      // between "header" and its string, does no harm.
      if (w == ",") continue;
      if (exphdr || explng) {
        if (w[0] != '"') {
          reason = "was expecting \"";
          break;
        }
        int close = 0;
        // The word may stop at a blank inside the string, so the closing quote is searched for in
        // the line itself. It must stand on the same line. With the opening quote in column 10 and
        // the closing one in 15, vl is 4, the text is columns 11 to 14 and reading goes on at 16.
        for (int k = ws + 1; k <= len; ++k) {
          if (ln.at(k) == '"') {
            close = k;
            break;
          }
        }
        if (close == 0) {
          reason = "was expecting closing \"";
          break;
        }
        const int vl = close - ws - 1;
        if (vl == 0) {
          reason = "did not expect two adjacent \"";
          break;
        }
        // The limits of 4 and 70 are the capacities of header and longname in HmdFound, so an
        // accepted string fits whole.
        if (exphdr && vl > 4) {
          reason = "found header name with more than 4 characters";
          break;
        }
        if (explng && vl > 70) {
          reason = "found a long name with more than 70 characters";
          break;
        }
        if (exphdr) {
          found.header = ln.sub(ws + 1, close - 1);
          found.hdrgiven = 1;
        } else {
          found.longname = ln.sub(ws + 1, close - 1);
          found.lngiven = 1;
        }
        exphdr = explng = false;
        pos = close + 1;
      } else if (afterstr) {
        // This state is tested before ';' and the keywords, so "20 strings ;" is reported as a
        // missing 'length' and not taken as complete.
        if (!afterlen) {
          if (lw != "length") {
            reason = "expecting 'length'";
            break;
          }
          afterlen = true;
        } else {
          if (!all_digits(w)) {
            reason = "expecting integer to indicate length of each string";
            break;
          }
          int ok = 0;
          KVCTIP(run, Text(w), ok, found.OUTSZ[1], st);
          if (st.error()) return;
          // The count is already in OUTSZ[0] and the string length goes to OUTSZ[1], so "20
          // strings length 8 ;" gives sizes 20 and 8 with NDIM 2.
          found.NDIM = 2;
          afterstr = false;
        }
      } else if (w == ";") {
        done = true;
      } else if (lw == "strings" || lw == "string") {
        if (typegiven) {
          reason = "Type already specified in character case";
          break;
        }
        if (!take_type('c')) break;
        typegiven = true;
        // Exactly one size, the number of strings, must come before the word, since the second
        // place is filled by the length that follows.
        if (found.NDIM == 0) {
          reason = "no sizes were specified";
          break;
        }
        if (found.NDIM > 1) {
          reason = "more than one size was given before the word 'strings'";
          break;
        }
        afterstr = true;
      } else if (all_digits(w)) {
        // Sizes come first in a statement. Once an order, type, header or long name is known, a
        // further integer is a fault, as the 3 in "5 real 3 ;".
        if (typegiven || ordergiven || found.hdrgiven || found.lngiven) {
          reason = "found an integer after one of order, type etc was specified";
          break;
        }
        // OUTSZ has 7 places and NDIM is the next index to fill, so this test also keeps the store
        // below inside the array.
        if (found.NDIM == 7) {
          reason = "found more than 7 sizes";
          break;
        }
        int ok = 0;
        KVCTIP(run, Text(w), ok, found.OUTSZ[found.NDIM], st);
        if (st.error()) return;
        ++found.NDIM;
      } else if (lw == "real" || lw == "integer") {
        if (typegiven) {
          reason = "type was specified twice";
          break;
        }
        if (!take_type(lw == "real" ? 'r' : 'i')) break;
        typegiven = true;
      } else if (lw == "col_order" || lw == "row_order" || lw == "spreadsheet") {
        if (ordergiven) {
          reason = "order found specified twice";
          break;
        }
        dftopt = lw == "col_order" ? "col" : (lw == "row_order" ? "row" : "sso");
        ordergiven = true;
      } else if (lw == "header") {
        exphdr = true;
      } else if (lw == "longname") {
        explng = true;
      } else if (lw == "coefficient") {
        aftercoef = true;
      } else if (aftercoef) {
        // The word after "coefficient" is its name. Setting cfgiven changes the separators for the
        // words that follow and lets a bracketed list be read.
        found.coefname = Text(w);
        found.cfgiven = 1;
        aftercoef = false;
      } else if (found.cfgiven == 0) {
        // An unknown word is a fault only while no coefficient name has been given. After that, a
        // word that matches none of the tests is passed over.
        reason = "encoutered unexpected word '" + w + "'";
        break;
      } else if (w == "(") {
        int close = 0;
        for (int k = we + 1; k <= len; ++k) {
          if (ln.at(k) == ')') {
            close = k;
            break;
          }
        }
        // The list has to close on the same line and hold at least one character; a ')' directly
        // after the '(' is refused. These faults have their own message, so plain is set instead
        // of reason.
        if (close == 0 || close == we + 1) {
          KVTO(run, close == 0 ? " Expecting closing )" : " Did not expect adjacent brackets ()",
               st);
          if (st.error()) return;
          plain = true;
          break;
        }
        // The list is shown on the terminal, cut to 100 characters, and is not stored in found.
        const std::string list = ln.sub(ws, close).str().substr(0, 100);
        KVTOG(run, 't', 0, "\\n Coefficient = %t %t.", "\\x", "\\x", found.coefname, list, " ", 0,
              0, 0.0f, 0.0f, st);
        if (st.error()) return;
        pos = close + 1;
      }
    }
    if (st.error()) return;
    if (done) {
      // A statement without a type means real. It goes through take_type as well, so "5 ;" is a
      // mismatch when integers are expected.
      if (!typegiven && !take_type('r')) break;
      // Without an order word the array is taken by rows. TXPHMD relies on this when it leaves the
      // order out for a single size.
      if (!ordergiven) dftopt = "row";
      if (found.NDIM == 0) {
        reason = "no sizes were specified";
      } else if (rqdtp == 'i' && found.NDIM > 2) {
        // By now rqdtp is the type of the statement, whether it was checked or returned, so the
        // limit of 2 sizes holds in both modes.
        reason = "more than 2 sizes were specified for integer data";
      } else if (aftercoef) {
        // A ';' directly after "coefficient" ends the statement with the name still awaited, so
        // that gap can only be seen here.
        reason = "no coefficient name was specified";
      } else {
        return;
      }
    }
  }
  if (st.error()) return;
  if (!reason.empty()) {
    show_help(run, rqdtp, reason, st);
    if (st.error()) return;
  }
  // Faults of both kinds meet here: the last line read is shown, preceded by the help if there is
  // a reason.
  KVTO1(run, "Line: %t \\n", Text(line).sub(1, QBSLL(Text(line))), 0, st);
  if (st.error()) return;
  // The outputs are marked unusable before the mode is asked for. rqdtp changes only if the caller
  // wanted it returned; a type passed in for checking stays intact.
  found.HMDFND = 0;
  dftopt = "xxx";
  if (chktp == 0) rqdtp = 'x';
  bool recovery = false;
  // In recovery mode the caller gets a clean status and must notice HMDFND 0. Otherwise the fault
  // becomes an error status.
  KVREC(run, recovery, st);
  if (st.error()) return;
  if (!recovery) return tr.fail("E-Unexpected input in non-recovery mode");
}

// Sizes are first reduced to the shape to show, then the action decides: a terminal read announces
// the shape and stops, a file read parses and checks the statement, and a write puts out the
// layout comments and the statement. Failed checks on a read give HMDOK 0 with a clean status, so
// callers test both.
void TXPHMD(Run& run, TextAct act, int unit, char rqdtp, int knowsz, int alldim,
            FixedStr<3>& dftopt, char sssep, int solns, int cmts, const int sizes[7], int altlay,
            int hdrln, Text header, Text longnm, HmdShape& out, Status& st) {
  Trace tr(run, "TXPHMD", st);
  out.HMDOK = 1;
  out.RDING = act == TextAct::Read ? 1 : 0;
  out.WRING = act == TextAct::Write ? 1 : 0;
  out.TERM = unit == 0 ? 1 : 0;
  if (rqdtp != 'r' && rqdtp != 'i' && rqdtp != 'c') return tr.internal("E-Unexpected RQDTP");
  // Only a read from a file can learn the sizes from the statement; a write or a terminal read
  // must be told them.
  if (knowsz == 0 && (out.WRING == 1 || out.TERM == 1)) return tr.internal("E-Unexpected KNOWSZ");
  if (knowsz != 0) {
    for (int j = 0; j < 7; ++j) {
      out.OUTSZ[j] = 1;
      out.DIMMAP[j] = 0;
    }
    // Sizes of 1 are dropped and DIMMAP records where the others came from. Sizes 3,1,4,1,1,1,1
    // give NDIM 2, OUTSZ 3,4 and DIMMAP 1,3. A zero is kept, so an empty array is still shown as
    // empty.
    if (alldim == 0) {
      out.NDIM = 0;
      for (int j = 0; j < 7; ++j) {
        if (sizes[j] > 1 || sizes[j] == 0) {
          out.OUTSZ[out.NDIM] = sizes[j];
          out.DIMMAP[out.NDIM] = j + 1;
          ++out.NDIM;
        }
      }
      // If all sizes are 1, a single element remains: one size, the 1 set above, with DIMMAP still
      // 0.
      if (out.NDIM == 0) out.NDIM = 1;
    } else {
      // Here just the trailing ones are cut off and inner ones stay, so 3,1,4,1,1,1,1 gives NDIM 3
      // with 3,1,4.
      out.NDIM = 1;
      for (int j = 0; j < 7; ++j) {
        out.DIMMAP[j] = j + 1;
        out.OUTSZ[j] = sizes[j];
        if (sizes[j] > 1 || sizes[j] == 0) out.NDIM = j + 1;
      }
    }
    const std::string sz = sizes_text(run, out.NDIM, out.OUTSZ, st);
    if (st.error()) return;
    if (out.WRING == 1 && cmts != 0) {
      put(run, unit, "\\n%s", " ! Showing this as an array of size " + sz, st);
      if (st.error()) return;
    }
    if (out.RDING == 1 && out.TERM == 1) {
      KVTOG(run, 't', 0, "\\n%s", "\\x", "\\x", " Expecting input of an array of size " + sz, " ",
            " ", 0, 0, 0.0f, 0.0f, st);
      return;
    }
  }

  if (out.RDING == 1) {
    // TXHMDF takes the type by reference, so it gets a copy; with chktp 1 the copy is compared and
    // not changed.
    char tp = rqdtp;
    HmdFound f;
    TXHMDF(run, unit, 1, tp, dftopt, f, st);
    if (st.error()) return;
    // This has to be asked separately, because HMDFND is still 1 when the file ended without a
    // statement.
    if (f.NOHMD == 1) {
      KVTO(run, "\\n There is no \"how much data\" information on the file.", st);
      out.HMDOK = 0;
      return;
    }
    if (f.HMDFND == 0) {
      out.HMDOK = 0;
      return;
    }
    if (knowsz != 0) {
      bool same = false, exact = false;
      KVCHMD(run, sizes, f.NDIM, f.OUTSZ, same, exact, st);
      if (st.error()) return;
      out.EXACT = exact ? 1 : 0;
      if (!same) {
        out.HMDOK = 0;
        return;
      }
    }
    // The sizes found replace the expected ones, so a caller reads by the shape on the file.
    // DIMMAP keeps what was derived from sizes, or its earlier contents when the sizes were not
    // known.
    out.NDIM = f.NDIM;
    for (int j = 0; j < 7; ++j) out.OUTSZ[j] = f.OUTSZ[j];
    return;
  }

  // Writing: the layout comments, then the statement.
  const std::string_view opt = dftopt.trim();
  const std::string npl = rqdtp == 'r' && altlay != 0 ? "4" : "5";
  std::string perline;
  if (out.NDIM > 1) {
    if (opt == "col") {
      perline = solns == 0 ? " ! (Entries are written one \"column\" at a time - maximum of " +
                                 npl + " per line.)"
                           : " ! Solutions in rows, each column is a different component (max of " +
                                 npl + "/line),";
    } else if (opt == "row") {
      perline = solns == 0 ? " ! (Entries are written one \"row\" at a time - maximum of " + npl +
                                 " per line.)"
                           : " ! Solutions in columns (max of " + npl +
                                 "/line) - each row is a different component";
    } else if (opt == "sso" && solns != 0) {
      perline = " ! Solutions in columns - each row is a different component";
    }
  }
  if (!perline.empty()) {
    put(run, unit, "\\n%t", perline, st);
    if (st.error()) return;
  }
  if ((opt == "sso" || (opt == "sse" && altlay == 0)) && out.NDIM >= 3 && solns == 0) {
    // Beyond two sizes the array is a stack of matrices, counted by the product of the third and
    // later sizes: 3,4,2,5 gives 10 matrices of size 3 by 4. The product is formed in long long
    // because it can pass the range of int.
    long long m = 1;
    for (int j = 2; j < out.NDIM; ++j) m *= out.OUTSZ[j];
    const std::string ab = sizes_text(run, 2, out.OUTSZ, st);
    if (st.error()) return;
    put(run, unit, "\\n%t",
        " ! (The next array is shown as " + edit_i(m, 0) + " matrices - each of size " + ab + ".)",
        st);
    if (st.error()) return;
  }
  // "sse" gets the layout comments but no statement, and HMDOK stays 1.
  if (opt == "sse") return;
  std::string stmt = " ";
  for (int i = 0; i < out.NDIM; ++i) {
    stmt += edit_i(out.OUTSZ[i], 0);
    // In spreadsheet form each size is followed by the separator, so sizes 3 and 4 with ',' give "
    // 3,4, real spreadsheet;". TXHMDF skips such commas.
    stmt += opt == "sso" ? sssep : ' ';
  }
  stmt += ' ';
  if (rqdtp == 'r') stmt += "real ";
  if (rqdtp == 'i') stmt += "integer ";
  if (opt == "col") {
    if (out.NDIM > 1) stmt += "col_order";
  } else if (opt == "row") {
    if (out.NDIM > 1) stmt += "row_order";
  } else if (opt == "sso") {
    stmt += "spreadsheet";
  } else {
    return tr.internal("E-Unexpected DFTOPT");
  }
  if (hdrln != 0) {
    // With a header the statement takes two lines: the first ends in the word longname, the second
    // starts with the quoted name. The reader allows this because it remembers across lines that a
    // string is due.
    stmt += " header \"" + header.str() + "\" longname";
    put(run, unit, "\\n%t", Text(stmt).sub(1, 128), st);
    if (st.error()) return;
    stmt = " \"" + std::string(trimmed(longnm)) + "\" ";
  } else {
    KVTOG(run, 'u', unit, "\\n", "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
  }
  stmt += ';';
  put(run, unit, "%t\\n", Text(stmt).sub(1, 128), st);
}

}  // namespace kv
