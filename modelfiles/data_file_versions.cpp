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
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_file_work.hpp"
#include "modules/command_store.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/command_line.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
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
  how.scratch = true;
  opened = fl_open(run, unit, trimmed(name), how) == 0 ? 1 : 0;
  if (opened) fl_set_temporary(run, unit);
}

// The run, the tables and the work data the steps share; each step returns
// false after an error.
struct Versions : TracedSteps {
  Run& run;
  DataFileRun& r;
  DataFileWork& w;
  RVINC5& t;
  QGLFST& s;
  KVCM& cm;
  int numfl;

  // The file name word of a Command-file statement, "<cmf>" replaced.
  bool statement_name(int stmt, int next, FixedStr<512>& name) {
    std::string word;
    CMGNWC(run, word, stmt, 1, next, 4, cm, st);
    if (!ok()) return false;
    name = Text(trimmed(Text(word)));
    KVREPS(run, "cmf", w.rootknown, w.CMROOT, name, st);
    return ok();
  }
  // The value of the single statement key (its value word is word), "<cmf>"
  // replaced; found is false when there is none.
  bool named_by(Text key, int word, bool& found, FixedStr<512>& name) {
    std::string text;
    int f = 0, iv = 0;
    float rv = 0.0f;
    CMPSC(run, key, 'c', word, f, text, iv, rv, cm, st);
    if (!ok()) return false;
    found = f != 0;
    if (!found) return true;
    name = Text(trimmed(Text(text)));
    KVREPS(run, "cmf", w.rootknown, w.CMROOT, name, st);
    return ok();
  }
};

// The "updated file" statements: the names of the updated versions.
bool updated_file_statements(Versions& x) {
  RVINC5& t = x.t;
  for (;;) {
    int stmt = 0, i = 0;
    next_file_statement(x.run, "updated file", 2, stmt, i, x.tr, x.st);
    if (!x.ok()) return false;
    if (stmt == 0) return true;
    const std::string ln = lname_of(t, i);
    if (t.FLTYP(i) == "new") {
      CMSEP(x.run, "sm", stmt, std::abs(x.cm.CMST(stmt)), x.cm, x.st);
      if (!x.ok()) return false;
      KVTO2(x.run, "\\n \\%\\% Logical file '%t' is a NEW file so must not",
            "\\n  produce updated version of it.", ln, " ", 0, 0, x.st);
      if (!x.ok()) return false;
      return x.fail("E-Do not update NEW file");
    }
    if (!t.AFN(i, 2).is_blank()) {
      named_twice(x.run, stmt, i, "updated", "E-Updated file name specified twice", x.tr, x.st);
      return false;
    }
    int next = 0;
    CMEXWD(x.run, "=", 1, next, 3, stmt, x.cm, x.st);
    if (!x.ok()) return false;
    CMEXWD(x.run, ";", 1, next, 5, stmt, x.cm, x.st);
    if (!x.ok()) return false;
    if (!x.statement_name(stmt, next, t.AFN(i, 2))) return false;
    if (t.FLUDST(i) != 'y' && !(t.FLTYP(i) == "wuv")) {
      KVTO2(x.run, "\\n \\%\\% For information only. Nothing read from logical file",
            " '%t' is\\n  updated so an updated version of %s.", ln,
            "this file will not be produced", 0, 0, x.st);
      if (!x.ok()) return false;
      KVTO2(x.run, " [Thus a statement of the form",
            "\\n  \"updated file %t = ... ;\"\\n is not needed %s.]", ln, "in your Command file", 0,
            0, x.st);
      if (!x.ok()) return false;
      t.AFN(i, 2).blank();
    }
  }
}

