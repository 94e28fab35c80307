// The row kernels of the checked-before loops: the innermost loop's elements
// taken a row at a time, each term over the whole row, each element's
// operations in the order of the loops element by element.
#include "includes/formula_direct.hpp"

namespace kv::formula::direct {

// Only a hint to the processor, so no value changes. Rows that are constant or run along memory
// are left out.
void Direct::ask_ahead(const Row& r, int x0, int x1) {
  if (r.c || r.o == nullptr) return;
  for (int x = x0; x < x1; ++x) __builtin_prefetch(r.p + r.o[x]);
}

Direct::Row Direct::row_of(int r, int l, const int64_t* cur) const {
  const Ref& f = refs_[static_cast<size_t>(r)];
  const int64_t* o = f.off[static_cast<size_t>(l)];
  return {f.p + cur[r], f.unit[static_cast<size_t>(l)] ? nullptr : o, o == nullptr};
}

// Both terms must be plain elements. The test comes before the first write, so after false the
// caller can still take the row another way.
bool Direct::pair_rows(int l, const int64_t* cur, float* out, const int64_t* ot, int n) {
  const CTerm& c0 = terms_[0];
  const CTerm& c1 = terms_[1];
  if (c0.t->set != 0 || c1.t->set != 0) return false;
  // Both gathered rows are in use at once, so each needs its own buffer. With one shared buffer
  // the second call would overwrite the first row.
  const float* a = gathered(row_of(c0.e, l, cur), 0, n, ga_);
  const float* b = gathered(row_of(c1.e, l, cur), 0, n, gm_);
  const bool unit_out = refs_[static_cast<size_t>(target_)].unit[static_cast<size_t>(l)];
  float* to = out;
  // pair_values writes n adjacent floats. A target that does not run along memory gets them
  // through row_, then each is put at its offset ot[x].
  if (!unit_out) {
    row_.resize(static_cast<size_t>(n));
    to = row_.data();
  }
  const bool na = c0.t->sign == '-', nb = c1.t->sign == '-';
  if (f_.rules.in_double)
    pair_values<double>(a, b, na, nb, to, n);
  else
    pair_values<long double>(a, b, na, nb, to, n);
  if (!unit_out)
    for (int x = 0; x < n; ++x) out[ot[x]] = to[x];
  return true;
}

// Expects c.minus to be a valid ref, which row_kernel ensures by testing t.minus.coef first. A
// negated SUM is refused here and left to general_rows, where right_side applies the sign.
bool Direct::less_rows(int l, const int64_t* cur, const CTerm& c, float* out, const int64_t* ot,
                       int n) {
  const Term& t = *c.t;
  if (t.sign != '+' || t.set == 0) return false;
  const Row a0 = row_of(c.e, l, cur), m0 = row_of(c.minus, l, cur);
  const int64_t* oa = refs_[static_cast<size_t>(c.e)].off[static_cast<size_t>(t.var)];
  const int64_t* om = refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var)];
  // The sums start at +0.0, so a SUM over an empty set stores zeros in the target.
  row_.assign(static_cast<size_t>(n), 0.0f);
  float* acc = row_.data();
  const bool dbl = f_.rules.in_double;
  for (int s = 0; s < c.n; ++s) {
    Row a = a0, m = m0;
    // A null offset table means the operand does not vary with the SUM's variable, and the same
    // row is taken again at each step.
    a.p += oa != nullptr ? oa[s] : 0;
    m.p += om != nullptr ? om[s] : 0;
    // acc is both the second operand and the output, which three_rows allows. With a = 3, acc = 5
    // and minus = 1 an element becomes (3 + 5) - 1 = 7, narrowed once and not after each
    // operation.
    three_rows<true>(gathered(a, 0, n, ga_), acc, gathered(m, 0, n, gm_), acc, n, dbl);
  }
  const bool unit_out = refs_[static_cast<size_t>(target_)].unit[static_cast<size_t>(l)];
  for (int x = 0; x < n; ++x) out[unit_out ? x : ot[x]] = acc[x];
  return true;
}

