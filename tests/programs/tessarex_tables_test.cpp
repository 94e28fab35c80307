// TESSAREX run from the build on the small and the medium database, every
// output file read back with the project's readers, and its tables checked
// against each other by arithmetic of the test's own: GDP by expenditure
// and by source agree in every region, the capital account balances, the
// current accounts sum to zero over the regions, each slice is its table at
// its region (a slice beyond the regions is zero), and PARVOSE8 run on the
// same database finds the same private and government expenditure and
// saving in its matrices.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "core/record_layer.hpp"
#include "generated/tessarex_description.hpp"
#include "startup/quiet_run.hpp"
#include "tests/hafile/ha_contents.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;
namespace txd = kv::tessarex::desc;

using hatest::Outcome;
using hatest::shell;

using runtest::bits;

using runtest::index_of;

const std::string kCommandFile = runtest::kTessarexCommands;

const char* kParvose8File =
    "log file = pv8.log;\n"
    "file BASEDATA = base.har;\n"
    "file SAMFILE = sam.har;\n";

// Two totals agree to the rounding of single-precision values and sums.
::testing::AssertionResult agree(double a, double b, double magnitude) {
  if (std::abs(a - b) <= 1e-5 * magnitude + 1e-20) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << a << " against " << b << " (magnitude " << magnitude << ")";
}

double row_sum(const hatest::Array& a, int r, double& mag) {
  double s = 0;
  for (int k = 0; k < a.n[1]; ++k) {
    s += a.at(r, k);
    mag += std::abs(a.at(r, k));
  }
  return s;
}

// Slice nn of a table: the table at the nn-th slice region, each of the
// slice's dimensions the table's dimension over the same set (the first
// not yet taken), the table's dimensions left over at the positions
// `fixed` (0-based, in order); beyond the slice regions zero. -0 becomes
// +0.
void check_slices(const hatest::Db& file, const std::string& code, int count,
                  const std::string& table, const std::vector<int>& fixed,
                  const std::vector<std::string>& regions, const std::vector<std::string>& slices) {
  SCOPED_TRACE(code + " of " + table);
  ASSERT_TRUE(file.arr.count(table)) << table;
  const hatest::Array& src = file.arr.at(table);
  const int rank = static_cast<int>(src.n.size());
  // The region dimension: over the regions or over the slice regions.
  int rd = -1;
  bool over_slices = false;
  for (int d = 0; d < rank && rd < 0; ++d) {
    if (src.elements[static_cast<size_t>(d)] == regions) rd = d;
    if (src.elements[static_cast<size_t>(d)] == slices && slices != regions) {
      rd = d;
      over_slices = true;
    }
  }
  ASSERT_GE(rd, 0);
  for (int s = 1; s <= count; ++s) {
    const std::string h = code + (s < 10 ? "0" : "") + std::to_string(s);
    ASSERT_TRUE(file.arr.count(h)) << h;
    const hatest::Array& sl = file.arr.at(h);
    // The table's dimension of each of the slice's, by set name.
    std::vector<int> of(sl.n.size(), -1);
    std::vector<bool> taken(static_cast<size_t>(rank), false);
    taken[static_cast<size_t>(rd)] = true;
    for (size_t e = 0; e < sl.n.size(); ++e)
      for (int d = 0; d < rank && of[e] < 0; ++d)
        if (!taken[static_cast<size_t>(d)] && src.sets[static_cast<size_t>(d)] == sl.sets[e]) {
          of[e] = d;
          taken[static_cast<size_t>(d)] = true;
        }
    int ix[7] = {};
    size_t f = 0;
    for (int d = 0; d < rank; ++d)
      if (!taken[static_cast<size_t>(d)]) {
        ASSERT_LT(f, fixed.size()) << h << ": no place fixed for dimension " << d;
        ix[d] = fixed[f++];
      }
    for (size_t e = 0; e < sl.n.size(); ++e) {
      ASSERT_GE(of[e], 0) << h << ": the table has no dimension over " << sl.sets[e];
      ASSERT_EQ(sl.n[e], src.n[static_cast<size_t>(of[e])]) << h;
    }
    int region = -1;
    if (s <= static_cast<int>(slices.size()))
      region = over_slices ? s - 1 : index_of(regions, slices[static_cast<size_t>(s - 1)]);
    ix[rd] = region;
    for (size_t e = 0; e < sl.v.size(); ++e) {
      size_t rest = e;
      for (size_t k = 0; k < sl.n.size(); ++k) {
        ix[of[k]] = static_cast<int>(rest % static_cast<size_t>(sl.n[k]));
        rest /= static_cast<size_t>(sl.n[k]);
      }
      float want = 0.0f;
      if (region >= 0) {
        size_t p = 0, m = 1;
        for (int d = 0; d < rank; ++d) {
          p += static_cast<size_t>(ix[d]) * m;
          m *= static_cast<size_t>(src.n[static_cast<size_t>(d)]);
        }
        want = src.v[p] + 0.0f;
      }
      ASSERT_EQ(bits(sl.v[e]), bits(want)) << h << " element " << e;
    }
  }
}

