// The files a run writes besides its data files: the Solution file and the
// coefficient-values files (SLC, UDC, AVC of a simulation; CVL), with their
// top headers and the copies of the model's headers and of the Command
// file; the Extrapolation Accuracy and the SWK/PWK work files; the Display
// file.
#include <string>
#include <vector>

#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "frame/conversion.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "hafile/text_blocks.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modules/command_store.hpp"
#include "modules/header_transfer.hpp"
#include "modules/run_file_flags.hpp"
#include "startup/close_position.hpp"
#include "startup/command_line.hpp"
#include "startup/date_time.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Units of the Solution, SLC or CVL, UDC and AVC files that are open.
std::vector<int> open_value_files(Run& run, const QGRUNF& f) {
  // Reports what is open at the moment of the call, so it belongs after the openings in
  // coefficient_value_files.
  QGRFLG& fl = run.mod<QGRFLG>();
  const QGCVLM& cv = run.get<QGCVLM>();
  std::vector<int> u;
  if (fl[RunFile::SolOpen]) u.push_back(f.SLNUN);
  // The SLC and CVL files share SLCUN, so one test covers both and the unit enters the list once.
  if (cv.SLCOPEN || cv.CVLOPEN) u.push_back(cv.SLCUN);
  // UDC and AVC have no open flag of their own; a wanted file with a nonzero unit stands for an
  // open one.
  if (f.UDCWANTED && f.UDCUN != 0) u.push_back(f.UDCUN);
  if (f.AVCWANTED && f.AVCUN != 0) u.push_back(f.AVCUN);
  return u;
}

// The suffix sits in a 20-character field with its length kept apart. Cutting to len leaves the
// padding out of the name: "run1" and a suffix of length 4 give 8 characters.
std::string cat(const std::string& root, const FixedStr<20>& suf, int len) {
  return root + std::string(suf.text().sub(1, len).sv());
}

// The XXWT and XXNB headers of a file written in the run's write type.
void write_type_headers(Run& run, int unit, Status& st) {
  FixedStr<2> wt = run.get<KVBAS1>().PROGRAMSLFILEWRITETYPE;
  KVFLWT(run, "wr", unit, wt, st);
  if (st.error()) return;
  int nb = 4;
  KVFLNB(run, "wr", unit, nb, st);
}

}  // namespace

