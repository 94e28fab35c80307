// The message engine KVTOG and its fronts, the line writers KVTOW and KVTOWE,
// and KVWIDE.
//
// KVTOG builds output lines from up to three format texts: items "%i", "%r",
// "%s", "%t"; escapes "\n", "\f", "\t", "\\", "\%", "\b" (break point) and
// "\x" (nothing). Lines are wrapped at the destination's width; a line that
// starts as a comment ("!" or " !") continues as a comment (" !").
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"

namespace kv {

namespace {

constexpr int kWork = 1000;

// Writes one line to a file unit; returns the I/O status (0 = written).
int write_unit_line(Run& run, int unit, std::string_view line) {
  return fl_write_line(run, unit, line);
}

// The state of the run's writes to the console and the write-out of the
// units.
struct KVTOWF {
  bool reported = false;   // a failed write-out of the units has been reported (once a run)
  bool console = false;    // a failed write to standard output has been said on standard error
  int reason = 0;          // errno of the first write to standard output that failed (0: none)
  bool after_log = false;  // the LOG file that took every line the terminal got is closed
  bool committed = false;  // the run's outputs have taken their names
  // A failed write to standard output, while the run had outputs under
  // temporary names, waits to be said at the end, with where they are kept.
  bool deferred = false;
};

// Notes the reason of the first failed write to standard output, whether
// or not its caller looks at the stream: the report of the failure, made
// later by another write or the flush at the end, gives it.
void note_console(Run& run, const std::ostream& o, int err) {
  int& reason = run.mod<KVTOWF>().reason;
  if (!o.good() && reason == 0) reason = err;
}

// Writes one line to standard output; returns 0 when written.
int write_stdout_line(Run& run, std::string_view line) {
  std::ostream& o = *run.out;
  errno = 0;
  o.write(line.data(), static_cast<std::streamsize>(line.size()));
  o.put('\n');
  note_console(run, o, errno);
  return fl_console_written(o) ? 0 : 1;
}

// o.write(p, n): straight to the stream's buffer where the stream is good,
// tied to no other and not flushed after each output (what the sentry of
// o.write would check or do), the state as o.write leaves it.
void put_console(std::ostream& o, const char* p, size_t n) {
  const auto k = static_cast<std::streamsize>(n);
  if (!o.good() || o.tie() != nullptr || (o.flags() & std::ios_base::unitbuf) != 0) {
    o.write(p, k);
    return;
  }
  if (o.rdbuf()->sputn(p, k) != k) o.setstate(std::ios_base::badbit);
}

bool is_comment(std::string_view s) {
  return (!s.empty() && s[0] == '!') || (s.size() >= 2 && s[0] == ' ' && s[1] == '!');
}

// The line being built: room for the widest line a pass can hold (the width
// and a comment's two leading characters), on the stack for the usual widths.
class LineBuf {
 public:
  explicit LineBuf(int width) {
    const size_t need = static_cast<size_t>(width < 1 ? 1 : width) + 3;
    if (need > sizeof inline_) {
      heap_.resize(need);
      p_ = heap_.data();
    }
  }
  LineBuf(const LineBuf&) = delete;
  LineBuf& operator=(const LineBuf&) = delete;

  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  std::string_view view() const { return {p_, n_}; }
  void clear() { n_ = 0; }
  void append(std::string_view t) {
    std::memcpy(p_ + n_, t.data(), t.size());
    n_ += t.size();
  }
  void assign(std::string_view lead, std::string_view t) {
    n_ = 0;
    append(lead);
    append(t);
  }
  // Drops the first k characters and puts lead before the rest.
  void replace_head(size_t k, std::string_view lead) {
    const size_t rest = n_ - k;
    std::memmove(p_ + lead.size(), p_ + k, rest);
    std::memcpy(p_, lead.data(), lead.size());
    n_ = lead.size() + rest;
  }

 private:
  char inline_[1024];
  std::vector<char> heap_;
  char* p_ = inline_;
  size_t n_ = 0;
};

// One pass of KVTOG over the format texts.
class Builder {
 public:
  Builder(Run& run, char dest, int unit, char mode, int width, Status& st)
      : run_(run), dest_(dest), unit_(unit), mode_(mode), W_(width), st_(st), line_(width) {}

  bool failed() const { return failed_; }
  bool ended() const { return ended_; }
  bool comment() const { return comment_; }

