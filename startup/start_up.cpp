// Start-up: run-control defaults, the start day, the temporary log, the
// command line and its basic options, the banner and the program's path.
#include "startup/start_up.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/large_memory.hpp"
#include "frame/conversion.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "frame/warning_counter.hpp"
#include "startup/basic_options.hpp"
#include "startup/command_line.hpp"
#include "startup/date_time.hpp"
#include "startup/duplicate_policy.hpp"
#include "startup/end_of_run.hpp"
#include "startup/input_lines.hpp"
#include "startup/report_file.hpp"
#include "startup/temp_log.hpp"

namespace kv {

namespace {

// Brings a run from nothing to the point where the program's own work can begin. KVSTRT drives it:
// it wipes the run-control switches and entries, gives them their defaults, reads the command
// line, settles the basic options, and then shows the banner and the paths. The smaller routines
// store or fetch single facts in the same run-control state, such as the program's name, version,
// compiler and start day. Order matters, since the wipe would destroy anything stored before it.
constexpr char kRelease[] = "<KELVARO  Release 9.0   April 2005>";

// Known compilers: long identifier and two-character code.
struct Compiler {
  const char* id;
  // Must have two characters, as KVSCMP and KVCCMP use code[0] and code[1] directly.
  const char* code;
};
constexpr Compiler kCompilers[] = {
    {"GNUCC", "gc"},
    {"NYRVF", "nv"},
    {"ZEBRF", "zf"},
    {"PLNF", "pf"},
};

}  // namespace

Text build_compiler_identifier() { return "GNUCC"; }

// Besides giving the release text it stores the release number in entry 14, so a call made for the
// text alone also changes the run-control state.
void RELINF(Run& run, MutText release, Status& st) {
  (void)st;
  release.assign(kRelease);
  run.mod<KVRCONM>().KVIRCON[14] = 90000;
}

// Keeps the name in upper case in positions 31 to 38, cut or blank-filled to 8 characters. If the
// conversion fails, the old name stays.
void KVSPRN(Run& run, Text name, Status& st) {
  Trace tr(run, "KVSPRN", st);
  FixedStr<8> w(name);
  QBTRCS(run, w, "UPPER", st);
  if (st.error()) return;
  KVRCONM& rc = run.mod<KVRCONM>();
  for (int i = 1; i <= 8; ++i) rc.set(30 + i, w[i]);
}

void KVPRN(Run& run, MutText name) {
  // Blanked first because the loop fills at most 8 characters; a longer receiver keeps blanks
  // after them, and a shorter one gets only the start of the name.
  name.assign(Text(""));
  const KVRCONM& rc = run.get<KVRCONM>();
  for (int i = 1; i <= name.len && i <= 8; ++i) name.p[i - 1] = rc.pos(30 + i);
}

void KVSPVI(Run& run, int version) { run.mod<KVRCONM>().KVIRCON[15] = version; }

void KVPVI(Run& run, int& version) {
  const int v = run.get<KVRCONM>().KVIRCON[15];
  // The wipe in KVSTRT leaves -1 in an entry, so a version not set reads as 1, while a stored 0 is
  // returned as 0.
  version = v < 0 ? 1 : v;
}

void KVSCMP(Run& run, Status& st) {
  (void)st;
  KVRCONM& rc = run.mod<KVRCONM>();
  // Stays when no table entry matches. For "GNUCC" the loop picks "gc", giving "g" in position 27
  // and "c" in 28.
  const char* code = "??";
  for (const Compiler& c : kCompilers) {
    if (eq_fixed(build_compiler_identifier(), Text(c.id))) code = c.code;
  }
  rc.set(27, code[0]);
  rc.set(28, code[1]);
}

void KVCCMP(Run& run, MutText identifier, Status& st) {
  (void)st;
  const KVRCONM& rc = run.get<KVRCONM>();
  const char have[2] = {rc.pos(27), rc.pos(28)};
  for (const Compiler& c : kCompilers) {
    if (have[0] == c.code[0] && have[1] == c.code[1]) return identifier.assign(Text(c.id));
  }
  identifier.assign(Text("??"));
}

// Finds the program's path and the current directory independently. Not finding one is only
// reported on the output, with its known flag left false; it does not itself set an error.
void KVLAPNCD(Run& run, Status& st) {
  Trace tr(run, "KVLAPNCD", st);
  KVBAS1& b = run.mod<KVBAS1>();
  const KVPATHSRC& src = run.get<KVPATHSRC>();
  b.PROGRAMFULLPATHNAME.blank();
  b.CURRENTDIRECTORY.blank();
  b.PROGRAMFULLPATHNAMEKNOWN = false;

  char buf[513];
  ssize_t n = -1;
  // A path supplied in KVPATHSRC goes before the system's link, and fail_path rules out both,
  // leaving n at -1.
  if (!src.fail_path && !src.exe_path.empty()) {
    n = static_cast<ssize_t>(std::min<size_t>(src.exe_path.size(), 512));
    std::copy_n(src.exe_path.data(), n, buf);
  } else if (!src.fail_path) {
    // readlink adds no end mark, so the length n has to go along with buf wherever it is used.
    n = readlink("/proc/self/exe", buf, 512);
  }
  if (n <= 0) {
    KVTO(run, "\\n Cannot find full pathname of running EXE.", st);
  } else {
    b.PROGRAMFULLPATHNAMEKNOWN = true;
    b.PROGRAMFULLPATHNAME = Text(buf, static_cast<int>(n));
    // PROGRAMPATH is not blanked above, so a lookup that fails leaves its earlier value.
    b.PROGRAMPATH = b.PROGRAMFULLPATHNAME;
    KVTO1(run, "\\n Full path name of running EXE is: %s", Text(buf, static_cast<int>(n)), 0, st);
  }
  if (st.error()) return;

  b.CURRENTDIRECTORYKNOWN = false;
  char dir[PATH_MAX + 1];
  const char* got = src.fail_dir ? nullptr : getcwd(dir, sizeof dir);
  const int m = got == nullptr ? 0 : static_cast<int>(std::string(dir).size());
  // A directory longer than 512 characters counts as not found rather than being cut.
  if (m <= 0 || m > 512) {
    KVTO(run, "\\n Cannot find current directory.\\n", st);
  } else {
    b.CURRENTDIRECTORYKNOWN = true;
    b.CURRENTDIRECTORY = Text(dir, m);
    KVTO1(run, "\\n Current directory is: %s\\n", Text(dir, m), 0, st);
  }
}

void KVPNCD(Run& run, Status& st) {
  Trace tr(run, "KVPNCD", st);
  KVBAS1& b = run.mod<KVBAS1>();
  b.PROGRAMFULLPATHNAME.blank();
  b.CURRENTDIRECTORY.blank();
  b.PROGRAMFULLPATHNAMEKNOWN = false;
  // KVLAPNCD clears this flag only after its first message, and returns before that if the message
  // fails. Clearing it here keeps an old true from surviving beside a blank directory.
  b.CURRENTDIRECTORYKNOWN = false;
  KVLAPNCD(run, st);
}

void ECHPRV(Run& run, Text idline, Status& st) {
  Trace tr(run, "ECHPRV", st);
  run.mod<ECHPRVM>().IDLINE = idline;
  FixedStr<70> release;
  RELINF(run, release, st);
  KVTO1(run, "\\n%t", idline, 0, st);
  if (st.error()) return;
  KVTO1(run, "  This program accesses some of the routines in the %s", "KELVARO software release",
        0, st);
  if (st.error()) return;
  KVTO1(run, "%t", release, 0, st);
}

// Stores the start day in entry 49 and the year in entry 50. If a part of the date cannot be read,
// neither entry is written and no error is raised for it.
void KVSDNO(Run& run, Status& st) {
  KVRCONM& rc = run.mod<KVRCONM>();
  FixedStr<11> date;
  KVDATE(run, date, st);
  if (st.error()) return;
  int dok = 0, day = 0, mok = 0, month = 0, yok = 0, year = 0;
  // Characters 1-2 are the day, 4-6 the month's name and 8-11 the year; those at 3 and 7 are
  // skipped. In 07-Apr-2005 that gives 7, April and 2005.
  KVCTIP(run, date.text().sub(1, 2), dok, day, st);
  if (st.error()) return;
  // KVCMN gives the number before its flag, the other way round from KVCTIP.
  KVCMN(date.text().sub(4, 6), month, mok, st);
  if (st.error()) return;
  KVCTIP(run, date.text().sub(8, 11), yok, year, st);
  if (st.error()) return;
  if (dok != 0 && mok != 0 && yok != 0) {
    rc.KVIRCON[49] = KVDNO(month, day, year);
    rc.KVIRCON[50] = year;
  }
}

void KVSTRT(Run& run, Text idline, Text years, bool showcopyright, bool askbasic, Text kind,
            int version, Status& st) {
  st.clear();  // the run starts here: no earlier status counts
  heap_on_large_page();
  Trace tr(run, "KVSTRT", st);
  KVRCONM& rc = run.mod<KVRCONM>();
  // The wipe must come before every setter below, including KVSPVI and KVSDNO, whose entries 15,
  // 49 and 50 it would reset to -1.
  rc.KVIRCON.fill(-1);
  rc.KVRCON = std::string(128, '?');
  run.mod<KVTOGM>().stop = KVSTOP;
  KVSPVI(run, version);
  KVSAPN(run, ' ');
  {
    char c = ' ';
    int l = 0, p = 0, n = 0;
    KVSTIL(run, 'b', 'n', c, l, p, n, st);
    if (st.error()) return;
  }
  KVSDNO(run, st);
  if (st.error()) return;
  KVSPRN(run, kind, st);
  if (st.error()) return;

  KVSSTP(run, false);
  KVWRN(run, "st", 0);
  {
    int u = 0;
    KVUNIT(run, "begin", u, st);
    if (st.error()) return;
  }
  // From here to the duplicate policy the defaults are set. They stand before KVPCML so that they
  // cannot overwrite a choice made on the command line.
  KVSLOG(run, false, 0, ' ', st);
  if (st.error()) return;
  KVSREC(run, true, st);
  if (st.error()) return;
  KVSSCC(run, false, st);
  if (st.error()) return;
  KVSFPR(run, true, st);
  if (st.error()) return;
  KVSCMF(run, false, st);
  if (st.error()) return;
  KVSSTI(run, 'n', 0, st);
  if (st.error()) return;
  KVSSIF(run, false, 0, st);
  if (st.error()) return;
  KVSEHA(run, "on", st);
  if (st.error()) return;
  KVSEFO(run, true, st);
  if (st.error()) return;
  KVSECI(run, true, st);
  if (st.error()) return;
  KVSRPT(run, false, 0, st);
  if (st.error()) return;
  KVSWER(run, false, st);
  if (st.error()) return;
  KVSTLF(run, true, st);
  if (st.error()) return;
  KVSCLF(run, true, true, st);
  if (st.error()) return;
  {
    bool flag = false;
    int unit = 0;
    FixedStr<512> none;
    // With flag false KVDFRO ignores unit and none: it stores "n" in position 20, -1000 in entry 6
    // and a blank name. The "se" call does the same with position 22 and entry 7.
    KVDFRO(run, "so", flag, unit, none, st);
    if (st.error()) return;
    KVDFRO(run, "se", flag, unit, none, st);
    if (st.error()) return;
  }
  KVSCMP(run, st);
  if (st.error()) return;
  {
    char policy = 'd', seen = 'n';
    KVDPHS(run, 's', policy, seen, 0, st);
    if (st.error()) return;
  }
  KVTLOG(run, idline, st);
  if (st.error()) return;
  KVPCML(run, kind, st);
  if (st.error()) return;

  KVBAS1& b = run.mod<KVBAS1>();
  // Options given on the command line need KVCBOP even when the program does not ask for any. With
  // askbasic false and LOGCML true it is called with nomenu true; with askbasic true and one input
  // file named, nomenu is true as well.
  if (askbasic || b.STICML || b.LOGCML || b.LONCML) {
    bool nomenu = !askbasic;
    if (b.PGNUMINFILES > 0 || b.PGNUMOUTFILES > 0 || b.PGNUMOTHERWORDSCOMMANDLINE > 0)
      nomenu = true;
    KVCBOP(run, idline, true, nomenu, st);
    if (st.error()) return;
  }
  ECHPRV(run, idline, st);
  if (st.error()) return;
  if (showcopyright) {
    KVTO1(run, "\\n    <<Copyright %t  The authors of this program>>", years, 0, st);
    if (st.error()) return;
  }
  KVPNCD(run, st);
  if (st.error()) return;
  b.ARITHMETICPROBLEMFATAL = true;
  b.NUMBERARITHMETICPROBLEMSFOUND = 0;
  // Errors have returned above, so the caller starts with a cleared status.
  st.clear();
}

}  // namespace kv