// The file to hold updated versions of data read from the terminal; make
// is false when nothing read there is updated.
bool updated_terminal_data(Versions& x, bool& make) {
  RVINC5& t = x.t;
  const int numfl = x.numfl;
  const bool updated = t.FLUDST(numfl + 1) == 'y';
  if (updated) {
    KVTO1(x.run, "\\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\\n%s",
          "  READ INITIALLY FROM THE TERMINAL", 0, x.st);
    if (!x.ok()) return false;
  }
  bool found = false;
  if (x.w.cmf && !x.named_by("updated terminal data =", 5, found, t.AFN(numfl + 1, 2)))
    return false;
  if (updated && x.w.cmf && !found) {
    KVTO2(x.run, "\\n \\%\\% No name has been given to the ",
          "file to hold updated versions of\\n%s.", "   data read initially from the terminal", " ",
          0, 0, x.st);
    if (!x.ok()) return false;
    put_statement_form(x.run, "\\n  \"updated terminal data = <file_name> ;\"", " ", x.st);
    if (!x.ok()) return false;
    return x.fail("E-Updated terminal data file not named");
  }
  if (!updated && found) {
    KVTO2(x.run, "\\n \\%\\% For information only. Nothing read from the terminal",
          " is updated\\n  so an updated version of %s.", "terminal data will not be produced", " ",
          0, 0, x.st);
    if (!x.ok()) return false;
    KVTO2(x.run, " [Thus a statement of the form",
          "\\n  \"updated terminal data = <file_name> ;\"\\n %s.]",
          "is not needed in your Command file", " ", 0, 0, x.st);
    if (!x.ok()) return false;
    t.AFN(numfl + 1, 2).blank();
  }
  make = updated;
  return true;
}

// The file to hold updated versions of data set by FORMULA(INITIAL)s.
bool updated_formula_initial_data(Versions& x) {
  QGLFST& s = x.s;
  KVTO1(x.run, "\\n FILE TO CONTAIN UPDATED VERSIONS OF DATA\\n%s",
        "  SET INITIALLY VIA FORMULA(INITIAL)s", 0, x.st);
  if (!x.ok()) return false;
  if (!x.w.cmf) return true;
  bool found = false;
  if (!x.named_by("updated formula initial data =", 6, found, s.FINAME)) return false;
  if (found) return true;
  if (x.r.DOPS1 != 0) {
    s.FINAME = x.w.rootknown ? std::string(x.w.CMROOT.trim()) + "-suifil.ud0"
                             : std::string(x.w.stem.trim()) + ".ud0";
    return true;
  }
  KVTO2(x.run, "\\n \\%\\% No name has been given to the ",
        "file to hold updated versions of\\n%s.", "   data set initially via FORMULA(INITIAL)s",
        " ", 0, 0, x.st);
  if (!x.ok()) return false;
  put_statement_form(x.run, "\\n  \"updated formula initial data = <file_name> ;\"", " ", x.st);
  if (!x.ok()) return false;
  return x.fail("E-Updated formula initial data file not named");
}

// The updated version of the model's data file i (logical name ln); make
// is false when the file has none.
bool updated_model_file(Versions& x, int i, const std::string& ln, bool& make) {
  RVINC5& t = x.t;
  make = t.FLSM(i) != 0 && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv") &&
         (t.FLUDST(i) == 'y' || t.FLTYP(i) == "wuv");
  if (!make) return true;
  KVTO1(x.run, "\\n UPDATED VERSION OF DATA FILE WITH LOGICAL NAME '%t'", ln, 0, x.st);
  if (!x.ok()) return false;
  KVTO1(x.run, "%t", Text(x.w.underline.substr(0, ln.size() + 50)), 0, x.st);
  if (!x.ok()) return false;
  if (x.w.cmf && t.AFN(i, 2).is_blank()) {
    KVTO2(x.run, "\\n \\%\\% No name has been given to ",
          "updated data file with logical name '%t'.", ln, " ", 0, 0, x.st);
    if (!x.ok()) return false;
    put_statement_form(x.run, "\\n  \"updated file %t = <file_name> ;\"", ln, x.st);
    if (!x.ok()) return false;
    return x.fail("E-One updated data file not named");
  }
  return true;
}

