// Payloads of the records of a header-array file, built and taken apart as
// byte buffers: the writers fill a PayloadOut and hand it to the record
// layer in one piece; the readers take a record's payload into a PayloadIn
// and decode it item by item. A PayloadIn that runs short of bytes goes bad
// and every later item reads as zero/blank, so a decoder checks ok() once
// after its items (a short record is a read error).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/fixed_text.hpp"
#include "core/le_bytes.hpp"

namespace kv {

class PayloadOut {
 public:
  PayloadOut() = default;
  PayloadOut(const PayloadOut& o) { bytes(o.p_, o.n_); }
  PayloadOut& operator=(const PayloadOut& o) {
    if (this != &o) {
      clear();
      bytes(o.p_, o.n_);
    }
    return *this;
  }
  void clear() { n_ = 0; }
  void reserve(size_t n) {
    if (n > cap_) grow(n);
  }
  void int4(int32_t v) { put_int4(room(4), v); }
  void logical(bool v) { int4(v ? 1 : 0); }
  void real4(float v) { put_real4(room(4), v); }
  // A text at width w: cut or blank-padded.
  void text(Text t, int w) { assign_fixed(reinterpret_cast<char*>(room(size_t(w))), w, t); }
  void blanks(int n) { std::memset(room(static_cast<size_t>(n)), ' ', static_cast<size_t>(n)); }
  void bytes(const void* p, size_t n) {
    if (n > 0) std::memcpy(room(n), p, n);
  }
  // n real4 values, little-endian (the machine order on x86-64).
  void real4s(const float* v, size_t n) { bytes(v, n * 4); }
  const unsigned char* data() const { return p_; }
  unsigned char* data() { return p_; }
  size_t size() const { return n_; }
  // The payload cut or lengthened to n bytes; bytes added are not set.
  void resize(size_t n) {
    if (n > cap_) grow(n);
    n_ = n;
  }
  std::vector<unsigned char> copy() const { return {p_, p_ + n_}; }

 private:
  // Most records (headers, definitions, set information, the first
  // records of small arrays) fit the payload's own bytes: building them
  // takes no memory from the heap.
  static constexpr size_t kOwn = 512;
  // The next n bytes of the payload, to be filled.
  unsigned char* room(size_t n) {
    if (n_ + n > cap_) grow(n_ + n);
    unsigned char* q = p_ + n_;
    n_ += n;
    return q;
  }
  void grow(size_t need) {
    const size_t cap = std::max(need, cap_ * 2);
    auto b = std::make_unique_for_overwrite<unsigned char[]>(cap);
    if (n_ > 0) std::memcpy(b.get(), p_, n_);
    heap_ = std::move(b);
    p_ = heap_.get();
    cap_ = cap;
  }
  unsigned char own_[kOwn];
  unsigned char* p_ = own_;
  size_t n_ = 0;
  size_t cap_ = kOwn;
  std::unique_ptr<unsigned char[]> heap_;
};

class PayloadIn {
 public:
  PayloadIn() = default;
  PayloadIn(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  explicit PayloadIn(const std::vector<unsigned char>& v) : p_(v.data()), n_(v.size()) {}
  bool ok() const { return ok_; }
  size_t left() const { return ok_ ? n_ - at_ : 0; }
  size_t size() const { return n_; }
  int32_t int4() {
    const unsigned char* q = take(4);
    return q ? get_int4(q) : 0;
  }
  bool logical() {
    const unsigned char* q = take(4);
    return q ? get_logical(q) : false;
  }
  float real4() {
    const unsigned char* q = take(4);
    return q ? get_real4(q) : 0.0f;
  }
  // A text of w bytes into dst of declared length dlen (cut or padded).
  void text(char* dst, int dlen, int w) {
    const unsigned char* q = take(static_cast<size_t>(w < 0 ? 0 : w));
    if (q)
      assign_fixed(dst, dlen, Text(reinterpret_cast<const char*>(q), w));
    else
      assign_fixed(dst, dlen, Text());
  }
  template <int N>
  void text(FixedStr<N>& dst, int w) {
    text(dst.c, N, w);
  }
  // Raw bytes (nullptr when short).
  const unsigned char* take(size_t n) {
    if (!ok_ || n > n_ - at_) {
      ok_ = false;
      return nullptr;
    }
    const unsigned char* q = p_ + at_;
    at_ += n;
    return q;
  }
  bool real4s(float* dst, size_t n) {
    const unsigned char* q = take(n * 4);
    if (q && n) std::memcpy(dst, q, n * 4);
    return q != nullptr;
  }

 private:
  const unsigned char* p_ = nullptr;
  size_t n_ = 0;
  size_t at_ = 0;
  bool ok_ = true;
};

// Array-definition record (the second record of every array).
struct ArrayDef {
  FixedStr<2> type;     // "1C", "2I", "2R", "RE", "RL"
  FixedStr<4> storage;  // "FULL"
  FixedStr<70> longname;
  int ndim = 0;
  int sizes[7] = {1, 1, 1, 1, 1, 1, 1};
};

// Writes the array-definition record d.
void encode_array_def(PayloadOut& o, const ArrayDef& d);
// Decodes at most cap sizes (cap <= 7); false when the record is short.
// lead: the 4 leading characters.
bool decode_array_def(PayloadIn& in, int cap, FixedStr<4>& lead, ArrayDef& d);

// Set-and-element record of an "RE" array.
struct SetElementRec {
  int nelarrays = 0;  // element-name arrays that follow
  bool dimsmatch = true;
  int nargs = 0;
  FixedStr<12> coeff;
  bool setknown = false;
  FixedStr<12> sets[7];
  char status[7] = {' ', ' ', ' ', ' ', ' ', ' ', ' '};
  int argpos[7] = {0, 0, 0, 0, 0, 0, 0};
  int nelnames = 0;
  FixedStr<12> elnames[7];
};

// Writes the set-and-element record r.
void encode_set_element(PayloadOut& o, const SetElementRec& r);

}  // namespace kv