// Finds the name, opens the file and writes its top headers. It must come before
// coefficient_value_files in a run that has a Solution file, because that routine reads SolOpen to
// choose where the model's headers go.
void solution_file(Run& run, RunFileWork& w, Text idline, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  const KVBAS1& b = run.get<KVBAS1>();
  int opened = 0;
  if (w.cmf) {
    FixedStr<512> root;
    const bool found = statement_file_name(run, w, "solution file =", 4, root, st);
    if (st.error()) return;
    if (found) {
      // A name from a statement may carry the suffix, which OPFLPS is given again, so it is
      // dropped first. CMROOT has already lost its ".cmf" and is used as it is.
      KVOMSF(run, root, w.SLNSUF.text().sub(1, w.LSLNSUF), st);
      if (st.error()) return;
    } else if (w.rootknown) {
      root = w.CMROOT;
    } else {
      // Reached when no statement names the file and the Command file's name does not end in
      // ".cmf", so there is no root to fall back on. The two hints match the two ways out.
      KVTOG(run, 't', 0, "\\n \\%\\% Solution file name has not been specified.",
            "\\n (Put a statement of the form", "\\n  \"solution file = <file_name> ;\"\\n%s",
            " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
      KVTO2(run, "(Alternatively, change Command file name suffix to \".CMF\".",
            "\\n Then Solution file will be given same name as %s.)", "Command file", " ", 0, 0,
            st);
      if (st.error()) return;
      return tr.fail("E-Solution file name not specified");
    }
    OPFLPS(run, f.SLNUN, "new", "unformatted", root, w.SLNSUF.text().sub(1, w.LSLNSUF), f.SLNFILE,
           opened, st);
    if (st.error()) return;
    if (opened) {
      name_on_disk(run, 0, f.SLNUN, "Solution file is", st);
      if (st.error()) return;
    }
  } else {
    KVTO1(run, "\\n Solution file\\n%s", " -------------", 0, st);
    if (st.error()) return;
    OPAPPS(run, f.SLNUN, "new", "unformatted", w.SLNSUF.text().sub(1, w.LSLNSUF), f.SLNFILE, opened,
           st);
    if (st.error()) return;
  }
  // Serves both branches: a Command-file name that could not be opened skips its message above and
  // fails here.
  if (!opened) return tr.fail("E-Unable to open Solution file");
  fl[RunFile::SolOpen] = true;
  f.LSLN = QBSLL(f.SLNFILE);
  // The creation record must agree with the run's write type, which write_type_headers records a
  // little further down.
  const bool b4 = eq_fixed(b.PROGRAMSLFILEWRITETYPE, "4b");
  WRCREF(run, f.SLNUN, idline, b4 ? "unformatted" : "header", st);
  if (st.error()) return;
  FixedStr<40> date;
  KVTDC(run, date, st);
  if (st.error()) return;
  WRTMDT(run, f.SLNUN, "unformatted", date, "XXTD", "when SL4 and SLC files created", st);
  if (st.error()) return;
  write_type_headers(run, f.SLNUN, st);
  if (st.error()) return;
  FixedStr<6> pgname;
  KVPRN(run, pgname);
  PUTCV(run, f.SLNUN, "XXPG", CStrs(&pgname), 1, 1, 1, 6,
        "Program which created this Solution file", st);
  if (st.error()) return;
  KVWPRI(run, f.SLNUN, st);
  if (st.error()) return;
  const int32_t one = 1;
  PUTIV(run, f.SLNUN, "XXVN", &one, 1, 1, 1, 1, "Solution file Version number", st);
  if (st.error()) return;
  // The present echo setting is kept so that it can be put back after the last of the long texts.
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  struct LongText {
    const char* header;
    std::string text;
    const char* longname;
  };
  // A path that is not known is replaced by a fixed phrase, so the header is still written and a
  // reader of the file finds an entry for it.
  const LongText texts[] = {
      {"PGNM",
       b.PROGRAMFULLPATHNAMEKNOWN ? std::string(b.PROGRAMFULLPATHNAME.trim()) : "<not known>",
       "Full path name of program which wrote this file"},
      {"WDIR", b.CURRENTDIRECTORYKNOWN ? std::string(b.CURRENTDIRECTORY.trim()) : "<not known>",
       "Working directory when this file was written"},
      {"CMDL", b.KVCOMMANDLINE, "Command line when this file was written"},
  };
  for (const LongText& t : texts) {
    // The buffer is built anew for each text, so no tail of a longer text is carried into the next
    // header.
    FixedStr<2048> buf{Text(t.text)};
    PUTCSHA(run, buf, f.SLNUN, t.header, t.longname, 256, st);
    if (st.error()) return;
  }
  KVSEHA(run, echo, st);
}

// Works in three stages: decide which files are wanted, open them, then write the headers they
// share. The choice of files is settled before the first opening, so a refused combination leaves
// none of these files behind. The WANTED flags in QGRUNF carry the decisions from stage to stage.
void coefficient_value_files(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr,
                             Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGCVLM& cv = run.mod<QGCVLM>();
  QGRFLG& fl = run.mod<QGRFLG>();
  KVCM& cm = run.mod<KVCM>();
  const KVBAS1& b = run.get<KVBAS1>();
  const std::string root = w.solution_root(f);

  // 4-7. What is wanted.
  f.SLCWANTED = m.PGDSIM;
  // A simulation writes the SLC file by default; the flag starts at 1, so only a statement that
  // declines it turns it off.
  if (w.cmf && f.SLCWANTED) {
    int flag = 1;
    CMPYN(run, "slc file", flag, "Will produce SLC file", "Will not produce SLC file", cm, st);
    if (st.error()) return;
    f.SLCWANTED = flag != 0;
  }
  // UDC and AVC are off by default, and without a Command file they stay off, since nothing else
  // here can ask for them.
  f.UDCWANTED = f.AVCWANTED = false;
  if (m.PGDSIM && w.cmf) {
    // The word on the command line settles the matter: the "udc file" statement is then not looked
    // at, even if it says no.
    if (run.get<QGPROGM>().WORDS.udc) {
      KVTO(run, "[Will produce UDC file (command line).]", st);
      if (st.error()) return;
      f.UDCWANTED = true;
    } else {
      int flag = 0;
      CMPYN(run, "udc file", flag, "Will produce UDC file", "Will not produce UDC file", cm, st);
      if (st.error()) return;
      f.UDCWANTED = flag != 0;
    }
    int flag = 0;
    CMPYN(run, "avc file", flag, "Will produce AVC file", "Will not produce AVC file", cm, st);
    if (st.error()) return;
    f.AVCWANTED = flag != 0;
    // The AVC file needs both others. With "avc file = yes" alone, SLC is on by default and UDC
    // off, so the hint asks for "udc file = yes" only.
    if (f.AVCWANTED && !(f.SLCWANTED && f.UDCWANTED)) {
      // The hint names what the Command file lacks or declines.
      const char* hint = !f.UDCWANTED && !f.SLCWANTED
                             ? "   [Add \"udc file = yes ;\" and remove \"slc file = no ;\","
                         : !f.UDCWANTED ? "   [Add \"udc file = yes ;\","
                                        : "   [Remove \"slc file = no ;\",";
      KVTO1(run, "\\n \\%\\% Can only write AVC file if producing both %t.", "SLC and UDC files", 0,
            st);
      if (!st.error()) KVTO(run, hint, st);
      if (!st.error())
        KVTO(run, "    or remove \"avc file = yes ;\" from your Command file.]\\n", st);
      if (st.error()) return;
      return tr.fail("E-AVC/SLC/UDC problem");
    }
  }
  f.CVLWANTED = false;
  if (w.cmf) {
    std::string word;
    int found = 0, iv = 0;
    float rv = 0.0f;
    CMPSC(run, "CVL file =", 'c', 4, found, word, iv, rv, cm, st);
    if (st.error()) return;
    f.CVLWANTED = found != 0;
    f.CVLFILE = Text(trimmed(Text(word)));
    // "CVL file = yes" asks for the default name and is turned into "<cmf>", which is replaced
    // further down. The length test makes the match exact: "yes1" stays a file name.
    if (QBSLL(f.CVLFILE) == 3 && eq_fixed_nocase(f.CVLFILE.text().sub(1, 3), "yes"))
      f.CVLFILE = "<cmf>";
    // In a simulation the request is dropped with a notice and the run goes on. This keeps the CVL
    // file from competing with the SLC file for SLCUN.
    if (f.CVLWANTED && m.PGDSIM) {
      KVTO1(run, "\\n Ignoring request to write CVL file since %t.\\n", "are doing simulation", 0,
            st);
      if (st.error()) return;
      f.CVLWANTED = false;
    }
  }
  if (f.SLCWANTED || f.CVLWANTED) {
    if (f.SLCWANTED && f.CVLWANTED) return tr.internal("E-DOSLC/WRCVL problem");
    const std::string code = f.SLCWANTED ? "slc" : "cvl";
    const std::string up = f.SLCWANTED ? "SLC" : "CVL";
    // The current SYSCOEF is the default, so without a statement it stays as it was. The keyword
    // depends on the file: "slc system_coefficients" in a simulation, otherwise "cvl
    // system_coefficients".
    int flag = f.SYSCOEF ? 1 : 0;
    CMPYN(run, Text(code + " system_coefficients"), flag,
          Text("Will write system-initiated coefficients to " + up + " file"),
          Text("Will not write system-initiated coefficients to " + up + " file"), cm, st);
    if (st.error()) return;
    f.SYSCOEF = flag != 0;
    // One unit is reserved for whichever of the two files is wanted; the openings below rely on
    // it.
    KVUNI2(run, "new", cv.SLCUN, f.SLCWANTED ? "SLCUN" : "CVLUN", st);
    if (st.error()) return;
  }

  // 8. The CVL file.
  if (f.CVLWANTED) {
    KVTO(run, "\\n (Will write CVL file)", st);
    if (st.error()) return;
    // The name is brought to one form: with CMROOT "run1", "<cmf>" becomes "run1" and then
    // "run1.cvl", while "out.cvl" loses its suffix and gets it back.
    KVREPS(run, "cmf", w.rootknown, w.CMROOT, f.CVLFILE, st);
    if (st.error()) return;
    KVOMSF(run, f.CVLFILE, ".cvl", st);
    if (st.error()) return;
    const int L = QBSLL(f.CVLFILE);
    // The name field holds 512 characters, so a root of up to 508 fits and one of 509 is refused
    // rather than cut.
    if (L + 4 > 512) return tr.fail("E-NAME plus SUFFIX too long");
    f.CVLFILE = Text(std::string(f.CVLFILE.text().sub(1, L).sv()) + ".cvl");
    // Must come before the opening as "new", which would otherwise replace a data file the run is
    // to read.
    refuse_output_over_input(run, "CVL", f.CVLFILE, w.inputs, tr, st);
    if (st.error()) return;
    int opened = 0;
    OPFLPN(run, cv.SLCUN, f.CVLFILE, "new", "header", opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail("E-Unable to open CVL file");
    cv.CVLOPEN = true;
    // The CVL file gets its date and write-type headers here; the common block further down serves
    // the SLC, UDC and AVC files.
    FixedStr<40> date;
    KVTDC(run, date, st);
    if (st.error()) return;
    WRTMDT(run, cv.SLCUN, "unformatted", date, "XXTD", "when CVL file created", st);
    if (st.error()) return;
    write_type_headers(run, cv.SLCUN, st);
    if (st.error()) return;
  }
  // 9-12. The SLC, UDC and AVC files of a simulation.
  if (f.SLCWANTED) {
    // The name is made from the Solution root, so the files of one simulation differ only in their
    // suffixes.
    f.SLCFILE = Text(root + ".slc");
    int opened = 0;
    OPFLPN(run, cv.SLCUN, f.SLCFILE, "new", "unformatted", opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail("E-Unable to open SLC file");
    cv.SLCOPEN = true;
  }
  if (f.SLCWANTED || f.CVLWANTED) {
    WRCREF(run, cv.SLCUN, idline, "header", st);
    if (st.error()) return;
  }
  struct Extra {
    bool wanted;
    int* unit;
    const char* desc;
    const char* suffix;
    FixedStr<512>* name;
    const char* failure;
    const char* remark;
  };
  // Unit and name are held as pointers into QGRUNF, so the loop fills in the real fields while
  // both files go through the same steps.
  const Extra extras[] = {
      {f.UDCWANTED, &f.UDCUN, "UDCUN", ".udc", &f.UDCFILE, "E-Unable to open UDC file",
       "when SL4 and UDC files created"},
      {f.AVCWANTED, &f.AVCUN, "AVCUN", ".avc", &f.AVCFILE, "E-Unable to open AVC file",
       "when SL4 and AVC files created"},
  };
  for (const Extra& e : extras) {
    if (!e.wanted) continue;
    KVUNI2(run, "new", *e.unit, e.desc, st);
    if (st.error()) return;
    *e.name = Text(root + e.suffix);
    int opened = 0;
    OPFLPN(run, *e.unit, *e.name, "new", "unformatted", opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail(e.failure);
    WRCREF(run, *e.unit, idline, "header", st);
    if (st.error()) return;
  }
  // The date is taken once, so the stamps of these files agree with one another. A CVL run does
  // not enter this block.
  if (cv.SLCOPEN || f.UDCWANTED || f.AVCWANTED) {
    FixedStr<40> date;
    KVTDC(run, date, st);
    if (st.error()) return;
    // Unit 0 marks a file that is not written, and the loop passes over it.
    const std::pair<int, const char*> tops[] = {
        {cv.SLCOPEN ? cv.SLCUN : 0, "when SL4 and SLC files created"},
        {f.UDCWANTED ? f.UDCUN : 0, "when SL4 and UDC files created"},
        {f.AVCWANTED ? f.AVCUN : 0, "when SL4 and AVC files created"},
    };
    for (auto [unit, remark] : tops) {
      if (unit == 0) continue;
      WRTMDT(run, unit, "unformatted", date, "XXTD", remark, st);
      if (st.error()) return;
      write_type_headers(run, unit, st);
      if (st.error()) return;
    }
  }

  // 13-17. The model's headers and the Command file, echo off.
  FixedStr<5> echo;
  KVEHA(run, echo, st);
  if (st.error()) return;
  KVSEHA(run, "off", st);
  if (st.error()) return;
  // The model's headers and the Command file are copied to one file: the Solution file, or the CVL
  // file in a run without one. When models is false, target is not used.
  const int target = fl[RunFile::SolOpen] ? f.SLNUN : cv.SLCUN;
  const bool models = m.PGDSIM || f.CVLWANTED;
  char hbuf[4];
  bool found = false;
  if (models) {
    // A missing header is no error here: found stays false and the copy is left out.
    PSFILS(run, f.AXTUN, "QBFL", hbuf, 4, found, st);
    if (st.error()) return;
    if (found) KVTRHD(run, "QBFL", f.AXTUN, target, st);
    if (st.error()) return;
  }
  if (m.PGDSIM) {
    PSFILS(run, f.AXTUN, "STFL", hbuf, 4, found, st);
    if (st.error()) return;
    if (found) KVTRHD(run, "STFL", f.AXTUN, f.SLNUN, st);
    if (st.error()) return;
  }
  // Taken after the last opening, so that the loops below reach each open value file.
  const std::vector<int> open = open_value_files(run, f);
  if (models) {
    FixedStr<40> stamp;
    FixedStr<70> ln;
    RDTMDT(run, f.AXTUN, "unformatted", "DTXT", found, stamp.c, 40, ln, st);
    if (st.error()) return;
    // Unlike the headers above, the time stamp is required. It is copied unchanged, so each value
    // file carries the same stamp as the AXT/RVT file it came from.
    if (!found) return tr.internal("E-Time/date stamp not found on AXT/RVT file");
    for (int unit : open) {
      WRTMDT(run, unit, "unformatted", stamp, "XXTT", "when QORDA created MIN,AXT/RVT files", st);
      if (st.error()) return;
    }
  }
  // "TSFN" goes to every value file that is open (none in most data-only
  // runs: then the Table file is not searched).
  found = false;
  if (!open.empty()) PSFILS(run, f.AXTUN, "TSFN", hbuf, 4, found, st);
  if (st.error()) return;
  if (found) {
    FixedStr<256> tsfn[2];
    int n = 0, slen = 256;
    FixedStr<70> ln;
    GETCVN(run, f.AXTUN, "TSFN", Strs(tsfn), 2, 1, n, slen, ln, st);
    if (st.error()) return;
    for (int unit : open) {
      // Blank names could be read back with length 0; the string length passed on is kept at 1 or
      // more.
      PUTCV(run, unit, "TSFN", CStrs(tsfn), 2, 1, n, std::max(slen, 1), ln, st);
      if (st.error()) return;
    }
  }
  // The Command file is opened a second time on a unit of its own. If it cannot be opened, the
  // copy is left out and the run goes on, but its name is still written below.
  if (models && w.cmf) {
    int u = 0;
    KVUNI2(run, "new", u, "XCMFUN", st);
    if (st.error()) return;
    int opened = 0, rl = 0;
    OPSEQ(run, u, b.CMDFIL, "old", "formatted", 0, rl, opened, st);
    if (st.error()) return;
    if (opened) {
      // A coefficient-values file is a header-array file, so the Command
      // file always goes there in the header-array form; the Solution file
      // follows the run's write type.
      const bool b4 = fl[RunFile::SolOpen] && eq_fixed(b.PROGRAMSLFILEWRITETYPE, "4b");
      int got = 0, nlines = 0;
      KVDT4B(run, b4 ? "tto4b" : "ttoha", u, target, 0, "CMDF", got, nlines, st);
      if (st.error()) return;
      CLSEQ(run, u, "keep", st);
      if (st.error()) return;
    }
    // The unit was reserved before the opening was tried, so it is given back whether or not the
    // file opened.
    KVUNIT(run, "end", u, st);
    if (st.error()) return;
    // The header holds 256 characters, so a longer name is stored by its first 256.
    FixedStr<256> name{b.CMDFIL.text().sub(1, 256)};
    for (int unit : open) {
      PUTCV(run, unit, "CMFN", CStrs(&name), 1, 1, 1, 256, "Name of the Command file", st);
      if (st.error()) return;
    }
  }
  // What the CVL file holds so far is bookkeeping: a run that ends with an
  // error before writing to it removes it.
  if (cv.CVLOPEN) fl_mark_opening(run, cv.SLCUN);
  KVSEHA(run, echo, st);
}

// Settles the question of the Extrapolation Accuracy file, then creates the two scratch files.
// Names are built from the Solution root, so the Solution file's name must be settled first.
void extrapolation_and_work_files(Run& run, RunFileWork& w, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  const QGSOLM& s = run.get<QGSOLM>();
  const std::string root = w.solution_root(f);
  // Only the names are formed for these two. EWKFILE is set whatever it held before, including a
  // name made from the Equations file.
  f.EWKFILE = Text(cat(root, w.EWKSUF, w.LEWKSUF));
  f.UWKFILE = Text(cat(root, w.UWKSUF, w.LUWKSUF));
  const bool debug1 = run.get<QGDEBG>().DEBG[1] != 0;
  // With a single multi-step solution and DEBG[1] zero, nothing is asked and the statement is not
  // looked at, so a "yes" in the Command file is then not refused.
  if (debug1 || s.NMSTSL > 1) {
    char answer = 'n';
    if (w.cmf) {
      int found = 0;
      CMPSOC(run, "extrapolation accuracy file =", 5, "yn", found, answer, run.mod<KVCM>(), st);
      if (st.error()) return;
      if (!found) answer = 'n';
    } else {
      KVTO(run, "\\n Do you want an Extrapolation Accuracy file?  [y/N]  ", st);
      if (st.error()) return;
      answer = typed_yes(run, st) ? 'y' : 'n';
      if (st.error()) return;
    }
    // Nothing of this system writes the file's report, the figures of
    // accuracy of each result: the file is never made. A Command file that
    // asks for it is refused here, before the run has begun; an answer at
    // the terminal is told so, and the run goes on without the file.
    if (answer == 'y' && w.cmf) {
      KVTO(run, "\\n \\%\\% This program writes no Extrapolation Accuracy file.", st);
      if (!st.error())
        KVTO(run, "   [Remove \"extrapolation accuracy file = yes ;\" from your Command file.]",
             st);
      if (st.error()) return;
      return tr.fail("E-No Extrapolation Accuracy file in this program");
    }
    if (answer == 'y') KVTO(run, "\\n (This program writes no Extrapolation Accuracy file.)", st);
    if (!st.error()) KVTO(run, " (Not creating an Extrapolation Accuracy file)", st);
    if (st.error()) return;
  }
  KVSEFO(run, false, st);
  if (st.error()) return;
  // Both are scratch files: under the Solution root, or under names of
  // their own when a file has that name.
  int opened = 0;
  const Text swk = w.SWKSUF.text().sub(1, w.LSWKSUF), pwk = w.PWKSUF.text().sub(1, w.LPWKSUF);
  // SWKFILE receives the name really used, which may differ from root plus suffix when that name
  // was taken. Later code must use the field and not build the name again.
  create_scratch_file(run, f.SWKUN, cat(root, w.SWKSUF, w.LSWKSUF), swk, FlForm::Unformatted,
                      f.SWKFILE, opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-Unable to open SWK file");
  fl[RunFile::SwkOpen] = true;
  create_scratch_file(run, f.PWKUN, cat(root, w.PWKSUF, w.LPWKSUF), pwk, FlForm::Unformatted,
                      f.PWKFILE, opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-Unable to open PWK file");
  fl[RunFile::PwkOpen] = true;
  KVSEFO(run, true, st);
}

// Opens the Display file, writes its opening lines, then sets the page width and reports the name.
// Both ways of naming it meet after the opening, with DSPUN, DSPFILE and LDSP set.
void display_file(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr, Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  int opened = 0;
  if (w.cmf) {
    const bool found = statement_file_name(run, w, "display file =", 4, f.DSPFILE, st);
    if (st.error()) return;
    // A name from a statement is used without adding a suffix here; only the default gets one, so
    // CMROOT "run1" gives "run1.dis".
    if (!found && w.rootknown) {
      f.DSPFILE = Text(std::string(w.CMROOT.trim()) + ".dis");
    } else if (!found) {
      KVTOG(run, 't', 0, "\\n \\%\\% Display file name has not been specified.",
            "\\n (Put a statement of the form", "\\n  \"display file = <file_name> ;\"\\n%s",
            " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, st);
      if (st.error()) return;
      KVTO2(run, "(Alternatively, change Command file name suffix to \".CMF\".",
            "\\n Then Display file will be given same root name as %s.)", "the Command file", " ",
            0, 0, st);
      if (st.error()) return;
      return tr.fail("E-Display file name not specified");
    }
    // The Display file must not replace a file the run reads: checked
    // before it is created.
    refuse_output_over_input(run, "Display", f.DSPFILE, w.inputs, tr, st);
    if (st.error()) return;
    int granted = 0;
    OPSFPN(run, f.DSPUN, f.DSPFILE, "new", "formatted", m.PAGEWIDTH, granted, opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail("E-Display file not opened");
    fl[RunFile::DisplayOpen] = true;
    // Set by hand in this branch; at the terminal OPSFL returns the length together with the name.
    f.LDSP = QBSLL(f.DSPFILE);
    name_on_disk(run, 0, f.DSPUN, "Display file is", st);
    if (st.error()) return;
  } else {
    KVTO1(run, " Name of the Display file \\n%s", " ------------------------", 0, st);
    if (st.error()) return;
    int granted = 0;
    OPSFL(run, f.DSPUN, 0, " ", "new", "formatted", 0, " ", 0, " ", m.PAGEWIDTH, granted, f.DSPFILE,
          f.LDSP, w.recovery ? 0 : 1, opened, st);
    if (st.error()) return;
    if (!opened) return tr.fail("E-Display file not opened");
    fl[RunFile::DisplayOpen] = true;
  }
  // The Display file's own unit is passed where other calls pass 0, so this notice goes into the
  // file itself.
  KVIEFN(run, f.DSPUN, f.DSPUN, "This Display file is", st);
  if (st.error()) return;
  WRCREF(run, f.DSPUN, idline, "print", st);
  if (st.error()) return;
  // Comes after the notice and the creation record, so that these count as opening lines and not
  // as results. As with the CVL file, a run that fails before writing more removes the file.
  fl_mark_opening(run, f.DSPUN);
  // The width is passed to KVUNIT as text: a PAGEWIDTH of 132 gives the digits "132", L = 3 and
  // the request "w132". The unit goes in as a copy, so the call cannot change DSPUN.
  FixedStr<12> digits;
  int L = 0;
  KVPITC(run, m.PAGEWIDTH, digits, L, st);
  if (st.error()) return;
  int u = f.DSPUN;
  KVUNIT(run, Text("w" + std::string(digits.text().sub(1, L).sv())), u, st);
  if (st.error()) return;
  KVFNRP(run, "display file", f.DSPUN, st);
}

}  // namespace kv
