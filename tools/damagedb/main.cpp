// damagedb: a damaged copy of a header-array file (tools/damagedb/damage.hpp).
//   damagedb SEED INPUT OUTPUT   one damage drawn from the seed
//   damagedb --records INPUT     the records: start, leading marker, payload
// The damage done is written to standard output. Exit code 0, or 1 with a
// message after a failure.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/damagedb/damage.hpp"

namespace {

bool load(const std::string& path, damagedb::Bytes& f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  f.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int usage() {
  std::cerr << "usage: damagedb SEED INPUT OUTPUT\n"
               "       damagedb --records INPUT\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string a = argv[1];
  damagedb::Bytes f;
  if (!load(argv[2], f)) {
    std::cerr << "damagedb: cannot read " << argv[2] << "\n";
    return 1;
  }
  if (a == "--records" && argc == 3) {
    for (const damagedb::Record& r : damagedb::records(f))
      std::cout << r.start << " " << r.lead << " " << r.len << "\n";
    return 0;
  }
  if (argc != 4 || a.empty() || a.size() > 19 ||
      a.find_first_not_of("0123456789") != std::string::npos)
    return usage();
  const damagedb::Damage d = damagedb::random_damage(f, std::stoull(a));
  const damagedb::Bytes o = damagedb::damaged(f, d);
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
  out.close();
  if (!out) {
    std::cerr << "damagedb: cannot write " << argv[3] << "\n";
    return 1;
  }
  std::cout << damagedb::describe(d) << "\n";
  return 0;
}