// Creates the updated version of file i once, to prove that it can be
// written, and closes it again; names typed at the terminal that clash
// with an earlier file's are asked for again.
bool make_updated_file(Versions& x, int i, bool isfi, bool model, const std::string& ln) {
  RVINC5& t = x.t;
  QGLFST& s = x.s;
  const DataFileWork& w = x.w;
  for (;;) {
    if (!isfi && w.cmf) {
      QGCFN(x.run, t.MMNFL, t.AFN, i, 2, x.st);
      if (!x.ok()) return false;
    }
    const bool header = isfi || (model && t.FLFM(i) == 'h');
    const Text kind = header ? "header" : "formatted";
    int opened = 0;
    if (w.cmf) {
      const FixedStr<512> name = isfi ? s.FINAME : t.AFN(i, 2);
      OPFLPN(x.run, s.WRUN, name, "new", kind, opened, x.st);
    } else if (isfi) {
      OPFILE(x.run, s.WRUN, "new", kind, s.FINAME, opened, x.st);
    } else {
      OPFILE(x.run, s.WRUN, "new", kind, t.AFN(i, 2), opened, x.st);
    }
    if (!x.ok()) return false;
    if (!opened) return x.fail("E-Unable to open updated data file");
    if (w.report) {
      const int n = report_lfile(x.run, header ? "HA" : "text", "updated", model ? Text(ln) : " ");
      KVFNRP(x.run, Text("File " + std::to_string(n)), s.WRUN, x.st);
      if (!x.ok()) return false;
    }
    if (!isfi) t.AFS(i, 2) = 'w';
    // The file is closed at once, also a text model file, so that the
    // write unit is free for the next opening.
    CLSEQ(x.run, s.WRUN, model ? "keep" : "delete", x.st);
    if (!x.ok()) return false;
    if (isfi) return true;
    t.AFS(i, 2) = 'n';
    int clash = 0;
    for (int j = 1; j < i && clash == 0; ++j)
      if (same_file_name(t.AFN(j, 2), t.AFN(i, 2), w.casesens)) clash = j;
    if (clash == 0) return true;
    KVTO2(x.run, "\\n \\%\\% Names for %s", "\\n  be different for different logical files.",
          "updated data files must", " ", 0, 0, x.st);
    if (!x.ok()) return false;
    KVTOG(x.run, 't', 0, " But you have used the same name ", "'%t'\\n  for logical files '%t'",
          " and '%t'.", t.AFN(i, 2).trim(), lname_of(t, clash), model ? Text(ln) : " ", 0, 0, 0.0f,
          0.0f, x.st);
    if (!x.ok()) return false;
    // Names from the Command file would clash again: ask only for a name
    // typed at the terminal.
    if (!w.recovery || w.cmf) {
      KVTO1(x.run, " Please re-run the program and choose %s", "different names for one of these.",
            0, x.st);
      if (!x.ok()) return false;
      return x.fail("E-Update file name problem");
    }
    KVTO(x.run, " Please enter your answer again.", x.st);
    if (!x.ok()) return false;
  }
}

// The updated versions: of the model's files, of the data read from the
// terminal and of the data set by FORMULA(INITIAL)s.
bool updated_versions(Versions& x) {
  if (x.w.cmf && !updated_file_statements(x)) return false;
  const int numfl = x.numfl;
  const bool term = x.r.TERMRD != 0;
  const bool fi = x.r.FIUPD != 0;
  const int nx = numfl + (term ? 1 : 0) + (fi ? 1 : 0);
  if (term) {
    TSTLEI(x.run, numfl + 1, x.t.MMNFL, "E 1 110", x.st);
    if (!x.ok()) return false;
  }
  for (int i = 1; i <= nx; ++i) {
    const bool isterm = term && i == numfl + 1;
    const bool isfi = fi && i == nx;
    const bool model = i <= numfl;
    const std::string ln = model ? lname_of(x.t, i) : std::string();
    bool make = true;
    if (isterm) {
      if (!updated_terminal_data(x, make)) return false;
    } else if (isfi) {
      if (!updated_formula_initial_data(x)) return false;
    } else if (model) {
      if (!updated_model_file(x, i, ln, make)) return false;
    } else {
      make = false;
    }
    if (make && !make_updated_file(x, i, isfi, model, ln)) return false;
  }
  return true;
}