  // Writes one finished line; false after a failure of the line writer.
  bool emit(std::string_view s) {
    if (failed_) return false;
    KVTOW(run_, dest_, unit_, mode_, Text(s), st_);
    if (st_.error()) {
      failed_ = true;
      return false;
    }
    return true;
  }

  bool add(std::string_view frag) {
    ended_ = false;
    const int m = static_cast<int>(frag.size());
    if (static_cast<int>(line_.size()) + m <= W_) {
      line_.append(frag);
      return true;
    }
    if (brk_ > 0) {
      const std::string_view head = line_.view().substr(0, static_cast<size_t>(brk_));
      if (!emit(head)) return false;
      comment_ = is_comment(head);
      line_.replace_head(static_cast<size_t>(brk_), comment_ ? " !" : "");
      brk_ = 0;
      if (static_cast<int>(line_.size()) + m <= W_) {
        line_.append(frag);
        return true;
      }
    }
    if (!line_.empty()) {
      if (!emit(line_.view())) return false;
      comment_ = is_comment(line_.view());
    } else {
      comment_ = false;
    }
    brk_ = 0;
    line_.clear();
    if (!comment_ && m <= W_) {
      line_.append(frag);
      return true;
    }
    if (comment_ && m + 1 <= W_) {
      line_.assign("!", frag);
      return true;
    }
    // Cut the fragment: at a blank in the second half of the line, else hard.
    std::string p(frag);
    const int W = W_ < 1 ? 1 : W_;
    const int H = W / 2;
    int S = 0;  // 0-based start of what is not yet written
    for (;;) {
      const int hard = S + W - 1;
      int e = hard;
      for (int k = hard; k >= S + H - 1 && k >= S; --k) {
        if (k < static_cast<int>(p.size()) && p[static_cast<size_t>(k)] == ' ') {
          e = k;
          break;
        }
      }
      if (comment_) p.insert(static_cast<size_t>(S), 1, '!');
      if (e >= static_cast<int>(p.size())) e = static_cast<int>(p.size()) - 1;
      const std::string_view chunk =
          std::string_view(p).substr(static_cast<size_t>(S), static_cast<size_t>(e - S + 1));
      if (!emit(chunk)) return false;
      comment_ = is_comment(chunk);
      S = e + 1;
      const int left = static_cast<int>(p.size()) - S;
      if (comment_ ? left + 1 <= W : left <= W) {
        if (left == 0)
          line_.clear();
        else
          line_.assign(comment_ ? "!" : "", std::string_view(p).substr(static_cast<size_t>(S)));
        return true;
      }
    }
  }

  bool newline() {
    if (line_.empty()) {
      if (!emit(" ")) return false;
      comment_ = false;
    } else {
      if (!emit(line_.view())) return false;
      comment_ = is_comment(line_.view());
    }
    line_.clear();
    brk_ = 0;
    ended_ = true;
    return true;
  }

  bool formfeed(char ff) {
    if (!line_.empty() && !emit(line_.view())) return false;
    line_.clear();
    brk_ = 0;
    const char page[1] = {ff};
    KVTOW(run_, dest_, unit_, 'a', Text(page, 1), st_);
    if (st_.error()) {
      failed_ = true;
      return false;
    }
    ended_ = false;
    return true;
  }

  void mark_break() { brk_ = static_cast<int>(line_.size()); }
  void escape_seen() { noesc_ = false; }

  // The end of the three texts.
  bool finish() {
    if (line_.empty()) {
      if (ended_ || noesc_) return emit(" ");
      return true;
    }
    if (comment_ && !is_comment(line_.view())) line_.replace_head(0, " !");
    return emit(line_.view());
  }

  // After an own error: what has been built so far.
  void flush_partial(bool last_was_newline) {
    Status own;
    if (!line_.empty()) {
      KVTOW(run_, dest_, unit_, mode_, Text(line_.view()), own);
    } else if (last_was_newline) {
      KVTOW(run_, dest_, unit_, mode_, Text(" "), own);
    }
  }