class TessarexTables : public ::testing::TestWithParam<const char*> {};

TEST_P(TessarexTables, TheTablesAgreeWithEachOtherAndWithTheMatrices) {
  const std::string size = GetParam();
  const fs::path tmp = support::temp_folder("mk_txdb");
  const fs::path db = runtest::database(size, tmp);
  ASSERT_FALSE(::testing::Test::HasFailure());
  runtest::ProgramRun runs("tessarex", db);
  const Outcome r = runs.go(kCommandFile);
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(" (The program has completed without error.)"), std::string::npos);

  hatest::Db base, nat, trade, disp, purch, cvl;
  hatest::read_db(db, base);
  hatest::read_db(runs.at("nat.har"), nat);
  hatest::read_db(runs.at("trade.har"), trade);
  hatest::read_db(runs.at("disp.har"), disp);
  hatest::read_db(runs.at("struct.har"), purch);
  // The coefficient-values file holds every coefficient at its number:
  // the first rate (rTO) as the rates' file has it.
  char rto[8];
  std::snprintf(rto, sizeof rto, "%04d", kv::tessarex::coef::rTO);
  hatest::read_arrays(runs.at("run.cvl"), {rto}, cvl);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // One array for each WRITE statement.
  int writes = 0;
  for (const txd::Statement& s : txd::kStatements) writes += s.kind == 'w';
  EXPECT_EQ(nat.arr.size() + trade.arr.size() + disp.arr.size() + purch.arr.size(),
            static_cast<size_t>(writes));
  for (const char* rate :
       {"TXO ", "TXF ", "TPD ", "TPI ", "TGD ", "TGI ", "TFD ", "TFI ", "TXS ", "TMS "})
    EXPECT_EQ(purch.arr.count(rate), 1u) << rate;
  ASSERT_EQ(cvl.arr.at(rto).v, purch.arr.at("TXO ").v);
  const std::string display = support::read_file(runs.at("run.dsp"));
  for (const char* shown : {"REGINV(", "GDPEXP(", "NETFACTINC(", "GDPSRC("})
    EXPECT_NE(display.find(std::string("Display of (all of) '") + shown), std::string::npos)
        << shown;

  const std::vector<std::string>& regions = base.sets.at("SREG");
  const std::vector<std::string>& slices = base.sets.at("SSLC");
  const int nreg = static_cast<int>(regions.size());

  // The coefficient-values file holds every coefficient, each at its
  // number: among them the capital stock read on the first pass, as the
  // database has it, and its single values VKB01 to VKB20, each the stock
  // at its slice region (+0.0 beyond the slice regions there are).
  {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 60, runs.at("run.cvl").string(), how), 0);
    int count = 0;
    kv::LSTHD2(q.run, 60, true, 1, "MMHEAD", nullptr, count, st);
    std::vector<kv::FixedStr<4>> heads(static_cast<size_t>(count));
    kv::LSTHD2(q.run, 60, false, count, "MMHEAD", heads.data(), count, st);
    std::vector<kv::FixedStr<12>> names(700);
    int n = 0, len = 0;
    kv::FixedStr<70> ln;
    kv::GETCVN(q.run, 60, "CSNM", kv::Strs(names), 700, 1, n, len, ln, st);
    kv::fl_close(q.run, 60);
    ASSERT_TRUE(st.blank()) << st.str() << q.text.str();
    ASSERT_EQ(n, txd::kNumCoefficients);
    std::vector<std::string> numbered;
    for (const auto& h : heads)
      if (std::isdigit(static_cast<unsigned char>(h.c[0]))) numbered.emplace_back(h.c, 4);
    ASSERT_EQ(numbered.size(), static_cast<size_t>(n));
    auto header_of = [&](int c) {
      const std::string d = std::to_string(c);
      return std::string(4 - d.size(), '0') + d;
    };
    for (int c = 1; c <= n; ++c) EXPECT_EQ(numbered[static_cast<size_t>(c - 1)], header_of(c));
    auto number_of = [&](const std::string& name) {
      for (int k = 0; k < n; ++k)
        if (names[static_cast<size_t>(k)].trim() == name) return k + 1;
      return 0;
    };
    std::vector<std::string> hs = {header_of(number_of("CAPSTOCK"))};
    for (int s = 1; s <= 20; ++s) {
      char nm[8];
      std::snprintf(nm, sizeof nm, "VKB%02d", s);
      ASSERT_GT(number_of(nm), 0) << nm;
      hs.push_back(header_of(number_of(nm)));
    }
    hatest::Db got;
    hatest::read_arrays(runs.at("run.cvl"), hs, got);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const hatest::Array& stock = base.arr.at("KSTK");
    const hatest::Array& cap = got.arr.at(hs[0]);
    ASSERT_EQ(cap.v.size(), stock.v.size());
    for (size_t i = 0; i < cap.v.size(); ++i) EXPECT_EQ(bits(cap.v[i]), bits(stock.v[i])) << i;
    for (int s = 1; s <= 20; ++s) {
      const hatest::Array& one = got.arr.at(hs[static_cast<size_t>(s)]);
      ASSERT_EQ(one.v.size(), 1u) << s;
      const int g = s <= static_cast<int>(slices.size())
                        ? index_of(regions, slices[static_cast<size_t>(s - 1)])
                        : -1;
      const float want = g < 0 ? 0.0f : stock.v[static_cast<size_t>(g)] + 0.0f;
      EXPECT_EQ(bits(one.v[0]), bits(want)) << "VKB" << s;
    }
  }

  // GDP by expenditure (its five parts, imports negative) and by source.
  const hatest::Array& gdpe = nat.arr.at("GDPE");
  const hatest::Array& gdps = nat.arr.at("GDPS");
  ASSERT_EQ(gdpe.n, (std::vector<int>{nreg, 5}));
  ASSERT_EQ(gdps.n, (std::vector<int>{nreg, 3}));
  for (int g = 0; g < nreg; ++g) {
    double mag = 0;
    const double e = row_sum(gdpe, g, mag), s = row_sum(gdps, g, mag);
    EXPECT_TRUE(agree(e, s, mag)) << "GDP of " << regions[static_cast<size_t>(g)];
    EXPECT_GT(e, 0.0);
  }
  // Saving less net investment less the current account: zero.
  const hatest::Array& kacc = nat.arr.at("KACC");
  const hatest::Array& cact = nat.arr.at("CACT");
  double world = 0, world_mag = 0;
  for (int g = 0; g < nreg; ++g) {
    const double mag = std::abs(kacc.at(g, 0)) + std::abs(kacc.at(g, 1)) + std::abs(cact.at(g, 2));
    EXPECT_TRUE(agree(kacc.at(g, 3), 0.0, mag)) << "capital account of " << g;
    EXPECT_TRUE(agree(kacc.at(g, 0) + kacc.at(g, 1), kacc.at(g, 2), mag));
    world += cact.at(g, 2);
    world_mag += std::abs(cact.at(g, 0)) + std::abs(cact.at(g, 1));
  }
  EXPECT_TRUE(agree(world, 0.0, world_mag)) << "the current accounts over the regions";

  // Each slice is its table at its region.
  check_slices(nat, "GC", 20, "GDPC", {}, regions, slices);
  check_slices(nat, "KA", 20, "KACC", {}, regions, slices);
  check_slices(nat, "CA", 20, "CACC", {}, regions, slices);
  check_slices(nat, "EV", 20, "EVFA", {}, regions, slices);
  check_slices(purch, "BV", 20, "BVST", {}, regions, slices);
  check_slices(purch, "TS", 20, "TXST", {}, regions, slices);
  check_slices(purch, "PM", 20, "PVPA", {0}, regions, slices);
  check_slices(purch, "PT", 20, "PVPA", {1}, regions, slices);
  check_slices(purch, "GM", 20, "PVGA", {0}, regions, slices);
  check_slices(purch, "GT", 20, "PVGA", {1}, regions, slices);
  check_slices(disp, "OD", 20, "ODSP", {}, regions, slices);
  check_slices(disp, "SF", 20, "SUFF", {}, regions, slices);

  // PARVOSE8's matrices: the private household's and the government's
  // purchases of goods with their purchase taxes, and the regional
  // household's saving.
  const Outcome p = runs.go(kParvose8File, std::string(MK_BIN_DIR) + "/parvose8");
  ASSERT_EQ(p.code, 0) << p.out;
  hatest::Db sam;
  hatest::read_arrays(runs.at("sam.har"), {"SAM "}, sam);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const hatest::Array& m = sam.arr.at("SAM ");
  ASSERT_EQ(m.elements[2], regions);
  const std::vector<std::string>& acc = m.elements[0];
  const auto spending = [&](const char* agent, int g, double& mag) {
    const int col = index_of(acc, agent);
    EXPECT_GE(col, 0) << agent;
    double s = 0;
    for (size_t i = 0; i < acc.size(); ++i)
      for (const char* kind : {"imp_", "dom_", "tsm_", "tsd_"})
        if (acc[i].rfind(kind, 0) == 0) {
          s += m.at(static_cast<int>(i), col, g);
          mag += std::abs(m.at(static_cast<int>(i), col, g));
        }
    return s;
  };
  const hatest::Array& pexp = nat.arr.at("PEXP");
  const hatest::Array& gexp = nat.arr.at("GEXP");
  const int inv = index_of(acc, base.sets.at("SINV").at(0));
  const int reghou = index_of(acc, "reghou");
  ASSERT_GE(inv, 0);
  ASSERT_GE(reghou, 0);
  for (int g = 0; g < nreg; ++g) {
    double mag = std::abs(pexp.at(g));
    EXPECT_TRUE(agree(spending("privhh", g, mag), pexp.at(g), mag)) << "private expenditure " << g;
    mag = std::abs(gexp.at(g));
    EXPECT_TRUE(agree(spending("govt", g, mag), gexp.at(g), mag)) << "government expenditure " << g;
    const double save = m.at(inv, reghou, g);
    EXPECT_TRUE(agree(save, kacc.at(g, 0), std::abs(save))) << "saving " << g;
  }
  fs::remove_all(tmp);
}

