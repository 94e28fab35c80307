// VORSID and VORSOS: residuals of a solution from the kept matrix entries,
// the report of equations not satisfied accurately, and the check of the
// unscaled problem.
#include "simulation/residual_check.hpp"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/file_layer.hpp"
#include "core/le_bytes.hpp"
#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/strings.hpp"
#include "frame/trace.hpp"
#include "frame/warning_counter.hpp"
#include "hafile/ha_io.hpp"
#include "hafile/hafile.hpp"
#include "startup/close_position.hpp"

namespace kv {

// Computes the residual b - Ax of a solution from the kept matrix entries and warns about
// equations whose residual is large against the size of their terms. VORSID takes the entries as
// kept, while VORSOS first unscales b and has in-memory entries unscaled as they are read; both
// then run residuals, which picks the MA48, file or coordinate form. The sums are built in the
// context's dsums, asums and W, so a call overwrites those. KVEQN1 names equations for the
// warnings, cuts a name to 128 characters, and leaves name and length untouched when no name
// function is installed.
void KVEQN1(Run& run, int equation, FixedStr<128>& name, int& length, Status& /*st*/) {
  const KVEQN1M& h = run.get<KVEQN1M>();
  if (!h.name) return;
  std::string s;
  h.name(equation, s);
  if (s.size() > 128) s.resize(128);
  name = Text(s);
  length = static_cast<int>(s.size());
}

namespace {

constexpr const char* kBadKept = "E-Kept matrix entries do not fit the order";

// The unscaled values of the kept entries (VORSOS): value / (R(row) C(col)).
struct Unscale {
  // Both are indexed from 0. A row factor of 2 and a column factor of 4 turn a kept 8 into 1.
  std::span<const float> R, C;
  float operator()(float v, int row, int col) const {
    return (1.0f / (R[static_cast<size_t>(row)] * C[static_cast<size_t>(col)])) * v;
  }
};

// The row sums of one product, by the index the entries are summed under.
struct Sums {
  // ds is the signed sum that enters the residual; as adds up the absolute terms and gives the
  // scale the residual is judged by. Terms 1000 and -999 leave 1 in ds and 1999 in as.
  std::span<double> ds;
  std::span<float> as, rm;
  void clear(int n) {
    for (int i = 0; i < n; ++i) {
      ds[static_cast<size_t>(i)] = 0.0;
      as[static_cast<size_t>(i)] = 0.0f;
      rm[static_cast<size_t>(i)] = 0.0f;
    }
  }
  // The term v * xv of row i (0-based): the product is exact in double.
  void add(int i, float v, float xv) {
    const size_t k = static_cast<size_t>(i);
    const double t = static_cast<double>(v) * static_cast<double>(xv);
    as[k] = static_cast<float>(static_cast<double>(as[k]) + std::fabs(t));
    ds[k] += t;
    if (v != 0.0f && std::isgreater(xv, rm[k])) rm[k] = xv;
  }
  // Puts the sums in output order: output i takes those of position pos(i);
  // tmp (n) carries them, so the double sums pass through single precision.
  template <class Pos>
  void reorder(int n, std::span<float> tmp, Pos pos) {
    // The detour through tmp is needed because an output may overwrite a position still to be
    // read: with positions 1, 0, storing output 0 in place would destroy the value output 1 needs.
    for (int i = 0; i < n; ++i) tmp[static_cast<size_t>(i)] = static_cast<float>(ds[pos(i)]);
    for (int i = 0; i < n; ++i) ds[static_cast<size_t>(i)] = tmp[static_cast<size_t>(i)];
    for (int i = 0; i < n; ++i) tmp[static_cast<size_t>(i)] = as[pos(i)];
    for (int i = 0; i < n; ++i) as[static_cast<size_t>(i)] = tmp[static_cast<size_t>(i)];
    for (int i = 0; i < n; ++i) tmp[static_cast<size_t>(i)] = rm[pos(i)];
    for (int i = 0; i < n; ++i) rm[static_cast<size_t>(i)] = tmp[static_cast<size_t>(i)];
  }
};

bool in_order(int v, int n) { return v >= 1 && v <= n; }

// A read of the matrix file failed: its report and the routine's trace.
void file_read_failed(Run& run, int unit, int ios, Trace& tr, Status& st) {
  if (ios == kIosEof) {
    KVEOFE(run, unit, st);
  } else {
    KVRERR(run, unit, ios, st);
  }
  tr.fail();
}

// The coordinate entries from the matrix file; false after a failure.
bool file_entries(Run& run, SparseSolveContext& c, bool header_switch, Text header,
                  std::span<const float> x, Sums& s, Trace& tr, Status& st) {
  const int unit = c.matrix_unit, n = c.n;
  unsigned char rec[16];
  int count = c.nz;
  if (header_switch) {
    char buf[4];
    POSFIL(run, unit, header, buf, 4, st);
    if (st.error()) return false;
    // With the switch on, a record ahead of the entries holds their number in its second four
    // bytes. With it off, the file is read from its start and the number comes from c.nz.
    const int ios = ha::read_prefix(run, unit, rec, 8);
    if (ios != 0) {
      file_read_failed(run, unit, ios, tr, st);
      return false;
    }
    count = get_int4(rec + 4);
    if (count < 0) {
      KVTO1(run, "\\n \\%\\% The matrix file gives %i as its number of entries.", " ", count, st);
      if (st.error()) return false;
      tr.fail("E-Bad matrix file");
      return false;
    }
    // The context takes the file's number only after the sign test; a later call with the switch
    // off would go by it.
    c.nz = count;
  } else {
    KVREW(run, unit, st);
    if (st.error()) return false;
  }
  // An entry is a value, a row and a column of four bytes each. With the switch on four more bytes
  // come first, so the value is at offset 4, the row at 8 and the column at 12.
  const int len = header_switch ? 16 : 12, off = header_switch ? 4 : 0;
  for (int k = 1; k <= count; ++k) {
    const int ios = ha::read_prefix(run, unit, rec, len);
    if (ios != 0) {
      file_read_failed(run, unit, ios, tr, st);
      return false;
    }
    const float v = get_real4(rec + off);
    const int i = get_int4(rec + off + 4), j = get_int4(rec + off + 8);
    // Both numbers become subscripts below, so they are tested before use.
    if (!in_order(i, n) || !in_order(j, n)) {
      KVTO2(run, "\\n \\%\\% Entry %i of the matrix file lies outside", " the matrix of order %i.",
            " ", " ", k, n, st);
      if (st.error()) return false;
      tr.fail("E-Bad matrix file");
      return false;
    }
    s.add(i - 1, v, x[static_cast<size_t>(j) - 1]);
  }
  return true;
}

// The coordinate entries in memory; false when they do not fit the arrays.
bool memory_entries(const SparseSolveContext& c, std::span<const float> x, const Unscale* u,
                    Sums& s) {
  const long long p = c.first_entry, q = c.irn_start, nz = c.nz;
  // The sums are formed in long long so that a start plus a count cannot overflow. A first entry
  // of 5 with nz = 3 uses A[4] to A[6], so A must have at least 7 elements.
  if (p < 1 || q < 1 || nz < 0 || p - 1 + nz > static_cast<long long>(c.A.size()) ||
      p - 1 + nz > static_cast<long long>(c.ICN.size()) ||
      q - 1 + nz > static_cast<long long>(c.IRN.size()))
    return false;
  for (long long k = 0; k < nz; ++k) {
    float v = c.A[static_cast<size_t>(p - 1 + k)];
    const int j = c.ICN[static_cast<size_t>(p - 1 + k)], i = c.IRN[static_cast<size_t>(q - 1 + k)];
    // Returning here leaves the sums half built; residuals stops on false before it uses them.
    if (!in_order(i, c.n) || !in_order(j, c.n)) return false;
    if (u) v = (*u)(v, i - 1, j - 1);
    s.add(i - 1, v, x[static_cast<size_t>(j) - 1]);
  }
  return true;
}

// KEEP(k), 1-based.
int keep(const SparseSolveContext& c, int k) { return c.KEEP[static_cast<size_t>(k) - 1]; }

// The MA48 form fits the arrays: permutations within the order, the two
// ranges of every column within A and IRN.
bool ma48_form_fits(const SparseSolveContext& c) {
  const int n = c.n;
  // The highest element read is KEEP(5n + 2 + j) at j = n, hence 6n + 2.
  if (c.KEEP.size() < static_cast<size_t>(6) * n + 2 || c.irn_start < 1) return false;
  for (int k = 1; k <= 2 * n; ++k)
    if (!in_order(keep(c, k), n)) return false;
  const long long asz = static_cast<long long>(c.A.size());
  const long long isz = static_cast<long long>(c.IRN.size()) - (c.irn_start - 1);
  for (int j = 1; j <= n; ++j) {
    // For n = 3 the bounds of the first ranges fill KEEP(13) to KEEP(16) and those of the second
    // KEEP(17) to KEEP(20). Column 2 thus runs from KEEP(14) to KEEP(15) - 1 and from KEEP(18) to
    // KEEP(19) - 1. Equal bounds mean an empty range and are accepted.
    const int ranges[2][2] = {{keep(c, 4 * n + j), keep(c, 4 * n + j + 1)},
                              {keep(c, 5 * n + 1 + j), keep(c, 5 * n + 2 + j)}};
    for (const auto& r : ranges)
      if (r[0] < 1 || r[1] < r[0] || r[1] - 1 > asz || r[1] - 1 > isz) return false;
  }
  return true;
}

// Calls f(value, row position) for the entries of column position j, the
// column of variable var (the values unscaled with u); false when a row
// position lies outside the order.
template <class F>
bool column_entries(const SparseSolveContext& c, int j, int var, const Unscale* u, F f) {
  const int n = c.n, s = c.irn_start;
  const int ranges[2][2] = {{keep(c, 4 * n + j), keep(c, 4 * n + j + 1)},
                            {keep(c, 5 * n + 1 + j), keep(c, 5 * n + 2 + j)}};
  for (const auto& r : ranges)
    for (int q = r[0]; q < r[1]; ++q) {
      // q counts from 1 for both arrays, but the row positions begin at irn_start while the values
      // begin at the front of A: with s = 11 and q = 3, IRN[12] belongs to A[2].
      const int p = c.IRN[static_cast<size_t>(s - 2 + q)];
      if (!in_order(p, n)) return false;
      float v = c.A[static_cast<size_t>(q) - 1];
      // The row factor is found by row position and the column factor by variable number; VORSOS
      // picks the row factor for b in the same way.
      if (u) v = (*u)(v, p - 1, var - 1);
      f(v, p);
    }
  return true;
}

// The MA48 form, transpose switch off: sums by row position, then in
// equation order. False when a row position is outside the order.
bool ma48_entries(const SparseSolveContext& c, std::span<const float> x, const Unscale* u, Sums& s,
                  std::span<float> tmp) {
  const int n = c.n;
  for (int j = 1; j <= n; ++j) {
    const int var = keep(c, n + j);
    const float xv = x[static_cast<size_t>(var) - 1];
    if (!column_entries(c, j, var, u, [&](float v, int p) { s.add(p - 1, v, xv); })) return false;
  }
  // KEEP(i) is the position of equation i, so output i fetches its sums from there.
  s.reorder(n, tmp, [&](int i) { return static_cast<size_t>(keep(c, i + 1) - 1); });
  return true;
}

// The MA48 form, transpose switch on: the product with the transposed
// matrix, summed by column position, then in variable order. 1 done, 0 the
// form does not fit, -1 the permutation vectors could not be had.
int ma48_entries_transposed(Run& run, const SparseSolveContext& c, std::span<const float> x,
                            const Unscale* u, Sums& s, std::span<float> tmp, Status& st) {
  const int n = c.n;
  std::vector<int> eq_at, pos_of;  // inverses of KEEP(1..N) and KEEP(N+1..2N), 0-based
  try {
    eq_at.assign(static_cast<size_t>(n), -1);
    pos_of.assign(static_cast<size_t>(n), -1);
  } catch (const std::bad_alloc&) {
    KVAERR(run, 1, st);
    return -1;
  }
  for (int i = 1; i <= n; ++i) {
    // KEEP(1..3) = 2, 3, 1 gives eq_at = 2, 0, 1: the first position holds the third equation.
    int& e = eq_at[static_cast<size_t>(keep(c, i) - 1)];
    int& p = pos_of[static_cast<size_t>(keep(c, n + i) - 1)];
    // All n values are known to lie in 1 to n, so if no slot is filled twice every slot is filled,
    // and no -1 is left to be used as a subscript below.
    if (e >= 0 || p >= 0) return 0;  // not a permutation
    e = i - 1;
    p = i - 1;
  }
  for (int j = 1; j <= n; ++j) {
    auto add = [&](float v, int p) {
      // In the transposed product x is indexed by equation and the sum belongs to the column
      // position, which is why both inverses are needed.
      s.add(j - 1, v, x[static_cast<size_t>(eq_at[static_cast<size_t>(p) - 1])]);
    };
    if (!column_entries(c, j, keep(c, n + j), u, add)) return 0;
  }
  s.reorder(n, tmp, [&](int m) { return static_cast<size_t>(pos_of[static_cast<size_t>(m)]); });
  return 1;
}

// The name of equation i for the warnings.
void equation_name(Run& run, int i, std::string& name, Status& st) {
  FixedStr<128> nm;
  int len = 0;
  KVEQN1(run, i, nm, len, st);
  // Without a name len stays 0, and equation 12 becomes "number 12"; residuals looks for that
  // prefix to add its hint.
  name = len > 0 ? std::string(nm.c, static_cast<size_t>(len)) : "number " + std::to_string(i);
}

void residuals(Run& run, SparseSolveContext& c, bool report, Text solname, std::span<const float> b,
               std::span<const float> x, std::span<float> r, bool header_switch, Text header,
               bool summary, const Unscale* u, Trace& tr, Status& st) {
  const int n = c.n;
  if (n < 1) return;
  const size_t un = static_cast<size_t>(n);
  if (b.size() < un || x.size() < un || r.size() < un || c.dsums.size() < un ||
      c.asums.size() < un || c.W.size() < un)
    return tr.internal("E-Sparse solve context does not fit its order");
  // These are views of the context's arrays, so c.dsums, c.asums and c.W below read the finished
  // sums. The MA48 forms also use r as scratch space before b is read, so r must not share storage
  // with b.
  Sums s{c.dsums, c.asums, c.W};
  s.clear(n);
  if (c.ma48) {
    if (!ma48_form_fits(c)) return tr.internal(kBadKept);
    if (c.trans) {
      const int done = ma48_entries_transposed(run, c, x, u, s, r, st);
      if (done < 0) return;
      if (done == 0) return tr.internal(kBadKept);
    } else if (!ma48_entries(c, x, u, s, r)) {
      return tr.internal(kBadKept);
    }
  } else if (c.on_file) {
    if (!file_entries(run, c, header_switch, header, x, s, tr, st)) return;
  } else if (!memory_entries(c, x, u, s)) {
    return tr.internal(kBadKept);
  }
  // b and the product nearly cancel for a good solution, so the difference is taken in double and
  // rounded only once, on the store.
  for (size_t i = 0; i < un; ++i) r[i] = static_cast<float>(static_cast<double>(b[i]) - c.dsums[i]);
  if (!report) return;

  // Equations not satisfied accurately.
  auto skipped = [&](size_t i) { return b[i] == 0.0f && std::islessequal(c.W[i], 0.00001f); };
  // With b = 1 and terms 3 and -2 this is 1 + 5 = 6, a size that cancellation between the terms
  // does not shrink.
  auto total = [&](size_t i) { return std::fabs(b[i]) + c.asums[i]; };
  int count = 0;
  for (size_t i = 0; i < un; ++i) {
    if (skipped(i)) continue;
    const float T = total(i), ar = std::fabs(r[i]);
    // The tolerance loosens as the terms get smaller: a total of 5 is reported from a residual of
    // 0.1, a total of 0.5 from 0.05, and a total of 0.001 from 0.0002. Below 0.00001 nothing is
    // reported.
    const bool bad = std::isgreaterequal(T, 1.0f)       ? std::isgreaterequal(ar, 0.02f * T)
                     : std::isgreaterequal(T, 0.01f)    ? std::isgreaterequal(ar, 0.1f * T)
                     : std::isgreaterequal(T, 0.00001f) ? std::isgreaterequal(ar, 0.2f * T)
                                                        : false;
    if (!bad) continue;
    ++count;
    if (count == 1) {
      KVTO1(run, "\\n %t", solname, 0, st);
      if (st.error()) return;
    }
    // Ten equations are written out and the rest only counted, so 13 give ten warnings and
    // "Another 3" after the loop.
    if (count > 10) continue;
    std::string name;
    equation_name(run, static_cast<int>(i) + 1, name, st);
    if (st.error()) return;
    KVTOG(run, 't', 0, " \\%\\%WARNING. Equation %t is not satisfied %s.",
          "\\n (Sum of its terms is %r while\\b %s is %r.)", "\\x", Text(name), "very accurately",
          "sum of their absolute values", 0, 0, r[i], T, st);
    if (st.error()) return;
    KVTO1(run, " This is serious (see section 12.6.1 of KVD-3) since it\\n%s",
          "  means that the LHS matrix may not be really invertible.", 0, st);
    if (st.error()) return;
    int is_number = 0;
    // "number " has seven characters; the size test keeps the view inside the name and asks for at
    // least one character after the prefix.
    if (name.size() > 7) ICCEQ2(Text(name.data(), 7), "number ", is_number, st);
    if (is_number) {
      KVTO1(run, " (Look at Map produced by program MORVIT to see which \\n%s.)",
            "  equation this is", 0, st);
      if (st.error()) return;
    }
    KVWRN(run, "in", 1);
    st.set("W-One equation is not satisfied very accurately");
  }
  if (count > 10) {
    KVTO1(run, " (\\%\\% Another %i such warnings %s.)", "for this RHS have been suppressed",
          count - 10, st);
    if (st.error()) return;
  }
  // The suppressed warnings are included, so the run's total counts equations, not messages.
  run.mod<QGSOLVE>().ACCWARN += count;
  if (!summary) return;

  // The residual figures cover all n equations. The ratios leave out the skipped ones and those
  // with a total of 0, which would divide by zero, so the two averages have different divisors, n
  // and nq.
  float rmax = 0.0f, rsum = 0.0f, qmax = 0.0f, qsum = 0.0f;
  int nq = 0;
  for (size_t i = 0; i < un; ++i) {
    const float ar = std::fabs(r[i]);
    rsum += ar;
    if (std::isgreater(ar, rmax)) rmax = ar;
    if (skipped(i)) continue;
    const float T = total(i);
    if (T == 0.0f) continue;
    const float q = (1.0f / T) * ar;
    ++nq;
    qsum += q;
    if (std::isgreater(q, qmax)) qmax = q;
  }
  KVTOG(run, 't', 0, "\\n Max (absolute) residual is %r.", "\\n Sum of (absolute) residuals is %r.",
        "\\x", " ", " ", " ", 0, 0, rmax, rsum, st);
  if (st.error()) return;
  KVTOG(run, 't', 0, " Average (absolute) residual is %r.", "\\x", "\\x", " ", " ", " ", 0, 0,
        rsum * (1.0f / static_cast<float>(n)), 0.0f, st);
  if (st.error()) return;
  KVTOG(run, 't', 0, "\\n Number of residual ratios is %i.\\n Max residual ",
        "ratio is %r.\\n Sum of residual ratios is %r.", "\\x", " ", " ", " ", nq, 0, qmax, qsum,
        st);
  if (st.error()) return;
  // nq is 0 when no equation had a usable ratio, and the average would then divide by zero.
  if (nq >= 1) {
    KVTOG(run, 't', 0, " Average residual ratio is %r.", "\\x", "\\x", " ", " ", " ", 0, 0,
          qsum * (1.0f / static_cast<float>(nq)), 0.0f, st);
  }
}

}  // namespace

void VORSID(Run& run, SparseSolveContext& c, bool report, Text solname, std::span<const float> b,
            std::span<const float> x, std::span<float> r, bool header_switch, Text header,
            bool summary, Status& st) {
  Trace tr(run, "VORSID", st);
  // The null pointer means no unscaling, so the residuals are those of the system as kept.
  residuals(run, c, report, solname, b, x, r, header_switch, header, summary, nullptr, tr, st);
}

void VORSOS(Run& run, SparseSolveContext& c, Text solname, std::span<float> b,
            std::span<const float> x, std::span<float> r, bool header_switch, Text header,
            bool summary, Status& st) {
  Trace tr(run, "VORSOS", st);
  const int n = c.n;
  if (n < 1) return;
  const size_t un = static_cast<size_t>(n);
  if (b.size() < un || c.row_factors.size() < un || c.col_factors.size() < un)
    return tr.internal("E-Sparse solve context does not fit its order");
  // The loop below reads KEEP, so the form must be tested here, ahead of the same test in
  // residuals.
  if (c.ma48 && !ma48_form_fits(c)) return tr.internal(kBadKept);
  const Unscale u{c.row_factors, c.col_factors};
  for (size_t i = 0; i < un; ++i) {
    // Under MA48 the row factors are stored by row position, so equation i finds its factor
    // through KEEP(i).
    const size_t row = c.ma48 ? static_cast<size_t>(keep(c, static_cast<int>(i) + 1) - 1) : i;
    // b is changed in place and stays unscaled for the caller: a factor of 4 turns 8 into 2, and a
    // second call with the same b would divide again.
    b[i] = (1.0f / c.row_factors[row]) * b[i];
  }
  KVTO(run, "\\n [Above relates to scaled problem, below to original.]", st);
  if (st.error()) return;
  // The shared routine reports its failures through this trace, so they carry the name VORSID
  // inside VORSOS.
  Trace inner(run, "VORSID", st);
  residuals(run, c, true, solname, b, x, r, header_switch, header, summary, &u, inner, st);
}

}  // namespace kv
