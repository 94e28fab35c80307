// The input files of a fuzzer: written into a folder of this process's own,
// which is removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.hpp"

namespace fuzzfiles {

inline const std::string& folder() {
  static const std::string* d = [] {
    const std::string p = support::temp_folder("ha_fuzz");
    auto* s = new std::string(p.empty() ? "/tmp/ha_fuzz_fallback" : p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder(), ec);
    });
    return s;
  }();
  return *d;
}

// The file n of the folder holding the bytes; its path, or "" when it could
// not be written.
inline std::string write_input(const std::string& n, const uint8_t* data, size_t size) {
  const std::string path = folder() + "/" + n;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  return ok ? path : "";
}

}  // namespace fuzzfiles
