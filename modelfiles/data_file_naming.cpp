// Naming and opening the logical data files: the status tables, the "file"
// statements, the original files opened once and the new files created,
// and the check that the Display file is none of them.
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/install_params.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/data_file_work.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/command_store.hpp"
#include "modules/run_file_flags.hpp"
#include "modules/set_tables.hpp"
#include "output/gams_files.hpp"
#include "startup/close_position.hpp"
#include "startup/command_line.hpp"
#include "startup/open_sequential.hpp"
#include "startup/report_file.hpp"
#include "startup/suffix_table.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Gives the model's logical data files their names and opens the originals and the new files, with
// names and statuses held in the shared table RVINC5 and the file on each unit in QGLFST. QGOADF
// does the main work: it gathers names from the model, the Command file or a dialogue, refuses the
// clashes it can already see, opens the files one by one and hands over to data_file_versions.
// Slot AFN(i, 1) links these steps: the statements fill it, the checks read it, and the opening
// may replace it. The other functions share the name tests and statement reading with callers
// elsewhere. Failures come back in st, which is tested after each step.
std::string lname_of(const RVINC5& t, int i) { return std::string(t.FLLNAM(i).trim()); }

// Tells the opener, while it lives, whether the new file it opens is one
// that is closed and opened again.
class ReopenedWhile {
 public:
  // The flag lives in the shared KVOPSQ module, so it reaches the opener without being passed as
  // an argument.
  ReopenedWhile(Run& run, bool reopened) : op_(run.mod<KVOPSQ>()) { op_.REOPENED = reopened; }
  // Clears the flag on every way out of the scope, including early returns and continue. It sets
  // false rather than the earlier value, so two of these objects must not be nested.
  ~ReopenedWhile() { op_.REOPENED = false; }
  // A copy would clear the flag when it was destroyed, while the first object was still in use.
  ReopenedWhile(const ReopenedWhile&) = delete;
  ReopenedWhile& operator=(const ReopenedWhile&) = delete;

 private:
  KVOPSQ& op_;
};

// Whether file i is named and opened by the first half (step 13).
bool takes_part(const RVINC5& t, const DataFileRun& r, int i) {
  // A "wuv" file has no original to open, and a "new" file counts only when DOWR is set. The early
  // checks and the opening loop share this test, so that both look at the same set of files.
  if (t.FLSM(i) == 0 || t.FLTYP(i) == "wuv") return false;
  return r.DOWR != 0 || !(t.FLTYP(i) == "new");
}

// The name under which file i will be opened, when it is known before the
// dialogue: fixed in the model, or given in the Command file.
std::string planned_name(const RVINC5& t, const DataFileWork& w, int i) {
  // A name fixed in the model wins over a "file" statement. The second case reads what QGOADF has
  // already stored in AFN, so the statements must be read before this is called. An empty result
  // means that the name will be typed in later.
  if (t.FLSTAT(i) == 'a') return std::string(t.FLANAM(i).trim());
  if (w.cmf) return std::string(t.AFN(i, 1).trim());
  return {};
}

// Two files of different types given one name (the original behind an old
// file must never be replaced by the creation of a new one).
void name_conflict(Run& run, const RVINC5& t, int i, int j, Trace& tr, Status& st) {
  KVTO2(run, "\\n \\%\\% The same name has been given for files with",
        "\\n  logical names '%t' and '%t'.", lname_of(t, i), lname_of(t, j), 0, 0, st);
  if (st.error()) return;
  KVTO1(run, " You must change one of these since one is for\\n%s",
        "  an existing file and the other for a new file.", 0, st);
  if (st.error()) return;
  tr.fail("E-File name conflict");
}

// What file i holds, for a report: a header-array or a text file.
Text kind_of(const RVINC5& t, int i) {
  if (t.FLFM(i) == 'h') return "a Header Array file";
  if (t.FLFM(i) == 'g') return "a text file for gams";
  return "a text file";
}

// Two files of one type but of different kinds given one name: one file
// cannot be both.
void kind_conflict(Run& run, const RVINC5& t, int i, int j, Trace& tr, Status& st) {
  KVTO2(run, "\\n \\%\\% The same name has been given for files with",
        "\\n  logical names '%t' and '%t'.", lname_of(t, j), lname_of(t, i), 0, 0, st);
  if (st.error()) return;
  KVTOG(run, 't', 0, " You must change one of these since one is\\n  %t", " and the other %t.",
        "\\x", kind_of(t, j), kind_of(t, i), " ", 0, 0, 0.0f, 0.0f, st);
  if (st.error()) return;
  tr.fail("E-File name conflict");
}