// The "intermediate file" statements: the bases of the intermediate names.
bool intermediate_file_statements(Versions& x) {
  RVINC5& t = x.t;
  for (;;) {
    int stmt = 0, i = 0;
    next_file_statement(x.run, "intermediate file", 2, stmt, i, x.tr, x.st);
    if (!x.ok()) return false;
    if (stmt == 0) return true;
    if (!t.AFN(i, 3).is_blank()) {
      named_twice(x.run, stmt, i, "intermediate", "E-Intermediate file name specified twice", x.tr,
                  x.st);
      return false;
    }
    if (!x.statement_name(stmt, 0, t.AFN(i, 3))) return false;
  }
}

// A data file i that nothing updates keeps its original name for the
// versions 8 and 9; a run that starts from existing Equations and BCV files
// with subintervals or automatic accuracy cannot go on.
bool not_updated(Versions& x, int i, const std::string& ln) {
  const DataFileRun& r = x.r;
  RVINC5& t = x.t;
  if ((r.NSUBINT > 1 || r.AUTOACC != 0) && r.USOEBC != 0) {
    KVTO2(x.run, "\\n \\%\\% Nothing on data file with logical name '%t' is %s.", "\\x", ln,
          "updated", 0, 0, x.st);
    if (!x.ok()) return false;
    KVTO(x.run, "\\n Consequently, at present you cannot carry out this", x.st);
    if (!x.ok()) return false;
    KVTO(x.run, "  simulation starting from existing Equations and BCV files.", x.st);
    if (!x.ok()) return false;
    KVTO1(x.run, "\\n Please re-run this starting from the original data\\n%s",
          "  files (rather than from the Equations/BCV files).", 0, x.st);
    if (!x.ok()) return false;
    return x.fail("E-Must start from original data");
  }
  t.AFN(i, 8) = t.AFN(i, 1).text();
  t.AFN(i, 9) = t.AFN(i, 1).text();
  return true;
}

// The base of the intermediate names of file i from the Command file:
// the statement's, the default base0, or one made from the stem.
bool statement_base(Versions& x, int i, bool extra, const std::string& base0, std::string& base) {
  RVINC5& t = x.t;
  if (extra) {
    bool found = false;
    FixedStr<512> b;
    if (!x.named_by("intermediate extra data =", 5, found, b)) return false;
    if (found) {
      base = std::string(b.trim());
    } else {
      base = base0.empty() ? std::string(x.w.stem.trim()) : base0;
    }
  } else if (t.AFN(i, 3).is_blank()) {
    if (!base0.empty()) {
      base = base0;
    } else {
      const std::string digits = std::to_string(i);
      if (digits.size() > 4) {
        x.tr.internal("E-LCHINT too large");
        return false;
      }
      base = std::string(x.w.stem.trim()).substr(0, 5 - digits.size()) + digits;
    }
  } else {
    base = std::string(t.AFN(i, 3).trim());
  }
  return true;
}

