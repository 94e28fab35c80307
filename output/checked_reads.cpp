// Real arrays read from header-array files with the check-on-read, and the
// copy work file's reads and record counts.
#include "output/checked_reads.hpp"

#include <string>

#include "frame/install_params.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Compares the set, element and coefficient names stored beside a header array with those a read
// expects, and reports the first disagreement. QGGR7C and QGGTRV read the values first, then hand
// the description and element names the reader stored to QGCSE, which runs a CheckOnRead. That
// object lists the arguments to compare and goes through them twice: the first pass heeds level
// 'f' alone, the second any level but 'n', so a fatal disagreement wins over a warning that stands
// earlier. R7RDC and QGCSMR serve the copy work file and take no part in the check.
bool applies(char level, int pass) { return pass == 1 ? level == 'f' : level != 'n'; }

// One entry of a list compared position by position.
struct FileArg {
  // Kept apart from r because the position of a fixed element belongs to the argument itself,
  // while its names may be stored under another.
  int i = 0;  // file argument (0-based)
  int r = 0;  // the argument whose set name and element names serve it
};

// One object serves one check: run_passes appends to exp_ and file_, so a second call would list
// the arguments twice. The target and the file's description are held by reference and must
// outlive the object.
class CheckOnRead {
 public:
  CheckOnRead(Run& run, Text ckopt, const ReadCheckTarget& t, const HaSetInfo& fi, int mmrdel,
              CStrs elnames)
      : run_(run),
        t_(t),
        fi_(fi),
        mmrdel_(mmrdel),
        el_(elnames),
        m5_(run.get<RVINC5>()),
        m3_(run.get<RVINC3>()) {
    // A short setting is accepted: a missing level counts as 'w', and a missing fourth character
    // leaves the exact check off.
    ls_ = ckopt.len > 0 ? ckopt.at(1) : 'w';
    le_ = ckopt.len > 1 ? ckopt.at(2) : 'w';
    lc_ = ckopt.len > 2 ? ckopt.at(3) : 'w';
    for (char* l : {&ls_, &le_, &lc_})
      if (*l != 'f' && *l != 'n') *l = 'w';
    exact_ = ckopt.len > 3 && ckopt.at(4) == 'y';
    // The number of arguments is compared in the exact check alone, at the level for sets.
    // Otherwise fixed arguments and one-element sets are left out of the lists, so a target of 3
    // arguments with one fixed may rightly match a file array of 2.
    ln_ = exact_ ? ls_ : 'n';
  }

  // Returns the kind of the first disagreement ("" for none) and the pass
  // it was found in; the detail lines of pass 1 are written on the way.
  std::string run_passes(int& pass, Status& st) {
    if (!build_lists(st)) return "";
    for (pass = 1; pass <= 2; ++pass) {
      std::string kind = one_pass(pass, st);
      if (!kind.empty() || st.error()) return kind;
    }
    // pass stands at 3 here; QGCSE looks at it only when the kind is not empty.
    return "";
  }

 private:
  int set_size(int s) const { return s >= 1 && s <= m5_.SSZ.size() ? m5_.SSZ(s) : 0; }
  Text set_name(int s) const {
    return s >= 1 && s <= m5_.STNM.size() ? m5_.STNM(s).text() : Text("            ", 12);
  }
  bool known(int s) const { return s >= 1 && s <= m5_.STELST.size() && m5_.STELST(s) == 'k'; }
  // Name of element e of set s (blank when the tables hold none there).
  Text model_element(int s, int e) const {
    if (s < 1 || s > m5_.ELAD.size()) return Text("            ", 12);
    // ELAD holds the 1-based place of the set's first element in STEL: with ELAD 41, element 3 is
    // at 41 + 3 - 1 = 43. The sum is taken in 64 bits so that it cannot overflow before the range
    // test.
    const int64_t p = static_cast<int64_t>(m5_.ELAD(s)) + e - 1;
    if (p < 1 || p > m3_.STEL.size()) return Text("            ", 12);
    return m3_.STEL(p).text();
  }
  // Name at a place of the reader's element store (blank beyond it).
  Text file_name_at(int64_t p) const {
    if (p < 1 || p > mmrdel_ || el_.p == nullptr) return Text("            ", 12);
    return Text(el_.at(p), 12);
  }
  // The file's name of the single element of file argument i.
  std::string file_element(int i, int r) const {
    const int felt = fi_.argpos[i];
    // With status 'k' the names of the whole set lie one after another, with 'e' a single name is
    // stored, and otherwise the position itself serves as text. For elpos 5 and position 3 these
    // give place 7, place 5 and "3". The position must be at least 1, which both calls in one_pass
    // test first.
    if (fi_.status[r] == 'k') return std::string(file_name_at(fi_.elpos[r] + felt - 1).sv());
    if (fi_.status[r] == 'e') return std::string(file_name_at(fi_.elpos[r]).sv());
    return std::to_string(felt);
  }
  // Lengths must agree before the text is compared, which is why one_pass puts the string from
  // file_element into a FixedStr<12>.
  bool same_name(Text a, Text b) const { return a.len == b.len && eq_fixed_nocase(a, b); }

