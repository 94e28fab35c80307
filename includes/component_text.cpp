// Component numbers and the texts that name components.
#include "includes/component_text.hpp"

#include <algorithm>
#include <string>

#include "frame/consistency_checks.hpp"
#include "frame/conversion.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// An object's argument count, packed argument set numbers and name.
struct Object {
  int narg = 0;
  // Points into the model's tables and is not owned.
  const IArray* stn = nullptr;
  int64_t start = 0;  // place of its first argument set in *stn
  FixedStr<15> name;
};

// Object number of a table with count entries; without a table of starts
// (stnp null) its argument sets follow those of all earlier entries.
template <class Names>
bool take_object(int number, int count, const IArray& nind, const IArray& stn, const IArray* stnp,
                 const Names& names, Object& o) {
  // On false o is left as it was. The argument count is not checked here; QGCVAC does that before
  // using it.
  if (number < 1 || number > count) return false;
  o.narg = nind(number);
  o.stn = &stn;
  if (stnp != nullptr) {
    o.start = (*stnp)(number);
  } else {
    o.start = 1;
    // With argument counts 2, 0 and 3, object 3 starts at place 3 and object 4 at place 6.
    for (int i = 1; i < number; ++i) o.start += nind(i);
  }
  o.name = names(number);
  return true;
}

}  // namespace

// Splits a 1-based component number into 1-based arguments, the first varying fastest. With sizes
// 2 and 3, component 4 leaves 3 after subtracting one; 3 / 2 gives 1, so the second argument is 2,
// and the remainder 1 makes the first 2. On an error some entries of args may already be set.
void KVCNTA(Run& run, int cmpno, int narg, int maxarg, const int* setsz, int* args, Status& st) {
  Trace tr(run, "KVCNTA", st);
  if (narg >= 8 || narg > maxarg) return tr.internal("E-NARG too big");
  // Without arguments args stays untouched and cmpno is not checked.
  if (narg <= 0) return;
  int64_t div[8];
  div[0] = 1;
  // How many components one step of each argument skips: sizes 2 and 3 give 1, 2 and 6.
  for (int i = 0; i < narg; ++i) div[i + 1] = div[i] * setsz[i];
  int64_t r = int64_t{cmpno} - 1;
  for (int i = narg - 1; i >= 0; --i) {
    // An empty set among the earlier arguments makes the step 0.
    if (div[i] < 1) return tr.internal("E-Cannot divide by DIV here");
    const int64_t q = r / div[i];
    // Only the last argument can show that cmpno is too large: for sizes 2 and 3, component 7
    // gives q = 3. The message has its own status, so trouble in showing it doesn't affect st.
    if (i == narg - 1 && q >= setsz[narg - 1]) {
      Status ms;
      KVTOG(run, 't', 0, "CMPNO=%i, NARG=%i, N1=%r, SETSZ(NARG)=%r", "\\x", "\\x", " ", " ", " ",
            cmpno, narg, static_cast<float>(q), static_cast<float>(setsz[narg - 1]), ms);
      return tr.internal("E-CMPNO too big");
    }
    const int64_t ai = q + 1;
    // The lower bound catches cmpno = 0, where the division for the first argument gives -1 and so
    // argument 0.
    if (ai < 1 || ai > setsz[i]) return tr.internal("E-Argument out of range");
    args[i] = static_cast<int>(ai);
    r -= div[i] * q;
  }
}

