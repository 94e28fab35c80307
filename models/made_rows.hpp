// The rows of a model's table each made in a frame of their own.
#pragma once

#include <string>
#include <vector>

namespace kv {

// Appends the row make() returns. Made in one function, the rows' temporaries
// (a formula's terms are large) would each keep their own room on the stack,
// so that making the table would touch far more stack than any one row needs.
template <class T, class Make>
[[gnu::noinline]] void add_made(std::vector<T>& v, Make make) {
  v.push_back(make());
}

// Where a row stands in a model's code, for the auxiliary-file writer's
// messages: "LIST entry N", LIST naming the file and the list ("FILE,
// LIST()"); "" for a row of no list.
inline std::string row_place(const char* list, int entry) {
  return list == nullptr ? std::string() : std::string(list) + " entry " + std::to_string(entry);
}

}  // namespace kv