// Tries the special cases from the simplest up. Each return of false comes before the first write
// to the target, so the caller can fall back to general_rows or to single elements. c_ is not
// consulted here, so this suits only formulas whose values follow the plain rules.
bool Direct::row_kernel(int l, const int64_t* cur) {
  if (f_.cond.on || f_.group.from != 0 || terms_.size() > 2) return false;
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  const int64_t* ot = tg.off[static_cast<size_t>(l)];
  const int n = n_[static_cast<size_t>(l)];
  // Without offsets along l all elements of the row write one place, and the last one written has
  // to stay.
  if (ot == nullptr) return false;
  float* out = tg.p + cur[target_];
  if (terms_.empty()) {
    for (int x = 0; x < n; ++x) out[ot[x]] = 0.0f;
    return true;
  }
  // An operand in the target's array may be an element this same loop has just written. With A(i)
  // = A(i-1) the loop carries each new value forward, while a whole row would read the old ones.
  for (const CTerm& c : terms_)
    if (refs_[static_cast<size_t>(c.e)].array == tg.array ||
        (c.minus >= 0 && refs_[static_cast<size_t>(c.minus)].array == tg.array) ||
        (c.plus >= 0 && refs_[static_cast<size_t>(c.plus)].array == tg.array))
      return false;
  if (terms_.size() == 2) return pair_rows(l, cur, out, ot, n);
  const CTerm& c = terms_[0];
  const Term& t = *c.t;
  if (t.set2 != 0 || t.cond.on) return false;
  if (t.minus.coef != 0) return less_rows(l, cur, c, out, ot, n);
  // How a lone negated term is formed depends on flip_lone_negated, which right_side handles, so
  // it is not repeated here.
  if (t.sign != '+') return false;
  const Ref& e = refs_[static_cast<size_t>(c.e)];
  const int64_t* oe = e.off[static_cast<size_t>(l)];
  const float* in = e.p + cur[c.e];
  if (t.set == 0) {
    // The operand does not move with l, so one value fills the row.
    if (oe == nullptr) {
      for (int x = 0; x < n; ++x) out[ot[x]] = in[0];
    } else if (tg.unit[static_cast<size_t>(l)] && e.unit[static_cast<size_t>(l)]) {
      std::copy(in, in + n, out);
    } else {
      for (int x = 0; x < n; ++x) out[ot[x]] = in[oe[x]];
    }
    return true;
  }
  // The sums of the row carried together, each in its own accumulator,
  // each taking its terms in increasing position.
  const int64_t* os = e.off[static_cast<size_t>(t.var)];
  row_.assign(static_cast<size_t>(n), 0.0f);
  float* __restrict acc = row_.data();
  // The SUM's steps are the outer loop and the elements the inner one. With n = 2 and three steps,
  // acc[0] and acc[1] advance in turn, yet each takes steps 0, 1, 2 in order, so the rounding
  // matches that of one element at a time.
  for (int s = 0; s < c.n; ++s) {
    const float* __restrict term = in + (os != nullptr ? os[s] : 0);
    if (oe == nullptr) {
      // The term stays the first operand of add, as in step; the order can decide which NaN is
      // kept when both are NaN.
      for (int x = 0; x < n; ++x) acc[x] = add(term[0], acc[x]);
    } else if (e.unit[static_cast<size_t>(l)]) {
      add_rows(term, acc, n);
    } else {
      for (int x = 0; x < n; ++x) acc[x] = add(term[oe[x]], acc[x]);
    }
  }
  if (tg.unit[static_cast<size_t>(l)])
    std::copy(acc, acc + n, out);
  else
    for (int x = 0; x < n; ++x) out[ot[x]] = acc[x];
  return true;
}

