#include "includes/formula_frame.hpp"

#include <string>
#include <string_view>

#include "frame/arithmetic_checks.hpp"
#include "frame/trace.hpp"
#include "includes/formula_reports.hpp"
#include "includes/formula_threads.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/model_tables.hpp"

namespace kv {

namespace {

// The words of an arithmetic check around a formula: where, then the
// coefficient in quotes. Made in place (a check that finds nothing writes
// them nowhere), on the heap only for a very long name.
class Context {
 public:
  Context(std::string_view where, Text coefficient) {
    const std::string_view c = trimmed(coefficient);
    const size_t n = where.size() + c.size() + 2;
    char* p = small_;
    if (n > sizeof small_) {
      big_.resize(n);
      p = big_.data();
    }
    where.copy(p, where.size());
    p[where.size()] = '"';
    c.copy(p + where.size() + 1, c.size());
    p[n - 1] = '"';
    text_ = Text(p, static_cast<int>(n));
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  Text text() const { return text_; }

 private:
  char small_[96];
  std::string big_;
  Text text_;
};

FormulaWatch* watch = nullptr;

}  // namespace

void watch_formulas(FormulaWatch* w) { watch = w; }

void formula_threads_ahead(Run& run) {
  if (formula::thread_count() < 2) return;
  const int n = run.get<RVINC1>().NUMCS;
  for (int cs = 1; cs <= n; ++cs) {
    float* r = nullptr;
    int32_t* i = nullptr;
    int64_t k = 0;
    // A formula over every element of such an array, one step each, is
    // shared.
    if (SSAREA(run, cs, r, i, k) && static_cast<double>(k) >= formula::kSharedWork / 2)
      return formula::start_threads();
  }
}

bool formula_starts(Run& run, const FormulaCall& f, Status& st) {
  FMFRAME& m = run.mod<FMFRAME>();
  ++m.started;
  m.running = false;
  Trace tr(run, f.routine, st);
  // The check's words are made only when it has a problem to report.
  if (!fp_nothing_to_report())
    KVAPRW(run, Context(" before calculating formula for coefficient ", f.coefficient).text(), " ",
           st);
  if (st.error()) return false;
  if (f.doig == 'n') return false;
  if (watch != nullptr) watch->begin(run, f);
  m.running = true;
  return true;
}

void formula_ends(Run& run, const FormulaCall& f, const ZeroDivide* zd, const FormulaOutcome& out,
                  Status& st) {
  run.mod<FMFRAME>().running = false;
  if (watch != nullptr) watch->end(run, f);
  Trace tr(run, f.routine, st);
  if (zd != nullptr && out.ier == 0 && run.get<RVINC1>().ECHO1) {
    QBEDZ(run, out.nzz, zd->zz, out.nnz, zd->nz, "fm", st);
    if (st.error()) return;
  }
  if (out.ier != 0) {
    QGIER(run, "fm", out.ier, st);
    return;
  }
  // The check's words are made only when it has a problem to report.
  if (!fp_nothing_to_report())
    KVAPRW(run, Context(" while calculating formula for coefficient ", f.coefficient).text(), " ",
           st);
}

long double divide(long double num, long double den, const ZeroDivide& zd, FormulaOutcome& out) {
  if (den != 0.0L) return num / den;
  if (num == 0.0L) {
    if (zd.zz_default) {
      ++out.nzz;
      return zd.zz;
    }
    if (out.ier == 0) out.ier = 3;
    return 0.0L;
  }
  if (zd.nz_default) {
    ++out.nnz;
    return zd.nz;
  }
  if (out.ier == 0) out.ier = 4;
  return 0.0L;
}

}  // namespace kv