// New files j and i given one name: they are one file, holding what both
// are written.
void one_file(Run& run, const RVINC5& t, int j, int i, Status& st) {
  KVTO2(run, "\\n \\%\\% For information only. New files with logical names '%t'",
        "\\n  and '%t' are given one name: that one file holds both.", lname_of(t, j),
        lname_of(t, i), 0, 0, st);
}

// The lines naming a data file (kind, and its logical name when it has one)
// whose name is that of the run's output file outkind, and the status.
void name_clash(Run& run, Text kind, Text lname, Text outkind, Text outname, Trace& tr,
                Status& st) {
  if (trimmed(lname).empty()) {
    KVTO1(run, "\\n \\%\\% The name of the %t file", kind, 0, st);
  } else {
    KVTO2(run, "\\n \\%\\% The name of the %t file with logical name '%t'", "\\x", kind, lname, 0,
          0, st);
  }
  if (st.error()) return;
  const std::string tail = "\\b of the " + std::string(trimmed(outkind)) + " file.";
  KVTO2(run, "  must be different from the name \\b'%t'", Text(tail), Text(trimmed(outname)), " ",
        0, 0, st);
  if (st.error()) return;
  KVTO(run, " You must change one of these names and rerun this.", st);
  if (st.error()) return;
  // The status is built from the kind of output file: "Display" gives "E-Display file is same as
  // for another file".
  tr.fail(Text("E-" + std::string(trimmed(outkind)) + " file is same as for another file"));
}

// A name slot holding no name. The slots are many and mostly empty: they
// are compared whole with a blank one.
bool empty_slot(const FixedStr<512>& slot) {
  static const FixedStr<512> blank;
  return slot == blank;
}

// The first data-file name (any version) equal to outname: the clash
// reported, as QGNTDS does for the Display file.
void outputs_clash(Run& run, Text outkind, Text outname, int outlen, Trace& tr, Status& st) {
  const RVINC5& t = run.get<RVINC5>();
  const QGLFST& s = run.get<QGLFST>();
  int cs = 0;
  KVBNF1(run, "case-sensitive file names", cs, st);
  if (st.error()) return;
  // The scan runs to MMNFL and not to NUMFL, because the slots just after the logical files can
  // hold names of extra files too.
  for (int i = 1; i <= t.MMNFL; ++i) {
    for (int j = 1; j <= 9; ++j) {
      if (empty_slot(t.AFN(i, j))) continue;
      const int L = QBSLL(t.AFN(i, j));
      // A slot that is not blank must have a length, and the caller must pass a name that is not
      // blank; a zero on either side is an internal error and not a mismatch.
      if (L < 1 || outlen < 1) return tr.internal("E-FLEN/LDSPF problem");
      if (!same_file_name(t.AFN(i, j).text().sub(1, L), outname.sub(1, outlen), cs != 0)) continue;
      // Above the logical files, just two further slots may hold names, and neither has a version
      // 1, since there is no original behind them. These files have no logical name, so a blank is
      // passed and name_clash words its message without one.
      if (i > s.NUMFL) {
        if (i != s.NUMFL + 1 && i != s.NUMFL + 2) return tr.internal("E-Unexpected LFNO");
        if (j == 1) return tr.internal("E-Unexpected FSNO");
        return name_clash(run,
                          j == 2 ? "updated terminal or formula initial" : "intermediate extra",
                          " ", outkind, outname.sub(1, outlen), tr, st);
      }
      // The version picks the wording: j = 2 is reported as "updated" and j = 5 as "intermediate",
      // while j = 1 depends on whether the file is new.
      const Text kind = j == 1 ? (t.FLTYP(i) == "new" ? "output" : "original")
                               : (j == 2 ? "updated" : "intermediate");
      return name_clash(run, kind, lname_of(t, i), outkind, outname.sub(1, outlen), tr, st);
    }
  }
}

}  // namespace

void command_file_root(Run& run, FixedStr<512>& root, bool& known) {
  const KVBAS1& b = run.get<KVBAS1>();
  root.blank();
  known = false;
  const int L = QBSLL(b.CMDFIL);
  // For "run1.cmf", L is 8, characters 5 to 8 match and the root is "run1". A name of just ".cmf",
  // or one with another ending, leaves the root blank and known false.
  if (L > 4 && eq_fixed_nocase(b.CMDFIL.text().sub(L - 3, L), ".cmf")) {
    root = b.CMDFIL.text().sub(1, L - 4);
    known = true;
  }
}