// Holds the SUM steps fixed and leaves the row running along l. If cur[r] is 100, o[s] is 20 and
// the offset at s2 is 3, the row starts at f.p + 123. A variable the ref does not depend on adds
// nothing.
Direct::Row Direct::shifted(int r, int l, const int64_t* cur, int v, int s, int w, int s2) const {
  Row x = row_of(r, l, cur);
  const Ref& f = refs_[static_cast<size_t>(r)];
  const int64_t* o = f.off[static_cast<size_t>(v)];
  if (o != nullptr) x.p += o[s];
  if (w >= 0 && f.off[static_cast<size_t>(w)] != nullptr) x.p += f.off[static_cast<size_t>(w)][s2];
  return x;
}

// Takes any number of terms, nested SUMs and SUM conditions, and hands the row to rows_from in
// runs. The bound n >= 2 is also what makes o[1] readable in the gap test below.
bool Direct::general_rows(int l, const int64_t* cur) {
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  const int64_t* ot = tg.off[static_cast<size_t>(l)];
  const int n = n_[static_cast<size_t>(l)];
  // An element whose condition fails takes no arithmetic at all.
  if (ot == nullptr || n < 2 || f_.cond.on) return false;
  for (const Ref& r : refs_)
    if (&r != &tg && r.array == tg.array) return false;
  // Rows that run across an array, a page or more from one element to
  // the next, are taken a few elements at a time, so that each SUM step
  // reads a few runs of memory.
  bool along = true;
  // The first gap stands for the whole row. 1024 floats are 4096 bytes.
  for (const Ref& r : refs_) {
    const int64_t* o = r.off[static_cast<size_t>(l)];
    if (&r != &tg && o != nullptr && std::abs(o[1] - o[0]) >= 1024) along = false;
  }
  // Rows along memory are taken up to kRowRun elements at a time, so that
  // the terms' values of a long row stay near the processor.
  const int chunk = std::min(n, along ? kRowRun : 16);
  // With n = 40 and chunk = 16 the runs are 0-15, 16-31 and 32-39. They go in increasing x, so
  // c_->values meets the elements in loop order.
  for (int x0 = 0; x0 < n; x0 += chunk) rows_from(l, cur, x0, std::min(n, x0 + chunk));
  return true;
}

// Index 0 of the result is element x0. With offsets {0, 5, 10, 15}, x0 = 1 and x1 = 3, buf becomes
// {p[5], p[10]}. The pointer may lead into the array itself or into buf, and in buf it lasts only
// until that buffer's next use.
const float* Direct::gathered(const Row& r, int x0, int x1, std::vector<float>& buf) {
  if (!r.c && r.o == nullptr) return r.p + x0;
  buf.resize(static_cast<size_t>(x1 - x0));
  float* b = buf.data();
  if (r.c)
    std::fill(b, b + (x1 - x0), r.p[0]);
  else
    for (int x = x0; x < x1; ++x) b[x - x0] = r.p[r.o[x]];
  return b;
}

// The counterpart of shifted: here the element x of loop l is fixed and the row runs over the
// SUM's variable v.
Direct::Row Direct::along(int r, int l, const int64_t* cur, int x, int v, int w, int s2) const {
  const Ref& f = refs_[static_cast<size_t>(r)];
  const float* p = f.p + cur[r];
  if (const int64_t* o = f.off[static_cast<size_t>(l)]) p += o[x];
  if (w >= 0 && f.off[static_cast<size_t>(w)] != nullptr) p += f.off[static_cast<size_t>(w)][s2];
  const int64_t* o = f.off[static_cast<size_t>(v)];
  return {p, f.unit[static_cast<size_t>(v)] ? nullptr : o, o == nullptr};
}