// The places of statement routine m's READ, WRITE and DISPLAY statements
// among all of the description's, counted from 1.
std::vector<int> outputs_of(int m) {
  const txd::Routine& r = txd::kRoutines[static_cast<size_t>(m - 1)];
  std::vector<int> v;
  int n = 0;
  for (int s = 1; s <= txd::kNumStatements; ++s) {
    const char kind = txd::kStatements[static_cast<size_t>(s - 1)].kind;
    if (kind != 'r' && kind != 'w' && kind != 'd') continue;
    ++n;
    if (s >= r.first && s <= r.last) v.push_back(n);
  }
  return v;
}

// A copy of the program beside a copy of its Auxiliary Statement file cut
// before the n-th READ, WRITE or DISPLAY statement: the record of that
// statement's tag and all after it are left out.
fs::path program_with_statements_cut(const fs::path& dir, int n) {
  const fs::path bin(MK_BIN_DIR);
  fs::copy_file(bin / "tessarex", dir / "tessarex");
  fs::copy_file(bin / "tessarex.axt", dir / "tessarex.axt");
  if (fs::exists(bin / "tessarex.inf")) fs::copy_file(bin / "tessarex.inf", dir / "tessarex.inf");
  kv::QuietRun q;
  kv::FlOpenSpec in, out;
  in.form = out.form = kv::FlForm::Unformatted;
  in.readonly = true;
  out.status = kv::FlStatus::New;
  EXPECT_EQ(kv::fl_open(q.run, 60, (bin / "tessarex.axs").string(), in), 0);
  EXPECT_EQ(kv::fl_open(q.run, 61, (dir / "tessarex.axs").string(), out), 0);
  std::vector<unsigned char> rec;
  bool statements = false;
  int tags = 0;
  while (kv::rl_read(q.run, 60, rec) == 0) {
    const std::string head(rec.begin(), rec.begin() + std::min<size_t>(rec.size(), 6));
    if (head.rfind("BCBC", 0) == 0) statements = true;
    // A statement's tag: four blanks, its kind, its action number.
    const std::string kind = head.size() == 6 ? head.substr(4) : "";
    if (statements && rec.size() == 10 &&
        (kind == "rd" || kind == "wr" || kind == "ds" || kind == "wm") && ++tags == n)
      break;
    EXPECT_EQ(kv::rl_write(q.run, 61, rec.data(), rec.size(), true), 0);
  }
  EXPECT_EQ(tags, n) << "the statements of the file";
  kv::fl_close(q.run, 60);
  kv::fl_close(q.run, 61);
  return dir / "tessarex";
}

