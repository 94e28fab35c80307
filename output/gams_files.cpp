// GAMS files: the preamble, SET declarations and PARAMETER blocks.
#include "output/gams_files.hpp"

#include <string>

#include "core/edit_format.hpp"
#include "core/file_layer.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "hafile/hafile.hpp"
#include "output/whole_lines.hpp"

namespace kv {

namespace {

// Writes sets and coefficients to a GAMS file as SET, PARAMETER and SCALAR blocks. TXTBGF begins a
// file with its comment lines and forgets the names recorded for it, so it has to run before the
// first block. QGWSEG and QGWRIG check each element name and then record the block's own name
// before they write, so a refused name leaves no half-written block. The recorded names are kept
// in QGGAMSM by file name and last from call to call.
bool identifier(Text name) {
  const std::string_view n = trimmed(name);
  if (n.empty()) return false;
  for (char c : n) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Refuses an element name that the reading tool could take for something
// else than a label.
bool element_ok(Run& run, int setno, int e, const SetTables& sets, Trace& tr, Status& st) {
  const Text nm = sets.element(setno, e);
  if (identifier(nm)) return true;
  KVTOG(run, 't', 0, "\\n \\%\\% Element '%t' of set '%t' cannot be written to a GAMS file:",
        "\\n    its names may hold only letters, digits and '_'.", "\\x", nm, sets.set_name(setno),
        " ", 0, 0, 0.0f, 0.0f, st);
  // If the report itself failed, its error stays in place; the result is false either way.
  if (!st.error()) tr.fail("E-Element name not allowed in a GAMS file");
  return false;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper_ascii(c);
  return u;
}

// Records a name written to the file on the unit; false (after the report)
// when another set or parameter of the file is written the same way.
bool symbol_ok(Run& run, int unit, const std::string& written, Text full, Trace& tr, Status& st) {
  QGGAMSM& g = run.mod<QGGAMSM>();
  // Names are kept by file rather than by unit, since a unit may later be connected to another
  // file.
  const std::string file = fl_name(run, unit);
  std::vector<QGGAMSM::Symbol>* list = nullptr;
  for (auto& f : g.files)
    if (f.first == file) list = &f.second;
  if (list == nullptr) {
    g.files.push_back({file, {}});
    // list points into g.files, so nothing may be added to files while it is in use.
    list = &g.files.back().second;
  }
  for (const QGGAMSM::Symbol& s : *list) {
    // "Coal" and "COAL" clash, and so does a second block of the same name. QGWRIG passes names
    // cut to 10 characters, so CONSUMPTION1 and CONSUMPTION2 clash as well, both being CONSUMPTIO.
    if (upper(s.written) != upper(written)) continue;
    KVTOG(run, 't', 0, "\\n \\%\\% '%t' and '%t' would both be written",
          "\\n    to the GAMS file as '%t'.", "\\x", s.full, full, written, 0, 0, 0.0f, 0.0f, st);
    if (!st.error()) tr.fail("E-Two names the same on a GAMS file");
    return false;
  }
  // Recorded before the block is written, so the name stays taken even if writing then fails.
  list->push_back({written, std::string(trimmed(full))});
  return true;
}

// The text goes in as the value of "%t", which keeps names and labels out of the format, where '%'
// and '\' have a meaning.
void put(Run& run, int unit, Text fmt, Text text, Status& st) {
  KVTOG(run, 'u', unit, fmt, "\\x", "\\x", text, " ", " ", 0, 0, 0.0f, 0.0f, st);
}

}  // namespace

void TXTBGF(Run& run, Text action, int unit, Status& st) {
  Trace tr(run, "TXTBGF", st);
  if (!eq_fixed(action, "top")) return tr.internal("E-Unexpected ACTION");
  static const char* const kLines[] = {"*",
                                       "* In what follows, any part of a line beginning with !",
                                       "* is treated as a comment.",
                                       "* [This is the KELVARO comment style.]",
                                       "*",
                                       " ",
                                       "$offeolcom",
                                       "$eolcom !",
                                       " "};
  for (const char* line : kLines) {
    const int ios = fl_write_line(run, unit, line);
    // A positive code is a failed write; KVWERR reports it and the names recorded for the file are
    // then left as they were.
    if (ios > 0) {
      KVWERR(run, unit, ios, st);
      return tr.fail();
    }
  }
  // A new file: no names written to it yet.
  QGGAMSM& g = run.mod<QGGAMSM>();
  const std::string file = fl_name(run, unit);
  for (auto& f : g.files)
    if (f.first == file) f.second.clear();
}

void QGWSEG(Run& run, int unit, int setno, const SetTables& sets, Status& st) {
  Trace tr(run, "QGWSEG", st);
  const char s = sets.status(setno);
  if (s != 'k') return tr.internal(std::string("E-Unexpected STELST ") + s);
  const int n = sets.size(setno);
  // All names are checked before the first line goes out. A set REG of A and B then gives "SET REG
  // /", A and B on lines of their own, and "/;".
  for (int e = 1; e <= n; ++e)
    if (!element_ok(run, setno, e, sets, tr, st)) return;
  const std::string name(trimmed(sets.set_name(setno)));
  if (!symbol_ok(run, unit, name, sets.set_name(setno), tr, st)) return;
  put(run, unit, "\\n%t\\n", "SET " + name + " /", st);
  for (int e = 1; e <= n && !st.error(); ++e) put_whole_line(run, unit, sets.element(setno, e), st);
  if (st.error()) return;
  put(run, unit, "\\n%t", "/;", st);
}

void QGWRIG(Run& run, int unit, const GamsValues& v, int narg, Text cname, const int setno[7],
            const SetTables& sets, int rptsw, Text ctext, Status& st) {
  Trace tr(run, "QGWRIG", st);
  if (v.DATTP != 'r' && v.DATTP != 'i') return tr.internal("E-Unexpected DATTP");
  const bool real = v.DATTP == 'r';
  const int na = narg < 0 ? 0 : (narg > 7 ? 7 : narg);
  std::string name(trimmed(cname));
  // The cut comes before symbol_ok, so clashes are judged on the name as the file will show it.
  if (name.size() > 10) name.resize(10);
  std::string line = (na > 0 ? "PARAMETER " : "SCALAR ") + name;
  // Dimensions without a set keep size 1: they add no index to the total, but their extents must
  // still be at least 1 to pass the test below.
  int sz[7] = {1, 1, 1, 1, 1, 1, 1};
  if (na > 0) {
    line += "(";
    for (int i = 0; i < na; ++i) {
      if (setno[i] <= 0) return tr.internal("E-SETNO problem");
      if (sets.status(setno[i]) != 'k')
        return tr.internal("E-The elements of one of the sets have not been specified");
      line += " " + std::string(trimmed(sets.set_name(setno[i])));
      line += i + 1 < na ? "," : ")";
      sz[i] = sets.size(setno[i]);
    }
  }
  // Only the places that the sets give are written; the array must hold them.
  long long ext[7], total = 1;
  for (int i = 0; i < 7; ++i) {
    ext[i] = real ? v.RDIM[i] : v.IDIM[i];
    if (ext[i] < 0) ext[i] = 0;
    if (sz[i] < 0) sz[i] = 0;
    if (sz[i] > ext[i]) return tr.internal("E-Array smaller than the sizes of its sets");
    total *= sz[i];
  }
  // A set used by two arguments is checked twice, which does no more than repeat the test.
  for (int i = 0; i < na; ++i)
    for (int e = 1; e <= sz[i]; ++e)
      if (!element_ok(run, setno[i], e, sets, tr, st)) return;
  if (!symbol_ok(run, unit, name, cname, tr, st)) return;
  line += " " + ctext.sub(1, QBSLL(ctext)).str() + " /";
  put(run, unit, "\\n%t\\n", line, st);
  if (st.error()) return;
  int lines = 0;
  int idx[7] = {0, 0, 0, 0, 0, 0, 0};  // 0-based position
  for (long long k = 0; k < total; ++k) {
    // Splits k into positions, the first index running fastest. Positions count over the set sizes
    // but the offset steps over the array's extents: with sizes 2, 3 and extents 4, 3, k = 3 gives
    // positions 1, 1 and offset 1 + 1 * 4 = 5. A zero size makes total 0, so the division is never
    // reached with it.
    long long rest = k, off = 0, mul = 1;
    for (int i = 0; i < 7; ++i) {
      idx[i] = static_cast<int>(rest % sz[i]);
      rest /= sz[i];
      off += idx[i] * mul;
      mul *= ext[i];
    }
    const float x = real ? v.RVAL[off] : static_cast<float>(v.IVAL[off]);
    // Zeros are left out, since GAMS takes a missing entry as zero. If all are zero the last one
    // is written, so a block with any values has at least one line: of 6 zeros, just k = 5
    // appears.
    if (x == 0.0f && !(lines == 0 && k == total - 1)) continue;
    std::string vl;
    for (int i = 0; i < na; ++i) {
      // Labels are quoted and joined by dots, as in "A"."B"; idx is 0-based while element counts
      // from 1.
      vl += "\"" + std::string(trimmed(sets.element(setno[i], idx[i] + 1))) + "\"";
      if (i + 1 < na) vl += ".";
    }
    vl += na > 0 ? "  " : " ";
    vl += edit_e(x, 20, 12);
    put_whole_line(run, unit, vl, st);
    if (st.error()) return;
    ++lines;
  }
  put(run, unit, "\\n%t", "/;", st);
  if (st.error()) return;
  // The report comes after the block is closed, so it is given only for a block written in full.
  if (rptsw != 0) RPRWHS(run, "w", "r", na, sz, false, " ", 78, st);
}

}  // namespace kv
