// Opening sequential files: the open itself with its trial record, the
// conversion and echo layer with its explanations, and the name dialogue.
#include "startup/open_sequential.hpp"

#include <string>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/hafile.hpp"
#include "startup/close_position.hpp"
#include "startup/framing_convert.hpp"
#include "startup/open_direct.hpp"
#include "startup/report_file.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Longest file name handled: OPSFPN refuses a longer text, and OPSFL reads typed answers into a
// buffer of this size.
constexpr int kNameLen = 512;

// Status word: 'o' old, 'n' new, 'w' wro, 'k' nwk; ' ' when not recognised.
char status_code(Text status, Status& st) {
  // An error from a comparison is not tested here; callers look at st themselves before they trust
  // the code returned.
  const std::pair<const char*, char> words[] = {
      {"old", 'o'}, {"new", 'n'}, {"wro", 'w'}, {"nwk", 'k'}};
  for (auto [w, c] : words) {
    int eq = 0;
    ICCHEQ(status, w, eq, st);
    if (eq) return c;
  }
  return ' ';
}

bool is_word(Text t, const char* w, Status& st) {
  int eq = 0;
  ICCHEQ(t, w, eq, st);
  return eq != 0;
}

}  // namespace

void echo_opened(Run& run, int unit, Text message, Status& st) {
  name_on_disk(run, 0, unit, message, st);
}

int NLFNAM(Text name, int unused, Status& st) {
  (void)unused;
  (void)st;
  // A result of zero is treated by the callers as a blank name.
  return QBSLL(name);
}

// Finds the last occurrence of find in text, counted from 1. Both results stay zero when find is
// empty, longer than text or absent.
void KVFPLC(Text text, Text find, int& found, int& position, Status& st) {
  (void)st;
  found = 0;
  position = 0;
  if (find.len == 0 || find.len > text.len) return;
  const std::string_view s = text.sv(), t = find.sv();
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(t, from);
    if (at == std::string_view::npos) return;
    found = 1;
    position = static_cast<int>(at) + 1;
    // Stepping on by one character lets overlapping matches count: "aa" in "aaa" is met at offsets
    // 0 and 1, so position ends as 2.
    from = at + 1;
  }
}