  bool build_lists(Status& st) {
    // Without the exact check an argument counts only when it runs over a whole set of more than
    // one element. Sets of sizes 5, 1 and 3 with the third argument fixed leave just the first.
    for (int k = 0; k < t_.nargs && k < 7; ++k)
      if (exact_ || (t_.elts[k] == 0 && set_size(t_.sets[k]) > 1)) exp_.push_back(k);
    const int acdim = fi_.nargs < 0 ? 0 : std::min(fi_.nargs, 7);
    for (int i = 0; i < acdim; ++i) {
      // argmap is 1-based and may point back to an earlier argument over the same set: 1, 2, 1
      // makes the third use the names of the first. A value out of range or pointing forward falls
      // back to the argument itself.
      int r = fi_.argmap[i] - 1;
      if (r < 0 || r > i) r = i;
      if (!exact_) {
        // A nonzero position means a single element, dropped here as fixed arguments are on the
        // target's side.
        if (fi_.argpos[i] != 0) continue;
        int found = 0;
        // The set is looked up by name because its size in the model decides whether it is listed,
        // so that both lists leave out one-element sets by the same measure.
        for (int s = 1; s <= m5_.NUMST && s <= m5_.STNM.size(); ++s)
          if (same_name(m5_.STNM(s), fi_.sets[r])) {
            found = s;
            break;
          }
        if (found == 0) {
          // A set the model does not have: the arrays cannot agree.
          if (unknown_set_ < 0) unknown_set_ = r;
          // The argument is not listed, so the later ones move up a place; one_pass therefore
          // tests unknown_set_ before it compares by position.
          continue;
        }
        if (set_size(found) <= 1) continue;
      }
      file_.push_back({i, r});
    }
    (void)st;
    return true;
  }

