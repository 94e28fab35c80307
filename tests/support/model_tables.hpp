// The tables of a small test model written directly: sets with their
// elements, subsets with their maps, and coefficients held in a
// CoefficientStore, as a generated model's preliminary pass leaves them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/support/coefficient_store.hpp"

namespace support {

struct SetDef {
  std::string name;
  std::vector<std::string> elements;  // empty with size >= 0: names unknown
  int size = -1;                      // used when elements is empty
  std::string label{};
  std::string elhead{};  // header the names came from
};
struct SubsetDef {
  int small, big;        // set numbers
  std::vector<int> map;  // big-set position of each small-set element
};
struct CoeffDef {
  std::string name;
  char type;  // 'r' or 'i'
  std::vector<int> sets;
  std::string label{};
};

// The sets and subsets; the number of subset-map places used.
inline int define_sets(kv::Run& run, const std::vector<SetDef>& sets,
                       const std::vector<SubsetDef>& subsets, kv::Status& st) {
  kv::ALLST(run, 'p', static_cast<int>(sets.size()) + 2, st);
  kv::ALLSS(run, 'p', static_cast<int>(subsets.size()) + 2, st);
  auto& m5 = run.mod<kv::RVINC5>();
  int nel = 0;
  for (const SetDef& s : sets) nel += static_cast<int>(s.elements.size());
  kv::ALLEL(run, 'p', nel + 1, st);
  auto& m3 = run.mod<kv::RVINC3>();
  m5.NUMST = static_cast<int>(sets.size());
  int at = 1;
  for (int i = 1; i <= m5.NUMST; ++i) {
    const SetDef& d = sets[static_cast<size_t>(i - 1)];
    m5.STNM(i) = d.name;
    m5.STLB(i) = d.label;
    m5.STELHD(i) = d.elhead;
    m5.STTP(i) = 'n';
    m5.STPOSTSIM(i) = 'n';
    if (d.elements.empty()) {
      m5.SSZ(i) = d.size;
      m5.STELST(i) = 'u';
      m5.ELAD(i) = 0;
    } else {
      m5.SSZ(i) = static_cast<int>(d.elements.size());
      m5.STELST(i) = 'k';
      m5.ELAD(i) = at;
      for (const std::string& e : d.elements) m3.STEL(at++) = e;
    }
  }
  m5.NUMSS = static_cast<int>(subsets.size());
  int mapsize = 0;
  for (const SubsetDef& s : subsets) mapsize += static_cast<int>(s.map.size());
  kv::ALLSSM(run, 'p', mapsize + 1, st);
  auto& m6 = run.mod<kv::RVINC6>();
  int p = 1;
  for (int s = 1; s <= m5.NUMSS; ++s) {
    const SubsetDef& d = subsets[static_cast<size_t>(s - 1)];
    m5.SSLTSN(s) = d.small;
    m5.SSBGSN(s) = d.big;
    m5.SSMPST(s) = p;
    m5.SSPOSTSIM(s) = 'n';
    for (int v : d.map) m6.SSMP(p++) = v;
  }
  m5.SSMPST(m5.NUMSS + 1) = p;
  return p - 1;
}

// The coefficients, their arrays in the run's CoefficientStore filled with
// real or integer.
inline void define_coeffs(kv::Run& run, const std::vector<CoeffDef>& cs, float real,
                          int32_t integer, kv::Status& st) {
  const int n = static_cast<int>(cs.size());
  kv::ALLCS(run, n + 1, st);
  int nargs = 0;
  for (const CoeffDef& c : cs) nargs += static_cast<int>(c.sets.size());
  kv::ALLCSS(run, nargs + 1, st);
  kv::ALLCSPOS(run, n + 1, st);
  auto& m1 = run.mod<kv::RVINC1>();
  m1.NUMCS = n;
  auto& store = run.mod<CoefficientStore>();
  store.real.assign(static_cast<size_t>(n), {});
  store.integer.assign(static_cast<size_t>(n), {});
  int p = 1;
  for (int i = 1; i <= n; ++i) {
    const CoeffDef& c = cs[static_cast<size_t>(i - 1)];
    m1.CSNAM(i) = c.name;
    m1.CSLB(i) = c.label;
    m1.CSTP(i) = c.type;
    m1.CSNIND(i) = static_cast<int>(c.sets.size());
    m1.CSSTNP(i) = p;
    m1.CSPOSTSIM(i) = 'n';
    m1.CSCALC(i) = 'y';
    m1.CSOW(i) = 0;
    for (int s : c.sets) m1.CSSTN(p++) = s;
    std::vector<int64_t> ext;
    for (int s : c.sets) ext.push_back(std::max(run.mod<kv::RVINC5>().SSZ(s), 1));
    if (ext.empty()) ext.push_back(1);
    if (c.type == 'r')
      store.real[static_cast<size_t>(i - 1)].allocate(ext, real);
    else
      store.integer[static_cast<size_t>(i - 1)].allocate(ext, integer);
  }
  m1.NCSSTN = p - 1;
}

// Room for the tables of a generated model, sized by its description (its
// desc::kSets and desc::kSubsets and its number of coefficients): the set
// and subset tables, every set's size 0, the coefficient table and
// `map_places` places of subset maps (none: the caller lays its own).
template <class Sets, class Subsets>
inline void model_room(kv::Run& run, const Sets& sets, const Subsets& subsets, int coefficients,
                       int map_places, kv::Status& st) {
  kv::ALLST(run, 'p', static_cast<int>(sets.size()) + 1, st);
  kv::ALLSS(run, 'p', static_cast<int>(subsets.size()) + 1, st);
  kv::ALLCS(run, coefficients + 1, st);
  if (map_places > 0) kv::ALLSSM(run, 'p', map_places, st);
}

// The entry of each of a model's statements (desc::kNumStatements), each
// with the mark doig ('y' carried out, 'n' not).
inline void statement_marks(kv::Run& run, int statements, char doig, kv::Status& st) {
  kv::ALLIG(run, statements, st);
  auto& t = run.mod<kv::RVINC5>();
  for (int i = 1; i <= statements; ++i) t.DOIG(i) = doig;
}

// Forty input groups, each to be done, ten READ statements, and the
// header-array files of the names given, as the model's reads find them.
inline void define_reads(kv::Run& run, const std::vector<std::string>& files, kv::Status& st) {
  kv::ALLIG(run, 40, st);
  kv::ALLFL(run, static_cast<int>(files.size()), st);
  kv::ALLRD(run, 10, st);
  auto& m5 = run.mod<kv::RVINC5>();
  m5.NUMIG = 40;
  for (int i = 1; i <= 40; ++i) {
    m5.DOIG(i) = 'y';
    m5.IGTP(i) = "fm";
    m5.IGPOSTSIM(i) = 'n';
  }
  for (int f = 1; f <= static_cast<int>(files.size()); ++f) {
    m5.FLFM(f) = 'h';
    m5.AFN(f, 1) = files[static_cast<size_t>(f - 1)];
    m5.FLRLS(f) = 0;
  }
  run.mod<kv::RVINC1>().NUMRD = 10;
}

}  // namespace support