// Does the opening for OPSEQ and OPSFPN. Many failures leave st without an error and opened at 0,
// with the cause in OPFAIL and OPIOS of the shared KVOPSQ; OPSFPN picks its explanation by OPFAIL,
// so a new refusal needs a number here and a text there.
void OPSEQ2(Run& run, int unit, Text name, Text status, Text form, int wantrl, int& rlused,
            int& opened, int silent, Status& st) {
  Trace tr(run, "OPSEQ2", st);
  KVOPSQ& op = run.mod<KVOPSQ>();
  // Both are cleared first, so a cause left by an earlier open is not taken for this one's.
  op.OPFAIL = 0;
  op.OPIOS = 0;
  opened = 0;
  const char sc = status_code(status, st);
  if (st.error()) return;
  bool formatted = is_word(form, "formatted", st);
  const bool unformatted = is_word(form, "unformatted", st);
  if (sc == ' ' || (!formatted && !unformatted)) {
    return tr.fail("E-Unexpected STATUS or FORM");
  }
  const int lfn = NLFNAM(name, 0, st);
  // A blank name is not an error: the caller sees opened 0 with OPFAIL 0 and gets the general
  // explanation.
  if (lfn == 0) return;
  const Text nm = name.sub(1, lfn);
  const std::string nms = nm.str();

  rlused = 0;
  if (formatted && wantrl > 0) {
    int mxrecl = 0;
    KVBNF1(run, "mxrecl", mxrecl, st);
    if (st.error()) return;
    // The wanted length is held to mxrecl, but never goes below 80, even if mxrecl is smaller. A
    // wantrl of 50 gives 80, and 120 gives 120 where mxrecl allows it.
    rlused = std::max(80, std::min(wantrl, mxrecl));
    // The action carries at most three digits: 120 becomes "w120", while any length above 999 is
    // passed as "w999" though rlused keeps the full value.
    std::string act = "w999";
    if (rlused <= 999) {
      FixedStr<12> digits;
      int L = 0;
      KVPITC(run, rlused, digits, L, st);
      if (st.error()) return;
      act = "w" + std::string(digits.c, static_cast<size_t>(L));
    }
    int u = unit;
    KVUNIT(run, act, u, st);
    if (st.error()) return;
  }

  FlOpenSpec how;
  how.form = formatted ? FlForm::Formatted : FlForm::Unformatted;
  // The I/O report: the no-file-handle advice, the status value and the
  // file layer's message; the file is not open.
  auto io_report = [&](int ios, bool inquire) {
    // The value is stored before anything is printed, so a silent caller can still read it from
    // OPIOS.
    op.OPIOS = ios;
    OPNOFH(run, nm, lfn, ios, st);
    // When no file handle was free, OPNOFH has set an error and said why, so the IOSTAT lines are
    // left out.
    if (st.error()) return;
    if (silent == 0) {
      KVTO1(run,
            inquire ? "     (IOSTAT value is %i, an Inquire error.)" : "     (IOSTAT value is %i.)",
            " ", ios, st);
      if (st.error()) return;
      KVTIOS(run, ios, nms);
    }
  };
  // "wro" opens the file once to try it, then again for use.
  const int tries = sc == 'w' ? 2 : 1;
  for (int t = 1; t <= tries; ++t) {
    bool exists = false, isopen = false;
    int other = 0;
    // Only a positive value counts as a failed inquiry.
    if (const int ios = fl_inquire(run, nms, exists, isopen, other); ios > 0)
      return io_report(ios, true);
    if (sc == 'n' || sc == 'k') {
      // A new file is made under a temporary name of its own and takes its
      // name when the run completes it; a file of the name stays until
      // then. The LOG and Report files ("nwk") are written under their
      // name unless a file of that name is there. A FIFO or character
      // device of the name is written directly, as the stream it is.
      bool stage = sc == 'n';
      // A scratch file (the temporary log) is made only under a name that
      // nothing holds: a name that is taken is the caller's to pass over.
      const bool fresh = run.get<KVFLAY>().making_scratch;
      // No message and no OPFAIL here: OPIOS alone tells the caller that the scratch name is
      // taken.
      if (exists && fresh) {
        op.OPIOS = kIosExists;
        return;
      }
      // The refusals below run before the open, so a refused name leaves the existing file
      // untouched. Each prints its own line and returns without an error, and OPFAIL selects the
      // advice that OPSFPN adds.
      if (exists) {
        std::string input, output;
        if (fl_is_run_input(run, nms, input)) {
          // An output never replaces a file the run reads.
          op.OPFAIL = 4;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " it would replace \\b'%s',\\b which this run reads.)", nm, input, 0, 0, st);
          if (st.error()) return;
          return;
        }
        if (fl_is_run_output(run, nms, output)) {
          // Nor one of its own outputs (under this name or another).
          op.OPFAIL = 5;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " it would replace \\b'%s',\\b which this run writes.)", nm, output, 0, 0, st);
          if (st.error()) return;
          return;
        }
        // A character device is exempt: it may be connected on more than one unit at once.
        if (isopen && fl_stream_kind(nms) != 'c') {  // connected on another unit of this run
          op.OPFAIL = 2;
          return;
        }
        // A FIFO is refused only where REOPENED is set, because closing it and opening it again
        // would break the stream for its reader.
        if (op.REOPENED && fl_stream_kind(nms) == 'f') {
          op.OPFAIL = 8;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " it is a FIFO, and a data file is closed and opened again.)", nm, " ", 0, 0, st);
          return;
        }
        // Something of the name exists and was not refused, so even "nwk" is now written beside it
        // rather than over it.
        stage = true;
      }
      how.status = FlStatus::New;
      how.staged = stage;
      how.output = true;
      int ios = fl_open(run, unit, nms, how);
      // The name was free at the inquiry but is taken now. This can arise only for "nwk", as "new"
      // is staged from the start, and the open is tried once more at most.
      if (ios == kIosExists && !stage && !fresh) {
        // Made meanwhile, by another run: written beside it, as over any
        // file of the name (and refused while that run is writing it).
        stage = true;
        how.staged = true;
        ios = fl_open(run, unit, nms, how);
      }
      if (ios > 0) {
        // A scratch file's refusal is its caller's to say or pass over.
        if (fresh) return io_report(ios, false);
        // From here each known iostat gets a sentence and an OPFAIL number of its own instead of
        // the IOSTAT lines; what is left over falls through to io_report with OPFAIL still 0.
        if (ios == kIosKind) {
          op.OPFAIL = 7;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:", " it is %s.)", nm, fl_kind(nms), 0, 0,
                st);
          return;
        }
        if (ios == kIosNotGiven) {
          op.OPFAIL = 9;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " it leads to a descriptor the program was not given.)", nm, " ", 0, 0, st);
          return;
        }
        // The two cases share a message call but not a number: 10 is the link and 11 the FIFO or
        // device. The path shown comes from KVFLAY, where the file layer left it, so no other open
        // may come between.
        if (ios == kIosPlantedLink || ios == kIosPlantedFile) {
          op.OPFAIL = ios == kIosPlantedLink ? 10 : 11;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                ios == kIosPlantedLink
                    ? " it leads through a link another user planted, \\b'%s'.\\b)"
                    : " it is a FIFO or device another user planted, \\b'%s'.\\b)",
                nm, run.get<KVFLAY>().other, 0, 0, st);
          return;
        }
        if (ios == kIosNotYours) {
          op.OPFAIL = 12;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " it is another user's file in a sticky folder, which this user may not "
                "replace.)",
                nm, " ", 0, 0, st);
          return;
        }
        if (ios == kIosBusy) {
          op.OPFAIL = 6;
          KVTO2(run, "\\n  (New file \\b'%s'\\b is refused:",
                " another run is writing it, as \\b'%s'.\\b)", nm, run.get<KVFLAY>().other, 0, 0,
                st);
          if (st.error()) return;
          return;
        }
        return io_report(ios, false);
      }
      const std::string disk = fl_disk_name(run, unit);
      // The open is believed only if the file is there on disk and the unit is connected;
      // otherwise the caller sees opened 0 and the general explanation.
      if (!fl_exists(disk) || !fl_connected(run, unit)) return;
      // A stream takes no trial record: its reader would get it.
      if (fl_is_stream(run, unit)) continue;
      // The trial record goes to the disk and is cut off again: the file
      // it proved writable is the one for use, checked once against the
      // other runs' outputs.
      int w =
          formatted ? fl_write_line(run, unit, "OPSEQ2") : rl_write(run, unit, "OPSEQ2", 6, true);
      // The restart is tried only when the trial record was written; a failure of either step
      // arrives in w and is handled alike.
      if (w == 0) w = fl_restart_new(run, unit);
      if (w != 0) {
        // The unit is closed before returning so that a file which could not be written does not
        // stay connected. OPFAIL 3 leads to the advice about write permission.
        fl_close(run, unit, true);
        op.OPFAIL = 3;
        op.OPIOS = w;
        return;
      }
      // Reached only by a "nwk" file that had to be staged because its name was taken.
      if (stage && sc == 'k') fl_stage_always(run, unit);
    } else {
      if (!exists) {
        // The system's reason goes before the failure is explained.
        if (const int why = fl_open_reason(nms, false); why > 0) io_report(why, false);
        return;
      }
      // The check of the binary kind comes before the open and only for files to be read. A
      // nonzero OPFAIL ends the attempt with nothing connected; OPSFPN has texts for 21 and 22.
      if (sc == 'o' && unformatted) {
        KVNYRTBF(run, nm, op.OPFAIL, st);
        if (st.error()) return;
        if (op.OPFAIL != 0) return;
      }
      // "wro" comes here too: the file must already exist, but it is opened without the read-only
      // flag.
      how.status = FlStatus::Old;
      how.readonly = sc == 'o';
      if (const int ios = fl_open(run, unit, nms, how); ios > 0) {
        // The particular reason is printed first; io_report below still adds the IOSTAT lines, and
        // OPFAIL stays 0.
        if (ios == kIosPlantedLink || ios == kIosPlantedFile) {
          KVTO2(run, "\\n  (File \\b'%s'\\b is not read:",
                ios == kIosPlantedLink
                    ? " it leads through a link another user planted, \\b'%s'.\\b)"
                    : " it is a FIFO or device another user planted, \\b'%s'.\\b)",
                nm, run.get<KVFLAY>().other, 0, 0, st);
          if (st.error()) return;
        }
        if (ios == kIosToBeReplaced) {
          // An input named after an output that is to replace it: the
          // output is held back and the input refused.
          op.OPFAIL = 1;
          KVTO2(run, "\\n  (File \\b'%s'\\b is not read:",
                " an output of this run, \\b'%s',\\b is to replace it.)", nm,
                run.get<KVFLAY>().other, 0, 0, st);
          if (st.error()) return;
        }
        return io_report(ios, false);
      }
      if (!fl_connected(run, unit)) {
        op.OPFAIL = 1;
        return;
      }
      // Only the open that is kept is rewound, so the caller starts at the first record. If the
      // rewind fails the unit is closed again, as the file counts as not opened.
      if (t == tries) {
        if (const int ios = fl_rewind(run, unit); ios > 0) {
          op.OPFAIL = 1;
          fl_close(run, unit, false);
          return io_report(ios, false);
        }
      }
      // The trial open of "wro" ends here; without this close the second pass would find the file
      // connected by this very unit.
      if (sc == 'w' && t == 1) {
        if (const int ios = fl_close(run, unit, false); ios != 0) {
          op.OPFAIL = 1;
          return io_report(ios, false);
        }
      }
    }
  }
  // Reached only when each pass ran to its end; the early returns above all leave opened at 0.
  opened = 1;
}

