// The statement prototypes a Command file is checked against.
#pragma once

#include <string>
#include <vector>

namespace kv {

inline constexpr int kNumPrototypes = 99;
inline constexpr int kPrototypeLen = 256;

// The 99 prototypes in table order; with_path widens the method list
// (debug flag 130).
std::vector<std::string> command_prototypes(bool with_path);

}  // namespace kv
