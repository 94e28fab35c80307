// The solution-method statements: method, steps, extrapolation,
// subintervals, automatic accuracy, Newton's method and the range tests.
// Every setting but the range test of initial values is read only for a
// model that can simulate.
#include <cmath>
#include <string>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_words.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modelfiles/run_files.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "startup/install_params.hpp"
#include "startup/run_control.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

std::string lower(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = lower_ascii(c);
  return s;
}

// The text value of the single statement beginning with key (lower case),
// found or not.
bool text_value(Run& run, Text key, int word, std::string& value, Status& st) {
  int found = 0, iv = 0;
  float rv = 0.0f;
  std::string w;
  CMPSC(run, key, 'c', word, found, w, iv, rv, run.mod<KVCM>(), st);
  value = lower(trimmed(Text(w)));
  return found != 0;
}

void say_real(Run& run, Text fmt, float value, Status& st) {
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", " ", " ", " ", 0, 0, value, 0.0f, st);
}

// Steps 9 and 18: the method and the steps asked at the terminal.
void ask_steps(Run& run, QGSOLM& s, const std::string& method, Trace& tr, Status& st) {
  bool recovery = false;
  KVREC(run, recovery, st);
  if (st.error()) return;
  for (;;) {
    KVTO2(run, "\\n Do you want to do\\n%s",
          "    two or more followed by an extrapolation [E] ?\\n%s",
          "    a single multi-step solution [s], or", "  (Extrapolation [E] is the default.)", 0, 0,
          st);
    if (st.error()) return;
    FixedStr<1> a;
    ANSCK(run, a, " se", st);
    if (st.error()) return;
    std::string problem;
    if (lower_ascii(a[1]) == 's') {
      KVTO(run, "\\n How many steps ?", st);
      if (st.error()) return;
      KVINIM(run, s.MSTSL[0], 1, st);
      if (st.error()) return;
      s.NMSTSL = 1;
      s.EXTRAP = false;
    } else {
      s.EXTRAP = true;
      KVTO1(run, "\\n  How many multi-step solutions (max is %i).", " ", 3, st);
      if (st.error()) return;
      KVBET(run, 2, 3, s.NMSTSL, st);
      if (st.error()) return;
      KVTO(run, "\\n Numbers of steps in EACH one? ", st);
      if (st.error()) return;
      KVINIA(run, 3, s.MSTSL.data(), 1, s.NMSTSL, 1, st);
      if (st.error()) return;
      const bool parity = method == "gragg" || method == "midpt";
      for (int k = 0; k < s.NMSTSL && problem.empty(); ++k)
        if (s.MSTSL[k] < 1) problem = " Each answer must be at least one.";
      for (int k = 1; k < s.NMSTSL && problem.empty(); ++k) {
        if (parity && (s.MSTSL[k] - s.MSTSL[0]) % 2 != 0)
          problem = " For this method, all must be even or all must be odd.";
        else if (s.MSTSL[k] <= s.MSTSL[k - 1])
          problem = "\\n Numbers of steps must be in increasing order.";
      }
    }
    if (problem.empty()) return;
    KVTO(run, Text(problem), st);
    if (st.error()) return;
    if (!recovery) return tr.fail("E-Unexpected input in non-recovery mode");
    KVTO(run, "  Please enter the information again.", st);
    if (st.error()) return;
  }
}

}  // namespace