void OPSEQ(Run& run, int unit, Text name, Text status, Text form, int wantrl, int& rlused,
           int& opened, Status& st) {
  Trace tr(run, "OPSEQ ", st);
  OPSEQ2(run, unit, name, status, form, wantrl, rlused, opened, 0, st);
}

// Opens through OPSEQ and then does what depends on the kind: conversion of old binary files
// before the open, echo and reading of the creation information after it, and an explanation when
// the open failed. A failed open normally returns with opened 0 and no error.
void OPSFPN(Run& run, int unit, Text name, Text status, Text kind, int wantrl, int& rlused,
            int& opened, Status& st) {
  Trace tr(run, "OPSFPN", st);
  KVOPSQ& op = run.mod<KVOPSQ>();
  op.OPFAIL = 0;
  opened = 0;
  const char sc = status_code(status, st);
  char kc = ' ';
  if (is_word(kind, "header", st))
    kc = 'h';
  else if (is_word(kind, "formatted", st))
    kc = 'f';
  else if (is_word(kind, "unformatted", st))
    kc = 'u';
  else if (is_word(kind, "print", st))
    kc = 'p';
  // One test serves for the status word and the kind words above, as none of those comparisons is
  // checked singly.
  if (st.error()) return;
  if (sc == ' ' || kc == ' ') {
    return tr.fail("E-UNEXPECTED STATUS OR TYPE");
  }
  // Print files are output only, so just "new" and "nwk" are let through.
  if (kc == 'p' && (sc == 'o' || sc == 'w')) {
    return tr.fail("E--PRINT FILES CANNOT BE OLD FILES");
  }
  const bool unformatted = kc == 'h' || kc == 'u';
  if (name.len > kNameLen) {
    return tr.internal("E-CONVNM not long enough");
  }
  int converted = 0;
  // Only an existing binary file can need converting. CONVNM then holds the name that is really
  // opened, while name stays what the caller gave and is what the failure messages show.
  if (unformatted && sc == 'o') {
    KVCVBF(run, name, converted, op.CONVNM, st);
    if (st.error()) return;
  } else {
    op.CONVNM = name;
  }
  // Kept in the shared KVOPSQ beside CONVNM, so that other code can tell whether the name there is
  // a converted copy.
  op.CONVYN = converted ? 'y' : 'n';
  OPSEQ(run, unit, op.CONVNM, status, unformatted ? "unformatted" : "formatted", wantrl, rlused,
        opened, st);
  if (st.error()) return;
  if (opened) {
    // A converted copy is marked in the unit table, and the mark is read back at once: anything
    // but 'y' is an internal error, raised before the unit is set as temporary in the file layer.
    if (converted) {
      FixedStr<6> d;
      int u = unit;
      KVUNI2(run, "tempcopy", u, d, st);
      if (st.error()) return;
      FixedStr<1> mark;
      KVUNI2(run, "tempc?", u, mark, st);
      if (st.error()) return;
      if (mark[1] != 'y') {
        return tr.internal(std::string("E-Expect UNDESC=y but found UNDESC=") + mark[1]);
      }
      fl_set_temporary(run, unit);
    }
    bool echo = false, ci = false;
    KVEFO(run, echo, st);
    // The second setting is read only if the first gave no error, so an error from KVEFO is not
    // overwritten.
    if (!st.error()) KVECI(run, ci, st);
    if (st.error()) return;
    if (sc == 'n' || sc == 'k') {
      if (echo) echo_opened(run, unit, "Opened new file", st);
      if (st.error()) return;
      return;
    }
    if (sc == 'o') {
      if (echo) echo_opened(run, unit, "Opened existing file", st);
      if (st.error()) return;
      // The creation information is shown only when both settings are on, but the call is made
      // either way, so a file it cannot be read from is found even when nothing is echoed.
      RCREPW(run, unit, kind, echo && ci, 0, st);
      if (st.error()) {
        // The error is turned into a warning status and opened goes back to 0. A caller such as
        // OPSFL therefore sees a file that did not open and can ask for another name instead of
        // stopping.
        st.set("W-Problem reading Creation Information");
        KVWRN(run, "in", 1);
        opened = 0;
        KVTO1(run, "\\n  \\%\\% WARNING. Problem in reading the %s.",
              "Creation Information from this file.", 0, st);
        if (kc == 'h') KVTO(run, "    (Is this file really a Header Array file?)", st);
        // The opener's caller stops or asks for another name: this file
        // is not used, whichever it does.
        KVTO(run, " The file is not used.", st);
      }
      // Runs after the warning branch as well as after a good read, so a header file is left at
      // its start in both cases.
      if (kc == 'h') KVREW(run, unit, st);
      return;
    }
    if (echo) echo_opened(run, unit, "Opened, for writing, file", st);
    if (st.error()) return;
    if (kc == 'h') KVREW(run, unit, st);
    if (st.error()) return;
    return;
  }
  // Not opened: explain.
  if (sc == 'n' || sc == 'k') {
    KVTO1(run, "\\n **UNABLE TO OPEN NEW FILE \\b'%t'.", name, 0, st);
    if (st.error()) return;
    // The numbers are those set in OPSEQ2. Most of them already had a line printed there naming
    // the file, so only advice is added; the last branch covers a plain open failure with OPFAIL
    // 0.
    if (op.OPFAIL == 2) {
      KVTO1(run, " It seems that the existing version of this file\\n%s",
            "  may be in use in another application.", 0, st);
      KVTO1(run, " [If so, you will need to close the file in \\n%s.]",
            "  that application before proceeding here", 0, st);
      KVTO1(run, " Alternatively, perhaps the file is owned by another \\n%s.",
            "  user and you are not able to delete it", 0, st);
    } else if (op.OPFAIL == 3) {
      KVTO1(run, " Unable to write to new file \\n%s", name, 0, st);
      KVTO1(run, " Is this file open in another application or\\n%s",
            " is writing not permitted in this directory?", 0, st);
    } else if (op.OPFAIL == 4) {
      KVTO(run, " An output file may not replace a file that this run reads.", st);
    } else if (op.OPFAIL == 5) {
      KVTO(run, " Two outputs of one run may not be one file.", st);
    } else if (op.OPFAIL == 6) {
      KVTO(run, " Wait until the other run has ended, or choose another name.", st);
    } else if (op.OPFAIL == 7) {
      KVTO(run, " An output file may be a regular file, a FIFO or a character device.", st);
    } else if (op.OPFAIL == 9) {
      KVTO(run, " A descriptor's name may name only a descriptor the program was given.", st);
    } else if (op.OPFAIL == 10) {
      KVTO(run, " Such a link may have been planted: it is not followed.", st);
    } else if (op.OPFAIL == 11) {
      KVTO(run, " Such a FIFO or device may have been planted: it is not written.", st);
    } else if (op.OPFAIL == 12) {
      KVTO(run, " Its owner, or the folder's, may replace it; or choose another name.", st);
    } else if (op.OPFAIL == 8) {
      KVTO(run, " A data file may be a regular file or a character device.", st);
    } else {
      KVTO2(run, "\\n This may be because this is not a legal file name, or",
            "\\n an existing version of this file may be in use\\n%s\\n%s",
            " in another application. If so, you will need to close the",
            " file in that application before proceeding here.", 0, 0, st);
    }
  } else if (op.OPFAIL == 1) {
    KVTO1(run, "\\n **UNABLE TO OPEN EXISTING FILE \\b'%t'.", name, 0, st);
    KVTO1(run, " It seems that the file may be in use in %s.", "another application", 0, st);
    KVTO1(run, " If so, you will need to close the file in \\n%s.",
          "  that application before proceeding here", 0, st);
  } else if (op.OPFAIL == 21 || op.OPFAIL == 22) {
    KVTO1(run, "\\n **UNABLE TO OPEN EXISTING FILE \\b'%t'.", name, 0, st);
    if (op.OPFAIL == 21)
      KVTO2(run, "This file is a Zebrund binary file. You need to %t",
            "\\n to a Nyrol binary file before this program %t.", "convert it", "read it", 0, 0,
            st);
    else
      KVTO2(run, "This file is a Nyrol binary file. You need to %t",
            "\\n to a Zebrund binary file before this program %t.", "convert it", "read it", 0, 0,
            st);
  } else {
    // OPFAIL 0 arrives here, for instance for a blank name or a file that does not exist.
    KVTO1(run, "\\n **UNABLE TO OPEN FILE \\b'%t'.", name, 0, st);
    KVTO2(run, "\\n This may be because this file does not exist, or",
          "\\n  because this is not a legal file name,\\n%s\\n%s",
          "  or an existing version of this file may be in use",
          "  in another application. If so, you will need to", 0, 0, st);
    KVTO1(run, "  close the file in that application before\\n%s", "  proceeding here.", 0, st);
  }
}

