// The generator of the base data. Every random parameter is a hash of the
// seed and its indices, so the values do not depend on the order in which
// they are drawn. The economy: each region spends a final demand on
// households, government and investment; industries buy traded goods and
// endowments in fixed shares of their costs; every purchase is split
// between domestic and imported goods; imports come from the other regions
// with tariffs and route margins, which the regions supply as margin
// services. Output, margins and the regions' final demand (tied to their
// GDP) are found by a fixed-point iteration; the flows are then formed from
// them, so that import clearing, the margin balances and the zero
// endowment use of capital goods hold whatever the iteration left.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "tools/makedb/base_data.hpp"

namespace makedb {
namespace {

// Kinds of random parameter (the first word of each hash).
enum Kind : uint64_t {
  kRegSize = 1,
  kRegSize2,
  kShares,
  kTheta,
  kImpBase,
  kImpShare,
  kHouse,
  kGovZero,
  kGov,
  kInvZero,
  kInv,
  kInputShare,
  kInputZero,
  kInput,
  kEndw,
  kEndwUse,
  kTax,
  kTaxZero,
  kExportCap,
  kRouteZero,
  kRoute,
  kMargin,
  kMarginSplit,
  kMargSupply,
  kMargSupplyZero,
  kCapital,
  kDepRate,
  kInvSplit,
  kLogNormal = 100,
};

// Tax kinds, each with its share of exact zeros and its range.
enum TaxKind { kTfd, kTfm, kTpd, kTpm, kTgd, kTgm, kTe, kTinc, kTout, kTx, kTm, kTaxKinds };
struct TaxRange {
  double zero, lo, hi;
};
constexpr TaxRange kTaxRange[kTaxKinds] = {
    {0.3, 0.0, 0.12},    // firms, domestic
    {0.3, 0.0, 0.12},    // firms, imported
    {0.2, 0.0, 0.20},    // households, domestic
    {0.2, 0.0, 0.20},    // households, imported
    {0.6, 0.0, 0.05},    // government, domestic
    {0.6, 0.0, 0.05},    // government, imported
    {0.4, 0.0, 0.15},    // endowment use
    {0.2, 0.0, 0.30},    // endowment income
    {0.3, -0.02, 0.10},  // output
    {0.5, -0.03, 0.05},  // exports
    {0.3, 0.0, 0.25},    // tariffs
};

uint64_t mix(uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

class Draw {
 public:
  explicit Draw(uint64_t seed) : seed_(mix(seed)) {}
  // Uniform in [0, 1).
  double u(uint64_t kind, int a = 0, int b = 0, int c = 0, int d = 0) const {
    uint64_t h = mix(seed_ ^ kind);
    h = mix(h ^ static_cast<uint64_t>(a + 1));
    h = mix(h ^ (static_cast<uint64_t>(b + 1) << 20));
    h = mix(h ^ (static_cast<uint64_t>(c + 1) << 40));
    h = mix(h ^ static_cast<uint64_t>(d + 1) * 0x2545f4914f6cdd1dULL);
    return static_cast<double>(h >> 11) * 0x1.0p-53;
  }
  // exp(sigma * z) for a standard normal z.
  double lognormal(double sigma, uint64_t kind, int a = 0, int b = 0, int c = 0) const {
    const double u1 = 1.0 - u(kind, a, b, c, 0);
    const double u2 = u(kind + kLogNormal, a, b, c, 1);
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    return std::exp(sigma * z);
  }
  double tax(TaxKind k, int a, int b = 0, int c = 0) const {
    const TaxRange& t = kTaxRange[k];
    if (u(kTaxZero, k, a, b, c) < t.zero) return 0.0;
    return t.lo + (t.hi - t.lo) * u(kTax, k, a, b, c);
  }

 private:
  uint64_t seed_;
};

// Index helpers, first index fastest.
struct Dims {
  int R, G, M, E, K, P;
  size_t gpr(int c, int j, int r) const { return c + size_t(G) * (j + size_t(P) * r); }
  size_t gr(int c, int r) const { return c + size_t(G) * r; }
  size_t epr(int e, int j, int r) const { return e + size_t(E) * (j + size_t(P) * r); }
  size_t er(int e, int r) const { return e + size_t(E) * r; }
  size_t grr(int c, int s, int r) const { return c + size_t(G) * (s + size_t(R) * r); }
  size_t mr(int m, int r) const { return m + size_t(M) * r; }
  size_t mgrr(int m, int c, int s, int r) const {
    return m + size_t(M) * (c + size_t(G) * (s + size_t(R) * r));
  }
  size_t pr(int j, int r) const { return j + size_t(P) * r; }
};

// Normalises w to sum 1; when all are 0, puts 1 at the fallback place.
void normalise(double* w, int n, int stride, int fallback) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += w[size_t(i) * stride];
  if (s <= 0.0) {
    w[size_t(fallback) * stride] = 1.0;
    return;
  }
  for (int i = 0; i < n; ++i) w[size_t(i) * stride] /= s;
}

std::string numbered(const char* stem, int i, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%0*d", stem, width, i);
  return buf;
}

void make_names(const DbSize& z, BaseData& db) {
  auto& reg = db.names[int(SetId::Reg)];
  auto& trad = db.names[int(SetId::Trad)];
  auto& marg = db.names[int(SetId::Marg)];
  auto& endw = db.names[int(SetId::Endw)];
  auto& invg = db.names[int(SetId::Invg)];
  for (int r = 0; r < z.nreg; ++r) reg.push_back(numbered("r", r + 1, 3));
  db.margpos.clear();
  for (int m = 0; m < z.nmarg; ++m) db.margpos.push_back((m + 1) * z.ntrad / (z.nmarg + 1));
  for (int c = 0, m = 0; c < z.ntrad; ++c) {
    if (m < z.nmarg && db.margpos[m] == c) {
      trad.push_back(numbered("mg", ++m, 1));
      marg.push_back(trad.back());
    } else {
      trad.push_back(numbered("c", c + 1, 2));
    }
  }
  db.captpos = std::min(1, z.nendw - 1);
  for (int e = 0, k = 0; e < z.nendw; ++e)
    endw.push_back(e == db.captpos ? std::string("capt") : numbered("end", ++k, 1));
  for (int k = 0; k < z.ninv; ++k) invg.push_back(numbered("inv", k + 1, 1));
  db.names[int(SetId::Kend)] = {"capt"};
  auto& outp = db.names[int(SetId::Outp)];
  outp = trad;
  outp.insert(outp.end(), invg.begin(), invg.end());
  auto& slice = db.names[int(SetId::Slice)];
  slice.assign(reg.begin(), reg.begin() + std::min(20, z.nreg));
}

}  // namespace

bool db_size(const std::string& name, DbSize& out) {
  static const DbSize sizes[] = {
      {"small", 3, 4, 1, 2, 1}, {"medium", 22, 12, 3, 5, 1}, {"full", 140, 65, 3, 8, 1}};
  for (const DbSize& s : sizes)
    if (s.name == name) {
      out = s;
      return true;
    }
  return false;
}

void generate(const DbSize& z, uint64_t seed, BaseData& db, const Progress& progress) {
  if (z.nreg < 3 || z.nmarg < 1 || z.ntrad - z.nmarg < 2 || z.nendw < 2 || z.ninv < 1)
    throw std::invalid_argument("makedb: sizes too small for the special cases");
  db = BaseData{};
  db.size = z;
  make_names(z, db);
  const Draw rnd(seed);
  const Dims d{z.nreg, z.ntrad, z.nmarg, z.nendw, z.ninv, z.ntrad + z.ninv};
  const int R = d.R, G = d.G, M = d.M, E = d.E, K = d.K, P = d.P;
  std::vector<int> margof(G, -1);  // margin index of each traded good, or -1
  for (int m = 0; m < M; ++m) margof[db.margpos[m]] = m;
  // Two special cells: good z0 is neither made nor used in region r0, good
  // z1 is made in region r1 only for export.
  std::vector<int> plain;
  for (int c = 0; c < G; ++c)
    if (margof[c] < 0) plain.push_back(c);
  const int z0 = plain[0], z1 = plain[1];
  const int r0 = 1, r1 = 2;
  auto unused = [&](int c, int r) { return (c == z0 && r == r0) || (c == z1 && r == r1); };
  const int fallback = db.margpos[0];  // a good every agent may buy
  const int natural = E >= 3 ? E - 1 : -1;

  // Regions: size, final-demand shares, target current account, imports.
  std::vector<double> size(R), bc(R), bg(R), bi(R), theta(R), impbase(R), F(R);
  for (int r = 0; r < R; ++r) {
    size[r] = rnd.lognormal(1.2, kRegSize, r);
    bc[r] = 0.55 + 0.10 * rnd.u(kShares, r, 0);
    bg[r] = 0.12 + 0.08 * rnd.u(kShares, r, 1);
    bi[r] = 1.0 - bc[r] - bg[r];
    theta[r] = -0.04 + 0.08 * rnd.u(kTheta, r);
    impbase[r] = 0.10 + 0.40 * rnd.u(kImpBase, r);
    F[r] = 1000.0 * size[r];
  }
  double world = 0.0;
  for (double f : F) world += f;
  // Import share of agent a (0 firms, 1 households, 2 government).
  auto impshare = [&](int a, int c, int r) {
    const double s = impbase[r] * (0.5 + rnd.u(kImpShare, a, c, r)) * (margof[c] >= 0 ? 0.5 : 1.0);
    return std::min(0.9, s);
  };

  // Final-demand weights per unit of F: households, government, investment.
  std::vector<double> hw(size_t(G) * R), gw(size_t(G) * R), cw(size_t(G) * K * R);
  std::vector<double> invsplit(size_t(K) * R);
  for (int r = 0; r < R; ++r) {
    for (int c = 0; c < G; ++c) {
      hw[d.gr(c, r)] = unused(c, r) ? 0.0 : rnd.lognormal(0.8, kHouse, c, r);
      const bool gz = rnd.u(kGovZero, c, r) < 0.4 && margof[c] < 0;
      gw[d.gr(c, r)] = unused(c, r) || gz ? 0.0 : rnd.lognormal(0.8, kGov, c, r);
    }
    normalise(&hw[d.gr(0, r)], G, 1, fallback);
    normalise(&gw[d.gr(0, r)], G, 1, fallback);
    for (int k = 0; k < K; ++k) {
      double* w = &cw[size_t(G) * (k + size_t(K) * r)];
      for (int c = 0; c < G; ++c)
        w[c] = unused(c, r) || rnd.u(kInvZero, c, k, r) < 0.3 ? 0.0
                                                              : rnd.lognormal(1.0, kInv, c, k, r);
      normalise(w, G, 1, fallback);
      invsplit[k + size_t(K) * r] = 0.5 + rnd.u(kInvSplit, k, r);
    }
    normalise(&invsplit[size_t(K) * r], K, 1, 0);
  }

  // Technology: cost shares at agents' prices of traded inputs (a) and
  // endowments (v) for every produced good; capital goods buy their
  // investment weights and no endowments.
  std::vector<double> a(size_t(G) * P * R), v(size_t(E) * P * R, 0.0);
  for (int r = 0; r < R; ++r)
    for (int j = 0; j < P; ++j) {
      double* aj = &a[d.gpr(0, j, r)];
      if (j >= G) {
        std::copy_n(&cw[size_t(G) * ((j - G) + size_t(K) * r)], G, aj);
        continue;
      }
      const double share = 0.3 + 0.3 * rnd.u(kInputShare, j, r);
      for (int c = 0; c < G; ++c)
        aj[c] = unused(c, r) || rnd.u(kInputZero, c, j, r) < 0.2
                    ? 0.0
                    : rnd.lognormal(1.0, kInput, c, j, r);
      normalise(aj, G, 1, fallback);
      for (int c = 0; c < G; ++c) aj[c] *= share;
      double* vj = &v[d.epr(0, j, r)];
      for (int e = 0; e < E; ++e) {
        if (e == natural && rnd.u(kEndwUse, e, j, r) >= 0.25)
          vj[e] = 0.0;
        else if (e == db.captpos)
          vj[e] = 0.3 + rnd.u(kEndw, e, j, r);
        else
          vj[e] = rnd.lognormal(0.6, kEndw, e, j, r);
      }
      normalise(vj, E, 1, db.captpos);
      for (int e = 0; e < E; ++e) vj[e] *= 1.0 - share;
    }

  // Market value of domestic and imported purchases per unit of an
  // industry's cost (firms) or of F (households and government).
  std::vector<double> coefD(size_t(G) * P * R), coefM(size_t(G) * P * R);
  std::vector<double> fdD(size_t(G) * R), fdM(size_t(G) * R);
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < P; ++j)
      for (int c = 0; c < G; ++c) {
        const size_t i = d.gpr(c, j, r);
        const double im = impshare(0, c, r);
        coefD[i] = a[i] * (1.0 - im) / (1.0 + rnd.tax(kTfd, c, j, r));
        coefM[i] = a[i] * im / (1.0 + rnd.tax(kTfm, c, j, r));
      }
    for (int c = 0; c < G; ++c) {
      const size_t i = d.gr(c, r);
      const double ih = impshare(1, c, r), ig = impshare(2, c, r);
      fdD[i] = bc[r] * hw[i] * (1.0 - ih) / (1.0 + rnd.tax(kTpd, c, r)) +
               bg[r] * gw[i] * (1.0 - ig) / (1.0 + rnd.tax(kTgd, c, r));
      fdM[i] = bc[r] * hw[i] * ih / (1.0 + rnd.tax(kTpm, c, r)) +
               bg[r] * gw[i] * ig / (1.0 + rnd.tax(kTgm, c, r));
    }
  }

  // Trade: the share of each source in an importer's purchases at market
  // prices, and what one unit of them means at cif, fob and the source's
  // market prices.
  std::vector<double> sigma(size_t(G) * R * R, 0.0), toMkt(size_t(G) * R * R);
  std::vector<double> toFob(size_t(G) * R * R), cifU(size_t(G) * R * R), fobU(size_t(G) * R * R);
  std::vector<double> cifPer(size_t(G) * R, 0.0), margPer(size_t(G) * R, 0.0);
  const double routezero = R >= 10 ? 0.25 : 0.0;
  std::vector<double> expcap(size_t(G) * R);
  for (int s = 0; s < R; ++s)
    for (int c = 0; c < G; ++c)
      expcap[d.gr(c, s)] = (c == z0 && s == r0)
                               ? 0.0
                               : rnd.lognormal(1.0, kExportCap, c, s) * std::pow(size[s], 0.7) *
                                     (c == z1 && s == r1 ? 4.0 : 1.0);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) {
      int best = -1;
      for (int s = 0; s < R; ++s) {
        if (s == r || expcap[d.gr(c, s)] <= 0.0) continue;
        if (best < 0 || expcap[d.gr(c, s)] > expcap[d.gr(c, best)]) best = s;
        if (rnd.u(kRouteZero, c, s, r) < routezero) continue;
        sigma[d.grr(c, s, r)] = expcap[d.gr(c, s)] * rnd.lognormal(0.8, kRoute, c, s, r);
      }
      if (best < 0) throw std::logic_error("makedb: an importer without a source");
      normalise(&sigma[d.grr(c, 0, r)], R, G, best);
      for (int s = 0; s < R; ++s) {
        const size_t i = d.grr(c, s, r);
        cifU[i] = 1.0 / (1.0 + rnd.tax(kTm, c, s, r));
        fobU[i] = cifU[i] / (1.0 + 0.01 + 0.12 * rnd.u(kMargin, c, s, r));
        toFob[i] = sigma[i] * fobU[i];
        toMkt[i] = toFob[i] / (1.0 + rnd.tax(kTx, c, s));
        cifPer[d.gr(c, r)] += sigma[i] * cifU[i];
        margPer[d.gr(c, r)] += sigma[i] * (cifU[i] - fobU[i]);
      }
    }
  std::vector<double> omega(size_t(M) * G);  // split of a route's margin among margin goods
  for (int c = 0; c < G; ++c) {
    for (int m = 0; m < M; ++m) omega[m + size_t(M) * c] = 0.1 + rnd.u(kMarginSplit, m, c);
    normalise(&omega[size_t(M) * c], M, 1, 0);
  }
  std::vector<double> vsup(size_t(M) * R);  // regions' shares of margin services
  for (int m = 0; m < M; ++m) {
    for (int r = 0; r < R; ++r)
      vsup[d.mr(m, r)] =
          rnd.u(kMargSupplyZero, m, r) < 0.2 ? 0.0 : size[r] * (0.5 + rnd.u(kMargSupply, m, r));
    normalise(&vsup[d.mr(m, 0)], R, M, 0);
  }
  std::vector<double> tout(size_t(G) * R);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) tout[d.gr(c, r)] = rnd.tax(kTout, c, r);

  // The fixed point: x holds the cost of every produced good at agents'
  // prices (for capital goods, the investment), F each region's final
  // demand.
  std::vector<double> x(size_t(P) * R, 0.0), xn(size_t(G) * R);
  std::vector<double> Dd(size_t(G) * R), Dm(size_t(G) * R), ex(size_t(G) * R);
  std::vector<double> tm(M), gdp(R);
  const int maxit = 2000;
  int it = 0;
  for (; it < maxit; ++it) {
    for (int r = 0; r < R; ++r)
      for (int k = 0; k < K; ++k) x[d.pr(G + k, r)] = bi[r] * F[r] * invsplit[k + size_t(K) * r];
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < G; ++c) {
        double sd = fdD[d.gr(c, r)] * F[r], sm = fdM[d.gr(c, r)] * F[r];
        for (int j = 0; j < P; ++j) {
          sd += coefD[d.gpr(c, j, r)] * x[d.pr(j, r)];
          sm += coefM[d.gpr(c, j, r)] * x[d.pr(j, r)];
        }
        Dd[d.gr(c, r)] = sd;
        Dm[d.gr(c, r)] = sm;
      }
    std::fill(ex.begin(), ex.end(), 0.0);
    std::fill(tm.begin(), tm.end(), 0.0);
    std::fill(gdp.begin(), gdp.end(), 0.0);
    for (int r = 0; r < R; ++r)
      for (int s = 0; s < R; ++s)
        for (int c = 0; c < G; ++c) ex[d.gr(c, s)] += Dm[d.gr(c, r)] * toMkt[d.grr(c, s, r)];
    for (int r = 0; r < R; ++r)
      for (int c = 0; c < G; ++c) {
        const double mg = Dm[d.gr(c, r)] * margPer[d.gr(c, r)];
        for (int m = 0; m < M; ++m) tm[m] += mg * omega[m + size_t(M) * c];
        gdp[r] -= Dm[d.gr(c, r)] * cifPer[d.gr(c, r)];
      }
    double change = 0.0;
    for (int s = 0; s < R; ++s)
      for (int c = 0; c < G; ++c) {
        double vom = Dd[d.gr(c, s)] + ex[d.gr(c, s)];
        if (margof[c] >= 0) vom += tm[margof[c]] * vsup[d.mr(margof[c], s)];
        const double nx = vom / (1.0 + tout[d.gr(c, s)]);
        const double old = x[d.pr(c, s)];
        change = std::max(change, std::abs(nx - old) / (std::abs(nx) + 1e-300));
        xn[d.gr(c, s)] = nx;
      }
    // GDP by expenditure: final demand, exports at fob and margin services,
    // less imports at cif.
    for (int r = 0; r < R; ++r)
      for (int s = 0; s < R; ++s)
        for (int c = 0; c < G; ++c) gdp[s] += Dm[d.gr(c, r)] * toFob[d.grr(c, s, r)];
    for (int s = 0; s < R; ++s) {
      for (int m = 0; m < M; ++m) gdp[s] += tm[m] * vsup[d.mr(m, s)];
      gdp[s] += F[s];
    }
    double tot = 0.0;
    std::vector<double> Fn(R);
    for (int r = 0; r < R; ++r) tot += Fn[r] = gdp[r] * (1.0 - theta[r]);
    for (int r = 0; r < R; ++r) {
      const double nf = 0.5 * F[r] + 0.5 * Fn[r] * world / tot;
      change = std::max(change, std::abs(nf - F[r]) / nf);
      F[r] = nf;
    }
    for (int s = 0; s < R; ++s)
      for (int c = 0; c < G; ++c) x[d.pr(c, s)] = xn[d.gr(c, s)];
    if (progress && (it + 1) % 50 == 0) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "  iteration %d, largest relative change %.2e", it + 1,
                    change);
      progress(buf);
    }
    if (change < 1e-12) break;
  }
  if (progress) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "  flows settled after %d iterations", it + 1);
    progress(buf);
  }
  for (int r = 0; r < R; ++r)
    for (int k = 0; k < K; ++k) x[d.pr(G + k, r)] = bi[r] * F[r] * invsplit[k + size_t(K) * r];

  // The flows.
  auto zeros = [](std::vector<double>& w, size_t n) { w.assign(n, 0.0); };
  zeros(db.fdmk, size_t(G) * P * R), zeros(db.fdag, size_t(G) * P * R);
  zeros(db.fmmk, size_t(G) * P * R), zeros(db.fmag, size_t(G) * P * R);
  for (auto* w : {&db.hdmk, &db.hdag, &db.hmmk, &db.hmag, &db.gdmk, &db.gdag, &db.gmmk, &db.gmag})
    zeros(*w, size_t(G) * R);
  zeros(db.eumk, size_t(E) * P * R), zeros(db.euag, size_t(E) * P * R);
  zeros(db.einc, size_t(E) * R);
  for (auto* w : {&db.xmkt, &db.xfob, &db.mcif, &db.mmkt}) zeros(*w, size_t(G) * R * R);
  zeros(db.msrv, size_t(M) * R);
  zeros(db.mrte, size_t(M) * G * R * R);
  for (int r = 0; r < R; ++r) {
    for (int j = 0; j < P; ++j) {
      const double xj = x[d.pr(j, r)];
      for (int c = 0; c < G; ++c) {
        const size_t i = d.gpr(c, j, r);
        const double im = impshare(0, c, r);
        db.fdag[i] = xj * a[i] * (1.0 - im);
        db.fmag[i] = xj * a[i] * im;
        db.fdmk[i] = db.fdag[i] / (1.0 + rnd.tax(kTfd, c, j, r));
        db.fmmk[i] = db.fmag[i] / (1.0 + rnd.tax(kTfm, c, j, r));
      }
      for (int e = 0; e < E; ++e) {
        const size_t i = d.epr(e, j, r);
        db.euag[i] = xj * v[i];
        db.eumk[i] = db.euag[i] / (1.0 + rnd.tax(kTe, e, j, r));
        db.einc[d.er(e, r)] += db.eumk[i];
      }
    }
    for (int e = 0; e < E; ++e) db.einc[d.er(e, r)] *= 1.0 - rnd.tax(kTinc, e, r);
    for (int c = 0; c < G; ++c) {
      const size_t i = d.gr(c, r);
      const double ih = impshare(1, c, r), ig = impshare(2, c, r);
      db.hdag[i] = bc[r] * F[r] * hw[i] * (1.0 - ih);
      db.hmag[i] = bc[r] * F[r] * hw[i] * ih;
      db.gdag[i] = bg[r] * F[r] * gw[i] * (1.0 - ig);
      db.gmag[i] = bg[r] * F[r] * gw[i] * ig;
      db.hdmk[i] = db.hdag[i] / (1.0 + rnd.tax(kTpd, c, r));
      db.hmmk[i] = db.hmag[i] / (1.0 + rnd.tax(kTpm, c, r));
      db.gdmk[i] = db.gdag[i] / (1.0 + rnd.tax(kTgd, c, r));
      db.gmmk[i] = db.gmag[i] / (1.0 + rnd.tax(kTgm, c, r));
    }
  }
  // Imports: each importer's purchases at market prices shared among the
  // sources, then cif, fob and the route margins.
  std::vector<double> tmarg(M, 0.0);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) {
      double dm = db.hmmk[d.gr(c, r)] + db.gmmk[d.gr(c, r)];
      for (int j = 0; j < P; ++j) dm += db.fmmk[d.gpr(c, j, r)];
      for (int s = 0; s < R; ++s) {
        const size_t i = d.grr(c, s, r);
        if (sigma[i] == 0.0) continue;
        db.mmkt[i] = dm * sigma[i];
        db.mcif[i] = dm * sigma[i] * cifU[i];
        db.xfob[i] = dm * sigma[i] * fobU[i];
        db.xmkt[i] = db.xfob[i] / (1.0 + rnd.tax(kTx, c, s));
        const double mg = db.mcif[i] - db.xfob[i];
        for (int m = 0; m < M; ++m) {
          const double v1 = mg * omega[m + size_t(M) * c];
          db.mrte[d.mgrr(m, c, s, r)] = v1;
          tmarg[m] += v1;
        }
      }
    }
  for (int m = 0; m < M; ++m)
    for (int r = 0; r < R; ++r) db.msrv[d.mr(m, r)] = tmarg[m] * vsup[d.mr(m, r)];

  // Capital stock, depreciation and saving: saving is endowment income
  // less depreciation plus all taxes less households' and government
  // spending.
  db.savr.assign(R, 0.0), db.depr.assign(R, 0.0), db.kstk.assign(R, 0.0);
  db.savk.assign(size_t(K) * R, 0.0), db.depk.assign(size_t(R), 0.0);
  for (int r = 0; r < R; ++r) {
    double inv = 0.0;
    for (int k = 0; k < K; ++k) inv += x[d.pr(G + k, r)];
    db.kstk[r] = inv * rnd.lognormal(0.2, kCapital, r) * 4.5;
    db.depr[r] = db.kstk[r] * (0.03 + 0.03 * rnd.u(kDepRate, r));
    double income = 0.0, taxes = 0.0, spend = 0.0;
    for (int e = 0; e < E; ++e) {
      income += db.einc[d.er(e, r)];
      double use = 0.0;
      for (int j = 0; j < P; ++j) {
        use += db.eumk[d.epr(e, j, r)];
        taxes += db.euag[d.epr(e, j, r)] - db.eumk[d.epr(e, j, r)];
      }
      taxes += use - db.einc[d.er(e, r)];
    }
    for (int c = 0; c < G; ++c) {
      const size_t i = d.gr(c, r);
      taxes += (db.hdag[i] - db.hdmk[i]) + (db.hmag[i] - db.hmmk[i]) + (db.gdag[i] - db.gdmk[i]) +
               (db.gmag[i] - db.gmmk[i]);
      spend += db.hdag[i] + db.hmag[i] + db.gdag[i] + db.gmag[i];
      for (int j = 0; j < P; ++j) {
        const size_t q = d.gpr(c, j, r);
        taxes += (db.fdag[q] - db.fdmk[q]) + (db.fmag[q] - db.fmmk[q]);
      }
      // Output tax: value of output at market prices less the costs.
      double vom = 0.0, voa = 0.0;
      for (int j = 0; j < P; ++j) vom += db.fdmk[d.gpr(c, j, r)];
      vom += db.hdmk[i] + db.gdmk[i];
      for (int s = 0; s < R; ++s) {
        vom += db.xmkt[d.grr(c, r, s)];
        taxes += (db.xfob[d.grr(c, r, s)] - db.xmkt[d.grr(c, r, s)]) +
                 (db.mmkt[d.grr(c, s, r)] - db.mcif[d.grr(c, s, r)]);
      }
      if (margof[c] >= 0) vom += db.msrv[d.mr(margof[c], r)];
      for (int q = 0; q < G; ++q) voa += db.fdag[d.gpr(q, c, r)] + db.fmag[d.gpr(q, c, r)];
      for (int e = 0; e < E; ++e) voa += db.euag[d.epr(e, c, r)];
      taxes += vom - voa;
    }
    db.savr[r] = income - db.depr[r] + taxes - spend;
    for (int k = 0; k < K; ++k) db.savk[k + size_t(K) * r] = db.savr[r] * x[d.pr(G + k, r)] / inv;
    db.depk[r] = db.depr[r];
  }
}

