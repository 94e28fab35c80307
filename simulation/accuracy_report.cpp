// The accuracy report of a simulation.
#include "simulation/accuracy_report.hpp"

#include <string>

#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Ten times the mean number of accurate figures, rounded to the nearest
// whole number with halves away from zero, in integers: -1 when nothing
// is counted.
int64_t score(const int32_t* counts, int machf) {
  int64_t n = 0, s = 0;
  for (int i = 0; i <= machf; ++i) {
    n += counts[i];
    s += int64_t(i) * counts[i];
  }
  // Returning here also keeps the division below from dividing by zero.
  if (n <= 0) return -1;
  // Adding n before dividing by 2 * n rounds without floating point. Three values with 4 figures
  // and one with 5 give n = 4, s = 17, num = 340, and 344 / 8 = 43 for a mean of 4.25.
  const int64_t num = 20 * s;  // 2 * 10 * S, over 2 * N
  return num >= 0 ? (num + n) / (2 * n) : -((-num + n) / (2 * n));
}

// The face number of a score; -1 when it is above 60.
int face_of(int64_t k) {
  // Each entry is the highest score of its face, so 43 gives face 5 and 60 gives face 10. A score
  // of -1 would come out as face 0, so callers must leave it out first.
  static const int kTop[] = {8, 16, 24, 32, 39, 45, 50, 54, 57, 59, 60};
  for (int f = 0; f <= 10; ++f)
    if (k <= kTop[f]) return f;
  return -1;
}

}  // namespace

// Turns the counts into scores, the scores into faces, reports them, then decides whether the run
// stops, goes on with toolow set, or is left alone. A face stays -1 when it was not worked out.
void QGFACE(Run& run, Text when, char which, int nmstsl, bool autoacc, int subint, int nsubint,
            const AccuracyCounts& counts, bool& toolow, int& vface, int& dface, Status& st) {
  Trace tr(run, "QGFACE", st);
  vface = dface = -1;
  if (nmstsl != 3) return;
  const auto& debg = run.get<QGDEBG>().DEBG;
  const std::string_view w = trimmed(when);
  // This call ends in an error whatever the counts hold, so it comes before the checks of the
  // other arguments.
  if (w == "veryend") {
    const bool each = debg[171] != 0;
    KVTO2(run, "\\n \\%\\% Stopping with a fatal error since accuracy",
          "\\n  was too low at the end of %t subinterval.", each ? "one" : "the final", " ", 0, 0,
          st);
    if (st.error()) return;
    KVTO2(run, " Check the \"face\" numbers and the accuracy summaries",
          "\\n  at the end of %t subinterval.", each ? "each" : "the final", " ", 0, 0, st);
    if (st.error()) return;
    return tr.fail("E-Accuracy too low");
  }
  if (which != 'b' && which != 'v')
    return tr.internal("E-Unexpected CASE:" + std::string(1, which));
  if (w != "endint" && w != "end") return tr.internal("E-Unexpected WhenCalled:" + std::string(w));
  // With automatic accuracy an "endint" call is not taken as the last, even when subint equals
  // nsubint; only "end" is.
  const bool last = w == "end" || (!autoacc && subint == nsubint);
  int machf = 0;
  KVBNF1(run, "machf", machf, st);
  if (st.error()) return;
  // Both limits must hold before scoring, since score reads the counts from 0 up to and including
  // machf.
  if (counts.cap > 20) return tr.internal("E-LMMFIG too small");
  if (machf > counts.cap) return tr.internal("E-MMFIG to small");

  const int64_t kv_ = score(counts.vars, machf);
  const int64_t kd = which == 'b' ? score(counts.data, machf) : -1;
  for (int64_t k : {kv_, kd}) {
    // -1 means nothing was counted, which is no error and leaves that face unset.
    if (k < 0) continue;
    if (face_of(k) < 0) return tr.internal("E-ScoreDeterminingFaceNo too large");
  }
  if (kv_ >= 0) vface = face_of(kv_);
  if (kd >= 0) dface = face_of(kd);
  if (vface >= 0 && dface >= 0) {
    KVTO2(run, "\\n Variable accuracy \"face\" number is %i (out of 10).",
          "\\n Data accuracy \"face\" number is %i (out of 10).\\n", " ", " ", vface, dface, st);
  } else if (vface >= 0) {
    KVTO1(run, "\\n Variable accuracy \"face\" number is %i (out of 10).\\n", " ", vface, st);
  } else if (dface >= 0) {
    KVTO1(run, "\\n Data accuracy \"face\" number is %i (out of 10).\\n", " ", dface, st);
  }
  if (st.error()) return;

  // A data face alone never counts as too low.
  const bool low = vface >= 0 && (vface < 4 || (dface >= 0 && dface < 4));
  // With automatic accuracy the faces of an "endint" call are shown but not judged.
  const bool judged = last || (w == "endint" && !autoacc);
  if (debg[191] != 0 || !low || !judged) return;
  // A nonzero debug option 171 lets a run with a low face carry on past an earlier subinterval.
  if (!last && debg[171] == 0) {
    KVTO2(run, "\\n \\%\\% Stopping because accuracy is too low.",
          "\\n  Check the latest \"face\" number(s) and the\\n%t.\\n",
          "  accuracy summaries just above", " ", 0, 0, st);
    if (st.error()) return;
    return tr.fail("E-Accuracy too low");
  }
  KVTO2(run, "\\n \\%\\%WARNING. Accuracy is too low - see the",
        "\\n    latest \"face\" number(s) and the\\n%t.", "  accuracy summaries just above", " ", 0,
        0, st);
  if (st.error()) return;
  KVTO2(run, "Since this is the last subinterval, will continue to the end",
        "\\n  to complete all files, but will then end with %t.\\n", "a fatal error", " ", 0, 0,
        st);
  if (st.error()) return;
  // Only ever set here, not cleared, so a low result survives later calls with good faces.
  toolow = true;
}

void VORENS(Run& run, int nwarnings, Status& st) {
  Trace tr(run, "VORENS", st);
  if (nwarnings <= 0) return;
  // The messages have a status of their own: failing to show them leaves
  // the run's status as it is.
  Status ms;
  KVTOG(run, 't', 0, "\\n \\%\\%Warning. There have been %i warnings about\\n  %s",
        "\\n  The more of these there have been, the more\\n   %s",
        "\\n   indeed that one or more of the matrices is not %s.",
        "equations not being satisfied very accurately.",
        "likely it is that the solution is not valid,", "really invertible", nwarnings, 0, 0.0f,
        0.0f, ms);
  KVTO(run, "  [See section 12.6.1 of KVD-3 for details.]", ms);
  // Up to and including 100 warnings the run's status is untouched; the 101st makes it fail.
  if (nwarnings <= 100) return;
  KVTO2(run, "\\n \\%\\% Because of the large number of these warnings,\\n%s",
        "\\n  However ALL output files have been generated, so\\n%s",
        "   this program is ending with a fatal error.",
        "   otherwise it is as if no error occurred.", 0, 0, ms);
  KVTO2(run, " \\%\\% We suggest you check your results VERY CAREFULLY",
        "\\n   since it is possible (even likely) they are not %s.", "meaningful", " ", 0, 0, ms);
  // This goes through the trace built on st, not ms, so the failure reaches the caller.
  tr.fail("E-Too many equations not well satisfied");
}

}  // namespace kv