  // Returns at the first disagreement whose level applies in this pass. Detail lines are written
  // in pass 1 alone, so a warning gets just the summary line from QGCSE.
  std::string one_pass(int pass, Status& st) {
    const bool p1 = pass == 1;
    if (fi_.dimsmatch != 0 && fi_.setknown != 0) {
      if (applies(ln_, pass) && fi_.nargs != t_.nargs) {
        if (p1)
          KVTO2(run_, "\\n\\%\\% Number of arguments on file is %i, expected %i.", "\\x", " ", " ",
                fi_.nargs, t_.nargs, st);
        return "Number of arguments";
      }
      if (ls_ != 'n' || le_ != 'n') {
        if (unknown_set_ >= 0 && applies(ls_, pass)) {
          if (p1)
            KVTO1(run_, "\\n \\%\\% Unexpected set '%t' on the file.", fi_.sets[unknown_set_], 0,
                  st);
          return "Set";
        }
        // The lists can differ in length, and the shorter one bounds both indexes.
        const size_t n = std::min(exp_.size(), file_.size());
        for (size_t k = 0; k < n; ++k) {
          const int kk = static_cast<int>(k + 1);
          const int s = t_.sets[exp_[k]], ek = t_.elts[exp_[k]];
          const int i = file_[k].i, r = file_[k].r;
          const int felt = fi_.argpos[i];
          const bool setsame = same_name(set_name(s), fi_.sets[r]);
          if (!setsame && applies(ls_, pass)) {
            if (p1)
              KVTO2(run_, "\\n\\%\\% Set at argument %i on file is '%t' but", " expected '%t'.",
                    fi_.sets[r], set_name(s), kk, 0, st);
            return "Set";
          }
          // Reached in the exact check alone, since the other lists hold no fixed arguments. Names
          // are compared only if the sets agree and both sides have the set's names.
          if (ek >= 1 && felt >= 1) {
            if (setsame && known(s) && fi_.status[r] == 'k') {
              const std::string fe = file_element(i, r);
              if (!same_name(model_element(s, ek), FixedStr<12>(fe)) && applies(le_, pass)) {
                if (p1)
                  KVTO2(run_, "\\n\\%\\% Element at argument %i on file is '%t' but",
                        "\\n  expected '%t'.", fe, model_element(s, ek), kk, 0, st);
                return "Element";
              }
            }
          } else if (exact_ && ek >= 1 && felt == 0) {
            // One side has an element and the other a whole set, which concerns both levels:
            // either being 'f' makes it fatal. With "wfny" it is found in pass 1, with "wnny" in
            // pass 2. The set's names must be known because the message quotes the expected
            // element.
            if ((!p1 || le_ == 'f' || ls_ == 'f') && known(s)) {
              if (p1)
                KVTO2(run_,
                      "\\n\\%\\% Found set '%t' at argument %i on file but\\n  expected element "
                      "'%t'.",
                      "\\x", fi_.sets[r], model_element(s, ek), kk, 0, st);
              return "Set/Element";
            }
          } else if (exact_ && ek == 0 && felt >= 1) {
            // No test of known here: file_element falls back to the position number when the file
            // has no names.
            if (!p1 || le_ == 'f' || ls_ == 'f') {
              if (p1)
                KVTO2(run_,
                      "\\n\\%\\% Found element '%t' at argument %i on file but\\n  expected set "
                      "'%t'.",
                      "\\x", file_element(i, r), set_name(s), kk, 0, st);
              return "Set/Element";
            }
          }
          if (st.error()) return "";
        }
        // Names within whole sets are compared after the loop above has gone through every
        // argument, so a reported set disagreement at a later argument comes before an element
        // disagreement at an earlier one.
        if (le_ != 'n') {
          for (size_t k = 0; k < n; ++k) {
            const int s = t_.sets[exp_[k]];
            const int r = file_[k].r;
            if (!same_name(set_name(s), fi_.sets[r]) || !known(s) || fi_.status[r] != 'k') continue;
            for (int j = 1; j <= set_size(s); ++j) {
              const Text fn = file_name_at(static_cast<int64_t>(fi_.elpos[r]) + j - 1);
              if (same_name(model_element(s, j), fn) || !applies(le_, pass)) continue;
              if (p1) {
                KVTO2(run_, "\\n\\%\\% Element number %i in set at argument %i on file",
                      "\\n  is '%t' but expected '%t'.", fn, model_element(s, j), j,
                      static_cast<int>(k + 1), st);
                if (!st.error()) KVTO1(run_, "(Set is '%t'.)", set_name(s), 0, st);
              }
              return "Element";
            }
          }
        }
      }
    }
    // The coefficient name does not need the set information, so it is compared even when setknown
    // is 0.
    if (fi_.dimsmatch != 0 && lc_ != 'n' && !same_name(t_.name, fi_.coeff) && applies(lc_, pass)) {
      if (p1)
        KVTO2(run_, "\\n\\%\\% Coefficient name on file is '%t' but", " expected '%t'.", fi_.coeff,
              t_.name, 0, 0, st);
      return "Coefficient";
    }
    return "";
  }

  Run& run_;
  const ReadCheckTarget& t_;
  const HaSetInfo& fi_;
  int mmrdel_;
  CStrs el_;
  const RVINC5& m5_;
  const RVINC3& m3_;
  char ls_, le_, lc_, ln_;
  bool exact_;
  // Target arguments that take part, 0-based; entry k is compared with entry k of file_.
  std::vector<int> exp_;
  std::vector<FileArg> file_;
  // First file argument whose set the model lacks, -1 for none; it stays -1 in the exact check,
  // which skips the lookup.
  int unknown_set_ = -1;
};

}  // namespace

void QGCSE(Run& run, int unit, Text ckopt, Text header, const ReadCheckTarget& target,
           const HaSetInfo& fi, int mmrdel, CStrs elnames, int& ckok, Status& st) {
  Trace tr(run, "QGCSE ", st);
  ckok = 1;
  CheckOnRead check(run, ckopt, target, fi, mmrdel, elnames);
  int pass = 0;
  const std::string kind = check.run_passes(pass, st);
  // An error during the check leaves ckok at 1, so a caller must look at st before trusting ckok.
  if (st.error() || kind.empty()) return;
  ckok = 0;
  if (pass == 1) {
    KVTO2(run, "(%t information mismatch reading", " from header '%t')", kind, header, 0, 0, st);
    if (st.error()) return;
    KVTUN(run, unit);
    KVTO(run, " To turn off check-on-read, see KVD-3 section 4.4.", st);
    if (st.error()) return;
    return tr.fail("E:Check-on-read fatal error");
  }
  KVTO2(run, "(\\%\\%WARNING. %t info mismatch reading", " from header '%t')", kind, header, 0, 0,
        st);
  if (st.error()) return;
  // The warning is put in the status after the message calls, whose errors return first, and is
  // counted once however many names differ.
  st.set("W-Check-on-read warning (see KVD-3, section 4.4)");
  KVWRN(run, "in", 1);
}

