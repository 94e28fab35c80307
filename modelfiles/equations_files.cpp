// The Equations and Base Coefficient Values files of a model with
// equations: existing ones used, or new ones created, and the model's name,
// version and identifier written into them.
#include <string>

#include "cmdfile/statement_words.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "modules/run_file_flags.hpp"
#include "startup/command_line.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
#include "startup/start_up.hpp"
#include "startup/suffix_table.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Model name, version and identifier asked at the terminal.
void ask_model(Run& run, RVINC1& r1, Status& st) {
  // Each step runs only while no error stands, so the first failure ends the questions and the
  // later fields keep the values they had.
  KVTO(run, "\\n Type in the name of the model.", st);
  if (!st.error()) KVINCS(run, r1.MODEL, st);
  if (!st.error()) KVTO(run, "\\n Type in the VERSION number for the model.", st);
  if (!st.error()) KVINNT(run, r1.VERS, st);
  if (!st.error()) KVTO1(run, " Version is %i.", " ", r1.VERS, st);
  if (!st.error()) KVTO(run, "\\n Type in the MODEL IDENTIFIER for this version of the model.", st);
  if (!st.error()) KVINCS(run, r1.MODID, st);
}

// Fills r1 from an existing Equations file, so that the run carries that file's name, version and
// identifier in place of the blank defaults.
void read_model(Run& run, int unit, RVINC1& r1, Status& st) {
  FixedStr<2> wt;
  RMODEL(run, unit, false, wt, r1.MODEL.c, 8, r1.VERS, r1.MODID.c, 60, st);
}

// The name of a file from a Command-file word: "<cmf>" replaced, a final
// suffix dropped.
void root_of(Run& run, const RunFileWork& w, const std::string& word, Text suffix,
             FixedStr<512>& root, Status& st) {
  // The replacement comes first, so a suffix written after <cmf> stands at the end of the full
  // name when it is dropped. With CMROOT "run1" and suffix ".bcv", "<cmf>.bcv" becomes "run1.bcv"
  // and then "run1". The open routine gets root and suffix apart, so a name may be given with its
  // suffix or without.
  root = Text(trimmed(Text(word)));
  KVREPS(run, "cmf", w.rootknown, w.CMROOT, root, st);
  if (!st.error()) KVOMSF(run, root, suffix, st);
}

}  // namespace

