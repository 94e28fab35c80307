// Little-endian 4-byte encodings of the binary files: int4, real4, logical.
#pragma once

#include <cstdint>
#include <cstring>

namespace kv {

// Writes v as 4 little-endian bytes at p.
inline void put_int4(unsigned char* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<unsigned char>(u);
  p[1] = static_cast<unsigned char>(u >> 8);
  p[2] = static_cast<unsigned char>(u >> 16);
  p[3] = static_cast<unsigned char>(u >> 24);
}

// The 4-byte little-endian integer at p.
inline int32_t get_int4(const unsigned char* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

// Writes the 4-byte real v at p.
inline void put_real4(unsigned char* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put_int4(p, static_cast<int32_t>(u));
}

// The 4-byte real at p.
inline float get_real4(const unsigned char* p) {
  const uint32_t u = static_cast<uint32_t>(get_int4(p));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
// Logical: read as true when the least significant byte is nonzero.
inline bool get_logical(const unsigned char* p) { return p[0] != 0; }

}  // namespace kv
