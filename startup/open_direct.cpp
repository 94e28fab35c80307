// Direct-access opens and the no-free-file-handle report.
#include "startup/open_direct.hpp"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "startup/framing_convert.hpp"
#include "startup/open_sequential.hpp"

namespace kv {

namespace {

// status: 'o' old, 'n' new; form: 'f' formatted, 'u' unformatted; false
// when either word is not recognised.
bool recognise(Text status, Text form, char& s, char& f, Status& st) {
  // Both codes start blank, so an unmatched word leaves its blank behind and the result is false.
  s = f = ' ';
  int eq = 0;
  ICCHEQ(status, "old", eq, st);
  if (eq) s = 'o';
  ICCHEQ(status, "new", eq, st);
  if (eq) s = 'n';
  ICCHEQ(form, "formatted", eq, st);
  if (eq) f = 'f';
  ICCHEQ(form, "unformatted", eq, st);
  if (eq) f = 'u';
  return s != ' ' && f != ' ';
}

}  // namespace

void OPNOFH(Run& run, Text name, int namelen, int iostat, Status& st) {
  Trace tr(run, "OPNOFH", st);
  const int nofh = no_file_handle_iostat(run);
  // Zero from the lookup means there is no such iostat to compare with. Other iostats return
  // silently, so callers can pass on whatever a failed open gave them and go on with their own
  // report.
  if (nofh == 0 || iostat != nofh) return;
  const std::string id = compiler_identifier(run);
  KVTO1(run, "\\%\\% Unable to open file %s", name.sub(1, namelen), 0, st);
  KVTO1(run, " Not enough file handles (IOSTAT = %i, %t)", FixedStr<6>(id).text(), iostat, st);
  KVTO(run, "\\n\\%\\% You need to raise the limit of open files", st);
  KVTO(run, "    of this process (see 'ulimit -n' in the shell", st);
  KVTO(run, "    that starts the program), then try running again.", st);
  // This sets the error that callers test after the call; it stops them from adding the general
  // explanation of a failed open.
  tr.fail("E - Not enough file handles");
}

void OPDIR(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints, int nreals,
           int& opened, Status& st) {
  Trace tr(run, "OPDIR ", st);
  opened = 0;
  char s, f;
  if (!recognise(status, form, s, f, st)) {
    return tr.fail("E-Unexpected STATUS or FORM");
  }
  // With nchars 80, nints 2 and nreals 3, an unformatted record is 80 + 4 * 5 = 100 bytes, while a
  // formatted one stays at 80 and ignores both counts.
  const int recl = f == 'f' ? nchars : nchars + 4 * (nints + nreals);
  const int lfn = QBSLL(name);
  const Text nm = name.sub(1, lfn);
  FlOpenSpec how;
  how.form = f == 'f' ? FlForm::Formatted : FlForm::Unformatted;
  how.access = FlAccess::Direct;
  how.recl = recl;
  int refused = 0;  // the iostat of a name a new file may not take
  if (s == 'n') {
    // A new file is made under a temporary name of its own beside the name
    // and takes the name only when the run completes; a file of the name
    // stays untouched until then, and is never one the run reads.
    bool exists = false, isopen = false;
    int other = 0;
    std::string input;
    // An inquiry that itself fails is passed over here; the open below then gives the iostat to
    // report.
    if (fl_inquire(run, nm.sv(), exists, isopen, other) == 0 && exists) {
      std::error_code ec;
      // The error code argument keeps a failed look at the path from throwing; it then counts as
      // no directory.
      if (std::filesystem::is_directory(std::string(nm.sv()), ec)) {
        refused = kIosIsDir;
      } else if (isopen) {
        refused = kIosExists;
      } else if (fl_is_run_input(run, nm.sv(), input)) {
        KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
              " it would replace \\b'%s',\\b which this run reads.)", nm, input, 0, 0, st);
        if (st.error()) return;
        refused = kIosExists;
      }
    }
    how.status = FlStatus::New;
    how.staged = true;
    how.output = true;
  } else {
    how.status = FlStatus::Old;
  }
  // The order matters: a blank name and a refused one never reach fl_open, yet both go through the
  // same failure report as a real open error.
  const int ios = lfn == 0       ? kIosBadName
                  : refused != 0 ? refused
                                 : fl_open(run, unit, nm.sv(), how);
  if (ios == 0) {
    opened = 1;
    return;
  }
  // For want of file handles this sets an error and the return follows. After other failures st
  // stays as it was, so the caller has to look at opened.
  OPNOFH(run, name, lfn, ios, st);
  if (st.error()) return;
  KVTO1(run, "     (IOSTAT value is %i.)", " ", ios, st);
}

void OPDPFN(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints,
            int nreals, int& opened, Status& st) {
  Trace tr(run, "OPDPFN", st);
  opened = 0;
  char s, f;
  // The words are checked before the call so that a bad one fails under this routine's own
  // message; OPDIR then gets the full standard words rebuilt from the two codes.
  if (!recognise(status, form, s, f, st)) {
    return tr.fail("E-UNEXPECTED STATUS OR TYPE");
  }
  OPDIR(run, unit, name, s == 'n' ? "new" : "old", f == 'f' ? "formatted" : "unformatted", nchars,
        nints, nreals, opened, st);
  if (st.error()) return;
  if (opened) {
    bool echo = false;
    KVEFO(run, echo, st);
    if (st.error()) return;
    if (echo) {
      echo_opened(run, unit, s == 'n' ? "Opened new file" : "Opened existing file", st);
      if (st.error()) return;
    }
    return;
  }
  // OPDIR has already printed the IOSTAT line by now, so this explanation follows it.
  KVTO1(run, "\\n **UNABLE TO OPEN FILE \\b'%t'.", name, 0, st);
  if (st.error()) return;
  KVTO2(run, "\\n This may be because this file does not exist, or",
        "\\n  because this is not a legal file name, or\\n%s",
        "   for one of several other reasons.", " ", 0, 0, st);
}

}  // namespace kv
