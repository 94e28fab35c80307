// The coefficient arrays of a test model, one per coefficient number, and
// their copies to and from the memory the executors work in, as a
// generated model's copy procedures make them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/farray.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace support {

struct CoefficientStore {
  std::vector<kv::RArray> real;
  std::vector<kv::IArray> integer;
};

// The number of values of coefficient csno: the product of its sets' sizes.
inline int64_t coeff_size(kv::Run& run, int csno) {
  const auto& m1 = run.mod<kv::RVINC1>();
  const auto& m5 = run.mod<kv::RVINC5>();
  int64_t n = 1;
  for (int k = 0; k < m1.CSNIND(csno); ++k) n *= std::max(m5.SSZ(m1.CSSTN(m1.CSSTNP(csno) + k)), 0);
  return n;
}

// Copies coefficient csno of the run's store between its array and the
// memory: into the memory when in is set, back out of it otherwise.
// "E-Unexpected CSNO" for a number the store does not hold, "E-Memory too
// small" when the memory cannot hold the coefficient.
template <class R, class I>
void copy_coefficient(kv::Run& run, int csno, bool in, int drcmem, R* rcmem, int dicmem, I* icmem,
                      kv::Status& st) {
  auto& s = run.mod<CoefficientStore>();
  if (csno < 1 || csno > static_cast<int>(s.real.size())) {
    st.set("E-Unexpected CSNO");
    return;
  }
  const int64_t n = coeff_size(run, csno);
  const bool real = run.mod<kv::RVINC1>().CSTP(csno) == 'r';
  if (n > (real ? drcmem : dicmem)) {
    st.set("E-Memory too small");
    return;
  }
  const size_t c = static_cast<size_t>(csno - 1);
  for (int64_t k = 0; k < n; ++k) {
    if (real && in) rcmem[k] = s.real[c].flat(k);
    if (real && !in) s.real[c].flat(k) = rcmem[k];
    if (!real && in) icmem[k] = s.integer[c].flat(k);
    if (!real && !in) s.integer[c].flat(k) = icmem[k];
  }
}

}  // namespace support
