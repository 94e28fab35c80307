// The synthetic base data written by makedb, read back through the
// header-array readers: its sets and their relations, the set information
// the programs' check on read compares, the balances of the accounts (summed
// here from what the file holds, not from the generator), the zero divisions
// the programs meet, and the generator's determinism and errors.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/run_control.hpp"
#include "hafile/hafile.hpp"
#include "tests/hafile/ha_contents.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

using hatest::Outcome;

Outcome makedb(const std::string& args) {
  return hatest::shell(std::string("'") + MK_BIN_DIR + "/makedb' " + args);
}

std::string bytes(const fs::path& p) { return support::read_file(p); }

using hatest::Array;
using hatest::Db;
using hatest::read_db;

// The value of a sum, and the tolerance of single-precision storage for it.
struct Sum {
  double v = 0, abs = 0;
  void add(double x) {
    v += x;
    abs += std::abs(x);
  }
  void sub(double x) { add(-x); }
};
// lhs - rhs is zero to the rounding of the stored single-precision values.
::testing::AssertionResult balanced(const Sum& diff) {
  if (std::abs(diff.v) <= 1e-6 * diff.abs + 1e-30) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "off by " << diff.v << " of " << diff.abs;
}

class BaseData : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { dir_ = support::temp_folder("mk_basedata"); }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // The database of this size and seed, made once.
  static const Db& get(const std::string& size, int seed = 1) {
    const std::string key = size + "-" + std::to_string(seed);
    auto it = made_.find(key);
    if (it != made_.end()) return it->second;
    const fs::path p = dir_ / (key + ".har");
    const Outcome r = makedb(size + " --seed " + std::to_string(seed) + " '" + p.string() + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    Db& db = made_[key];
    read_db(p, db);
    return db;
  }
  static inline fs::path dir_;
  static inline std::map<std::string, Db> made_;
};

TEST_P(BaseData, SetsHoldTheRelationsTheModelsNeed) {
  const Db& db = get(GetParam());
  struct Sizes {
    const char* size;
    int reg, trad, marg, endw;
  };
  const Sizes table[] = {{"small", 3, 4, 1, 2}, {"medium", 22, 12, 3, 5}};
  for (const Sizes& z : table) {
    if (std::string(z.size) != GetParam()) continue;
    EXPECT_EQ(db.size("SREG"), z.reg);
    EXPECT_EQ(db.size("STRD"), z.trad);
    EXPECT_EQ(db.size("SMRG"), z.marg);
    EXPECT_EQ(db.size("SEDW"), z.endw);
    EXPECT_EQ(db.size("SINV"), 1);
  }
  auto inside = [&](const char* small, const char* big) {
    const auto& b = db.sets.at(big);
    size_t at = 0;  // in the big set's order
    for (const std::string& e : db.sets.at(small)) {
      while (at < b.size() && b[at] != e) ++at;
      EXPECT_LT(at, b.size()) << e << " of " << small << " not in " << big << " in order";
    }
  };
  inside("SMRG", "STRD");
  inside("SKEN", "SEDW");
  inside("SSLC", "SREG");
  EXPECT_EQ(db.size("SSLC"), std::min(20, db.size("SREG")));
  std::vector<std::string> outp = db.sets.at("STRD");
  for (const std::string& e : db.sets.at("SINV")) outp.push_back(e);
  EXPECT_EQ(db.sets.at("SPRD"), outp);
  // Element names: at most 6 characters, a letter first, unique over all
  // sets that can meet in a union.
  std::map<std::string, std::string> owner;
  for (const char* h : {"SREG", "STRD", "SEDW", "SINV"})
    for (const std::string& e : db.sets.at(h)) {
      EXPECT_LE(e.size(), 6u) << e;
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(e[0]))) << e;
      EXPECT_TRUE(owner.emplace(e, h).second) << e << " in " << h << " and " << owner[e];
    }
}

TEST_P(BaseData, EveryArrayNamesTheSetsWhoseElementsItHolds) {
  const Db& db = get(GetParam());
  const std::map<std::string, std::string> header_of = {
      {"REG", "SREG"},       {"TRAD_COMM", "STRD"}, {"MARG_COMM", "SMRG"}, {"ENDW_COMM", "SEDW"},
      {"INVG_COMM", "SINV"}, {"KEND_COMM", "SKEN"}, {"OUTP_COMM", "SPRD"}};
  EXPECT_EQ(db.arr.size(), 26u);
  for (const auto& [h, a] : db.arr) {
    EXPECT_FALSE(a.coeff.empty()) << h;
    EXPECT_LE(a.coeff.size(), 12u) << h;
    for (size_t i = 0; i < a.sets.size(); ++i) {
      ASSERT_TRUE(header_of.count(a.sets[i])) << h << ": set " << a.sets[i];
      EXPECT_EQ(a.elements[i], db.sets.at(header_of.at(a.sets[i]))) << h << " argument " << i + 1;
    }
  }
}

