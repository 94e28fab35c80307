// makedb: writes the synthetic base data of both programs (README.md).
//   makedb small|medium|full [--seed N] [--zeros|--nans|--specials] [--reversed] OUTPUT
//   makedb --list FILE
// Exit code 0, or 1 with a message after a failure.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "tools/makedb/base_data.hpp"

namespace {

int usage() {
  std::cerr << "usage: makedb small|medium|full [--seed N] [--zeros|--nans|--specials] "
               "[--reversed] OUTPUT\n"
               "       makedb --list FILE\n";
  return 1;
}

bool parse_seed(const std::string& t, uint64_t& seed) {
  if (t.empty() || t.size() > 19 || t.find_first_not_of("0123456789") != std::string::npos)
    return false;
  seed = std::stoull(t);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string size, out;
  uint64_t seed = 1;
  bool list = false;
  bool reversed = false;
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
  // error stream, so that an OUTPUT of /dev/stdout holds the database alone.
  makedb::Progress progress;
  if (z.name == "full") progress = [](const std::string& line) { std::cerr << line << std::endl; };
  const auto t0 = std::chrono::steady_clock::now();
  if (progress)
    progress("makedb: " + std::to_string(z.nreg) + " regions, " + std::to_string(z.ntrad) +
             " traded goods, " + std::to_string(z.nendw) + " endowments, seed " +
             std::to_string(seed));
  makedb::BaseData db;
  makedb::generate(z, seed, db, progress);
  if (specials) makedb::add_special_values(db, *specials);
  if (reversed) makedb::reverse_names(db);
  std::string msg;
  if (!makedb::write_base_data(db, out, progress, msg)) {
    std::cerr << "makedb: " << msg << "\n";
    return 1;
  }
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(out, ec);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // A FIFO or device written has no size to give.
  std::cerr << "makedb: wrote " << out << " (" << z.name << ", seed " << seed;
  if (!ec) std::cerr << ", " << bytes << " bytes";
  if (progress) std::cerr << ", " << static_cast<int>(secs * 10 + 0.5) / 10.0 << " s";
  std::cerr << ")\n";
  return 0;
}
