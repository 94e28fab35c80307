// Consistency checks: two integers equal, one not above another, two texts
// equal.
#include "frame/consistency_checks.hpp"

#include <string>

#include "frame/messages.hpp"
#include "frame/warning_counter.hpp"

namespace kv {

void DCDEV(Text code, Status& st) {
  const int L = code.len;
  if (L == 0) return;
  if (L == 1) {
    st.set(code);
  } else if (L <= 3) {
    st.set(std::string(1, code.at(1)) + "- TYPE:" + code.sub(2, L).str());
  } else {
    st.set(std::string(1, code.at(1)) + "--TYPE:" + code.sub(2, 3).str() +
           "  POSITION:" + code.sub(4, L).str());
  }
}

// The three checks leave their error in the status for the caller's trace
// and write their own trace line before the message, as the original does:
// they call PERET directly and have no guard.

namespace {

// A check code that does not begin with "E": the call itself is faulty.
// Returns false when the message failed (the caller then traces).
bool faulty_code_warning(Run& run, Text routine, Text code, Status& st) {
  KVTO2(run, " \\%\\%WARNING in subroutine '%t'", "\\n  ERRVAL is \\b'%t'.", routine, code, 0, 0,
        st);
  return !st.error();
}

bool code_ok(Text code) { return code.len >= 1 && code.at(1) == 'E'; }

}  // namespace

void TSTEQI(Run& run, int first, int second, Text code, Status& st) {
  if (!code_ok(code)) {
    if (!faulty_code_warning(run, "TSTEQI", code, st)) {
      PERET(run, "TSTEQI");
      return;
    }
    st.set_first('E');
    KVWRN(run, "in", 1);
    return;
  }
  if (first == second) return;
  PERET(run, "TSTEQI");
  KVTO2(run, " Two unequal integers should have been equal.", "\\n  Their values are %i and %i.\\n",
        " ", " ", first, second, st);
  if (st.error()) {
    PERET(run, "TSTEQI");
    return;
  }
  DCDEV(code, st);
}

void TSTLEI(Run& run, int first, int second, Text code, Status& st) {
  if (!code_ok(code)) {
    faulty_code_warning(run, "TSTLEI", code, st);
    KVWRN(run, "in", 1);
    st.set_first('E');
    return;
  }
  if (first <= second) return;
  PERET(run, "TSTLEI");
  KVTO2(run, "\\n One integer with value %i", "\\b  should not have been greater than %i.\\n", " ",
        " ", first, second, st);
  if (st.error()) {
    PERET(run, "TSTLEI");
    return;
  }
  DCDEV(code, st);
}

void TSTEQC(Run& run, Text first, Text second, Text code, Status& st) {
  if (first.len != second.len) {
    KVTO2(run, " \\%\\%WARNING in subroutine '%t'", "\\n  Unequal lengths %i and %i.", "TSTEQC",
          " ", first.len, second.len, st);
    if (st.error()) {
      PERET(run, "TSTEQC");
      return;
    }
    KVWRN(run, "in", 1);
    if (!st.error()) st.set("W-Warning in TSTEQC");
  }
  if (!code_ok(code)) {
    if (!faulty_code_warning(run, "TSTEQC", code, st)) {
      PERET(run, "TSTEQC");
      return;
    }
    KVWRN(run, "in", 1);
    st.set_first('E');
    return;
  }
  if (eq_fixed(first, second)) return;
  PERET(run, "TSTEQC");
  KVTO2(run, " Unequal character variables should have been equal.",
        "\\n  Their values are \\b'%t' and \\b'%t'.\\n", first, second, 0, 0, st);
  if (st.error()) {
    PERET(run, "TSTEQC");
    return;
  }
  DCDEV(code, st);
}

}  // namespace kv
