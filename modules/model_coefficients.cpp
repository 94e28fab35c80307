#include "modules/model_coefficients.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/trace.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

namespace {

// Allocation statuses reported through KVAERR.
constexpr int kAlreadyAllocated = 2;
constexpr int kNoMemory = 41;
// No coefficient array is allowed more elements than a 4-byte count.
constexpr int64_t kMaxElements = 2147483647;

bool valid_number(const CoefficientArrays& m, int n) { return n >= 1 && n <= m.count; }

int64_t element_count(const Dims7& d) {
  int64_t n = 1;
  for (int e : d) n *= e < 0 ? 0 : e;
  return n;
}

// The fill value of an integer array: truncated toward zero; outside the
// 4-byte range (or not a number) the processor's conversion gives the
// smallest integer, which is made here without raising a flag.
int32_t integer_fill(float v) {
  if (!(std::isgreater(v, -2147483649.0f) && std::isless(v, 2147483648.0f))) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

// The array with the extents d, every element `fill` (one pass over a
// large array, not two).
template <class T>
int allocate(FArray<T>& a, const Dims7& d, int nargs, T fill) {
  if (a.allocated()) return kAlreadyAllocated;
  if (element_count(d) > kMaxElements) return kNoMemory;
  // A coefficient without arguments holds one value.
  std::vector<int64_t> ext(d.begin(), d.begin() + std::max(nargs, 1));
  try {
    a.allocate(ext, fill);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::length_error&) {
    return kNoMemory;
  }
  return 0;
}

}  // namespace

bool coefficient_extents(Run& run, const CoefficientShape& c, Dims7& d) {
  const auto& t = run.mod<RVINC5>();
  d.fill(1);
  for (int k = 0; k < c.nargs; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (c.fixed[i] > 0) {
      d[i] = c.fixed[i];
      continue;
    }
    const int s = c.sets[i];
    if (s < 1 || s > t.SSZ.size()) return false;
    d[i] = t.SSZ(s);
  }
  return true;
}

void allocate_coefficient(Run& run, const CoefficientArrays& m, int csno, Status& st) {
  Trace tr(run, "SSAL1C    ", st);
  if (!valid_number(m, csno)) return;
  const CoefficientShape c = m.shape(csno);
  const size_t n = static_cast<size_t>(csno);
  // While the initialisation setting is on the new array holds its value;
  // otherwise it is still defined: 0.
  const RVINC4& g = run.mod<RVINC4>();
  const float fill = g.CSINIT ? g.CSINVL : 0.0f;
  Dims7 d{};
  int status = kNoMemory;
  if (coefficient_extents(run, c, d))
    status = c.type == 'i' ? allocate(m.I[n], d, c.nargs, integer_fill(fill))
                           : allocate(m.R[n], d, c.nargs, fill);
  if (status == 0) return;
  KVAERR(run, status, st);
  tr.fail();
}

void allocate_coefficients(Run& run, const CoefficientArrays& m, Status& st) {
  Trace tr(run, "SSALAC", st);
  const RVINC1& c = run.mod<RVINC1>();
  for (int k = 1; k <= c.NUMCS && k <= c.CSPOSTSIM.size(); ++k) {
    if (c.CSPOSTSIM(k) != 'n') continue;
    allocate_coefficient(run, m, k, st);
    if (st.error()) return;
  }
}

void free_coefficients(Run& run, const CoefficientArrays& m, Status& st) {
  Trace tr(run, "SSDAAC    ", st);
  for (int n = 1; n <= m.count; ++n) {
    m.R[static_cast<size_t>(n)].deallocate();
    m.I[static_cast<size_t>(n)].deallocate();
  }
}

void copy_coefficient(Run& run, const CoefficientArrays& m, Text name, int csno, int drcmem,
                      float* rcmem, int dicmem, int32_t* icmem, bool to_area, Status& st) {
  Trace tr(run, name, st);
  if (!valid_number(m, csno)) return tr.fail("E-Unexpected CSNO");
  const CoefficientShape c = m.shape(csno);
  Dims7 d{};
  if (!coefficient_extents(run, c, d)) return tr.internal("E-Unexpected set number");
  const int64_t n = element_count(d);
  const bool integer = c.type == 'i';
  const size_t k = static_cast<size_t>(csno);
  const int64_t have = integer ? m.I[k].size() : m.R[k].size();
  const bool allocated = integer ? m.I[k].allocated() : m.R[k].allocated();
  if (!allocated) return tr.internal("E-Coefficient array not allocated");
  // The array keeps the extents of its allocation; sizes that changed since
  // would move the wrong elements.
  if (have != n) return tr.internal("E-Set sizes differ from the array's extents");
  if (n > (integer ? dicmem : drcmem)) return tr.internal("E-Area smaller than the coefficient");
  if (integer) {
    int32_t* a = m.I[k].data();
    if (to_area) {
      KVEQI7(run, d, a, icmem, st);
    } else {
      KVEQI7(run, d, icmem, a, st);
    }
  } else {
    float* a = m.R[k].data();
    if (to_area) {
      KVEQR7(run, d, a, rcmem, st);
    } else {
      KVEQR7(run, d, rcmem, a, st);
    }
  }
}

bool coefficient_area(Run& run, const CoefficientArrays& m, int csno, float*& rvals,
                      int32_t*& ivals, int64_t& n) {
  if (!valid_number(m, csno)) return false;
  const CoefficientShape c = m.shape(csno);
  Dims7 d{};
  if (!coefficient_extents(run, c, d)) return false;
  n = element_count(d);
  if (n < 1) return false;  // nothing to hold in place; the copy road takes it
  const size_t k = static_cast<size_t>(csno);
  if (c.type == 'i') {
    if (!m.I[k].allocated() || m.I[k].size() != n) return false;
    ivals = m.I[k].data();
  } else {
    if (!m.R[k].allocated() || m.R[k].size() != n) return false;
    rvals = m.R[k].data();
  }
  return true;
}

}  // namespace kv
