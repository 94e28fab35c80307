/*
 * Finds the built-in code of a model by name and holds a model description against what that code
 * exports, filling in the coefficients each FORMULA reads. The checks run in a fixed order and
 * stop at the first one that fails, but the checks of formulas and zero-divide defaults gather all
 * they find before they fail. They share the description, the exports, one error and one list of
 * faults. Coefficients, sets, subsets and statements are numbered from 1 throughout, while the
 * vectors holding them are indexed from 0.
 */
#include "tools/axwrite/model_code.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "models/parvose8/model_program.hpp"
#include "models/tessarex/model_program.hpp"

namespace kv::axw {

// Only the given name is put in lower case, so the name in a model's exports has to be lower case
// itself to be found. The result points at the object model_exports() refers to, and the caller
// does not own it. Null means that no code goes by this name; main then derives the image from the
// description alone.
const ModelExports* model_code(const std::string& model) {
  std::string m = model;
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (m == parvose8::model_exports().model) return &parvose8::model_exports();
  if (m == tessarex::model_exports().model) return &tessarex::model_exports();
  return nullptr;
}

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Lists sets for a message. A number the description lacks is shown as a number instead of being
// used as an index: with two sets, the first named REG, {1,3} gives "(REG,set 3)". No sets give
// "()".
std::string sets_text(const ModelDesc& d, const std::vector<int>& sets) {
  std::string t = "(";
  for (size_t k = 0; k < sets.size(); ++k) {
    if (k > 0) t += ",";
    const int s = sets[k];
    t += s >= 1 && s <= static_cast<int>(d.sets.size()) ? d.sets[static_cast<size_t>(s - 1)].name
                                                        : "set " + std::to_string(s);
  }
  return t + ")";
}

// The kinds excluded here keep their place in the statement numbering but have no call in a
// statement routine, so routines() must pass over them. A kind added to StmtKind counts as carried
// out unless it is listed here.
bool is_executor(StmtKind k) {
  return k != StmtKind::File && k != StmtKind::Declaration && k != StmtKind::ZeroDivide;
}

// Each public check returns true or leaves at least one fault in the list and the first of its own
// in err_. The object holds references only, so the description, exports, error and list must
// outlive it.
class Binder {
 public:
  Binder(ModelDesc& d, const ModelExports& e, DescError& err, std::vector<DescError>& faults)
      : d_(d), e_(e), err_(err), faults_(faults) {}

  bool coefficients() {
    // Coefficients are paired by position, so the counts must agree before the loop can index both
    // lists with one n.
    if (d_.coefs.size() != e_.coefficients.size())
      return fail(0, "the model code has " + std::to_string(e_.coefficients.size()) +
                         " coefficients, the description " + std::to_string(d_.coefs.size()));
    for (size_t n = 0; n < d_.coefs.size(); ++n) {
      const CoefDef& c = d_.coefs[n];
      const ExportedCoefficient& x = e_.coefficients[n];
      const std::string which = "coefficient " + std::to_string(n + 1) + " \"" + c.name + "\"";
      // An export without a name is accepted under any name; the type and sets are still compared.
      if (!x.name.empty() && lower(x.name) != lower(c.name))
        return fail(c.line, which + " is \"" + x.name + "\" in the model code");
      if (x.type != c.type)
        return fail(c.line,
                    which + " is " + (x.type == 'i' ? "integer" : "real") + " in the model code");
      // The order of the sets counts as well: (1,2) and (2,1) are different arrays.
      if (x.sets != c.sets)
        return fail(c.line, which + " has the sets " + sets_text(d_, c.sets) +
                                " but the model code's array has " + sets_text(d_, x.sets));
    }
    return true;
  }

