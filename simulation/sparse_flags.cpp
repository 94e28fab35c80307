// VOIFLG: the lines and status of a sparse-matrix routine's flag.
#include "simulation/sparse_flags.hpp"

#include <string>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "simulation/sparse_lu.hpp"

namespace kv {

namespace {

// Turns the flag of a sparse-matrix routine into lines for the user and an error, a warning or an
// untouched status. VOIFLG checks its words, then tries singularity, values that are not finite,
// too little space and, last, other nonzero flags. For MA28A the flag is IFLAG; for the MA48
// routines it is INFO(1). The two space cases compose xerrm and share the ending, where the advice
// and the status are given; the other cases return where they are found.
constexpr const char* kNoMemory1 = "\\n  \\%\\% Not enough memory has been allocated to carry out";
constexpr const char* kNoMemory2 = "\\n    the LU decomposition of the left-hand-side matrix.";
constexpr const char* kOneParam1 = "\\n  The parameter %t must be increased";
constexpr const char* kOneParam2 = "\\n   from its present value of %i to %i.";
constexpr const char* kTwoParams1 = "\\n  The parameters %t and %t";
constexpr const char* kTwoParams2 = "\\n   must be increased from their present value to %i.";
constexpr const char* kMayNot = "  However the value %i may not be large enough to %s";
constexpr const char* kLarger = "   the LU decomposition, so we suggest using a larger %s";

bool is(Text t, const char* s) { return trimmed(t) == s; }

// The first lines of a case of too little space: what ran short, the flag
// (flag_line: the line of MA28A's IFLAG, or of MA48's INFO(1)), and the
// parameters to raise to the value needed.
void space_head(Run& run, bool ma28a, Text flag_line, int flag, int need, int size1, Text name1,
                Text name2, Status& st) {
  KVTO2(run, kNoMemory1, kNoMemory2, " ", " ", 0, 0, st);
  if (st.error()) return;
  KVTO1(run, flag_line, " ", flag, st);
  if (st.error()) return;
  // MA28A has one parameter to raise, shown with its present size1; for MA48 one needed value
  // applies to both names, so size1 is not shown.
  if (ma28a) {
    KVTO2(run, kOneParam1, kOneParam2, name1, " ", size1, need, st);
  } else {
    KVTO2(run, kTwoParams1, kTwoParams2, name2, name1, need, 0, st);
  }
}

}  // namespace

// INFO matters for the MA48 routines only, which carry the space needed in it; MA28A uses IFLAG
// and the need1 and need2 given. The specific flags must be tested before the nonzero catch-alls:
// MA48A's -4 would otherwise end as a general MA48A/MA48B problem instead of structural
// singularity.
void VOIFLG(Run& run, Text CALLER, Text WHICHR, int IFLAG, std::span<const int> INFO, Text CALCTP,
            int size1, Text name1, int size2, Text name2, int need1, int need2, Status& st) {
  Trace tr(run, "VOIFLG", st);
  // k is 1-based, as in INFO(1). A position past the end reads as 0, so an empty INFO counts as no
  // flag.
  auto info = [&](int k) {
    return k >= 1 && static_cast<size_t>(k) <= INFO.size() ? INFO[static_cast<size_t>(k) - 1] : 0;
  };
  const bool ma28a = is(WHICHR, "ma28a"), ma48a = is(WHICHR, "ma48a"), ma48b = is(WHICHR, "ma48b"),
             ma48c = is(WHICHR, "ma48c");
  if (!ma28a && !ma48a && !ma48b && !ma48c) return tr.internal("E-Unexpected WHICHR");
  // MA48C is exempt because its cases all return before CALCTP and CALLER are looked at.
  if (!ma48c) {
    if (!is(CALCTP, "1") && !is(CALCTP, "m")) return tr.internal("E-Unexpected CALCTP");
    if (!is(CALLER, "qg") && !is(CALLER, "rv") && !is(CALLER, "vo"))
      return tr.internal("E-Unexpected CALLER");
  }
  const int info1 = info(1);

  if ((ma28a && IFLAG == -1) || (ma48a && info1 == -4)) {
    KVTO(run, "\\n  \\%\\% Left-hand-side matrix is STRUCTURALLY singular.", st);
    if (st.error()) return;
    KVTO1(run, "   This indicates that either the exogenous/endogenous %s", "split is not", 0, st);
    if (st.error()) return;
    KVTO1(run, "    appropriate or else there is an error in %s", "the model implementation.", 0,
          st);
    if (st.error()) return;
    if (ma48a) {
      KVTO1(run, "   (Structural rank is %i.)", " ", info(10), st);
      if (st.error()) return;
    }
    return tr.fail("E-LHS structurally singular");
  }
  if ((ma28a && IFLAG == -2) || ((ma48b || ma48a) && info1 == 2)) {
    KVTO(run, "\\n  \\%\\% Left-hand-side matrix is NUMERICALLY singular.", st);
    if (st.error()) return;
    // A negative INFO(5) suppresses the rank line, and MA28A has no rank to show here.
    if ((ma48a || ma48b) && info(5) >= 0) {
      KVTO1(run, "  (Numerical rank seems to be %i.)", " ", info(5), st);
      if (st.error()) return;
    }
    return tr.fail("E-LHS numerically singular");
  }

  // A value that is not finite: an entry of the matrix given to the
  // factorisation (NaN or infinite), or an element of MA48C's solution (as
  // the step solve says of MA28C's).
  if ((ma28a && IFLAG == kNotFinite) || ((ma48a || ma48b) && info1 == kNotFinite)) {
    KVTO(run, "\\n  \\%\\% Left-hand-side matrix holds a value that is not finite.", st);
    if (st.error()) return;
    return tr.fail("E-LHS matrix value not finite");
  }
  if (ma48c && info1 == kNotFinite) {
    KVTO(run, "\\n  After call to MA48C, the solution is not finite.", st);
    if (st.error()) return;
    return tr.fail("E--Problem detected in MA48C");
  }

  std::string xerrm;
  // The same number is sorted differently by routine: INFO(1) = -3 is a shortage for the factors
  // from MA48B but for the indices from MA48A. MA28A's flags are split likewise, -5 against -3, -4
  // and -6.
  const bool space_factors = (ma28a && IFLAG == -5) || (ma48b && info1 == -3);
  const bool space_indices =
      (ma28a && (IFLAG == -3 || IFLAG == -4 || IFLAG == -6)) || (ma48a && info1 == -3);
  if (space_factors) {
    if (ma28a) {
      space_head(run, true, "    (IFLAG returned from MA28A has the value %i.)", IFLAG, need1,
                 size1, name1, name2, st);
    } else {
      // The value needed comes from INFO(4) for MA48B, while MA28A's comes from the caller's
      // need1.
      space_head(run, false, "    (INFO(1) returned from MA48B has the value %i.)", info1, info(4),
                 size1, name1, name2, st);
    }
    if (st.error()) return;
    if (is(CALCTP, "m")) {
      KVTO1(run, "  (Increasing to this value will ensure completion of %s", "the LU decomposition",
            0, st);
      if (st.error()) return;
      KVTO2(run, "   for the current step of your multi-step ",
            "calculation, but it may need to \\n%s", "   be more for subsequent steps.)", " ", 0, 0,
            st);
      if (st.error()) return;
    }
    xerrm = "E-Must increase " + name1.str();
  } else if (space_indices) {
    // MA48A reports in this block whatever the sizes. For MA28A each parameter is reported only
    // when short: size1 1000 with need1 1200 and size2 500 with need2 400 prints this block and
    // skips the next, though the status still names both.
    if (ma48a || size1 < need1) {
      const int need = ma28a ? need1 : info(3);
      if (ma28a) {
        space_head(run, true, "   (IFLAG returned from MA28A has the value %i.)", IFLAG, need,
                   size1, name1, name2, st);
      } else {
        space_head(run, false, "   (INFO(1) returned from MA48A has the value %i.)", info1, need,
                   size1, name1, name2, st);
      }
      if (st.error()) return;
      KVTO1(run, kMayNot, "ensure completion of", need, st);
      if (st.error()) return;
      KVTO1(run, kLarger, "value if possible.", 0, st);
      if (st.error()) return;
    }
    if (ma28a && size2 < need2) {
      KVTOG(run, 't', 0, kNoMemory1, kNoMemory2,
            "\\n   (IFLAG returned from MA28A has the value %i.)", " ", " ", " ", IFLAG, 0, 0.0f,
            0.0f, st);
      if (st.error()) return;
      KVTO2(run, kOneParam1, kOneParam2, name2, " ", size2, need2, st);
      if (st.error()) return;
      KVTO1(run, kMayNot, "ensure completion of", need2, st);
      if (st.error()) return;
      KVTO1(run, kLarger, "value if possible.", 0, st);
      if (st.error()) return;
    }
    xerrm = "E-Must increase " + name1.str() + " and/or " + name2.str();
  } else if (ma28a && IFLAG != 0) {
    KVTO1(run, "\\n  After call to MA28A, IFLAG = %i.", " ", IFLAG, st);
    return tr.fail("E--Problem detected in MA28A");
  } else if ((ma48a || ma48b) && info1 != 0) {
    KVTO1(run, "\\n  After call to %t, INFO(1) = %i.", WHICHR, info1, st);
    return tr.fail("E--Problem detected in MA48A/MA48B");
  } else if (ma48c && info1 == -8) {
    KVTO2(run, "\\n \\%\\%WARNING. Iterative refinement in MA48C %s",
          "\\n   The LHS matrix may be very ill-conditioned.", "has not converged.", " ", 0, 0, st);
    if (st.error()) return;
    // A warning, not a failure: the status gets a W- text and the warning is counted. This case
    // must come before the general MA48C one, which would turn -8 into an error.
    st.set("W-Iterative refinement in MA48C did not converge");
    KVWRN(run, "in", 1);
    return;
  } else if (ma48c && info1 != 0) {
    KVTO1(run, "\\n  After call to MA48C, INFO(1) = %i.", " ", info1, st);
    if (st.error()) return;
    return tr.fail("E--Problem detected in MA48C");
  } else {
    // Reached with a flag of 0, and st is left as it was.
    return;  // no flag
  }

  // The space cases: advice, then the composed status.
  if (is(CALLER, "qg")) {
    KVTO2(run, "\\n  You should edit this QORDA-generated program to %s",
          "\\n   rerun QORDA and choose Code option CDM to set %s", "make this change or",
          "the desired values.", 0, 0, st);
    if (st.error()) return;
    KVTO1(run, "  In either case you must then recompile and relink\\n%s",
          "   the program before running it again.", 0, st);
    if (st.error()) return;
  }
  if (trimmed(Text(xerrm)).empty()) return tr.internal("E-Unexpected XERRM");
  // Set last, because the message calls above are followed by tests of the same status and an
  // earlier failure would cut the advice short.
  tr.fail(Text(xerrm));
}

}  // namespace kv
