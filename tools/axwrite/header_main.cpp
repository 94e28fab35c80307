// axheader: writes the C++ header of a model's numbers from its model
// description (tools/axwrite/model_header.hpp says what it declares).
//   axheader DESCRIPTION HEADER
// An inconsistent description is refused with a message naming its line and
// exit code 1; the header is then left as it was. A header whose text would
// not change is not touched, so that nothing is compiled again for nothing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/axwrite/model_desc.hpp"
#include "tools/axwrite/model_header.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: axheader DESCRIPTION HEADER\n";
    return 1;
  }
  const std::string desc = argv[1];
  const std::string out = argv[2];
  std::ifstream in(desc, std::ios::binary);
  if (!in) {
    std::cerr << "axheader: cannot read " << desc << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  kv::axw::ModelDesc model;
  kv::axw::DescError err;
  std::string header;
  if (!kv::axw::parse(text.str(), model, err) ||
      !kv::axw::model_header(model, std::filesystem::path(desc).filename().string(), header, err)) {
    std::cerr << desc << ":" << (err.line > 0 ? std::to_string(err.line) + ": " : " ")
              << err.message << "\n";
    return 1;
  }
  {
    std::ifstream old(out, std::ios::binary);
    std::ostringstream was;
    if (old) was << old.rdbuf();
    if (old && was.str() == header) return 0;
  }
  const std::string tmp = out + ".new";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << header;
    o.close();
    if (!o) {
      std::cerr << "axheader: cannot write " << tmp << "\n";
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::cerr << "axheader: cannot write " << out << "\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
