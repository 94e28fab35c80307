// The verbal description.
#include "cmdfile/verbal_description.hpp"

#include <cstdlib>

#include "cmdfile/dialogue_links.hpp"
#include "cmdfile/statement_words.hpp"
#include "cmdfile/text_scan.hpp"
#include "frame/install_params.hpp"
#include "frame/kvbas1.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {
constexpr int kWidth = 79;

void show(Run& run, const VERBAL_DESCRIPTION& vd, Status& st) {
  std::vector<Text> lines;
  for (int i = 0; i < vd.NUMDES; ++i) lines.push_back(vd.DESC[static_cast<size_t>(i)].text());
  KVTOAC(run, 't', 0, vd.NUMDES, lines.data(), 1, vd.NUMDES, st);
}
}  // namespace

void VBDSCE(Run& run, VERBAL_DESCRIPTION& vd, Text method, int nsteps, const int* steps,
            int nsubint, int autoacc, Status& st) {
  Trace tr(run, "VBDSCE", st);
  if (vd.NUMDES < vd.MMDESC) {
    const std::string m(trimmed(method));
    std::string l = "[Solution method is " + m + ".";
    if (cmscan::same_nocase(Text(m), "johansen")) {
      l += "]";
    } else {
      l += " Steps = ";
      for (int i = 0; i < nsteps; ++i) l += (i ? "," : "") + std::to_string(steps[i]);
      if (autoacc)
        l += ". Automatic accuracy.]";
      else if (nsubint == 1)
        l += ".]";
      else
        l += ". " + std::to_string(nsubint) + " subintervals.]";
    }
    if (l.size() > 100) l.resize(100);
    vd.DESC[static_cast<size_t>(vd.NUMDES)] = Text(l);
    ++vd.NUMDES;
  }
  bool cmf = false;
  KVCMDF(run, cmf, st);
  if (st.error()) return;
  if (!cmf) return;
  const std::string name(trimmed(run.get<KVBAS1>().CMDFIL));
  const int L = static_cast<int>(name.size());
  const int k = (L + 11) / kWidth + 1;
  if (vd.NUMDES + k > vd.MMDESC) return;
  std::string all = "[CMF file: " + name;
  for (int j = 0; j < k; ++j) {
    const size_t from = static_cast<size_t>(j * kWidth);
    std::string piece = from < all.size() ? all.substr(from, kWidth) : "";
    if (j == k - 1) {
      piece.resize(static_cast<size_t>(cmscan::last_nonblank(Text(piece))));
      piece += "]";
    }
    vd.DESC[static_cast<size_t>(vd.NUMDES + j)] = Text(piece);
  }
  vd.NUMDES += k;
}

void VOVDCF(Run& run, KVCM& cm, Text method, int nsteps, const int* steps, int nsubint, int autoacc,
            Status& st) {
  Trace tr(run, "VOVDCF", st);
  auto& vd = run.mod<VERBAL_DESCRIPTION>();
  std::string np(1, ' ');
  int nplen = 0;
  KVBNFC(run, "npch", MutText(np), nplen, st);
  if (st.error()) return;
  const char line_break = np[0];
  int stmt = 0;
  CMGNCK(run, "verbal", stmt, cm, st);
  if (st.error()) return;
  if (!stmt) {
    KVTO(run, "\\n Verbal description missing.", st);
    return tr.fail("E-no verbal description");
  }
  const int S = std::abs(cm.CMST(stmt));
  const int E = cm.CMEN(stmt);
  std::string w;
  int next = 0;
  CMGNWC(run, w, stmt, 1, next, 1, cm, st);
  if (st.error()) return;
  const int eq = S + next;  // after one blank
  if (eq > E || cm.CMCH(eq) != '=') {
    return tr.internal("E-expected =");
  }
  if (cm.CMCH(E) != ';') {
    return tr.internal("E-expected ;");
  }
  int count = 1;
  for (int p = eq + 1; p < E; ++p)
    if (cm.CMCH(p) == line_break) ++count;
  vd.MMDESC = count + 3;
  vd.DESC.assign(static_cast<size_t>(vd.MMDESC), FixedStr<79>());
  int line = 0, col = 0;
  for (int p = eq + 1; p < E; ++p) {
    const char c = cm.CMCH(p);
    if (c == line_break) {
      ++line;
      col = 0;
      continue;
    }
    if (++col <= kWidth) vd.DESC[static_cast<size_t>(line)][col] = c;
  }
  vd.NUMDES = line + 1;
  int again = 0;
  CMGNCK(run, "verbal", again, cm, st);
  if (st.error()) return;
  if (again) {
    KVTO1(run, "\\n Found at least two lots of verbal description.\\n%s", "  This is not allowed.",
          0, st);
    return tr.fail("E-Repeated verbal description");
  }
  VBDSCE(run, vd, method, nsteps, steps, nsubint, autoacc, st);
  if (st.error()) return;
  KVTO(run, "\\n VERBAL DESCRIPTION IS AS FOLLOWS:\\n", st);
  if (st.error()) return;
  show(run, vd, st);
}

void VBDSC(Run& run, Text method, int nsteps, const int* steps, int nsubint, int autoacc,
           Status& st) {
  Trace tr(run, "VBDSC ", st);
  auto& vd = run.mod<VERBAL_DESCRIPTION>();
  bool full = true;
  KVFPRT(run, full, st);
  if (st.error()) return;
  KVTO(run, "\\n VERBAL DESCRIPTION", st);
  if (!full) {
    KVTO1(run, " (Type '%t' to end it.)", "**end", 0, st);
  } else {
    KVTO1(run, " Type in the description, one line at a time, and\\n%s",
          "     press RETURN after each line.", 0, st);
    KVTO1(run, "  Each line can have at most %i characters.", " ", kWidth, st);
    KVTO1(run, " After the last line is typed, press %s", "RETURN and then type", 0, st);
    KVTO1(run, "%t               (followed by RETURN)", "**end", 0, st);
    KVTO(run, " at the beginning of the next line.", st);
  }
  KVTO(run, " ", st);
  if (st.error()) return;
  std::vector<FixedStr<79>> kept;
  while (true) {
    std::string text;
    cmdlg::answer(run, text, 79, st);
    const FixedStr<79> line(text);
    if (st.error()) return;
    if (cmscan::same_nocase(Text(line.trim()), "**end")) break;
    kept.push_back(line);
  }
  vd.MMDESC = static_cast<int>(kept.size()) + 1;
  vd.DESC.assign(static_cast<size_t>(vd.MMDESC), FixedStr<79>());
  for (size_t i = 0; i < kept.size(); ++i) vd.DESC[i] = kept[i];
  vd.NUMDES = static_cast<int>(kept.size());
  VBDSCE(run, vd, method, nsteps, steps, nsubint, autoacc, st);
}

}  // namespace kv
