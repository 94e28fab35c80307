// Argument lists naming components, and their component numbers.
#include "simulation/argument_lists.hpp"

#include <string>

#include "frame/consistency_checks.hpp"
#include "frame/messages.hpp"
#include "frame/run_control.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "modules/set_tables.hpp"
#include "simulation/choice_support.hpp"

namespace kv {

namespace {

// Parses bracketed argument lists and works out which components of a variable they denote. CLAS
// reads word by word, driven by a state kept in the run's CLASS, and fills a ParsedArgs. CLCMPA
// checks each argument against the set the variable requires in that place and walks through the
// combinations; CLCMA1 carries subset positions up their chains and KVPARG turns the positions
// into a number. As the run holds one parse state, a list must be finished before another is
// begun. CLCMPA does not test syntaxok or meaningok, so its caller has to.
constexpr int kMarkerLimit = 512;
constexpr int kElementLength = 12;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

void CLAS(Run& run, ArgText action, Text text, int nsets, CStrs setnames, int elements,
          ParsedArgs& a, int colon, Status& st) {
  Trace tr(run, "CLAS  ", st);
  CLASS& s = run.mod<CLASS>();
  if (action != ArgText::Further) {
    a.NARG = 0;
    a.syntaxok = 1;
    a.meaningok = 1;
    a.endfound = 0;
    a.endpos = 0;
    s = CLASS{};
    for (FixedText& e : a.ARGEL) e = Text(" ");
  }
  int lastws = 0;
  // The text, a "?" under the word, the message.
  auto report = [&](Text msg) {
    if (show_marked(run, tr, text, lastws, kMarkerLimit, st)) KVTO1(run, "%t", msg, 0, st);
  };
  auto syntax = [&](Text msg) {
    a.syntaxok = 0;
    report(msg);
  };
  auto meaning = [&](Text msg) {
    a.meaningok = 0;
    report(msg);
  };
  // The next argument's place, or the report of one too many.
  auto next_arg = [&]() -> bool {
    // NARG goes up even when there is no room left, so code that stores an argument must compare
    // it with MAXARG first.
    ++a.NARG;
    if (a.NARG <= a.MAXARG) return true;
    meaning("Too many arguments. At most " + std::to_string(a.MAXARG) + " are allowed.");
    return false;
  };

  int pos = 1;
  while (true) {
    int found = 0, ws = 0, we = 0;
    KVGNW2(run, text, pos, 1, colon != 0 ? "(),:" : "(),", found, ws, we, st);
    if (st.error()) return;
    if (found == 0) break;
    pos = we + 1;
    lastws = ws;
    const Text w = text.sub(ws, we);
    const char c1 = w.at(1);
    switch (s.state) {
      case 1:
        if (w.len != 1 || c1 != '(') return syntax("Expecting '('.");
        s.state = 2;
        break;
      case 2:
        if (c1 == '"') {
          // The shortest name accepted is one character between its quotes, three characters in
          // all.
          if (w.len < 3 || w.at(w.len) != '"') {
            a.syntaxok = 0;
            a.meaningok = 0;
            return report("Element name must begin and end with \" and contain no spaces.");
          }
          if (elements == 0) {
            meaning("Element names not allowed here");
          } else if (w.len - 2 > kElementLength) {
            meaning("Element names are restricted to 12 characters.");
          } else {
            if (s.colon == 0 && !next_arg()) break;
            if (a.NARG >= 1 && a.NARG <= a.MAXARG) {
              a.set(a.NARG) = 0;
              a.el(a.NARG) = w.sub(2, w.len - 1);
            }
            s.state = colon != 0 ? 4 : 3;
          }
        } else if (!is_letter(c1)) {
          return syntax("Expecting a set name");
        } else {
          const int set = find_name(run, w, setnames, nsets, st);
          if (st.error()) return;
          if (set == 0) {
            meaning("Unknown set name '" + w.str() + "'.");
          } else if (s.colon != 0) {
            // A set name after a colon completes the element before it instead of starting a new
            // argument: "usa":REG, with REG as set 4, leaves usa in ARGEL and -4 in ARGSET. CLCMPA
            // accepts 0 and positive set numbers, not this form.
            if (a.NARG >= 1 && a.NARG <= a.MAXARG) a.set(a.NARG) = -set;
            s.colon = 0;
            s.state = 3;
          } else if (next_arg()) {
            a.set(a.NARG) = set;
            a.el(a.NARG) = Text(" ");
            s.state = 3;
          }
        }
        break;
      case 3:
        if (w.len == 1 && c1 == ',') {
          s.state = 2;
        } else if (w.len == 1 && c1 == ')') {
          a.endfound = 1;
          // Text after the closing bracket is not read; endpos tells the caller where to go on.
          a.endpos = we;
          return;
        } else {
          return syntax("Expected ',' or ')'.");
        }
        break;
      case 4:
        if (w.len != 1 || c1 != ':') return syntax("Expected ':' and setname.");
        s.colon = 1;
        s.state = 2;
        break;
      default:
        return tr.internal("E-Unexpected state");
    }
    if (st.error()) return;
  }
  // Text that runs out early is an error just for Whole. After First or Further the state stays in
  // CLASS, and the next Further call carries on from it.
  if (action != ArgText::Whole) return;
  switch (s.state) {
    case 1:
      return syntax("Expecting '('.");
    case 2:
      return syntax(elements != 0 ? "Expecting set/element followed by ')' to end arguments"
                                  : "Expecting set followed by ')' to end arguments");
    case 3:
      return syntax("Expecting ')' to end arguments");
    default:
      return syntax("Expected ':' and setname.");
  }
}

int KVPARG(Run& run, ArgOrder order, int mmarg, int narg, const int* n, const int* pos,
           Status& st) {
  Trace tr(run, "KVPARG", st);
  if (narg > mmarg) {
    tr.internal("E-MMARG is not large enough");
    return 0;
  }
  // A variable without arguments has a single component, number 1.
  if (narg <= 0) return 1;
  const int most = order == ArgOrder::FirstFastest ? 10 : 7;
  if (narg > most) {
    tr.internal("E-Not implemented");
    return 0;
  }
  // The positions, less 1, act as digits of a number whose bases are the set sizes. Sizes 3 and 4
  // with positions 2 and 3 give 1 + 2 * 3 + 1 = 8 with the first fastest, and 2 + 1 * 4 + 1 = 7
  // with the last fastest.
  int64_t r = 0, div = 1;
  for (int k = 0; k < narg; ++k) {
    const int i = order == ArgOrder::FirstFastest ? k : narg - 1 - k;
    r += (int64_t{pos[i]} - 1) * div;
    div *= n[i];
  }
  return static_cast<int>(r + 1);
}

void CLCMA1(Run& run, int p, int J, const ParsedArgs& a, const ArgChain& chain, int& mapped,
            Status& st) {
  Trace tr(run, "CLCMA1", st);
  if (J > a.NARG) {
    mapped = 1;
    return;
  }
  // The links of argument J are entries lo + 1 to hi. If argument 1 has two links and argument 2
  // has one, the starts are 0 and 2 and the end is 3, so argument 2 uses entry 3. With no links, p
  // comes back unchanged.
  const int lo = chain.start[static_cast<size_t>(J)];
  const int hi = J == a.NARG ? chain.end : chain.start[static_cast<size_t>(J + 1)];
  if (hi < lo) return tr.internal("E-Bad LEVEL");
  const RVINC5& t = run.get<RVINC5>();
  const RVINC6& m = run.get<RVINC6>();
  const int S = J >= 1 && J <= a.MAXARG ? a.ARGSET[static_cast<size_t>(J - 1)] : 0;
  // For a set of type i each link adds an offset; for other sets each link is a lookup in SSMP.
  // The type of argument J's own set decides this for its whole chain.
  const bool inter = S >= 1 && S <= t.NUMST && t.STTP(S) == 'i';
  int64_t r = p;
  for (int k = lo + 1; k <= hi; ++k) {
    const int s = chain.path.path[static_cast<size_t>(k)];
    if (inter) {
      if (s < 1 || s > t.NUMSS) return tr.internal("E-Bad SSIOS POS");
      r += t.SSIOS(s);
    } else {
      if (s < 1 || s > t.NUMSS) return tr.internal("E-Bad POS1");
      // If the map of s starts at entry 11, position 3 reads entry 13, and the value found there
      // is the position that the next link starts from.
      const int64_t mp = int64_t{t.SSMPST(s)} - 1 + r;
      if (t.SSMPST(s) < 1 || mp < 1 || mp > m.DSSMP) return tr.internal("E-Bad SSMP POS");
      r = m.SSMP(mp);
    }
  }
  mapped = static_cast<int>(r);
}

void CLCMPA(Run& run, Text vname, const ParsedArgs& a, const VarTable& vars, NumberStore& out,
            int& count, int secondnames, int& OK, int& sorted, Status& st) {
  Trace tr(run, "CLCMPA", st);
  count = 0;
  OK = 0;
  sorted = 1;
  // The arrays below have 8 places and use 1 to 7, so seven arguments are the most that fit.
  if (a.NARG >= 8) return tr.internal("E-XMMARG too small");
  // A user error: asked again in recovery mode, else the end of the run.
  auto user = [&]() { ask_again(run, tr, st); };
  int v = find_name(run, vname, vars.names, vars.n, st);
  if (st.error()) return;
  if (v == 0 && secondnames != 0) {
    v = find_name(run, vname, vars.second, vars.n, st);
    if (st.error()) return;
  }
  if (v == 0) {
    KVTO1(run, "\\n Unknown variable '%t'.", vname, 0, st);
    return user();
  }
  const std::string name(trimmed(Text(vars.names.at(v), vars.names.elen)));
  const int nargs = vars.args.args(v);
  if (nargs != a.NARG) {
    KVTO2(run, "\\n Expected %i arguments for variable '%t',", " but found %i.", Text(name), " ",
          nargs, a.NARG, st);
    return user();
  }
  // The argument sets of the variables lie one after another. If the two variables before this one
  // have 2 and 1 arguments, its own first set is entry 4.
  int64_t offset = 0;
  for (int i = 1; i < v; ++i) offset += vars.args.args(i);
  const RVINC5& t = run.get<RVINC5>();
  const RVINC3& el = run.get<RVINC3>();
  int req[8] = {}, size[8] = {}, elpos[8] = {};
  ArgChain chain;
  for (int j = 1; j <= a.NARG; ++j) {
    if (offset + j > vars.args.stnsize) return tr.internal("E-Unexpected ARG value");
    const int R = vars.args.set(offset + j);
    if (R < 1 || R > t.NUMST) return tr.internal("E-Unexpected ARG value");
    req[j] = t.SSZ(R);
    // The start is recorded for elements too; they add no links, so their stretch of the chain is
    // empty.
    chain.start[static_cast<size_t>(j)] = chain.end;
    const int S = a.ARGSET[static_cast<size_t>(j - 1)];
    if (S == 0) {
      const FixedStr<kElementLength> want(a.ARGEL[static_cast<size_t>(j - 1)].text());
      const int64_t first = t.ELAD(R);
      for (int k = 1; k <= t.SSZ(R) && elpos[j] == 0; ++k) {
        if (first < 1 || first + k - 1 > el.MMEL) break;
        int eq = 0;
        ICCHEQ(el.STEL(first + k - 1).text(), want.text(), eq, st);
        if (eq != 0) elpos[j] = k;
      }
      if (elpos[j] == 0) {
        KVTOG(run, 't', 0, "\\n Argument number %i of variable '%t' is '\"%t\"'.",
              "\\n  This is not an element of the required set '%t'.", "\\x", Text(name),
              Text(want.trim()), Text(t.STNM(R).trim()), j, 0, 0, 0, st);
        return user();
      }
      // An element counts as a set of size 1, so its index never moves in the loop below and elpos
      // supplies its position.
      size[j] = 1;
    } else if (S > 0 && S <= t.NUMST) {
      int issub = 0, level = 0;
      // The arguments share one array of links, so OFFSET has to point past those stored for
      // earlier arguments.
      chain.path.OFFSET = chain.end;
      QBSMIS(run, S, R, 0, t.NUMSS, issub, level, chain.path, st);
      if (st.error()) return;
      if (issub == 0) {
        KVTOG(run, 't', 0, "\\n Argument number %i of variable '%t' is '%t'.",
              "\\n  This is not a subset of the required set '%t'.", "\\x", Text(name),
              Text(t.STNM(S).trim()), Text(t.STNM(R).trim()), j, 0, 0, 0, st);
        return user();
      }
      chain.end += level;
      size[j] = t.SSZ(S);
    } else {
      return tr.internal("E-Unexpected ARG value");
    }
  }
  // Every combination of the arguments' positions, the first fastest.
  int idx[8] = {0, 1, 1, 1, 1, 1, 1, 1};
  // An empty set leaves no combinations, which is a success with count 0. The loop below stores
  // one number before it tests for the end, so this case must be settled first.
  for (int j = 1; j <= a.NARG; ++j)
    if (size[j] < 1) {
      OK = 1;
      return;
    }
  while (true) {
    int p[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int j = 1; j <= a.NARG; ++j) {
      if (a.ARGSET[static_cast<size_t>(j - 1)] == 0) {
        p[j - 1] = elpos[j];
      } else {
        CLCMA1(run, idx[j], j, a, chain, p[j - 1], st);
        if (st.error()) return;
      }
    }
    // Numbering uses the sizes of the required sets, not of the subsets given. With required sizes
    // 3 and 4, a subset mapped to positions 1 and 3 and an element at position 2 give components 4
    // and 6.
    const int c = KVPARG(run, ArgOrder::FirstFastest, 7, a.NARG, req + 1, p, st);
    if (st.error()) return;
    ++count;
    // Room is checked before the number is stored. out.NUM is not moved on here, so a caller that
    // wants to keep these entries must add count to it.
    INCPAR(run, out.NUM + count, out.cap, out.capname, st);
    if (st.error()) return;
    out.list[out.NUM + count - 1] = c;
    // A repeated number clears sorted as well, since the numbers must rise strictly.
    if (count > 1 && c <= out.list[out.NUM + count - 2]) sorted = 0;
    // The indexes turn like an odometer: one that passes its size goes back to 1 and the next
    // moves on. Sizes 2 and 2 give (1,1), (2,1), (1,2), (2,2). When the last one wraps, or there
    // are no arguments, j passes NARG and the loop ends.
    int j = 1;
    while (j <= a.NARG && ++idx[j] > size[j]) idx[j++] = 1;
    if (j > a.NARG) break;
  }
  OK = 1;
}

}  // namespace kv