TEST_P(BaseData, AccountsBalance) {
  const Db& db = get(GetParam());
  const int R = db.size("SREG"), G = db.size("STRD"), P = db.size("SPRD"), E = db.size("SEDW");
  const int M = db.size("SMRG");
  std::vector<int> margin_of(static_cast<size_t>(G), -1);
  for (int m = 0; m < M; ++m)
    for (int c = 0; c < G; ++c)
      if (db.sets.at("STRD")[c] == db.sets.at("SMRG")[m]) margin_of[c] = m;
  const Array &fdmk = db["FDMK"], &fdag = db["FDAG"], &fmmk = db["FMMK"], &fmag = db["FMAG"];
  const Array &hdmk = db["HDMK"], &hdag = db["HDAG"], &hmmk = db["HMMK"], &hmag = db["HMAG"];
  const Array &gdmk = db["GDMK"], &gdag = db["GDAG"], &gmmk = db["GMMK"], &gmag = db["GMAG"];
  const Array &eumk = db["EUMK"], &euag = db["EUAG"], &einc = db["EINC"];
  const Array &xmkt = db["XMKT"], &xfob = db["XFOB"], &mcif = db["MCIF"], &mmkt = db["MMKT"];
  const Array &msrv = db["MSRV"], &mrte = db["MRTE"];

  // (a) import clearing.
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) {
      Sum d;
      for (int s = 0; s < R; ++s) d.add(mmkt.at(c, s, r));
      for (int j = 0; j < P; ++j) d.sub(fmmk.at(c, j, r));
      d.sub(hmmk.at(c, r));
      d.sub(gmmk.at(c, r));
      EXPECT_TRUE(balanced(d)) << "imports of good " << c << " into region " << r;
    }
  // (b) cif = fob + margins on every route; margin services = margins used.
  std::vector<Sum> margins(static_cast<size_t>(M));
  for (int r = 0; r < R; ++r)
    for (int s = 0; s < R; ++s)
      for (int c = 0; c < G; ++c) {
        Sum d;
        d.add(mcif.at(c, s, r));
        d.sub(xfob.at(c, s, r));
        for (int m = 0; m < M; ++m) {
          d.sub(mrte.at(m, c, s, r));
          margins[m].add(mrte.at(m, c, s, r));
        }
        EXPECT_TRUE(balanced(d)) << "route of good " << c << " from " << s << " to " << r;
      }
  for (int m = 0; m < M; ++m) {
    for (int r = 0; r < R; ++r) margins[m].sub(msrv.at(m, r));
    EXPECT_TRUE(balanced(margins[m])) << "margin good " << m;
  }
  // (c) saving; (d) no endowments in capital goods. Each tax is added as
  // the difference of the two values it lies between.
  auto tax = [](Sum& t, double with, double without) {
    t.add(with);
    t.sub(without);
  };
  for (int r = 0; r < R; ++r) {
    Sum save;  // saving less its parts
    save.add(db["SAVR"].at(r));
    save.add(db["DEPR"].at(r));
    Sum t;  // all taxes
    for (int e = 0; e < E; ++e) {
      save.sub(einc.at(e, r));
      for (int j = 0; j < P; ++j) {
        tax(t, euag.at(e, j, r), eumk.at(e, j, r));  // endowment use
        t.add(eumk.at(e, j, r));                     // endowment income, before ...
      }
      t.sub(einc.at(e, r));  // ... and after its tax
    }
    for (int c = 0; c < G; ++c) {
      tax(t, hdag.at(c, r), hdmk.at(c, r));
      tax(t, hmag.at(c, r), hmmk.at(c, r));
      tax(t, gdag.at(c, r), gdmk.at(c, r));
      tax(t, gmag.at(c, r), gmmk.at(c, r));
      for (const Array* spend : {&hdag, &hmag, &gdag, &gmag}) save.add(spend->at(c, r));
      for (int j = 0; j < P; ++j) {
        tax(t, fdag.at(c, j, r), fdmk.at(c, j, r));
        tax(t, fmag.at(c, j, r), fmmk.at(c, j, r));
      }
      for (int s = 0; s < R; ++s) {
        tax(t, xfob.at(c, r, s), xmkt.at(c, r, s));  // export taxes
        tax(t, mmkt.at(c, s, r), mcif.at(c, s, r));  // tariffs
      }
      // Output tax: output at market prices (sales at home, exports, margin
      // services) less the costs at agents' prices.
      for (int j = 0; j < P; ++j) t.add(fdmk.at(c, j, r));
      t.add(hdmk.at(c, r));
      t.add(gdmk.at(c, r));
      for (int s = 0; s < R; ++s) t.add(xmkt.at(c, r, s));
      if (margin_of[c] >= 0) t.add(msrv.at(margin_of[c], r));
      for (int q = 0; q < G; ++q) {
        t.sub(fdag.at(q, c, r));
        t.sub(fmag.at(q, c, r));
      }
      for (int e = 0; e < E; ++e) t.sub(euag.at(e, c, r));
    }
    save.sub(t.v);
    save.abs += t.abs;
    EXPECT_TRUE(balanced(save)) << "saving of region " << r;
    EXPECT_GT(db["SAVR"].at(r), 0.0) << "region " << r;
    EXPECT_FLOAT_EQ(db["SAVK"].at(0, r), db["SAVR"].at(r));
    EXPECT_FLOAT_EQ(db["DEPK"].at(0, r), db["DEPR"].at(r));
    EXPECT_GT(db["KSTK"].at(r), db["DEPR"].at(r));
    for (int k = G; k < P; ++k)
      for (int e = 0; e < E; ++e) {
        EXPECT_EQ(eumk.at(e, k, r), 0.0f);
        EXPECT_EQ(euag.at(e, k, r), 0.0f);
      }
  }
  // Flows are never negative; own-region trade is nil.
  for (const char* h :
       {"FDMK", "FDAG", "FMMK", "FMAG", "HDMK", "HDAG", "HMMK", "HMAG", "GDMK", "GDAG", "GMMK",
        "GMAG", "EUMK", "EUAG", "EINC", "XMKT", "XFOB", "MCIF", "MMKT", "MSRV", "MRTE"})
    for (float x : db[h].v) ASSERT_GE(x, 0.0f) << h;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) EXPECT_EQ(mmkt.at(c, r, r), 0.0f);
}