// Joins element names, or plain numbers where a set has no known elements. Two or more items get
// parentheses, as in "(food,north)"; a single item stays bare and QGCVAC adds them. The text is
// built aside and stored only once it fits; on an error len is not set.
void KVATC2(Run& run, int narg, int maxarg, const int* args, const int* setno, Text separator,
            int quote, MutText out, int& len, Status& st) {
  Trace tr(run, "KVATC2", st);
  if (narg > maxarg) {
    TSTLEI(run, narg, maxarg, "E 1 110", st);
    const std::string m = st.str();
    return tr.fail(m);
  }
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  out.assign(" ");
  if (narg <= 0) {
    out.assign("1");
    len = 1;
    return;
  }
  std::string text;
  if (narg >= 2) text = "(";
  for (int i = 0; i < narg; ++i) {
    const int s = setno[i];
    std::string item;
    if (s >= 1 && s <= t.NUMST && t.STELST(s) == 'k') {
      // Element place in STEL: a set starting at 11 has its third element at 13.
      const int64_t at = int64_t{t.ELAD(s)} + args[i] - 1;
      if (args[i] < 1 || at < 1 || at > el.MMEL) return tr.internal("E-Element position problem");
      item = std::string(el.STEL(at).trim());
      // Only element names are quoted, never numbers.
      if (quote != 0) item = "\"" + item + "\"";
    } else {
      FixedStr<12> num;
      int n = 0;
      KVPITC(run, args[i], num, n, st);
      if (st.error()) return;
      item = std::string(num.text().sub(1, n).sv());
    }
    if (text.size() + item.size() > static_cast<size_t>(out.len)) {
      return tr.fail("E-CHAR too short");
    }
    text += item;
    if (i < narg - 1) {
      if (text.size() + static_cast<size_t>(separator.len) > static_cast<size_t>(out.len)) {
        return tr.fail("E-CHAR too short");
      }
      text += separator.sv();
    }
  }
  if (narg >= 2) {
    // The checks in the loop leave no room for the closing parenthesis, so it needs its own.
    if (text.size() + 1 > static_cast<size_t>(out.len)) return tr.fail("E-CHAR too short");
    text += ")";
  }
  out.assign(text);
  len = static_cast<int>(text.size());
}

// Joins set names in parentheses, even for a single one. Without arguments len is 0 and out stays
// untouched.
void KVAGST(Run& run, int narg, int maxarg, const int* list, int first, const Text* names,
            Text separator, MutText out, int& len, Status& st) {
  Trace tr(run, "KVAGST", st);
  len = 0;
  if (narg <= 0) return;
  if (narg > maxarg) return tr.internal("E-NARG too big");
  std::string text = "(";
  // Only the first character of the separator is used, with a comma if it is empty.
  const char sep = separator.len > 0 ? separator.p[0] : ',';
  for (int i = 1; i <= narg; ++i) {
    // Both first and the entries of list count from 1: with first = 1 the first entry is list[0],
    // and an entry of 4 means names[3].
    const std::string_view name = trimmed(names[list[first + i - 2] - 1]);
    // The extra 1 is for the separator or closing parenthesis that follows each name.
    if (text.size() + name.size() + 1 > static_cast<size_t>(out.len)) {
      DCDEV("E 3 110", st);
      const std::string m = st.str();
      return tr.fail(m);
    }
    text += name;
    text += i < narg ? sep : ')';
  }
  out.assign(text);
  len = static_cast<int>(text.size());
}