void QGGR7C(Run& run, int unit, Text header, float* array, Section7 sec, int echo,
            FixedStr<70>& lname, RealStore work, Text ckopt, const ReadCheckTarget& target,
            NameStore el, Status& st) {
  Trace tr(run, "QGGR7C", st);
  // A setting of "nnny" still requests the description, but with all three levels at 'n' the check
  // then finds nothing.
  const int request = eq_fixed(ckopt, "nnnn") ? 0 : 1;
  HaSetInfo fi;
  FGR7CE(run, unit, header, array, sec, echo, lname, request, fi, 7, el, work, st);
  if (st.error() || request == 0) return;
  // ckok is dropped here; the caller learns the outcome from st, after the values have already
  // been read.
  int ckok = 1;
  QGCSE(run, unit, ckopt, header, target, fi, el.cap, el.names, ckok, st);
}

void QGGTRV(Run& run, int unit, Text header, RealStore to, int foundsz[7], int maxarg,
            FixedStr<70>& lname, int echo, Text ckopt, const ReadCheckTarget& target, NameStore el,
            Status& st) {
  Trace tr(run, "QGGTRV", st);
  const int request = eq_fixed(ckopt, "nnnn") ? 0 : 1;
  HaSetInfo fi;
  GRVADE(run, unit, header, to, foundsz, maxarg, lname, request, fi, 7, el, echo, st);
  if (st.error() || request == 0) return;
  int ckok = 1;
  QGCSE(run, unit, ckopt, header, target, fi, el.cap, el.names, ckok, st);
}

void R7RDC(Run& run, int unit, int irec, const int bd[7], float* array, const int start[7],
           const int expsz[7], Status& st) {
  Trace tr(run, "R7RDC ", st);
  int size[7] = {1, 1, 1, 1, 1, 1, 1};
  // The values and their sizes come from one call, so array may already be changed when the sizes
  // turn out wrong.
  RD7RM(run, unit, "dir", " ", irec, bd, array, start, size, st);
  if (st.error()) return;
  for (int d = 0; d < 7; ++d)
    if (size[d] != expsz[d]) return tr.fail("E-Sizes not as expected");
}

int QGCSMR(Run& run, int csno, Status& st) {
  Trace tr(run, "QGCSMR", st);
  int mmrdr = 0;
  KVBNF1(run, "mmrdr", mmrdr, st);
  if (st.error()) return 0;
  const int64_t cap = static_cast<int64_t>(mmrdr) - 20;
  const RVINC1& m1 = run.get<RVINC1>();
  const RVINC5& m5 = run.get<RVINC5>();
  if (csno < 1 || csno > m1.CSNIND.size() || csno > m1.CSSTNP.size() || cap < 1) {
    tr.internal("E - csno out of range");
    return 0;
  }
  const int nargs = m1.CSNIND(csno);
  const int64_t p0 = m1.CSSTNP(csno);
  if (nargs < 0 || nargs > 7 || p0 < 1 || p0 + nargs - 1 > m1.CSSTN.size()) {
    tr.internal("E-CSSTN problem");
    return 0;
  }
  int64_t z[7] = {1, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < nargs; ++k) {
    const int s = m1.CSSTN(p0 + k);
    // A set number outside the tables counts as size 0.
    z[k] = s >= 1 && s <= m5.SSZ.size() ? std::max(m5.SSZ(s), 0) : 0;
  }
  // Multiplies leading sizes while the product fits in one block. A zero size makes p 0, which
  // lets the loop run to the end, so the result is 2 and the division below never meets p = 0.
  int64_t p = 1;
  int m = 0;
  while (m < nargs && p * z[m] <= cap) p *= z[m++];
  if (m == nargs) return 2;
  // Dimension m is cut into pieces of q, and each later index needs its own blocks. With cap 100
  // and sizes 10, 30, 4: p = 10, q = 10, 3 pieces times 4 make 12 blocks, and the record of sizes
  // brings the result to 13.
  const int64_t q = cap / p;
  int64_t blocks = z[m] == 0 ? 0 : (z[m] - 1) / q + 1;
  for (int k = m + 1; k < nargs; ++k) blocks *= z[k];
  return static_cast<int>(std::min<int64_t>(blocks + 1, INT32_MAX));
}

}  // namespace kv