 private:
  Run& run_;
  char dest_;
  int unit_;
  char mode_;
  int W_;
  Status& st_;
  LineBuf line_;
  int brk_ = 0;
  bool comment_ = false;
  bool ended_ = false;
  bool noesc_ = true;
  bool failed_ = false;
};

}  // namespace

void KVTOG(Run& run, char dest, int unit, Text f1, Text f2, Text f3, Text t1, Text t2, Text t3,
           int i1, int i2, float r1, float r2, Status& st) {
  Trace tr(run, "KVTOG ", st);
  // A message after a stop signal: the run unwinds from here. A routine
  // that writes on after the stop without looking at the status is let be.
  if (stop_status(st)) return;
  if (stop_requested(run, st)) return;
  if (st.error()) {
    KVTOWE(run, 't', 0, 'x', " ");
    KVTOWE(run, 't', 0, 'x', "(Stopping because KVTOG called in a fatal error situation.)");
    KVTOWE(run, 't', 0, 'x', st.text());
    if (void (*stop)(Run&, Text) = run.get<KVTOGM>().stop)
      stop(run, "E-Fatal error at start of KVTOG");
    throw RunEnd{1};
  }
  const int npass = dest == 'b' ? 2 : 1;
  int width_last = 80;
  if (!(dest == 't' || (dest == 'u' && unit == 0))) {
    KVWIDE(run, unit, width_last, st);
    if (st.error()) return;
    if (width_last < 1) return tr.internal("E Output width not positive integer");
  }
  const Text fmts[3] = {f1, f2, f3};
  const Text texts[3] = {t1, t2, t3};
  const int ints[2] = {i1, i2};
  const float reals[2] = {r1, r2};

  for (int pass = 1; pass <= npass; ++pass) {
    const bool term = dest == 't' || (dest == 'b' && pass == 1) || (dest == 'u' && unit == 0);
    const char mode = term ? 'x' : 'a';
    const int width = pass == npass ? width_last : 80;
    const int W = term ? width - 1 : width;
    char pdest = dest;
    int punit = unit;
    if (dest == 'b') {
      pdest = pass == 1 ? 't' : 'f';
      punit = pass == 1 ? 0 : unit;
    }
    Builder b(run, pdest, punit, mode, W, st);
    int ci = 0, cr = 0, ct = 0;
    bool last_newline = false;
    const char* own_error = nullptr;

    for (int f = 0; f < 3 && !own_error && !b.failed(); ++f) {
      const Text fmt = fmts[f].len > kWork ? Text(fmts[f].p, kWork) : fmts[f];
      if (fmt.len == 0) {
        own_error = "E - Error in format message";
        break;
      }
      if (fmt.len == 2 && fmt.p[0] == '\\' && fmt.p[1] == 'x') {
        last_newline = false;  // the text that says nothing, as the loop takes it
        continue;
      }
      int k = 0;
      while (k < fmt.len && !own_error && !b.failed()) {
        const char c = fmt.p[k];
        if (c == '\\') {
          if (k + 1 >= fmt.len) {
            own_error = "E Missing escape character";
            break;
          }
          const char e = fmt.p[k + 1];
          k += 2;
          last_newline = false;
          switch (e) {
            case 'n':
              b.escape_seen();
              b.newline();
              last_newline = true;
              break;
            case 'f':
            case 't': {
              int code = 0;
              KVBNF1(run, e == 'f' ? "ff" : "tab", code, st);
              if (st.error()) {
                b.flush_partial(false);
                return;
              }
              b.escape_seen();
              if (e == 'f') {
                b.formfeed(static_cast<char>(code));
              } else {
                const char tab = static_cast<char>(code);
                b.add(std::string_view(&tab, 1));
              }
              break;
            }
            case '\\':
              b.escape_seen();
              b.add("\\");
              break;
            case '%':
              b.escape_seen();
              b.add("%");
              break;
            case 'b':
              b.mark_break();
              break;
            case 'x':
              break;
            default:
              own_error = "E Error in escape character";
          }
        } else if (c == '%') {
          if (k + 1 >= fmt.len) {
            own_error = "E Missing percent character";
            break;
          }
          const char e = fmt.p[k + 1];
          k += 2;
          last_newline = false;
          if (e == 'i') {
            if (ci >= 2) {
              own_error = "E - Too many integer strings";
              break;
            }
            FixedStr<12> digits;
            int len = 0;
            KVAITC(run, ints[ci++], digits, len, st);
            if (st.error()) {
              b.flush_partial(last_newline);
              return;
            }
            b.add(std::string_view(digits.c, static_cast<size_t>(len)));
          } else if (e == 'r') {
            if (cr >= 2) {
              own_error = "E - Too many real strings";
              break;
            }
            const std::string s = format_real_item(reals[cr++]);
            if (trimmed(Text(s)).empty()) {
              own_error = "E - Real string all blank";
              break;
            }
            b.add(s);
          } else if (e == 's' || e == 't') {
            if (ct >= 3) {
              own_error = "E -Too many character strings";
              break;
            }
            Text item = texts[ct++];
            if (item.len > kWork) item.len = kWork;
            if (e == 's') {
              b.add(item.sv());
            } else {
              const std::string_view tv = trimmed(item);
              b.add(tv.empty() ? std::string_view(" ") : tv);
            }
          } else {
            own_error = "E - Error in percent character";
          }
        } else {
          const size_t rest = static_cast<size_t>(fmt.len - k);
          const void* bs = std::memchr(fmt.p + k, '\\', rest);
          const void* pc = std::memchr(fmt.p + k, '%', rest);
          const char* stop = fmt.p + fmt.len;
          if (bs && static_cast<const char*>(bs) < stop) stop = static_cast<const char*>(bs);
          if (pc && static_cast<const char*>(pc) < stop) stop = static_cast<const char*>(pc);
          const int j = static_cast<int>(stop - fmt.p);
          b.add(std::string_view(fmt.p + k, static_cast<size_t>(j - k)));
          k = j;
          last_newline = false;
        }
      }
    }
    if (own_error) {
      b.flush_partial(last_newline);
      return tr.internal(own_error);
    }
    if (!b.failed()) b.finish();
    if (b.failed()) return;
  }
}

void KVTO(Run& run, Text fmt, Status& st) {
  Trace tr(run, "KVTO  ", st);
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", " ", " ", " ", 0, 0, 0.0f, 0.0f, st);
}

void KVTO1(Run& run, Text fmt, Text t1, int i1, Status& st) {
  Trace tr(run, "KVTO1 ", st);
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", t1, " ", " ", i1, 0, 0.0f, 0.0f, st);
}

void KVTO2(Run& run, Text f1, Text f2, Text t1, Text t2, int i1, int i2, Status& st) {
  Trace tr(run, "KVTO2 ", st);
  KVTOG(run, 't', 0, f1, f2, "\\x", t1, t2, " ", i1, i2, 0.0f, 0.0f, st);
}

void KVTOAC(Run& run, char dest, int unit, int size, const Text* arr, int first, int count,
            Status& st) {
  Trace tr(run, "KVTOAC", st);
  TSTLEI(run, 0, count, "E 1 110", st);
  if (st.error()) return tr.fail();
  TSTLEI(run, 1, first, "E 1 120", st);
  if (st.error()) return tr.fail();
  const long long last = static_cast<long long>(first) + count - 1;
  TSTLEI(run, last > 2147483647LL ? 2147483647 : static_cast<int>(last), size, "E 1 130", st);
  if (st.error()) return tr.fail();
  for (int i = first; i <= last; ++i) {
    KVTOG(run, dest, unit, "%t", "\\x", "\\x", arr[i - 1], " ", " ", 0, 0, 0.0f, 0.0f, st);
    if (st.error()) return;
  }
}

void KVTOWE(Run& run, char dest, int unit, char mode, Text line) {
  const bool to_term = dest == 't' || (dest == 'u' && unit == 0);
  const bool to_unit = dest == 'f' || (dest == 'u' && unit != 0);
  if (!to_term && !to_unit) return;
  if (mode != 'x' && mode != 'a') return;
  std::string_view body = trimmed(line);
  if (body.empty() && line.len > 0) body = std::string_view(line.p, 1);
  std::string out = mode == 'x' ? " " : "";
  out += body;
  if (to_term) {
    KVRCONM& rc = run.mod<KVRCONM>();
    const char lm = rc.pos(19);
    if (lm == 'n' || lm == 'b') write_stdout_line(run, out);
    if (lm == 'l' || lm == 'b') write_unit_line(run, rc.KVIRCON[3], out);
  } else {
    write_unit_line(run, unit, out);
  }
}

namespace {

// Whether a line or the flush of standard output went well. A process's own
// console that fails while a LOG file takes every line the terminal gets
// (log mode "b", or the closing lines after the end of the run closed that
// LOG file) means the terminal has gone, not the run's record: the run
// goes on (fl_console_written). Without a LOG file it is a failed write.
bool console_written(Run& run, const std::ostream& o, char logmode) {
  note_console(run, o, errno);
  return logmode == 'b' || run.get<KVTOWF>().after_log ? fl_console_written(o) : o.good();
}

// The outputs a run keeps under temporary names, for the line said on
// standard error: "part-PID-* in FOLDER" (the folders named one by one,
// where they are now); "" where it keeps none.
std::string kept_outputs(Run& run) {
  const std::vector<std::string> folders = fl_kept_folders(run);
  if (folders.empty()) return std::string();
  std::string in;
  for (size_t i = 0; i < folders.size(); ++i)
    in += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
  return "part-" + std::to_string(::getpid()) + "-* in " + in;
}

// The line on standard error for a failed write to standard output, said
// once in a run, with the reason of the first write that failed where one
// was noted. Once the run's outputs have taken their names, the run no
// longer stops: it says that its outputs are complete and ends with an
// error all the same, its screen not being whole. Before, while the run
// has outputs under temporary names, the line waits for the end of the run
// (at_end), which knows whether they took their names or where they are
// kept.
void say_console_failure(Run& run, int err, bool at_end = false) {
  KVTOWF& w = run.mod<KVTOWF>();
  if (w.reason != 0) err = w.reason;
  if (w.console) return;
  if (!at_end && !w.committed && !run.get<KVFLAY>().staged.empty()) {
    w.deferred = true;
    return;
  }
  w.console = true;
  std::string end = ". The run stops with an error.";
  if (w.committed) {
    end = ". The outputs are complete, but not the screen: the run ends with an error.";
  } else if (const std::string kept = kept_outputs(run); !kept.empty()) {
    end = ". The run stops with an error: its outputs are kept as " + kept + ".";
  }
  fl_write_line(run, 0,
                " **ERROR during write to standard output" +
                    (err != 0 ? ": " + std::string(std::strerror(err)) : std::string()) + end);
}

// Report of a failed write to standard output (step 6 of KVTOW): its lines
// go to the terminal, which may be the stream that failed, so the first
// failure of a run is also said on standard error.
void stdout_write_error(Run& run, Trace& tr, int iostat, int err) {
  KVTOWE(run, 't', 0, 'x', "  **ERROR during write to unit *");
  KVTOWE(run, 't', 0, 'x', "     (IOSTAT value is " + right_int(iostat, 12) + ".)");
  KVTIOS(run, iostat);
  say_console_failure(run, err);
  tr.fail("E-WRITE ERROR in KVTOW ");
}

// The lines of a failed write to a file unit.
void unit_write_error_lines(Run& run, int unit, int iostat) {
  // A write that fails while these lines go to the same unit is not
  // reported again.
  run.mod<KVTOWF>().reported = true;
  // Report lines of their own go to unit 0 of the file layer.
  fl_write_line(run, 0, "   ** ERROR during write to unit number " + right_int(unit, 12));
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x', " ?? Is the disk full?");
  fl_write_line(run, 0, "      (IOSTAT value is " + right_int(iostat, 12) + ".)");
  // Standard error, which may be all the user sees of a run whose LOG
  // failed, names the file too.
  if (const std::string disk = fl_disk_name(run, unit); !disk.empty())
    fl_write_line(run, 0, "      [File is '" + disk + "']");
  KVTUN(run, unit);
  KVTIOS(run, iostat);
}

void unit_write_error(Run& run, Trace& tr, int unit, int iostat) {
  unit_write_error_lines(run, unit, iostat);
  tr.fail("E-WRITE ERROR in KVTOW ");
}

// The LOG unit's buffer written out first, then every other unit's: the
// first failure, and its unit.
int write_out(Run& run, int& unit) {
  const KVRCONM& rc = run.get<KVRCONM>();
  const char lm = rc.pos(19);
  if ((lm == 'l' || lm == 'b') && fl_connected(run, rc.KVIRCON[3])) {
    unit = rc.KVIRCON[3];
    if (const int e = fl_flush(run, unit); e != 0) return e;
  }
  return fl_flush_all(run, unit);
}

// Width checks and the write to a file unit; false after a report.
bool checked_unit_write(Run& run, Trace& tr, int unit, char mode, std::string_view out, int len,
                        Status& st) {
  int width = 0;
  KVWIDE(run, unit, width, st);
  if (st.error()) return false;
  if (width < 2) {
    tr.internal("E - Output line length too short");
    return false;
  }
  if (mode == 'x') --width;
  if (len > width) {
    tr.internal("E - Character string too long");
    return false;
  }
  const int ios = write_unit_line(run, unit, out);
  if (ios != 0) {
    unit_write_error(run, tr, unit, ios);
    return false;
  }
  return true;
}

}  // namespace

void KVTOW(Run& run, char dest, int unit, char mode, Text line, Status& st) {
  Trace tr(run, "KVTOW ", st);
  bool term = false, to_unit = false;
  switch (dest) {
    case 't':
      term = true;
      break;
    case 'f':
      to_unit = true;
      break;
    case 'b':
      term = to_unit = true;
      break;
    case 'u':
      (unit == 0 ? term : to_unit) = true;
      break;
    default:
      return tr.internal("E-Unexpected ACT");
  }
  if (mode != 'a' && mode != 'x') return tr.internal("E-Unexpected SPACE");
  if (to_unit) {
    int connected = 0;
    KVFLATUN(run, unit, 1, "internal", connected, st);
    if (st.error()) return;
  }
  // The line up to its last non-blank, a blank line as one blank; after
  // the blank that the terminal mode puts first. Built with its newline on
  // the stack for the usual widths.
  const int n = QBSLL(line);
  const std::string_view body = n == 0 || (n == 1 && line.p[0] == ' ')
                                    ? std::string_view(" ")
                                    : std::string_view(line.p, static_cast<size_t>(n));
  const int len = static_cast<int>(body.size());
  char small[1024];
  std::vector<char> big;
  char* buf = small;
  if (body.size() + 2 > sizeof small) {
    big.resize(body.size() + 2);
    buf = big.data();
  }
  size_t used = 0;
  if (mode == 'x') buf[used++] = ' ';
  std::memcpy(buf + used, body.data(), body.size());
  used += body.size();
  buf[used] = '\n';
  const std::string_view out(buf, used);
  if (term) {
    char lm = 'n';
    int lu = 0;
    KVLOG(run, lm, lu, st);
    if (st.error()) return;
    if (lm == 'n' || lm == 'b') {
      std::ostream& o = *run.out;
      errno = 0;
      put_console(o, buf, used + 1);
      if (!console_written(run, o, lm)) return stdout_write_error(run, tr, 1, errno);
    }
    if (lm == 'l' || lm == 'b') {
      if (!checked_unit_write(run, tr, lu, mode, out, len, st)) return;
    }
  }
  if (to_unit) checked_unit_write(run, tr, unit, mode, out, len, st);
}

bool write_out_units(Run& run, Status& st) {
  int unit = 0;
  const int ios = write_out(run, unit);
  if (ios == 0) return true;
  const KVRCONM& rc = run.get<KVRCONM>();
  const char lm = rc.pos(19);
  if ((lm == 'l' || lm == 'b') && unit == rc.KVIRCON[3]) {
    Trace tr(run, "KVTOW ", st);
    unit_write_error(run, tr, unit, ios);
  } else {
    run.mod<KVTOWF>().reported = true;
    KVWERR(run, unit, ios, st);
  }
  return false;
}

bool write_out_console(Run& run, Status& st) {
  const char lm = run.get<KVRCONM>().pos(19);
  if (lm != 'n' && lm != 'b') return true;
  std::ostream& o = *run.out;
  errno = 0;
  o.flush();
  const int err = errno;
  if (console_written(run, o, lm)) return true;
  if (!st.error()) {
    Trace tr(run, "KVTOW ", st);
    stdout_write_error(run, tr, 1, err);
  }
  return false;
}

void console_after_log(Run& run) { run.mod<KVTOWF>().after_log = true; }

void console_after_commit(Run& run) { run.mod<KVTOWF>().committed = true; }

bool end_console(Run& run) {
  std::ostream& o = *run.out;
  errno = 0;
  o.flush();
  const int err = errno;
  const char lm = run.get<KVRCONM>().pos(19);
  const bool failed = (lm == 'n' || lm == 'b') && !console_written(run, o, lm);
  if (failed || run.get<KVTOWF>().deferred) say_console_failure(run, err, true);
  return !run.get<KVTOWF>().console;
}

void write_out_units_after_error(Run& run) {
  int unit = 0;
  const int ios = write_out(run, unit);
  if (ios == 0 || run.get<KVTOWF>().reported) return;
  unit_write_error_lines(run, unit, ios);
}

void KVWIDE(Run& run, int unit, int& width, Status& st) {
  // A unit of the table, asked before every line written to it: its width
  // straight from the table, as KVUNIT gives it.
  if (unit > 50 && unit <= 50 + KVUNI2M::kSize) {
    width = run.get<KVUNI2M>().WIDTH[static_cast<size_t>(unit - 50)];
    return;
  }
  Trace tr(run, "KVWIDE", st);
  int w = unit;
  KVUNIT(run, "width", w, st);
  if (st.error()) return;
  width = w;
}

}  // namespace kv
