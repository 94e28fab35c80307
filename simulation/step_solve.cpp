// QGS3C and QGS1C: the right-hand sides of a simulation step.
#include "simulation/step_solve.hpp"

#include <algorithm>
#include <string>

#include "frame/arithmetic_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "simulation/refinement.hpp"
#include "simulation/residual_check.hpp"
#include "startup/date_time.hpp"

namespace kv {

namespace {

// The array holds NSUB+1 columns of n values at leading dimension ld.
bool columns_fit(std::span<const float> a, int ld, int n, int NSUB) {
  // A negative NSUB means no column is touched, since the loops over columns 1 to NSUB+1 then do
  // not run, so an array of any size passes.
  if (NSUB < 0) return true;
  // The last column needs just its n values, not a full ld. With ld=5, n=3 and NSUB=2 the array
  // must hold 5*2+3 = 13 values. The product is formed in long long so that large dimensions do
  // not overflow int.
  return ld >= n && static_cast<long long>(ld) * NSUB + n <= static_cast<long long>(a.size());
}

void cpu_line(Run& run, bool on, Text fmt, float seconds, Status& st) {
  if (!on) return;
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", " ", " ", " ", 0, 0, seconds, 0.0f, st);
}

// Rows 1..n of columns 1..NSUB+1 times the row factor of their row.
void scale_rows(const SparseSolveContext& c, std::span<float> a, int ld, int NSUB) {
  // Without scaling the row factors are not read at all.
  if (!c.scale) return;
  for (int col = 0; col <= NSUB; ++col)
    for (int i = 0; i < c.n; ++i) a[static_cast<size_t>(col) * ld + i] *= c.row_factors[i];
}

}  // namespace

void QGS1C(Run& run, SparseSolveContext& c, std::span<float> rhs, int ld, int NSUB, Status& st) {
  Trace tr(run, "QGS1C ", st);
  // The sizes are proved before any column is cut out of rhs, because the subspan and copies below
  // do no checking of their own.
  if (!solve_context_fits(c) || !columns_fit(rhs, ld, c.n, NSUB))
    return tr.internal("E-Sparse solve context does not fit its order");
  const size_t n = static_cast<size_t>(c.n);
  float start = 0.0f, end = 0.0f;
  KVCPU(run, start, st);
  if (st.error()) return;
  FixedStr<4> header;  // the matrix-file header, "LIW " once refining or checking
  // With NSUB=2, columns 1 and 2 are named as subtotals 1 and 2 and column 3 as the cumulative
  // solution. The name goes into the progress texts and the checks.
  for (int col = 1; col <= NSUB + 1; ++col) {
    FixedStr<64> name;
    if (col == NSUB + 1) {
      name = Text("Cumulative solution");
    } else {
      FixedStr<12> digits;
      int len = 0;
      KVPITC(run, col, digits, len, st);
      if (st.error()) return;
      name = Text("Subtotal number " + std::string(digits.c, static_cast<size_t>(len)));
    }
    const std::string sname(trimmed(name));
    const FixedText before(132, Text("before calculating " + sname));
    KVAPRW(run, before, " ", st);
    if (st.error()) return;
    const std::span<float> x = rhs.subspan(static_cast<size_t>(col - 1) * ld, n);
    // The column arrives with the opposite sign. It is negated before the copy, so that both the
    // solve and the accuracy checks work from the true right-hand side.
    for (float& v : x) v = -v;
    // The solution replaces the column in place, so the checks after the solve need this copy to
    // compare against.
    std::copy(x.begin(), x.end(), c.rhs_copy.begin());
    if (c.refine || c.check) header = Text("LIW ");
    // A non-convergence flag of MA48C is reported (and counted) by M4828I.
    M4828I(run, c, c.rhs_copy, x, header, name, st);
    if (st.error()) return;
    KVCPU(run, end, st);
    if (st.error()) return;
    cpu_line(run, NSUB == 0 && c.cpu, " [CPU time for MA48C/MA28I is %r seconds.]", end - start,
             st);
    if (st.error()) return;
    if (c.check) {
      if (NSUB == 0) {
        // With a single column the clock restarts here, so the time reported for the check leaves
        // out the solve.
        KVCPU(run, start, st);
        if (st.error()) return;
      }
      VORSID(run, c, true, name, c.rhs_copy, x, c.resid, true, header, c.flag(10), st);
      if (st.error()) return;
      KVCPU(run, end, st);
      if (st.error()) return;
      cpu_line(run, NSUB == 0 && c.cpu, " [CPU time for solution accuracy check is %r seconds.]",
               end - start, st);
      if (st.error()) return;
    }
    if (c.scale) {
      // The solve gave the unknowns of the scaled matrix; the column factors turn them back into
      // the units of the variables. This must follow VORSID, which looks at the scaled system, and
      // precede VORSOS, which gets the unscaled solution.
      for (size_t i = 0; i < n; ++i) x[i] *= c.col_factors[i];
      if (!all_finite(x)) {  // the answer overflows in the units of the variables
        KVTO(run, "\\n  The unscaled solution is not finite.", st);
        if (st.error()) return;
        return tr.fail("E-Unscaled solution not finite");
      }
    }
    if (c.scale && c.check && c.flag(10)) {
      VORSOS(run, c, name, c.rhs_copy, x, c.resid, true, header, true, st);
      if (st.error()) return;
    }
    const FixedText during(132, Text("while calculating " + sname));
    KVAPRW(run, during, " ", st);
    if (st.error()) return;
  }
  // With subtotals the start time is still the one taken before the first column, since it is
  // reset only when NSUB is 0, so this covers all the columns.
  KVCPU(run, end, st);
  if (st.error()) return;
  cpu_line(run, NSUB >= 1 && c.cpu, " [CPU time for solving all RH sides is %r seconds.]",
           end - start, st);
}

void QGS3C(Run& run, SparseSolveContext& c, std::span<float> rhs1, int ld1, std::span<float> multi,
           int ld2, int MSUB, int NSUB, int step, int multi_switch, int nsolutions, Status& st) {
  Trace tr(run, "QGS3C ", st);
  const bool more = step == 1 && multi_switch == 1 && nsolutions >= 2;
  // The distance between solutions in multi: with ld2=100 and MSUB=2 it is 300, so the third
  // solution starts at offset 600 and 900 values must be there.
  const long long slice = static_cast<long long>(ld2) * (MSUB + 1);
  if (!solve_context_fits(c) || !columns_fit(rhs1, ld1, c.n, NSUB) ||
      (more && (MSUB < NSUB || ld2 < c.n ||
                slice * std::min(nsolutions, 3) > static_cast<long long>(multi.size()))))
    return tr.internal("E-Sparse solve context does not fit its order");
  // The row factors go on before QGS1C, which itself applies only the column factors.
  scale_rows(c, rhs1, ld1, NSUB);
  QGS1C(run, c, rhs1, ld1, NSUB, st);
  if (st.error()) return;
  KVTO(run, " (Cumulative solution obtained.)", st);
  if (st.error()) return;
  if (!more) return;
  static const char* const kObtained[] = {" (Second cumulative solution obtained.)",
                                          " (Third cumulative solution obtained.)"};
  // The limit of 3 matches both the size check above and the two texts in kObtained.
  for (int s = 2; s <= std::min(nsolutions, 3); ++s) {
    // Slice 1 is passed over, since the first solution is solved in rhs1.
    const std::span<float> a = multi.subspan(static_cast<size_t>(slice) * (s - 1));
    scale_rows(c, a, ld2, NSUB);
    QGS1C(run, c, a, ld2, NSUB, st);
    if (st.error()) return;
    KVTO(run, kObtained[s - 2], st);
    if (st.error()) return;
  }
}

}  // namespace kv
