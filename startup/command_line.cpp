// Reading the library's keys from the command line.
#include "startup/command_line.hpp"

#include <string>

#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

namespace {

// The argument list is rebuilt into one line of this length and sorted into library keys, -in= and
// -out= names and other words, all kept in KVBAS1. KVPCML drives this: it has KVCML join the
// arguments, then walks the line from left to right with KVGNW3, and any error ends the walk.
// Order on the line matters, since a LOG name built by KVCFE from the Stored-input or Command file
// needs that file's key first. KVREPS stands apart and fills in a <key> placeholder within a name.
constexpr int kLine = 1024;

// Trimmed copy of a text as a std::string.
std::string trim_str(Text t) { return std::string(trimmed(t)); }

}  // namespace

void KVCML(Run& run, MutText line, Status& st) {
  (void)st;
  line.assign(Text(""));
  const KVBAS1& b = run.get<KVBAS1>();
  std::string s;
  // Element 0 is not part of the line. Arguments are joined by one blank, and one that holds a
  // blank is quoted so that it can be found again as a unit.
  for (size_t i = 1; i < b.ARGV.size(); ++i) {
    if (i > 1) s += ' ';
    const std::string& a = b.ARGV[i];
    const size_t eq = a.find('=');
    if (a.find(' ') == std::string::npos) {
      s += a;
    } else if (a[0] == '-' && eq != std::string::npos) {
      // What the shell passes for -key="a b": the value is quoted after the
      // "=", as the quoted-value step of the line reader expects.
      s += a.substr(0, eq + 1) + '"' + a.substr(eq + 1) + '"';
    } else {
      s += '"' + a + '"';
    }
  }
  line.assign(Text(s));
}

// The text from the found dot on is replaced by ext, or ext is added when there is no dot. With
// the dot found at position 4, run.sti and ".log" give run.log; plain run gives run.log as well.
void KVCFE(Run& run, Text name, Text ext, MutText newname, Status& st) {
  Trace tr(run, "KVCFE ", st);
  int found = 0, pos = 0;
  KVFPLC(name, ".", found, pos, st);
  std::string res;
  if (found != 0 && pos > 0) {
    res = name.sub(1, pos - 1).str() + ext.str();
  } else {
    res = trim_str(name) + ext.str();
  }
  // Trailing blanks do not count towards the length. A result that is too long leaves newname
  // untouched.
  if (static_cast<int>(trimmed(Text(res)).size()) > newname.len) {
    return tr.internal("E-NEWFN not long enough");
  }
  newname.assign(Text(res));
}

// Each <key> in name is replaced, in upper or lower case alike: key cmf with replacement run turns
// <CMF>.log into run.log. The result is built in out and stored only at the end, so an error on
// the way never leaves a half-replaced name.
void KVREPS(Run& run, Text key, bool allowed, Text replacement, MutText name, Status& st) {
  Trace tr(run, "KVREPS", st);
  constexpr int kWork = 1024;
  KVOMQ(run, name, st);
  if (st.error()) return;
  const Text nm = name.text();
  // Without a "<" there is nothing to replace, and allowed plays no part.
  if (nm.sv().find('<') == std::string_view::npos) return;
  if (nm.len > kWork) return tr.internal("E-NEWSTR not long enough");
  const std::string_view k = trimmed(key);
  const std::string_view rep = trimmed(replacement);
  std::string out;
  for (int i = 1; i <= nm.len; ++i) {
    // The length is tested before the closing character is read. For <cmf> at i = 1 the key has 3
    // characters, so the name needs at least 5 and the ">" must stand at position 5.
    bool match = nm.at(i) == '<' && i + static_cast<int>(k.size()) + 1 <= nm.len &&
                 nm.at(i + static_cast<int>(k.size()) + 1) == '>';
    for (size_t c = 0; match && c < k.size(); ++c)
      match = lower_ascii(nm.at(i + 1 + static_cast<int>(c))) == lower_ascii(k[c]);
    if (match) {
      if (!allowed) {
        if (eq_fixed_nocase(key, "cmf")) {
          KVTO2(run, "\\n \\%\\% You are not allowed to use \"<cmf>\" as a %s",
                "\\n  Command file since its name does not end with \".cmf\"\\n",
                "replacement string in your", " ", 0, 0, st);
          if (st.error()) return;
          return tr.fail("E-<cmf> replacement not allowed here");
        }
        return tr.fail("E-REPOK is false");
      }
      out.append(rep);
      // This moves i onto the ">", and the loop's own step goes past it: from 1 to 5, then 6. The
      // inserted text is not scanned, so a placeholder inside it stays as it is.
      i += static_cast<int>(k.size()) + 1;
    } else {
      out.push_back(nm.at(i));
    }
    INCPAR(run, static_cast<int>(trimmed(Text(out)).size()), kWork, "SIZE OF NEWSTR IN KVREPS", st);
    if (st.error()) return;
  }
  // The result must also fit the name's own field.
  INCPAR(run, static_cast<int>(trimmed(Text(out)).size()), name.len, "SIZE OF NEWSTR IN KVREPS",
         st);
  if (st.error()) return;
  name.assign(Text(out));
}