// The output statements are carried out in order, each block routine its
// own: a stream that ends inside a block stops that routine with its trace
// line, and no later routine (the rates and the range check among them)
// runs.
TEST(TessarexStatements, AStreamEndingInABlockStopsItAndEveryLaterRoutine) {
  struct Case {
    int n;             // the output statement the stream ends before
    const char* last;  // the routine that stops
  };
  const std::vector<int> first = outputs_of(25), middle = outputs_of(31), rates = outputs_of(35);
  ASSERT_FALSE(first.empty() || middle.empty() || rates.empty());
  // The last of M00025's, one in the middle of M00031's, the first of
  // M00035's, before its rates.
  for (const Case& c : {Case{first.back(), "M00025"}, Case{middle[middle.size() / 2], "M00031"},
                        Case{rates.front(), "M00035"}}) {
    SCOPED_TRACE(c.last);
    runtest::ProgramRun runs("tessarex", fs::path(MK_BIN_DIR) / ".." / "data" / "small.har");
    const fs::path prog = program_with_statements_cut(runs.at(""), c.n);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Outcome r = runs.go(kCommandFile, prog.string());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("E--END OF FILE DURING READ"), std::string::npos) << r.out;
    const std::string trace = std::string("(ERROR RETURN FROM ROUTINE: ") + c.last + ")";
    const size_t at = r.out.find(trace);
    EXPECT_NE(at, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(ERROR RETURN FROM ROUTINE: QGPROG)", at), std::string::npos);
    for (int m = std::stoi(c.last + 1) + 1; m <= 35; ++m) {
      char later[16];
      std::snprintf(later, sizeof later, "M%05d", m);
      EXPECT_EQ(r.out.find(later), std::string::npos) << later;
    }
    // Nothing computes the rates before M00035's first output statement:
    // no echo of them, no range check.
    EXPECT_EQ(r.out.find("Checking that values of"), std::string::npos);
  }
}

