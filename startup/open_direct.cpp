// Direct-access opens and the no-free-file-handle report.
#include "startup/open_direct.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "startup/framing_convert.hpp"
#include "startup/open_sequential.hpp"
#include "startup/run_control.hpp"

namespace kv {

namespace {

// status: 'o' old, 'n' new; form: 'f' formatted, 'u' unformatted; false
// when either word is not recognised.
bool recognise(Text status, Text form, char& s, char& f, Status& st) {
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
  if (nofh == 0 || iostat != nofh) return;
  const std::string id = compiler_identifier(run);
  KVTO1(run, "\\%\\% Unable to open file %s", name.sub(1, namelen), 0, st);
  KVTO1(run, " Not enough file handles (IOSTAT = %i, %t)", FixedStr<6>(id).text(), iostat, st);
  KVTO(run, "\\n\\%\\% You need to raise the limit of open files", st);
  KVTO(run, "    of this process (see 'ulimit -n' in the shell", st);
  KVTO(run, "    that starts the program), then try running again.", st);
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
  const int recl = f == 'f' ? nchars : nchars + 4 * (nints + nreals);
  const int lfn = QBSLL(name);
  const Text nm = name.sub(1, lfn);
  FlOpenSpec how;
  how.form = f == 'f' ? FlForm::Formatted : FlForm::Unformatted;
  how.access = FlAccess::Direct;
  how.recl = recl;
  if (s == 'n') {
    bool exists = false, isopen = false;
    int other = 0;
    if (fl_inquire(run, nm.sv(), exists, isopen, other) == 0 && exists) {
      const int ios = fl_delete(nm.sv());
      if (ios > 0) {
        // The existing file stays; the run ends through the error exit.
        KVTOWE(run, 't', 0, 'x', " ");
        KVTOWE(run, 't', 0, 'x', "   ** ERROR deleting existing file '" + nm.str() + "'.");
        KVTOWE(run, 't', 0, 'x', "      (IOSTAT value is " + std::to_string(ios) + ".)");
        KVTIOS(run, ios);
        return tr.fail("E-Unable to delete existing file");
      }
      KVTO1(run, "\\n  (Existing file \\b'%s'\\b has been deleted.)", nm, 0, st);
      if (st.error()) return;
    }
    how.status = FlStatus::New;
  } else {
    how.status = FlStatus::Old;
  }
  const int ios = lfn == 0 ? kIosBadName : fl_open(run, unit, nm.sv(), how);
  if (ios == 0) {
    opened = 1;
    return;
  }
  OPNOFH(run, name, lfn, ios, st);
  if (st.error()) return;
  KVTO1(run, "     (IOSTAT value is %i.)", " ", ios, st);
}

void OPDPFN(Run& run, int unit, Text name, Text status, Text form, int nchars, int nints,
            int nreals, int& opened, Status& st) {
  Trace tr(run, "OPDPFN", st);
  opened = 0;
  char s, f;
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
  KVTO1(run, "\\n **UNABLE TO OPEN FILE \\b'%t'.", name, 0, st);
  if (st.error()) return;
  KVTO2(run, "\\n This may be because this file does not exist, or",
        "\\n  because this is not a legal file name, or\\n%s",
        "   for one of several other reasons.", " ", 0, 0, st);
}

}  // namespace kv
