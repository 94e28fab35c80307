// The solution-method statements: method, steps, extrapolation,
// subintervals, automatic accuracy, Newton's method and the range tests.
// Every setting but the range test of initial values is read only for a
// model that can simulate.
#include <cmath>
#include <span>
#include <string>

#include "cmdfile/command_reader.hpp"
#include "cmdfile/statement_group.hpp"
#include "cmdfile/statement_words.hpp"
#include "frame/conversion.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modelfiles/run_files.hpp"
#include "modelfiles/run_files_work.hpp"
#include "modules/command_store.hpp"
#include "modules/model_tables.hpp"
#include "startup/typed_answers.hpp"

namespace kv {

namespace {

// Folds ASCII letters in its own copy, so a value typed in capitals matches the lower-case words
// of the Choice tables by plain comparison.
std::string lower(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = lower_ascii(c);
  return s;
}

// The text value of the single statement beginning with key (lower case):
// true when the statement is there and its value was read. A statement
// that could not be read leaves its own error in st and gives false, so
// that the caller ends with it.
bool text_value(Run& run, Text key, int word, std::string& value, Status& st) {
  // Asked for kind 'c', CMPSC gives its answer in w; iv and rv just fill its argument list. value
  // is overwritten even when the result is false, so callers must test the result, then st, before
  // using it.
  int found = 0, iv = 0;
  float rv = 0.0f;
  std::string w;
  CMPSC(run, key, 'c', word, found, w, iv, rv, run.mod<KVCM>(), st);
  value = lower(trimmed(Text(w)));
  return found != 0 && !st.error();
}

// KVTOG has slots for texts, integers and reals; a message with one real puts it in the first real
// slot and leaves the rest as fillers.
void say_real(Run& run, Text fmt, float value, Status& st) {
  KVTOG(run, 't', 0, fmt, "\\x", "\\x", " ", " ", " ", 0, 0, value, 0.0f, st);
}

// Steps 9 and 18: the method and the steps asked at the terminal.
void ask_steps(Run& run, QGSOLM& s, const std::string& method, Trace& tr, Status& st) {
  // Asked once, before the loop: recovery decides whether a rejected set of answers is asked for
  // again or ends the run.
  bool recovery = false;
  KVREC(run, recovery, st);
  if (st.error()) return;
  // Answers go straight into s, so a rejected round leaves its values there until the next round
  // overwrites them. The loop ends by return: on acceptable answers, on an error, or on a rejected
  // set without recovery.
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
    // Any reply but s, a blank included, takes the extrapolation branch, which is the default
    // offered in the question.
    if (lower_ascii(a[1]) == 's') {
      KVTO(run, "\\n How many steps ?", st);
      if (st.error()) return;
      KVINIM(run, s.MSTSL[0], 1, st);
      if (st.error()) return;
      s.NMSTSL = 1;
      s.EXTRAP = false;
    } else {
      // An extrapolation needs at least two solutions, and MSTSL has room for three, hence the
      // limits 2 and 3 passed to KVBET below.
      s.EXTRAP = true;
      KVTO1(run, "\\n  How many multi-step solutions (max is %i).", " ", 3, st);
      if (st.error()) return;
      KVBET(run, 2, 3, s.NMSTSL, st);
      if (st.error()) return;
      KVTO(run, "\\n Numbers of steps in EACH one? ", st);
      if (st.error()) return;
      KVINIA(run, 3, s.MSTSL.data(), 1, s.NMSTSL, 1, st);
      if (st.error()) return;
      // These two methods need step numbers that are all even or all odd; check_steps makes the
      // same test for a run with a Command file.
      const bool parity = method == "gragg" || method == "midpt";
      for (int k = 0; k < s.NMSTSL && problem.empty(); ++k)
        if (s.MSTSL[k] < 1) problem = " Each answer must be at least one.";
      // Parity is tested against the first number and order against the one before. With gragg, 2
      // 4 6 passes; 2 4 5 fails on parity because 5 - 2 is odd; 4 2 passes parity and fails on
      // order. The test is != 0 because the remainder of a negative difference can be -1. The
      // first problem found ends both loops.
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
    // Without recovery there may be nobody to correct the answer, so asking again could read the
    // following input as step numbers.
    if (!recovery) return tr.fail("E-Unexpected input in non-recovery mode");
    KVTO(run, "  Please enter the information again.", st);
    if (st.error()) return;
  }
}

// A word a statement may take, the setting it gives and what is reported.
struct Choice {
  // Must be in lower case and whole: find_choice compares it with a value already folded by
  // text_value or lower.
  const char* word;
  // The letter stored in the QGSOLM cell, and the form in which the setting is kept after the
  // statement has been read.
  char code;
  const char* say;
};

const Choice kCriteria[] = {
    {"data", 'd', "(Accuracy criterion is DATA.)"},
    {"solution", 's', "(Accuracy criterion is the SOLUTION.)"},
    {"both", 'b', "(Accuracy criterion is both DATA and the SOLUTION.)"},
};
const Choice kMinimumFails[] = {
    {"stop", 's', "(Will STOP if minimum subinterval length fails.)"},
    {"continue", 'c', "(Will CONTINUE if minimum subinterval length fails.)"},
};
// The order of the rows matters: range_test_updated picks rows 2 (both) and 4 (warn) by position
// to report the default. A new row belongs at the end, or those positions must be changed with it.
const Choice kRangeTestUpdated[] = {
    {"updated", 'u', "(Will only range test updated values.)"},
    {"extrapolated", 'e', "(Will only range test extrapolated updated values.)"},
    {"both", 'b', "(Will range test both updated and extrapolated values.)"},
    {"no", 'n', "(Will range test neither updated nor extrapolated values.)"},
    {"warn", 'w', "(Range test of updated or extrapolated values will produce warnings.)"},
};
// Rows 0 (yes) and 2 (warn) are picked by position in range_test_initial_statement, so the order
// here must be kept too.
const Choice kRangeTestInitial[] = {
    {"yes", 'y', "(Will range test initial values.)"},
    {"no", 'n', "(Will not range test initial values.)"},
    {"warn", 'w', "(Range test of initial values will produce warnings.)"},
};

// Takes whole words, not abbreviations: "extrap" finds nothing. The pointer returned points into
// the caller's table, which here is a static one, and is null for an unknown word, so callers test
// it before reading code or say.
const Choice* find_choice(const std::string& word, std::span<const Choice> table) {
  for (const Choice& c : table)
    if (word == c.word) return &c;
  return nullptr;
}

// A yes/no statement: its key, the setting and the texts for yes and no.
struct YesNo {
  const char* key;
  // A pointer to member, so that one routine, Method::yes_no, can read and set whichever flag the
  // row names.
  bool QGSOLM::*flag;
  const char* yes;
  const char* no;
};

const YesNo kScaleEquations = {"scale equations", &QGSOLM::SCALEEQ,
                               "The equations will be scaled before solving",
                               "The equations will not be scaled before solving"};
const YesNo kAutomaticAccuracy = {"automatic accuracy", &QGSOLM::AUTOACC,
                                  "Automatic accuracy testing will be done",
                                  "Automatic accuracy testing will not be done"};

// A nonnegative integer statement of Newton's method.
struct NewtonInt {
  const char* key;
  // The cell is reached through this pointer, and its content before the statement is read serves
  // as the default.
  int QGSOLM::*value;
  // A format for say1, with wrong2 as the text for its %s; together they name the statement that
  // was given without Newton's method.
  const char* wrong1;
  const char* wrong2;
  const char* wrongstatus;
  const char* negative;
  const char* negstatus;
  // Both set and dflt are formats with one %i, filled with the count in force.
  const char* set;
  const char* dflt;
};

const NewtonInt kNewtonInts[] = {
    {"newton steps-per-euler =", &QGSOLM::NWSTEPS, "\\n \\%\\% For Command file statement %s",
     "\"newton steps-per-euler =...\"", "E - wrong method for newton step-per-euler command",
     "\\n \\%\\% Newton steps-per-euler must > or = 0.", "E-Unexpected Newton steps-per-euler",
     "   (Newton steps-per-euler set at %i.)", "   (Using default Newton steps-per-euler of %i.)"},
    {"newton extra-steps-at-end =", &QGSOLM::NWEXTRA,
     "\\n \\%\\% For CMF statement \"newton extra-steps-at-end =...\"", "",
     "E - wrong method for \"newton extra-steps-at-end\" command",
     "\\n \\%\\% Newton steps after final step must be > or = 0.",
     "E-Unexpected Newton extra-steps-at-end", "   (Newton extra-steps-at-end set at %i.)",
     "   (Using default Newton extra-steps-at-end of %i.)"},
};

// The statements' shared state; each group returns false after an error or
// when it ends the statements.
struct Method : StatementGroup {
  // A reference to the run's own cells, like f and r1: settings take effect as they are read, and
  // those made before a failing statement stay set.
  QGSOLM& s;
  QGRUNF& f;
  // The values given on the command line, most with a flag that tells whether they were given.
  // Where there is such a value, the matching statement is passed over.
  const ProgramWords& w;
  RVINC1& r1;
  const RunOptions& o;

