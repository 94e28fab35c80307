// I/O and memory error reports.
#include "frame/io_reports.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/unit_table.hpp"

namespace kv {

namespace {

// KVAERR and KVDERR leave their error in the status for the caller's trace;
// only a failed message is traced here (PERET directly: no guard, whose
// line would follow the status set at the end).
void memory_report(Run& run, Text first, int iostat, Text name, Text err, Status& st) {
  // If one of the two messages fails, its own error stays in the status in place of err, and the
  // routine's line is traced here.
  KVTO(run, first, st);
  if (st.error()) return PERET(run, name);
  KVTO1(run, " (IOSTAT value is %i.)", " ", iostat, st);
  if (st.error()) return PERET(run, name);
  KVTIOS(run, iostat);
  st.set(err);
}

}  // namespace

void KVAERR(Run& run, int iostat, Status& st) {
  memory_report(run, "\\n \\%\\% Unable to allocate sufficient memory.", iostat, "KVAERR",
                "E-Insufficient memory", st);
}

void KVDERR(Run& run, int iostat, Status& st) {
  memory_report(run, "\\n \\%\\% Error deallocating memory.", iostat, "KVDERR",
                "E-Deallocation error", st);
}

void KVEOFE(Run& run, int unit, Status& st) {
  // The message gets a status of its own, so a failure in writing it is dropped and the caller
  // still receives the end-of-file error.
  Status own;
  KVTO2(run, "\\n  **STOP since end of file reached during",
        "\\n    a read statement from unit number %i.", " ", " ", unit, 0, own);
  KVTUN(run, unit);
  st.set("E--END OF FILE DURING READ");
}

// Goes from the unit and status value to the unit's description and file, then to the file layer's
// message. st is set last, whatever became of those lines.
void KVRERR(Run& run, int unit, int iostat, Status& st) {
  Status own;
  KVTO2(run, "\\n  **STOP since error during read from unit number %i.",
        "\\n     (IOSTAT value is %i.)", " ", " ", unit, iostat, own);
  KVTUN(run, unit);
  KVTIOS(run, iostat);
  st.set("E-Read error");
}

void KVWERR(Run& run, int unit, int iostat, Status& st) {
  Status own;
  KVSWER(run, true, own);
  // Whatever KVSWER left is dropped, so the message below starts with a cleared status.
  own.clear();
  KVTO2(run, "\\n  ** ERROR during write to unit number %i.",
        "\\n     (IOSTAT value is %i.) \\n%s\\n", " Is the disk full?", " ", unit, iostat, own);
  KVTUN(run, unit);
  KVTIOS(run, iostat);
  st.set("E-WRITE ERROR");
}

// An internal write has no unit, so no unit or file line follows the message.
void KVIWER(Run& run, int iostat, Status& st) {
  Status own;
  KVTO2(run, "\\n  ** ERROR during internal write.", "\\n     (IOSTAT value is %i.)", " ", " ",
        iostat, 0, own);
  KVTIOS(run, iostat);
  st.set("E-Internal write error");
}

void KVEFER(Run& run, int unit, int iostat, Status& st) {
  Status own;
  KVTO2(run, "\\n  **STOP since error putting ENDFILE record on %s %i.",
        "\\n     (IOSTAT value is %i.)", "unit number", " ", unit, iostat, own);
  KVTIOS(run, iostat);
  // Unlike the other reports, this one keeps an error already in st, so the first cause stays
  // visible to the caller.
  if (!st.error()) st.set("E-ENDFILE error");
}

void KVTIOS(Run& run, int iostat) { KVTIOS(run, iostat, {}); }

void KVTIOS(Run& run, int iostat, std::string_view name) {
  std::string msg = fl_iomsg(iostat, name);
  // What another user may have planted is named.
  if ((iostat == kIosPlantedLink || iostat == kIosPlantedFile) && !run.get<KVFLAY>().other.empty())
    msg += ": '" + run.get<KVFLAY>().other + "'";
  // A view into msg, which must therefore stay unchanged until the lines are written.
  const std::string_view m = trimmed(Text(msg));
  if (m.empty()) return;
  KVTOWE(run, 't', 0, 'x', " ");
  KVTOWE(run, 't', 0, 'x', "%% Nyrol error message is:");
  KVTOWE(run, 't', 0, 'x', m);
  KVTOWE(run, 't', 0, 'x', " ");
}

void KVTUN(Run& run, int unit) {
  Status own;
  FixedStr<6> desc;
  // The look-up gets a copy, so unit still names the right file below, whatever the call does with
  // its argument.
  int u = unit;
  KVUNI2(run, "desc", u, desc, own);
  // A look-up that leaves any status, or finds no description, only drops this line; the file is
  // still named.
  if (own.blank() && !desc.is_blank()) KVTOWE(run, 't', 0, 'x', "  [Unit is " + desc.str() + "]");
  const std::string disk = fl_disk_name(run, unit);
  if (!disk.empty()) report_file_names(run, "  [", "File is", "]", disk, fl_name(run, unit));
}

// From KVTUN, disk "a.tmp" and name "a.out" give "  [File is 'a.tmp']" and "  [It was to take the
// name 'a.out']"; an empty or equal name gives only the first line.
void report_file_names(Run& run, std::string_view open, std::string_view what,
                       std::string_view close, const std::string& disk, const std::string& name) {
  const std::string o(open), c(close);
  KVTOWE(run, 't', 0, 'x', Text(o + std::string(what) + " '" + disk + "'" + c));
  if (!name.empty() && name != disk)
    KVTOWE(run, 't', 0, 'x', Text(o + "It was to take the name '" + name + "'" + c));
}

}  // namespace kv