// Decides whether inner_by_rows may be used. True also guarantees that both offset tables exist,
// which that method relies on. Refs already running along memory in v are refused, since gathered
// returns those without copying.
bool Direct::steps_along(int r, int v, int w, int n, int n2) const {
  constexpr int64_t kMostGap = 4;  // between the places of two steps
  const Ref& f = refs_[static_cast<size_t>(r)];
  const int64_t* ov = f.off[static_cast<size_t>(v)];
  const int64_t* ow = f.off[static_cast<size_t>(w)];
  if (ov == nullptr || ow == nullptr || f.unit[static_cast<size_t>(v)] || n < 4 || n2 < 2)
    return false;
  // Offsets 0, 4, 8 pass; 0, 5 fail on the gap, and repeated or falling offsets fail too.
  for (int s = 1; s < n2; ++s)
    if (ow[s] <= ow[s - 1] || ow[s] - ow[s - 1] > kMostGap) return false;
  return true;
}

// Adds the inner SUM's n2 steps to each of the n running values in `in`, finishing one group of
// outer steps before the next. Call it only after steps_along held for the summand and, if
// present, for minus. The plus operand is left to nested_at.
void Direct::inner_by_rows(const CTerm& c, int l, const int64_t* cur, int x, int n, int n2,
                           float* in) const {
  const Term& t = *c.t;
  const auto base = [&](int r) {
    const Ref& f = refs_[static_cast<size_t>(r)];
    const float* p = f.p + cur[r];
    if (const int64_t* o = f.off[static_cast<size_t>(l)]) p += o[x];
    return p;
  };
  const Ref& e = refs_[static_cast<size_t>(c.e)];
  const float* pe = base(c.e);
  const int64_t* ve = e.off[static_cast<size_t>(t.var)];
  const int64_t* we = e.off[static_cast<size_t>(t.var2)];
  const bool minus = c.minus >= 0;
  const float* pm = minus ? base(c.minus) : nullptr;
  const int64_t* vm =
      minus ? refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var)] : nullptr;
  const int64_t* wm =
      minus ? refs_[static_cast<size_t>(c.minus)].off[static_cast<size_t>(t.var2)] : nullptr;
  const bool dbl = f_.rules.in_double;
  int j = 0;
#if defined(__x86_64__) && defined(__SSE2__)
  // With n = 10 the groups start at j = 0 and 4, and the loop below takes 8 and 9. Without SSE2
  // that loop takes all of them.
  for (; j + 4 <= n; j += 4) {
    const float* e0 = pe + ve[j];
    const float* e1 = pe + ve[j + 1];
    const float* e2 = pe + ve[j + 2];
    const float* e3 = pe + ve[j + 3];
    __m128 acc = _mm_loadu_ps(in + j);
    if (!minus) {
      for (int s = 0; s < n2; ++s) {
        const int64_t w = we[s];
        acc = step4(_mm_setr_ps(e0[w], e1[w], e2[w], e3[w]), acc);
      }
    } else {
      const float* m0 = pm + vm[j];
      const float* m1 = pm + vm[j + 1];
      const float* m2 = pm + vm[j + 2];
      const float* m3 = pm + vm[j + 3];
      for (int s = 0; s < n2; ++s) {
        // The minus operand has its own offsets, as its array may have other extents.
        const int64_t w = we[s], u = wm[s];
        acc = step_less4(_mm_setr_ps(e0[w], e1[w], e2[w], e3[w]), acc,
                         _mm_setr_ps(m0[u], m1[u], m2[u], m3[u]), dbl);
      }
    }
    _mm_storeu_ps(in + j, acc);
  }
#endif
  for (; j < n; ++j) {
    const float* ej = pe + ve[j];
    float v = in[j];
    if (!minus) {
      for (int s = 0; s < n2; ++s) v = add(ej[we[s]], v);
    } else {
      const float* mj = pm + vm[j];
      for (int s = 0; s < n2; ++s) v = step_less(ej[we[s]], v, mj[wm[s]], dbl);
    }
    in[j] = v;
  }
}