  // Each FORMULA takes its action from the code's formula at its number.
  // Every fault of the formulas is noted, not the first alone, so that one
  // build names each row and FORMULA line at fault.
  bool formulas() {
    // Remembers where this check's own faults begin. At the end an unchanged size means success,
    // and otherwise the entry at this index is the first new fault, which becomes err_.
    const size_t faults = faults_.size();
    // The code's k-th formula of a coefficient is its k-th FORMULA line:
    // one more than the lines has no statement.
    // Which of the coefficient's rows is the one too many the code cannot
    // say (it numbers them in their order), so the message names them all.
    std::vector<int> told;
    // Looks at formulas whose statement is 0. A coefficient gets one message however many of its
    // formulas are left over, which is what told is for: with 4 formulas and 2 lines of it, two
    // have no statement but the four rows are named once.
    for (const ExportedFormula& f : e_.formulas) {
      const int c = f.writes;
      if (f.statement != 0 || c < 1 || c > static_cast<int>(d_.coefs.size()) ||
          std::find(told.begin(), told.end(), c) != told.end())
        continue;
      told.push_back(c);
      int lines = 0;
      for (const Statement& s : d_.stmts) lines += s.kind == StmtKind::Formula && s.obj == c;
      std::vector<std::string> rows;
      for (const ExportedFormula& g : e_.formulas)
        if (g.writes == c) rows.push_back(g.row.empty() ? "a row of no list" : g.row);
      std::string at;
      // Joins the rows as a sentence would: three rows become "a, b and c", two become "a and b".
      for (size_t k = 0; k < rows.size(); ++k)
        at += (k == 0 ? "" : k + 1 == rows.size() ? " and " : ", ") + rows[k];
      note(d_.coefs[static_cast<size_t>(c - 1)].line,
           "the model code has " + std::to_string(rows.size()) + " formulas of \"" + coef_name(c) +
               "\", more than the description's " + std::to_string(lines) +
               " FORMULA lines of it: the model code's rows at " + at);
    }
    size_t matched = 0;
    for (size_t i = 0; i < d_.stmts.size(); ++i) {
      Statement& s = d_.stmts[i];
      if (s.kind != StmtKind::Formula) continue;
      // The number counts statements of every kind, not FORMULAs alone. A FORMULA that is the
      // third statement, after a SET and a READ, is looked up as 3.
      const int k = static_cast<int>(i) + 1;
      const std::string name = coef_name(s.obj);
      const auto f = std::find_if(e_.formulas.begin(), e_.formulas.end(),
                                  [&](const ExportedFormula& x) { return x.statement == k; });
      if (f == e_.formulas.end()) {
        note(s.line, "the FORMULA of \"" + name + "\" is statement " + std::to_string(k) +
                         ", where the model code has no formula");
        continue;
      }
      if (f->writes != s.obj) {
        note(s.line, "statement " + std::to_string(k) + " is the model code's formula " +
                         f->routine + " of \"" + coef_name(f->writes) + "\", not of \"" + name +
                         "\": " + row_of(*f));
        continue;
      }
      // With model code present the reads have a single source, so a FORMULA that already lists
      // some is refused. For the same reason a description that has been bound once cannot be
      // bound again if its formulas read anything.
      if (!s.reads.empty()) {
        note(s.line,
             "the coefficients the FORMULA of \"" + name + "\" reads come from the model code");
        continue;
      }
      // The break leaves only this inner loop: the first coefficient read too early is noted, and
      // the formula still gets its reads and counts as matched, so the pass below does not take it
      // for one without a statement.
      for (int c : f->reads)
        if (!produced_before(c, i)) {
          note(s.line, "the FORMULA of \"" + name + "\" (" + f->routine + ") reads \"" +
                           coef_name(c) +
                           "\", which no earlier READ or FORMULA gives values: " + row_of(*f));
          break;
        }
      s.reads = f->reads;
      ++matched;
    }
    if (matched != e_.formulas.size()) {
      for (const ExportedFormula& f : e_.formulas) {
        // For statement 0 the subtraction wraps to a huge index. The conditional below tests
        // f.statement < 1 first and does not use i in that case.
        const size_t i = static_cast<size_t>(f.statement - 1);
        const bool none = f.statement < 1
                              ? f.writes < 1 || f.writes > static_cast<int>(d_.coefs.size())
                              : i >= d_.stmts.size() || d_.stmts[i].kind != StmtKind::Formula;
        if (none)
          note(0, "the model code's formula " + f.routine + " of \"" + coef_name(f.writes) +
                      "\" is statement " + std::to_string(f.statement) +
                      ", which is no FORMULA in the description: " + row_of(f));
      }
    }
    if (faults_.size() == faults) return true;
    err_ = faults_[faults];
    return false;
  }