// Creates an Equations file whose name is asked at the terminal. The model is asked for after the
// file is open, so a failed opening ends the routine before those questions. Setting the EqOpen
// flag is left to the caller.
void QBOPEQ(Run& run, int unit, Text suffix, MutText name, int& namelen, Status& st) {
  Trace tr(run, "QBOPEQ", st);
  KVTO1(run, "\\n  THE EQUATIONS FILE TO BE CREATED\\n%s", "  --------------------------------", 0,
        st);
  if (st.error()) return;
  int opened = 0;
  OPAPPS(run, unit, "new", "unformatted", suffix, name, opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-UNABLE TO OPEN THE NEW EQUATIONS FILE");
  namelen = NLFNAM(name, 0, st);
  ask_model(run, run.mod<RVINC1>(), st);
}

// Ends in one of three states: an existing Equations and BCV pair opened for reading, new files
// opened, or no Equations file at all. The units EQSUN and BCVUN are used as they stand in QGRUNF,
// since none is reserved here, and w must already hold the suffixes with their lengths and the
// Command file's root.
void equations_and_bcv_files(Run& run, RunFileModel& m, RunFileWork& w, Text idline, Trace& tr,
                             Status& st) {
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  RVINC1& r1 = run.mod<RVINC1>();
  KVCM& cm = run.mod<KVCM>();
  const Text eqsuf = w.EQSUF.text().sub(1, w.LEQSUF);
  const Text bcvsuf = w.BCVSUF.text().sub(1, w.LBCVSUF);
  r1.MODEL.blank();
  r1.VERS = 1;
  r1.MODID.blank();
  // Looks up one word of a statement and tells whether it was found. The "=" counts as a word: in
  // "equations file = abc" the name is word 4, in "model = abc" word 3. A failed lookup shows in
  // st and not in the result, so callers test st afterwards.
  auto value = [&](Text key, int word, std::string& out) {
    int found = 0, iv = 0;
    float rv = 0.0f;
    CMPSC(run, key, 'c', word, found, out, iv, rv, cm, st);
    return found != 0;
  };
  int opened = 0;
  if (w.cmf) {
    std::string word;
    const bool useeq = value("use equations file", 4, word);
    if (st.error()) return;
    if (useeq && !m.CANEQ) {
      KVTO2(run, "\\n \\%\\% This program is not capable of doing simulations\\n%s,",
            "   so cannot use Equations file. \\n%s",
            " (perhaps because there are no UPDATE statements in the model)",
            "  You must use VOSKA for simulations.", 0, 0, st);
      if (st.error()) return;
      return tr.fail("E-Cannot do sim so cannot use Eq file");
    }
    if (useeq) {
      FixedStr<512> root;
      root_of(run, w, word, eqsuf, root, st);
      if (st.error()) return;
      OPFLPS(run, f.EQSUN, "old", "unformatted", root, eqsuf, f.EQFILE, opened, st);
      if (st.error()) return;
      if (!opened) return tr.fail("E-Could not open Equations file");
      // Set before the first read, so that a failure in read_model leaves the flag telling that
      // EQSUN is in use.
      fl[RunFile::EqOpen] = true;
      f.EQREAD = true;
      read_model(run, f.EQSUN, r1, st);
      if (st.error()) return;
      KVIEFN(run, 0, f.EQSUN, "Using existing Equations file", st);
      if (st.error()) return;
      if (m.CANEQ) {
        // The BCV file shares the root of the Equations file unless "use bcv file" names another.
        // The error test after the inner block covers both the lookup and root_of.
        FixedStr<512> broot = root;
        if (value("use bcv file", 4, word)) {
          root_of(run, w, word, bcvsuf, broot, st);
        }
        if (st.error()) return;
        OPFLPS(run, f.BCVUN, "old", "unformatted", broot, bcvsuf, f.BCVFILE, opened, st);
        if (st.error()) return;
        if (!opened) return tr.fail("E-Could not open BCV file");
        // Set once both files are open. It also keeps the header-writing block at the end of this
        // function away from the two existing files.
        f.USOEBC = true;
        fl[RunFile::BcvOpen] = true;
        KVIEFN(run, 0, f.BCVUN, "Using existing Base Coefficient Values file", st);
        if (st.error()) return;
      }
    } else {
      f.SAVEEQ = value("equations file =", 4, word);
      if (st.error()) return;
      // HASEQ is dropped when there is no file to save, no simulation and no NEWTON. The error
      // test stands before it, so that a failed lookup is not taken for a missing statement.
      if (!f.SAVEEQ && !m.PGDSIM && !f.NEWTON) m.HASEQ = false;
      if (f.SAVEEQ) {
        FixedStr<512> root;
        root_of(run, w, word, eqsuf, root, st);
        if (st.error()) return;
        OPFLPS(run, f.EQSUN, "new", "unformatted", root, eqsuf, f.EQFILE, opened, st);
        if (st.error()) return;
        if (!opened) return tr.fail("E-Could not open Equations file");
        fl[RunFile::EqOpen] = true;
        name_on_disk(run, 0, f.EQSUN, "New Equations file is", st);
        if (!st.error()) KVFNRP(run, "equations file", f.EQSUN, st);
        if (st.error()) return;
      }
      if (m.CANEQ) {
        FixedStr<512> root;
        if (value("BCV file =", 4, word)) {
          f.BCVNOTNAMED = false;
          root_of(run, w, word, bcvsuf, root, st);
        } else if (!st.error()) {
          // The BCV file is created even when no statement names it. BCVNOTNAMED then keeps its
          // name out of the messages and the Report file below.
          f.BCVNOTNAMED = true;
          if (w.rootknown) {
            root = w.CMROOT;
          } else {
            FixedStr<512> tmp;
            KVTMPN(run, ".bcv", tmp, st);
            // The four characters of ".bcv" come off again because OPFLPS is given the suffix
            // separately: a temporary name of 9 characters leaves a root of 5.
            root = tmp.text().sub(1, QBSLL(tmp) - 4);
          }
        }
        if (st.error()) return;
        OPFLPS(run, f.BCVUN, "new", "unformatted", root, bcvsuf, f.BCVFILE, opened, st);
        if (st.error()) return;
        if (!opened) return tr.fail("E-Could not open BCV file");
        fl[RunFile::BcvOpen] = true;
        if (!f.BCVNOTNAMED) {
          name_on_disk(run, 0, f.BCVUN, "New Base Coefficient Values file is", st);
          if (!st.error()) KVFNRP(run, "bcv file", f.BCVUN, st);
          if (st.error()) return;
        }
      }
      if (value("model =", 3, word)) r1.MODEL = Text(trimmed(Text(word)));
      if (st.error()) return;
      int found = 0, iv = 0;
      float rv = 0.0f;
      CMPSC(run, "version =", 'i', 3, found, word, iv, rv, cm, st);
      if (st.error()) return;
      // Without a "version =" statement the number is 1, the same as the default set at the start.
      r1.VERS = found ? iv : 1;
      int stmt = 0;
      // An identifier may hold several words, so it is read as the rest of the statement after the
      // "=" and not as one word through CMPSC.
      CMGNCK(run, "identifier =", stmt, cm, st);
      if (st.error()) return;
      if (stmt != 0) {
        int next = 0;
        std::string w2;
        CMGNWC(run, w2, stmt, 1, next, 1, cm, st);  // the "=", and where it ends
        if (st.error()) return;
        std::string rest;
        CMRFPC(run, stmt, next, rest, 512, cm, st);
        if (st.error()) return;
        // Blanks in front and one closing ";" are taken off, then the blanks that stood before the
        // ";". Thus "  Test run 2 ;" gives "Test run 2".
        std::string_view r = trimmed(Text(rest));
        while (!r.empty() && r.front() == ' ') r.remove_prefix(1);
        if (!r.empty() && r.back() == ';') r.remove_suffix(1);
        r1.MODID = Text(trimmed(Text(r)));
      }
      KVTO2(run, " (Model is '%t'.   Version number is %i.)", "\\x", r1.MODEL, " ", r1.VERS, 0, st);
      if (st.error()) return;
      if (!r1.MODID.is_blank()) {
        KVTO1(run, " (Model identifier is\\b '%t'.)", r1.MODID, 0, st);
        if (st.error()) return;
      }
    }
    // The lengths follow from the names the open routines returned. The terminal branch sets its
    // own as each file is opened.
    if (f.SAVEEQ) f.LEQ = QBSLL(f.EQFILE);
    if (m.CANEQ) f.LBCV = QBSLL(f.BCVFILE);
  } else {
    char answer = 'n';
    // A model without CANEQ is not asked, and the answer stays 'n', which leads to the branches
    // for new files.
    if (m.CANEQ) {
      KVTO1(run, "\\n Do you want to use existing Equations and \\n%s",
            "  BCV (Base Coefficient Values) files ? [y/N]", 0, st);
      if (st.error()) return;
      answer = typed_yes(run, st) ? 'y' : 'n';
      if (st.error()) return;
    }
    if (answer == 'y') {
      // Asks again until a file opens; apart from that, only an error ends the loop. The BCV file
      // below gets a single call, and its failure ends the run's set-up.
      for (;;) {
        KVTO1(run, "\\n Existing Equations file\\n%s", " -----------------------", 0, st);
        if (st.error()) return;
        OPAPPS(run, f.EQSUN, "old", "unformatted", eqsuf, f.EQFILE, opened, st);
        if (st.error()) return;
        if (opened) break;
      }
      f.LEQ = QBSLL(f.EQFILE);
      fl[RunFile::EqOpen] = true;
      f.EQREAD = true;
      read_model(run, f.EQSUN, r1, st);
      if (st.error()) return;
      // A name no longer than its suffix has no root to offer as the BCV default. With a suffix of
      // 4, a name of 7 characters gives a root of 3, while one of 4 is refused.
      if (f.LEQ <= w.LEQSUF) return tr.fail("E-EQS file name problem");
      const FixedStr<512> dflt{f.EQFILE.text().sub(1, f.LEQ - w.LEQSUF)};
      KVTO1(run, "\\n Existing Base Coefficient Values file\\n%s",
            " -------------------------------------", 0, st);
      if (st.error()) return;
      OPSFOD(run, f.BCVUN, dflt, "old", "unformatted", 1, bcvsuf, f.BCVFILE, opened, st);
      if (st.error()) return;
      if (!opened) return tr.fail("E-BCV file not opened");
      fl[RunFile::BcvOpen] = true;
      f.USOEBC = true;
      f.LBCV = QBSLL(f.BCVFILE);
    } else if (f.SAVEEQ) {
      QBOPEQ(run, f.EQSUN, eqsuf, f.EQFILE, f.LEQ, st);
      if (st.error()) return;
      fl[RunFile::EqOpen] = true;
      KVFNRP(run, "equations file", f.EQSUN, st);
      if (st.error()) return;
      if (m.CANEQ) {
        // The new BCV file takes its name from the Equations file: the suffix is cut by length and
        // the BCV suffix joined on, so no second name is asked for.
        const int n = QBSLL(f.EQFILE) - w.LEQSUF;
        if (n <= 0) return tr.internal("E-File length problem");
        f.BCVFILE = Text(std::string(f.EQFILE.text().sub(1, n).sv()) + bcvsuf.str());
        OPFLPN(run, f.BCVUN, f.BCVFILE, "new", "header", opened, st);
        if (st.error()) return;
        if (!opened) return tr.fail("E-Unable to open BCV file");
        fl[RunFile::BcvOpen] = true;
        KVIEFN(run, 0, f.BCVUN, "Base Coefficient Values file is", st);
        if (!st.error()) KVFNRP(run, "bcv file", f.BCVUN, st);
        if (st.error()) return;
      }
    } else {
      f.EQFILE.blank();
      f.LEQ = 1;
      // QBOPEQ asks for the model when an Equations file is made. Here none is, so the questions
      // must be put directly.
      ask_model(run, r1, st);
      if (st.error()) return;
      KVTO1(run, "\\n New BCV file\\n%s", " ------------", 0, st);
      if (st.error()) return;
      OPAPPS(run, f.BCVUN, "new", "unformatted", bcvsuf, f.BCVFILE, opened, st);
      if (st.error()) return;
      if (!opened) return tr.fail("E-Unable to open BCV file");
      fl[RunFile::BcvOpen] = true;
      f.LBCV = QBSLL(f.BCVFILE);
    }
  }
  // Only the name is formed here, from the root of the Equations file; nothing is opened.
  if (f.SAVEEQ) {
    const int n = QBSLL(f.EQFILE) - w.LEQSUF;
    if (n <= 0) return tr.internal("E-EWK length error");
    f.EWKFILE = Text(std::string(f.EQFILE.text().sub(1, n).sv()) +
                     std::string(w.EWKSUF.text().sub(1, w.LEWKSUF).sv()));
  }
  // Headers go into newly created files only. The form of the Equations file follows the run's
  // write type: "4b" gives "unformatted", another value "header".
  if (!f.USOEBC) {
    const KVBAS1& b = run.get<KVBAS1>();
    if (f.SAVEEQ) {
      FixedStr<2> wt = b.PROGRAMEQFILEWRITETYPE;
      WRCREF(run, f.EQSUN, idline, eq_fixed(wt, "4b") ? "unformatted" : "header", st);
      if (!st.error()) KVFLWT(run, "wr", f.EQSUN, wt, st);
      int nb = 4;
      if (!st.error()) KVFLNB(run, "wr", f.EQSUN, nb, st);
      FixedStr<6> pgname;
      KVPRN(run, pgname);
      if (!st.error())
        PUTCV(run, f.EQSUN, "XXPG", CStrs(&pgname), 1, 1, 1, 6,
              "Program which created this Equations file", st);
      if (!st.error()) KVWPRI(run, f.EQSUN, st);
      const int32_t one = 1;
      if (!st.error())
        PUTIV(run, f.EQSUN, "XXVN", &one, 1, 1, 1, 1, "Equations file Version number", st);
      if (st.error()) return;
    }
    if (m.CANEQ && fl[RunFile::BcvOpen]) WRCREF(run, f.BCVUN, idline, "unformatted", st);
  }
}

}  // namespace kv
