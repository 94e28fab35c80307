// Damaged copies of a header-array file: its records found from their
// markers, and one damage done to them at a time (a record written twice,
// one dropped, two swapped, a length marker changed, a count or another
// 4-byte item of a record overwritten, a byte changed, the file cut). The
// damages are what a faulty copy, a faulty writer or a hand edit leave.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/record_layer.hpp"

namespace damagedb {

using Bytes = std::vector<unsigned char>;

// A record of a marker-form file: its bytes are [start, end), its payload
// [start + lead, start + lead + len).
struct Record {
  size_t start = 0, lead = 0, len = 0, end = 0;
  size_t payload() const { return start + lead; }
};

// The records from the first byte on, as far as their markers agree.
inline std::vector<Record> records(const Bytes& f) {
  std::vector<Record> r;
  if (f.empty() || f[0] != 0xFD) return r;
  size_t at = 1;
  while (at < f.size()) {
    Record x;
    x.start = at;
    x.lead = (f[at] & 3u) + 1u;
    if (at + x.lead > f.size()) break;
    uint64_t v = 0;
    for (size_t i = 0; i < x.lead; ++i) v |= uint64_t(f[at + i]) << (8 * i);
    x.len = static_cast<size_t>(v >> 2);
    unsigned char t[4];
    const size_t m = static_cast<size_t>(kv::rl_trail_bytes(int64_t(x.len + x.lead), t));
    x.end = at + x.lead + x.len + m;
    if (x.end > f.size() || !std::equal(t, t + m, f.begin() + long(x.end - m))) break;
    r.push_back(x);
    at = x.end;
  }
  return r;
}

enum class Kind {
  Twice,    // record `record` written again after itself
  Drop,     // record `record` left out
  Swap,     // record `record` and the one after it swapped
  Lead,     // the length in the leading marker of `record` changed by `value`
  Item,     // the 4-byte item at payload offset `at` of `record` made `value`
  Byte,     // the byte at file offset `at` made `value`
  Cut,      // the file cut at offset `at`
  Replace,  // record `record` replaced by a copy of record `at`
};

struct Damage {
  Kind kind = Kind::Twice;
  size_t record = 0;
  size_t at = 0;
  int64_t value = 0;
};

inline std::string describe(const Damage& d) {
  static const char* const kNames[] = {"twice", "drop", "swap", "lead",
                                       "item",  "byte", "cut",  "replace"};
  return std::string(kNames[static_cast<int>(d.kind)]) + " record " + std::to_string(d.record) +
         " at " + std::to_string(d.at) + " value " + std::to_string(d.value);
}

// The file with the damage done; the file unchanged when the damage names
// no record or place of it.
inline Bytes damaged(const Bytes& f, const Damage& d) {
  const std::vector<Record> rs = records(f);
  const bool has = d.record < rs.size();
  const auto piece = [&](const Record& r) {
    return Bytes(f.begin() + long(r.start), f.begin() + long(r.end));
  };
  Bytes o;
  switch (d.kind) {
    case Kind::Twice:
    case Kind::Drop:
    case Kind::Replace: {
      if (!has || (d.kind == Kind::Replace && d.at >= rs.size())) return f;
      const Record& r = rs[d.record];
      o.assign(f.begin(), f.begin() + long(r.start));
      if (d.kind == Kind::Twice) {
        const Bytes p = piece(r);
        o.insert(o.end(), p.begin(), p.end());
        o.insert(o.end(), p.begin(), p.end());
      } else if (d.kind == Kind::Replace) {
        const Bytes p = piece(rs[d.at]);
        o.insert(o.end(), p.begin(), p.end());
      }
      o.insert(o.end(), f.begin() + long(r.end), f.end());
      return o;
    }
    case Kind::Swap: {
      if (d.record + 1 >= rs.size()) return f;
      const Record& a = rs[d.record];
      const Record& b = rs[d.record + 1];
      o.assign(f.begin(), f.begin() + long(a.start));
      const Bytes pb = piece(b), pa = piece(a);
      o.insert(o.end(), pb.begin(), pb.end());
      o.insert(o.end(), pa.begin(), pa.end());
      o.insert(o.end(), f.begin() + long(b.end), f.end());
      return o;
    }
    case Kind::Lead: {
      if (!has) return f;
      const Record& r = rs[d.record];
      o = f;
      const int64_t len = std::max<int64_t>(0, int64_t(r.len) + d.value);
      const uint64_t v = uint64_t(len) * 4 + (r.lead - 1);
      for (size_t i = 0; i < r.lead; ++i) o[r.start + i] = static_cast<unsigned char>(v >> (8 * i));
      return o;
    }
    case Kind::Item: {
      if (!has || d.at + 4 > rs[d.record].len) return f;
      o = f;
      const size_t p = rs[d.record].payload() + d.at;
      for (size_t i = 0; i < 4; ++i)
        o[p + i] = static_cast<unsigned char>(uint64_t(d.value) >> (8 * i));
      return o;
    }
    case Kind::Byte:
      if (d.at >= f.size()) return f;
      o = f;
      o[d.at] = static_cast<unsigned char>(d.value);
      return o;
    case Kind::Cut:
      return Bytes(f.begin(), f.begin() + long(std::min(d.at, f.size())));
  }
  return f;
}

// A damage drawn from the seed, mostly to the records' structure and their
// 4-byte items, whose values are drawn near those of a well-formed file.
inline Damage random_damage(const Bytes& f, uint64_t seed) {
  const std::vector<Record> rs = records(f);
  std::mt19937_64 g(seed);
  const auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(g() % n); };
  Damage d;
  d.kind = static_cast<Kind>(below(8));
  d.record = below(rs.size());
  const Record r = rs.empty() ? Record{} : rs[d.record];
  switch (d.kind) {
    case Kind::Lead:
      d.value = static_cast<int64_t>(below(9)) - 4;
      if (d.value == 0) d.value = 1;
      break;
    case Kind::Item: {
      d.at = 4 * below(std::max<size_t>(1, r.len / 4));
      static const int64_t kValues[] = {0,  1,  2,   3,    6,     7,          8,
                                        -1, -2, 100, 1000, 65536, 0x7fffffff, -0x7fffffff - 1};
      const size_t k = below(std::size(kValues) + 3);
      d.value =
          k < std::size(kValues) ? kValues[k] : static_cast<int64_t>(static_cast<int32_t>(g()));
      break;
    }
    case Kind::Byte:
      d.at = 1 + below(f.size() > 1 ? f.size() - 1 : 1);
      d.value = static_cast<int64_t>(below(256));
      break;
    case Kind::Cut:
      d.at = below(f.size());
      break;
    case Kind::Replace:
      d.at = below(rs.size());
      break;
    default:
      break;
  }
  return d;
}

}  // namespace damagedb