// The programs divide agents' by market values and output by absorption:
// a zero market value must come with a zero agents' value (a nonzero
// divided by zero stops a run), and both zero cases of the ratio of
// output to absorption must occur.
TEST_P(BaseData, ZeroDivisionsAreTheOnesTheProgramsAllow) {
  const Db& db = get(GetParam());
  const std::pair<const char*, const char*> pairs[] = {
      {"FDAG", "FDMK"}, {"FMAG", "FMMK"}, {"HDAG", "HDMK"}, {"HMAG", "HMMK"}, {"GDAG", "GDMK"},
      {"GMAG", "GMMK"}, {"EUAG", "EUMK"}, {"XFOB", "XMKT"}, {"MMKT", "MCIF"}};
  for (const auto& [agents, market] : pairs) {
    int zeros = 0;
    for (size_t i = 0; i < db[market].v.size(); ++i)
      if (db[market].v[i] == 0.0f) {
        EXPECT_EQ(db[agents].v[i], 0.0f) << agents << " at " << i;
        ++zeros;
      }
    EXPECT_GT(zeros, 0) << market << " has no exact zero";
  }
  const int R = db.size("SREG"), G = db.size("STRD"), P = db.size("SPRD"), E = db.size("SEDW");
  const Array &fdmk = db["FDMK"], &mmkt = db["MMKT"], &xmkt = db["XMKT"];
  std::vector<int> margin_of(static_cast<size_t>(G), -1);
  for (size_t m = 0; m < db.sets.at("SMRG").size(); ++m)
    for (int c = 0; c < G; ++c)
      if (db.sets.at("STRD")[c] == db.sets.at("SMRG")[m]) margin_of[c] = static_cast<int>(m);
  int zero_zero = 0, nonzero_zero = 0;
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < G; ++c) {
      double dom = db["HDMK"].at(c, r) + db["GDMK"].at(c, r), imp = 0, out = 0;
      for (int j = 0; j < P; ++j) dom += fdmk.at(c, j, r);
      for (int s = 0; s < R; ++s) imp += mmkt.at(c, s, r), out += xmkt.at(c, r, s);
      out += dom + (margin_of[c] >= 0 ? db["MSRV"].at(margin_of[c], r) : 0.0);
      if (dom + imp == 0.0) ++(out > 0.0 ? nonzero_zero : zero_zero);
      double cost = 0;  // no output, no costs: the rate of output tax divides them
      for (int q = 0; q < G; ++q) cost += db["FDAG"].at(q, c, r) + db["FMAG"].at(q, c, r);
      for (int e = 0; e < E; ++e) cost += db["EUAG"].at(e, c, r);
      if (out == 0.0) {
        EXPECT_EQ(cost, 0.0) << "good " << c << " region " << r;
      }
    }
  EXPECT_GE(zero_zero, 1);
  EXPECT_GE(nonzero_zero, 1);
  for (int r = 0; r < R; ++r)
    for (int e = 0; e < E; ++e) {
      double use = 0;
      for (int j = 0; j < P; ++j) use += db["EUMK"].at(e, j, r);
      if (use == 0.0) {
        EXPECT_EQ(db["EINC"].at(e, r), 0.0f);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BaseData, ::testing::Values("small", "medium"));

TEST(BaseDataFile, SameSeedSameBytesOtherSeedOtherValues) {
  const fs::path dir = support::temp_folder("mk_basedata");
  const std::pair<const char*, const char*> runs[] = {
      {"7", "a.har"}, {"7", "b.har"}, {"8", "c.har"}};
  for (const auto& [seed, file] : runs)
    ASSERT_EQ(makedb(std::string("small --seed ") + seed + " '" + (dir / file).string() + "'").code,
              0);
  const std::string a = bytes(dir / "a.har"), b = bytes(dir / "b.har"), c = bytes(dir / "c.har");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), c.size());  // the same layout ...
  EXPECT_NE(a, c);                // ... with other values
  const Outcome l = makedb("--list '" + (dir / "a.har").string() + "'");
  EXPECT_EQ(l.code, 0) << l.out;
  for (const char* h : {"SREG", "SPRD", "FDMK", "MRTE", "KSTK"})
    EXPECT_NE(l.out.find(std::string(h) + "  "), std::string::npos) << h << "\n" << l.out;
  fs::remove_all(dir);
}