void reverse_names(BaseData& db) {
  auto& reg = db.names[int(SetId::Reg)];
  auto& trad = db.names[int(SetId::Trad)];
  std::reverse(reg.begin(), reg.end());
  // The places of the margin goods and of the other goods, each reversed.
  std::vector<size_t> marg_at, other_at;
  for (size_t c = 0; c < trad.size(); ++c) {
    const bool margin =
        std::find(db.margpos.begin(), db.margpos.end(), static_cast<int>(c)) != db.margpos.end();
    (margin ? marg_at : other_at).push_back(c);
  }
  for (const std::vector<size_t>* at : {&marg_at, &other_at})
    for (size_t i = 0, j = at->size(); i + 1 < j; ++i, --j)
      std::swap(trad[(*at)[i]], trad[(*at)[j - 1]]);
  auto& marg = db.names[int(SetId::Marg)];
  marg.clear();
  for (size_t c : marg_at) marg.push_back(trad[c]);
  auto& outp = db.names[int(SetId::Outp)];
  outp = trad;
  const auto& invg = db.names[int(SetId::Invg)];
  outp.insert(outp.end(), invg.begin(), invg.end());
  db.names[int(SetId::Slice)].assign(reg.begin(), reg.begin() + std::min<size_t>(20, reg.size()));
}