  // Each zero-divide default the description states is one a formula takes:
  // in force (the last zerodivide line of its kind above) at the FORMULA
  // line of a formula of the model code that divides. A value no such
  // formula has in force is used nowhere, and refused at its line.
  bool zero_divides() {
    const size_t faults = faults_.size();
    for (size_t i = 0; i < d_.stmts.size(); ++i) {
      const Statement& z = d_.stmts[i];
      // A zerodivide line without a value needs no taker itself, but it still ends the reach of an
      // earlier one of its kind in the scan below.
      if (z.kind != StmtKind::ZeroDivide || z.bound.empty()) continue;
      bool taken = false;
      for (size_t j = i + 1; j < d_.stmts.size() && !taken; ++j) {
        const Statement& s = d_.stmts[j];
        // Only a line of the same kind replaces the default. With a zero default at statement 3, a
        // nonzero default at 5 and a dividing formula at 6, the scan from 3 goes past 5 and finds
        // the default taken at 6.
        if (s.kind == StmtKind::ZeroDivide && s.what == z.what) break;
        if (s.kind == StmtKind::Formula) taken = divides(static_cast<int>(j) + 1);
      }
      if (!taken)
        note(z.line, std::string("the ") + (z.what == 'n' ? "nonzero" : "zero") + "/zero default " +
                         z.bound +
                         " is in force at no FORMULA whose formula in the model code divides: "
                         "no formula takes it");
    }
    if (faults_.size() == faults) return true;
    err_ = faults_[faults];
    return false;
  }

  // The statement routines' calls, in order, against the description's
  // statements that the executors and formula routines carry out.
  bool routines() {
    // Positions in d_.stmts of the statements that need a call. The cursor p moves through this
    // list, one entry for each call that is neither an allocation nor a mapping check, so exec[p]
    // is the next statement due.
    std::vector<size_t> exec;
    for (size_t i = 0; i < d_.stmts.size(); ++i)
      if (is_executor(d_.stmts[i].kind)) exec.push_back(i);
    size_t p = 0;
    // These are declared outside the loop over routines, so the state carries over: an array may
    // be allocated at the start of one routine when the SET it needs ended the routine before.
    int last_set = 0;
    bool after_set = false;  // nothing but allocations since the last SET
    // One element more than there are coefficients, so that the numbers from 1 index directly;
    // element 0 stays unused.
    std::vector<int> allocated(d_.coefs.size() + 1, 0);
    std::vector<int> mapped(d_.coefs.size() + 1, 0);  // mapping statements done
    for (const ExportedRoutine& r : e_.routines) {
      for (const ExportedCall& c : r.calls) {
        if (c.step == ExportedStep::Alloc) {
          if (!allocation(r, c.number, last_set, after_set, allocated, exec, p)) return false;
          continue;
        }
        if (c.step == ExportedStep::Check) {
          if (!mapping_check(r, c, mapped, exec, p)) return false;
          continue;
        }
        if (p >= exec.size())
          return fail(0, r.name + " carries out " + wanted(c) +
                             " after the last statement of the description");
        const Statement& s = d_.stmts[exec[p]];
        if (!matches(c, s, exec[p]))
          return fail(s.line, r.name + " carries out " + wanted(c) + " where the description has " +
                                  found(s, exec[p]));
        // Allocations and mapping checks have left the loop body by now, so they do not clear the
        // flag. SET, allocation, allocation is therefore accepted, while SET, READ, allocation is
        // refused.
        after_set = c.step == ExportedStep::Set;
        // The set number comes from the description, because matches() compares a SET call by kind
        // alone.
        if (after_set) last_set = s.obj;
        if (s.kind == StmtKind::Mapping) mapped[static_cast<size_t>(s.obj)] = 1;
        ++p;
      }
    }
    // The calls have run out with statements still due; the first of them is named.
    if (p < exec.size())
      return fail(d_.stmts[exec[p]].line,
                  "no statement routine carries out " + found(d_.stmts[exec[p]], exec[p]));
    // Each coefficient must have been allocated. Second allocations were refused on the way, so
    // every count is exactly 1 when this passes.
    for (size_t n = 1; n < allocated.size(); ++n)
      if (allocated[n] == 0)
        return fail(d_.coefs[n - 1].line,
                    "no statement routine allocates the array of \"" + d_.coefs[n - 1].name + "\"");
    return true;
  }

  bool held_names() {
    // Names are compared without regard to case, and only for the sets the code lists; other sets
    // of the description may have any name.
    for (const auto& [s, name] : e_.held_set_names) {
      if (s < 1 || s > static_cast<int>(d_.sets.size()))
        return fail(0, "the model code names set " + std::to_string(s) + " \"" + name +
                           "\", which the description lacks");
      const SetDef& sd = d_.sets[static_cast<size_t>(s - 1)];
      if (lower(sd.name) != lower(name))
        return fail(sd.line, "set " + std::to_string(s) + " is \"" + name +
                                 "\" in the model code, not \"" + sd.name + "\"");
    }
    return true;
  }