// Gives the object's name followed by its arguments. With usecmp 0 they come from a; otherwise a
// positive cmpno is split into arguments, and cmpno 0 gives the set names instead, as in
// "X(COM,REG)".
void QGCVAC(Run& run, Text kind, int number, int usecmp, int cmpno, const int a[7], Text separator,
            int quote, MutText out, int& len, Status& st) {
  Trace tr(run, "QGCVAC", st);
  const auto& c = run.get<RVINC1>();
  const auto& t = run.get<RVINC5>();
  const std::string_view k = trimmed(kind);
  // The object's argument count, argument set numbers and name.
  Object o;
  bool known = true;
  if (k == "cs") {
    known = take_object(number, c.NUMCS, c.CSNIND, c.CSSTN, &c.CSSTNP, c.CSNAM, o);
  } else if (k == "va") {
    known = take_object(number, c.NUMVC, c.VCNIND, c.VCSTN, &c.VCSTNP, c.VCNAM, o);
  } else if (k == "vb") {
    // These two kinds have no table of starts, so the place is summed up from the earlier counts.
    known = take_object(number, c.NUMBVC, c.BVCNIN, c.BVCSTN, nullptr, c.BVCNAM, o);
  } else if (k == "vc") {
    known = take_object(number, c.NUMCVC, c.CVCNIN, c.CVCSTN, nullptr, c.CVCNAM, o);
  } else {
    return tr.internal("E-Unexpected CSVCTP:" + std::string(kind.sv()));
  }
  if (!known) return tr.internal(k == "cs" ? "E - csno out of range" : "E-VCNO out of range");
  const int narg = o.narg;
  const IArray* stn = o.stn;
  const int64_t start = o.start;
  const FixedStr<15> name = o.name;
  if (narg < 0 || narg > 7 || start < 1 || start - 1 + narg > stn->size()) {
    return tr.internal("E-Unexpected argument sets");
  }
  int sets[7] = {0, 0, 0, 0, 0, 0, 0};
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
  for (int j = 0; j < narg; ++j) {
    sets[j] = (*stn)(start + j);
    if (sets[j] < 1 || sets[j] > t.NUMST) return tr.internal("E-Unexpected argument sets");
    sizes[j] = t.SSZ(sets[j]);
  }
  const int L = QBSLL(name);
  const std::string nm(name.text().sub(1, L).sv());

  FixedStr<128> text;
  int tlen = 0;
  bool setform = false;
  int pos[7];
  // The given positions serve as they are unless a component number replaces the first narg of
  // them.
  std::copy(a, a + 7, pos);
  if (usecmp != 0) {
    if (cmpno < 0) return tr.internal("E-Unexpected Cmpno");
    if (cmpno == 0) {
      setform = true;
      std::vector<Text> setnames;
      // All set names are listed in order, so that a set's number finds its name directly.
      for (int s = 1; s <= t.NUMST; ++s) setnames.push_back(t.STNM(s));
      const int list[7] = {sets[0], sets[1], sets[2], sets[3], sets[4], sets[5], sets[6]};
      KVAGST(run, narg, 7, list, 1, setnames.data(), ",", text, tlen, st);
      if (st.error()) return;
    } else {
      // Without arguments the size is 1, so the only positive component number accepted is 1.
      int64_t size = 1;
      for (int j = 0; j < narg; ++j) size *= sizes[j];
      if (cmpno > size) {
        Status ms;
        KVTOG(run, 't', 0, "ThisName=%t, cmpno=%i, ThisSize=%i", "\\x", "\\x", name, " ", " ",
              cmpno, static_cast<int>(std::min<int64_t>(size, INT32_MAX)), 0.0f, 0.0f, ms);
        KVTOG(run, 't', 0, "CSVCNO=%i, CSVCTP=%t", "\\x", "\\x", kind, " ", " ", number, 0, 0.0f,
              0.0f, ms);
        return tr.internal("E-CMPNO out of range");
      }
      KVCNTA(run, cmpno, narg, 7, sizes, pos, st);
      if (st.error()) return;
    }
  }
  if (narg > 0 && !setform) {
    KVATC2(run, narg, 7, pos, sets, separator, quote, text, tlen, st);
    if (st.error()) return;
  }
  const std::string body(text.text().sub(1, tlen).sv());
  std::string result;
  // KVATC2 leaves a single argument bare, while all other texts already have their parentheses, so
  // only that case adds them.
  if (narg == 0) {
    result = nm;
  } else if (narg == 1 && !setform) {
    result = nm + "(" + body + ")";
  } else {
    result = nm + body;
  }
  out.assign(result);
  // A result longer than out is not an error here; len is held to the room there is.
  len = std::min(static_cast<int>(result.size()), out.len);
}

}  // namespace kv
