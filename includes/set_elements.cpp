// Element names of the sets.
#include "includes/set_elements.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frame/trace.hpp"
#include "modules/set_tables.hpp"
#include "startup/direct_records.hpp"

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

bool NameIndex::key(Text nm, char* k) {
  // Blanks within the width stay: they are the padding.
  int n = nm.len;
  while (n > kWidth && nm.p[n - 1] == ' ') --n;
  if (n > kWidth) return false;
  if (n > 0) std::memcpy(k, nm.p, static_cast<size_t>(n));
  std::memset(k + n, ' ', static_cast<size_t>(kWidth - n));
  for (int i = 0; i < kWidth; ++i) k[i] = lower_ascii(k[i]);
  return true;
}

uint32_t NameIndex::hash(const char* k) {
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

NameIndex::NameIndex(size_t n) {
  size_t cap = 16;
  while (cap < 2 * n) cap *= 2;
  slots_.assign(cap, 0);
  keys_.reserve(n * kWidth);
}

size_t NameIndex::slot(const char* k, uint32_t h) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const uint64_t v = slots_[i];
    if (v == 0) return i;
    // The name's bytes are looked at only where the hash is the same.
    if (static_cast<uint32_t>(v >> 32) == h &&
        std::memcmp(keys_.data() + (static_cast<size_t>(v & 0xFFFFFFFFu) - 1) * kWidth, k,
                    kWidth) == 0)
      return i;
  }
}

void NameIndex::grow() {
  // At most half the slots in use, so that a probe ends soon.
  std::vector<uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const uint64_t v : old) {
    if (v == 0) continue;
    size_t i = (v >> 32) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = v;
  }
}

int NameIndex::add(Text nm) {
  char k[kWidth];
  // A name longer than a store's name is no store's name: it is entered
  // cut, as the store would hold it.
  if (!key(nm, k)) key(nm.sub(1, kWidth), k);
  if (2 * (static_cast<size_t>(count_) + 1) > slots_.size()) grow();
  const uint32_t h = hash(k);
  const size_t i = slot(k, h);
  keys_.insert(keys_.end(), k, k + kWidth);
  ++count_;
  if (slots_[i] != 0) return static_cast<int>(slots_[i] & 0xFFFFFFFFu);
  slots_[i] = uint64_t{h} << 32 | static_cast<uint32_t>(count_);
  return 0;
}

int NameIndex::position(Text nm) const {
  char k[kWidth];
  if (!key(nm, k)) return 0;
  return static_cast<int>(slots_[slot(k, hash(k))] & 0xFFFFFFFFu);
}

SetNameIndex::SetNameIndex(Run& run, int s)
    : names_(static_cast<size_t>(std::max(run.get<RVINC5>().SSZ(s), 0))) {
  const auto& t = run.get<RVINC5>();
  const auto& el = run.get<RVINC3>();
  // The first of equal names keeps the place.
  for (int i = 1; i <= t.SSZ(s); ++i) names_.add(el.STEL(t.ELAD(s) + i - 1));
}

namespace {

// The element file's names of the ranges looked in lately, by name.
struct QBELIX {
  struct Range {
    int unit = 0, first = 0, count = 0;
    NameIndex names;
  };
  // Ranges kept at most; the one used last is last.
  static constexpr size_t kRanges = 4;
  std::vector<Range> ranges;  // each as its records are while none is written
};

}  // namespace

int element_file_place(Run& run, int unit, Text nm, int first, int count, Status& st) {
  if (count <= 0) return 0;
  auto& ranges = run.mod<QBELIX>().ranges;
  auto it = std::find_if(ranges.begin(), ranges.end(), [&](const QBELIX::Range& r) {
    return r.unit == unit && r.first == first && r.count == count;
  });
  if (it != ranges.end()) {
    std::rotate(it, it + 1, ranges.end());
  } else {
    QBELIX::Range r{unit, first, count, NameIndex(static_cast<size_t>(count))};
    for (int p = first; p < first + count; ++p) {
      if (stop_in_loop(run, "element file", st)) return 0;
      FixedStr<12> e;
      QBGTRC(run, unit, p, MutText(e), st);
      if (st.error()) return 0;
      r.names.add(e);
    }
    if (ranges.size() == QBELIX::kRanges) ranges.erase(ranges.begin());
    ranges.push_back(std::move(r));
  }
  const int at = ranges.back().names.position(FixedStr<12>(nm));
  return at > 0 ? first + at - 1 : 0;
}

void element_file_written(Run& run, int unit, int first, int count) {
  auto& ranges = run.mod<QBELIX>().ranges;
  std::erase_if(ranges, [&](const QBELIX::Range& r) {
    return r.unit == unit && first < r.first + r.count && r.first < first + count;
  });
}

void element_file_gone(Run& run, int unit) {
  std::erase_if(run.mod<QBELIX>().ranges, [&](const QBELIX::Range& r) { return r.unit == unit; });
}

}  // namespace kv
