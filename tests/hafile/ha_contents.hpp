// Everything on a header-array file, read back with the project's readers:
// its character arrays (set element names) and its real arrays with the set
// names and element names stored with each.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"

namespace hatest {

struct Array {
  std::vector<int> n;  // sizes of the arguments
  std::vector<float> v;
  std::vector<std::string> sets;                   // set names stored with the array
  std::vector<std::vector<std::string>> elements;  // their element names
  std::string coeff;
  double at(int i, int j = 0, int k = 0, int l = 0) const {
    size_t p = 0, m = 1;
    const int ix[4] = {i, j, k, l};
    for (size_t d = 0; d < n.size(); ++d) {
      p += ix[d] * m;
      m *= n[d];
    }
    return v[p];
  }
};

// Everything on a base-data file, read with the project's readers.
struct Db {
  std::map<std::string, std::vector<std::string>> sets;  // 1C headers
  std::map<std::string, Array> arr;                      // RE headers
  const Array& operator[](const char* h) const { return arr.at(h); }
  int size(const char* h) const { return static_cast<int>(sets.at(h).size()); }
};

// The real array at header `name` of the file open on unit, with the set
// and element names stored with it.
inline void read_real(kv::Run& run, int unit, const std::string& name, Array& a,
                      const std::ostringstream& quiet) {
  kv::Status st;
  kv::FixedStr<70> ln;
  int sz[7];
  kv::HaSetInfo si;
  std::vector<float> v(1 << 22);
  std::vector<kv::FixedStr<12>> el(4096);
  kv::GRVADE(run, unit, name, kv::RealStore{v.data(), static_cast<int64_t>(v.size()), "DWORK", 1},
             sz, 7, ln, 1, si, 7, kv::NameStore{kv::Strs(el), static_cast<int>(el.size()), "MMEL"},
             0, st);
  ASSERT_TRUE(st.blank()) << name << ": " << st.str() << quiet.str();
  a.coeff = std::string(si.coeff.trim());
  size_t total = 1;
  for (int i = 0; i < si.nargs; ++i) {
    a.n.push_back(sz[i]);
    total *= static_cast<size_t>(sz[i]);
    a.sets.push_back(std::string(si.sets[i].trim()));
    ASSERT_EQ(si.status[i], 'k') << name;
    std::vector<std::string> names;
    for (int e = 0; e < sz[i]; ++e)
      names.push_back(std::string(el[static_cast<size_t>(si.elpos[i] - 1 + e)].trim()));
    a.elements.push_back(names);
  }
  for (int i = si.nargs; i < 7; ++i) ASSERT_EQ(sz[i], 1) << name;
  a.v.assign(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(total));
}

// The named real arrays of a file.
inline void read_arrays(const std::filesystem::path& path, const std::vector<std::string>& names,
                        Db& db) {
  kv::QuietRun q;
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Unformatted;
  ASSERT_EQ(kv::fl_open(q.run, 60, path.string(), how), 0) << path;
  for (const std::string& n : names) read_real(q.run, 60, n, db.arr[n], q.text);
  kv::fl_close(q.run, 60);
}

inline void read_db(const std::filesystem::path& path, Db& db) {
  kv::QuietRun q;
  kv::Run& run = q.run;
  std::ostringstream& quiet = q.text;
  kv::Status st;
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Unformatted;
  ASSERT_EQ(kv::fl_open(run, 60, path.string(), how), 0);
  int count = 0;
  kv::LSTHD2(run, 60, true, 1, "MMHEAD", nullptr, count, st);
  std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(count));
  kv::LSTHD2(run, 60, false, count, "MMHEAD", heads.data(), count, st);
  ASSERT_TRUE(st.blank()) << st.str();
  for (const kv::FixedStr<4>& h : heads) {
    const std::string name(h.c, 4);
    if (name.rfind("XX", 0) == 0) continue;  // the file's creation information
    kv::FixedStr<2> type;
    int s1 = 0, s2 = 0;
    bool found = false;
    kv::FixedStr<70> ln;
    kv::FNDARR(run, 60, name, type, s1, s2, ln, found, st);
    if (st.blank() && type == "1C") {
      std::vector<kv::FixedStr<12>> names(static_cast<size_t>(s1));
      int got = 0, len = 0;
      kv::GETCVN(run, 60, name, kv::Strs(names), s1, 1, got, len, ln, st);
      ASSERT_TRUE(st.blank()) << name << ": " << st.str();
      ASSERT_EQ(len, 12) << name;
      for (const auto& e : names) db.sets[name].push_back(std::string(e.trim()));
      continue;
    }
    st = kv::Status();  // not a 1C array: a real array with set information
    read_real(run, 60, name, db.arr[name], quiet);
  }
  kv::fl_close(run, 60);
}

}  // namespace hatest