// A database written to standard output, through a pipe, is the bytes of
// the file of the same seed and nothing more: the report goes to the error
// stream.
TEST(BaseDataFile, APipedDatabaseIsTheFilesBytes) {
  const fs::path dir = support::temp_folder("mk_basedata");
  const std::string bin = std::string("'") + MK_BIN_DIR + "/makedb' small --seed 7 ";
  ASSERT_EQ(makedb("small --seed 7 '" + (dir / "a.har").string() + "'").code, 0);
  const support::Outcome piped =
      support::run_command(bin + "/dev/stdout 2>'" + (dir / "err").string() + "'");
  EXPECT_EQ(piped.code, 0);
  EXPECT_TRUE(piped.out == bytes(dir / "a.har")) << piped.out.size() << " bytes piped";
  EXPECT_NE(bytes(dir / "err").find("makedb: wrote /dev/stdout (small, seed 7)"), std::string::npos)
      << bytes(dir / "err");
  fs::remove_all(dir);
}

// The report never goes into the database: written to /dev/stderr it goes
// to standard output, and where both streams hold the database, nowhere.
TEST(BaseDataFile, TheReportNeverGoesIntoTheDatabase) {
  const fs::path dir = support::temp_folder("mk_basedata");
  const std::string bin = std::string("'") + MK_BIN_DIR + "/makedb' small --seed 7 ";
  const std::string f = "'" + (dir / "f.har").string() + "'";
  ASSERT_EQ(makedb("small --seed 7 '" + (dir / "a.har").string() + "'").code, 0);
  const struct {
    std::string args;
    bool said;  // the report on standard output
  } cases[] = {{"/dev/stderr 2>" + f, true}, {"/dev/stdout >" + f + " 2>&1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const support::Outcome o = support::run_command(bin + c.args);
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(bytes(dir / "f.har") == bytes(dir / "a.har")) << bytes(dir / "f.har").size();
    EXPECT_EQ(o.out.find("makedb: wrote") != std::string::npos, c.said) << o.out;
  }
  fs::remove_all(dir);
}

TEST(BaseDataFile, BadRequestsAreRefusedWithoutAFile) {
  const fs::path dir = support::temp_folder("mk_basedata");
  const std::string out = (dir / "x.har").string();
  const struct {
    std::string args, words;
  } cases[] = {
      {"huge '" + out + "'", "unknown size \"huge\""},
      {"small --seed -3 '" + out + "'", "--seed takes a whole number"},
      {"small", "usage"},
      {"small '" + (dir / "missing" / "x.har").string() + "'",
       "cannot create " + (dir / "missing" / "x.har").string() + ": The folder '" +
           (dir / "missing").string() + "' does not exist"},
      {"--list '" + (dir / "none.har").string() + "'",
       "cannot open " + (dir / "none.har").string() + ": File not found"},
      {"--list '" + (dir / "missing" / "x.har").string() + "'",
       ": The folder '" + (dir / "missing").string() + "' does not exist"},
  };
  for (const auto& t : cases) {
    const Outcome r = makedb(t.args);
    EXPECT_EQ(r.code, 1) << t.args;
    EXPECT_NE(r.out.find(t.words), std::string::npos) << t.args << "\n" << r.out;
  }
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
