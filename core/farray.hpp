// 1-based (by default), column-major arrays of up to 7 dimensions: the
// original's allocatable arrays. The first index varies fastest.
//
// resize() keeps the values whose indices exist in both shapes (growing a
// table keeps its contents); new places get the fill value (0 unless given).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/large_memory.hpp"

namespace kv {

inline constexpr int kMaxDims = 7;

// The storage of the arrays: a large array takes fresh pages from the
// system (large_alloc), which read as zero, so that an array created with
// the fill 0 is not zeroed a second time; smaller ones come from the heap.
// While a SharedAreaScope lives, every array takes a place in the shared
// area instead (where it can), which reads as zero too.
template <class T>
struct ArrayAlloc {
  using value_type = T;
  ArrayAlloc() = default;
  template <class U>
  ArrayAlloc(const ArrayAlloc<U>&) {}
  T* allocate(size_t n) {
    if (SharedAreaScope::active())
      if (void* p = area_alloc(n * sizeof(T))) return static_cast<T*>(p);
    if (n * sizeof(T) < kLargeArrayBytes) return std::allocator<T>().allocate(n);
    void* p = large_alloc(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (area_holds(p))
      area_free(p, n * sizeof(T));
    else if (n * sizeof(T) < kLargeArrayBytes)
      std::allocator<T>().deallocate(p, n);
    else
      large_free(p, n * sizeof(T));
  }
  // An element made without a value is default-initialised: nothing is
  // written for a number, so that laying an array over a fresh large area
  // (whose pages are zero) touches none of it. ArrayVec gives every
  // element it makes without a value the value T{}.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const ArrayAlloc<U>&) const {
    return true;
  }
};

// The vector of an array's values. Whatever makes elements without a value
// (a resize, a sized vector, emplace_back()) gives them T{}, as a plain
// vector does; only fresh_zero_resize lays the elements over an area that
// is known to be zero without writing them.
template <class T>
class ArrayVec : public std::vector<T, ArrayAlloc<T>> {
  using Base = std::vector<T, ArrayAlloc<T>>;

