// Complementarity tolerances and the approximate run.
#include "simulation/complementarities.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"
#include "simulation/pointer_lists.hpp"

namespace kv {

namespace {

// Gathers the tolerances, switches the run settings between the two stages and turns state
// characters into lists. QGCPBT writes values for named complementarities as it reads them, and
// fills the gaps only when no statement is left. QGCPPR carries settings from one call to the next
// in QGCPPRM: the approximate call of attempt 1 fills it and the accurate call reads it back, so
// that order matters. QGCPEP works apart from these two on the RVINC1 and RVINC5 tables, counting
// the states before it has SSCTL build the lists.
constexpr float kDefaultTolerance = 2.0E-5f;

// The three tolerance statements, sought in this order.
enum class Kind { Both, Expression, Variable };
struct TolStatement {
  Kind kind;
  const char* keyword;
  const char* item;  // the tolerance named in a conflict
};
// The search starts from the top of this table in each pass, so a separate statement is taken only
// when no common one is found. A clash between the two is therefore reported against the separate
// one.
constexpr TolStatement kStatements[] = {
    {Kind::Both, "complementarity tolerance =", "tolerance"},
    {Kind::Expression, "complementarity expression_tolerance =", "expression_tolerance"},
    {Kind::Variable, "complementarity variable_tolerance =", "variable_tolerance"},
};

// Marks of one complementarity (index 0: all of them): the expression, the
// variable and the common tolerance have been set.
struct Marks3 {
  bool expr = false, var = false, both = false;
};

// Turns a 1-based position within a statement into a position in the stored text. The sign of CMST
// is dropped: with CMST -120 and rel 5 the result is 124.
int absolute(const KVCM& cm, int stmt, int rel) { return std::abs(cm.CMST(stmt)) + rel - 1; }

}  // namespace

void QGCPBT(Run& run, bool cmf, KVCM& cm, Status& st) {
  Trace tr(run, "QGCPBT", st);
  RVCOMP& c = run.mod<RVCOMP>();
  const int ncp = c.NUMCP;
  if (!cmf) {
    for (int i = 1; i <= ncp; ++i) c.CPEACTOL(i) = c.CPBACTOL(i) = kDefaultTolerance;
    return;
  }
  std::vector<Marks3> marks(static_cast<size_t>(ncp) + 1);
  float common = kDefaultTolerance, defexpr = kDefaultTolerance, defvar = kDefaultTolerance;
  for (;;) {
    int stmt = 0;
    const TolStatement* ts = nullptr;
    for (const TolStatement& s : kStatements) {
      CMGNCK(run, s.keyword, stmt, cm, st);
      if (st.error()) return;
      if (stmt) {
        ts = &s;
        break;
      }
    }
    if (!ts) break;

    // The value, then ";" or the complementarity's name.
    std::string value, name;
    int next = 0, after = 0;
    CMGNWC(run, value, stmt, 1, next, 3, cm, st);
    if (st.error()) return;
    int ok = 0;
    float tol = 0.0f;
    KVCHTR(run, value, ok, tol, st);
    if (st.error()) return;
    if (!ok) {
      CMSEP(run, "sm", stmt, absolute(cm, stmt, next - static_cast<int>(value.size())), cm, st);
      if (st.error()) return;
      KVTO(run, " Expected real value for complementarity tolerance", st);
      if (st.error()) return;
      return tr.fail("E-real value complementarity tolerance not valid");
    }
    CMGNWC(run, name, stmt, next, after, 0, cm, st);
    if (st.error()) return;
    int k = 0;
    // A ";" in place of a name leaves k at 0. The same index then selects both the marks to test
    // and the default to set.
    if (name != ";") {
      for (int i = 1; i <= ncp && !k; ++i) {
        const std::string_view cn = trimmed(c.CPCHAR(i).text().sub(4, 23));
        // The lengths are compared as well, so a name matches in full or not at all; the first
        // match is kept.
        if (cn.size() == name.size() && eq_fixed_nocase(Text(cn), Text(name))) k = i;
      }
      if (!k) {
        CMSEP(run, "sm", stmt, absolute(cm, stmt, next), cm, st);
        if (st.error()) return;
        KVTO1(run, " Complementarity name \"%t\" not in model", Text(name), 0, st);
        if (st.error()) return;
        return tr.fail("E-Complementarity name not found");
      }
    }

    // Conflicts are judged within one index only, so a general statement and a named one can stand
    // together. With a general tolerance of 1.0E-4 and an expression tolerance of 1.0E-3 for one
    // name, that complementarity gets 1.0E-3 for its expression and 1.0E-4 for its variable.
    Marks3& m = marks[static_cast<size_t>(k)];
    bool allowed = false;
    switch (ts->kind) {
      case Kind::Expression:
        allowed = !m.expr && !m.both;
        if (allowed) {
          m.expr = true;
          (k ? c.CPEACTOL(k) : defexpr) = tol;
        }
        break;
      case Kind::Variable:
        allowed = !m.var && !m.both;
        if (allowed) {
          m.var = true;
          (k ? c.CPBACTOL(k) : defvar) = tol;
        }
        break;
      case Kind::Both:
        // The common statement claims both tolerances, so an earlier mark of either kind at this
        // index refuses it.
        allowed = !m.expr && !m.var && !m.both;
        if (allowed) {
          m.expr = m.var = m.both = true;
          if (k) {
            c.CPEACTOL(k) = c.CPBACTOL(k) = tol;
          } else {
            defexpr = defvar = common = tol;
          }
        }
        break;
    }
    if (!allowed) {
      std::string item = ts->item;
      if (k) item += " for complementarity " + name;
      CMSEP(run, "sm", stmt, absolute(cm, stmt, 1), cm, st);
      if (st.error()) return;
      KVTO1(run, " Complementarity %t has already been set.", Text(item).sub(1, 50), 0, st);
      if (st.error()) return;
      return tr.fail("E-conflict in setting complementarity tolerance");
    }
  }

  // What no statement set takes the defaults.
  const Marks3& all = marks[0];
  if (!all.both) common = kDefaultTolerance;
  // A general statement of one kind leaves the other kind alone: with only a general expression
  // tolerance of 1.0E-3, defexpr stays 1.0E-3 and defvar becomes 2.0E-5. After a general common
  // statement both marks are set, and neither line changes anything.
  if (!all.expr) defexpr = common;
  if (!all.var) defvar = common;
  for (int i = 1; i <= ncp; ++i) {
    const Marks3& m = marks[static_cast<size_t>(i)];
    if (!m.expr && !m.both) c.CPEACTOL(i) = defexpr;
    if (!m.var && !m.both) c.CPBACTOL(i) = defvar;
  }
}

void QGCPPR(Run& run, Text which, const ApproxRunOptions& o, const KeptMethod& kept,
            ComplementarityRun& r, Status& st) {
  Trace tr(run, "QGCPPR", st);
  QGCPPRM& k = run.mod<QGCPPRM>();
  const std::string_view w = trimmed(which);
  if (w == "approx") {
    if (o.attempt == 1) {
      // Only attempt 1 checks the options and saves the settings. Later attempts reuse what was
      // saved, so values already altered for an approximate run do not replace the user's.
      if (o.oldeqbcv) {
        KVTO1(run, "\\n \\%\\% Cannot use existing Equations and BCV file\\n%t.",
              "   when model contains complementarities", 0, st);
        if (st.error()) return;
        return tr.fail("E-Using old Eq/BCV not allowed with complementarities");
      }
      if (!o.levels) {
        KVTO2(run, "\\n \\%\\% You must calculate levels results \\n%s.",
              "\\n  Remove \"levels results = no ;\" statement from CMF file.",
              "   when model contains complementarities", " ", 0, 0, st);
        if (st.error()) return;
        return tr.fail("E-Ignoring levels results not allowed with complementarities");
      }
      k.totalsteps = 0;
      for (int i = 0; i < r.nmstsl && i < 3; ++i) k.totalsteps += r.MSTSL[i];
      k.loops = r.loops;
      k.extrasol = r.extrasol;
      k.switch1 = r.switch1;
      k.switch2 = r.switch2;
    }
    r.METHOD = "euler";
    r.nmstsl = 1;
    if (!o.approxonly) r.loops = 1;
    // Without a given step count the single solution takes as many steps as the user's solutions
    // together: 2, 4 and 6 steps give one 12-step Euler run.
    r.MSTSL[0] = o.approxsteps >= 1 ? o.approxsteps : k.totalsteps;
    r.autoacc = false;
    r.extrasol = false;
    if (!o.approxonly) {
      // When only the approximate run is wanted, the loop count and both switches stay as the user
      // set them, since no accurate run follows to use them.
      if (!o.keep1) r.switch1 = false;
      if (!o.keep2) r.switch2 = false;
    }
    KVTO1(run, "\\n ===> Beginning approximate %t run (%i-step Euler).", "complementarity",
          r.MSTSL[0], st);
    return;
  }
  if (w == "accurate") {
    r.METHOD = kept.METHOD;
    r.nmstsl = kept.nmstsl;
    for (int i = 0; i < kept.nmstsl && i < 3; ++i) r.MSTSL[i] = kept.MSTSL[i];
    r.autoacc = kept.autoacc;
    // From here the values come from QGCPPRM, so the approximate call of attempt 1 must have run
    // before. The method, its steps and autoacc come from the caller's kept copy instead.
    r.loops = k.loops;
    r.extrasol = k.extrasol;
    r.switch1 = k.switch1;
    r.switch2 = k.switch2;
    r.further = false;
    KVTO(run, "\\n ===> Beginning accurate complementarity calculation.\\n", st);
    return;
  }
  tr.internal("E-Unexpected WHICH");
}

void QGCPEP(Run& run, Status& st) {
  Trace tr(run, "QGCPEP", st);
  RVINC1& v = run.mod<RVINC1>();
  RVINC5& s = run.mod<RVINC5>();
  const int n = v.NUMCVC;
  int64_t total = 0;
  for (int i = 1; i <= n; ++i) total += v.CVCNCP(i);
  // Both character tables must cover the components of all variables, because the loop below
  // indexes them without a further test.
  if (total > s.CPXNAP.size() || total > s.CPSHAP.size())
    return tr.internal("E-Unexpected CPXNAP size");

  // The counts of each entry, component by component.
  int64_t c = 0;
  for (int i = 1; i <= n; ++i) {
    int ex = 0, en = 0, sh = 0;
    for (int j = 1; j <= v.CVCNCP(i); ++j) {
      // The index runs on across variables: with 3 components in the first variable and 2 in the
      // second, the second one's characters are at 4 and 5.
      ++c;
      const char x = s.CPXNAP(c), y = s.CPSHAP(c);
      if (x == 'x')
        ++ex;
      else if (x == 'n')
        ++en;
      else
        return tr.internal("E-Unexpected CPXNAP character " + std::string(1, x));
      if (y == 'y')
        ++sh;
      else if (y != 'n')
        return tr.internal("E-Unexpected CPSHAP character " + std::string(1, y));
    }
    // Each component was either "x" or "n", so these two counts add up to CVCNCP(i). The shocked
    // count is taken independently from the other table.
    v.EXCMP(i) = ex;
    v.ENDCMP(i) = en;
    v.SHCOMP(i) = sh;
  }
  // The members are references, so the lists and totals land directly in the run's tables although
  // the array itself is const.
  struct Build {
    char state;
    const CArray& marks;
    const IArray& counts;
    IArray& list;
    int32_t& total;
  };
  const Build builds[] = {
      {'x', s.CPXNAP, v.EXCMP, s.EXLST, s.TEXLST},
      {'n', s.CPXNAP, v.ENDCMP, s.ENDLST, s.TNDLST},
      {'y', s.CPSHAP, v.SHCOMP, s.SHLST, s.TSHLST},
  };
  for (const Build& b : builds) {
    int added = 0;
    // The counts passed here are the ones stored by the loop above, which must therefore be
    // complete first.
    SSCTL(run, b.state, b.marks.data(), 1, n, v.CVCNCP.data(), b.counts.data(), 0, b.list.data(),
          s.MMLIST, "MMLIST", 0, added, st);
    if (st.error()) return;
    b.total = added;
  }
}

}  // namespace kv
