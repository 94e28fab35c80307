// The test model's own equation code, a stand-in for what the generated
// code of a model with equations supplies after its statements: no
// routine of the library builds or solves a model's equations, so this
// model gives itself two trivial ones, E_p: x = p for each commodity and
// region, and E_w: w = 0 for each region. It acts only when the model's
// tables say it has equations (the auxiliary files of testmodel2sim.txt);
// with its own tables the model has none and this routine does nothing.
//
// On the first pass it takes the closure and the shocks from the Command
// file in two forms of its own, "exogenous p ;" or "exogenous x ;" (the
// rest endogenous) and "shock NAME = uniform VALUE ;", keeps the shocks on
// the SWK work file, writes the top of the Solution file (QGSSIM) and says
// the set-up is done; a run that saves an Equations file gets it completed
// (the model description and the matrix of its condensed system) with the
// BCV file's sets, and both kept. On every pass of a multi-step solution it
// solves its step exactly (the step's part of the shocks of the
// subinterval) and adds the step to the solution's cumulative results. The
// last multi-step solution writes the updated copy of BASE, when one is
// named: every header of BASE, VAL moved by its price and quantity,
// VAL (1 + p/100) (1 + x/100). When post-simulation passes follow, the
// Solution file stays open until the last of them has added its set
// headers. After the equations, the post-simulation part of the tables is
// carried out (statements.cpp).
//
// For the tests of a simulation's close-down the environment variable
// TESTMODEL2_LATE_ERROR makes the last solution fault in one way:
// "shocks" puts every condensed result 1 off (the shock checks find the
// breach), "warnings" counts 101 equations not solved accurately, and
// "accuracy" finds the accuracy too low (with three solutions).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/record_layer.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "frame/unit_table.hpp"
#include "hafile/ha_payload.hpp"
#include "hafile/hafile.hpp"
#include "modelfiles/run_files.hpp"
#include "models/testmodel2/model.hpp"
#include "modules/bcv_sets.hpp"
#include "modules/command_store.hpp"
#include "modules/header_transfer.hpp"
#include "modules/memory_sharing.hpp"
#include "modules/model_tables.hpp"
#include "modules/run_file_flags.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_allocators.hpp"
#include "modules/simulation_tables.hpp"
#include "modules/work_file_swaps.hpp"
#include "program/main_state.hpp"
#include "program/simulation_steps.hpp"
#include "simulation/model_description.hpp"
#include "simulation/pointer_lists.hpp"
#include "simulation/solution_top.hpp"
#include "simulation/solve_context.hpp"
#include "simulation/variable_lists.hpp"
#include "startup/close_position.hpp"
#include "startup/open_sequential.hpp"

