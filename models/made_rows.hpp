// The rows of a model's table each made in a frame of their own.
#pragma once

#include <vector>

namespace kv {

// Appends the row make() returns. Made in one function, the rows' temporaries
// (a formula's terms are large) would each keep their own room on the stack,
// so that making the table would touch far more stack than any one row needs.
template <class T, class Make>
[[gnu::noinline]] void add_made(std::vector<T>& v, Make make) {
  v.push_back(make());
}

}  // namespace kv
