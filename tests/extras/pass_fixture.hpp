// The extra-statement pass over a Command file of the small model
// (tests/extras/small_model.hpp), the records it leaves on the EXS file
// read back as bytes, and a builder of the bytes a record should hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "extras/exs_file.hpp"
#include "extras/extra_statements.hpp"
#include "extras_fixture.hpp"
#include "frame/kvbas1.hpp"
#include "modelfiles/run_files.hpp"

namespace xtest {

// The bytes of a record, typed field by field.
struct Bytes {
  std::string s{"    "};  // every record begins with four blanks
  Bytes& t(const std::string& text, size_t width) {
    std::string x = text;
    x.resize(width, ' ');
    s += x;
    return *this;
  }
  Bytes& c(char ch) {
    s += ch;
    return *this;
  }
  Bytes& i(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) s += static_cast<char>((u >> (8 * k)) & 0xff);
    return *this;
  }
};
inline Bytes rec() { return Bytes{}; }
inline std::string tag(const char* kind) { return rec().t(kind, 2).s; }

class Pass : public Extras {
 protected:
  void SetUp() override {
    Extras::SetUp();
    run.mod<kv::KVBAS1>().CMDFIL = dir + "/run.cmf";
  }
  // The pass over the statements, as the main program runs it.
  void pass(const std::vector<std::string>& stmts, int allowed = 1) {
    store(stmts);
    kv::ExtraCells cells{numfl, nelem, numds, 0};
    records = false;
    st.clear();
    kv::QGPEAC(run, cells, allowed, records, st);
  }
  int exsun() { return run.mod<kv::QGRUNF>().EXSUN; }
  // Every record of the EXS file from its start.
  std::vector<std::string> exs() {
    std::vector<std::string> v;
    if (!kv::fl_connected(run, exsun())) return v;
    kv::rl_rewind(run, exsun());
    std::vector<unsigned char> b;
    while (kv::rl_read(run, exsun(), b) == 0) v.emplace_back(b.begin(), b.end());
    kv::rl_rewind(run, exsun());
    return v;
  }
  // The records of the pass, the tag and records of each group in order.
  std::vector<std::string> expect(std::initializer_list<std::string> recs) { return recs; }

  int numds = 0;
  bool records = false;
};

}  // namespace xtest