 public:
  using Base::Base;
  using Base::operator=;
  using Base::resize;
  ArrayVec() = default;
  explicit ArrayVec(size_t n) : Base(n, T{}) {}
  void resize(size_t n) { Base::resize(n, T{}); }
  template <class... A>
  T& emplace_back(A&&... a) {
    if constexpr (sizeof...(A) == 0)
      return Base::emplace_back(T{});
    else
      return Base::emplace_back(std::forward<A>(a)...);
  }
  // Sizes an empty vector whose reserved area reads as zero (fresh pages
  // from the system) to n elements of the value 0, writing none of them.
  void fresh_zero_resize(size_t n) {
    static_assert(std::is_arithmetic_v<T>);
    assert(this->empty() && this->capacity() >= n);
    Base::resize(n);
  }
  // Makes the vector n elements of the value v, as assign(n, v) does, with
  // one block fill (a memset where v is all zero bits) in place of a store
  // of each element.
  void fill_assign(size_t n, T v) {
    static_assert(std::is_arithmetic_v<T>);
    this->clear();
    Base::resize(n);
    T* p = this->data();
    const T zero{};
    if (std::memcmp(&v, &zero, sizeof(T)) == 0) {
      if (n > 0) std::memset(static_cast<void*>(p), 0, n * sizeof(T));
    } else {
      std::fill_n(p, n, v);
    }
  }
};

// An array's values compared with a plain vector's.
template <class T>
bool operator==(const ArrayVec<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

template <class T>
class FArray {
 public:
  // Every member has its own initializer: a value-initialized array (a
  // module's, say) is made without first zero-filling its bytes.
  FArray() noexcept {}
  explicit FArray(std::initializer_list<int64_t> extents, T fill = T{}) { allocate(extents, fill); }

  // Allocate afresh with the given extents (each >= 0) and lower bounds 1.
  void allocate(std::initializer_list<int64_t> extents, T fill = T{}) {
    allocate(std::vector<int64_t>(extents), fill);
  }
  void allocate(const std::vector<int64_t>& extents, T fill = T{}) {
    assert(extents.size() >= 1 && extents.size() <= kMaxDims);
    rank_ = static_cast<int>(extents.size());
    for (int d = 0; d < kMaxDims; ++d) {
      ext_[d] = d < rank_ ? (extents[d] < 0 ? 0 : extents[d]) : 1;
      lb_[d] = 1;
    }
    const size_t n = static_cast<size_t>(count_of(ext_));
    const bool large = n * sizeof(T) >= kLargeArrayBytes;
    const bool shared = SharedAreaScope::active();
    if (n > 0 && (large || shared) && data_.capacity() < n) {
      // A fresh place: an area of its own for a large array, with the hint
      // given before it is first touched, or a place in the shared area;
      // either reads as zero already.
      ArrayVec<T>().swap(data_);
      data_.reserve(n);
      const bool in_area = shared && area_holds(data_.data());
      if (large && !in_area) advise_large(data_.data(), n * sizeof(T));
      if constexpr (std::is_arithmetic_v<T>) {
        const T zero{};
        if ((large || in_area) && std::memcmp(&fill, &zero, sizeof(T)) == 0) {
          data_.fresh_zero_resize(n);
          allocated_ = true;
          return;
        }
      }
    }
    if constexpr (std::is_arithmetic_v<T>)
      data_.fill_assign(n, fill);
    else
      data_.assign(n, fill);
    allocated_ = true;
  }

  // Change the extents keeping the values at indices present in both shapes.
  void resize(const std::vector<int64_t>& extents, T fill = T{}) {
    if (!allocated_) {
      allocate(extents, fill);
      return;
    }
    FArray<T> old = std::move(*this);
    allocate(extents, fill);
    for (int d = 0; d < kMaxDims; ++d) lb_[d] = old.lb_[d];
    std::array<int64_t, kMaxDims> common{};
    for (int d = 0; d < kMaxDims; ++d) common[d] = std::min(old.ext_[d], ext_[d]);
    if (count_of(common) == 0) return;
    std::array<int64_t, kMaxDims> i{};
    for (;;) {
      data_[static_cast<size_t>(offset0(ext_, i))] =
          old.data_[static_cast<size_t>(offset0(old.ext_, i))];
      int d = 0;
      while (d < kMaxDims && ++i[d] == common[d]) {
        i[d] = 0;
        ++d;
      }
      if (d == kMaxDims) break;
    }
  }

  void deallocate() {
    data_.clear();
    data_.shrink_to_fit();
    allocated_ = false;
    rank_ = 0;
  }
  bool allocated() const { return allocated_; }
  int rank() const { return rank_; }
  int64_t extent(int d) const { return ext_[d - 1]; }  // d is 1-based
  int64_t size() const { return static_cast<int64_t>(data_.size()); }

  T& operator()(int64_t i1, int64_t i2 = 0, int64_t i3 = 0, int64_t i4 = 0, int64_t i5 = 0,
                int64_t i6 = 0, int64_t i7 = 0) {
    return data_[static_cast<size_t>(index(i1, i2, i3, i4, i5, i6, i7))];
  }
  const T& operator()(int64_t i1, int64_t i2 = 0, int64_t i3 = 0, int64_t i4 = 0, int64_t i5 = 0,
                      int64_t i6 = 0, int64_t i7 = 0) const {
    return data_[static_cast<size_t>(index(i1, i2, i3, i4, i5, i6, i7))];
  }
  // Element by 0-based column-major position (sequence association).
  T& flat(int64_t k) { return data_[static_cast<size_t>(k)]; }
  const T& flat(int64_t k) const { return data_[static_cast<size_t>(k)]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  ArrayVec<T>& vec() { return data_; }
  const ArrayVec<T>& vec() const { return data_; }
  void fill(T v) { std::fill(data_.begin(), data_.end(), v); }

 private:
  static int64_t count_of(const std::array<int64_t, kMaxDims>& e) {
    int64_t n = 1;
    for (int64_t x : e) n *= x;
    return n;
  }
  static int64_t offset0(const std::array<int64_t, kMaxDims>& e,
                         const std::array<int64_t, kMaxDims>& i) {
    int64_t off = 0, mul = 1;
    for (int d = 0; d < kMaxDims; ++d) {
      off += i[d] * mul;
      mul *= e[d];
    }
    return off;
  }
  int64_t index(int64_t i1, int64_t i2, int64_t i3, int64_t i4, int64_t i5, int64_t i6,
                int64_t i7) const {
    if (rank_ == 1) {  // the most common shape, on its own
      const int64_t k = i1 - lb_[0];
      assert(k >= 0 && k < ext_[0]);
      return k;
    }
    const int64_t ix[kMaxDims] = {i1, i2, i3, i4, i5, i6, i7};
    int64_t off = 0, mul = 1;
    for (int d = 0; d < rank_; ++d) {
      const int64_t k = ix[d] - lb_[d];
      assert(k >= 0 && k < ext_[d]);
      off += k * mul;
      mul *= ext_[d];
    }
    return off;
  }

  ArrayVec<T> data_;
  std::array<int64_t, kMaxDims> ext_{1, 1, 1, 1, 1, 1, 1};
  std::array<int64_t, kMaxDims> lb_{1, 1, 1, 1, 1, 1, 1};
  int rank_ = 0;
  bool allocated_ = false;
};

using IArray = FArray<int32_t>;
using RArray = FArray<float>;

}  // namespace kv
