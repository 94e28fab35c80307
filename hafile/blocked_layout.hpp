// How a real array of up to 7 dimensions is cut into blocks for a given
// value capacity c: k leading dimensions whole (product p), dimension k + 1
// in pieces of chunk indices, every higher dimension one index at a time.
#pragma once

#include <cstdint>

namespace kv {

struct BlockPlan {
  int k = 7;
  int64_t p = 1;
  int64_t chunk = 0;
  int64_t blocks = 1;
};

// How an array of sizes n is cut into blocks of at most c values, whole leading dimensions kept
// together.
BlockPlan plan_blocks(const int n[7], int64_t c);

}  // namespace kv
