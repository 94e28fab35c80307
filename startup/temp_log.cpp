// Temporary log: opening, copying into the LOG file, ending.
#include "startup/temp_log.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "startup/close_position.hpp"
#include "startup/date_time.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/suffix_table.hpp"

namespace kv {

namespace {

constexpr const char* kMarker = "$$$XYXYXY$$$";

}  // namespace

void log_banner(Run& run, int unit, Text idline, Status& st) {
  FixedStr<40> when;
  KVTDC(run, when, st);
  if (st.error()) return;
  FixedStr<70> release;
  RELINF(run, release, st);
  KVTOG(run, 'f', unit, "\\n This KELVARO log file was created %t by the program",
        "\\n  %t\\n which accesses some of the routines in",
        " the KELVARO software release\\n  %t\\n", when, idline, release, 0, 0, 0.0f, 0.0f, st);
}

void KVTLOG(Run& run, Text idline, Status& st) {
  Trace tr(run, "KVTLOG", st);
  int unit = 0;
  KVUNIT(run, "new", unit, st);
  if (st.error()) return;
  FixedStr<4> suffix;
  int slen = 0;
  KVSUF(run, "log", suffix, slen, st);
  if (st.error()) return;
  KVSEFO(run, false, st);
  if (st.error()) return;
  remove_stale_scratch(run, {});
  FixedStr<30> name;
  int opened = 0;
  int failed = 0;  // the iostat that ended the names' tries
  {
    // The temporary log is a scratch file of the run: marked as it is made.
    struct Making {
      bool& on;
      explicit Making(bool& b) : on(b) { on = true; }
      ~Making() { on = false; }
    } making(run.mod<KVFLAY>().making_scratch);
    // Each name is tried once, in turn: the fixed names, then names of the
    // process's own, so that no run is without one while the folder can
    // hold a file. A name that is taken, by another run or a file of the
    // user's, is passed over in silence; what the folder refuses (a full
    // disk, a folder not written or not there) ends the tries and is said
    // once, below. A name free when asked for and then not made (another
    // run made it first), or made and gone at once, is lost: ten thousand
    // of them end the tries, as where the folder keeps no file.
    int lost = 0;
    for (int k = 1; opened == 0; ++k) {
      name = temp_name(Text(suffix.c, slen), k);
      bool exists = false, isopen = false;
      int other = 0;
      if (fl_inquire(run, trimmed(name.text()), exists, isopen, other) == 0 && exists) continue;
      int rlused = 0;
      OPSEQ2(run, unit, name, "nwk", "formatted", 0, rlused, opened, 1, st);
      if (st.error()) return;
      failed = run.get<KVOPSQ>().OPIOS;
      if (opened != 0) break;
      const bool held = failed == kIosExists || failed == kIosBusy || failed == kIosKind;
      if (!held) fl_close(run, unit, false);
      if ((failed != 0 && !held) || ++lost == 10000) break;
    }
  }
  if (opened == 0) {
    // Where and why: the folder of the names tried and the system's reason.
    const std::string tried = fl_absolute(trimmed(name.text()));
    const size_t slash = tried.rfind('/');
    const std::string folder = slash == 0 ? "/" : tried.substr(0, slash);
    const std::string why = fl_iomsg(failed != 0 ? failed : fl_open_reason(tried, true), tried);
    Status own;
    if (slash != std::string::npos && !why.empty())
      KVTO2(run, "\\n (No file can be made in the folder \\b'%t':", "\\b %t.)", Text(folder),
            Text(why), 0, 0, own);
    return tr.fail("E-Unable to open temporary log file");
  }
  fl_lock_scratch(run, unit);
  KVSEFO(run, true, st);
  if (st.error()) return;
  KVSLOG(run, true, unit, 'b', st);
  if (st.error()) return;
  log_banner(run, unit, idline, st);
}

void KVPLOG(Run& run, int logunit, Status& st) {
  Trace tr(run, "KVPLOG", st);
  bool silent = false;
  KVSIL(run, silent, st);
  if (st.error()) return;
  char mode = 'n';
  int tu = 0;
  KVLOG(run, mode, tu, st);
  if (st.error()) return;
  if (!((mode == 'b' && !silent) || (mode == 'l' && silent))) {
    return tr.internal("E-Unexpected TLOGCH");
  }
  int ios = fl_write_line(run, tu, kMarker);
  if (ios != 0) {
    KVWERR(run, tu, ios, st);
    return tr.fail();
  }
  KVREW(run, tu, st);
  if (st.error()) return;
  for (;;) {
    std::string raw;
    ios = fl_read_line(run, tu, raw);
    if (ios > 0) {
      KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
            "\\n     (IOSTAT value is %i.)", " ", " ", tu, ios, st);
      return tr.fail("E--READ ERROR");
    }
    if (ios < 0) {
      KVTO2(run, "\\n  **STOP since end of file reached during",
            "\\n    a read statement from unit number %i.", " ", " ", tu, 0, st);
      return tr.fail("E--END OF FILE DURING READ");
    }
    if (raw.size() > 1024) raw.resize(1024);
    if (trimmed(Text(raw)) == kMarker) {
      CLSEQ(run, tu, "delete", st);
      return;
    }
    const Text t(raw);
    const int n = raw.empty() ? 1 : QBSLL(t);
    const std::string out = raw.empty() ? std::string(" ") : raw.substr(0, static_cast<size_t>(n));
    ios = fl_write_line(run, logunit, out);
    if (ios != 0) {
      KVWERR(run, logunit, ios, st);
      return tr.fail();
    }
  }
}

void KVTLG(Run& run, bool& templog, bool keep, Status& st) {
  Trace tr(run, "KVTLG ", st);
  if (templog) {
    char mode = 'n';
    int tu = 0;
    KVLOG(run, mode, tu, st);
    if (st.error()) return;
    if (mode != 'b') {
      return tr.internal("E-Unexpected TLOGCH");
    }
    if (!keep) {
      CLSEQ(run, tu, "delete", st);
      if (st.error()) return;
      KVSLOG(run, false, 0, 'n', st);
      if (st.error()) return;
    }
    templog = false;
  }
  KVLFRP(run, st);
}

}  // namespace kv