// The base asked for at the terminal; empty (and asked again) when the
// answer cannot begin a file name.
bool typed_base(Versions& x, int i, bool extra, const std::string& ln, const std::string& base0,
                std::string& base) {
  RVINC5& t = x.t;
  KVTO(x.run, "\\n Name of file to use for intermediate updated versions", x.st);
  if (!x.ok()) return false;
  if (extra) {
    KVTO(x.run, "   of extra data. (No suffix is necessary.)", x.st);
  } else {
    KVTO1(x.run, "   of data file with logical name '%t'.", ln, 0, x.st);
  }
  if (!x.ok()) return false;
  if (!base0.empty()) {
    KVTO(x.run, " Enter carriage-return to use the name:", x.st);
    if (!x.ok()) return false;
    KVTO1(x.run, "   '%t'", Text(base0), 0, x.st);
    if (!x.ok()) return false;
  }
  KVINCS(x.run, t.AFN(i, 3), x.st);
  if (!x.ok()) return false;
  if (!t.AFN(i, 3).is_blank()) {
    base = std::string(t.AFN(i, 3).trim());
    return true;
  }
  if (!base0.empty()) {
    base = base0;
    return true;
  }
  KVTO1(x.run, "\\n The first character of your answer cannot %s", "be part of a file name.", 0,
        x.st);
  if (!x.ok()) return false;
  if (!x.w.recovery) return x.fail("E-Unexpected input in non-recovery mode");
  KVTO(x.run, " Please enter your answer again.", x.st);
  if (!x.ok()) return false;
  base.clear();
  return true;
}

// Creates each temporary version of file i the run will use once, to prove
// that it can be made, and deletes it again; failed when one cannot be.
bool make_temporary_versions(Versions& x, int i, bool extra, const std::string& ln, bool& failed) {
  const DataFileRun& r = x.r;
  RVINC5& t = x.t;
  const bool debug174 = x.run.get<QGDEBG>().DEBG[174] != 0;
  failed = false;
  for (int v = 3; v <= 9; ++v) {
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
    QGCFN(x.run, t.MMNFL, t.AFN, i, v, x.st);
    if (!x.ok()) return false;
    int opened = 0;
    create_scratch(x.run, x.s.WRUN, t.AFN(i, v), opened);
    if (!opened) {
      failed = true;
      return true;
    }
    if (debug174) {
      if (extra) {
        KVTO1(x.run, "Will be using extra temp update file\\n   %t", t.AFN(i, v).trim(), 0, x.st);
      } else {
        KVTO2(x.run, "Associated with logical file \"%t\",",
              "  will be using temp update file\\n   %t", ln, t.AFN(i, v).trim(), 0, 0, x.st);
      }
      if (!x.ok()) return false;
    }
    t.AFS(i, v) = 'w';
    CLSEQ(x.run, x.s.WRUN, "delete", x.st);
    if (!x.ok()) return false;
    t.AFS(i, v) = 'n';
  }
  return true;
}

// The names of the intermediate and temporary versions of file i (or of
// the extra data), from base0 by default, each made once.
bool intermediate_names(Versions& x, int i, bool extra, const std::string& ln,
                        const std::string& base0) {
  RVINC5& t = x.t;
  const DataFileWork& w = x.w;
  for (;;) {
    std::string base;
    if (w.cmf) {
      if (!statement_base(x, i, extra, base0, base)) return false;
    } else {
      if (!typed_base(x, i, extra, ln, base0, base)) return false;
      if (base.empty()) continue;
    }
    if (base.empty()) return x.fail("E-first character cannot be part of file name");
    if (base.size() + static_cast<size_t>(w.udlen) > 512)
      return x.fail("E-NAME plus SUFFIX too long");
    for (int v = 3; v <= 9; ++v)
      t.AFN(i, v) = Text(base + std::string(w.udsuf[v].text().sub(1, w.udlen).sv()));
    int clash = 0;
    for (int j = 1; j < i && clash == 0; ++j)
      if (same_file_name(t.AFN(j, 5), t.AFN(i, 5), w.casesens)) clash = j;
    if (clash != 0) {
      KVTO2(x.run, "\\n \\%\\% Names excluding suffix for %s",
            "\\n  be different for different logical files.", "updated data files must", " ", 0, 0,
            x.st);
      if (!x.ok()) return false;
      KVTOG(x.run, 't', 0, " But you have used the same name excluding ",
            "suffix '%t'\\n  for logical files '%t'", " and '%t'.", Text(base), lname_of(t, clash),
            extra ? Text(" ") : Text(ln), 0, 0, 0.0f, 0.0f, x.st);
      if (!x.ok()) return false;
      if (!w.recovery || w.cmf) {
        KVTO1(x.run, " Please re-run the program and choose %s",
              "different names for one of these.", 0, x.st);
        if (!x.ok()) return false;
        return x.fail("E-Intermediate file name problem");
      }
      KVTO(x.run, " Please enter your answer again.", x.st);
      if (!x.ok()) return false;
      t.AFN(i, 3).blank();
      continue;
    }
    bool failed = false;
    if (!make_temporary_versions(x, i, extra, ln, failed)) return false;
    if (!failed) return true;
    KVTO1(x.run, "\\n Unable to open one of the intermediate %s", "update files.", 0, x.st);
    if (!x.ok()) return false;
    bool again = false;
    if (!w.cmf) {
      KVDFNM(x.run, again, x.st);
      if (!x.ok()) return false;
    }
    if (!again) return x.fail("E-File not opened");
    t.AFN(i, 3).blank();
  }
}