void solution_method_statements(Run& run, bool cmf, Trace& tr, Status& st) {
  QGSOLM& s = run.mod<QGSOLM>();
  QGRUNF& f = run.mod<QGRUNF>();
  const ProgramWords& w = run.mod<QGPROGM>().WORDS;
  KVCM& cm = run.mod<KVCM>();
  RVINC1& r1 = run.mod<RVINC1>();
  const RunOptions& o = run.mod<QGPROGM>().OPTS;
  char letter = ' ';
  if (cmf) {
    int flag = s.SCALEEQ ? 1 : 0;
    CMPYN(run, "scale equations", flag, "The equations will be scaled before solving",
          "The equations will not be scaled before solving", cm, st);
    if (st.error()) return;
    s.SCALEEQ = flag != 0;
    if (w.aa) {
      KVTO(run, "[Doing automatic accuracy (command line)]", st);
      if (st.error()) return;
      s.AUTOACC = true;
    } else {
      flag = s.AUTOACC ? 1 : 0;
      CMPYN(run, "automatic accuracy", flag, "Automatic accuracy testing will be done",
            "Automatic accuracy testing will not be done", cm, st);
      if (st.error()) return;
      s.AUTOACC = flag != 0;
    }
    if (s.AUTOACC) {
      // Figures.
      int found = 0, iv = 0;
      float rv = 0.0f;
      std::string word;
      if (w.af_given) {
        KVTO1(run, "[Automatic accuracy figures set to %i (command line).]", " ", w.af, st);
        if (st.error()) return;
        found = 1;
        iv = w.af;
      } else {
        CMPSC(run, "accuracy figures =", 'i', 4, found, word, iv, rv, cm, st);
        if (st.error()) return;
      }
      if (found) {
        int machf = 0;
        KVBNF1(run, "machf", machf, st);
        if (st.error()) return;
        if (iv < 1 || iv > machf) {
          KVTO1(run, "\\n \\%\\% Accuracy figures must be between 1 and %i", " ", machf, st);
          if (st.error()) return;
          return tr.fail("E-Unexpected Accuracy figures");
        }
        s.ACCFIG = iv;
        KVTO1(run, "(Accuracy figures set at %i.)", " ", s.ACCFIG, st);
      } else {
        KVTO1(run, "(Using default accuracy figures value of %i.)", " ", s.ACCFIG, st);
      }
      if (st.error()) return;
      // Percent.
      found = 0;
      if (w.ap_given) {
        say_real(run, "[Automatic accuracy percent set to %r (command line).]", w.ap, st);
        if (st.error()) return;
        found = 1;
        rv = w.ap;
      } else {
        CMPSC(run, "accuracy percent =", 'r', 4, found, word, iv, rv, cm, st);
        if (st.error()) return;
      }
      if (found) {
        if (std::isless(rv, 0.0f) || std::isgreater(rv, 100.0f)) {
          KVTO1(run, "\\n \\%\\% Accuracy percent must be positive and %s", "not more than 100.", 0,
                st);
          if (st.error()) return;
          return tr.fail("E-Unexpected Accuracy percent");
        }
        s.ACCPCT = rv;
        say_real(run, "(Accuracy percent set at %r.)", s.ACCPCT, st);
      } else {
        if (std::isless(s.ACCPCT, 0.0f) || std::isgreater(s.ACCPCT, 100.0f))
          return tr.internal("E-Unexpected accuracy percent");
        say_real(run, "(Using default accuracy percent value of %r.)", s.ACCPCT, st);
      }
      if (st.error()) return;
      // Criterion.
      std::string crit;
      bool given = false;
      if (w.ac_given) {
        KVTO1(run, "[Automatic accuracy criterion set to %t (command line).]", w.ac, 0, st);
        if (st.error()) return;
        crit = lower(w.ac.trim());
        given = true;
      } else {
        given = text_value(run, "accuracy criterion =", 4, crit, st);
        if (st.error()) return;
      }
      if (!given) {
        KVTO(run, "(Using default accuracy criterion DATA.)", st);
      } else if (crit == "data") {
        s.ACCCRT = 'd';
        KVTO(run, "(Accuracy criterion is DATA.)", st);
      } else if (crit == "solution") {
        s.ACCCRT = 's';
        KVTO(run, "(Accuracy criterion is the SOLUTION.)", st);
      } else if (crit == "both") {
        s.ACCCRT = 'b';
        KVTO(run, "(Accuracy criterion is both DATA and the SOLUTION.)", st);
      } else {
        KVTO1(run, " \\%\\% Unexpected accuracy criterion - expect %s.",
              "'data', 'solution' or 'both'", 0, st);
        if (st.error()) return;
        return tr.fail("E-Unexpected accuracy criterion");
      }
      if (st.error()) return;
      // Minimum subinterval length.
      CMPSC(run, "minimum subinterval length =", 'r', 5, found, word, iv, rv, cm, st);
      if (st.error()) return;
      if (found) {
        if (std::isless(rv, 0.0f)) {
          KVTO(run, "\\n \\%\\% Minimum subinterval length must be positive.", st);
          if (st.error()) return;
          return tr.fail("E-Unexpected Min subinterval length");
        }
        s.MINSUB = rv;
        say_real(run, "(Minimum subinterval length set at %r.)", s.MINSUB, st);
      } else {
        if (std::isless(s.MINSUB, 0.0f)) {
          KVTO(run, "\\n \\%\\% Min subinterval length must be positive.", st);
          if (st.error()) return;
          return tr.internal("E-Unexpected Min subinterval length");
        }
        say_real(run, "(Using default minimum subinterval length of %r.)", s.MINSUB, st);
      }
      if (st.error()) return;
      // What happens when it fails.
      std::string fails;
      if (text_value(run, "minimum subinterval fails =", 5, fails, st)) {
        if (fails == "stop") {
          s.MINFAIL = 's';
          KVTO(run, "(Will STOP if minimum subinterval length fails.)", st);
        } else if (fails == "continue") {
          s.MINFAIL = 'c';
          KVTO(run, "(Will CONTINUE if minimum subinterval length fails.)", st);
        } else {
          if (st.error()) return;
          KVTO1(run, " \\%\\% Unexpected \"minimum subinterval fails =\" value - %s.",
                "expect 'stop' or 'continue'", 0, st);
          if (st.error()) return;
          return tr.fail("E-Unexpected min subint fails value");
        }
      } else if (!st.error()) {
        KVTO1(run, "(Will STOP %s if minimum subinterval length fails.)", "- the default -", 0, st);
      }
      if (st.error()) return;
    }
    if (!s.AUTOACC) s.RTESTU = 'w';
    std::string rtu;
    if (text_value(run, "range test updated values =", 6, rtu, st)) {
      struct Choice {
        const char* word;
        char code;
        const char* say;
      };
      static const Choice kChoices[] = {
          {"updated", 'u', "(Will only range test updated values.)"},
          {"extrapolated", 'e', "(Will only range test extrapolated updated values.)"},
          {"both", 'b', "(Will range test both updated and extrapolated values.)"},
          {"no", 'n', "(Will range test neither updated nor extrapolated values.)"},
          {"warn", 'w', "(Range test of updated or extrapolated values will produce warnings.)"},
      };
      const Choice* c = nullptr;
      for (const Choice& k : kChoices)
        if (rtu == k.word) c = &k;
      if (!c) {
        KVTO(run, " \\%\\% Unexpected \"range test updated values =\" value.", st);
        if (st.error()) return;
        KVTO(run, "  Expect 'updated', 'extrapolated', 'both', 'no' or 'warn'.", st);
        if (st.error()) return;
        return tr.fail("E-Unexpected range test upd values");
      }
      s.RTESTU = c->code;
      KVTO(run, c->say, st);
    } else if (!st.error()) {
      KVTO(run,
           s.AUTOACC ? "(Will range test both updated and extrapolated values.)"
                     : "(Range test of updated or extrapolated values will produce warnings.)",
           st);
    }
    if (st.error()) return;
    if (w.meth_given) {
      KVTO1(run, "[Method is \"%t\" (command line)]", w.meth, 0, st);
      if (st.error()) return;
      letter = lower_ascii(w.meth[1]);
    } else {
      int found = 0;
      letter = 'g';
      CMPSOC(run, "method =", 3, "jemgpn", found, letter, cm, st);
      if (st.error()) return;
      if (!found) letter = 'g';
    }
  } else {
    KVTO1(run, "\\n Which method?  Johansen [j], Euler [e], midpoint [m],\\n%s",
          "   or (the default) Gragg [G]", 0, st);
    if (st.error()) return;
    FixedStr<1> a;
    ANSCK(run, a, "jemg ", st);
    if (st.error()) return;
    letter = lower_ascii(a[1]);
  }

  // The method from its letter.
  f.NEWTON = false;
  switch (letter) {
    case 'g':
    case ' ':
      r1.METHOD = "gragg";
      break;
    case 'e':
      r1.METHOD = "euler";
      break;
    case 'm':
      r1.METHOD = "midpt";
      break;
    case 'p':
      r1.METHOD = "path";
      break;
    case 'n':
      r1.METHOD = "euler";
      f.NEWTON = true;
      s.NWCELL1 = false;
      s.NWCELL2 = true;
      break;
    default:  // Johansen: one 1-step Euler solution
      s.NMSTSL = 1;
      s.MSTSL[0] = 1;
      s.EXTRAP = false;
      r1.METHOD = "euler";
      if (cmf) {
        KVTO(run, "\\n (Using Johansen's method.)", st);
        if (st.error()) return;
      }
      if (s.AUTOACC) {
        KVTO1(run, " \\%\\% Automatic accuracy cannot be used %s", "with Johansen's method", 0, st);
        if (st.error()) return;
        return tr.fail("E-Johansen and auto accuracy inconsistent");
      }
      return;
  }
  const std::string method(trimmed(r1.METHOD));
  if (!cmf) return ask_steps(run, s, method, tr, st);

  if (method == "path") {
    s.NMSTSL = 1;
    s.MSTSL[0] = 1;
  } else {
    // Newton statements.
    std::string ns;
    if (text_value(run, "newton shock =", 4, ns, st)) {
      if (!f.NEWTON) {
        KVTO(run, "\\n \\%\\% For Command file statement \"newton shock =...\"", st);
        if (st.error()) return;
        KVTO(run, "     method must be newton.", st);
        if (st.error()) return;
        return tr.fail("E - wrong method for newton shock command");
      }
      if (ns[0] == 'y') {
        s.NWSHK = 'c';
      } else if (ns[0] == 'n') {
        s.NWSHK = 'u';
      } else {
        KVTO(run, "\\n \\%\\% Expect yes or no after \"newton shock =\" ", st);
        if (st.error()) return;
        return tr.fail("E-Newton shock not = yes/no");
      }
      KVTO(run,
           s.NWSHK == 'c' ? "   (Newton correction added to shocks for each euler step.)"
                          : "   (Usual shocks for each euler step.)",
           st);
    }
    if (st.error()) return;
    struct NewtonInt {
      const char* key;
      int* value;
      const char* wrong1;
      const char* wrong2;
      const char* wrongstatus;
      const char* negative;
      const char* negstatus;
      const char* set;
      const char* dflt;
    };
    const NewtonInt ints[] = {
        {"newton steps-per-euler =", &s.NWSTEPS, "\\n \\%\\% For Command file statement %s",
         "\"newton steps-per-euler =...\"", "E - wrong method for newton step-per-euler command",
         "\\n \\%\\% Newton steps-per-euler must > or = 0.", "E-Unexpected Newton steps-per-euler",
         "   (Newton steps-per-euler set at %i.)",
         "   (Using default Newton steps-per-euler of %i.)"},
        {"newton extra-steps-at-end =", &s.NWEXTRA,
         "\\n \\%\\% For CMF statement \"newton extra-steps-at-end =...\"", "",
         "E - wrong method for \"newton extra-steps-at-end\" command",
         "\\n \\%\\% Newton steps after final step must be > or = 0.",
         "E-Unexpected Newton extra-steps-at-end", "   (Newton extra-steps-at-end set at %i.)",
         "   (Using default Newton extra-steps-at-end of %i.)"},
    };
    for (const NewtonInt& n : ints) {
      int found = 0, iv = 0;
      float rv = 0.0f;
      std::string word;
      CMPSC(run, n.key, 'i', 4, found, word, iv, rv, cm, st);
      if (st.error()) return;
      if (found) {
        if (!f.NEWTON) {
          KVTO1(run, n.wrong1, n.wrong2, 0, st);
          if (st.error()) return;
          KVTO(run, "     method must be newton.", st);
          if (st.error()) return;
          return tr.fail(n.wrongstatus);
        }
        if (iv < 0) {
          KVTO(run, n.negative, st);
          if (st.error()) return;
          return tr.fail(n.negstatus);
        }
        *n.value = iv;
        KVTO1(run, n.set, " ", iv, st);
      } else if (f.NEWTON) {
        KVTO1(run, n.dflt, " ", *n.value, st);
      }
      if (st.error()) return;
    }
    if (f.NEWTON && (o.newtonCompanion1 != 0 || o.newtonCompanion2 != 0)) {
      KVTO1(run, "\\n \\%\\% NWT = yes ; or NWT option can not be used %s",
            "with \"method = newton\" statement.", 0, st);
      if (st.error()) return;
      return tr.fail("E-NWT not needed with method=newton");
    }

    // Steps.
    int stmt = 0;
    CMGNCK(run, "steps =", stmt, cm, st);
    if (st.error()) return;
    if (stmt == 0) {
      if (s.AUTOACC) {
        s.NMSTSL = 3;
        s.MSTSL = {2, 4, 6};
      } else {
        KVTOG(run, 't', 0, "\\n \\%\\% Number of steps has not been specified.",
              "\\n (Put a statement of the form", "\\n  \"steps = ... ;\"\\n%s",
              " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, st);
        if (st.error()) return;
        return tr.fail("E-Number of steps not specified");
      }
    } else {
      const int S = std::abs(cm.CMST(stmt));
      int count = 0;
      for (int n = 2;; ++n) {
        std::string word;
        int next = 0;
        CMGNWC(run, word, stmt, 1, next, n, cm, st);
        if (st.error()) return;
        const Text t(trimmed(Text(word)));
        if (eq_fixed(t, ";")) break;
        int ok = 0, v = 0;
        KVCTIP(run, t, ok, v, st);
        if (st.error()) return;
        if (!ok) {
          CMSEP(run, "sm", stmt, S, cm, st);
          if (st.error()) return;
          KVTO(run, " \\%\\% Integer number of steps expected but not found.", st);
          if (st.error()) return;
          return tr.fail("E-integer steps expected");
        }
        if (count == 3) {
          CMSEP(run, "sm", stmt, S, cm, st);
          if (st.error()) return;
          KVTO1(run, " \\%\\% At most %i separate solutions are allowed.", " ", 3, st);
          if (st.error()) return;
          return tr.fail("E-Too many solutions requested");
        }
        s.MSTSL[static_cast<size_t>(count++)] = v;
      }
      if (count == 0) {
        CMSEP(run, "sm", stmt, S, cm, st);
        if (st.error()) return;
        KVTO(run, " \\%\\% No step numbers present.", st);
        if (st.error()) return;
        return tr.fail("E-No step numbers");
      }
      s.NMSTSL = count;
    }
    // Command-line overrides.
    if (w.steps_given) {
      int n = 0, ok = 0;
      int vals[3] = {0, 0, 0};
      Status ps;
      KVPLI(run, w.steps, 3, n, vals, ok, ps);
      if (ps.error() || !ok || n < 1)
        return tr.fail("E-Expect up to 3 integers after \"-steps=\" on command line");
      s.NMSTSL = n;
      for (int k = 0; k < n; ++k) s.MSTSL[static_cast<size_t>(k)] = vals[k];
      KVTO1(run, " [Steps set as %t (from command line).]", w.steps, 0, st);
      if (st.error()) return;
    } else if (w.msc_given) {
      const std::string msc(w.msc.trim());
      if (msc.empty()) return tr.fail("E-No values after -msc= on command line");
      if (msc == "1" || msc == "2" || msc == "3") {
        const int k = msc[0] - '1';
        if (k >= s.NMSTSL)
          return tr.fail(Text("E-Unexpected value after \"msc=\" on command line:" + msc));
        s.MSTSL[0] = s.MSTSL[static_cast<size_t>(k)];
        s.NMSTSL = 1;
        KVTO1(run, " [Doing a single %i-step solution (from command line).]", " ", s.MSTSL[0], st);
      } else if ((msc == "12" || msc == "13" || msc == "23") && s.NMSTSL >= 2) {
        const int a = msc[0] - '1', b = msc[1] - '1';
        if (b >= s.NMSTSL)
          return tr.fail(Text("E-Unexpected value after \"msc=\" on command line:" + msc));
        s.MSTSL = {s.MSTSL[static_cast<size_t>(a)], s.MSTSL[static_cast<size_t>(b)], 0};
        s.NMSTSL = 2;
        KVTO2(run, " [Doing %i and %i-step solutions (from command line).]", "\\x", " ", " ",
              s.MSTSL[0], s.MSTSL[1], st);
      } else {
        return tr.fail(Text("E-Unexpected value after \"msc=\" on command line:" + msc));
      }
      if (st.error()) return;
    }
    if (stmt != 0) {
      int second = 0;
      CMGNCK(run, "steps =", second, cm, st);
      if (st.error()) return;
      if (second != 0) {
        KVTO1(run, "\\n \\%\\% Only one \"steps = ... ;\" statement is allowed %s",
              "in a Command file.", 0, st);
        if (st.error()) return;
        return tr.fail("E-Two 'STEPS =' statements");
      }
    }
  }

  // Consistency of the steps.
  if (s.AUTOACC && method != "path" && s.NMSTSL != 3) {
    KVTO1(run, " \\%\\% Three different step numbers are required if \\n%s",
          "  you specify step numbers and automatic accuracy.", 0, st);
    if (st.error()) return;
    return tr.fail("E-Unexpected number of steps specified");
  }
  s.EXTRAP = s.NMSTSL > 1;
  if (f.NEWTON) {
    KVTO(run, "\\n (Method is newton.", st);
  } else {
    KVTO1(run, "\\n (Method is %t.)", r1.METHOD, 0, st);
  }
  if (st.error()) return;
  if (f.NEWTON && s.NMSTSL > 1) {
    KVTO2(run, " \\%\\% For Newton's method, only one number %s not %i.", "\\x",
          " after steps is allowed,", " ", s.NMSTSL, 0, st);
    if (st.error()) return;
    return tr.fail("E-Newton's method and nmstsl > 1");
  }
  for (int k = 1; k < s.NMSTSL; ++k) {
    if (s.MSTSL[static_cast<size_t>(k)] <= s.MSTSL[static_cast<size_t>(k - 1)]) {
      KVTO(run, " \\%\\% Numbers of steps must be in increasing order.", st);
      if (st.error()) return;
      return tr.fail("E-Step numbers not in increasing order");
    }
  }
  if (method == "gragg" || method == "midpt") {
    for (int k = 1; k < s.NMSTSL; ++k) {
      if ((s.MSTSL[static_cast<size_t>(k)] - s.MSTSL[0]) % 2 != 0) {
        KVTO1(run, " \\%\\% For this method, all step numbers %s",
              "must be even or all must be odd.", 0, st);
        if (st.error()) return;
        return tr.fail("E-Step numbers inconsistent");
      }
    }
  }
  if (s.NMSTSL == 3) {
    FixedStr<12> a;
    int la = 0;
    KVPITC(run, s.MSTSL[0], a, la, st);
    if (st.error()) return;
    KVTO2(run, " (Extrapolating from %s, %i and %i-step solutions.)", "\\x", a.text().sub(1, la),
          " ", s.MSTSL[1], s.MSTSL[2], st);
  } else if (s.NMSTSL == 2) {
    KVTO2(run, " (Extrapolating from %i and %i-step solutions.)", "\\x", " ", " ", s.MSTSL[0],
          s.MSTSL[1], st);
  } else {
    KVTO2(run, " (Doing a single %i-step %t solution.)", "\\x", r1.METHOD, " ", s.MSTSL[0], 0, st);
  }
  if (st.error()) return;
  if (f.NEWTON) {
    KVTO2(run, " (Each euler step followed by %i newton corrections,",
          "  with %i extra newton corrections after the last step.)", " ", " ", s.NWSTEPS,
          s.NWEXTRA, st);
    if (st.error()) return;
  }

  // Subintervals.
  int found = 0, iv = 0;
  float rv = 0.0f;
  if (w.si_given) {
    KVTO1(run, "[Using %i subintervals (command line)]", " ", w.si, st);
    if (st.error()) return;
    found = 1;
    iv = w.si;
  } else {
    std::string word;
    CMPSC(run, "subintervals =", 'i', 3, found, word, iv, rv, cm, st);
    if (st.error()) return;
  }
  if (!found) {
    if (s.AUTOACC) {
      s.NSUBINT = 2;
      KVTO(run, "(Setting 2 subintervals initially, by default.)", st);
    }
  } else if (iv > 0) {
    if (iv > 1 && s.NMSTSL == 1 && method != "path") {
      KVTO2(run, "\\n \\%\\% You have specified %i subintervals but are only\\n%s.", "\\x",
            "    doing a single multi-step calculation", " ", iv, 0, st);
      if (st.error()) return;
      KVTO1(run, "\\n  You must extrapolate from 2 or 3 multi-step \\n%s.",
            "   calculations when you specify more than one subinterval", 0, st);
      if (st.error()) return;
      return tr.fail("E-Subinterval/steps problem");
    }
    s.NSUBINT = iv;
    KVTO1(run, "\\n (Number of subintervals is %i.)", " ", iv, st);
  } else {
    KVTO(run, "\\n \\%\\% Error in \"subintervals =\" statement in Command file:", st);
    if (st.error()) return;
    KVTO(run, "\\n  Number of subintervals must be at least 1.", st);
    if (st.error()) return;
    return tr.fail("E-Subinterval number problem");
  }
}

void range_test_initial_statement(Run& run, Trace& tr, Status& st) {
  QGSOLM& s = run.mod<QGSOLM>();
  if (!s.AUTOACC) s.RTESTI = 'w';
  bool cmf = false;
  KVCMDF(run, cmf, st);
  if (st.error()) return;
  std::string v;
  const bool found = cmf && text_value(run, "range test initial values =", 6, v, st);
  if (st.error()) return;
  if (!found) {
    return KVTO(run,
                s.AUTOACC ? "(Will range test initial values.)"
                          : "(Range test of initial values will produce warnings.)",
                st);
  }
  if (v == "yes") {
    s.RTESTI = 'y';
    KVTO(run, "(Will range test initial values.)", st);
  } else if (v == "no") {
    s.RTESTI = 'n';
    KVTO(run, "(Will not range test initial values.)", st);
  } else if (v == "warn") {
    s.RTESTI = 'w';
    KVTO(run, "(Range test of initial values will produce warnings.)", st);
  } else {
    KVTO1(run, " \\%\\% Unexpected \"range test initial values =\" value.\\n %s.",
          "   Expect 'yes' or 'no' or 'warn'", 0, st);
    if (st.error()) return;
    tr.fail("E-Unexpected range test initial values");
  }
}

}  // namespace kv
