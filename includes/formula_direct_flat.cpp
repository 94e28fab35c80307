// The two innermost loops of the checked-before loops run as one, where each
// SUM step then reads along memory: the same elements in the same order.
#include "includes/formula_direct.hpp"

namespace kv::formula::direct {

bool Direct::flat_offsets(const Ref& r, std::vector<int64_t>& to) const {
  const int k = nl_ - 2, l = nl_ - 1;
  const int64_t* ok = r.off[static_cast<size_t>(k)];
  const int64_t* ol = r.off[static_cast<size_t>(l)];
  if (ok == nullptr && ol == nullptr) return false;
  const int nk = n_[static_cast<size_t>(k)], nl = n_[static_cast<size_t>(l)];
  to.resize(static_cast<size_t>(nk) * static_cast<size_t>(nl));
  size_t x = 0;
  for (int i = 0; i < nk; ++i)
    for (int j = 0; j < nl; ++j)
      to[x++] = (ok != nullptr ? ok[i] : 0) + (ol != nullptr ? ol[j] : 0);
  return true;
}

bool Direct::flat_pays() const {
  if (nl_ < 2 || f_.cond.on) return false;
  const int k = nl_ - 2, l = nl_ - 1;
  const int nk = n_[static_cast<size_t>(k)], nl = n_[static_cast<size_t>(l)];
  const int64_t n = int64_t{nk} * nl;
  if (nk < 2 || n < 2 || n > kMostFlat) return false;
  const auto names = [&](const CIx& c) { return c.var == k || c.var == l; };
  // The span of ref f's places over the one loop where they increase
  // along it, else -1; from the two loops' offsets, without the loop's.
  const auto span = [&](const Ref& f) -> int64_t {
    const int64_t* ok = f.off[static_cast<size_t>(k)];
    const int64_t* ol = f.off[static_cast<size_t>(l)];
    if (ok == nullptr || (ol == nullptr && nl > 1)) return -1;
    const int64_t row = ol != nullptr ? ol[nl - 1] - ol[0] : 0;
    for (int j = 1; j < nl; ++j)
      if (ol[j] <= ol[j - 1]) return -1;
    for (int i = 1; i < nk; ++i)
      if (ok[i] - ok[i - 1] <= row) return -1;
    return ok[nk - 1] - ok[0] + row;
  };
  const auto depends = [&](const Ref& f) {
    return f.off[static_cast<size_t>(k)] != nullptr || f.off[static_cast<size_t>(l)] != nullptr;
  };
  bool summed = false;
  for (const CTerm& c : terms_) {
    const Term& t = *c.t;
    if (t.cond.on && (names(c.ca) || names(c.cb))) return false;
    if (t.set == 0) continue;
    for (const int r : {c.e, c.minus, c.plus}) {
      if (r < 0) continue;
      const Ref& f = refs_[static_cast<size_t>(r)];
      if (!depends(f)) continue;
      // The summand's elements of one step in increasing places, all
      // nearer each other than to those of the next step.
      const int64_t w = span(f);
      if (w < 0) return false;
      for (const int v : {t.var, t.set2 != 0 ? t.var2 : -1}) {
        const int steps = v == t.var ? c.n : c.n2;
        const int64_t* o = v >= 0 ? f.off[static_cast<size_t>(v)] : nullptr;
        if (o == nullptr) continue;
        for (int x = 1; x < steps; ++x)
          if (o[x] - o[x - 1] <= w) return false;
      }
      summed = true;
    }
  }
  if (summed) return true;
  // Without a SUM, where every array the loops run along (the target's
  // among them) runs along memory with the one loop, and loops outside
  // take the one loop's places again and again: fewer, longer rows.
  if (nl_ < 3) return false;
  bool any = false;
  for (const Ref& f : refs_) {
    if (!depends(f)) continue;
    const int64_t* ok = f.off[static_cast<size_t>(k)];
    const int64_t* ol = f.off[static_cast<size_t>(l)];
    if (ok == nullptr || ol == nullptr) return false;
    for (int j = 0; j < nl; ++j)
      if (ol[j] != j) return false;
    for (int i = 0; i < nk; ++i)
      if (ok[i] != int64_t{i} * nl) return false;
    any = true;
  }
  return any;
}

void Direct::flatten() {
  const int k = nl_ - 2, l = nl_ - 1;
  std::vector<int64_t> o;
  for (Ref& r : refs_) {
    if (!flat_offsets(r, o)) continue;
    int64_t* v = vec(o.size());
    std::copy(o.begin(), o.end(), v);
    bool unit = true;
    for (size_t x = 0; x < o.size() && unit; ++x) unit = o[x] == static_cast<int64_t>(x);
    r.off[static_cast<size_t>(k)] = v;
    r.off[static_cast<size_t>(l)] = nullptr;
    r.unit[static_cast<size_t>(k)] = unit;
    r.unit[static_cast<size_t>(l)] = false;
  }
  n_[static_cast<size_t>(k)] *= n_[static_cast<size_t>(l)];
  n_[static_cast<size_t>(l)] = 0;
  nl_ = l;
  // The target's places are told apart over the one loop.
  const Ref& tg = refs_[static_cast<size_t>(target_)];
  bool distinct = tg.off[static_cast<size_t>(k)] != nullptr;
  if (distinct) {
    o.assign(tg.off[static_cast<size_t>(k)],
             tg.off[static_cast<size_t>(k)] + n_[static_cast<size_t>(k)]);
    distinct = all_distinct(o);
  }
  target_injective_[static_cast<size_t>(k)] = distinct;
}

}  // namespace kv::formula::direct
