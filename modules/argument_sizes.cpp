// Argument sizes and places in the generic coefficient memory.
#include "modules/argument_sizes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"

namespace kv {

namespace {

// Size of set s, or -1 when s is no set of the table.
int set_size(const RVINC5& t, int s) { return (s >= 1 && s <= t.MMNST) ? t.SSZ(s) : -1; }

// The k-th argument set (1-based) of a packed list, 0 outside it.
int arg_set(const IArray& stn, int start, int k) {
  // Computed in 64 bits so that a large start cannot overflow. Start 5 and k = 3 read place 7; the
  // 0 for a place outside the list is no valid set number, so set_size turns it into -1.
  const int64_t p = int64_t{start} + k - 1;
  return (p >= 1 && p <= stn.size()) ? stn(p) : 0;
}

// Seven is the number of dimensions that CSDIM and VCDIM are filled for, so a larger count would
// index past them.
int clamp_count(int n) { return n < 0 ? 0 : (n > 7 ? 7 : n); }

// size x d for a set size d >= 0, held at 2^31 once past the 32-bit range,
// so that a product of seven set sizes can neither wrap nor pass as small.
int64_t times_set_size(int64_t size, int d) {
  // The held size is at most 2^31 and d is below 2^31, so the product fits in 64 bits. For
  // example, 100000 x 100000 is held at 2147483648, and a later set of size 0 still brings it to
  // 0.
  constexpr int64_t kPast32 = int64_t{INT32_MAX} + 1;
  return std::min(size * d, kPast32);
}

}  // namespace

void QGBPRE(Run& run, bool prelim, bool bcv, Status&) {
  if (!prelim || bcv) return;
  auto& p = run.mod<QGPASS>();
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  p.TPRCM = 0;
  p.TPICM = 0;
  // The -1 tells QGAPR1 to give the coefficient no place in the generic memories; those flagged
  // 'y' start at 0 and get one there.
  for (int k = 1; k <= c.NUMCS; ++k) c.CSWKST(k) = c.CSSMCH(k) == 'y' ? 0 : -1;
  for (int k = 1; k <= c.NUMCS; ++k) {
    const int n = clamp_count(c.CSNIND(k));
    // Real arguments stay at -1 until QGAPR1 knows the set sizes, and the rest are 1 so that they
    // do not affect a product. Two arguments give -1, -1, 1, 1, 1, 1, 1.
    for (int j = 1; j <= 7; ++j) c.CSDIM(k, j) = j <= n ? -1 : 1;
  }
  p.TPSSMP = 0;
  for (int s = 1; s <= t.NUMSS; ++s) t.SSMPST(s) = 0;
}

void QGAPR1(Run& run, Text, bool prelim, Status& st) {
  Trace tr(run, "QGAPR1", st);
  auto& p = run.mod<QGPASS>();
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  auto& ps = run.mod<PSIMMOD2>();
  p.ARGSZK = 1;
  // The two parts count their places separately: the preliminary call handles coefficients marked
  // 'n' with the QGPASS counters, any other call those marked 'y' with the PSIMMOD2 counters.
  int& ur = prelim ? p.TPRCM : ps.TPRCMPS;
  int& ui = prelim ? p.TPICM : ps.TPICMPS;
  ur = 0;
  ui = 0;
  const char part = prelim ? 'n' : 'y';
  for (int k = 1; k <= c.NUMCS; ++k) {
    if (c.CSPOSTSIM(k) != part) continue;
    const int n = clamp_count(c.CSNIND(k));
    int64_t size = 1;
    for (int j = 1; j <= 7; ++j) {
      int d = 1;
      if (j <= n) {
        d = set_size(t, arg_set(c.CSSTN, c.CSSTNP(k), j));
        if (d < 0) return tr.internal("E-Set size should not be negative");
      }
      c.CSDIM(k, j) = d;
      size = times_set_size(size, d);
    }
    // The dimensions are already stored at this point, and own_array_places relies on them.
    // Clearing the mark uses it up, so a repeated preliminary call needs QGBPRE first to set it
    // again.
    if (prelim && c.CSWKST(k) == -1) {
      c.CSWKST(k) = 0;
      continue;
    }
    int* u;
    if (c.CSTP(k) == 'r') {
      u = &ur;
    } else if (c.CSTP(k) == 'i') {
      u = &ui;
    } else {
      return tr.internal("E-Unexpected CSTP");
    }
    // Checked in 64 bits before the counter grows, because both the counter and the start place
    // are 32-bit; a size held at 2^31 always fails here.
    if (int64_t{*u} + size > INT32_MAX) return tr.internal("E-Coefficient memory too large");
    // Places are 1-based: with 10 in use, a coefficient of size 6 starts at 11 and the counter
    // becomes 16. One of size 0 takes no room, so the next of its type starts at the same place.
    c.CSWKST(k) = *u + 1;
    *u += static_cast<int>(size);
  }
  // The entry after the last subset gets the first free place of SSMP, provided the array has room
  // for it.
  if (t.SSMPST.allocated() && t.NUMSS + 1 <= t.SSMPST.size()) t.SSMPST(t.NUMSS + 1) = p.TPSSMP + 1;
}

void own_array_places(Run& run, int64_t& reals, int64_t& integers) {
  const auto& c = run.get<RVINC1>();
  reals = integers = 0;
  for (int k = 1; k <= c.NUMCS; ++k) {
    // Not in the generic memory (QGBPRE marks those kept by the model), nor
    // on the copy work file.
    if (c.CSPOSTSIM(k) != 'n' || c.CSSMCH(k) == 'y' || c.CSOW(k) != 0) continue;
    int64_t size = 1;
    // A dimension still at -1 counts as 0, so a coefficient of unknown size adds nothing to the
    // totals.
    for (int j = 1; j <= 7; ++j) size = times_set_size(size, std::max(c.CSDIM(k, j), 0));
    if (c.CSTP(k) == 'r') {
      reals += size;
    } else if (c.CSTP(k) == 'i') {
      integers += size;
    }
  }
}

void QGCVSIZ(Run& run, Text kind, int number, int64_t& size, Status& st) {
  Trace tr(run, "QGCVSIZ", st);
  const auto& c = run.get<RVINC1>();
  const auto& t = run.get<RVINC5>();
  const std::string_view k = trimmed(kind);
  const IArray* stn;
  int start, count;
  if (k == "cs") {
    if (number < 1 || number > c.NUMCS) return tr.internal("E - csno out of range");
    stn = &c.CSSTN;
    start = c.CSSTNP(number);
    count = c.CSNIND(number);
  } else if (k == "vc") {
    if (number < 1 || number > c.NUMVC) return tr.internal("E - vcno out of range");
    const char s = c.VCSTAT(number);
    if (s != 'c' && s != 'b' && s != 'B') {
      // The detail message gets a status of its own, leaving st to the internal error that
      // follows.
      Status own;
      KVTO2(run, "Variable %t number %i not in condensed model or backsolved for", "\\x",
            c.VCNAM(number).text(), " ", number, 0, own);
      return tr.internal("E-Bad variable number");
    }
    stn = &c.VCSTN;
    start = c.VCSTNP(number);
    count = c.VCNIND(number);
  } else {
    return tr.internal("E-bad csvctp (cs/vc)");
  }
  // With no arguments the loop does not run and the size stays 1, that of a scalar.
  size = 1;
  for (int j = 1; j <= clamp_count(count); ++j) {
    const int d = set_size(t, arg_set(*stn, start, j));
    if (d < 0) return tr.internal("E-Set size should not be negative");
    size *= d;
  }
}

void QGAPR2(Run& run, Text, int doit, int64_t& eqsize, int64_t& vcsize, int64_t& bigvc,
            Status& st) {
  Trace tr(run, "QGAPR2", st);
  // The three totals are left as the caller had them, so they hold results only when doit is not
  // 0.
  if (doit == 0) return;
  auto& c = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  for (int v = 1; v <= c.NUMVC; ++v) {
    const int n = clamp_count(c.VCNIND(v));
    for (int j = 1; j <= 7; ++j)
      c.VCDIM(v, j) = j <= n ? set_size(t, arg_set(c.VCSTN, c.VCSTNP(v), j)) : 1;
  }
  eqsize = 0;
  for (int e = 1; e <= c.NUMEQ; ++e) {
    if (c.EQSTAT(e) != 'c') continue;
    int64_t s = 1;
    for (int j = 1; j <= clamp_count(c.EQNIND(e)); ++j)
      s *= set_size(t, arg_set(c.EQSTN, c.EQSTNP(e), j));
    eqsize += s;
  }
  vcsize = 0;
  bigvc = 1;
  for (int v = 1; v <= c.NUMVC; ++v) {
    const char s = c.VCSTAT(v);
    if (s != 'c' && s != 'b') continue;
    int64_t n = 0;
    QGCVSIZ(run, "vc", v, n, st);
    if (st.error()) return;
    // Variables with status 'b' count toward the largest size but not the total. Sizes 10 and 20
    // with 'c' and 50 with 'b' give vcsize 30 and bigvc 50.
    if (s == 'c') vcsize += n;
    if (n > bigvc) bigvc = n;
  }
}

void QGOBSZ(Run& run, int N, const int32_t* counts, int nstn, const int32_t* stn, const char* flags,
            int64_t* sizes, Status& st) {
  Trace tr(run, "QGOBSZ", st);
  const auto& t = run.get<RVINC5>();
  // The number of set entries taken by the objects before this one. With counts 2 and 1, the first
  // object reads entries 1 and 2 of stn and the second reads entry 3.
  int64_t p = 0;
  for (int i = 0; i < N; ++i) {
    const int n = counts[i] < 0 ? 0 : counts[i];
    if (flags[i] == 'y') {
      int64_t s = 1;
      for (int j = 1; j <= n; ++j) {
        const int64_t q = p + j;
        const int d = q <= nstn ? set_size(t, stn[q - 1]) : -1;
        if (d < 0) return tr.internal("E-Set size should not be negative");
        s *= d;
      }
      sizes[i] = s;
    } else if (flags[i] == 'n') {
      sizes[i] = 0;
    } else {
      return tr.internal("E-Unexpected OBINCH");
    }
    // Objects flagged 'n' move the offset too, since their set numbers are in the packed list all
    // the same.
    p += n;
  }
}

}  // namespace kv