// Each word falls into one of three groups: a key followed by a file name, -in= or -out= with the
// name attached, or another word that is counted against a limit. Only the -cmf key depends on
// kind.
void KVPCML(Run& run, Text kind, Status& st) {
  Trace tr(run, "KVPCML", st);
  KVBAS1& b = run.mod<KVBAS1>();
  // Cleared first, so the checks for repeated and conflicting keys see this line only. The counts
  // of input files, output files and other words are not reset here and go on from what KVBAS1
  // holds.
  b.LOGCML = b.LONCML = b.STICML = b.CMFCML = false;
  b.LOGFIL.blank();
  b.STIFIL.blank();
  b.CMDFIL.blank();

  // An argument holding both a blank and a double quote cannot be told
  // apart from the quoting of the rebuilt line: refused. (One without a
  // blank is read as typed on the line.)
  for (size_t i = 1; i < b.ARGV.size(); ++i) {
    const std::string& a = b.ARGV[i];
    if (a.find('"') == std::string::npos || a.find(' ') == std::string::npos) continue;
    KVTO1(
        run,
        "\\n \\%\\% Processing command line. This argument holds a double quote and a blank:\\n %t",
        Text(a), 0, st);
    if (st.error()) return;
    return tr.fail("E-Double quote and blank in a command-line argument");
  }
  std::string line(kLine, ' ');
  KVCML(run, line, st);
  // Stored before the test below, so the line can be had from KVBAS1 even when its keys are not to
  // be parsed.
  b.KVCOMMANDLINE = line;
  if (b.DONOKVPARSECOMMANDLINE) return;
  const Text L(line);
  if (trimmed(L).empty()) {
    KVSSIL(run, false, st);
    return;
  }

  bool silent = false;
  // Column, counted from 1, where the search for the next word starts; each round moves it past
  // what was used.
  int col = 1;
  for (;;) {
    int found = 0, ws = 0, we = 0;
    KVGNW3(run, L, col, 0, " ", 1, found, ws, we, st);
    if (st.error()) return;
    if (found == 0) break;
    // Keys are compared in lower case, while typed keeps the spelling of the line for messages.
    std::string typed = L.sub(ws, we).str();
    std::string word = typed;
    QBTRCS(run, word, "LOWER", st);
    if (st.error()) return;

    // A -key="value with blanks": the value runs to its matching quote.
    if (!word.empty() && word[0] == '-') {
      const size_t eq = word.find("=\"");
      // A value quoted within the word keeps its case, as one running past
      // the word does.
      if (eq != std::string::npos && word.find('"', eq + 2) != std::string::npos) word = typed;
      if (eq != std::string::npos && word.find('"', eq + 2) == std::string::npos) {
        int close = 0;
        // The search starts just after the opening quote. For -in="a cut off at the blank, eq is
        // 3, so ws + 5 is the column of the a.
        for (int k = ws + static_cast<int>(eq) + 2; k <= L.len; ++k) {
          if (L.at(k) == '"') {
            close = k;
            break;
          }
        }
        if (close == 0) {
          KVTOG(run, 't', 0, "\\n \\%\\% Processing command line. Did %t \"", " after %t.", "\\x",
                "not find matching", Text(word), " ", 0, 0, 0.0f, 0.0f, st);
          if (st.error()) return;
          return tr.fail(Text("E-Did not find matching \" after " + word));
        }
        // The word now ends at its closing quote, so the next search starts behind the whole value
        // and not at its second part.
        we = close;
        typed = L.sub(ws, we).str();
        word = typed;
      }
    }
    col = we + 1;

    std::string key = word;
    const bool is_los = key == "-los";
    // From here on -los is an -lon that also asks for silence, so the two together count as a
    // repeated key.
    if (is_los) {
      silent = true;
      key = "-lon";
    }
    const bool with_file = key == "-log" || key == "-lon" || key == "-sti" || key == "-cmf";
    const bool is_in = key.rfind("-in=", 0) == 0;
    const bool is_out = key.rfind("-out=", 0) == 0;

    if (!with_file && !is_in && !is_out) {
      std::string w(512, ' ');
      assign_fixed(w.data(), 512, Text(word));
      KVOMQ(run, w, st);
      if (st.error()) return;
      ++b.PGNUMOTHERWORDSCOMMANDLINE;
      // The count is raised before the test: with a limit of 2 the third word fails. A limit of 0
      // has its own message, as no extra word is accepted at all.
      if (b.PGNUMOTHERWORDSCOMMANDLINE > b.PGMAXOTHERWORDSCOMMANDLINE) {
        if (b.PGMAXOTHERWORDSCOMMANDLINE == 0) {
          KVTO1(run, " \\%\\% Found unexpected word %t on the Command line.", Text(word), 0, st);
          if (st.error()) return;
          return tr.fail("E-No extra words allowed on the Command line");
        }
        KVTO1(run, " \\%\\% Found %t on the Command line", Text(word), 0, st);
        if (st.error()) return;
        return tr.fail("E-Too many extra words on the Command line");
      }
      // The list grows only when it is too short; word number n is kept at index n - 1.
      if (static_cast<int>(b.PGOTHERWORDSCOMMANDLINE.size()) < b.PGNUMOTHERWORDSCOMMANDLINE)
        b.PGOTHERWORDSCOMMANDLINE.resize(static_cast<size_t>(b.PGNUMOTHERWORDSCOMMANDLINE));
      b.PGOTHERWORDSCOMMANDLINE[static_cast<size_t>(b.PGNUMOTHERWORDSCOMMANDLINE - 1)] = Text(w);
      continue;
    }

    if (is_in || is_out) {
      // The lengths of "-in=" and "-out=", which are cut off to leave the name.
      const size_t skip = is_in ? 4 : 5;
      std::string name(512, ' ');
      assign_fixed(name.data(), 512, Text(trimmed(Text(word.substr(skip)))));
      KVOMQ(run, name, st);
      if (st.error()) return;
      // A reference, so the count in KVBAS1 itself goes up; the limit is just read.
      int& num = is_in ? b.PGNUMINFILES : b.PGNUMOUTFILES;
      const int max = is_in ? b.PGMAXALLOWEDINFILES : b.PGMAXALLOWEDOUTFILES;
      ++num;
      if (num > max) {
        KVTO1(run, " \\%\\% Found %t on the Command line", Text(typed), 0, st);
        if (st.error()) return;
        if (is_in) {
          return tr.fail(max == 0 ? "E-No -in=<filename> allowed on the Command line here"
                                  : "E-Too many -in=<filename> on the Command line");
        }
        return tr.fail(max == 0 ? "E-No -out=<filename> allowed on the Command line here"
                                : "E-Too many -out=<filename> on the Command line");
      }
      auto& list = is_in ? b.PGINFILES : b.PGOUTFILES;
      if (static_cast<int>(list.size()) < num) list.resize(static_cast<size_t>(num));
      list[static_cast<size_t>(num - 1)] = Text(name);
      continue;
    }

    // A key with a file name: the next word, as typed.
    int f2 = 0, fs = 0, fe = 0;
    KVGNW3(run, L, col, 0, " ", 1, f2, fs, fe, st);
    if (st.error()) return;
    if (f2 == 0) {
      KVTO2(run, "\\n \\%\\% Expected a file name to follow '%t' %s.", "\\x", Text(key),
            "on the command line", 0, 0, st);
      if (st.error()) return;
      return tr.fail("E-File name missing on command line");
    }
    // The file name is used up with its key, so the next round does not take it for a word of its
    // own.
    col = fe + 1;
    std::string fname(512, ' ');
    // Copied from the line and not from the lower-case word, so the name keeps its case.
    assign_fixed(fname.data(), 512, L.sub(fs, fe));
    KVOMQ(run, fname, st);
    if (st.error()) return;

    // These helpers print their message and leave the error in st; the callers return at once, so
    // the first repeated or conflicting key ends the parsing.
    auto twice = [&](const char* three) {
      KVTO1(run, "\\n \\%\\% \"-%t\" appears twice on the command line.", three, 0, st);
      if (st.error()) return;
      tr.fail("E-Repeated key on command line");
    };
    auto both = [&](const char* msg, const char* status) {
      KVTO(run, msg, st);
      if (st.error()) return;
      tr.fail(status);
    };
    auto sti_and_cmf = [&] {
      both("\\n \\%\\% Both \"-sti\" and \"-cmf\" appear on the command line.",
           "E-sti and cmf both on command line");
    };

    if (key == "-sti") {
      if (b.STICML) return twice("sti");
      if (b.CMFCML) return sti_and_cmf();
      b.STICML = true;
      b.STIFIL = Text(fname);
      continue;
    }
    if (key == "-cmf") {
      if (b.CMFCML) return twice("cmf");
      if (b.STICML) return sti_and_cmf();
      const std::string k = trim_str(kind);
      // The program kind must match one of these three in capitals; trailing blanks do not matter.
      if (k != "RUNVEK" && k != "VOSKA" && k != "QGPROG") {
        KVTO1(run, "\\n \\%\\% \"-cmf\" cannot appear on the command line %s.", "with this program",
              0, st);
        if (st.error()) return;
        return tr.fail("E-\"-cmf\" not allowed here on command line");
      }
      b.CMFCML = true;
      b.CMDFIL = Text(fname);
      continue;
    }
    if (key == "-log") {
      if (b.LOGCML) return twice("log");
      if (b.LONCML)
        return both("\\n \\%\\% Both \"-log\" and \"-lon\" appear on the command line.",
                    "E-log and lon both on command line");
      b.LOGCML = true;
    } else {
      if (b.LOGCML)
        return both("\\n \\%\\% Both \"-log\" and \"-lon\" appear on the command line.",
                    "E-log and lon both on command line");
      if (b.LONCML) return twice("lon");
      b.LONCML = true;
    }

    // The LOG name, possibly derived from the Stored-input or Command file.
    b.LOGFIL = Text(fname);
    const Text ln(fname);
    const Text head = ln.sub(1, 4);
    const bool sti_form = eq_fixed_nocase(head, "%sti") || eq_fixed_nocase(head, "#sti");
    const bool cmf_form = eq_fixed_nocase(head, "%cmf") || eq_fixed_nocase(head, "#cmf");
    if (sti_form || cmf_form) {
      // Tests what has been read so far: -sti run.sti -log %sti works, while the same keys the
      // other way round are refused.
      const bool have = sti_form ? b.STICML : b.CMFCML;
      if (!have) {
        KVTO2(run,
              sti_form ? "\\n \\%\\% \"-log %t\" can only appear after \"-sti\" part of "
                       : "\\n \\%\\% \"-log %t\" can only appear after \"-cmf\" part of ",
              "the command line.", ln, " ", 0, 0, st);
        if (st.error()) return;
        return tr.fail(sti_form ? "E-Need \"-sti\" first" : "E-Need \"-cmf\" first");
      }
      // "%" always gives .log, "#" takes what follows the first four characters. With run.sti as
      // the Stored-input file, %sti gives run.log, #sti.txt gives run.txt and a bare #sti gives
      // run.
      const std::string ext = head.at(1) == '%' ? std::string(".log") : trim_str(ln.sub(5, ln.len));
      FixedStr<512> derived;
      KVCFE(run, sti_form ? b.STIFIL.text() : b.CMDFIL.text(), Text(ext), derived, st);
      if (st.error()) return;
      b.LOGFIL = derived;
    }
  }

  // Left until the whole line is read, so KVLOG is called with all the keys already in KVBAS1.
  if (silent) {
    char mode = 'n';
    int unit = 0;
    KVLOG(run, mode, unit, st);
    if (st.error()) return;
    // The mode goes in as 'n' and has to come back as 'b'; any other answer is treated as an
    // internal error.
    if (mode != 'b') {
      return tr.internal("E-Unexpected TLOGCH");
    }
    KVSLOG(run, true, unit, 'l', st);
    if (st.error()) return;
  }
  // Called for false as well, so the silent setting is passed on after every complete parse and
  // not only for -los.
  KVSSIL(run, silent, st);
}

}  // namespace kv
