// Range checks of coefficient values.
#include "includes/range_checks.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "includes/component_text.hpp"
#include "includes/run_flags.hpp"
#include "includes/statement_input.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"

namespace kv {

namespace {

// The range-check record after its four blanks.
struct CheckRecord {
  char when = ' ';
  FixedStr<2> op;
  FixedStr<20> bound;
  int csno = 0;
  int narg = 0;
  int sets[7] = {1, 1, 1, 1, 1, 1, 1};
  FixedStr<12> name;
  int noinit = 0;
};

// True when v breaks the test. isless and isgreater are false for a NaN, so a NaN passes GE and LE
// but, through the negation, fails GT and LT. A value equal to the bound also passes GE and LE and
// fails the strict two.
bool fails(const FixedStr<2>& op, float v, float b) {
  // Quiet comparisons: a value that is not a number raises no flag.
  if (op == "GE") return std::isless(v, b);
  if (op == "GT") return !std::isgreater(v, b);
  if (op == "LE") return std::isgreater(v, b);
  // Every other operator lands here, so QGCUV refuses unknown ones before its loop.
  return !std::isless(v, b);  // "LT"
}

}  // namespace

void QGPCUV(Run& run, Text caller, int unit, int64_t nvalues, const float* values,
            const RangeSettings& rs, int& warn, int& acceptable, Status& st) {
  Trace tr(run, "QGPCUV", st);
  const bool qg = eq_fixed(caller, "qg");
  if (qg) {
    FixedStr<2> kind;
    if (!tag_record(run, unit, kind, ReadReport::Standard, tr, st)) return;
    if (!(kind == "cv")) return tr.internal("E-Unexpected ACTP");
  } else if (!eq_fixed(caller, "rv")) {
    return tr.internal("E-Unexpected CALLER");
  }
  // The record is read before the check is known to be due, so that a skipped check still moves
  // the unit on past it.
  std::vector<unsigned char> buf;
  if (!statement_record(run, unit, buf, ReadReport::Standard, tr, st)) return;
  PayloadIn in(buf);
  CheckRecord r;
  in.take(4);
  FixedStr<1> when;
  in.text(when, 1);
  r.when = when[1];
  in.text(r.op, 2);
  in.text(r.bound, 20);
  r.csno = in.int4();
  r.narg = in.int4();
  // sets has seven entries, so narg is bounded before the loop below fills them.
  if (in.ok() && (r.narg < 0 || r.narg > 7)) return tr.internal("E-Unexpected number of arguments");
  for (int j = 0; j < r.narg; ++j) r.sets[j] = in.int4();
  in.text(r.name, 12);
  r.noinit = in.int4();
  if (!in.ok()) return record_too_short(run, unit, ReadReport::Standard, tr, st);

  const auto& c = run.get<RVINC1>();
  const auto& t = run.get<RVINC5>();
  if (r.csno < 1 || r.csno > c.NUMCS) return tr.internal("E - csno out of range");
  const char post = c.CSPOSTSIM(r.csno);
  bool due = true;
  if (r.when == 's') {
    // Initial values of an 'n' coefficient are tested only in the first solution of the first
    // subinterval on pass 1, those of a 'y' coefficient only while postsim3 is set.
    if (post == 'n') {
      due = rs.pass == 1 && rs.subinterval == 1 && rs.solution == 1;
    } else if (post == 'y') {
      due = rs.postsim3;
    } else {
      return tr.internal("E-Unexpected CSPOSTSIM value:" + std::string(1, post));
    }
    if (r.noinit != 0 || rs.rtesti == 'n') due = false;
  } else if (r.when == 'u') {
    if (rs.rtestu == 'n') due = false;
  } else {
    return tr.internal("E-Unexpected WHEN");
  }
  // A check that is not due leaves the values acceptable and warn as it was.
  if (!due) {
    acceptable = 1;
    return;
  }

  // Unused dimensions keep extent 1, so one product serves every rank: sets of 3 and 4 elements
  // give 12, no arguments give 1, an empty set gives 0.
  int ext[7] = {1, 1, 1, 1, 1, 1, 1};
  int64_t count = 1;
  for (int j = 0; j < r.narg; ++j) {
    if (r.sets[j] < 1 || r.sets[j] > t.NUMST || t.SSZ(r.sets[j]) < 0) {
      return tr.internal("E-Unexpected set number in range check");
    }
    ext[j] = t.SSZ(r.sets[j]);
    count *= ext[j];
  }
  if (r.when == 's') {
    KVTO1(run, " (Checking that values of '%t' are in the required range.)", r.name, 0, st);
    if (st.error()) return;
  }
  // The values are located by the number found for the name; the record's own csno only helps
  // decide whether the check is due.
  std::vector<Text> names;
  for (int k = 1; k <= c.NUMCS; ++k) names.push_back(c.CSNAM(k));
  int found = 0, csno = 0;
  GICFD(run, r.name, c.NUMCS, names.data(), 1, c.NUMCS, found, csno, st);
  if (st.error()) return;
  if (found == 0) return tr.internal("E-Unknown coefficient " + r.name.str());

  // Where the values are, and how many the caller can give.
  const float* v = nullptr;
  int64_t have = 0;
  if (qg) {
    v = values;
    have = nvalues;
  } else {
    // An 'n' coefficient is looked up in RCMEM, the others in RCMEMPS, both from the 1-based
    // CSPOS. With a position outside the array v stays null and nothing is tested.
    const bool own = c.CSPOSTSIM(csno) == 'n';
    const int pos = c.CSPOS(csno);
    const RArray& mem = own ? run.get<RVINC4>().RCMEM : run.get<PSIMMOD2>().RCMEMPS;
    if (pos >= 1 && pos <= mem.size()) {
      v = mem.data() + (pos - 1);
      // Counts from pos to the end of the whole array: size 100 and pos 98 leave 3 values.
      have = mem.size() - (pos - 1);
    }
  }
  if (v != nullptr) {
    if (count > have) return tr.internal("E-Coefficient values fewer than its extents");
    QGCUV(run, r.op, r.bound, r.name, csno, r.when, ext, v, rs, warn, acceptable, st);
    if (st.error()) return;
  }
  // Without automatic accuracy a warn of 0 stands only where the settings make a failure count:
  // rtesti 'y' for initial values, rtestu 'u' or 'b' for updated ones. Otherwise it is put back to
  // 1.
  if (rs.autacc || warn != 0) return;
  if ((r.when == 's' && rs.rtesti != 'y') ||
      (r.when == 'u' && rs.rtestu != 'u' && rs.rtestu != 'b')) {
    warn = 1;
  }
}

void QGCUV(Run& run, Text op, Text bound, Text name, int csno, char when, const int ext[7],
           const float* values, const RangeSettings& rs, int& warn, int& acceptable, Status& st) {
  Trace tr(run, "QGCUV ", st);
  int ok = 0;
  float b = 0.0f;
  KVCHTR(run, bound, ok, b, st);
  if (st.error()) return;
  if (ok == 0) return tr.internal("E-Not a real");
  const FixedStr<2> o(op);
  if (!(o == "GE" || o == "GT" || o == "LE" || o == "LT")) {
    return tr.internal("E-Unexpected OP:" + o.str());
  }
  auto& w = run.mod<QGRGWN>();
  const bool debug = run.get<QGDEBG>().DEBG[76] != 0;
  // The counters live in the run, not in this call, so the limits on shown warnings span all the
  // coefficients tested.
  int* counter = when == 's' ? &w.NRGWNI : when == 'u' ? &w.NRGWNU : &w.NRGWNE;
  const int limit = when == 's' ? w.MXRGWI : when == 'u' ? w.MXRGWU : w.MXRGWE;
  const char* kind = when == 's' ? "initial" : when == 'u' ? "updated" : "extrapolated";
  const char* warning = when == 's'   ? "W-Initial value out of range"
                        : when == 'u' ? "W-Updated value out of range"
                                      : "W-Extrapolated value out of range";
  bool all_passed = true;
  int idx[7] = {1, 1, 1, 1, 1, 1, 1};
  int64_t total = 1;
  for (int d = 0; d < 7; ++d) total *= ext[d];
  // With an empty set total is 0, the loop does not run and the values count as passed.
  for (int64_t k = 0; k < total; ++k) {
    // A look at the stop signal now and then: the values are many.
    if ((k & 0xFFFF) == 0 && stop_in_loop(run, "range check", st)) return;
    // idx holds the indices of value k, first index fastest.
    const float v = values[k];
    if (fails(o, v, b)) {
      const bool first_failure = all_passed;
      bool show = debug;
      // Each failing initial value is counted, but of updated or extrapolated values only the
      // first in a call, unless debugging.
      if (when == 's' || first_failure || debug) {
        ++*counter;
        if (!rs.autacc) {
          st.set(warning);
          // Past the limit failures are still counted and still set the warning status, but are no
          // longer shown.
          if (*counter <= limit) show = true;
        }
      }
      // Automatic accuracy sets no warning status and heeds no limit on what is shown.
      if (rs.autacc && (when == 's' || first_failure)) show = true;
      if (show) {
        const std::string head =
            std::string("\\n \\%\\% Test that ") + kind + " values of %t %t %t fails since";
        KVTOG(run, 't', 0, head, "\\x", "\\x", name, o, bound, 0, 0, 0.0f, 0.0f, st);
        if (st.error()) return;
        FixedStr<128> text;
        int len = 0;
        QGCVAC(run, "cs", csno, 0, 0, idx, ",", 1, text, len, st);
        if (st.error()) return;
        KVTOG(run, 't', 0, "   %t=%r", "\\x", "\\x", text.text().sub(1, len), " ", " ", 0, 0, v,
              0.0f, st);
        if (st.error()) return;
      }
      all_passed = false;
    }
    // Steps idx like an odometer: with extents 2 and 3 it goes (1,1), (2,1), (1,2). It must follow
    // the report above, which names the element from idx.
    for (int d = 0; d < 7; ++d) {
      if (++idx[d] <= ext[d]) break;
      idx[d] = 1;
    }
  }
  if (all_passed) {
    acceptable = 1;
  } else {
    // A failure that is only a warning leaves both warn and acceptable as the caller passed them.
    const bool warn_only = (when == 's' && rs.rtesti == 'w') ||
                           (when == 'u' && (rs.rtestu == 'w' || rs.rtestu == 'e')) ||
                           (when == 'e' && (rs.rtestu == 'w' || rs.rtestu == 'u'));
    if (!warn_only) {
      warn = 0;
      if (rs.autacc) acceptable = 0;
    }
    // Comes after the refusal above because it overrides it: at the minimum length with minsfl 'c'
    // the failing values are accepted and the run goes on. Initial values are left out.
    if (rs.autacc && when != 's' && std::islessequal(rs.sublen, rs.minsub) && rs.minsfl == 'c') {
      acceptable = 1;
      KVTO(run, "(But continuing since subinterval length is minimum.)", st);
      if (st.error()) return;
    }
  }
  if (acceptable == 0) {
    if (when == 'u') KVTO(run, " Redoing this subinterval.\\n", st);
    if (when == 'e') KVTO(run, " (Will redo this subinterval.)", st);
  }
}

}  // namespace kv
