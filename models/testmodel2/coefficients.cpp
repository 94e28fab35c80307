// The test model's coefficient table and arrays.
#include <cmath>
#include <new>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/trace.hpp"
#include "models/testmodel2/model.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/set_tables.hpp"

namespace kv::testmodel2 {

namespace {

constexpr CoefShape kTable[kNumCoefficients + 1] = {
    {"", 'r', 0, {}},
    {"NYEAR", 'i', 0, {}},
    {"VAL", 'r', 2, {set::COM, set::REG}},
    {"FLOW", 'r', 3, {set::COM, set::NAT, set::REG}},
    {"TOT", 'r', 1, {set::REG}},
    {"SHR", 'r', 2, {set::COM, set::REG}},
    {"PROJ", 'r', 2, {set::COM, set::REG}},
    {"VCR", 'r', 1, {set::CR}},
    {"COMOF", 'i', 1, {set::CR}},
};

bool valid(int n) { return n >= 1 && n <= kNumCoefficients; }

// The extents from the current set sizes (empty when a set is not known).
std::vector<int64_t> extents(Run& run, int n) {
  const RVINC5& t = run.mod<RVINC5>();
  const CoefShape& c = kTable[n];
  std::vector<int64_t> e;
  for (int k = 0; k < c.nargs; ++k) {
    const int s = c.sets[static_cast<size_t>(k)];
    if (s < 1 || s > t.NUMST) return {};
    e.push_back(std::max(0, t.SSZ(s)));
  }
  if (e.empty()) e.push_back(1);  // a coefficient without arguments holds one value
  return e;
}

template <class T>
bool make(FArray<T>& a, const std::vector<int64_t>& e, T fill) {
  try {
    a.allocate(e);
  } catch (const std::bad_alloc&) {
    return false;
  }
  a.fill(fill);
  return true;
}

// Moves the values of coefficient n between its array and an area.
template <class T>
void move(FArray<T>& a, int64_t room, T* area, bool to_area, Trace& tr) {
  if (!a.allocated()) return tr.internal("E-Coefficient array not allocated");
  if (a.size() > room) return tr.internal("E-Area smaller than the coefficient");
  for (int64_t k = 0; k < a.size(); ++k) {
    if (to_area) {
      area[k] = a.flat(k);
    } else {
      a.flat(k) = area[k];
    }
  }
}

void copy(Run& run, Text name, int n, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
          bool to_area, Status& st) {
  Trace tr(run, name, st);
  if (!valid(n)) return tr.fail("E-Unexpected CSNO");
  if (kTable[n].type == 'i') return move(integer_coefficient(run, n), dicmem, icmem, to_area, tr);
  move(real_coefficient(run, n), drcmem, rcmem, to_area, tr);
}

}  // namespace

const CoefShape& coefficient(int n) { return kTable[valid(n) ? n : 0]; }

void SSAL1C(Run& run, int n, Status& st) {
  Trace tr(run, "SSAL1C", st);
  if (!valid(n)) return;
  const std::vector<int64_t> e = extents(run, n);
  if (e.empty()) return tr.internal("E-Unexpected set number");
  const RVINC4& g = run.mod<RVINC4>();
  const float v = g.CSINIT ? g.CSINVL : 0.0f;
  const bool made = kTable[n].type == 'i'
                        ? make(integer_coefficient(run, n), e, static_cast<int32_t>(std::trunc(v)))
                        : make(real_coefficient(run, n), e, v);
  if (made) return;
  KVAERR(run, 41, st);
  tr.fail();
}

void SSCTRI(Run& run, int n, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy(run, "SSCTRI", n, drcmem, rcmem, dicmem, icmem, true, st);
}

void SSRITC(Run& run, int n, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy(run, "SSRITC", n, drcmem, rcmem, dicmem, icmem, false, st);
}

void install_copy_procedures(Run& run) {
  SSCOPY& p = run.mod<SSCOPY>();
  p.to_memory = &SSCTRI;
  p.from_memory = &SSRITC;
}

}  // namespace kv::testmodel2
