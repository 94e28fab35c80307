// The input files of a fuzzer: written into a folder of this process's own,
// which is removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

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

// The run's folder of a fuzzer that runs in a folder of its own (the folder's
// "run"), emptied and made the current directory before each input; false
// when it cannot be entered.
inline const std::string& run_folder() {
  static const std::string d = [] {
    const std::string f = folder() + "/run";
    std::filesystem::create_directories(f);
    return f;
  }();
  return d;
}
inline bool fresh_run_folder() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(run_folder(), ec))
    std::filesystem::remove_all(e.path(), ec);
  return chdir(run_folder().c_str()) == 0;
}

// The bytes as text, each "/" made "_", so that every file the text names
// is made in the run's folder.
inline std::string folder_text(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '/') c = '_';
  return text;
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

// The internal-error banner is kept for faults of the program: a file's
// content that reaches it is a finding, made a crash here so that the
// fuzzer keeps the input.
// The banner is told by its layout, a line of 56 '%' and then its first
// line, so that a file's text the run shows (its creation information, say)
// is not taken for it.
inline bool banner_shown(const std::string& shown) {
  const auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\r')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\r')) v.remove_suffix(1);
    return v;
  };
  const std::string rule(56, '%');
  std::string_view before;
  for (size_t at = 0; at <= shown.size();) {
    size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    const std::string_view line = trim(std::string_view(shown).substr(at, end - at));
    if (before == rule && line == "A fatal error has occurred while running this program.")
      return true;
    before = line;
    at = end + 1;
  }
  return false;
}

inline void no_banner(const std::string& shown) {
  if (!banner_shown(shown)) return;
  std::fputs(shown.c_str(), stderr);
  std::fputs("\nthe internal-error banner was reached from the file's content\n", stderr);
  std::abort();
}

}  // namespace fuzzfiles
