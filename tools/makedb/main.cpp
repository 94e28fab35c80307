// makedb: writes the synthetic base data of both programs (README.md).
//   makedb small|medium|full [--seed N] [--zeros|--nans|--specials] [--reversed] [--late-slices]
//   OUTPUT makedb --list FILE
// Exit code 0, or 1 with a message after a failure.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "tools/makedb/base_data.hpp"

namespace {

int usage() {
  std::cerr << "usage: makedb small|medium|full [--seed N] [--zeros|--nans|--specials] "
               "[--reversed] [--late-slices] OUTPUT\n"
               "       makedb --list FILE\n";
  return 1;
}

bool parse_seed(const std::string& t, uint64_t& seed) {
  if (t.empty() || t.size() > 19 || t.find_first_not_of("0123456789") != std::string::npos)
    return false;
  seed = std::stoull(t);
  return true;
}

// Whether the file of the name (its links followed) is the one the
// descriptor writes to.
bool writes_to(const std::string& name, int fd) {
  struct stat a {
  }, b{};
  return ::stat(name.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// A stream that takes everything and keeps nothing.
struct Nowhere : std::streambuf {
  int overflow(int c) override { return c; }
};

// Where the reports go: the error stream, unless the output is the file it
// writes to (/dev/stderr, or 2> redirected to the output), then standard
// output, unless that holds the output too, then nowhere: a report is
// never written into the database.
std::ostream& report_stream(const std::string& out) {
  static Nowhere none;
  static std::ostream nowhere(&none);
  if (!writes_to(out, 2)) return std::cerr;
  if (!writes_to(out, 1)) return std::cout;
  return nowhere;
}

}  // namespace

int main(int argc, char** argv) {
  std::string size, out;
  uint64_t seed = 1;
  bool list = false;
  bool reversed = false;
  bool late = false;
  std::optional<makedb::Specials> specials;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      list = true;
    } else if (a == "--zeros") {
      specials = makedb::Specials::Zeros;
    } else if (a == "--nans") {
      specials = makedb::Specials::NaNs;
    } else if (a == "--specials") {
      specials = makedb::Specials::All;
    } else if (a == "--reversed") {
      reversed = true;
    } else if (a == "--late-slices") {
      late = true;
    } else if (a == "--seed") {
      if (++i >= argc || !parse_seed(argv[i], seed)) {
        std::cerr << "makedb: --seed takes a whole number\n";
        return 1;
      }
    } else if (!list && size.empty()) {
      size = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return usage();
    }
  }
  if (list) {
    const std::string& file = size.empty() ? out : size;
    if (file.empty() || (!size.empty() && !out.empty())) return usage();
    std::string text, msg;
    if (!makedb::list_file(file, text, msg)) {
      std::cout << text;
      std::cerr << "makedb: " << msg << "\n";
      return 1;
    }
    std::cout << text;
    return 0;
  }
  makedb::DbSize z;
  if (out.empty()) return usage();
  if (!makedb::db_size(size, z)) {
    std::cerr << "makedb: unknown size \"" << size << "\" (small, medium or full)\n";
    return 1;
  }
  // Progress for the full size, which takes a while. The reports go to the
  // error stream, so that an OUTPUT of /dev/stdout holds the database alone,
  // and never to the stream that holds the output.
  std::ostream& said = report_stream(out);
  makedb::Progress progress;
  if (z.name == "full") progress = [&said](const std::string& line) { said << line << std::endl; };
  const auto t0 = std::chrono::steady_clock::now();
  if (progress)
    progress("makedb: " + std::to_string(z.nreg) + " regions, " + std::to_string(z.ntrad) +
             " traded goods, " + std::to_string(z.nendw) + " endowments, seed " +
             std::to_string(seed));
  makedb::BaseData db;
  makedb::generate(z, seed, db, progress);
  if (specials) makedb::add_special_values(db, *specials);
  if (reversed) makedb::reverse_names(db);
  if (late) makedb::late_slices(db);
  std::string msg;
  if (!makedb::write_base_data(db, out, progress, msg)) {
    said << "makedb: " << msg << "\n";
    return 1;
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(out, ec);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // A FIFO or device written has no size to give.
  said << "makedb: wrote " << out << " (" << z.name << ", seed " << seed;
  if (!ec) said << ", " << bytes << " bytes";
  if (progress) said << ", " << static_cast<int>(secs * 10 + 0.5) / 10.0 << " s";
  said << ")\n";
  return 0;
}
