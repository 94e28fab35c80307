// One line of input from the terminal, the Stored-input file or a unit.
#include "startup/input_lines.hpp"

#include <algorithm>
#include <istream>
#include <string>

#include "core/file_layer.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "startup/close_position.hpp"
#include "startup/report_file.hpp"

namespace kv {

namespace {

// Gets one line of input for a request, checks it, echoes it, stores it and hands it back without
// its comment. KVINC2 does this, reading a given unit or, for unit 0, whichever of the terminal
// and the Stored-input file KVSTI names; an incomplete Stored-input file that runs out is replaced
// by the terminal within the same request. KVSTILM keeps the line counts and the last Control-Z of
// both sources, reached through KVSTIL. Its flag answering is set when a line is read from the
// file and cleared by stored_input_answered, and the message given at a stop depends on it.
constexpr int kBuf = 512;
// Has to stay below kBuf: a longer line is cut to kBuf characters, and the cut line must still
// exceed this limit to be refused.
constexpr int kAnswerMax = 500;

// Reads one line of the terminal: 0, -1 at end of input, 1 on an error,
// 2 when a stop signal came while it waited (said, and in the status).
// A line longer than any answer is kept only to its first characters (the
// rest is read and dropped), so that input without line ends never fills
// the memory; the length check below still sees it as too long.
int read_terminal(Run& run, std::string& s, Status& st) {
  std::istream& in = *run.in;
  const bool got = fl_getline_bounded(in, s, 4 * kBuf);
  // Asked before got is looked at, so that a read broken off by a stop signal is not taken for the
  // end of input.
  if (stop_requested(run, st)) return 2;
  if (!got) {
    if (!in.bad()) return -1;
    in.clear();  // so that the request can be repeated
    return 1;
  }
  return 0;
}

// The buffer of kBuf characters holding the first characters of s.
std::string to_buffer(const std::string& s, int take) {
  // take must not exceed kBuf, or the replace would make the buffer longer than its fixed size;
  // KVINC2 caps the read length for this reason.
  std::string b(static_cast<size_t>(kBuf), ' ');
  const int n = std::min(take, static_cast<int>(s.size()));
  b.replace(0, static_cast<size_t>(n), s, 0, static_cast<size_t>(n));
  return b;
}

}  // namespace

void KVCPMT(Run& run, Status& st) {
  Trace tr(run, "kvcpmt", st);
  KVTO(run, "\\n ", st);
}

// A single '!' starts a comment, which is blanked out; a double one stands for a '!' in the text
// and is closed up to one. "a!!b!c" first becomes "a!b!c" with N = 5, then the second mark cuts it
// to "a!b" with length 3. Blanks before the comment still count in length, and a line that starts
// with a comment gives 0.
void KVISEX(MutText line, int& length, Status& st) {
  (void)st;
  const int L = line.len;
  int N = L;
  int s = 1;
  for (;;) {
    int p = 0;
    for (int i = s; i <= L; ++i) {
      if (line.p[i - 1] == '!') {
        p = i;
        break;
      }
    }
    if (p == 0) break;
    // p counts from 1, so line.p[p] is the character after the mark.
    if (p < L && line.p[p] == '!') {
      for (int i = p + 1; i < L; ++i) line.p[i - 1] = line.p[i];
      line.p[L - 1] = ' ';
      --N;
      // Goes on behind the mark just kept, which would otherwise be found again and taken for the
      // start of a comment.
      s = p + 1;
      continue;
    }
    for (int i = p; i <= L; ++i) line.p[i - 1] = ' ';
    N = p - 1;
    break;
  }
  length = N;
}

// Keeps separate records for the terminal (state 'n', index 1) and the Stored-input file (any
// other state, index 2). An action touches just the arguments it needs: 'i' and 'L' set count, 's'
// reads ch, line and pos, '?' fills all four.
void KVSTIL(Run& run, char action, char state, char& ch, int& line, int& pos, int& count,
            Status& st) {
  Trace tr(run, "KVSTIL", st);
  KVSTILM& m = run.mod<KVSTILM>();
  const int s = state == 'n' ? 1 : 2;
  switch (action) {
    case 'b':
      // Resets the told and answering flags too, not just the counts and positions.
      m = KVSTILM{};
      return;
    case 'i':
      count = ++m.count[s];
      return;
    case 's':
      m.ch[s] = ch;
      m.line[s] = line;
      m.pos[s] = pos;
      return;
    case '?':
      ch = m.ch[s];
      line = m.line[s];
      pos = m.pos[s];
      count = m.count[s];
      return;
    case 'L':
      count = m.count[s];
      return;
    default:
      tr.internal(std::string("E-Unexpected ACTION=") + action);
  }
}

// Gives its message once, as told is set before it is written. It works with a status of its own,
// so a failure here does not reach the caller.
void say_stored_input_read(Run& run, bool at_end) {
  Status own;
  char state = 'n';
  int unit = 0;
  KVSTI(run, state, unit, own);
  if (own.error() || state == 'n' || run.get<KVSTILM>().told) return;
  run.mod<KVSTILM>().told = true;
  char ch = ' ';
  int line = 0, pos = 0, count = 0;
  KVSTIL(run, 'L', state, ch, line, pos, count, own);
  // KVINC2 counts a line before reading it, so the request that met the end is taken off: with
  // three lines in the file the count is 4 and the message says 3.
  const int answers = std::max(0, count - (at_end ? 1 : 0));
  const std::string n = std::to_string(answers) + (answers == 1 ? " answer was" : " answers were") +
                        " read from it.)";
  KVTO2(run, "\\n (Stored-input file \\b'%t':", "\\b %t", Text(fl_name(run, unit)), Text(n), 0, 0,
        own);
}

namespace {

// Whether a line of a Stored-input file holds an answer: something other
// than blanks (tabs and a control-Z read as blanks) before its comment.
bool holds_answer(Run& run, std::string line) {
  Status own;
  int tab = 9, ctrlz = 26;
  KVBNF1(run, "tab", tab, own);
  KVBNF1(run, "ctrlz", ctrlz, own);
  for (char& c : line)
    if (c == static_cast<char>(tab) || c == static_cast<char>(ctrlz)) c = ' ';
  // KVISEX changes the text in place, which is why the line is taken by value.
  int n = 0;
  KVISEX(MutText(line.data(), static_cast<int>(line.size())), n, own);
  return !trimmed(Text(line).sub(1, n)).empty();
}

// Whether the Stored-input file on unit holds an answer not yet read; its
// place in the file is kept.
bool answer_unread(Run& run, int unit) {
  const int64_t at = fl_tell(run, unit);
  if (at < 0) return false;
  bool found = false;
  std::string line;
  int ios = 0;
  while (!found && (ios = fl_read_line(run, unit, line)) == 0) found = holds_answer(run, line);
  // A line that cannot be read would have stopped the run there.
  if (ios > 0) found = true;
  // Back to the old place, since the lines read here have not been used as answers.
  fl_seek(run, unit, at);
  return found;
}

}  // namespace

// Speaks when the run stops in the middle of an answer from the file or with answers left in it; a
// file used up with its last answer accepted gets no message. No failed read has been counted,
// hence false.
void say_stored_input_at_stop(Run& run) {
  Status own;
  char state = 'n';
  int unit = 0;
  KVSTI(run, state, unit, own);
  if (own.error() || state == 'n') return;
  if (run.get<KVSTILM>().answering || answer_unread(run, unit)) say_stored_input_read(run, false);
}

// Until this is called, the line last read from the file counts as still being answered.
void stored_input_answered(Run& run) { run.mod<KVSTILM>().answering = false; }

// With unit 0 the line comes from the terminal or the Stored-input file and is checked, echoed and
// stored; from another unit it only loses its comment. One pass of the outer loop is one attempt,
// repeated after a read error at the terminal or file and after a line with nothing before its
// comment.
void KVINC2(Run& run, int unit, MutText line, bool& obtained, Status& st) {
  Trace tr(run, "KVINC2", st);
  obtained = false;
  int tabc = 9, ctrlzc = 26;
  KVBNF1(run, "tab", tabc, st);
  if (st.error()) return;
  KVBNF1(run, "ctrlz", ctrlzc, st);
  if (st.error()) return;
  const char tab = static_cast<char>(tabc);
  const char ctrlz = static_cast<char>(ctrlzc);
  bool recovery = true;
  KVREC(run, recovery, st);
  if (st.error()) return;

  // A source that keeps failing ends the run instead of asking forever.
  constexpr int kMaxReadErrors = 10;
  int read_errors = 0;
  for (;;) {  // one attempt
    if (unit == 0) {
      KVCPMT(run, st);
      if (st.error()) return;
    }
    std::string buf;
    int L = 0;
    if (unit != 0) {
      int rl = 512;
      KVBNF1(run, "max read length", rl, st);
      if (st.error()) return;
      if (rl > kBuf) rl = kBuf;
      std::string raw;
      const int ios = fl_read_line(run, unit, raw);
      if (ios != 0) {
        KVTO(run, "\\n Error reading from file.", st);
        if (st.error()) return;
        // In recovery mode a failed read or an end of file on the unit sets no error, so the
        // caller has to look at obtained.
        if (recovery) return;
        return tr.fail("E-Unexpected input in non-recovery mode");
      }
      buf = to_buffer(raw, rl);
      L = QBSLL(Text(buf));
    } else {
      char state = 'n';
      int sunit = 0;
      int lineno = 0;
      std::string raw;
      // Runs a second time only when an incomplete Stored-input file has ended and the terminal
      // takes over.
      for (;;) {
        KVSTI(run, state, sunit, st);
        if (st.error()) return;
        char c0 = ' ';
        int l0 = 0, p0 = 0;
        // Counts before the read, so lineno is the number of the line about to be read from its
        // source.
        KVSTIL(run, 'i', state, c0, l0, p0, lineno, st);
        if (st.error()) return;
        int ios = 0;
        if (state == 'n') {
          ios = read_terminal(run, raw, st);
          if (ios == 2) return;
          if (ios < 0) {
            KVTO1(run, "\\n  **STOP since end of file reached during\\n%s",
                  "    a read statement from default input unit *.", 0, st);
            if (st.error()) return;
            return tr.fail("E--END OF FILE DURING READ");
          }
        } else {
          ios = fl_read_line(run, sunit, raw);
          // Set before the line is checked, so a stop while it is being refused still counts as
          // within an answer.
          if (ios == 0) run.mod<KVSTILM>().answering = true;
          if (ios < 0) {
            if (state == 'u') {
              KVTO2(run, "\\n  ** END OF FILE reached during a read from",
                    "\\n    the Stored-input file on unit number %i.", " ", " ", sunit, 0, st);
              if (st.error()) return;
              say_stored_input_read(run, true);
              return tr.fail("E--END OF FILE DURING READ");
            }
            if (state != 'a') {
              return tr.internal("E-Unexpected ISSTI");
            }
            // An incomplete Stored-input file has ended: go on at the
            // terminal, adding the answers to the same file.
            KVSSTI(run, 'n', sunit, st);
            if (st.error()) return;
            KVSSIF(run, true, sunit, st);
            if (st.error()) return;
            char mode = 'n';
            int lu = 0;
            KVLOG(run, mode, lu, st);
            if (st.error()) return;
            if (mode != 'n') {
              KVSLOG(run, true, lu, 'b', st);
              if (st.error()) return;
            }
            int positioned = 0;
            ENDSEQ(run, sunit, "formatted", positioned, st);
            if (st.error()) return;
            if (positioned == 0) {
              st.set("E-ENDSEQ failed");
              return;
            }
            KVIEFN(run, 0, sunit, "Finished reading incomplete Stored-input file", st);
            if (st.error()) return;
            KVTO2(run, "\\n  Please respond to the previous prompt ",
                  "and to all that follow.\\n%s",
                  "  Your answers will be added to this Stored-input file.", " ", 0, 0, st);
            if (st.error()) return;
            KVCPMT(run, st);
            if (st.error()) return;
            continue;  // the same request, now from the terminal
          }
        }
        if (ios > 0) {
          KVTO(run, "\\n Error reading your input.", st);
          if (st.error()) return;
          // The errors add up over the attempts of one call: the tenth ends it, and without
          // recovery the first does.
          if (!recovery || ++read_errors >= kMaxReadErrors) {
            return tr.fail("E-Unexpected input in non-recovery mode");
          }
          KVTO(run, "\\n Please input it again.", st);
          if (st.error()) return;
          // No real line number is negative, so this tells the code after the loop to start a new
          // attempt.
          lineno = -1;  // ask again
        }
        break;
      }
      if (lineno < 0) continue;

      buf = to_buffer(raw, kBuf);
      L = QBSLL(Text(buf));
      const Text source(state == 'n' ? "terminal data (or input file)" : "Stored-input file");
      char rch = ' ';
      int rline = 0, rpos = 0, rcount = 0;
      // Fetches what earlier lines left behind, before this line can store its own Control-Z.
      KVSTIL(run, '?', state, rch, rline, rpos, rcount, st);
      if (st.error()) return;
      const bool blank = trimmed(Text(buf)).empty();
      bool refused = false;
      // A Control-Z at the end of a line is accepted at first, as it may be the end of the file.
      // If a line that is not blank follows, it was not, and the message gives the earlier line
      // and position.
      if (rch == ctrlz && !blank) {
        KVTOG(run, 't', 0, "\\n \\%\\% Found a Control-Z character in the %t",
              "\\n   at character position %i in line %i.",
              "\\n   Please remove this character and try again.\\n", source, " ", " ", rpos, rline,
              0.0f, 0.0f, st);
        if (st.error()) return;
        KVTOG(run, 't', 0, "[Having such a character before the end of the file will",
              "  confuse some compilers and editors.]\\n", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f,
              st);
        refused = true;
      } else {
        std::string clean(static_cast<size_t>(L), ' ');
        int found = 0, P = 0;
        KVRMCC(run, Text(buf).sub(1, L), Text(&tab, 1), " ", clean, found, P, st);
        if (st.error()) return;
        if (found == 0) {
          buf.replace(0, static_cast<size_t>(L), clean);
        } else if (buf[static_cast<size_t>(P - 1)] == ctrlz && P == L) {
          char z = ctrlz;
          KVSTIL(run, 's', state, z, lineno, P, rcount, st);
          if (st.error()) return;
          buf.replace(0, static_cast<size_t>(L), clean);
        } else if (buf[static_cast<size_t>(P - 1)] == ctrlz) {
          KVTOG(run, 't', 0, "\\n \\%\\% Found a Control-Z character in the %t",
                "\\n   at character position %i in line %i \\n%t",
                "\\n   Please remove this character and try again.\\n", source, Text(clean), " ", P,
                lineno, 0.0f, 0.0f, st);
          if (st.error()) return;
          KVTOG(run, 't', 0, "[Having such a character before the end of the file will",
                "  confuse some compilers and editors.]\\n", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f,
                st);
          refused = true;
        } else {
          const int code = static_cast<unsigned char>(buf[static_cast<size_t>(P - 1)]);
          KVTOG(run, 't', 0, "\\n \\%\\% Found a Control Character in the %t",
                "\\n   at character position %i in line %i\\n%t",
                "\\n   Please remove this character and try again.\\n", source, Text(clean), " ", P,
                lineno, 0.0f, 0.0f, st);
          if (st.error()) return;
          KVTOG(run, 't', 0, "   [The offending character has ICHAR value %i.]\\n", "\\x", "\\x",
                " ", " ", " ", code, 0, 0.0f, 0.0f, st);
          refused = true;
        }
      }
      if (refused) {
        if (st.error()) return;
        return tr.fail("E-Control character in Stored-input file/terminal input");
      }
      // Echo, and copy to the file storing inputs.
      const Text shown = Text(buf).sub(1, L);
      KVTO1(run, "%t", shown, 0, st);
      if (st.error()) return;
      bool sif = false;
      int sifu = 0;
      KVSIF(run, sif, sifu, st);
      if (st.error()) return;
      if (sif) {
        KVTOG(run, 'f', sifu, "%t", "\\x", "\\x", shown, " ", " ", 0, 0, 0.0f, 0.0f, st);
        if (st.error()) return;
      }
    }

    // The comment goes; a line that starts with one is skipped.
    int N = 0;
    MutText head(buf.data(), L);
    KVISEX(head, N, st);
    // Nothing stands before the comment, so the next line is asked for, with a new prompt when
    // unit is 0.
    if (N == 0) continue;
    line.assign(Text(buf).sub(1, N));
    // N cannot exceed 512, the size of the buffer, so a line of 2000 characters is reported as
    // having at least 512. line is already filled here, but obtained stays false.
    if (unit == 0 && N > kAnswerMax) {
      KVTOG(run, 't', 0, "\\n \\%\\% Problem reading input from terminal (or STI file).",
            "\\n  Maximum number of characters accepted is %i but",
            "\\n   input line has at least %i non-comment characters.\\n", " ", " ", " ",
            kAnswerMax, N, 0.0f, 0.0f, st);
      if (st.error()) return;
      return tr.fail("E-Terminal input too long");
    }
    obtained = true;
    return;
  }
}

}  // namespace kv