  // Each family the code slices is a family line of the description, with
  // the same table, work array and slices.
  bool families() {
    for (const ExportedFamily& x : e_.families) {
      // The loop does not stop at a match, so of several family lines with the same name the last
      // is used. A family line the code has no counterpart for is not looked at.
      const FamilyDef* f = nullptr;
      for (const FamilyDef& g : d_.families)
        if (lower(g.name) == lower(x.name)) f = &g;
      if (f == nullptr)
        return fail(0, "the model code's slice family " + x.name +
                           " has no family line in the description");
      const std::string which = "family " + f->name + ": the model code's ";
      if (x.table != f->table)
        return fail(f->line, which + "table is \"" + coef_name(x.table) + "\", not \"" +
                                 coef_name(f->table) + "\"");
      if (x.work != f->work)
        return fail(f->line, which + "work array is \"" + coef_name(x.work) + "\", not \"" +
                                 coef_name(f->work) + "\"");
      if (x.slice1 != f->first)
        return fail(f->line, which + "first slice is \"" + coef_name(x.slice1) + "\", not \"" +
                                 coef_name(f->first) + "\"");
      // The code may make a part of the family, but it must be a non-empty range within it: of 8
      // slices, 3 to 8 passes, while 0 to 8 and 5 to 4 are refused.
      if (x.first < 1 || x.last > f->count || x.first > x.last)
        return fail(f->line, which + "slices " + std::to_string(x.first) + " to " +
                                 std::to_string(x.last) + " are not among its " +
                                 std::to_string(f->count));
      if (!members(*f, x)) return false;
    }
    return true;
  }

  // The code takes the routines of each slice it makes from the
  // description: the slice's FORMULA and the FORMULA of the work array
  // just before it.
  bool members(const FamilyDef& f, const ExportedFamily& x) {
    // Holding FORMULAs only, this list makes "just before" mean the previous FORMULA; statements
    // of other kinds in between do not matter.
    std::vector<int> writes;  // the coefficient of each FORMULA, in order
    for (const Statement& s : d_.stmts)
      if (s.kind == StmtKind::Formula) writes.push_back(s.obj);
    for (int k = x.first; k <= x.last; ++k) {
      // The slices are consecutive coefficients: if the first slice is coefficient 20, slice 3 is
      // coefficient 22.
      const int c = f.first + k - 1;
      const auto at = std::find(writes.begin(), writes.end(), c);
      const std::string which = "family " + f.name + ": the model code makes slice " +
                                std::to_string(k) + " (\"" + coef_name(c) + "\"), ";
      if (at == writes.end())
        return fail(f.line, which + "which no FORMULA of the description gives values");
      // The first slice made is excused from having a work array FORMULA when the code begins with
      // the sum; every later slice needs one.
      const bool temporary = !(k == x.first && x.begins_with_sum);
      // The test for the start of the list must come first, as there is no element before it to
      // read.
      if (temporary && (at == writes.begin() || *(at - 1) != f.work))
        return fail(f.line, which + "whose FORMULA has no FORMULA of \"" + coef_name(f.work) +
                                "\" just before it");
    }
    return true;
  }

  // Each chain: a subset of the member set, then subsets each of whose small
  // sets is the big set of the one before, ending in the top set.
  bool chains() {
    for (const ExportedChain& c : e_.chains) {
      // s is the set the element belongs to so far. From member 5, a subset of 5 in 3 and then one
      // of 3 in 1 move s from 5 to 3 to 1, which must be the top. A chain without subsets passes
      // only if member and top are the same set.
      int s = c.member;
      for (int k : c.subsets) {
        if (k < 1 || k > static_cast<int>(d_.subsets.size()))
          return fail(0, "the model code applies subset " + std::to_string(k) +
                             ", which the description lacks");
        const SubsetDef& ss = d_.subsets[static_cast<size_t>(k - 1)];
        if (ss.small != s)
          return fail(ss.line, "the model code applies subset " + std::to_string(k) +
                                   " to an element of " + set_name(s) + ", but it is a subset of " +
                                   set_name(ss.small));
        s = ss.big;
      }
      if (s != c.top)
        return fail(0, "the model code takes an element of " + set_name(c.member) + " as one of " +
                           set_name(c.top) + ", but the description's subsets " + "lead to " +
                           set_name(s));
    }
    return true;
  }

