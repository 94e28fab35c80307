// The updated, intermediate and temporary versions of the logical data
// files (the second half of QGOADF). Only a model that updates its data
// reaches them; each file named here is created once to prove that it can
// be written and closed again.
#include <string>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/strings.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_file_work.hpp"
#include "modules/command_store.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/command_line.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
#include "startup/run_control.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

std::string lname_of(const RVINC5& t, int i) { return std::string(t.FLLNAM(i).trim()); }

void put_statement_form(Run& run, Text form1, Text lname, Status& st) {
  KVTOG(run, 't', 0, " (Put a statement of the form", form1, "\\n in your Command file.)", lname,
        " ", " ", 0, 0, 0.0f, 0.0f, st);
}

// Creates name on unit as a new scratch file: exclusively, never through a
// link, so that an existing file of the name is refused rather than
// replaced. opened is 0 when it could not be created.
void create_scratch(Run& run, int unit, Text name, int& opened) {
  FlOpenSpec how;
  how.status = FlStatus::New;
  how.form = FlForm::Unformatted;
  opened = fl_open(run, unit, trimmed(name), how) == 0 ? 1 : 0;
  if (opened) fl_set_temporary(run, unit);
}

}  // namespace

void data_file_versions(Run& run, DataFileRun& r, DataFileWork& w, Trace& tr, Status& st) {
  RVINC5& t = run.mod<RVINC5>();
  QGLFST& s = run.mod<QGLFST>();
  KVCM& cm = run.mod<KVCM>();
  const int numfl = s.NUMFL;

  // ---- updated versions ----
  if (r.UPDATE != 0 && r.DOUD != 0) {
    if (w.cmf) {
      for (;;) {
        int stmt = 0, i = 0;
        next_file_statement(run, "updated file", 2, stmt, i, tr, st);
        if (st.error()) return;
        if (stmt == 0) break;
        const std::string ln = lname_of(t, i);
        if (t.FLTYP(i) == "new") {
          CMSEP(run, "sm", stmt, std::abs(cm.CMST(stmt)), cm, st);
          if (st.error()) return;
          KVTO2(run, "\\n \\%\\% Logical file '%t' is a NEW file so must not",
                "\\n  produce updated version of it.", ln, " ", 0, 0, st);
          if (st.error()) return;
          return tr.fail("E-Do not update NEW file");
        }
        if (!t.AFN(i, 2).is_blank())
          return named_twice(run, stmt, i, "updated", "E-Updated file name specified twice", tr,
                             st);
        std::string word;
        int next = 0;
        CMEXWD(run, "=", 1, next, 3, stmt, cm, st);
        if (st.error()) return;
        CMEXWD(run, ";", 1, next, 5, stmt, cm, st);
        if (st.error()) return;
        CMGNWC(run, word, stmt, 1, next, 4, cm, st);
        if (st.error()) return;
        t.AFN(i, 2) = Text(trimmed(Text(word)));
        KVREPS(run, "cmf", w.rootknown, w.CMROOT, t.AFN(i, 2), st);
        if (st.error()) return;
        if (t.FLUDST(i) != 'y' && !(t.FLTYP(i) == "wuv")) {
          KVTO2(run, "\\n \\%\\% For information only. Nothing read from logical file",
                " '%t' is\\n  updated so an updated version of %s.", ln,
                "this file will not be produced", 0, 0, st);
          if (st.error()) return;
          KVTO2(run, " [Thus a statement of the form",
                "\\n  \"updated file %t = ... ;\"\\n is not needed %s.]", ln,
                "in your Command file", 0, 0, st);
          if (st.error()) return;
          t.AFN(i, 2).blank();
        }
      }
    }

    const bool term = r.TERMRD != 0;
    const bool fi = r.FIUPD != 0;
    const int nx = numfl + (term ? 1 : 0) + (fi ? 1 : 0);
    if (term) {
      TSTLEI(run, numfl + 1, t.MMNFL, "E 1 110", st);
      if (st.error()) return;
    }
    for (int i = 1; i <= nx; ++i) {
      const bool isterm = term && i == numfl + 1;
      const bool isfi = fi && i == nx;
      const bool model = i <= numfl;
      std::string ln = model ? lname_of(t, i) : std::string();
      if (isterm) {
        const bool updated = t.FLUDST(numfl + 1) == 'y';
        if (updated) {
          KVTO1(run, "\\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\\n%s",
                "  READ INITIALLY FROM THE TERMINAL", 0, st);
          if (st.error()) return;
        }
        int found = 0;
        if (w.cmf) {
          std::string word;
          int iv = 0;
          float rv = 0.0f;
          CMPSC(run, "updated terminal data =", 'c', 5, found, word, iv, rv, cm, st);
          if (st.error()) return;
          if (found) {
            t.AFN(numfl + 1, 2) = Text(trimmed(Text(word)));
            KVREPS(run, "cmf", w.rootknown, w.CMROOT, t.AFN(numfl + 1, 2), st);
            if (st.error()) return;
          }
        }
        if (updated && w.cmf && !found) {
          KVTO2(run, "\\n \\%\\% No name has been given to the ",
                "file to hold updated versions of\\n%s.",
                "   data read initially from the terminal", " ", 0, 0, st);
          if (st.error()) return;
          put_statement_form(run, "\\n  \"updated terminal data = <file_name> ;\"", " ", st);
          if (st.error()) return;
          return tr.fail("E-Updated terminal data file not named");
        }
        if (!updated && found) {
          KVTO2(run, "\\n \\%\\% For information only. Nothing read from the terminal",
                " is updated\\n  so an updated version of %s.",
                "terminal data will not be produced", " ", 0, 0, st);
          if (st.error()) return;
          KVTO2(run, " [Thus a statement of the form",
                "\\n  \"updated terminal data = <file_name> ;\"\\n %s.]",
                "is not needed in your Command file", " ", 0, 0, st);
          if (st.error()) return;
          t.AFN(numfl + 1, 2).blank();
        }
        if (!updated) continue;
      } else if (isfi) {
        KVTO1(run, "\\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\\n%s",
              "  SET INITIALLY VIA FORMULA(INITIAL)s", 0, st);
        if (st.error()) return;
        if (w.cmf) {
          std::string word;
          int found = 0, iv = 0;
          float rv = 0.0f;
          CMPSC(run, "updated formula initial data =", 'c', 6, found, word, iv, rv, cm, st);
          if (st.error()) return;
          if (found) {
            s.FINAME = Text(trimmed(Text(word)));
            KVREPS(run, "cmf", w.rootknown, w.CMROOT, s.FINAME, st);
            if (st.error()) return;
          } else if (r.DOPS1 != 0) {
            s.FINAME = w.rootknown ? std::string(w.CMROOT.trim()) + "-suifil.ud0"
                                   : std::string(w.stem.trim()) + ".ud0";
          } else {
            KVTO2(run, "\\n \\%\\% No name has been given to the ",
                  "file to hold updated versions of\\n%s.",
                  "   data set initially via FORMULA(INITIAL)s", " ", 0, 0, st);
            if (st.error()) return;
            put_statement_form(run, "\\n  \"updated formula initial data = <file_name> ;\"", " ",
                               st);
            if (st.error()) return;
            return tr.fail("E-Updated formula initial data file not named");
          }
        }
      } else if (model) {
        if (!(t.FLSM(i) != 0 && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv") &&
              (t.FLUDST(i) == 'y' || t.FLTYP(i) == "wuv")))
          continue;
        KVTO1(run, "\\n UPDATED VERSION OF DATA FILE WITH LOGICAL NAME '%t'", ln, 0, st);
        if (st.error()) return;
        KVTO1(run, "%t", Text(w.underline.substr(0, ln.size() + 50)), 0, st);
        if (st.error()) return;
        if (w.cmf && t.AFN(i, 2).is_blank()) {
          KVTO2(run, "\\n \\%\\% No name has been given to ",
                "updated data file with logical name '%t'.", ln, " ", 0, 0, st);
          if (st.error()) return;
          put_statement_form(run, "\\n  \"updated file %t = <file_name> ;\"", ln, st);
          if (st.error()) return;
          return tr.fail("E-One updated data file not named");
        }
      } else {
        continue;
      }

      for (;;) {
        if (!isfi && w.cmf) {
          QGCFN(run, t.MMNFL, t.AFN, i, 2, st);
          if (st.error()) return;
        }
        const bool header = isfi || (model && t.FLFM(i) == 'h');
        const Text kind = header ? "header" : "formatted";
        int opened = 0;
        if (w.cmf) {
          const FixedStr<512> name = isfi ? s.FINAME : t.AFN(i, 2);
          OPFLPN(run, s.WRUN, name, "new", kind, opened, st);
        } else if (isfi) {
          OPFILE(run, s.WRUN, "new", kind, s.FINAME, opened, st);
        } else {
          OPFILE(run, s.WRUN, "new", kind, t.AFN(i, 2), opened, st);
        }
        if (st.error()) return;
        if (!opened) return tr.fail("E-Unable to open updated data file");
        if (w.report) {
          const int n =
              report_lfile(run, header ? "HA" : "text", "updated", model ? Text(ln) : " ");
          KVFNRP(run, Text("File " + std::to_string(n)), s.WRUN, st);
          if (st.error()) return;
        }
        if (!isfi) t.AFS(i, 2) = 'w';
        // The file is closed at once, also a text model file, so that the
        // write unit is free for the next opening.
        CLSEQ(run, s.WRUN, model ? "keep" : "delete", st);
        if (st.error()) return;
        if (isfi) break;
        t.AFS(i, 2) = 'n';
        int clash = 0;
        for (int j = 1; j < i && clash == 0; ++j)
          if (same_file_name(t.AFN(j, 2), t.AFN(i, 2), w.casesens)) clash = j;
        if (clash == 0) break;
        KVTO2(run, "\\n \\%\\% Names for %s", "\\n  be different for different logical files.",
              "updated data files must", " ", 0, 0, st);
        if (st.error()) return;
        KVTOG(run, 't', 0, " But you have used the same name ", "'%t'\\n  for logical files '%t'",
              " and '%t'.", t.AFN(i, 2).trim(), lname_of(t, clash), model ? Text(ln) : " ", 0, 0,
              0.0f, 0.0f, st);
        if (st.error()) return;
        // Names from the Command file would clash again: ask only for a name
        // typed at the terminal.
        if (!w.recovery || w.cmf) {
          KVTO1(run, " Please re-run the program and choose %s",
                "different names for one of these.", 0, st);
          if (st.error()) return;
          return tr.fail("E-Update file name problem");
        }
        KVTO(run, " Please enter your answer again.", st);
        if (st.error()) return;
      }
    }
  }

  // ---- intermediate versions and temporary update files ----
  if (r.UPDATE == 0 || r.PGDSIM == 0) return;
  KVSEFO(run, false, st);
  if (st.error()) return;
  int ftx = 0;
  for (int i = 1; i <= numfl && ftx == 0; ++i)
    if (t.FLSM(i) != 0 && t.FLFM(i) == 't' && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv")) ftx = i;
  const bool term = r.TERMRD != 0, fi = r.FIUPD != 0;
  int ni = numfl;
  if ((s.EXTIF != 0 || ftx != 0) &&
      (r.NMSTSL >= 2 || term || fi || ftx != 0 || (eq_fixed(r.METHOD, "gragg") && r.LOWMEM != 0) ||
       r.MSTSL1 > 1)) {
    ni = numfl + 1;
    TSTLEI(run, ni, t.MMNFL, "E 1 430", st);
    if (st.error()) return;
  }
  if (w.cmf) {
    for (;;) {
      int stmt = 0, i = 0;
      next_file_statement(run, "intermediate file", 2, stmt, i, tr, st);
      if (st.error()) return;
      if (stmt == 0) break;
      if (!t.AFN(i, 3).is_blank())
        return named_twice(run, stmt, i, "intermediate", "E-Intermediate file name specified twice",
                           tr, st);
      std::string word;
      int next = 0;
      CMGNWC(run, word, stmt, 1, next, 4, cm, st);
      if (st.error()) return;
      t.AFN(i, 3) = Text(trimmed(Text(word)));
      KVREPS(run, "cmf", w.rootknown, w.CMROOT, t.AFN(i, 3), st);
      if (st.error()) return;
    }
  }
  const bool debug174 = run.mod<QGDEBG>().DEBG[174] != 0;
  for (int i = 1; i <= ni; ++i) {
    const bool extra = i > numfl;
    const std::string ln = extra ? std::string() : lname_of(t, i);
    if (!extra) {
      if (!(t.FLSM(i) != 0 && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv") && t.FLFM(i) == 'h' &&
            (r.NMSTSL != 1 || r.MSTSL1 != 1)))
        continue;
      if (t.FLUDST(i) != 'y' && !(t.FLTYP(i) == "wuv")) {
        if ((r.NSUBINT > 1 || r.AUTOACC != 0) && r.USOEBC != 0) {
          KVTO2(run, "\\n \\%\\% Nothing on data file with logical name '%t' is %s.", "\\x", ln,
                "updated", 0, 0, st);
          if (st.error()) return;
          KVTO(run, "\\n Consequently, at present you cannot carry out this", st);
          if (st.error()) return;
          KVTO(run, "  simulation starting from existing Equations and BCV files.", st);
          if (st.error()) return;
          KVTO1(run, "\\n Please re-run this starting from the original data\\n%s",
                "  files (rather than from the Equations/BCV files).", 0, st);
          if (st.error()) return;
          return tr.fail("E-Must start from original data");
        }
        t.AFN(i, 8) = t.AFN(i, 1).text();
        t.AFN(i, 9) = t.AFN(i, 1).text();
        continue;
      }
    }
    // Default base: the updated name less its suffix.
    std::string base0;
    const bool nodefault = (extra && s.EXTIF != 0 && !term && !fi && ftx == 0) || r.DOUD == 0;
    if (!nodefault) {
      const int k = extra && !term && !fi ? ftx : i;
      if (k >= 1 && k <= t.MMNFL) {
        const int L = static_cast<int>(t.AFN(k, 2).trim().size());
        if (L > w.udlen) base0 = std::string(t.AFN(k, 2).text().sub(1, L - w.udlen).sv());
      }
    }
    for (;;) {
      std::string base;
      if (w.cmf) {
        if (extra) {
          std::string word;
          int found = 0, iv = 0;
          float rv = 0.0f;
          CMPSC(run, "intermediate extra data =", 'c', 5, found, word, iv, rv, cm, st);
          if (st.error()) return;
          if (found) {
            FixedStr<512> b{Text(trimmed(Text(word)))};
            KVREPS(run, "cmf", w.rootknown, w.CMROOT, b, st);
            if (st.error()) return;
            base = std::string(b.trim());
          } else {
            base = base0.empty() ? std::string(w.stem.trim()) : base0;
          }
        } else if (t.AFN(i, 3).is_blank()) {
          if (!base0.empty()) {
            base = base0;
          } else {
            const std::string digits = std::to_string(i);
            if (digits.size() > 4) return tr.internal("E-LCHINT too large");
            base = std::string(w.stem.trim()).substr(0, 5 - digits.size()) + digits;
          }
        } else {
          base = std::string(t.AFN(i, 3).trim());
        }
      } else {
        KVTO(run, "\\n Name of file to use for intermediate updated versions", st);
        if (st.error()) return;
        if (extra) {
          KVTO(run, "   of extra data. (No suffix is necessary.)", st);
        } else {
          KVTO1(run, "   of data file with logical name '%t'.", ln, 0, st);
        }
        if (st.error()) return;
        if (!base0.empty()) {
          KVTO(run, " Enter carriage-return to use the name:", st);
          if (st.error()) return;
          KVTO1(run, "   '%t'", Text(base0), 0, st);
          if (st.error()) return;
        }
        KVINCS(run, t.AFN(i, 3), st);
        if (st.error()) return;
        if (!t.AFN(i, 3).is_blank()) {
          base = std::string(t.AFN(i, 3).trim());
        } else if (!base0.empty()) {
          base = base0;
        } else {
          KVTO1(run, "\\n The first character of your answer cannot %s", "be part of a file name.",
                0, st);
          if (st.error()) return;
          if (!w.recovery) return tr.fail("E-Unexpected input in non-recovery mode");
          KVTO(run, " Please enter your answer again.", st);
          if (st.error()) return;
          continue;
        }
      }
      if (base.empty()) return tr.fail("E-first character cannot be part of file name");
      if (base.size() + static_cast<size_t>(w.udlen) > 512)
        return tr.fail("E-NAME plus SUFFIX too long");
      for (int v = 3; v <= 9; ++v)
        t.AFN(i, v) = Text(base + std::string(w.udsuf[v].text().sub(1, w.udlen).sv()));
      int clash = 0;
      for (int j = 1; j < i && clash == 0; ++j)
        if (same_file_name(t.AFN(j, 5), t.AFN(i, 5), w.casesens)) clash = j;
      if (clash != 0) {
        KVTO2(run, "\\n \\%\\% Names excluding suffix for %s",
              "\\n  be different for different logical files.", "updated data files must", " ", 0,
              0, st);
        if (st.error()) return;
        KVTOG(run, 't', 0, " But you have used the same name excluding ",
              "suffix '%t'\\n  for logical files '%t'", " and '%t'.", Text(base),
              lname_of(t, clash), extra ? Text(" ") : Text(ln), 0, 0, 0.0f, 0.0f, st);
        if (st.error()) return;
        if (!w.recovery || w.cmf) {
          KVTO1(run, " Please re-run the program and choose %s",
                "different names for one of these.", 0, st);
          if (st.error()) return;
          return tr.fail("E-Intermediate file name problem");
        }
        KVTO(run, " Please enter your answer again.", st);
        if (st.error()) return;
        t.AFN(i, 3).blank();
        continue;
      }
      // Create each temporary version once to prove that it can be made.
      bool failed = false;
      for (int v = 3; v <= 9 && !failed; ++v) {
        if ((v == 3 || v == 4) && r.LOWMEM == 0) continue;
        if ((v == 6 || v == 7) && r.NMSTSL == 1) continue;
        if (v == 5 && !extra && r.NMSTSL == 1) continue;
        if (v == 7 && r.NMSTSL == 2) continue;
        if (r.AUTOACC == 0) {
          if (extra && r.DOPS1 != 0) {
            if (v == 9 && r.NSUBINT == 1) continue;
          } else {
            if ((v == 8 || v == 9) && r.NSUBINT == 1) continue;
            if (v == 9 && r.NSUBINT == 2) continue;
          }
        }
        QGCFN(run, t.MMNFL, t.AFN, i, v, st);
        if (st.error()) return;
        int opened = 0;
        create_scratch(run, s.WRUN, t.AFN(i, v), opened);
        if (!opened) {
          failed = true;
          break;
        }
        if (debug174) {
          if (extra) {
            KVTO1(run, "Will be using extra temp update file\\n   %t", t.AFN(i, v).trim(), 0, st);
          } else {
            KVTO2(run, "Associated with logical file \"%t\",",
                  "  will be using temp update file\\n   %t", ln, t.AFN(i, v).trim(), 0, 0, st);
          }
          if (st.error()) return;
        }
        t.AFS(i, v) = 'w';
        CLSEQ(run, s.WRUN, "delete", st);
        if (st.error()) return;
        t.AFS(i, v) = 'n';
      }
      if (!failed) break;
      KVTO1(run, "\\n Unable to open one of the intermediate %s", "update files.", 0, st);
      if (st.error()) return;
      bool again = false;
      if (!w.cmf) {
        KVDFNM(run, again, st);
        if (st.error()) return;
      }
      if (!again) return tr.fail("E-File not opened");
      t.AFN(i, 3).blank();
    }
  }
  KVSEFO(run, true, st);
}

}  // namespace kv