// The range check that ends every pass: a margin service below zero in the
// database is reported as a warning, which stops nothing; the run completes.
TEST(TessarexStatements, AValueOutOfRangeIsAWarningAndTheRunCompletes) {
  const fs::path small = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  hatest::Db base;
  hatest::read_db(small, base);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const float first = base.arr.at("MSRV").v.at(0);
  ASSERT_GT(first, 0.0f);
  std::string d = support::read_file(small);
  // The first value of the margin services, after its header, made negative.
  char b[4];
  std::memcpy(b, &first, 4);
  const size_t at = d.find(std::string(b, 4), d.find("MSRV"));
  ASSERT_NE(at, std::string::npos);
  d[at + 3] = static_cast<char>(d[at + 3] ^ 0x80);
  const fs::path tmp = support::temp_folder("mk_txneg");
  std::ofstream(tmp / "neg.har", std::ios::binary) << d;
  {
    runtest::ProgramRun runs("tessarex", tmp / "neg.har");
    const Outcome r = runs.go(kCommandFile);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Test that initial values of MARGSERVICE GE 0 fails since"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" (The program has completed without error.)"), std::string::npos);
  }
  fs::remove_all(tmp);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TessarexTables, ::testing::Values("small", "medium"));

}  // namespace

// The long name of every header of a header-array file, read record by
// record: a header record of its four characters, then the array's
// definition record (four blanks, the type, the storage, the long name).
std::map<std::string, std::string> long_names(const fs::path& file) {
  std::map<std::string, std::string> names;
  kv::QuietRun q;
  kv::FlOpenSpec how;
  how.form = kv::FlForm::Unformatted;
  how.readonly = true;
  EXPECT_EQ(kv::fl_open(q.run, 60, file.string(), how), 0) << file;
  std::vector<unsigned char> rec;
  std::string header;
  while (kv::rl_read(q.run, 60, rec) == 0) {
    const std::string r(rec.begin(), rec.end());
    if (!header.empty() && r.size() >= 80 && r.compare(0, 4, "    ") == 0) {
      const std::string ln = r.substr(10, 70);
      names[header] = ln.substr(0, ln.find_last_not_of(' ') + 1);
    }
    header = r.size() == 4 ? r : "";
  }
  kv::fl_close(q.run, 60);
  return names;
}