 private:
  // Whether the model code's formula of statement k divides.
  bool divides(int k) const {
    // The formula is found by its statement number, so the answer is meaningful only once
    // formulas() has paired those numbers with the FORMULA lines. A number without a formula
    // counts as not dividing.
    for (const ExportedFormula& f : e_.formulas)
      if (f.statement == k) return f.divides;
    return false;
  }
  bool fail(int line, const std::string& m) {
    err_.line = line;
    err_.message = m;
    faults_.push_back(err_);
    return false;
  }
  // Leaves err_ alone so that the check can go on; formulas() and zero_divides() set it from the
  // list when they finish.
  void note(int line, const std::string& m) { faults_.push_back(DescError{line, m}); }
  // The code's row of a formula, for the developer to find it.
  static std::string row_of(const ExportedFormula& f) {
    return f.row.empty() ? "the model code's row" : "the model code's row at " + f.row;
  }
  // Accepts any number, since messages are also built for numbers that are themselves the fault;
  // one out of range is shown as "coefficient 40".
  std::string coef_name(int c) const {
    if (c < 1 || c > static_cast<int>(d_.coefs.size())) return "coefficient " + std::to_string(c);
    return d_.coefs[static_cast<size_t>(c - 1)].name;
  }
  std::string set_name(int s) const {
    if (s < 1 || s > static_cast<int>(d_.sets.size())) return "set " + std::to_string(s);
    return "\"" + d_.sets[static_cast<size_t>(s - 1)].name + "\"";
  }
  // i is an index from 0 and is itself excluded, so a formula that reads the coefficient it writes
  // needs an earlier statement giving it values. A MAPPING counts as such a statement too.
  bool produced_before(int c, size_t i) const {
    for (size_t j = 0; j < i; ++j) {
      const Statement& o = d_.stmts[j];
      if ((o.kind == StmtKind::Read || o.kind == StmtKind::Formula ||
           o.kind == StmtKind::Mapping) &&
          o.obj == c)
        return true;
    }
    return false;
  }

  // i is the statement's index in d_.stmts, hence the + 1 where a formula's number is compared.
  // How much is compared depends on the step: SET, MAPPING and input or output calls match by
  // kind, the others by number as well.
  bool matches(const ExportedCall& c, const Statement& s, size_t i) const {
    switch (c.step) {
      case ExportedStep::Set:
        return s.kind == StmtKind::Set;
      case ExportedStep::Subset:
        // The number alone is not enough: the set whose elements the code passes must also be the
        // subset's small set. The kind is tested first because s.obj is a subset number only for a
        // SUBSET statement.
        return s.kind == StmtKind::Subset && s.obj == c.number &&
               d_.subsets[static_cast<size_t>(s.obj - 1)].small == c.set;
      case ExportedStep::Mapping:
        return s.kind == StmtKind::Mapping;
      case ExportedStep::Io:
        return s.kind == StmtKind::Read || s.kind == StmtKind::Write || s.kind == StmtKind::Display;
      case ExportedStep::Formula:
        return s.kind == StmtKind::Formula && static_cast<int>(i) + 1 == c.number;
      case ExportedStep::Range:
        return s.kind == StmtKind::Check && s.obj == c.number;
      // routines() deals with these two steps before it calls matches(), as they stand for no
      // statement.
      case ExportedStep::Alloc:
      case ExportedStep::Check:
        return false;
    }
    return false;
  }
  // Gives the code's side of a mismatch message; found() gives the description's side.
  std::string wanted(const ExportedCall& c) const {
    switch (c.step) {
      case ExportedStep::Set:
        return "a SET statement";
      case ExportedStep::Subset:
        return "SUBSET statement " + std::to_string(c.number) + " (of the elements of " +
               set_name(c.set) + ")";
      case ExportedStep::Mapping:
        return "a MAPPING statement";
      case ExportedStep::Io:
        return "a READ, WRITE or DISPLAY statement";
      case ExportedStep::Formula:
        return "the FORMULA of statement " + std::to_string(c.number);
      case ExportedStep::Range:
        return "the range check of \"" + coef_name(c.number) + "\"";
      case ExportedStep::Alloc:
      case ExportedStep::Check:
        break;
    }
    return "a step";
  }
  std::string found(const Statement& s, size_t i) const {
    // The number shown counts all statements from 1, the same numbering the code's formulas use.
    const std::string k = " (statement " + std::to_string(i + 1) + ")";
    switch (s.kind) {
      case StmtKind::Set:
        return "the SET of " + set_name(s.obj) + k;
      case StmtKind::Subset:
        return "SUBSET statement " + std::to_string(s.obj) + k;
      case StmtKind::Mapping:
        return "the MAPPING \"" + coef_name(s.obj) + "\"" + k;
      case StmtKind::Read:
        return "a READ of \"" + coef_name(s.obj) + "\"" + k;
      case StmtKind::Write:
        return "a WRITE" + k;
      case StmtKind::Display:
        return "a DISPLAY" + k;
      case StmtKind::Formula:
        return "the FORMULA of \"" + coef_name(s.obj) + "\"" + k;
      case StmtKind::Check:
        return "the range check of \"" + coef_name(s.obj) + "\"" + k;
      default:
        return "a statement the model code does not carry out" + k;
    }
  }

