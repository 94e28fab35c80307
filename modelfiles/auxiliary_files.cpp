// The model's Auxiliary Statement and Table files: found beside the running
// program, or where the Command file says.
#include <string>
#include <string_view>

#include "cmdfile/option_statements.hpp"
#include "cmdfile/statement_words.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "modelfiles/data_file_work.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/aux_table.hpp"
#include "modules/command_store.hpp"
#include "modules/run_file_flags.hpp"
#include "startup/command_line.hpp"
#include "startup/open_sequential.hpp"
#include "startup/suffix_table.hpp"

namespace kv {

// Finds the root name shared by the Auxiliary Statement and Table files and opens both on new
// units, one suffix apart. For caller "qg" with a known program path the root comes from that
// path; otherwise a Command file may give it, and without one caller "rv" is asked in a dialogue
// that opens both files and returns. On the remaining paths the roots, set here or left as the
// caller passed them, go to one shared opener, Statement file first. Each open flag is set as soon
// as its file is open, so it stays true if a later step fails.
void QGOAXF(Run& run, Text caller, MutText axsroot, MutText axtroot, Status& st) {
  Trace tr(run, "QGOAXF", st);
  QGRUNF& f = run.mod<QGRUNF>();
  QGRFLG& fl = run.mod<QGRFLG>();
  const KVBAS1& b = run.get<KVBAS1>();
  KVUNI2(run, "new", f.AXSUN, "AXSUN", st);
  if (st.error()) return;
  KVUNI2(run, "new", f.AXTUN, "AXTUN", st);
  if (st.error()) return;
  const bool qg = eq_fixed(caller, "qg");
  const bool rv = eq_fixed(caller, "rv");
  FixedStr<20> sufs, suft;
  int lsufs = 0, lsuft = 0;
  KVSUF(run, qg ? "axs" : "rvs", sufs, lsufs, st);
  if (st.error()) return;
  KVSUF(run, qg ? "axt" : "rvt", suft, lsuft, st);
  if (st.error()) return;
  KVSECI(run, false, st);
  if (st.error()) return;
  bool cmf = false;
  KVCMDF(run, cmf, st);
  if (st.error()) return;

  // The suffix is cut to lsuf because its buffer is a fixed 20 characters. The callers test st
  // before they look at opened.
  auto open = [&](int unit, Text root, Text suffix, int lsuf, bool& opened) {
    FixedStr<512> used;
    int len = 0, rl = 0, op = 0;
    OPSFL(run, unit, 1, root, "old", "unformatted", 1, suffix.sub(1, lsuf), 0, " ", 0, rl, used,
          len, 1, op, st);
    opened = op != 0;
  };

  if (qg && b.PROGRAMFULLPATHNAMEKNOWN) {
    // Beside the program: its full path, less a final ".exe" when it has one.
    const int L = QBSLL(b.PROGRAMFULLPATHNAME);
    if (b.PROGRAMFULLPATHNAME.is_blank()) {
      KVTO(run, "Name of this program does not end in \".exe\".", st);
      if (st.error()) return;
      return tr.internal("E-Problem with program name");
    }
    const Text path = b.PROGRAMFULLPATHNAME.text().sub(1, L);
    // Drops the last four characters when they are ".exe" in either case: "/opt/m.exe" has L = 10,
    // characters 7 to 10 match, and the root is "/opt/m". Asking for L > 4 keeps a path of just
    // ".exe" whole, so the root is not empty.
    const Text root =
        L > 4 && eq_fixed_nocase(path.sub(L - 3, L), ".exe") ? path.sub(1, L - 4) : path;
    axsroot.assign(root);
    axtroot.assign(root);
  } else if (cmf) {
    std::string word;
    int found = 0, iv = 0;
    float rv_ = 0.0f;
    CMPSC(run, "Auxiliary files =", 'c', 4, found, word, iv, rv_, run.mod<KVCM>(), st);
    if (st.error()) return;
    // Without the statement, only caller "rv" is refused; for others the roots stay as they were
    // passed in.
    if (found) {
      FixedStr<512> root;
      bool known = false;
      command_file_root(run, root, known);
      FixedStr<512> name{Text(trimmed(Text(word)))};
      KVREPS(run, "cmf", known, root, name, st);
      if (st.error()) return;
      axsroot.assign(name);
      axtroot.assign(name);
    } else if (rv) {
      KVTO(run, "\\n \\%\\% Auxiliary file names not specified\\n", st);
      if (st.error()) return;
      return tr.fail("E-Auxiliary file names not specified");
    }
  } else if (rv) {
    KVTO1(run, "\\n RUNVEK STATEMENT FILE\\n%s", " ---------------------", 0, st);
    if (st.error()) return;
    FixedStr<512> used;
    int len = 0, rl = 0, op = 0;
    OPSFL(run, f.AXSUN, 0, " ", "old", "unformatted", 1, sufs.text().sub(1, lsufs), 0, " ", 0, rl,
          used, len, 0, op, st);
    if (st.error()) return;
    if (!op) return tr.fail("E-RUNVEK Statement file not opened");
    fl[RunFile::AxsOpen] = true;
    // The Table file's root is the Statement file's name less its suffix, so at least one
    // character must remain: len 8 with lsufs 4 leaves the first four, while len 4 fails here.
    if (len <= lsufs) return tr.fail("E-Auxiliary file name problem");
    axsroot.assign(used.text().sub(1, len - lsufs));
    axtroot.assign(used.text().sub(1, len - lsufs));
    bool opened = false;
    open(f.AXTUN, axtroot, suft, lsuft, opened);
    if (st.error()) return;
    if (!opened) return tr.fail("E-RUNVEK Table file not opened");
    fl[RunFile::AxtOpen] = true;
    KVSECI(run, true, st);
    return;
  }
  bool opened = false;
  open(f.AXSUN, axsroot, sufs, lsufs, opened);
  if (st.error()) return;
  if (!opened) {
    KVTO(run, "\\n Unable to open Auxiliary Statement file.", st);
    if (st.error()) return;
    return tr.fail("E-Unable to open Auxiliary Statement file");
  }
  fl[RunFile::AxsOpen] = true;
  open(f.AXTUN, axtroot, suft, lsuft, opened);
  if (st.error()) return;
  if (!opened) {
    KVTO(run, "\\n Unable to open Auxiliary Table file.", st);
    if (st.error()) return;
    return tr.fail("E-Unable to open Auxiliary Table file");
  }
  fl[RunFile::AxtOpen] = true;
  // The option statements, read before the tables, may ask the Table file
  // which logical files the run writes.
  run.mod<QGOPCFH>().writes = [](Run& r, std::string_view logical) {
    return table_writes_file(r, r.get<QGRUNF>().AXTUN, logical);
  };
  KVSECI(run, true, st);
}

}  // namespace kv
