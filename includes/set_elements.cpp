// Element names of the sets.
#include "includes/set_elements.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "modules/set_tables.hpp"

namespace kv {

bool names_in_store(Run& run, int s) {
  const auto& t = run.get<RVINC5>();
  if (s < 1 || s > t.NUMST) return false;
  const int n = t.SSZ(s);
  if (n < 0) return false;
  return n == 0 || (t.ELAD(s) >= 1 && int64_t{t.ELAD(s)} - 1 + n <= run.get<RVINC3>().MMEL);
}

int element_position(Run& run, int s, Text nm) {
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  for (int i = 1; i <= t.SSZ(s); ++i) {
    if (eq_fixed_nocase(el.STEL(t.ELAD(s) + i - 1), nm)) return i;
  }
  return 0;
}

bool SetNameIndex::key(Text nm, char* k) {
  // Blanks within the width stay: they are the padding.
  int n = nm.len;
  while (n > kWidth && nm.p[n - 1] == ' ') --n;
  if (n > kWidth) return false;
  if (n > 0) std::memcpy(k, nm.p, static_cast<size_t>(n));
  std::memset(k + n, ' ', static_cast<size_t>(kWidth - n));
  for (int i = 0; i < kWidth; ++i) k[i] = lower_ascii(k[i]);
  return true;
}

uint32_t SetNameIndex::hash(const char* k) {
  // The key's two words mixed, the high bits folded into the low ones that
  // pick the slot.
  static_assert(kWidth == 12);
  uint64_t a = 0;
  uint32_t b = 0;
  std::memcpy(&a, k, 8);
  std::memcpy(&b, k + 8, 4);
  uint64_t h = a * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}

SetNameIndex::SetNameIndex(Run& run, int s) {
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  const int n = std::max(t.SSZ(s), 0);
  size_t cap = 16;
  while (cap < 2 * static_cast<size_t>(n)) cap *= 2;
  slots_.assign(cap, 0);
  keys_.resize(static_cast<size_t>(n) * kWidth);
  const size_t mask = cap - 1;
  for (int i = 1; i <= n; ++i) {
    char* k = keys_.data() + static_cast<size_t>(i - 1) * kWidth;
    key(el.STEL(t.ELAD(s) + i - 1), k);
    // The first of equal names keeps the place.
    for (size_t h = hash(k) & mask;; h = (h + 1) & mask) {
      const int32_t at = slots_[h];
      if (at == 0) {
        slots_[h] = i;
        break;
      }
      if (std::memcmp(keys_.data() + static_cast<size_t>(at - 1) * kWidth, k, kWidth) == 0) break;
    }
  }
}

int SetNameIndex::position(Text nm) const {
  char k[kWidth];
  if (!key(nm, k)) return 0;
  const size_t mask = slots_.size() - 1;
  for (size_t h = hash(k) & mask;; h = (h + 1) & mask) {
    const int32_t at = slots_[h];
    if (at == 0) return 0;
    if (std::memcmp(keys_.data() + static_cast<size_t>(at - 1) * kWidth, k, kWidth) == 0) return at;
  }
}

}  // namespace kv