// Builds the full name in lusname, from the name given or from a typed answer, and opens it
// through OPSFPN. It repeats until the file opens, an error is set or the user gives up. After a
// return without error opened must still be tested, and lusname then holds the last name tried.
void OPSFL(Run& run, int unit, int namegiven, Text namexs, Text status, Text kind, int addsuffix,
           Text suffix, int usedefault, Text defnm, int wantrl, int& rlused, MutText lusname,
           int& lusnamelen, int essential, int& opened, Status& st) {
  Trace tr(run, "OPSFL ", st);
  auto internal = [&](const char* msg) { tr.internal(msg); };
  lusname.assign(" ");
  lusnamelen = 1;
  opened = 0;
  const int maxl = lusname.len;
  // A local copy, because the offer is withdrawn once the default has failed.
  bool offer_default = usedefault != 0;
  int lsuf = 0;
  if (addsuffix) {
    lsuf = NLFNAM(suffix, 0, st);
    if (lsuf < 1) return internal("E-Invalid SUFFIX");
  }
  for (;;) {
    FixedStr<kNameLen> work;
    bool took_default = false;
    bool blank_start = false;
    if (namegiven) {
      // A blank name still counts as one character; it goes on to OPSFPN and fails there as a name
      // that cannot be opened.
      const int L = std::max(1, NLFNAM(namexs, 0, st));
      if (L > kNameLen) return internal("E-NAMEXS too short");
      work = namexs.sub(1, L);
    } else {
      if (addsuffix) {
        KVTO(run, "\\n Input the full name (excluding suffix) of this file.", st);
        if (!st.error())
          KVTO2(run, "  (The suffix '%s' will be ", "appended automatically to your input.)",
                suffix.sub(1, lsuf), " ", 0, 0, st);
      } else {
        KVTO(run, "\\n Input the full name (INCLUDING suffix) of this file.", st);
      }
      if (st.error()) return;
      int ldef = 0;
      if (offer_default) {
        ldef = NLFNAM(defnm, 0, st);
        if (ldef < 1) return internal("E-Unexpected DEFNM");
        // Checked before the default is offered, as a default cut to fit would name a different
        // file from the one shown to the user.
        if (addsuffix && ldef + lsuf > maxl) return internal("DEFNM plus SUFFIX too long");
        KVTO1(run, "   Enter a CARRIAGE-RETURN to use the name \\b   '%t'.", defnm.sub(1, ldef), 0,
              st);
        if (st.error()) return;
      }
      KVINCS(run, work, st);
      if (st.error()) return;
      // With a default on offer only a wholly blank answer takes it. An answer that merely starts
      // with a blank is used as typed, while without a default it is turned down.
      if (offer_default && work.is_blank()) {
        work = defnm.sub(1, ldef);
        took_default = true;
      } else if (!offer_default && work[1] == ' ') {
        KVTO(run, " Filenames should not begin with a blank character.", st);
        if (st.error()) return;
        blank_start = true;
      }
    }
    // An answer turned down for its leading blank skips the open but still goes through the checks
    // below, just like a file that did not open.
    if (!blank_start) {
      const int ln = NLFNAM(work, 0, st);
      int n = 0;
      std::string built;
      if (!addsuffix) {
        n = std::max(ln, 1);
        // A name that does not fit lusname is an internal error when the program gave it, but is
        // cut to maxl when it was typed.
        if (n > maxl) {
          if (namegiven) return internal("E-NAME too long");
          n = maxl;
        }
        built = std::string(work.c, static_cast<size_t>(n));
      } else if (namegiven) {
        n = ln + lsuf;
        if (n > maxl) return internal("E-NAME plus SUFFIX too long");
        built = std::string(work.c, static_cast<size_t>(ln)) + suffix.sub(1, lsuf).str();
      } else if (maxl - lsuf <= 0) {
        // The suffix alone fills lusname, so no character of the typed name is kept.
        built = suffix.sub(1, lsuf).str();
        n = lsuf;
      } else {
        // The typed part gives way to the suffix: with maxl 20 and a suffix of 4, a 30-character
        // answer is cut to 16 and n is 20.
        const int k = std::min(ln, maxl - lsuf);
        built = std::string(work.c, static_cast<size_t>(k)) + suffix.sub(1, lsuf).str();
        n = k + lsuf;
      }
      if (n < 1) return internal("E-Invalid LUSNAM");
      lusname.assign(Text(built));
      lusnamelen = n;
      const int check = NLFNAM(lusname.text(), 0, st);
      // Makes sure that the name stored is as long as the name built. A length of 1 that measures
      // 0 is allowed, being the blank name.
      if (check != n && !(n == 1 && check == 0)) return internal("E-Unexpected NLFNAM value");
      OPSFPN(run, unit, lusname.text().sub(1, n), status, kind, wantrl, rlused, opened, st);
      if (st.error()) return;
      if (opened) return;
    }
    // Failures end here in one of four ways: an error for an essential file, an error outside
    // recovery mode, a plain return for a given name, or a question whether to try again. The
    // order decides which one wins.
    if (essential) {
      return tr.fail("E-Unable to open an essential file");
    }
    bool recovery = false;
    KVREC(run, recovery, st);
    if (st.error()) return;
    if (!recovery) {
      return tr.fail("E-Unexpected input in non-recovery mode");
    }
    // Trying again would use the same name and fail the same way, so the caller gets opened 0
    // instead.
    if (namegiven) return;
    bool again = false;
    KVDFNM(run, again, st);
    if (st.error()) return;
    if (!again) return;
    // The next round then asks without the default, and a bare carriage return is no longer
    // accepted.
    if (took_default) offer_default = false;
  }
}