namespace kv::testmodel2 {

namespace {

// The closure of one column: exogenous or endogenous, and its shock.
struct Column {
  char state = 'n';
  bool shocked = false;
  float shock = 0.0f;
};

}  // namespace

// The columns of the condensed variables, in their order, where each
// variable's columns start, and the cumulative results of the solution in
// hand.
struct TESTMODEL2_EQ {
  std::vector<Column> cols;
  std::vector<int> start;  // by condensed variable, 1-based
  std::vector<double> cum;
  // The subtotal statements in their order: the condensed variables whose
  // shocks each sums, and its description.
  struct Subtotal {
    std::vector<int> vars;
    std::string description;
  };
  std::vector<Subtotal> subtotals;
};

namespace {

using Closure = TESTMODEL2_EQ;

// The words of Command-file statement i, lower case.
std::vector<std::string> words(const KVCM& cm, int i) {
  const int b = std::abs(cm.CMST(i)), e = cm.CMEN(i);
  std::vector<std::string> w;
  std::string cur;
  for (int k = b; k <= e; ++k) {
    char c = cm.CMCH(k);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' || c == ';' || c == '=') {
      if (!cur.empty()) w.push_back(cur);
      cur.clear();
      if (c == '=') w.emplace_back("=");
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}

// The condensed variable named, 0 when none is.
int condensed(const RVINC1& v, const std::string& name) {
  for (int k = 1; k <= v.NUMCVC; ++k) {
    std::string n(v.CVCNAM(k).trim());
    std::transform(n.begin(), n.end(), n.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (n == name) return k;
  }
  return 0;
}

// A statement the test model does not take, named, and the form it takes.
void not_taken(Run& run, const std::vector<std::string>& w, const char* form, Text status,
               Trace& tr, Status& st) {
  std::string text = w[0];
  for (size_t k = 1; k < w.size(); ++k) text += " " + w[k];
  KVTO1(run, "\\n \\%\\% The test model does not take the statement \"%t ;\".", Text(text), 0, st);
  if (!st.error()) KVTO1(run, "   [Its %t.]", form, 0, st);
  if (st.error()) return;
  tr.fail(status);
}

// "subtotal NAME ... = DESCRIPTION ;": the sum of the effects of the
// shocks to the condensed variables named (whole variables only).
void subtotal_statement(Run& run, const KVCM& cm, int i, const std::vector<std::string>& w,
                        Closure& c, Trace& tr, Status& st) {
  const RVINC1& v = run.mod<RVINC1>();
  Closure::Subtotal t;
  size_t k = 1;
  for (; k < w.size() && w[k] != "="; ++k) {
    const int kc = condensed(v, w[k]);
    if (kc == 0) break;
    t.vars.push_back(kc);
  }
  if (t.vars.empty() || k >= w.size() || w[k] != "=")
    return not_taken(run, w, "subtotals are \"subtotal NAME ... = DESCRIPTION ;\"",
                     "E-Test model: subtotal statement not understood", tr, st);
  // The description as written, between the "=" and the ";".
  std::string text;
  for (int p = std::abs(cm.CMST(i)); p < cm.CMEN(i); ++p) text += cm.CMCH(p);
  const size_t eq = text.find('=');
  const size_t b = text.find_first_not_of(' ', eq + 1), e = text.find_last_not_of(' ');
  t.description = b == std::string::npos || e < b ? "" : text.substr(b, e - b + 1);
  c.subtotals.push_back(t);
}

void closure_from_command_file(Run& run, Closure& c, Trace& tr, Status& st) {
  RVINC1& v = run.mod<RVINC1>();
  // The list of the condensed variables with their components.
  QGCVC(run, 'c', v.NUMVC, CStrs(v.VCNAM.data()), v.NCP.data(), v.VCSTAT.data(), v.NUMCVC, v.MMNCVC,
        Strs(v.CVCNAM.data()), v.CVCNCP.data(), st);
  if (st.error()) return;
  // Their arguments, for the names of their components.
  int at = 0, kc = 0;
  for (int i = 1; i <= v.NUMVC; ++i) {
    if (v.VCSTAT(i) != 'c') continue;
    v.CVCNIN(++kc) = v.VCNIND(i);
    for (int a = 0; a < v.VCNIND(i); ++a) v.CVCSTN(++at) = v.VCSTN(v.VCSTNP(i) + a);
  }
  c.start.assign(static_cast<size_t>(v.NUMCVC) + 2, 0);
  int n = 0;
  for (int k = 1; k <= v.NUMCVC; ++k) {
    c.start[static_cast<size_t>(k)] = n;
    n += v.CVCNCP(k);
  }
  c.start[static_cast<size_t>(v.NUMCVC) + 1] = n;
  c.cols.assign(static_cast<size_t>(n), Column{});
  const KVCM& cm = run.mod<KVCM>();
  c.subtotals.clear();
  for (int i = 1; i <= cm.NCM; ++i) {
    const std::vector<std::string> w = words(cm, i);
    if (!w.empty() && w[0] == "subtotal") {
      subtotal_statement(run, cm, i, w, c, tr, st);
      if (st.error()) return;
    } else if (w.size() == 2 && w[0] == "exogenous") {
      const int k = condensed(v, w[1]);
      if (k == 0) return tr.fail("E-Test model: exogenous variable not condensed");
      for (int j = c.start[k]; j < c.start[k + 1]; ++j) c.cols[static_cast<size_t>(j)].state = 'x';
    } else if (!w.empty() && w[0] == "shock") {
      // The one form of shock the model takes: any other would leave the
      // variable unshocked.
      char* end = nullptr;
      const float value = w.size() == 5 ? std::strtof(w[4].c_str(), &end) : 0.0f;
      if (w.size() != 5 || w[2] != "=" || w[3] != "uniform" || end == w[4].c_str() || *end != 0)
        return not_taken(run, w, "shocks are \"shock NAME = uniform VALUE ;\"",
                         "E-Test model: shock statement not understood", tr, st);
      const int k = condensed(v, w[1]);
      if (k == 0) return tr.fail("E-Test model: shocked variable not condensed");
      for (int j = c.start[k]; j < c.start[k + 1]; ++j) {
        Column& col = c.cols[static_cast<size_t>(j)];
        col.shocked = true;
        col.shock = value;
      }
    }
  }
  // Its equations need exactly one of p and x exogenous in each pair, and
  // only exogenous components shocked.
  const int p = condensed(v, "p"), x = condensed(v, "x");
  if (p == 0 || x == 0) return tr.fail("E-Test model: variables p and x expected");
  for (int j = 0; j < v.CVCNCP(p); ++j) {
    const Column& a = c.cols[static_cast<size_t>(c.start[p] + j)];
    const Column& b = c.cols[static_cast<size_t>(c.start[x] + j)];
    if ((a.state == 'x') == (b.state == 'x'))
      return tr.fail("E-Test model: one of p and x must be exogenous");
  }
  for (const Column& col : c.cols)
    if (col.shocked && col.state != 'x') return tr.fail("E-Test model: endogenous shocked");
  (void)st;
}

// The closure and shock lists of the tables from the columns' states.
void closure_lists(Run& run, const Closure& c, Status& st) {
  RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  const int n = static_cast<int>(c.cols.size());
  ALLMLI(run, std::max(1, n), st);
  if (st.error()) return;
  std::string xs(static_cast<size_t>(n), ' '), ys(static_cast<size_t>(n), ' ');
  std::vector<float> shocks;
  for (int k = 1; k <= v.NUMCVC; ++k) {
    int ex = 0, en = 0, sh = 0;
    for (int j = c.start[k]; j < c.start[k + 1]; ++j) {
      const Column& col = c.cols[static_cast<size_t>(j)];
      xs[static_cast<size_t>(j)] = col.state;
      ys[static_cast<size_t>(j)] = col.shocked ? 'y' : 'n';
      (col.state == 'x' ? ex : en) += 1;
      if (col.shocked) {
        ++sh;
        shocks.push_back(col.shock);
      }
    }
    v.EXCMP(k) = ex;
    v.ENDCMP(k) = en;
    v.SHCOMP(k) = sh;
  }
  struct Build {
    char state;
    const std::string& marks;
    const IArray& counts;
    IArray& list;
    int32_t& total;
  };
  const Build builds[] = {
      {'x', xs, v.EXCMP, s.EXLST, s.TEXLST},
      {'n', xs, v.ENDCMP, s.ENDLST, s.TNDLST},
      {'y', ys, v.SHCOMP, s.SHLST, s.TSHLST},
  };
  for (const Build& b : builds) {
    int added = 0;
    SSCTL(run, b.state, b.marks.data(), 1, v.NUMCVC, v.CVCNCP.data(), b.counts.data(), 0,
          b.list.data(), s.MMLIST, "MMLIST", 0, added, st);
    if (st.error()) return;
    b.total = added;
  }
  ALLSH(run, std::max(1, static_cast<int>(shocks.size())), st);
  if (st.error()) return;
  for (size_t i = 0; i < shocks.size(); ++i) s.SHOCK(static_cast<int>(i) + 1) = shocks[i];
  s.TSHOCK = static_cast<int>(shocks.size());
}

// The shocks of the whole simulation at "SHOC" of the SWK work file, where
// the shock checks read them.
void shocks_on_work_file(Run& run, Trace& tr, Status& st) {
  const RVINC5& s = run.mod<RVINC5>();
  const int u = run.mod<QGRUNF>().SWKUN;
  KVREW(run, u, st);
  if (st.error()) return;
  PayloadOut o;
  o.text("SHOC", 4);
  if (rl_write(run, u, o.data(), o.size(), true) != 0) return tr.fail("E-Unable to write SWK file");
  WR1R1B(run, u, std::max(1, s.TSHOCK), s.SHOCK.data(), 1, s.TSHOCK, ha_mmrlr(run), "    ", st);
}

// The top of the Solution file (its set headers later, on post-simulation
// pass 3, when there are post-simulation passes).
void solution_top(Run& run, Status& st) {
  const SolutionTopRun r = solution_top_settings(run);
  const bool later = run.mod<PSIMMOD1>().DOPOSTSIM != 0;
  QGSSIM(run, later ? "notstss" : "all", false, run.get<QGPROGM>().OPTS.sslLetter, r.keptautoacc, r,
         st);
}

// Each component of the condensed and backsolved variables in their order,
// the order of a solution's results: f(kc, at, j) with the condensed
// variable's number kc (0 for a backsolved one), the position at of the
// result from 0 and the component j from 0.
template <class F>
void each_result(const RVINC1& v, F&& f) {
  int64_t off = 0;
  int kc = 0;
  for (int i = 1; i <= v.NUMVC; ++i) {
    const char stat = v.VCSTAT(i);
    if (stat != 'c' && stat != 'b') continue;
    if (stat == 'c') ++kc;
    for (int j = 0; j < v.NCP(i); ++j) f(stat == 'c' ? kc : 0, off + j, j);
    off += v.NCP(i);
  }
}

// The results of one subtotal over the condensed and backsolved variables
// in their order, from the cumulative ones: a pair of p and x moves by the
// shock of its exogenous one alone, so its results belong to the subtotal
// that names that variable; w is not moved by any.
std::vector<float> subtotal_results(Run& run, const Closure& c, const Closure::Subtotal& t) {
  const RVINC1& v = run.mod<RVINC1>();
  const RVINC5& s = run.mod<RVINC5>();
  std::vector<float> r(static_cast<size_t>(std::max(1, s.MBNCOL - 1)), 0.0f);
  const int p = condensed(v, "p"), x = condensed(v, "x");
  auto named = [&](int kc) { return std::find(t.vars.begin(), t.vars.end(), kc) != t.vars.end(); };
  each_result(v, [&](int kc, int64_t at, int j) {
    if (kc != p && kc != x) return;
    const size_t a = static_cast<size_t>(c.start[p] + j), b = static_cast<size_t>(c.start[x] + j);
    const size_t e = c.cols[a].state == 'x' ? a : b;
    if (c.cols[e].shocked && named(e == a ? p : x)) r[static_cast<size_t>(at)] = s.ENDSOL(at + 1);
  });
  return r;
}

// The cumulative results of the last multi-step solution on the Solution
// file, after its top, and its subtotals, one header each ("S001" on),
// numbered as the main program counts them: the subtotal statements in
// their order, with the approximate solution of a model with
// complementarities first or last when it is one of them (its results are
// the approximate run's cumulative results).
void solution_results(Run& run, const Closure& c, Trace& tr, Status& st) {
  if (!run.mod<QGRFLG>()[RunFile::SolOpen]) return;
  const RVINC5& s = run.mod<RVINC5>();
  const int unit = run.mod<QGRUNF>().SLNUN;
  PUTRV(run, unit, "CUMS", s.ENDSOL.data(), s.MBNCOL, 1, s.MBNCOL - 1, 1,
        "Cumulative results (condensed+backsolved)", st);
  const int nsubto = run.mod<QGSOLM>().NSUBTO;
  if (st.error() || nsubto <= 0) return;
  const RunOptions& o = run.mod<QGPROGM>().OPTS;
  const char as = run.mod<QGSIMM>().APPROXRUNNING ? o.approxAsSubtot : 'n';
  const bool approx = as == 'f' || as == 'l';
  const int statements = static_cast<int>(c.subtotals.size());
  if (statements + (approx ? 1 : 0) != nsubto || nsubto > 999)
    return tr.fail("E-Test model: subtotals not as counted");
  for (int k = 1; k <= nsubto; ++k) {
    const bool is_approx = approx && (as == 'f' ? k == 1 : k == nsubto);
    const int t = k - (approx && as == 'f' ? 2 : 1);
    std::vector<float> r(s.ENDSOL.data(), s.ENDSOL.data() + std::max(1, s.MBNCOL - 1));
    if (!is_approx) r = subtotal_results(run, c, c.subtotals[static_cast<size_t>(t)]);
    const std::string head = "S" + std::to_string(1000 + k).substr(1);  // k below 1000
    const std::string what =
        is_approx ? "approximate solution" : c.subtotals[static_cast<size_t>(t)].description;
    const std::string name = ("Subtotal " + std::to_string(k) + ": " + what).substr(0, 70);
    PUTRV(run, unit, Text(head), r.data(), static_cast<int>(r.size()), 1, s.MBNCOL - 1, 1,
          Text(name), st);
    if (st.error()) return;
  }
}

// The Solution file completed and kept.
void close_solution_file(Run& run, Status& st) {
  QGRFLG& fl = run.mod<QGRFLG>();
  if (!fl[RunFile::SolOpen]) return;
  CLSEQ(run, run.mod<QGRUNF>().SLNUN, "keep", st);
  if (st.error()) return;
  fl[RunFile::SolOpen] = false;
}

// The model's VAL updated by the solution's p and x, with its set and
// element information, at header "VAL" of unit u.
void put_updated_val(Run& run, int u, const Closure& c, Status& st) {
  const RVINC1& v = run.mod<RVINC1>();
  const RVINC5& t = run.mod<RVINC5>();
  const RVINC3& e = run.mod<RVINC3>();
  const RArray& val = real_coefficient(run, coef::VAL);
  const int nc = t.SSZ(set::COM), nr = t.SSZ(set::REG);
  const int p = condensed(v, "p"), x = condensed(v, "x");
  std::vector<float> upd(static_cast<size_t>(nc) * static_cast<size_t>(nr));
  for (int r = 1; r <= nr; ++r)
    for (int k = 1; k <= nc; ++k) {
      const size_t j = static_cast<size_t>((r - 1) * nc + k - 1);
      const double dp = c.cum[static_cast<size_t>(c.start[p]) + j];
      const double dx = c.cum[static_cast<size_t>(c.start[x]) + j];
      upd[j] = static_cast<float>(val(k, r) * (1.0 + dp / 100.0) * (1.0 + dx / 100.0));
    }
  std::vector<FixedStr<12>> eltab;
  HaSetInfo si;
  si.dimsmatch = 1;
  si.setknown = 1;
  si.coeff = "VAL";
  int n[7] = {1, 1, 1, 1, 1, 1, 1};
  const int one[7] = {1, 1, 1, 1, 1, 1, 1};
  for (const auto& [name, s] : {std::pair<const char*, int>{"COM", set::COM}, {"REG", set::REG}}) {
    const int i = si.nargs++;
    si.sets[i] = name;
    si.status[i] = 'k';
    si.elpos[i] = static_cast<int>(eltab.size()) + 1;
    n[i] = t.SSZ(s);
    for (int k = 0; k < t.SSZ(s); ++k) eltab.push_back(e.STEL(t.ELAD(s) + k));
  }
  PUT7RE(run, u, "VAL ", upd.data(), Section7{n, one, n}, 1, si, static_cast<int>(eltab.size()),
         CStrs(eltab), "Value of output (updated)", ha_mmrlr(run), 0, st);
}

// The updated copy of BASE, when the run names one: its headers copied
// from BASE, VAL updated, on the file the data-file set-up created.
void write_updated_base(Run& run, const Closure& c, Trace& tr, Status& st) {
  const RVINC5& t = run.mod<RVINC5>();
  const int numfl = run.mod<QGLFST>().NUMFL;
  int base = 0;
  for (int i = 1; i <= numfl && i <= t.MMNFL; ++i)
    if (t.FLLNAM(i).trim() == "BASE") base = i;
  if (base == 0 || t.FLUDST(base) != 'y' || t.AFN(base, 2).is_blank()) return;
  int in = 0, out = 0, opened = 0;
  KVUNIT(run, "new", in, st);
  if (st.error()) return;
  OPFLPN(run, in, t.AFN(base, 1), "old", "header", opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-Test model: unable to reopen BASE");
  KVUNIT(run, "new", out, st);
  if (st.error()) return;
  OPFLPN(run, out, t.AFN(base, 2), "WRO", "HEADER", opened, st);
  if (st.error()) return;
  if (!opened) return tr.fail("E-Test model: unable to reopen the updated BASE");
  int reached = 0;
  ENDSEQ(run, out, "header", reached, st);
  if (st.error()) return;
  std::vector<FixedStr<4>> heads;
  LSTHD2(run, in, heads, st);
  if (st.error()) return;
  for (const FixedStr<4>& h : heads) {
    if (h.trim() == "VAL")
      put_updated_val(run, out, c, st);
    else
      KVTRHD(run, h, in, out, st);
    if (st.error()) return;
  }
  CLNWHF(run, out, "keep", st);
  if (!st.error()) CLSEQ(run, in, "keep", st);
  if (!st.error()) KVUNIT(run, "end", out, st);
  if (!st.error()) KVUNIT(run, "end", in, st);
}

// The step of this pass solved and added to the solution's cumulative
// results: each exogenous column moves by its part of the shock, its
// partner of the other variable by the same, w not at all.
void solve_step(Run& run, Closure& c, Trace& tr, Status& st) {
  const QGPROGM& m = run.mod<QGPROGM>();
  const RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  // The extra pass for updated values makes no step.
  if (m.PASS < 1 || m.PASS > m.LASTPASS || m.SOLUTION > run.mod<QGSOLM>().NMSTSL) return;
  const int n = m.LASTPASS, k = m.PASS;
  // A later solution begins on its second pass: its first step is that of
  // the base data, which the first solution's first pass set up.
  if (k == 1 || (k == 2 && m.SOLUTION > 1)) c.cum.assign(c.cols.size(), 0.0);
  // Multi-step solutions that share memory rest on their work file between
  // solutions: brought back for the solution's passes.
  if (run.get<QGMEMWF>().USEMSTSOLWK && s.MSTSOL.extent(1) < s.QBCOL) {
    int cols = s.QBCOL;
    QGARMSTSOL(run, m.SOLUTION > 1 ? 1 : 0, cols, 0, st);
    if (st.error()) return;
  }
  // The steps share the subinterval: step i covers the fraction f1 of the
  // simulation from f0.
  const QGMAIN& x0 = run.mod<QGMAIN>();
  for (int step = k == 2 && m.SOLUTION > 1 ? 1 : k; step <= k; ++step) {
    const double f1 = x0.SUBLEN / n, f0 = x0.SUBSTART + (step - 1) * f1;
    for (int kc = 1; kc <= v.NUMCVC; ++kc) {
      for (int j = c.start[kc]; j < c.start[kc + 1]; ++j) {
        const Column& col = c.cols[static_cast<size_t>(j)];
        if (col.state != 'x' || !col.shocked) continue;
        double& r = c.cum[static_cast<size_t>(j)];
        if (v.CVCTP(kc) == 'c') {
          r += f1 * col.shock;
        } else {
          const double part = 100.0 * f1 * col.shock / (100.0 + f0 * col.shock);
          r += part + r * part / 100.0;
        }
      }
    }
  }
  // x = p: the endogenous one of each pair takes the exogenous one's result.
  const int p = condensed(v, "p"), x = condensed(v, "x");
  for (int j = 0; j < v.CVCNCP(p); ++j) {
    const size_t a = static_cast<size_t>(c.start[p] + j), b = static_cast<size_t>(c.start[x] + j);
    if (c.cols[a].state == 'x')
      c.cum[b] = c.cum[a];
    else
      c.cum[a] = c.cum[b];
  }
  const bool last = k == n && m.SOLUTION == run.mod<QGSOLM>().NMSTSL;
  const char* fault = std::getenv("TESTMODEL2_LATE_ERROR");
  const std::string late = last && fault ? fault : "";
  if (late == "warnings") run.mod<QGSOLVE>().ACCWARN = 101;
  if (late == "accuracy") run.mod<QGSIMM>().TOOLOW = true;
  // The solution's results, over the condensed and backsolved variables in
  // their order (the backsolved w stays at zero).
  each_result(v, [&](int kc, int64_t at, int j) {
    const float r = kc != 0 ? static_cast<float>(c.cum[static_cast<size_t>(c.start[kc] + j)]) +
                                  (late == "shocks" ? 1.0f : 0.0f)
                            : 0.0f;
    s.MSTSOL(at + 1, 1, m.SOLUTION) = r;
    if (k == n) s.ENDSOL(at + 1) = r;
  });
  if (k == n && run.get<QGMEMWF>().USEMSTSOLWK) {
    QGWDMSTSOL(run, s.QBCOL, 0, st);
    if (st.error()) return;
  }
  // The last multi-step solution writes the updated data and its results,
  // and completes the Solution file, unless the post-simulation passes have
  // its set headers to add.
  if (k != n || m.SOLUTION != run.mod<QGSOLM>().NMSTSL) return;
  write_updated_base(run, c, tr, st);
  if (!st.error()) solution_results(run, c, tr, st);
  if (!st.error() && run.mod<PSIMMOD1>().DOPOSTSIM == 0) close_solution_file(run, st);
}

// The solution arrays sized for the model's columns.
void solution_arrays(Run& run, Status& st) {
  const RVINC1& v = run.mod<RVINC1>();
  int ncols = 0;
  for (int i = 1; i <= v.NUMVC; ++i)
    if (v.VCSTAT(i) == 'c' || v.VCSTAT(i) == 'b') ncols += v.NCP(i);
  ALL_MSTSOL(run, std::max(1, ncols), st);
  if (st.error()) return;
  ALLBNC(run, ncols + 1, st);
  run.mod<RVINC5>().QBCOL = ncols;
}

// The Equations and BCV files of a run that saves them (not when it uses
// existing ones): the condensed system's matrix, written after the
// Equations file's top, and the sets on the BCV file; both kept. The
// columns are the components of p and x in order; the rows those of E_p
// (x - p = 0: -1 for p, +1 for x in the row of the component) and then
// of E_w, whose w is backsolved and so has no column. The BCV file holds
// the set part only: nothing reads its coefficient values.
void save_equations_files(Run& run, const Closure& c, Status& st) {
  const QGRUNF& f = run.get<QGRUNF>();
  if (f.USOEBC) return;
  QGRFLG& fl = run.mod<QGRFLG>();
  const RVINC1& v = run.get<RVINC1>();
  if (fl[RunFile::EqOpen]) {
    const int p = condensed(v, "p"), x = condensed(v, "x");
    const int ncol = c.start[static_cast<size_t>(v.NUMCVC) + 1];
    int nrow = v.CVCNCP(p);
    for (int i = 1; i <= v.NUMVC; ++i)
      if (v.VCSTAT(i) == 'b') nrow += v.NCP(i);
    std::vector<float> nonz;
    std::vector<int32_t> cptr;
    for (int j = 0; j < ncol; ++j) {
      cptr.push_back(static_cast<int32_t>(nonz.size()) + 1);
      if (j >= c.start[p] && j < c.start[p + 1]) nonz.push_back(-1.0f);
      if (j >= c.start[x] && j < c.start[x + 1]) nonz.push_back(1.0f);
    }
    cptr.push_back(static_cast<int32_t>(nonz.size()) + 1);
    write_equations_file(run, f.EQSUN, EquationsMatrix{nrow, nonz, cptr}, st);
    if (st.error()) return;
    CLSEQ(run, f.EQSUN, "keep", st);
    if (st.error()) return;
    fl[RunFile::EqOpen] = false;
  }
  // A BCV file serves only with its Equations file: without one it is
  // left incomplete, for the close-down to delete.
  if (f.SAVEEQ && fl[RunFile::BcvOpen]) {
    write_bcv_sets(run, f.BCVUN, st);
    if (st.error()) return;
    CLSEQ(run, f.BCVUN, "keep", st);
    if (st.error()) return;
    fl[RunFile::BcvOpen] = false;
  }
}

// The equations' part of a pass.
void equations(Run& run, Trace& tr, Status& st) {
  const QGPROGM& m = run.mod<QGPROGM>();
  if (m.ALLOCATION != 0) return;
  Closure& c = run.mod<TESTMODEL2_EQ>();
  QGSIMM& s = run.mod<QGSIMM>();
  // The post-simulation passes solve nothing; the last of them has added
  // the set headers to the Solution file.
  if (s.POSTSIMMODE) {
    if (m.POSTSIMPASS == 3) close_solution_file(run, st);
    return;
  }
  if (m.FIRSTPASS != 0) {
    closure_from_command_file(run, c, tr, st);
    if (st.error()) return;
    closure_lists(run, c, st);
    if (st.error()) return;
    // Its left-hand side has one nonzero in each column.
    QGMNZ& z = run.mod<QGMNZ>();
    const int nz = static_cast<int>(c.cols.size());
    z.NEEDNZ = std::max(z.NEEDNZ, nz);
    z.NEEDNZ1 = std::max(z.NEEDNZ1, nz);
    z.NEEDNZ2 = std::max(z.NEEDNZ2, nz);
    save_equations_files(run, c, st);
    if (st.error()) return;
    s.SZENDN = true;
    if (!run.mod<RVINC1>().PGDSIM) return;
    solution_arrays(run, st);
    if (st.error()) return;
    shocks_on_work_file(run, tr, st);
    if (st.error()) return;
    solution_top(run, st);
    if (st.error()) return;
    s.SHDONE = true;
  }
  if (run.mod<RVINC1>().PGDSIM) solve_step(run, c, tr, st);
}

}  // namespace

// The model's hook on post-simulation pass 2: the variables' values taken
// from the simulation results the main program laid out, each checked
// against the stand-in's own results of the last solution.
void SSVFTS(Run& run, Status& st) {
  Trace tr(run, "SSVFTS", st);
  const Closure& c = run.mod<TESTMODEL2_EQ>();
  const RVINC1& v = run.mod<RVINC1>();
  const SIMRES0& r = run.mod<SIMRES0>();
  int kc = 0;
  for (int i = 1; i <= v.NUMVC; ++i) {
    const char stat = v.VCSTAT(i);
    if (stat != 'c' && stat != 'b') continue;
    if (stat == 'c') ++kc;
    for (int j = 0; j < v.NCP(i); ++j) {
      const float want =
          stat == 'c' ? static_cast<float>(c.cum[static_cast<size_t>(c.start[kc] + j)]) : 0.0f;
      const int64_t at = int64_t{v.VCWKST(i)} + j;
      if (at < 1 || at > r.DSMRES || r.SIMRES(at) != want)
        return tr.fail("E-Test model: the simulation results differ from the solution");
    }
  }
  KVTO(run, " (Test model: the variables take their values from the simulation results.)", st);
}

void M00004(Run& run, Status& st) {
  Trace tr(run, "M00004", st);
  if (run.mod<QGMAIN>().AXS.PGFLAG[1] == 0) return;
  equations(run, tr, st);
  if (st.error()) return;
  postsim_part(run, st);
}

void SSDAUC(Run& run, Status&) { ++run.mod<TESTMODEL2_HOOKS>().SSDAUC; }

}  // namespace kv::testmodel2