bool same_file_name(Text a, Text b, bool casesens) {
  const std::string_view ta = trimmed(a), tb = trimmed(b);
  // Blank names match nothing, not even each other, so files still without a name cannot clash.
  if (ta.empty() || tb.empty()) return false;
  auto eq = [&](std::string_view x, std::string_view y) {
    // The sizes are compared as well when case is ignored, so names of different lengths are never
    // taken as equal here.
    return casesens ? x == y : eq_fixed_nocase(Text(x), Text(y)) && x.size() == y.size();
  };
  // Two names of files in the current folder (no folder part, neither "."
  // nor "..") name one file only when they are alike: the current folder
  // is not looked up for them.
  auto in_folder = [](std::string_view x) {
    return x.find('/') == std::string_view::npos && x != "." && x != "..";
  };
  // Names that differ as written are made absolute only when one of them has a folder part.
  // "a.har" and "b.har" are told apart at once, while "a.har" and "./a.har" go on to the
  // comparison of absolute names.
  if (!eq(ta, tb) && ((in_folder(ta) && in_folder(tb)) || !eq(fl_absolute(ta), fl_absolute(tb))))
    return false;
  // A character device may take the output of several files.
  return fl_stream_kind(ta) != 'c';
}

std::string logical_name(Run& run, int i) { return lname_of(run.get<RVINC5>(), i); }

void next_file_statement(Run& run, Text keyword, int lword, int& stmt, int& i, Trace& tr,
                         Status& st) {
  const RVINC5& t = run.get<RVINC5>();
  KVCM& cm = run.mod<KVCM>();
  const int numfl = run.get<QGLFST>().NUMFL;
  i = 0;
  // The caller keeps calling until stmt comes back 0, which means that no such statement is left.
  // On success i is the number of the file named, from 1 to NUMFL.
  CMGNCK(run, keyword, stmt, cm, st);
  if (st.error() || stmt == 0) return;
  std::string word;
  int next = 0;
  CMGNWC(run, word, stmt, 1, next, lword, cm, st);
  if (st.error()) return;
  const Text name(trimmed(Text(word)));
  std::vector<Text> list;
  for (int k = 1; k <= numfl; ++k) list.push_back(t.FLLNAM(k).text());
  // With no logical files the search is skipped and i stays 0, so the statement is refused as
  // naming an unknown file.
  if (!list.empty()) {
    int found = 0, pos = 0;
    GICFD(run, name, numfl, list.data(), 1, numfl, found, pos, st);
    if (st.error()) return;
    // The list was filled from file 1 upwards, so the position found is the file number itself.
    if (found) i = pos;
  }
  if (i != 0) return;
  // The stored start can be negative, hence the abs before it is used as a position.
  CMSEP(run, "sm", stmt, std::abs(cm.CMST(stmt)), cm, st);
  if (st.error()) return;
  KVTO1(run, "\\n \\%\\% Unknown logical file name '%t'.", name, 0, st);
  if (st.error()) return;
  tr.fail("E-Unknown logical file name");
}

void named_twice(Run& run, int stmt, int i, Text kind, Text status, Trace& tr, Status& st) {
  const KVCM& cm = run.get<KVCM>();
  CMSEP(run, "sm", stmt, std::abs(cm.CMST(stmt)), cm, st);
  if (st.error()) return;
  const std::string f =
      "\\n \\%\\% Name of " + std::string(trimmed(kind)) + " version of file '%t'";
  KVTO2(run, Text(f), "\\n  has been specified twice on the Command file.", logical_name(run, i),
        " ", 0, 0, st);
  if (st.error()) return;
  tr.fail(status);
}

int report_lfile(Run& run, Text kind, Text use, Text lname) {
  QGLFST& s = run.mod<QGLFST>();
  bool on = false;
  int unit = 0;
  // A failure while asking about the report stays in this local status and does not stop the
  // caller's run.
  Status own;
  KVRPT(run, on, unit, own);
  // The count goes up even when no report is written, since the caller uses the returned number
  // and QGOADF prints the total at its end.
  const int n = ++s.NIOU;
  if (!on) return n;
  std::string line = "Lfile " + std::to_string(n) + " =";
  // The line has a fixed width of 45 columns, and put counts columns from 1, so column 15 is index
  // 14. The kind has columns 15 to 19, the use 20 to 27 and the name 28 to 45: a logical name
  // longer than 18 characters is cut.
  line.resize(45, ' ');
  auto put = [&](int col, std::string_view v) {
    for (size_t k = 0; k < v.size() && col - 1 + k < line.size(); ++k)
      line[static_cast<size_t>(col) - 1 + k] = v[k];
  };
  put(15, trimmed(kind));
  put(20, trimmed(use));
  put(28, trimmed(lname));
  KVTOWE(run, 'f', unit, 'a', Text(line));
  return n;
}

