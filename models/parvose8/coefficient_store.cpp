#include "models/parvose8/coefficient_store.hpp"

#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "frame/io_reports.hpp"
#include "frame/section_copy.hpp"
#include "frame/trace.hpp"
#include "modules/coefficient_copy.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv::parvose8 {

namespace {

// Allocation statuses reported through KVAERR.
constexpr int kAlreadyAllocated = 2;
constexpr int kNoMemory = 41;
// No array of this model is allowed more elements than a 4-byte count.
constexpr int64_t kMaxElements = 2147483647;

bool valid_number(int n) { return n >= 1 && n <= kNumCoefficients; }

// The extents of coefficient n from the current set sizes; false when a set
// is not in the set table.
bool extents(Run& run, int n, Dims7& d) {
  const auto& t = run.mod<RVINC5>();
  const CoefShape& c = coefficient(n);
  d.fill(1);
  for (int k = 0; k < c.nargs; ++k) {
    const int s = c.sets[static_cast<size_t>(k)];
    if (s < 1 || s > t.SSZ.size()) return false;
    d[static_cast<size_t>(k)] = t.SSZ(s);
  }
  return true;
}

int64_t element_count(const Dims7& d) {
  int64_t n = 1;
  for (int e : d) n *= e < 0 ? 0 : e;
  return n;
}

// The fill value of an integer array: truncated toward zero; outside the
// 4-byte range (or not a number) the processor's conversion gives the
// smallest integer, which is made here without raising a flag.
int32_t integer_fill(float v) {
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

template <class T>
int allocate(FArray<T>& a, const Dims7& d, int nargs) {
  if (a.allocated()) return kAlreadyAllocated;
  if (element_count(d) > kMaxElements) return kNoMemory;
  std::vector<int64_t> ext(d.begin(), d.begin() + nargs);
  try {
    a.allocate(ext);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::length_error&) {
    return kNoMemory;
  }
  return 0;
}

}  // namespace

void SSAL1C(Run& run, int csno, Status& st) {
  Trace tr(run, "SSAL1C    ", st);
  if (!valid_number(csno)) return;
  const CoefShape& c = coefficient(csno);
  Dims7 d{};
  int status = kNoMemory;
  if (extents(run, csno, d)) {
    status = c.type == 'i' ? allocate(integer_coefficient(run, csno), d, c.nargs)
                           : allocate(real_coefficient(run, csno), d, c.nargs);
  }
  if (status == 0) {
    const RVINC4& g = run.mod<RVINC4>();
    if (g.CSINIT) {
      if (c.type == 'i') {
        integer_coefficient(run, csno).fill(integer_fill(g.CSINVL));
      } else {
        real_coefficient(run, csno).fill(g.CSINVL);
      }
    }
    return;
  }
  KVAERR(run, status, st);
  tr.fail();
}

void SSDAAC(Run& run, Status& st) {
  Trace tr(run, "SSDAAC    ", st);
  PARVOSE8_C1& m = run.mod<PARVOSE8_C1>();
  for (int n = 1; n <= kNumCoefficients; ++n) {
    m.R[static_cast<size_t>(n)].deallocate();
    m.I[static_cast<size_t>(n)].deallocate();
  }
}

void SSALAC(Run& run, Status& st) {
  Trace tr(run, "SSALAC", st);
  const RVINC1& c = run.mod<RVINC1>();
  for (int k = 1; k <= c.NUMCS && k <= c.CSPOSTSIM.size(); ++k) {
    if (c.CSPOSTSIM(k) != 'n') continue;
    SSAL1C(run, k, st);
    if (st.error()) return;
  }
}

namespace {

// One copy between coefficient csno's array and the area of its type.
void copy(Run& run, Text name, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem,
          bool to_area, Status& st) {
  Trace tr(run, name, st);
  if (!valid_number(csno)) return tr.fail("E-Unexpected CSNO");
  const CoefShape& c = coefficient(csno);
  Dims7 d{};
  if (!extents(run, csno, d)) return tr.internal("E-Unexpected set number");
  const int64_t n = element_count(d);
  const bool integer = c.type == 'i';
  const int64_t have =
      integer ? integer_coefficient(run, csno).size() : real_coefficient(run, csno).size();
  const bool allocated = integer ? integer_coefficient(run, csno).allocated()
                                 : real_coefficient(run, csno).allocated();
  if (!allocated) return tr.internal("E-Coefficient array not allocated");
  // The array keeps the extents of its allocation; sizes that changed since
  // would move the wrong elements.
  if (have != n) return tr.internal("E-Set sizes differ from the array's extents");
  if (n > (integer ? dicmem : drcmem)) return tr.internal("E-Area smaller than the coefficient");
  if (integer) {
    int32_t* a = integer_coefficient(run, csno).data();
    if (to_area) {
      KVEQI7(run, d, a, icmem, st);
    } else {
      KVEQI7(run, d, icmem, a, st);
    }
  } else {
    float* a = real_coefficient(run, csno).data();
    if (to_area) {
      KVEQR7(run, d, a, rcmem, st);
    } else {
      KVEQR7(run, d, rcmem, a, st);
    }
  }
}

}  // namespace

void SSCTRI(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy(run, "SSCTRI    ", csno, drcmem, rcmem, dicmem, icmem, true, st);
}

void SSRITC(Run& run, int csno, int drcmem, float* rcmem, int dicmem, int32_t* icmem, Status& st) {
  copy(run, "SSRITC    ", csno, drcmem, rcmem, dicmem, icmem, false, st);
}

void install_copy_procedures(Run& run) {
  SSCOPY& p = run.mod<SSCOPY>();
  p.to_memory = &SSCTRI;
  p.from_memory = &SSRITC;
}

}  // namespace kv::parvose8