void late_slices(BaseData& db) {
  const auto& reg = db.names[int(SetId::Reg)];
  db.names[int(SetId::Slice)].assign(reg.begin() + 1,
                                     reg.begin() + std::min<size_t>(21, reg.size()));
}

void add_special_values(BaseData& db, Specials kind) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double tiny = std::numeric_limits<float>::denorm_min();
  const double big = std::numeric_limits<float>::max();
  std::vector<double> values = {0.0, -0.0};
  if (kind != Specials::Zeros) values.insert(values.end(), {tiny, -tiny, nan, -nan});
  if (kind == Specials::All) values.insert(values.end(), {big, -big, inf, -inf});
  std::vector<double>* flows[] = {
      &db.fdmk, &db.fdag, &db.fmmk, &db.fmag, &db.hdmk, &db.hdag, &db.hmmk, &db.hmag, &db.gdmk,
      &db.gdag, &db.gmmk, &db.gmag, &db.eumk, &db.euag, &db.einc, &db.xmkt, &db.xfob, &db.mcif,
      &db.mmkt, &db.msrv, &db.mrte, &db.savr, &db.depr, &db.kstk, &db.savk, &db.depk};
  // Every seventh cell (from a place that differs by array) takes the next
  // value of the list.
  size_t k = 0;
  for (size_t a = 0; a < std::size(flows); ++a) {
    std::vector<double>& v = *flows[a];
    for (size_t i = a % 7; i < v.size(); i += 7) v[i] = values[k++ % values.size()];
  }
}

}  // namespace makedb