// Does not look at the SUM's condition, so the caller must send only terms without one. An empty
// outer SUM gives 0.0.
float Direct::nested_at(const CTerm& c, int l, const int64_t* cur, int x) {
  const Term& t = *c.t;
  const int n = c.n;
  nest_.assign(static_cast<size_t>(n), 0.0f);
  float* in = nest_.data();
  const Ref& er = refs_[static_cast<size_t>(c.e)];
  const bool across =
      er.off[static_cast<size_t>(t.var)] != nullptr && !er.unit[static_cast<size_t>(t.var)];
  // Where the inner SUM runs along memory, each inner sum takes its steps
  // from its own row.
  const bool by_rows = steps_along(c.e, t.var, t.var2, n, c.n2) &&
                       (c.minus < 0 || steps_along(c.minus, t.var, t.var2, n, c.n2));
  if (by_rows) inner_by_rows(c, l, cur, x, n, c.n2, in);
  // by_rows in the loop condition keeps the two ways apart; running both would add each inner step
  // twice.
  for (int s2 = 0; s2 < c.n2 && !by_rows; ++s2) {
    // Elements across the array are asked for a few steps ahead.
    constexpr int kAhead = 8;
    // With c.n2 = 20, step 0 asks for row 8, step 4 for row 12 and step 8 for row 16. The bound
    // keeps s2 + kAhead inside the offset table.
    if (across && s2 % 4 == 0 && s2 + kAhead < c.n2)
      ask_ahead(along(c.e, l, cur, x, t.var, t.var2, s2 + kAhead), 0, n);
    const float* e = gathered(along(c.e, l, cur, x, t.var, t.var2, s2), 0, n, ga_);
    if (c.minus < 0) {
      add_rows(e, in, n);
    } else {
      const float* m = gathered(along(c.minus, l, cur, x, t.var, t.var2, s2), 0, n, gm_);
      three_rows<true>(e, in, m, in, n, f_.rules.in_double);
    }
  }
  float acc = 0.0f;
  // The plus operand enters once per outer step, after that step's inner sum is complete, so its
  // row has no inner variable.
  if (c.plus >= 0) {
    const Row p = along(c.plus, l, cur, x, t.var);
    for (int s = 0; s < n; ++s) acc = outer_plus(acc, in[s], p[s]);
  } else {
    for (int s = 0; s < n; ++s) acc = f_.rules.inner_first ? add(in[s], acc) : add(acc, in[s]);
  }
  return acc;
}

