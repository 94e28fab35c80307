// Formula fault texts and zero-divide counts.
#include "includes/formula_reports.hpp"

#include <string>

#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"

namespace kv {

namespace {

// The description word of an action type; false for a type not known.
bool action_word(Text igtype, std::string_view& word) {
  const std::string_view t = trimmed(igtype);
  struct Kind {
    std::string_view type, word;
  };
  // The blank type is a known one with an empty word, so QGIER accepts it and leaves out the
  // sentence naming the action; a type missing here makes QGIER end with an internal error
  // instead.
  static constexpr Kind kinds[] = {{"fm", "a formula"},
                                   {"eq", "a submatrix"},
                                   {"bs", "a backsolve"},
                                   {"ud", "an update"},
                                   {"", ""}};
  for (const Kind& k : kinds) {
    if (t == k.type) {
      word = k.word;
      return true;
    }
  }
  return false;
}

// One fault code: its message (with its text item, when the format has a
// "%s") and its status text.
struct Fault {
  int code, code2;  // code2: a second code of the same texts (21 to 23), or -1
  const char* message;
  const char* item;
  const char* status;
};

// The doubled backslashes keep \n and \% as two characters each, left for the message routine to
// interpret. A row answers to either of its codes, so 23 gives the same texts as 13.
constexpr Fault kFaults[] = {
    {1, -1, "\\n \\%\\% Error writing to disk.  Is the disk full?\\n", nullptr, "E=Write error"},
    {2, -1, "\\n \\%\\% Division by zero (when this is not allowed).", nullptr,
     "E-Division by zero"},
    {3, -1, "\\n \\%\\% Division of zero by zero when this is not allowed.", nullptr,
     "E-Unexpected division of zero by zero"},
    {4, -1, "\\n \\%\\% Division of a nonzero by zero when this is not allowed.", nullptr,
     "E-Unexpected division of nonzero by zero"},
    {11, 21, "\\n \\%\\% Zero raised to the power zero.", nullptr, "E-Zero raised to power zero"},
    {12, 22, "\\n \\%\\% Zero raised to a negative power.", nullptr,
     "E-Zero raised to negative power"},
    {13, 23, "\\n \\%\\% Negative number raised to the power zero.", nullptr,
     "E-Negative number raised to power zero"},
    {14, -1, "\\n \\%\\% Negative number raised to %s.", "non-integer power",
     "E-Negative raised to non-integer power"},
    {24, -1, "\\n \\%\\% Integer raised to negative power %s.", "in an integer expression",
     "E-integer raised to negative power in int expression"},
    {31, -1, "\\n \\%\\% Attempt to take square root %s.", "of a negative number",
     "E-square root of a negative number"},
    {32, -1, "\\n \\%\\% Attempt to take log %s.", "of zero or of a negative number",
     "E-log of zero or of a negative number"},
};

}  // namespace

void QGIER(Run& run, Text igtype, int ier, Status& st) {
  Trace tr(run, "QGIER ", st);
  // The fault's status is built apart from st, because st has to stay free to show whether the
  // messages themselves could be written.
  Status work;
  std::string_view word;
  // The type is tested before the code, so a call with both unknown reports the type.
  if (!action_word(igtype, word)) return tr.internal("E-Unexpected IGTYPE");
  const Fault* f = nullptr;
  for (const Fault& k : kFaults) {
    if (k.code == ier || k.code2 == ier) f = &k;
  }
  if (f == nullptr) return tr.internal("E-Unexpected IER");
  // Code 14 has an item and goes out as "Negative number raised to non-integer power."; code 3 has
  // none and its text is written as it stands.
  if (f->item != nullptr) {
    KVTO1(run, f->message, f->item, 0, st);
  } else {
    KVTO(run, f->message, st);
  }
  if (st.error()) {
    // After the disk message the failure goes back without this routine's
    // trace line.
    if (ier == 1) tr.traced();
    return;
  }
  work.set(f->status);
  // For "fm" this adds that the fault occurred while doing a formula. A disk error gets no such
  // line, nor does a blank action type.
  if (!word.empty() && ier != 1) {
    KVTO1(run, "   (This occurred while doing %s.)\\n", word, 0, st);
    // A failed write leaves its own error in st, and the fault's status text is dropped.
    if (st.error()) return;
  }
  // The fault status is the routine's result, not a failure of its own.
  st = work;
  tr.traced();
}

void QBEDZ(Run& run, int nzz, float dzz, int nnz, float dnz, Text igtype, Status& st) {
  Trace tr(run, "QBEDZ ", st);
  // Trailing blanks are trimmed first, so a padded "fm" still selects the formula wording.
  const bool formula = trimmed(igtype) == "fm";
  if (nzz >= 1) {
    if (formula) {
      KVTOG(run, 't', 0, " (Number of ZERO DIVIDED BY ZERO operations was %i.)",
            "\\n   ( Default value used was %r. )", "\\x", " ", " ", " ", nzz, 0, dzz, 0.0f, st);
    } else {
      KVTOG(run, 't', 0, "\\%\\%WARNING.", " Number of ZERO DIVIDED BY ZERO operations was %i.\\n",
            "   ( Default value used was %r. )", " ", " ", " ", nzz, 0, dzz, 0.0f, st);
    }
    if (st.error()) return;
  }
  // A count below 1 prints nothing, so a formula whose divisions all had nonzero divisors leaves
  // no output here.
  if (nnz < 1) return;
  if (formula) {
    KVTOG(run, 't', 0, "  < Number of NONZERO DIVIDED BY ZERO operations was %i. >",
          "   < Default value used was %r. >", "\\x", " ", " ", " ", nnz, 0, dnz, 0.0f, st);
  } else {
    // Outside formulas the replacement value is shown as the fixed text 0.00001, and dnz is not
    // used.
    KVTOG(run, 't', 0, "\\%\\%WARNING.",
          " Number of NONZERO DIVIDED BY ZERO operations was %i. \\n",
          "   < Zero value replaced by %t >", "0.00001", " ", " ", nnz, 0, 0.0f, 0.0f, st);
  }
}

void formula_end(Run& run, Text routine, int ier, int nzz, int nnz, Status& st) {
  Trace tr(run, routine, st);  // the formula routine's own trace line
  // A fault takes precedence over the counts: QGIER leaves an error in st, and the defaults taken
  // before the fault are not reported.
  if (ier != 0) {
    QGIER(run, "fm", ier, st);
    return;
  }
  if (!run.get<RVINC1>().ECHO1) return;
  // Element 0 is the default for zero by zero and element 1 the one for nonzero by zero; each must
  // stay paired with its own count.
  const float* def = run.get<QGPROGM>().ZERODIVDEF;
  QBEDZ(run, nzz, def[0], nnz, def[1], "fm", st);
}

}  // namespace kv