  bool sayr(Text fmt, float v) {
    say_real(run, fmt, v, st);
    return ok();
  }
  // The flag's present value goes in through an int, since yn works on an int, and is copied back
  // only when yn succeeds; a failure leaves the setting as it was.
  bool yes_no(const YesNo& e) {
    int flag = s.*e.flag ? 1 : 0;
    if (!yn(e.key, flag, e.yes, e.no)) return false;
    s.*e.flag = flag != 0;
    return true;
  }
  // Separates the steps statement stmt (of S words) and reports msg.
  bool steps_error(int stmt, int S, Text msg, Text status, int i = -1) {
    // Separating the statement comes before the message, so that its words are dealt with before
    // the user reads what is wrong. A negative i, the default, means that msg takes no number.
    CMSEP(run, "sm", stmt, S, cm, st);
    if (!ok()) return false;
    if (!(i < 0 ? say(msg) : sayi(msg, i))) return false;
    return fail(status);
  }
};

// Accuracy figures: the command line or the statement, 1 to MACHF.
bool accuracy_figures(Method& m) {
  int found = 0, iv = 0;
  float rv = 0.0f;
  // A command-line value sets found and iv just as a statement would, so both sources pass through
  // the same range check below.
  if (m.w.af_given) {
    if (!m.sayi("[Automatic accuracy figures set to %i (command line).]", m.w.af)) return false;
    found = 1;
    iv = m.w.af;
  } else if (!m.value("accuracy figures =", 'i', 4, found, iv, rv)) {
    return false;
  }
  // Returns before the range check: the default in ACCFIG is reported but not compared with machf.
  if (!found) return m.sayi("(Using default accuracy figures value of %i.)", m.s.ACCFIG);
  // The upper limit is fetched at run time rather than fixed here, and is shown in the message, so
  // the two can't disagree.
  int machf = 0;
  KVBNF1(m.run, "machf", machf, m.st);
  if (!m.ok()) return false;
  if (iv < 1 || iv > machf) {
    if (!m.sayi("\\n \\%\\% Accuracy figures must be between 1 and %i", machf)) return false;
    return m.fail("E-Unexpected Accuracy figures");
  }
  m.s.ACCFIG = iv;
  return m.sayi("(Accuracy figures set at %i.)", m.s.ACCFIG);
}

// Accuracy percent: the command line or the statement, 0 to 100.
bool accuracy_percent(Method& m) {
  int found = 0, iv = 0;
  float rv = 0.0f;
  if (m.w.ap_given) {
    if (!m.sayr("[Automatic accuracy percent set to %r (command line).]", m.w.ap)) return false;
    found = 1;
    rv = m.w.ap;
  } else if (!m.value("accuracy percent =", 'r', 4, found, iv, rv)) {
    return false;
  }
  if (!found) {
    // The default is checked as well, because ACCPCT is a shared cell. A bad one goes to internal
    // instead of fail, as no statement or command-line value supplied it.
    if (std::isless(m.s.ACCPCT, 0.0f) || std::isgreater(m.s.ACCPCT, 100.0f))
      return m.internal("E-Unexpected accuracy percent");
    return m.sayr("(Using default accuracy percent value of %r.)", m.s.ACCPCT);
  }
  // The limits 0 and 100 are themselves accepted. std::isless and std::isgreater are false for a
  // NaN and raise no floating-point exception on one.
  if (std::isless(rv, 0.0f) || std::isgreater(rv, 100.0f)) {
    if (!m.say1("\\n \\%\\% Accuracy percent must be positive and %s", "not more than 100."))
      return false;
    return m.fail("E-Unexpected Accuracy percent");
  }
  m.s.ACCPCT = rv;
  return m.sayr("(Accuracy percent set at %r.)", m.s.ACCPCT);
}

// Accuracy criterion: the command line or the statement.
bool accuracy_criterion(Method& m) {
  std::string crit;
  bool given = false;
  if (m.w.ac_given) {
    if (!m.say1("[Automatic accuracy criterion set to %t (command line).]", m.w.ac)) return false;
    // Trimmed and folded here because the command-line text doesn't pass through text_value, which
    // does this for the statement.
    crit = lower(m.w.ac.trim());
    given = true;
  } else {
    given = text_value(m.run, "accuracy criterion =", 4, crit, m.st);
    // text_value gives false both for an absent statement and for one that could not be read;
    // without this test an error would be taken for the default.
    if (!m.ok()) return false;
  }
  if (!given) return m.say("(Using default accuracy criterion DATA.)");
  const Choice* c = find_choice(crit, kCriteria);
  if (!c) {
    if (!m.say1(" \\%\\% Unexpected accuracy criterion - expect %s.",
                "'data', 'solution' or 'both'"))
      return false;
    return m.fail("E-Unexpected accuracy criterion");
  }
  m.s.ACCCRT = c->code;
  return m.say(c->say);
}

// The minimum subinterval length and what happens when it fails.
bool minimum_subinterval(Method& m) {
  int found = 0, iv = 0;
  float rv = 0.0f;
  if (!m.value("minimum subinterval length =", 'r', 5, found, iv, rv)) return false;
  if (found) {
    if (std::isless(rv, 0.0f)) {
      if (!m.say("\\n \\%\\% Minimum subinterval length must be positive.")) return false;
      return m.fail("E-Unexpected Min subinterval length");
    }
    // Stored after the sign check, so a rejected length leaves the earlier value in place; zero is
    // accepted.
    m.s.MINSUB = rv;
    if (!m.sayr("(Minimum subinterval length set at %r.)", m.s.MINSUB)) return false;
  } else {
    if (std::isless(m.s.MINSUB, 0.0f)) {
      if (!m.say("\\n \\%\\% Min subinterval length must be positive.")) return false;
      return m.internal("E-Unexpected Min subinterval length");
    }
    if (!m.sayr("(Using default minimum subinterval length of %r.)", m.s.MINSUB)) return false;
  }
  std::string fails;
  if (text_value(m.run, "minimum subinterval fails =", 5, fails, m.st)) {
    const Choice* c = find_choice(fails, kMinimumFails);
    if (!c) {
      if (!m.ok()) return false;
      if (!m.say1(" \\%\\% Unexpected \"minimum subinterval fails =\" value - %s.",
                  "expect 'stop' or 'continue'"))
        return false;
      return m.fail("E-Unexpected min subint fails value");
    }
    m.s.MINFAIL = c->code;
    return m.say(c->say);
  }
  if (!m.ok()) return false;
  return m.say1("(Will STOP %s if minimum subinterval length fails.)", "- the default -");
}

// Automatic accuracy, its figures, percent, criterion and subintervals.
bool automatic_accuracy(Method& m) {
  // The command line can switch automatic accuracy on but not off: when aa is set, the "automatic
  // accuracy" statement isn't read at all.
  if (m.w.aa) {
    if (!m.say("[Doing automatic accuracy (command line)]")) return false;
    m.s.AUTOACC = true;
  } else if (!m.yes_no(kAutomaticAccuracy)) {
    return false;
  }
  // Without automatic accuracy the statements for figures, percent, criterion and minimum
  // subinterval are not read, and their cells keep their defaults.
  if (!m.s.AUTOACC) return true;
  return accuracy_figures(m) && accuracy_percent(m) && accuracy_criterion(m) &&
         minimum_subinterval(m);
}

// The range test of updated and extrapolated values.
bool range_test_updated(Method& m) {
  // Set before the statement is read, so that an explicit value still overrides it. It depends on
  // AUTOACC, so this must run after automatic_accuracy; with automatic accuracy the cell keeps the
  // value it had, 'b' from its initializer.
  if (!m.s.AUTOACC) m.s.RTESTU = 'w';
  std::string rtu;
  if (text_value(m.run, "range test updated values =", 6, rtu, m.st)) {
    const Choice* c = find_choice(rtu, kRangeTestUpdated);
    if (!c) {
      if (!m.say(" \\%\\% Unexpected \"range test updated values =\" value.")) return false;
      if (!m.say("  Expect 'updated', 'extrapolated', 'both', 'no' or 'warn'.")) return false;
      return m.fail("E-Unexpected range test upd values");
    }
    m.s.RTESTU = c->code;
    return m.say(c->say);
  }
  if (!m.ok()) return false;
  // The rows must agree with the defaults in force: row 2 reports 'b', row 4 reports the 'w' set
  // above.
  return m.say(m.s.AUTOACC ? kRangeTestUpdated[2].say : kRangeTestUpdated[4].say);
}

// The method letter: the command line, the statement or the terminal.
bool method_letter(Method& m, bool cmf, char& letter) {
  // At the terminal four methods are offered, with blank for Gragg. The letters p (path) and n
  // (Newton) are accepted from the "method =" statement but are not offered there.
  if (!cmf) {
    if (!m.say1("\\n Which method?  Johansen [j], Euler [e], midpoint [m],\\n%s",
                "   or (the default) Gragg [G]"))
      return false;
    FixedStr<1> a;
    ANSCK(m.run, a, "jemg ", m.st);
    if (!m.ok()) return false;
    letter = lower_ascii(a[1]);
    return true;
  }
  if (m.w.meth_given) {
    if (!m.say1("[Method is \"%t\" (command line)]", m.w.meth)) return false;
    letter = lower_ascii(m.w.meth[1]);
    return true;
  }
  int found = 0;
  letter = 'g';
  if (!m.letter("method =", 3, "jemgpn", found, letter)) return false;
  if (!found) letter = 'g';
  return true;
}

// The method from its letter; false for Johansen's method (one 1-step Euler
// solution: nothing more is read) and after an error.
bool set_method(Method& m, bool cmf, char letter) {
  // Cleared first, so that only the letter n can leave it set.
  m.f.NEWTON = false;
  switch (letter) {
    case 'g':
    case ' ':
      m.r1.METHOD = "gragg";
      return true;
    case 'e':
      m.r1.METHOD = "euler";
      return true;
    case 'm':
      m.r1.METHOD = "midpt";
      return true;
    case 'p':
      m.r1.METHOD = "path";
      return true;
    case 'n':
      // Newton's method runs as Euler steps with corrections, so METHOD says "euler" and NEWTON
      // alone tells the two apart. Code that reports or checks the method has to look at NEWTON
      // first.
      m.r1.METHOD = "euler";
      m.f.NEWTON = true;
      m.s.NWCELL1 = false;
      m.s.NWCELL2 = true;
      return true;
    default:
      break;
  }
  // Johansen's method is stored as a single one-step Euler solution. The false returned at the end
  // stops the caller from reading steps and subintervals; when st holds no error, that is a normal
  // finish.
  m.s.NMSTSL = 1;
  m.s.MSTSL[0] = 1;
  m.s.EXTRAP = false;
  m.r1.METHOD = "euler";
  if (cmf && !m.say("\\n (Using Johansen's method.)")) return false;
  if (m.s.AUTOACC) {
    if (!m.say1(" \\%\\% Automatic accuracy cannot be used %s", "with Johansen's method"))
      return false;
    m.fail("E-Johansen and auto accuracy inconsistent");
  }
  return false;
}

// "newton shock =", the Newton step counts and the NWT check.
bool newton_statements(Method& m) {
  std::string ns;
  if (text_value(m.run, "newton shock =", 4, ns, m.st)) {
    // Given with another method, the statement is an error rather than ignored, so the user isn't
    // left thinking it had an effect. The integer statements below follow the same rule.
    if (!m.f.NEWTON) {
      if (!m.say("\\n \\%\\% For Command file statement \"newton shock =...\"")) return false;
      if (!m.say("     method must be newton.")) return false;
      return m.fail("E - wrong method for newton shock command");
    }
    // The first letter decides, so "y" and "yes" are the same. Index 0 of an empty std::string is
    // a null character, which falls through to the error.
    if (ns[0] == 'y') {
      m.s.NWSHK = 'c';
    } else if (ns[0] == 'n') {
      m.s.NWSHK = 'u';
    } else {
      if (!m.say("\\n \\%\\% Expect yes or no after \"newton shock =\" ")) return false;
      return m.fail("E-Newton shock not = yes/no");
    }
    KVTO(m.run,
         m.s.NWSHK == 'c' ? "   (Newton correction added to shocks for each euler step.)"
                          : "   (Usual shocks for each euler step.)",
         m.st);
  }
  // Catches two things: a statement that text_value could not read, and a failure of the KVTO
  // above.
  if (!m.ok()) return false;
  for (const NewtonInt& n : kNewtonInts) {
    int found = 0, iv = 0;
    float rv = 0.0f;
    if (!m.value(n.key, 'i', 4, found, iv, rv)) return false;
    if (found) {
      if (!m.f.NEWTON) {
        if (!m.say1(n.wrong1, n.wrong2)) return false;
        if (!m.say("     method must be newton.")) return false;
        return m.fail(n.wrongstatus);
      }
      if (iv < 0) {
        if (!m.say(n.negative)) return false;
        return m.fail(n.negstatus);
      }
      // Zero is allowed: it asks for no corrections of that kind.
      m.s.*n.value = iv;
      if (!m.sayi(n.set, iv)) return false;
    } else if (m.f.NEWTON) {
      if (!m.sayi(n.dflt, m.s.*n.value)) return false;
    }
  }
  // The NWT options and "method = newton" exclude each other, so either companion option being set
  // ends the run here.
  if (m.f.NEWTON && (m.o.newtonCompanion1 != 0 || m.o.newtonCompanion2 != 0)) {
    if (!m.say1("\\n \\%\\% NWT = yes ; or NWT option can not be used %s",
                "with \"method = newton\" statement."))
      return false;
    return m.fail("E-NWT not needed with method=newton");
  }
  return true;
}

// The "steps =" statement (stmt its number, 0 when absent): up to three
// integers.
bool steps_statement(Method& m, int& stmt) {
  CMGNCK(m.run, "steps =", stmt, m.cm, m.st);
  if (!m.ok()) return false;
  if (stmt == 0) {
    // The default 2, 4, 6 is chosen to suit the later checks: three numbers, as automatic accuracy
    // requires, increasing, and all even as gragg and midpt need. stmt stays 0, which tells
    // step_statements that there is no statement to look for twice.
    if (m.s.AUTOACC) {
      m.s.NMSTSL = 3;
      m.s.MSTSL = {2, 4, 6};
      return true;
    }
    KVTOG(m.run, 't', 0, "\\n \\%\\% Number of steps has not been specified.",
          "\\n (Put a statement of the form", "\\n  \"steps = ... ;\"\\n%s",
          " in your Command file.)", " ", " ", 0, 0, 0.0f, 0.0f, m.st);
    if (!m.ok()) return false;
    return m.fail("E-Number of steps not specified");
  }
  const int S = std::abs(m.cm.CMST(stmt));
  int count = 0;
  // The loop has no limit of its own: it ends at the word ";", at a word that is not an integer,
  // at a fourth integer, or on an error.
  for (int n = 2;; ++n) {
    std::string word;
    int next = 0;
    CMGNWC(m.run, word, stmt, 1, next, n, m.cm, m.st);
    if (!m.ok()) return false;
    const Text t(trimmed(Text(word)));
    if (eq_fixed(t, ";")) break;
    int ok = 0, v = 0;
    KVCTIP(m.run, t, ok, v, m.st);
    if (!m.ok()) return false;
    if (!ok)
      return m.steps_error(stmt, S, " \\%\\% Integer number of steps expected but not found.",
                           "E-integer steps expected");
    // Tested before the store, because MSTSL has three places and a fourth integer would be
    // written past its end.
    if (count == 3)
      return m.steps_error(stmt, S, " \\%\\% At most %i separate solutions are allowed.",
                           "E-Too many solutions requested", 3);
    m.s.MSTSL[static_cast<size_t>(count++)] = v;
  }
  if (count == 0)
    return m.steps_error(stmt, S, " \\%\\% No step numbers present.", "E-No step numbers");
  // Just the count is settled here. Order and parity wait for check_steps, since the command line
  // may still replace these numbers.
  m.s.NMSTSL = count;
  return true;
}

// The steps from the command line: "-steps=" or "-msc=".
bool command_line_steps(Method& m) {
  QGSOLM& s = m.s;
  // "-steps=" replaces whatever the statement gave, and "-msc=" is then not looked at.
  if (m.w.steps_given) {
    int n = 0, ok = 0;
    int vals[3] = {0, 0, 0};
    // KVPLI reports into a status of its own, so that a bad list ends with the one message below
    // instead of KVPLI's error.
    Status ps;
    KVPLI(m.run, m.w.steps, 3, n, vals, ok, ps);
    if (ps.error() || !ok || n < 1)
      return m.fail("E-Expect up to 3 integers after \"-steps=\" on command line");
    s.NMSTSL = n;
    for (int k = 0; k < n; ++k) s.MSTSL[static_cast<size_t>(k)] = vals[k];
    return m.say1(" [Steps set as %t (from command line).]", m.w.steps);
  }
  if (!m.w.msc_given) return true;
  const std::string msc(m.w.msc.trim());
  if (msc.empty()) return m.fail("E-No values after -msc= on command line");
  const std::string bad = "E-Unexpected value after \"msc=\" on command line:" + msc;
  // The digits are places in the list of step numbers, not numbers of steps. With steps 2 4 6,
  // "-msc=2" gives k = 1, so MSTSL[0] becomes 4 and a single 4-step solution is done. A place
  // beyond NMSTSL is refused.
  if (msc == "1" || msc == "2" || msc == "3") {
    const int k = msc[0] - '1';
    if (k >= s.NMSTSL) return m.fail(Text(bad));
    s.MSTSL[0] = s.MSTSL[static_cast<size_t>(k)];
    s.NMSTSL = 1;
    return m.sayi(" [Doing a single %i-step solution (from command line).]", s.MSTSL[0]);
  }
  // Two digits keep two solutions: with steps 2 4 6, "13" gives a = 0 and b = 2, leaving 2 and 6.
  // In each pair accepted the second digit is the larger, so checking b covers a.
  if ((msc == "12" || msc == "13" || msc == "23") && s.NMSTSL >= 2) {
    const int a = msc[0] - '1', b = msc[1] - '1';
    if (b >= s.NMSTSL) return m.fail(Text(bad));
    // The right-hand side is built in full before the assignment, so the old places a and b are
    // read before they are overwritten.
    s.MSTSL = {s.MSTSL[static_cast<size_t>(a)], s.MSTSL[static_cast<size_t>(b)], 0};
    s.NMSTSL = 2;
    KVTO2(m.run, " [Doing %i and %i-step solutions (from command line).]", "\\x", " ", " ",
          s.MSTSL[0], s.MSTSL[1], m.st);
    return m.ok();
  }
  return m.fail(Text(bad));
}

// The statements of the steps of a method other than the path method.
bool step_statements(Method& m) {
  int stmt = 0;
  // The order matters: command_line_steps picks from or replaces the numbers that steps_statement
  // has stored, so it must come after it.
  if (!newton_statements(m) || !steps_statement(m, stmt) || !command_line_steps(m)) return false;
  if (stmt == 0) return true;
  int second = 0;
  // The same key is looked up again, and a nonzero result is taken as a second statement. Two
  // would leave it unclear which numbers were meant, so the run ends.
  CMGNCK(m.run, "steps =", second, m.cm, m.st);
  if (!m.ok()) return false;
  if (second == 0) return true;
  if (!m.say1("\\n \\%\\% Only one \"steps = ... ;\" statement is allowed %s",
              "in a Command file."))
    return false;
  return m.fail("E-Two 'STEPS =' statements");
}

// The steps checked against each other and the method, and reported.
bool check_steps(Method& m, const std::string& method) {
  QGSOLM& s = m.s;
  // Automatic accuracy needs three solutions. A "-msc=" choice leaves one or two and so is refused
  // here, while the path method is exempt because its count is fixed at 1.
  if (s.AUTOACC && method != "path" && s.NMSTSL != 3) {
    if (!m.say1(" \\%\\% Three different step numbers are required if \\n%s",
                "  you specify step numbers and automatic accuracy."))
      return false;
    return m.fail("E-Unexpected number of steps specified");
  }
  // Worked out here, after the statement and the command line have both had their say, so that it
  // agrees with the final count.
  s.EXTRAP = s.NMSTSL > 1;
  if (m.f.NEWTON) {
    if (!m.say("\\n (Method is newton.")) return false;
  } else if (!m.say1("\\n (Method is %t.)", m.r1.METHOD)) {
    return false;
  }
  // Newton's method takes a single solution; this also refuses the three default step numbers of
  // automatic accuracy.
  if (m.f.NEWTON && s.NMSTSL > 1) {
    KVTO2(m.run, " \\%\\% For Newton's method, only one number %s not %i.", "\\x",
          " after steps is allowed,", " ", s.NMSTSL, 0, m.st);
    if (!m.ok()) return false;
    return m.fail("E-Newton's method and nmstsl > 1");
  }
  // The increase must be strict: 2 4 4 is refused like 4 2.
  for (int k = 1; k < s.NMSTSL; ++k) {
    if (s.MSTSL[static_cast<size_t>(k)] <= s.MSTSL[static_cast<size_t>(k - 1)]) {
      if (!m.say(" \\%\\% Numbers of steps must be in increasing order.")) return false;
      return m.fail("E-Step numbers not in increasing order");
    }
  }
  if (method == "gragg" || method == "midpt") {
    // Comparing with the first number is enough: if every difference from it is even, all share
    // its parity. So 3 5 7 passes and 2 4 5 fails.
    for (int k = 1; k < s.NMSTSL; ++k) {
      if ((s.MSTSL[static_cast<size_t>(k)] - s.MSTSL[0]) % 2 != 0) {
        if (!m.say1(" \\%\\% For this method, all step numbers %s",
                    "must be even or all must be odd."))
          return false;
        return m.fail("E-Step numbers inconsistent");
      }
    }
  }
  if (s.NMSTSL == 3) {
    FixedStr<12> a;
    int la = 0;
    // KVTO2 has places for two integers, so the first of the three step numbers is turned into
    // text and sent through %s.
    KVPITC(m.run, s.MSTSL[0], a, la, m.st);
    if (!m.ok()) return false;
    KVTO2(m.run, " (Extrapolating from %s, %i and %i-step solutions.)", "\\x", a.text().sub(1, la),
          " ", s.MSTSL[1], s.MSTSL[2], m.st);
  } else if (s.NMSTSL == 2) {
    KVTO2(m.run, " (Extrapolating from %i and %i-step solutions.)", "\\x", " ", " ", s.MSTSL[0],
          s.MSTSL[1], m.st);
  } else {
    KVTO2(m.run, " (Doing a single %i-step %t solution.)", "\\x", m.r1.METHOD, " ", s.MSTSL[0], 0,
          m.st);
  }
  if (!m.ok()) return false;
  if (m.f.NEWTON) {
    KVTO2(m.run, " (Each euler step followed by %i newton corrections,",
          "  with %i extra newton corrections after the last step.)", " ", " ", s.NWSTEPS,
          s.NWEXTRA, m.st);
    if (!m.ok()) return false;
  }
  return true;
}

// Subintervals: the command line or the statement.
void subintervals(Method& m, const std::string& method) {
  int found = 0, iv = 0;
  float rv = 0.0f;
  if (m.w.si_given) {
    if (!m.sayi("[Using %i subintervals (command line)]", m.w.si)) return;
    found = 1;
    iv = m.w.si;
  } else if (!m.value("subintervals =", 'i', 3, found, iv, rv)) {
    return;
  }
  // When nothing is given and automatic accuracy is off, NSUBINT is left as it stands; with
  // automatic accuracy it starts at 2.
  if (!found) {
    if (m.s.AUTOACC) {
      m.s.NSUBINT = 2;
      m.say("(Setting 2 subintervals initially, by default.)");
    }
    return;
  }
  if (iv <= 0) {
    if (!m.say("\\n \\%\\% Error in \"subintervals =\" statement in Command file:")) return;
    if (!m.say("\\n  Number of subintervals must be at least 1.")) return;
    m.fail("E-Subinterval number problem");
    return;
  }
  // More than one subinterval needs an extrapolation, except for the path method. With steps 2 4
  // 6, 5 subintervals are accepted; adding "-msc=2" leaves one solution and the same 5 are
  // refused. This relies on NMSTSL being final, so it runs after check_steps.
  if (iv > 1 && m.s.NMSTSL == 1 && method != "path") {
    KVTO2(m.run, "\\n \\%\\% You have specified %i subintervals but are only\\n%s.", "\\x",
          "    doing a single multi-step calculation", " ", iv, 0, m.st);
    if (!m.ok()) return;
    if (!m.say1("\\n  You must extrapolate from 2 or 3 multi-step \\n%s.",
                "   calculations when you specify more than one subinterval"))
      return;
    m.fail("E-Subinterval/steps problem");
    return;
  }
  m.s.NSUBINT = iv;
  m.sayi("\\n (Number of subintervals is %i.)", iv);
}

}  // namespace

// With a Command file, control runs through scaling, accuracy and range test, then the method, its
// steps, their checks and the subintervals; at the terminal just the method and steps are asked.
// Each group returns false to end the sequence. The caller must look at st, since an early return
// is also the normal end for Johansen's method.
void solution_method_statements(Run& run, bool cmf, Trace& tr, Status& st) {
  // Aggregate initialization: the inner braces fill the StatementGroup base and the rest must
  // follow the order in which Method declares its members.
  Method m{{{tr, st}, run, run.mod<KVCM>()}, run.mod<QGSOLM>(), run.mod<QGRUNF>(),
           run.get<QGPROGM>().WORDS,         run.mod<RVINC1>(), run.get<QGPROGM>().OPTS};
  // The order is needed: range_test_updated and the later step and subinterval defaults read
  // AUTOACC, which automatic_accuracy settles.
  if (cmf && !(m.yes_no(kScaleEquations) && automatic_accuracy(m) && range_test_updated(m))) return;
  char letter = ' ';
  if (!method_letter(m, cmf, letter) || !set_method(m, cmf, letter)) return;
  const std::string method(trimmed(m.r1.METHOD));
  if (!cmf) return ask_steps(run, m.s, method, tr, st);
  // The path method has its count fixed at one solution of one step; the "steps =" and Newton
  // statements and "-steps=" and "-msc=" are not consulted for it.
  if (method == "path") {
    m.s.NMSTSL = 1;
    m.s.MSTSL[0] = 1;
  } else if (!step_statements(m)) {
    return;
  }
  if (check_steps(m, method)) subintervals(m, method);
}

void range_test_initial_statement(Run& run, Trace& tr, Status& st) {
  QGSOLM& s = run.mod<QGSOLM>();
  // Reads the AUTOACC left by solution_method_statements, so it has to run after it for the
  // default to be right. Without automatic accuracy the default is to warn; otherwise RTESTI keeps
  // its value, 'y' from the initializer.
  if (!s.AUTOACC) s.RTESTI = 'w';
  bool cmf = false;
  KVCMDF(run, cmf, st);
  if (st.error()) return;
  std::string v;
  // Without a Command file text_value isn't called and the default is reported. found is also
  // false after a read error, hence the test of st before it is used.
  const bool found = cmf && text_value(run, "range test initial values =", 6, v, st);
  if (st.error()) return;
  if (!found) {
    return KVTO(run, s.AUTOACC ? kRangeTestInitial[0].say : kRangeTestInitial[2].say, st);
  }
  const Choice* c = find_choice(v, kRangeTestInitial);
  if (!c) {
    KVTO1(run, " \\%\\% Unexpected \"range test initial values =\" value.\\n %s.",
          "   Expect 'yes' or 'no' or 'warn'", 0, st);
    if (st.error()) return;
    return tr.fail("E-Unexpected range test initial values");
  }
  // Set after the word has been recognized, so an unknown one leaves the default in the cell.
  s.RTESTI = c->code;
  KVTO(run, c->say, st);
}

}  // namespace kv