void QGIAFS(Run& run, Status& st) {
  (void)st;
  RVINC5& t = run.mod<RVINC5>();
  for (int i = 1; i <= t.MMNFL; ++i) {
    // 'n' marks a version that the closing code has nothing to do for; that code acts on 'r', 'w'
    // and 'd'. Every slot is set, including those above NUMFL, because the error exit looks at the
    // extra file as well.
    for (int j = 1; j <= 9; ++j) t.AFS(i, j) = 'n';
    t.FLTEMPCOPY(i) = 'n';
  }
  run.mod<QGLFST>().NAMED = true;
}

void planned_input_names(Run& run, std::vector<InputName>& names, Status& st) {
  names.clear();
  RVINC5& t = run.mod<RVINC5>();
  const QGLFST& s = run.get<QGLFST>();
  const KVCM& cm = run.get<KVCM>();
  // Problems met here are kept out of st. This is a look ahead, and a file whose name cannot be
  // worked out is left off the list.
  Status own;
  bool cmf = false;
  KVCMDF(run, cmf, own);
  FixedStr<512> root;
  bool known = false;
  command_file_root(run, root, known);
  const int numfl = std::min(s.NUMFL, t.MMNFL);
  for (int i = 1; i <= numfl; ++i) {
    if (t.FLSM(i) == 0 || !(t.FLTYP(i) == "old")) continue;
    // A name fixed in the model is taken as it stands, and no statement is searched for.
    if (t.FLSTAT(i) == 'a') {
      names.push_back({i, std::string(t.FLANAM(i).trim())});
      continue;
    }
    if (!cmf) continue;
    // The first "file" statement for the logical name, taken or not.
    for (int k = 1; k <= cm.NCM; ++k) {
      // In "file NAME = value" the words wanted are the first, second and fourth, so 0, 1 and 3
      // words are passed over. The statements are read by number from a const store, which leaves
      // them all for next_file_statement to take later.
      std::string w1, w2, w4;
      int next = 0;
      Status ws;
      CMGNWC(run, w1, k, 1, next, 0, cm, ws);
      if (ws.error() || !eq_fixed_nocase(Text(trimmed(Text(w1))), "file")) continue;
      CMGNWC(run, w2, k, 1, next, 1, cm, ws);
      CMGNWC(run, w4, k, 1, next, 3, cm, ws);
      if (ws.error() || !eq_fixed_nocase(Text(trimmed(Text(w2))), t.FLLNAM(i).trim())) continue;
      FixedStr<512> name{Text(trimmed(Text(w4)))};
      // A "<cmf>" without a root is refused later, where the statement is read.
      if (!known && name.trim().find('<') != std::string_view::npos) break;
      KVREPS(run, "cmf", known, root, name, ws);
      if (ws.error()) break;
      names.push_back({i, std::string(name.trim())});
      // Only the first matching statement counts; a second one is reported when QGOADF reads the
      // statements.
      break;
    }
  }
  (void)st;
}

void refuse_output_over_input(Run& run, Text kind, Text outname,
                              const std::vector<InputName>& inputs, Trace& tr, Status& st) {
  int cs = 0;
  KVBNF1(run, "case-sensitive file names", cs, st);
  if (st.error()) return;
  const RVINC5& t = run.get<RVINC5>();
  // The planned names are compared first because they lead to a message with the logical name. The
  // test after the loop covers inputs that the run layer knows about but that are not in this
  // list.
  for (const InputName& in : inputs)
    if (same_file_name(Text(in.name), outname, cs != 0))
      return name_clash(run, "original", lname_of(t, in.file), kind, outname, tr, st);
  std::string input;
  // When the answer is yes, input receives the name of the file that would be replaced, for use in
  // the message.
  if (fl_is_run_input(run, trimmed(outname), input)) {
    const std::string f = "\\n \\%\\% The " + std::string(trimmed(kind)) + " file \\b'%t'";
    KVTO2(run, Text(f), "\\b would replace \\b'%t',\\b which this run reads.",
          Text(trimmed(outname)), Text(input), 0, 0, st);
    if (st.error()) return;
    KVTO(run, " You must change one of these names and rerun this.", st);
    if (st.error()) return;
    tr.fail(Text(std::string("E-") + std::string(trimmed(kind)) + " file would replace an input"));
  }
}