// For a name already known. A wanted length of 0 means that no record width is set, and the length
// used is dropped.
void OPFLPN(Run& run, int unit, Text name, Text status, Text kind, int& opened, Status& st) {
  Trace tr(run, "OPFLPN", st);
  int used = 0;
  OPSFPN(run, unit, name, status, kind, 0, used, opened, st);
}

// Asks for the full name with no default or suffix. Not being essential, a failure may lead to
// another question, and opened can be 0 on return.
void OPFILE(Run& run, int unit, Text status, Text kind, MutText nameused, int& opened, Status& st) {
  Trace tr(run, "OPFILE", st);
  int used = 0, len = 0;
  OPSFL(run, unit, 0, " ", status, kind, 0, " ", 0, " ", 0, used, nameused, len, 0, opened, st);
}

// As OPFILE, but the user types the name without its suffix; nameused gets both parts joined.
void OPAPPS(Run& run, int unit, Text status, Text kind, Text suffix, MutText nameused, int& opened,
            Status& st) {
  Trace tr(run, "OPAPPS", st);
  int used = 0, len = 0;
  OPSFL(run, unit, 0, " ", status, kind, 1, suffix, 0, " ", 0, used, nameused, len, 0, opened, st);
}

// The default is given without its suffix: with addsuffix set, the suffix is joined to the default
// just as to a typed name.
void OPSFOD(Run& run, int unit, Text defnm, Text status, Text kind, int addsuffix, Text suffix,
            MutText nameused, int& opened, Status& st) {
  Trace tr(run, "OPSFOD", st);
  int used = 0, len = 0;
  OPSFL(run, unit, 0, " ", status, kind, addsuffix, suffix, 1, defnm, 0, used, nameused, len, 0,
        opened, st);
}

// Asks nothing: the name is given, so there is a single attempt. A failure returns opened 0 in
// recovery mode and an error otherwise.
void OPFLPS(Run& run, int unit, Text status, Text kind, Text name, Text suffix, MutText nameused,
            int& opened, Status& st) {
  Trace tr(run, "OPFLPS", st);
  int used = 0, len = 0;
  OPSFL(run, unit, 1, name, status, kind, 1, suffix, 0, " ", 0, used, nameused, len, 0, opened, st);
}

}  // namespace kv
