// M4828I: one right-hand side with iterative refinement.
#include "simulation/refinement.hpp"

#include <algorithm>
#include <cmath>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "simulation/residual_check.hpp"
#include "simulation/sparse_flags.hpp"

namespace kv {

int refinement_badness(double SUMRES, double SUMRS0, double MAXRES, double MAXRS0) {
  if ((std::isless(SUMRES, SUMRS0) && MAXRES == MAXRS0) ||
      (SUMRES == SUMRS0 && std::isless(MAXRES, MAXRS0)))
    return 0;
  return (std::isgreaterequal(SUMRES, SUMRS0) ? 1 : 0) +
         (std::isgreaterequal(MAXRES, MAXRS0) ? 1 : 0);
}

bool all_finite(std::span<const float> v) {
  return std::all_of(v.begin(), v.end(), [](float e) { return std::isfinite(e); });
}

namespace {

// A correction is suspect when it changes the sign of the variable or its
// size by more than 20 per cent (small values: more than twice the value).
bool suspect(float y, float d) {
  const float ay = std::fabs(y);
  if (std::isgreater(ay, 0.01f)) {
    const float s = y + d;
    return s == 0.0f || (std::isgreater(s, 0.0f) && std::isless(y, 0.0f)) ||
           (std::isless(s, 0.0f) && std::isgreater(y, 0.0f)) ||
           std::isless(std::fabs(s), 0.8f * ay) || std::isgreater(std::fabs(s), 1.2f * ay);
  }
  return std::isgreater(ay, 0.00001f) && std::isgreater(std::fabs(d), 2.0f * ay);
}

}  // namespace

void M4828I(Run& run, SparseSolveContext& c, std::span<const float> b, std::span<float> x,
            Text header, Text solname, Status& st) {
  Trace tr(run, "M4828I", st);
  const size_t n = static_cast<size_t>(c.n);
  if (!solve_context_fits(c) || b.size() < n || x.size() < n)
    return tr.internal("E-Sparse solve context does not fit its order");
  M4828IS& kept = run.mod<M4828IS>();
  SparseLU& lu = *c.lu;
  const std::span<const int> irn =
      std::span<const int>(c.IRN).subspan(static_cast<size_t>(c.irn_start) - 1);
  const int licn = std::min(c.licn1, c.licn2);

  // A solve with the factors: MA48C from the absolute sums into out, or
  // MA28C in place on out. False after an error (traced). MA28C has no flag,
  // so an answer of it that is not finite is refused here, as MA48C refuses
  // its own: no solve hands on NaN or an overflow as a solution.
  auto solve = [&](int job, std::span<float> out) {
    if (!c.ma48) {
      MA28C(lu, c.n, c.A, licn, c.ICN, c.KEEP, out, c.W, 1);
      if (all_finite(out.first(n))) return true;
      KVTO(run, "\\n  After call to MA28C, the solution is not finite.", st);
      if (!st.error()) tr.fail("E--Problem detected in MA28C");
      return false;
    }
    MA48C(lu, c.n, c.n, c.trans, job, c.LA, c.A, irn, c.KEEP, c.CNTL, c.ICNTL, c.asums, out,
          c.ERROR, c.W, c.IW, c.INFO);
    if (c.INFO[0] != 0) {
      VOIFLG(run, " ", "ma48c", 0, c.INFO, " ", 0, " ", 0, " ", 0, 0, st);
      if (st.error()) return false;
    }
    return true;
  };

  int nbad = 0, accepted = 0, warnings = 0;
  float largest_correction = 0.0f;
  if (c.ma48) {
    kept.LIMIT = c.ICNTL[8];
    kept.MA48SEEN = true;
  }

  // The first solution.
  bool refine = c.refine;
  if (!c.ma48) {
    std::copy_n(b.begin(), n, x.begin());
  } else {
    std::copy_n(b.begin(), n, c.asums.begin());
  }
  const int job = c.ma48 && c.refine && c.flag(77) ? 4 : 2;
  if (!solve(job, x)) return;
  if (job == 4) refine = false;  // MA48C has refined the solution itself

  if (refine && kept.LIMIT == 0 && !kept.MA48SEEN && !kept.NOREFSAID) {
    // The limit comes from MA48's controls: with MA28 alone nothing set it.
    kept.NOREFSAID = true;
    KVTO(run,
         "\\n [No iterative refinement is done: its limit is taken from MA48's\\n  controls, and "
         "MA48 has not been used in this run.]",
         st);
    if (st.error()) return;
  }
  if (refine && kept.LIMIT != 0) {
    const int limit = kept.LIMIT;
    const std::span<float> y = c.refined, r = c.resid;
    std::copy_n(x.begin(), n, y.begin());
    float largest_first = 0.0f, largest_rhs = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      largest_first = std::max(largest_first, std::fabs(x[i]));
      largest_rhs = std::max(largest_rhs, std::fabs(b[i]));
    }
    if (limit < 0) return tr.internal("E-Should not reach here");
    double sumrs0 = 0.0, maxrs0 = 0.0;
    for (int k = 1;; ++k) {
      VORSID(run, c, false, solname, b, y, r, true, header, false, st);
      if (st.error()) return;
      double sumres = 0.0, maxres = 0.0;
      for (size_t i = 0; i < n; ++i) {
        const double a = std::fabs(r[i]);
        sumres += a;
        if (std::isless(maxres, a)) maxres = a;
      }
      if (!std::isfinite(sumres)) {  // NaN or an overflow in the residual
        KVTO(run, "\\n  The residual of the solution is not finite.", st);
        if (st.error()) return;
        return tr.fail("E-Residual of the solution not finite");
      }
      if (k >= 2) {
        nbad += refinement_badness(sumres, sumrs0, maxres, maxrs0);
        if (c.flag(10)) {
          KVTOG(run, 't', 0, "ITERATION number %i. NBAD = %i.", "SUMRES = %r, SUMRS0 = %r.", "\\x",
                " ", " ", " ", k, nbad, static_cast<float>(sumres), static_cast<float>(sumrs0), st);
          if (st.error()) return;
          KVTOG(run, 't', 0, "MAXRES = %r, MAXRS0 = %r.", "\\x", "\\x", " ", " ", " ", 0, 0,
                static_cast<float>(maxres), static_cast<float>(maxrs0), st);
          if (st.error()) return;
        }
        if (maxres != 0.0 && largest_first != 0.0f && largest_rhs != 0.0f && c.flag(7)) {
          const double estimate = (largest_correction / static_cast<double>(largest_first)) /
                                  (maxres / static_cast<double>(largest_rhs));
          KVTOG(run, 't', 0, "(\"Condition\" estimate = %r.)", "\\x", "\\x", " ", " ", " ", 0, 0,
                static_cast<float>(estimate), 0.0f, st);
          if (st.error()) return;
        }
        if (nbad >= 2) break;  // x keeps the last accepted solution
      }
      sumrs0 = sumres;
      maxrs0 = maxres;
      if (k >= 2) {
        ++accepted;
        std::copy_n(y.begin(), n, x.begin());
        if (accepted == limit) break;
      }
      if (maxres == 0.0) break;  // y satisfies the kept equations exactly

      // The correction, in r.
      if (c.ma48) std::copy_n(r.begin(), n, c.asums.begin());
      if (!solve(2, r)) return;
      if (c.check && c.flag(42)) {
        for (size_t i = 0; i < n; ++i) {
          if (!suspect(y[i], r[i])) continue;
          ++warnings;
          if (warnings == 1) {
            KVTO1(run, "\\n %t", solname, 0, st);
            if (st.error()) return;
          }
          if (warnings > 10) continue;
          KVTOG(run, 't', 0, " \\%\\%WARNING. Possible ill-conditioned LHS matrix.",
                "\\n %s %i result is %r and correction is %r.", "\\x", "Endogenous variable", " ",
                " ", static_cast<int>(i) + 1, 0, y[i], r[i], st);
          if (st.error()) return;
          KVWRN(run, "in", 1);
          st.set("W-Possible ill-conditioned matrix");
        }
      }
      largest_correction = 0.0f;
      for (size_t i = 0; i < n; ++i) {
        largest_correction = std::max(largest_correction, std::fabs(r[i]));
        y[i] = y[i] + r[i];
      }
      if (k + 1 > limit + 1) return tr.internal("E-Should not reach here");
    }
  }
  if (warnings > 10) {
    KVTO1(run, " (\\%\\% Another %i possible ill-condition warnings\\n%s",
          "  for this RHS have been suppressed.)", warnings - 10, st);
  }
}

}  // namespace kv