// The intermediate versions and temporary update files of a simulation.
bool intermediate_versions(Versions& x) {
  const DataFileRun& r = x.r;
  RVINC5& t = x.t;
  QGLFST& s = x.s;
  const int numfl = x.numfl;
  int ftx = 0;
  for (int i = 1; i <= numfl && ftx == 0; ++i)
    if (t.FLSM(i) != 0 && t.FLFM(i) == 't' && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv")) ftx = i;
  const bool term = r.TERMRD != 0, fi = r.FIUPD != 0;
  int ni = numfl;
  if ((s.EXTIF != 0 || ftx != 0) &&
      (r.NMSTSL >= 2 || term || fi || ftx != 0 || (eq_fixed(r.METHOD, "gragg") && r.LOWMEM != 0) ||
       r.MSTSL1 > 1)) {
    ni = numfl + 1;
    TSTLEI(x.run, ni, t.MMNFL, "E 1 430", x.st);
    if (!x.ok()) return false;
  }
  if (x.w.cmf && !intermediate_file_statements(x)) return false;
  for (int i = 1; i <= ni; ++i) {
    const bool extra = i > numfl;
    const std::string ln = extra ? std::string() : lname_of(t, i);
    if (!extra) {
      if (!(t.FLSM(i) != 0 && (t.FLTYP(i) == "old" || t.FLTYP(i) == "wuv") && t.FLFM(i) == 'h' &&
            (r.NMSTSL != 1 || r.MSTSL1 != 1)))
        continue;
      if (t.FLUDST(i) != 'y' && !(t.FLTYP(i) == "wuv")) {
        if (!not_updated(x, i, ln)) return false;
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
        if (L > x.w.udlen) base0 = std::string(t.AFN(k, 2).text().sub(1, L - x.w.udlen).sv());
      }
    }
    if (!intermediate_names(x, i, extra, ln, base0)) return false;
  }
  return true;
}

}  // namespace

void data_file_versions(Run& run, DataFileRun& r, DataFileWork& w, Trace& tr, Status& st) {
  Versions x{{tr, st},
             run,
             r,
             w,
             run.mod<RVINC5>(),
             run.mod<QGLFST>(),
             run.mod<KVCM>(),
             run.get<QGLFST>().NUMFL};
  if (r.UPDATE != 0 && r.DOUD != 0 && !updated_versions(x)) return;
  if (r.UPDATE == 0 || r.PGDSIM == 0) return;
  KVSEFO(run, false, st);
  if (st.error()) return;
  if (!intermediate_versions(x)) return;
  KVSEFO(run, true, st);
}

}  // namespace kv