  // An allocation stands right after the SET of the array's highest set.
  bool allocation(const ExportedRoutine& r, int c, int last_set, bool after_set,
                  std::vector<int>& allocated, const std::vector<size_t>& exec, size_t p) {
    const int line = p < exec.size() ? d_.stmts[exec[p]].line : 0;
    if (c < 1 || c > static_cast<int>(d_.coefs.size()))
      return fail(line, r.name + " allocates coefficient " + std::to_string(c) +
                            ", which the description lacks");
    const CoefDef& cd = d_.coefs[static_cast<size_t>(c - 1)];
    // Tests the count before adding to it: the first allocation sees 0 and passes, a second sees 1
    // and is refused.
    if (allocated[static_cast<size_t>(c)]++ != 0)
      return fail(cd.line, r.name + " allocates the array of \"" + cd.name + "\" a second time");
    // For an array over the sets 2, 5 and 3 this is 5, so the allocation has to follow the SET of
    // set 5 with no other statement between them.
    const int high = cd.sets.empty() ? 0 : *std::max_element(cd.sets.begin(), cd.sets.end());
    // An array without sets is allocated before the first statement.
    if (high == 0 && p == 0) return true;
    if (!after_set || high != last_set)
      return fail(cd.line,
                  r.name + " allocates the array of \"" + cd.name + "\" after the " +
                      (after_set ? "SET of " + set_name(last_set)
                                 : std::string("statement before line ") + std::to_string(line)) +
                      ", not right after the SET of its highest set " + set_name(high));
    return true;
  }

  bool mapping_check(const ExportedRoutine& r, const ExportedCall& c,
                     const std::vector<int>& mapped, const std::vector<size_t>& exec, size_t p) {
    // The check uses up no statement, so p is only needed to find a line to report.
    const int line = p < exec.size() ? d_.stmts[exec[p]].line : 0;
    // The range test guards the index into mapped. An entry there becomes 1 when routines() passes
    // the MAPPING statement, so this accepts a check only after that point.
    if (c.number < 1 || c.number > static_cast<int>(d_.coefs.size()) ||
        mapped[static_cast<size_t>(c.number)] == 0)
      return fail(line, r.name + " checks mapping \"" + coef_name(c.number) +
                            "\" before its MAPPING statement");
    // The set the code checks against must be the one the mapping goes onto, in every MAPPING
    // statement of this coefficient.
    for (const Statement& s : d_.stmts)
      if (s.kind == StmtKind::Mapping && s.obj == c.number && s.to != c.set)
        return fail(s.line, r.name + " checks mapping \"" + coef_name(c.number) + "\" onto " +
                                set_name(c.set) + ", but it maps onto " + set_name(s.to));
    return true;
  }

  // Only formulas() changes the description, and only the reads of its FORMULA statements.
  ModelDesc& d_;
  const ModelExports& e_;
  DescError& err_;
  std::vector<DescError>& faults_;
};

}  // namespace

bool bind_model_code(ModelDesc& d, const ModelExports& code, DescError& err,
                     std::vector<DescError>* faults) {
  err = DescError{};
  std::vector<DescError> all;
  Binder b(d, code, err, all);
  // The order matters: coefficients() settles that both sides number the same coefficients, and
  // formulas() that the statement numbers agree, before zero_divides() relies on them. If a later
  // check fails, the reads already filled in stay in the description.
  const bool ok = b.coefficients() && b.held_names() && b.families() && b.formulas() &&
                  b.zero_divides() && b.routines() && b.chains();
  // The list is handed over on success too and is then empty, replacing whatever the caller's
  // vector held. After a failure it includes the fault in err.
  if (faults != nullptr) *faults = std::move(all);
  return ok;
}

}  // namespace kv::axw