// Works in a fixed order: settings and empty tables, "file" statements, name checks, opening, then
// the further versions. The checks must come before the opening, because opening a new file can
// replace one already on disk.
void QGOADF(Run& run, DataFileRun& r, Text idline, Status& st) {
  Trace tr(run, "QGOADF", st);
  RVINC5& t = run.mod<RVINC5>();
  QGLFST& s = run.mod<QGLFST>();
  KVCM& cm = run.mod<KVCM>();
  DataFileWork w;

  // Preparation.
  int cs = 0;
  KVBNF1(run, "case-sensitive file names", cs, st);
  if (st.error()) return;
  w.casesens = cs != 0;
  // r belongs to the caller, so the cleared FIUPD is also what data_file_versions and the caller
  // see.
  if (r.FIMODEL == 0) r.FIUPD = 0;
  KVCMDF(run, w.cmf, st);
  if (st.error()) return;
  KVREC(run, w.recovery, st);
  if (st.error()) return;
  // All the data files share these two units, one for reading and one for writing, so at most one
  // file of each sort can be open at a time.
  KVUNI2(run, "new", s.RDUN, "RDUN", st);
  if (st.error()) return;
  KVUNI2(run, "new", s.WRUN, "WRUN", st);
  if (st.error()) return;
  for (int v = 3; v <= 9; ++v) {
    int len = 0;
    const std::string code = "ud" + std::to_string(v);
    KVSUF(run, Text(code), w.udsuf[v], len, st);
    if (st.error()) return;
    // The length of "ud3" is taken as the common one and "ud4" to "ud9" must equal it, so that the
    // single udlen holds for all seven suffixes.
    if (v == 3) {
      w.udlen = len;
    } else if (len != w.udlen) {
      return tr.fail("E-Suffix lengths not equal");
    }
  }
  if (w.cmf) command_file_root(run, w.CMROOT, w.rootknown);
  // Zero means that no file is on the unit; the closing code relies on this to know whether there
  // is something to close.
  s.LFNOWR = 0;
  s.LFNORD = 0;
  s.LFFOWR = ' ';
  s.LFVSRD = 0;
  s.LFVSWR = 0;
  // The extra file takes the slot after the last logical file, so the tables need room for NUMFL +
  // 1.
  if (s.EXTIF != 0) {
    TSTLEI(run, s.NUMFL + 1, t.MMNFL, "E 1 110", st);
    if (st.error()) return;
  }
  w.underline = " " + std::string(74, '-');
  for (int i = 1; i <= t.MMNFL; ++i) {
    // A blank slot is the sign for "no name yet". The test for a name given twice and the scan for
    // output clashes both depend on it.
    for (int j = 1; j <= 9; ++j) t.AFN(i, j).blank();
    t.FLNTRU(i) = 0;
  }
  KVRPT(run, w.report, w.repunit, st);
  if (st.error()) return;
  // Holds the names of original files as they were before a converted copy takes over the AFN
  // slot. It is indexed by file number, so element 0 is unused.
  std::vector<FixedStr<512>> AFNORIG(static_cast<size_t>(t.MMNFL) + 1);

  const int numfl = s.NUMFL;
  if (numfl != 0 || s.EXTIF != 0) {
    // When USOEBC is set, no statement is read and no original or new file is opened here; control
    // goes straight to data_file_versions.
    if (r.USOEBC == 0) {
      // The "file" statements.
      if (w.cmf) {
        for (;;) {
          int stmt = 0, i = 0;
          next_file_statement(run, "file", 1, stmt, i, tr, st);
          if (st.error()) return;
          if (stmt == 0) break;
          const std::string ln = lname_of(t, i);
          // A slot already filled can only come from an earlier "file" statement, since names
          // fixed in the model are copied in after this loop.
          if (!t.AFN(i, 1).is_blank())
            return named_twice(run, stmt, i, "original", "E-Original file name specified twice", tr,
                               st);
          std::string word;
          int next = 0;
          CMGNWC(run, word, stmt, 1, next, 3, cm, st);
          if (st.error()) return;
          if (trimmed(Text(word)) == ";") {
            // "file <name> = ;": the statement ends where its file name
            // should be.
            CMSEP(run, "sm", stmt, cm.CMEN(stmt), cm, st);
            if (st.error()) return;
            KVTO1(run, "Expected word after \\b\"file %t =\".", Text(ln), 0, st);
            if (st.error()) return;
            return tr.fail("E-Error in command file input");
          }
          t.AFN(i, 1) = Text(trimmed(Text(word)));
          KVREPS(run, "cmf", w.rootknown, w.CMROOT, t.AFN(i, 1), st);
          if (st.error()) return;
          if (t.FLTYP(i) == "wuv") {
            KVTO2(run, "\\n \\%\\% For information only. Logical file '%t'",
                  " is only to hold updated", ln, " ", 0, 0, st);
            if (st.error()) return;
            KVTO2(run, " values.  Thus a statement of the form",
                  "\\n  \"file %t = ... ;\"\\n is not needed %s.", ln, "in your Command file", 0, 0,
                  st);
            if (st.error()) return;
            // The name is dropped again because this file has no original version. A second
            // statement for it therefore brings the same notice and not the error for a name given
            // twice.
            t.AFN(i, 1).blank();
          }
        }
      }

      // Nor may a data file take the name of the Display or CVL file
      // already made for this run.
      for (int i = 1; i <= numfl; ++i)
        if (t.FLSTAT(i) == 'a' && takes_part(t, r, i)) t.AFN(i, 1) = t.FLANAM(i).text();
      const QGRUNF& rf = run.get<QGRUNF>();
      // outputs_clash looks at the AFN slots, which is why the fixed names were copied there just
      // above. Names typed in later are not in the table yet.
      if (run.mod<QGRFLG>()[RunFile::DisplayOpen]) {
        outputs_clash(run, "Display", rf.DSPFILE, QBSLL(rf.DSPFILE), tr, st);
        if (st.error()) return;
      }
      if (run.get<QGCVLM>().CVLOPEN) {
        outputs_clash(run, "CVL", rf.CVLFILE, QBSLL(rf.CVLFILE), tr, st);
        if (st.error()) return;
      }
      // Every name known before the first file is touched is checked first:
      // creating a new file must never replace an original that a later
      // file of the loop reads.
      for (int i = 1; i <= numfl; ++i) {
        if (!takes_part(t, r, i)) continue;
        const std::string ni = planned_name(t, w, i);
        // An empty ni ends the loop at once: a file to be named in the dialogue has nothing to
        // compare yet.
        for (int j = 1; j < i && !ni.empty(); ++j) {
          if (!takes_part(t, r, j) || t.FLTYP(j) != t.FLTYP(i)) continue;
          if (same_file_name(Text(planned_name(t, w, j)), Text(ni), w.casesens)) {
            // Files of two kinds cannot be one.
            if (t.FLFM(j) != t.FLFM(i)) return kind_conflict(run, t, i, j, tr, st);
            // New files of one name are one file, which holds what each
            // is written: said once for each file that joins another.
            if (t.FLTYP(i) == "new") {
              one_file(run, t, j, i, st);
              if (st.error()) return;
            }
            // Stopping at the first match gives one notice for each joining file: three new files
            // of one name give two notices, for files 1 and 2 and for files 1 and 3.
            break;
          }
        }
        // Names shared across types are refused whatever the kind of file, as one side would be
        // read and the other created.
        for (int j = 1; j < i && !ni.empty(); ++j) {
          if (!takes_part(t, r, j) || t.FLTYP(j) == t.FLTYP(i)) continue;
          if (same_file_name(Text(planned_name(t, w, j)), Text(ni), w.casesens))
            return name_conflict(run, t, i, j, tr, st);
        }
      }

      // Original and new files.
      for (int i = 1; i <= numfl; ++i) {
        if (!takes_part(t, r, i)) continue;
        const bool old = t.FLTYP(i) == "old";
        const Text ostat = old ? "old" : "new";
        const std::string ln = lname_of(t, i);
        bool known = false;
        if (t.FLSTAT(i) == 'a') {
          t.AFN(i, 1) = t.FLANAM(i).text();
          known = true;
        } else if (w.cmf) {
          known = true;
          if (t.AFN(i, 1).is_blank()) {
            KVTO2(run, "\\n \\%\\% No name has been given to ", "data file with logical name '%t'.",
                  ln, " ", 0, 0, st);
            if (st.error()) return;
            KVTOG(run, 't', 0, " (Put a statement of the form", "\\n  \"file %t = <file_name> ;\"",
                  "\\n in your Command file.)", ln, " ", " ", 0, 0, 0.0f, 0.0f, st);
            if (st.error()) return;
            return tr.fail("E-One data file not named");
          }
        }
        int unit = 0;
        if (old) {
          // An old file stays open after its own turn, so the next old file has to close it before
          // using the same unit. The last one is closed after the loop.
          if (s.LFNORD != 0 && s.LFNORD != i) {
            CLSEQ(run, s.RDUN, "keep", st);
            if (st.error()) return;
            t.AFS(s.LFNORD, 1) = 'k';
            s.LFNORD = 0;
            s.LFVSRD = 0;
          }
          unit = s.RDUN;
        } else if (t.FLTYP(i) == "new") {
          unit = s.WRUN;
        } else {
          return tr.internal("E-Unexpected FLTYP");
        }
        const char form = t.FLFM(i);
        // The value asked for is 16 times the stored one plus 1, so 80 becomes 1281. It stays
        // above zero, so the tests below still choose OPSFL, and what that call grants replaces it
        // once the file is open.
        if (form == 't' && t.FLRLS(i) > 0) t.FLRLS(i) = 16 * t.FLRLS(i) + 1;
        int opened = 0, granted = 0;
        // A new data file is opened now and again for its writes.
        const ReopenedWhile reopened(run, !old);
        if (known) {
          KVTO1(run, "\\n (Data file with logical name '%t')", ln, 0, st);
          if (st.error()) return;
          QGCFN(run, t.MMNFL, t.AFN, i, 1, st);
          if (st.error()) return;
          if (old) AFNORIG[static_cast<size_t>(i)] = t.AFN(i, 1).text();
          // A copy is passed because OPSFL also writes its result to t.AFN(i, 1); the name given
          // and the name returned must not share storage.
          const FixedStr<512> name = t.AFN(i, 1);
          if (form == 'h') {
            OPFLPN(run, unit, name, ostat, "header", opened, st);
          } else if (form == 't' && t.FLRLS(i) > 0) {
            int len = 0;
            OPSFL(run, unit, 1, name, ostat, "formatted", 0, " ", 0, " ", t.FLRLS(i), granted,
                  t.AFN(i, 1), len, 1, opened, st);
          } else {
            OPFLPN(run, unit, name, ostat, "formatted", opened, st);
          }
          if (st.error()) return;
          if (!opened) return tr.fail("E-File not opened");
        } else {
          const int L = static_cast<int>(ln.size());
          KVTO1(run,
                old ? "\\n ORIGINAL DATA FILE WITH LOGICAL NAME '%t'"
                    : "\\n NEW DATA FILE WITH LOGICAL NAME '%t'",
                ln, 0, st);
          if (st.error()) return;
          // The rule is as long as the heading above it: 40 characters plus the name for an
          // original, 35 for a new file. A four-letter name gives 44, that is, one blank and 43
          // dashes. The whole rule has 75 characters, so substr stops there for longer names.
          KVTO1(run, "%t", Text(w.underline.substr(0, static_cast<size_t>(L + (old ? 40 : 35)))), 0,
                st);
          if (st.error()) return;
          if (form == 'h') {
            OPFILE(run, unit, ostat, "header", t.AFN(i, 1), opened, st);
            if (st.error()) return;
            if (!opened) return tr.fail("E-Unable to open original data file");
          } else if (form == 't' && t.FLRLS(i) > 0) {
            int len = 0;
            OPSFL(run, unit, 0, " ", ostat, "formatted", 0, " ", 0, " ", t.FLRLS(i), granted,
                  t.AFN(i, 1), len, 1, opened, st);
            if (st.error()) return;
            if (!opened) return tr.fail("E-File not opened");
          } else {
            bool terminal = false;
            // The loop ends in one of three ways: a blank answer chooses the terminal, a file
            // opens, or the user declines another try and the run fails.
            for (;;) {
              KVTO1(run, " Please input the full name %s", "(including suffix) of this file, or", 0,
                    st);
              if (st.error()) return;
              KVTO(run, "  enter a carriage-return to make this the terminal.", st);
              if (st.error()) return;
              KVINCS(run, t.AFN(i, 1), st);
              if (st.error()) return;
              if (t.AFN(i, 1).is_blank()) {
                terminal = true;
                break;
              }
              const FixedStr<512> name = t.AFN(i, 1);
              OPFLPN(run, unit, name, ostat, "formatted", opened, st);
              if (st.error()) return;
              if (opened) break;
              KVTO(run, "\\n Unable to open this.", st);
              if (st.error()) return;
              bool again = false;
              KVDFNM(run, again, st);
              if (st.error()) return;
              if (!again) return tr.fail("E-File not opened");
            }
            // A file given to the terminal keeps a blank name and its earlier status. It takes no
            // unit, so the report and the closing below are skipped.
            if (terminal) continue;
          }
        }
        // A temporary converted copy stands for the user's file.
        const KVOPSQ& op = run.get<KVOPSQ>();
        if (op.CONVYN == 'y') {
          // Later reads find the copy under this name, and the 'y' below lets the end of the run
          // delete it. The user's own name survives in AFNORIG when it was known beforehand.
          t.AFN(i, 1) = op.CONVNM.text();
          t.FLTEMPCOPY(i) = 'y';
          FixedStr<6> d;
          int u = s.RDUN;
          KVUNI2(run, "nottempc", u, d, st);
          if (st.error()) return;
        }
        // The clash test is repeated because names from the dialogue were unknown to the first
        // one. It prefers the names in AFNORIG, as the name of a converted copy would hide that
        // two files share one original.
        for (int j = 1; j < i; ++j) {
          if (t.FLTYP(j) == t.FLTYP(i)) continue;
          const Text nj = AFNORIG[static_cast<size_t>(j)].is_blank()
                              ? t.AFN(j, 1).text()
                              : AFNORIG[static_cast<size_t>(j)].text();
          const Text ni = old && !AFNORIG[static_cast<size_t>(i)].is_blank()
                              ? AFNORIG[static_cast<size_t>(i)].text()
                              : t.AFN(i, 1).text();
          if (same_file_name(nj, ni, w.casesens)) return name_conflict(run, t, i, j, tr, st);
        }
        t.AFS(i, 1) = old ? 'r' : 'w';
        if (form == 't' && t.FLRLS(i) > 0) t.FLRLS(i) = granted;
        if (w.report) {
          const int n =
              report_lfile(run, form == 'h' ? "HA" : "text", old ? "input" : "output", Text(ln));
          const std::string key = "File " + std::to_string(n);
          // In a Command file run the report shows the name before conversion. In other runs the
          // name is looked up through the unit, so this must come before a new file is closed
          // below.
          if (old && w.cmf) {
            const FixedStr<512>& orig = AFNORIG[static_cast<size_t>(i)];
            if (orig.is_blank()) return tr.internal("E-AFNOrig1 is blank");
            KVTOWE(run, 'f', w.repunit, 'a', Text(key + " = " + std::string(orig.trim())));
          } else {
            KVFNRP(run, Text(key), unit, st);
            if (st.error()) return;
          }
        }
        if (old) {
          // Records the file left open on the read unit, so that the next old file, the end of the
          // loop or the error exit can close it.
          s.LFNORD = i;
          s.LFVSRD = 1;
        } else {
          if (form == 'g') {
            TXTBGF(run, "top", s.WRUN, st);
            if (st.error()) return;
          }
          // The creation record is written now and the file closed at once, which frees the write
          // unit for the next new file. The close is tried even after a failed write; in that case
          // CLSEQ is used for a header-array file too.
          WRCREF(run, s.WRUN, idline, form == 'h' ? "header" : "print", st);
          if (!st.error()) fl_mark_opening(run, s.WRUN);
          if (!st.error() && form == 'h') {
            CLNWHF(run, s.WRUN, "keep", st);
          } else {
            CLSEQ(run, s.WRUN, "keep", st);
          }
          // Also after a failed write or close: the error exit then keeps
          // the file with a notice.
          t.AFS(i, 1) = 'd';
          if (st.error()) return;
        }
      }
      // Closes the last old file, which no later file in the loop has closed.
      if (s.LFNORD > 0) {
        CLSEQ(run, s.RDUN, "keep", st);
        if (st.error()) return;
        t.AFS(s.LFNORD, 1) = 'k';
        s.LFNORD = 0;
        s.LFVSRD = 0;
      }
    }
    AFNORIG.clear();
    // Runs with both units free, and uses the suffixes, root and settings gathered in w.
    data_file_versions(run, r, w, tr, st);
    if (st.error()) return;
  }

  // End.
  KVSECI(run, false, st);
  if (st.error()) return;
  if (w.report)
    KVTOWE(run, 'f', w.repunit, 'a', Text("Number of IOU files = " + std::to_string(s.NIOU)));
}

// Makes the Display file test for a caller that has a name to check after the data files are
// named. It compares with whatever the AFN slots hold at that moment, so it finds nothing while
// they are blank, and it does nothing when dispflag is false.
void QGNTDS(Run& run, bool dispflag, Text dispname, int displen, Status& st) {
  Trace tr(run, "QGNTDS", st);
  if (dispflag) outputs_clash(run, "Display", dispname, displen, tr, st);
}

}  // namespace kv
