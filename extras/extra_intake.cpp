// The intake of the extra statements: their counts, the pass that checks
// and stores them, and the two scratch files of the pass.
#include <algorithm>
#include <string>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "extras/checker_state.hpp"
#include "extras/exs_file.hpp"
#include "extras/extra_drivers.hpp"
#include "extras/extra_statements.hpp"
#include "extras/lookups.hpp"
#include "frame/io_reports.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/command_store.hpp"
#include "modules/set_tables.hpp"
#include "startup/close_position.hpp"
#include "startup/suffix_table.hpp"

namespace kv {

namespace {

// The kinds of extra statement, by first word.
enum class Kind { File, Set, Subset, Write, Display, Transfer, Postsim };

struct KindRow {
  const char* word;
  Kind kind;
  const char* action;  // the action it appends
};
constexpr KindRow kKinds[] = {
    {"xfile", Kind::File, "fl"},       {"xset", Kind::Set, "st"},
    {"xsubset", Kind::Subset, "ss"},   {"xwrite", Kind::Write, "wr"},
    {"xdisplay", Kind::Display, "ds"}, {"xtransfer", Kind::Transfer, "tr"},
    {"xpostsim", Kind::Postsim, "ps"},
};

// The kind of statement i of the store by its first word, nullptr for a
// statement that is no extra statement or that another reader has taken;
// length: the characters up to the end of the first word.
const KindRow* kind_of(Run& run, int i, int& length, Status& st) {
  const KVCM& cm = run.get<KVCM>();
  if (cm.CMST(i) < 0) return nullptr;
  std::string word;
  int next = 0;
  CMGNWC(run, word, i, 1, next, 0, cm, st);
  if (st.error()) return nullptr;
  length = next - 1;
  for (const KindRow& r : kKinds)
    if (word == r.word) return &r;
  return nullptr;
}

bool starts_nocase(std::string_view w, std::string_view head) {
  return w.size() >= head.size() && eq_fixed_nocase(Text(w.substr(0, head.size())), Text(head));
}

// The subsets an xset statement implies, from its words: two for a union
// (UNION or "+") or an intersection, one for a difference ("-"). Every word
// is looked at, so that a label or an element range before the operation
// does not hide it.
int implied_subsets(const std::string& text) {
  int n = 0;
  size_t p = 0;
  bool first = true;
  while (p < text.size()) {
    const size_t b = text.find_first_not_of(' ', p);
    if (b == std::string::npos) break;
    size_t e = text.find(' ', b);
    if (e == std::string::npos) e = text.size();
    const std::string_view w(text.data() + b, e - b);
    p = e;
    if (first) {
      first = false;
      continue;
    }
    if (w.find('+') != std::string_view::npos || starts_nocase(w, "union") ||
        starts_nocase(w, "intersect")) {
      n = 2;
    } else if (w.find('-') != std::string_view::npos) {
      n = std::max(n, 1);
    }
  }
  return n;
}

// The quoted texts of an xwrite or xdisplay statement: each element
// constant among them may imply a one-element set and its subset.
int quoted_texts(const std::string& text) {
  const auto q = std::count(text.begin(), text.end(), '"');
  return static_cast<int>((q + 1) / 2);
}

// Opens a scratch file of the pass on unit: under the Command file's root
// and the suffix when the Command file's name ends in ".cmf" and no file
// has that name yet, otherwise under a temporary name; always created
// exclusively and deleted when the run ends.
bool open_scratch(Run& run, int unit, Text codeword, FlForm form, Status& st) {
  FixedStr<8> suffix;
  int len = 0;
  KVSUF(run, codeword, suffix, len, st);
  if (st.error()) return false;
  const Text suf = suffix.text().sub(1, std::clamp(len, 1, 8));
  const std::string_view cmf = trimmed(run.get<KVBAS1>().CMDFIL);
  std::string preferred;
  if (cmf.size() > 4 && eq_fixed_nocase(Text(cmf.substr(cmf.size() - 4)), ".cmf"))
    preferred = std::string(cmf.substr(0, cmf.size() - 4)) + std::string(suf.sv());
  FixedStr<512> name;
  int opened = 0;
  create_scratch_file(run, unit, preferred, suf, form, name, opened, st);
  return !st.error() && opened != 0;
}

// Closes and deletes the INF file, giving its unit back.
void close_inf(Run& run, Status& st) {
  QGEXSM& x = run.mod<QGEXSM>();
  if (!x.INFOPEN) return;
  x.INFOPEN = false;
  CLFILE(run, x.INFUN, "delete", st);
  int u = x.INFUN;
  Status own;
  KVUNIT(run, "end", u, own);
  run.mod<QBSFLG>().MSGUN = 0;
}

// One extra statement, its first word read.
void one_statement(Run& run, const KindRow& k, ExtraCells& cells, Status& st) {
  RVINC5& t = run.mod<RVINC5>();
  QBSFLG& f = run.mod<QBSFLG>();
  const int unit = run.get<QGRUNF>().EXSUN;
  const int nst = t.NUMST, nss = t.NUMSS;
  INCPAR(run, t.NUMIG + 1, t.MMNIG, "MMNIG", st);
  if (st.error()) return;
  const int a = ++t.NUMIG;
  t.IGTP(a) = k.action;
  t.NCSRIG(a) = 0;
  t.IGPOSTSIM(a) = 'n';
  char post = f.PostsimPart == 'y' ? 'y' : 'n';
  switch (k.kind) {
    case Kind::File:
      INCPAR(run, cells.NUMFL + 1, t.MMNFL, "MMNFL", st);
      if (st.error()) return;
      QGPEFL(run, cells, st);
      break;
    case Kind::Set:
      INCPAR(run, t.NUMST + 1, t.MMNST, "MMNST", st);
      if (st.error()) return;
      QGPEST(run, cells, unit, st);
      break;
    case Kind::Subset:
      t.IGPOSTSIM(a) = post;
      INCPAR(run, t.NUMSS + 1, t.MMNSS, "MMNSS", st);
      if (st.error()) return;
      QGPESS(run, cells, unit, st);
      break;
    case Kind::Write:
    case Kind::Display:
      QGPE3T(run, "rv", k.kind == Kind::Write ? WdAction::Write : WdAction::Display, cells, unit, 1,
             post, st);
      break;
    case Kind::Transfer:
      t.IGPOSTSIM(a) = post;
      QGPETR(run, cells, unit, st);
      break;
    case Kind::Postsim: {
      int eot = 0;
      QBSPS(run, eot, st);
      break;
    }
  }
  if (st.error()) return;
  // What the statement added belongs to the part it was stored for; a new
  // set's size is unknown until its SET statement runs, as for the model's.
  for (int s = nst + 1; s <= t.NUMST; ++s) {
    t.STPOSTSIM(s) = post;
    t.SSZ(s) = -1;
  }
  for (int s = nss + 1; s <= t.NUMSS; ++s) t.SSPOSTSIM(s) = post;
}

}  // namespace

void QGCEXS(Run& run, bool cmfinuse, ExtraCounts& x, Status& st) {
  Trace tr(run, "QGCEXS", st);
  x = ExtraCounts{};
  if (!cmfinuse) return;
  const KVCM& cm = run.get<KVCM>();
  int npostsim = 0;
  for (int i = 1; i <= cm.NCM; ++i) {
    int length = 0;
    const KindRow* k = kind_of(run, i, length, st);
    if (st.error()) return;
    if (!k) continue;
    const std::string text = stored_statement(cm, i);
    switch (k->kind) {
      case Kind::File:
        ++x.NEXFL;
        break;
      case Kind::Set:
        ++x.NEXST;
        x.NEXSS += implied_subsets(text);
        break;
      case Kind::Subset:
        ++x.NEXSS;
        break;
      case Kind::Write:
      case Kind::Display: {
        ++(k->kind == Kind::Write ? x.NEXWR : x.NEXDS);
        const int q = quoted_texts(text);
        x.NEXST += q;
        x.NEXSS += q;
        break;
      }
      case Kind::Transfer:
        ++x.NEXTR;
        break;
      case Kind::Postsim:
        ++npostsim;
        break;
    }
  }
  x.NEXIG = x.NEXFL + x.NEXST + x.NEXSS + x.NEXWR + x.NEXDS + x.NEXTR + npostsim;
  if (run.get<QGDEBG>().DEBG[81] != 0) {
    KVTO2(run, " NEXFL=%i, NEXIG=%i", "\\x", " ", " ", x.NEXFL, x.NEXIG, st);
    if (!st.error()) KVTO2(run, " NEXST=%i, NEXSS=%i", "\\x", " ", " ", x.NEXST, x.NEXSS, st);
    if (!st.error()) KVTO2(run, " NEXWR=%i, NEXDS=%i", "\\x", " ", " ", x.NEXWR, x.NEXDS, st);
    if (!st.error()) KVTO1(run, " NEXTR=%i", " ", x.NEXTR, st);
  }
}

void QGPEBG(Run& run, Status& st) {
  Trace tr(run, "QGPEBG", st);
  QGRUNF& f = run.mod<QGRUNF>();
  QGEXSM& x = run.mod<QGEXSM>();
  // The names of the two files are not echoed as they are opened.
  KVSEFO(run, false, st);
  if (st.error()) return;
  auto open_both = [&] {
    KVUNI2(run, "new", f.EXSUN, "EXSUN", st);
    if (st.error()) return;
    if (!open_scratch(run, f.EXSUN, "exs", FlForm::Unformatted, st)) {
      if (st.error()) return;
      return tr.fail("E-Unable to open EXS file");
    }
    f.EXSOPEN = true;
    if (!open_scratch(run, x.INFUN, "inx", FlForm::Formatted, st)) {
      if (st.error()) return;
      return tr.fail("E-Unable to open INF file");
    }
    x.INFOPEN = true;
  };
  open_both();
  Status own;
  KVSEFO(run, true, own);
  if (st.error()) return;
  if (own.error()) {
    st = own;
    return;
  }
  QBSFLG& c = run.mod<QBSFLG>();
  c.TKWRIT = 1;
  c.SEMCHK = 1;
}

void QGPEND(Run& run, Status& st) {
  Trace tr(run, "QGPEND", st);
  QGEXSM& x = run.mod<QGEXSM>();
  close_inf(run, st);
  if (st.error()) return;
  if (run.get<QBSFLG>().TKWRIT == 0) {
    KVTO1(run, "\\n \\%\\% Stopping because errors have been found in\\n%s",
          "  the \"extra\" QORDA-like statements on the Command file.", 0, st);
    if (st.error()) return;
    return tr.fail("E-Errors found in \"extra\" statements on Command file");
  }
  if (!x.RECORDS) return;
  const int unit = run.get<QGRUNF>().EXSUN;
  if (!exs_tag(run, unit, "dn", tr, st)) return;
  KVREW(run, unit, st);
}

void QGPEAC(Run& run, ExtraCells& cells, int allowed, bool& records, Status& st) {
  Trace tr(run, "QGPEAC", st);
  QGEXSM& x = run.mod<QGEXSM>();
  RVINC5& t = run.mod<RVINC5>();
  QBSFLG& f = run.mod<QBSFLG>();
  x = QGEXSM{};
  records = false;
  KVUNI2(run, "new", x.INFUN, "INFUN", st);
  if (st.error()) return;
  begin_extra_checks(run, x.INFUN);
  const NameIndexScope names(run);
  f.PostsimPart = 'n';
  for (int a = 1; a <= t.NUMIG; ++a) x.NRIG += t.NCSRIG(a);

  auto body = [&] {
    QGPEBG(run, st);
    if (st.error()) return;
    const KVCM& cm = run.get<KVCM>();
    for (int i = 1; i <= cm.NCM; ++i) {
      int length = 0;
      const KindRow* k = kind_of(run, i, length, st);
      if (st.error()) return;
      if (!k) continue;
      if (allowed == 0) {
        KVTO(run, "\\n Cannot have \"extra\" statements here.", st);
        if (st.error()) return;
        KVTO1(run, "\\n (These can only be allowed if you rerun QORDA\\n%s",
              "  without selecting option NXS at the Code stage.)", 0, st);
        if (st.error()) return;
        return tr.fail("E-Extra statements not allowed");
      }
      begin_extra_statement(run, i, length);
      x.SSBEFORE = t.NUMSS;
      one_statement(run, *k, cells, st);
      if (st.error()) return;
    }
    QGPEND(run, st);
  };
  body();
  if (st.error()) {
    Status own;
    close_inf(run, own);
    return;
  }
  records = x.RECORDS;
}

}  // namespace kv
