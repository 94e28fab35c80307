// Memory probe by trial allocations.
#include "startup/memory_probe.hpp"

#include <cstdlib>
#include <string>

#include "frame/conversion.hpp"
#include "frame/install_params.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"

namespace kv {

namespace {

// Four arrays of count/4 reals each, allocated together and freed.
bool trial(long long count, int chprl) {
  // With count 262144 and chprl 4, each array takes 65536 * 4 = 262144 bytes, one megabyte for the
  // four.
  const size_t each = static_cast<size_t>(count / 4) * static_cast<size_t>(chprl);
  void* p[4] = {nullptr, nullptr, nullptr, nullptr};
  bool ok = true;
  for (void*& q : p) {
    q = std::malloc(each == 0 ? 1 : each);
    if (q == nullptr) ok = false;
  }
  // Freeing null does nothing, so a partly failed trial is given back in full.
  for (void* q : p) std::free(q);
  return ok;
}

}  // namespace

void KVHMEM(Run& run, Text label, float& megabytes, Status& st) {
  Trace tr(run, "KVHMEM", st);
  const KVHMEMM& hooks = run.get<KVHMEMM>();
  int chprl = 4;
  {
    // The lookup has its own status: if it fails, chprl falls back to 4 and st is untouched.
    Status own;
    KVBNF1(run, "chprl", chprl, own);
    if (chprl <= 0) chprl = 4;
  }
  auto probe = [&](long long n) { return hooks.probe ? hooks.probe(n) : trial(n, chprl); };
  auto freed = [&]() -> bool {
    if (!hooks.release_fails || !hooks.release_fails()) return true;
    if (st.blank()) {
      tr.internal("E-Error deallocating");
    }
    return false;
  };
  constexpr long long kMax = 2147483647LL;
  long long count = 1048576 / chprl;
  const long long tol = 10485760 / chprl;
  long long maxsucc = 0, minfail = 0;
  for (;;) {
    if (!probe(count)) {
      minfail = count;
      // While nothing has succeeded yet, a failure halves the count; the first success after that
      // ends the loop, since minfail is already set.
      if (maxsucc == 0 && count > 0) {
        count /= 2;
        continue;
      }
      break;
    }
    if (!freed()) return;
    maxsucc = count;
    if (minfail != 0) break;
    // Success at the cap sets both bounds to kMax, so the bisection is skipped after one more
    // probe.
    if (count == kMax) {
      minfail = kMax;
      continue;
    }
    if (count < 1073741824LL) {
      count *= 2;
    } else {
      count = kMax;
    }
  }
  if (maxsucc > minfail) {
    return tr.internal("E-MAXSUCC,MINFAIL problem");
  }
  if (maxsucc != minfail) {
    do {
      // If 64 Mb succeeds and 128 Mb fails, the gap shrinks 64, 32, 16, 8 and stops there, being
      // within ten.
      count = (minfail + maxsucc) / 2;
      if (probe(count)) {
        maxsucc = count;
        if (!freed()) return;
      } else {
        minfail = count;
      }
    } while (minfail - maxsucc > tol);
  }
  megabytes = static_cast<float>(static_cast<double>(maxsucc) * chprl * 0.00000095367431640625);
  // Trouble in reporting goes to this local status, so the caller still gets the result.
  Status own;
  FixedStr<9> num;
  RTOCH(run, megabytes, 1, num, own);
  KVTO2(run, "\\n (Are approx %t Mb of allocatable memory available", "\\n %t.)", num, label, 0, 0,
        own);
}

}  // namespace kv
