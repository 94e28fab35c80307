#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_layer.hpp"

namespace {

// The name as the general path machinery makes it absolute and normal.
std::string reference(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}

}  // namespace

// Plain names take a short way; every name comes out as the path machinery
// gives it, dots, doubled slashes and trailing slashes included.
TEST(AbsoluteNames, AsThePathMachineryGivesThem) {
  const char* names[] = {
      "a.har",    "sub/a.har",  "/tmp/x.har", "/",          "//",   "///a", "/a//b",
      "a//b",     "./a",        "a/./b",      "a/.",        "a/..", "../a", "a/b/../../..",
      "/..",      "/a/../../b", "a/",         "/a/b/",      ".",    "..",   "...",
      "a/.b/..c", "/tmp/./",    "",           "a b/c d.har"};
  for (const char* n : names) EXPECT_EQ(kv::fl_absolute(n), reference(n)) << '"' << n << '"';
}