// Builds a table of term values, then forms and writes the targets. yb_ holds one row of k values
// per term: with k = 4, term 1 at x0 + 2 is yb_[6]. The caller must have checked that the target
// moves with l and shares no array with an operand.
void Direct::rows_from(int l, const int64_t* cur, int x0, int x1) {
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  const int64_t* ot = tg.off[static_cast<size_t>(l)];
  const size_t k = static_cast<size_t>(x1 - x0);
  const int nk = x1 - x0;
  const size_t nt = terms_.size();
  // The zeros matter: SUM terms accumulate directly in their row of yb_.
  yb_.assign(nt * k, 0.0f);
  inner_.resize(k);
  mask_.resize(k);
  const bool dbl = f_.rules.in_double;
  for (size_t i = 0; i < nt; ++i) {
    const CTerm& c = terms_[i];
    const Term& t = *c.t;
    float* y = yb_.data() + i * k;
    if (t.set == 0) {
      const float* e = gathered(row_of(c.e, l, cur), x0, x1, ga_);
      std::copy(e, e + nk, y);
      continue;
    }
    const Ref& er = refs_[static_cast<size_t>(c.e)];
    // The summand lies across the row here, so each element does its nested SUM by itself. Terms
    // with a condition stay on the masked path below.
    if (t.set2 != 0 && !t.cond.on && er.off[static_cast<size_t>(l)] != nullptr &&
        !er.unit[static_cast<size_t>(l)]) {
      for (int x = x0; x < x1; ++x) y[x - x0] = nested_at(c, l, cur, x);
      continue;
    }
    for (int s = 0; s < c.n; ++s) {
      // Where the SUM's condition does not hold the step is not taken.
      bool all = true;
      char* mask = mask_.data();
      if (t.cond.on) {
        // CIx::at reads its variable's current value from v_, so both entries are set before the
        // test. x is the position in the loop, while mask counts from x0.
        v_[static_cast<size_t>(t.var)] = s;
        for (int x = x0; x < x1; ++x) {
          v_[static_cast<size_t>(l)] = x;
          mask[x - x0] = c.ca.at(v_.data()) == c.cb.at(v_.data());
          all = all && mask[x - x0];
        }
      }
      const auto take = [&](int x) { return all || mask[x - x0]; };
      // A step of a sum acc over the row: the summand e (less m).
      const auto sum_step = [&](const Row& e, int minus, float* acc, int v2, int s2) {
        // When the condition holds for the whole run, the row kernels apply. Otherwise the
        // elements go one by one, and a skipped one keeps its sum untouched.
        if (all) {
          const float* ea = gathered(e, x0, x1, ga_);
          if (minus < 0) {
            add_rows(ea, acc, nk);
          } else {
            // v2 is negative for a plain SUM, where there is no inner step to shift by.
            const Row m = v2 < 0 ? shifted(minus, l, cur, t.var, s)
                                 : shifted(minus, l, cur, t.var, s, v2, s2);
            three_rows<true>(ea, acc, gathered(m, x0, x1, gm_), acc, nk, dbl);
          }
          return;
        }
        if (minus < 0) {
          for (int x = x0; x < x1; ++x)
            if (take(x)) acc[x - x0] = step(e[x], acc[x - x0]);
        } else {
          const Row m =
              v2 < 0 ? shifted(minus, l, cur, t.var, s) : shifted(minus, l, cur, t.var, s, v2, s2);
          for (int x = x0; x < x1; ++x)
            if (take(x)) acc[x - x0] = step_less(e[x], acc[x - x0], m[x], dbl);
        }
      };
      if (t.set2 == 0) {
        sum_step(shifted(c.e, l, cur, t.var, s), c.minus, y, -1, 0);
        continue;
      }
      float* in = inner_.data();
      // The inner sums start again from zero at each outer step s.
      std::fill(in, in + k, 0.0f);
      for (int s2 = 0; s2 < c.n2; ++s2)
        sum_step(shifted(c.e, l, cur, t.var, s, t.var2, s2), c.minus, in, t.var2, s2);
      if (c.plus >= 0) {
        const Row p = shifted(c.plus, l, cur, t.var, s);
        if (all) {
          // Forms (y + in) + plus, narrowed once; y is the first operand and also the output.
          three_rows<false>(y, in, gathered(p, x0, x1, gm_), y, nk);
        } else {
          for (int x = x0; x < x1; ++x)
            if (take(x)) y[x - x0] = outer_plus(y[x - x0], in[x - x0], p[x]);
        }
      } else if (all) {
        // inner_first sets which value is add's first operand, so the two kernels are not
        // interchangeable.
        if (f_.rules.inner_first)
          add_rows(in, y, nk);
        else
          add_rows_after(y, in, nk);
      } else {
        for (int x = x0; x < x1; ++x)
          if (take(x))
            y[x - x0] =
                f_.rules.inner_first ? add(in[x - x0], y[x - x0]) : add(y[x - x0], in[x - x0]);
      }
    }
  }
  float* out = tg.p + cur[target_];
  if (c_ != nullptr) {
    // The combiner gets the whole table at once and reports its counts and fault code through
    // *out_. Its k results are then spread to the target's places.
    vals_.resize(k);
    c_->values(c_->ctx, *out_, yb_.data(), static_cast<int>(nt), static_cast<int>(k), vals_.data());
    for (int x = x0; x < x1; ++x) out[ot[x]] = vals_[static_cast<size_t>(x - x0)];
    return;
  }
  float yy[kMaxTerms];
  for (int x = x0; x < x1; ++x) {
    // Collects one element's values across the terms, since right_side expects them side by side
    // in term order.
    for (size_t i = 0; i < nt; ++i) yy[i] = yb_[i * k + static_cast<size_t>(x - x0)];
    out[ot[x]] = right_side(f_, yy);
  }
}

}  // namespace kv::formula::direct