// Each slice's long name names the element its values belong to: the k-th
// traded good for a commodity slice, the k-th slice region for a region
// slice, "(none)" beyond them. On the small database and on one whose
// regions and goods are named in the reverse order, where the first good
// is c04 and the first region r003: the commodity slices are their tables
// at the good they name, the region slices at the region they name.
TEST(TessarexSlices, EachLongNameNamesTheElementItsValuesBelongTo) {
  const fs::path tmp = support::temp_folder("mk_txnames");
  const fs::path reversed = tmp / "reversed.har";
  const Outcome made = shell("'" + std::string(MK_BIN_DIR) + "/makedb' small --reversed '" +
                             reversed.string() + "'");
  ASSERT_EQ(made.code, 0) << made.out;
  for (const fs::path& db : {fs::path(MK_BIN_DIR) / ".." / "data" / "small.har", reversed}) {
    SCOPED_TRACE(db.filename().string());
    hatest::Db base;
    hatest::read_db(db, base);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<std::string>& goods = base.sets.at("STRD");
    const std::vector<std::string>& slices = base.sets.at("SSLC");
    const bool is_reversed = db == reversed;
    EXPECT_EQ(goods.front(), is_reversed ? "c04" : "c01");
    EXPECT_EQ(slices.front(), is_reversed ? "r003" : "r001");
    runtest::ProgramRun runs("tessarex", db);
    const Outcome r = runs.go(kCommandFile);
    ASSERT_EQ(r.code, 0) << r.out;
    const Outcome p = runs.go(kParvose8File, std::string(MK_BIN_DIR) + "/parvose8");
    ASSERT_EQ(p.code, 0) << p.out;

    // "...: commodity NAME" or "...: region NAME" at header CCnn.
    int by_good = 0, by_region = 0;
    for (const char* file : {"nat.har", "trade.har", "disp.har", "struct.har", "sam.har"})
      for (const auto& [h, ln] : long_names(runs.at(file))) {
        const bool good = ln.find(": commodity ") != std::string::npos;
        const bool region = ln.find(": region ") != std::string::npos ||
                            ln.find(" of region ") != std::string::npos;
        if (!good && !region) continue;
        SCOPED_TRACE(h + ": " + ln);
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(h[2])) &&
                    std::isdigit(static_cast<unsigned char>(h[3])));
        const size_t k = static_cast<size_t>(std::stoi(h.substr(2)));
        const std::vector<std::string>& of = good ? goods : slices;
        const std::string want = k <= of.size() ? of[k - 1] : "(none)";
        EXPECT_EQ(ln.substr(ln.rfind(' ') + 1), want);
        ++(good ? by_good : by_region);
      }
    EXPECT_EQ(by_good, 6 * 10);
    EXPECT_EQ(by_region, 20 * 20 + 20);

    // A commodity slice is the part of its table at the good it names, by
    // the table's own element names.
    hatest::Db trade;
    hatest::read_db(runs.at("trade.har"), trade);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::map<std::string, std::string> names = long_names(runs.at("trade.har"));
    struct Part {
      const char* code;
      const char* table;
      int part;  // of the table's last dimension
    };
    for (const Part& c : {Part{"XR", "VXPT", 0}, Part{"XT", "VXPT", 1}, Part{"MC", "VMPT", 0},
                          Part{"MT", "VMPT", 1}, Part{"FB", "CIFD", 0}, Part{"TN", "CIFD", 1}}) {
      const hatest::Array& t = trade.arr.at(c.table);
      for (size_t k = 1; k <= goods.size(); ++k) {
        const std::string h = std::string(c.code) + "0" + std::to_string(k);
        const std::string& ln = names.at(h);
        const int g = index_of(t.elements[0], ln.substr(ln.rfind(' ') + 1));
        ASSERT_GE(g, 0) << h << ": " << ln;
        const hatest::Array& sl = trade.arr.at(h);
        for (int s = 0; s < sl.n[0]; ++s)
          for (int d = 0; d < sl.n[1]; ++d)
            ASSERT_EQ(bits(static_cast<float>(sl.at(s, d))),
                      bits(static_cast<float>(t.at(g, s, d, c.part)) + 0.0f))
                << h << " " << s << " " << d;
      }
    }
    // A region slice is its table at the region it names.
    hatest::Db nat;
    hatest::read_db(runs.at("nat.har"), nat);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    check_slices(nat, "GC", 20, "GDPC", {}, base.sets.at("SREG"), slices);
  }
  fs::remove_all(tmp);
}
