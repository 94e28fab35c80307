// TESSAREX run from the build on the small and the medium database: the
// preliminary pass builds every set and subset with the sizes the database
// gives, projects the two mappings and reads the 23 arrays of the base data,
// which extra statements write back for a comparison with the database.
// Then the runs that must fail: a set whose size the model fixes given
// another size, a header missing from the database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_layer.hpp"
#include "hafile/hafile.hpp"
#include "startup/quiet_run.hpp"
#include "tests/hafile/ha_contents.hpp"
#include "tests/hafile/shell_command.hpp"
#include "tests/programs/program_runs.hpp"
#include "tests/support/files.hpp"

namespace {

namespace fs = std::filesystem;

using hatest::Outcome;
using hatest::shell;
using runtest::bits;

// The base data: each coefficient the model reads and its header.
const char* const kReads[][2] = {
    {"ENDINCOME", "EINC"},   {"ENDUSE_AGT", "EUAG"},  {"REGSAVING", "SAVR"},
    {"FIRMIMP_AGT", "FMAG"}, {"FIRMDOM_AGT", "FDAG"}, {"HOUIMP_AGT", "HMAG"},
    {"HOUDOM_AGT", "HDAG"},  {"GOVIMP_AGT", "GMAG"},  {"GOVDOM_AGT", "GDAG"},
    {"CAPSTOCK", "KSTK"},    {"DEPREC", "DEPR"},      {"EXPORT_MKT", "XMKT"},
    {"MARGSERVICE", "MSRV"}, {"ENDUSE_MKT", "EUMK"},  {"FIRMIMP_MKT", "FMMK"},
    {"FIRMDOM_MKT", "FDMK"}, {"HOUIMP_MKT", "HMMK"},  {"HOUDOM_MKT", "HDMK"},
    {"GOVIMP_MKT", "GMMK"},  {"GOVDOM_MKT", "GDMK"},  {"IMPORT_MKT", "MMKT"},
    {"EXPORT_FOB", "XFOB"},  {"IMPORT_CIF", "MCIF"}};

// The data files, then extra statements that write what the preliminary
// pass read (the model has no output statements of its own yet).
std::string command_file() {
  return runtest::tessarex_check_commands(kReads) +
         "xwrite COMMCOM to terminal;\nxwrite COMDCOM to terminal;\n";
}

// One run of the program on a database, in a folder of its own.
class ProgramRun : public runtest::ProgramRun {
 public:
  explicit ProgramRun(const fs::path& database) : runtest::ProgramRun("tessarex", database) {}
  Outcome go(const std::string& program = "") {
    return runtest::ProgramRun::go(command_file(), program);
  }
};

// The lines of the preliminary pass that follow one another: each line of
// `want` found after the one before.
::testing::AssertionResult in_order(const std::string& out, const std::vector<std::string>& want) {
  size_t at = 0;
  for (const std::string& w : want) {
    const size_t p = out.find(w, at);
    if (p == std::string::npos)
      return ::testing::AssertionFailure() << "missing, or out of order: \"" << w << "\"";
    at = p + w.size();
  }
  return ::testing::AssertionSuccess();
}

class TessarexRun : public ::testing::TestWithParam<const char*> {};

TEST_P(TessarexRun, PreliminaryPassBuildsTheSetsAndReadsTheBaseData) {
  const std::string size = GetParam();
  const fs::path tmp = support::temp_folder("mk_txdb");
  const fs::path db = runtest::database(size, tmp);
  ASSERT_FALSE(::testing::Test::HasFailure());
  ProgramRun run(db);
  const Outcome r = run.go();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(" (The program has completed without error.)"), std::string::npos);

  hatest::Db base;
  hatest::read_db(db, base);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int reg = base.size("SREG"), slc = base.size("SSLC"), trd = base.size("STRD");
  const int mrg = base.size("SMRG"), inv = base.size("SINV"), edw = base.size("SEDW");
  const int ken = base.size("SKEN");
  // Every set with its size, each SUBSET after the SET of its big set.
  struct S {
    const char* name;
    int size;
    std::vector<const char*> subsets;  // the small sets of the subsets that follow
  };
  const std::vector<S> sets = {
      {"REG", reg, {}},
      {"SLICE_REG", slc, {"SLICE_REG"}},
      {"TRAD_COMM", trd, {}},
      {"MARG_COMM", mrg, {"MARG_COMM"}},
      {"NMRG_COMM", trd - mrg, {"NMRG_COMM"}},
      {"INVG_COMM", inv, {}},
      {"ENDW_COMM", edw, {}},
      {"KEND_COMM", ken, {}},
      {"OUTP_COMM", trd + inv, {"TRAD_COMM", "INVG_COMM"}},
      {"DEMD_COMM", edw + trd, {"ENDW_COMM", "TRAD_COMM"}},
      {"NSAV_COMM", edw + trd + inv, {"DEMD_COMM", "INVG_COMM", "OUTP_COMM", "KEND_COMM"}},
      {"TOTAL_ROW", 1, {}},
      {"ENDW_ROWS", edw + 1, {"ENDW_COMM", "TOTAL_ROW"}},
      {"COMM_ROWS", trd + 1, {"TRAD_COMM", "TOTAL_ROW"}},
      {"GDPEXP_COL", 5, {}},
      {"GDPSRC_COL", 3, {}},
      {"GDPCOMP_COL", 11, {"GDPEXP_COL", "GDPSRC_COL"}},
      {"CAPACCT_COL", 4, {}},
      {"CURACCT_COL", 3, {}},
      {"CIF_PARTS", 2, {}},
      {"OUTDISP_COL", 3, {}},
      {"SALES_USERS", 5, {}},
      {"TOTAL_COL", 1, {}},
      {"SALES_COL", 6, {"SALES_USERS", "TOTAL_COL"}},
      {"FINAL_USERS", 4, {"FINAL_USERS"}},
      {"PURCH_USERS", trd + 4, {"TRAD_COMM", "FINAL_USERS"}},
      {"PURCH_COLS", trd + 5, {"PURCH_USERS", "TOTAL_COL"}},
      {"PURCH_PARTS", 2, {}},
      {"SOURCE", 2, {}},
      {"VALOUT_COL", 3, {}},
      {"EXPVAL_PARTS", 2, {}},
      {"IMPVAL_PARTS", 2, {}},
      {"IMPC", 1, {}},
      {"DOMC", 1, {}},
      {"TOTAL_ROWS", 1, {}},
      {"MCOM", trd, {}},
      {"DCOM", trd, {}},
      {"ENDW_DCOM", edw + trd, {"ENDW_COMM", "DCOM"}},
      {"INPUT_ROWS", edw + 2 * trd, {"ENDW_DCOM", "MCOM"}},
      {"STRUCT_ROWS", edw + 2 * trd + 1, {"INPUT_ROWS", "TOTAL_ROWS"}},
      {"STRUCT_USERS", trd + 4, {"TRAD_COMM", "FINAL_USERS"}},
      {"STRUCT_COLS", trd + 5, {"STRUCT_USERS", "TOTAL_COL"}}};
  ASSERT_EQ(sets.size(), 42u);
  // The big set of each subset: the set after whose SET statement it stands,
  // but for the first subsets of the commodities.
  std::vector<std::string> lines;
  int subsets = 0;
  for (const S& s : sets) {
    lines.push_back(" Set '" + std::string(s.name) + "'\n");
    lines.push_back("   [Set has size " + std::to_string(s.size) + ".]\n");
    std::string big = s.name;
    if (big == "SLICE_REG") big = "REG";
    if (big == "MARG_COMM" || big == "NMRG_COMM") big = "TRAD_COMM";
    if (big == "FINAL_USERS") big = "SALES_COL";
    for (const char* small : s.subsets) {
      lines.push_back(" '" + std::string(small) + "' as a subset of '" + big + "'\n");
      ++subsets;
    }
  }
  // Subset 24 opens the second routine; it belongs to PURCH_COLS above.
  EXPECT_EQ(subsets, 34);
  lines.push_back(" Projection mapping from \"MCOM\" to \"TRAD_COMM\"\n");
  lines.push_back(" Projection mapping from \"DCOM\" to \"TRAD_COMM\"\n");
  for (const auto& rd : kReads) lines.push_back(" Reading '" + std::string(rd[0]) + "'\n");
  const size_t pass1 = r.out.find(" --->  Beginning the reads, formulas (etc).");
  ASSERT_NE(pass1, std::string::npos) << r.out;
  EXPECT_TRUE(in_order(r.out.substr(0, pass1), lines));
  // On the pass after it the SET and SUBSET statements only pass over their
  // records, and the mappings are built again before the reads.
  const std::string later = r.out.substr(pass1);
  EXPECT_EQ(later.find(" Set '"), std::string::npos) << later;
  EXPECT_EQ(later.find("as a subset of"), std::string::npos) << later;
  EXPECT_TRUE(in_order(
      later, {" Projection mapping from \"MCOM\" to \"TRAD_COMM\"\n",
              " Projection mapping from \"DCOM\" to \"TRAD_COMM\"\n", " Reading 'ENDINCOME'\n"}));

  // What was read is the database, bit for bit, over the same sets.
  hatest::Db check;
  std::vector<std::string> heads;
  for (const auto& rd : kReads) heads.push_back(rd[1]);
  hatest::read_arrays(run.at("check.har"), heads, check);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (const std::string& h : heads) {
    const hatest::Array& got = check.arr.at(h);
    const hatest::Array& want = base.arr.at(h);
    EXPECT_EQ(got.coeff, want.coeff) << h;
    EXPECT_EQ(got.sets, want.sets) << h;
    EXPECT_EQ(got.elements, want.elements) << h;
    ASSERT_EQ(got.v.size(), want.v.size()) << h;
    for (size_t i = 0; i < got.v.size(); ++i) ASSERT_EQ(bits(got.v[i]), bits(want.v[i])) << h;
  }
  // Each imported and domestic commodity maps onto its own commodity: the
  // n-th element of MCOM and DCOM onto the n-th of TRAD_COMM. A mapping is
  // written under the long name that names its sets, its values under
  // a comment naming the element and its image.
  std::vector<int> identity;
  for (int i = 1; i <= trd; ++i) identity.push_back(i);
  for (const auto& [m, dom] : {std::pair{"COMMCOM", "MCOM"}, std::pair{"COMDCOM", "DCOM"}}) {
    const size_t w = r.out.find(" Writing '" + std::string(m) + "'");
    ASSERT_NE(w, std::string::npos) << r.out;
    const std::string head = "integer longname\n  \"Mapping " + std::string(m) + " from " + dom +
                             "(" + std::to_string(trd) + ") to TRAD_COMM(" + std::to_string(trd) +
                             ")\" ;\n";
    const size_t from = r.out.find(head, w);
    ASSERT_NE(from, std::string::npos) << r.out.substr(w);
    std::istringstream lines(r.out.substr(from + head.size()));
    std::vector<int> got;
    for (std::string l; std::getline(lines, l);) {
      std::istringstream v(l.substr(0, l.find('!')));
      for (int x; v >> x;) got.push_back(x);
      if (static_cast<int>(got.size()) >= trd) break;
    }
    EXPECT_EQ(got, identity) << m << r.out.substr(w, 1500);
  }
  fs::remove_all(tmp);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TessarexRun, ::testing::Values("small", "medium"));

// A set mapping written every way a Command file can ask: as the positions
// of the images or (BY_ELEMENTS) as their names, to a header-array file, a
// text file, a GAMS file and the terminal, and shown on the Display file. Each names the
// mapping's sets in its long name.
TEST(TessarexMappings, WrittenEveryWayACommandFileAsks) {
  const fs::path small = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  hatest::Db base;
  hatest::read_db(small, base);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const std::vector<std::string>& trad = base.sets.at("STRD");
  const int n = static_cast<int>(trad.size());
  runtest::ProgramRun run("tessarex", small);
  const Outcome r = run.go(
      "log file = run.log;\nfile BASEDATA = base.har;\nfile NATACCOUNTS = nat.har;\n"
      "file TRADEFLOWS = trade.har;\nfile DISPOSITION = disp.har;\n"
      "file STRUCTURE = struct.har;\ndisplay file = run.dis;\n"
      "xfile (new) MAPH \"map.har\";\nxfile (new,text) MAPT \"map.txt\";\n"
      "xfile (new,gams) MAPG \"map.gms\";\n"
      "xwrite COMMCOM to file MAPG;\nxwrite (BY_ELEMENTS) COMMCOM to file MAPG;\n"
      "xwrite COMMCOM to file MAPH header \"MAPI\";\n"
      "xwrite (BY_ELEMENTS) COMMCOM to file MAPH header \"MAPE\";\n"
      "xwrite COMMCOM to file MAPT;\nxwrite (BY_ELEMENTS) COMMCOM to file MAPT;\n"
      "xwrite (BY_ELEMENTS) COMDCOM to terminal;\nxdisplay COMMCOM;\n");
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string sz = "(" + std::to_string(n) + ")";
  const std::string ln = "Mapping COMMCOM from MCOM" + sz + " to TRAD_COMM" + sz;

  {
    kv::QuietRun q;
    kv::FlOpenSpec how;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 60, run.at("map.har").string(), how), 0);
    kv::Status st;
    kv::FixedStr<2> type;
    kv::FixedStr<70> got;
    int s1 = 0, s2 = 0;
    bool found = false;
    kv::FNDARR(q.run, 60, "MAPI", type, s1, s2, got, found, st);
    ASSERT_TRUE(found && st.blank()) << st.str();
    EXPECT_EQ(std::string(type.c, 2), "2I");
    EXPECT_EQ(std::string(got.trim()), ln);
    std::vector<int32_t> v(static_cast<size_t>(n), 0);
    int rows = 0, cols = 0;
    kv::GETIVN(q.run, 60, "MAPI", v.data(), n, 1, rows, cols, got, st);
    ASSERT_TRUE(st.blank()) << st.str();
    for (int i = 0; i < n; ++i) EXPECT_EQ(v[static_cast<size_t>(i)], i + 1);
    kv::FNDARR(q.run, 60, "MAPE", type, s1, s2, got, found, st);
    ASSERT_TRUE(found && st.blank()) << st.str();
    EXPECT_EQ(std::string(type.c, 2), "1C");
    EXPECT_EQ(std::string(got.trim()), ln);
    std::vector<kv::FixedStr<12>> names(static_cast<size_t>(n));
    int len = 0;
    kv::GETCVN(q.run, 60, "MAPE", kv::Strs(names), n, 1, s1, len, got, st);
    ASSERT_TRUE(st.blank()) << st.str();
    ASSERT_EQ(s1, n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(std::string(names[static_cast<size_t>(i)].trim()), trad[static_cast<size_t>(i)]);
    kv::fl_close(q.run, 60);
  }

  // The text file: the positions, then the names, each line with its
  // comment; the terminal the same for the other mapping.
  const std::string text = support::read_file(run.at("map.txt"));
  std::string want_i = " " + std::to_string(n) + " integer longname\n \"" + ln + "\" ;\n";
  std::string want_c = " " + std::to_string(n) + " strings length 12 longname\n \"" + ln + "\" ;\n";
  for (int i = 0; i < n; ++i) {
    const std::string& e = trad[static_cast<size_t>(i)];
    const std::string tail = " maps to " + e + "\n";
    std::string num = std::to_string(i + 1), name = e;
    num.resize(10, ' ');
    name.resize(15, ' ');
    want_i += num + "! imp_" + e + tail;
    want_c += name + "! imp_" + e + tail;
  }
  EXPECT_NE(text.find(want_i), std::string::npos) << text;
  EXPECT_NE(text.find(want_c), std::string::npos) << text;
  // A GAMS file takes a mapping as a text file does.
  const std::string gams = support::read_file(run.at("map.gms"));
  EXPECT_NE(gams.find(want_i), std::string::npos) << gams;
  EXPECT_NE(gams.find(want_c), std::string::npos) << gams;
  const size_t w = r.out.find(" Writing 'COMDCOM'");
  ASSERT_NE(w, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  \"Mapping COMDCOM from DCOM" + sz + " to TRAD_COMM" + sz + "\" ;\n", w),
            std::string::npos)
      << r.out.substr(w);
  EXPECT_NE(r.out.find(" " + trad[0] + std::string(15 - trad[0].size(), ' ') + "! dom_" + trad[0] +
                           " maps to " + trad[0] + "\n",
                       w),
            std::string::npos)
      << r.out.substr(w);

  // The Display file shows the positions.
  const std::string shown = support::read_file(run.at("run.dis"));
  EXPECT_NE(shown.find("Display of (all of) 'COMMCOM(MCOM)'."), std::string::npos) << shown;
}

// A value that is not a number in the database (one cell of the household
// purchases HDAG, base data of most tables) goes through every output: the
// tables, the Display file, the coefficient-values file, and extra writes of
// it to the terminal, a text file, a GAMS file and a Display. None of them
// raises a flag that a later formula's arithmetic check would find, so the
// run completes.
TEST(TessarexSpecialValues, ANotANumberInTheDatabaseReachesEveryOutput) {
  const support::Folder folder("mk_txnan");
  const fs::path& tmp = folder.dir();
  ASSERT_FALSE(tmp.empty());
  const fs::path small = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  hatest::Db base;
  hatest::read_db(small, base);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The bytes of the first nonzero value of HDAG, after the header's name,
  // made a NaN.
  const std::vector<float>& hdag = base.arr.at("HDAG").v;
  size_t at = 0;
  while (at < hdag.size() && hdag[at] == 0.0f) ++at;
  ASSERT_LT(at, hdag.size());
  std::string d = support::read_file(small);
  char was[4], nan[4];
  const float q = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(was, &hdag[at], 4);
  std::memcpy(nan, &q, 4);
  const size_t h = d.find("HDAG");
  ASSERT_NE(h, std::string::npos);
  const size_t p = d.find(std::string(was, 4), h);
  ASSERT_NE(p, std::string::npos);
  d.replace(p, 4, std::string(nan, 4));
  const fs::path db = tmp / "nan.har";
  std::ofstream(db, std::ios::binary) << d;
  {
    hatest::Db changed;
    hatest::read_arrays(db, {"HDAG"}, changed);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::vector<float>& v = changed.arr.at("HDAG").v;
    ASSERT_EQ(v.size(), hdag.size());
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(std::isnan(v[i]), i == at) << i;
  }
  runtest::ProgramRun run("tessarex", db);
  const Outcome r = run.go(
      "log file = run.log;\nfile BASEDATA = base.har;\nfile NATACCOUNTS = nat.har;\n"
      "file TRADEFLOWS = trade.har;\nfile DISPOSITION = disp.har;\n"
      "file STRUCTURE = struct.har;\ndisplay file = run.dis;\nCVL file = run;\n"
      "xfile (new,text) T \"t.txt\";\nxfile (new,gams) G \"g.gms\";\n"
      "xwrite HOUDOM_AGT to terminal;\nxwrite HOUDOM_AGT to file T;\n"
      "xwrite HOUDOM_AGT to file G;\nxdisplay HOUDOM_AGT;\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(" (The program has completed without error.)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("arithmetic problem"), std::string::npos) << r.out;
  for (const char* f :
       {"nat.har", "trade.har", "disp.har", "struct.har", "run.dis", "run.cvl", "t.txt", "g.gms"})
    EXPECT_TRUE(fs::exists(run.at(f))) << f;
}

// The description with one line replaced, its auxiliary files written
// beside a copy of the program.
fs::path program_with(const fs::path& dir, const std::string& from, const std::string& to) {
  std::string d = support::read_file(fs::path(MK_SOURCE_DIR) / "tools" / "models" / "tessarex.txt");
  const size_t p = d.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) d.replace(p, from.size(), to);
  std::ofstream(dir / "tessarex.txt") << d;
  const Outcome w =
      shell("'" + std::string(MK_BIN_DIR) + "/axwrite' '" + (dir / "tessarex.txt").string() +
            "' '" + (dir / "tessarex").string() + "'");
  EXPECT_EQ(w.code, 0) << w.out;
  fs::copy_file(fs::path(MK_BIN_DIR) / "tessarex", dir / "tessarex");
  return dir / "tessarex";
}

TEST(TessarexRefusals, ModelsFixedSizesAndMissingHeaders) {
  const fs::path small = fs::path(MK_BIN_DIR) / ".." / "data" / "small.har";
  {
    // The two parts of the cif value given a third: the arrays over them
    // are not allocated, and the run stops in the first routine.
    const fs::path tmp = support::temp_folder("mk_txfix");
    const fs::path prog = program_with(tmp, "elements fob trans\n", "elements fob trans ins\n");
    ProgramRun run(small);
    const Outcome r = run.go(prog.string());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(in_order(r.out, {" Set 'CIF_PARTS'\n", "  %% Set 'CIF_PARTS' has size 3,\n",
                                 "     but this model fixes its size at 2.\n",
                                 "   (ERROR RETURN FROM ROUTINE: SSAL1C    )\n",
                                 "   (E-Set size not the size the model fixes)\n",
                                 "   (ERROR RETURN FROM ROUTINE: M00001)\n",
                                 " (The program terminated with an error.)"}))
        << r.out;
    EXPECT_EQ(r.out.find("Set 'OUTDISP_COL'"), std::string::npos) << r.out;
    fs::remove_all(tmp);
  }
  {
    // The capital stock missing from the database: the run is refused
    // before the first coefficient array is made.
    const fs::path tmp = support::temp_folder("mk_txhead");
    std::string d = support::read_file(small);
    const size_t p = d.find("KSTK");
    ASSERT_NE(p, std::string::npos);
    d.replace(p, 4, "KSTX");
    std::ofstream(tmp / "changed.har", std::ios::binary) << d;
    ProgramRun run(tmp / "changed.har");
    const Outcome r = run.go();
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(in_order(r.out, {"  %% There is no header 'KSTK' on the file '",
                                 "base.har'\n     (logical file 'BASEDATA'), which the READ of "
                                 "'CAPSTOCK' needs.\n",
                                 " (No coefficient array has been made.)\n", "(E-HEADER NOT FOUND)",
                                 "(ERROR RETURN FROM ROUTINE: M00001)"}))
        << r.out;
    EXPECT_EQ(r.out.find(" Reading '"), std::string::npos) << r.out;
    fs::remove_all(tmp);
  }
}

// A database of set headers alone, its sets within the model's largest
// sizes (1000 regions, 500 traded goods): its arrays over regions, regions
// and goods would take many gigabytes. The run is refused before anything
// is allocated.
TEST(TessarexRefusals, ADatabaseOfSetsAloneIsRefusedAtOnce) {
  const support::Folder folder("mk_txsets");
  const fs::path& tmp = folder.dir();
  ASSERT_FALSE(tmp.empty());
  const fs::path db = tmp / "sets.har";
  {
    kv::QuietRun q;
    kv::Status st;
    kv::FlOpenSpec how;
    how.status = kv::FlStatus::Replace;
    how.form = kv::FlForm::Unformatted;
    ASSERT_EQ(kv::fl_open(q.run, 60, db.string(), how), 0);
    auto put = [&](const char* header, const char* stem, int n, const char* label) {
      std::vector<kv::FixedStr<12>> names;
      for (int i = 1; i <= n; ++i) names.emplace_back((stem + std::to_string(i)).c_str());
      kv::PUTCV(q.run, 60, header, kv::CStrs(names), n, 1, n, 12, label, st);
    };
    put("SREG", "r", 1000, "Regions");
    put("SSLC", "r", 20, "Regions of the single-region slices");
    put("STRD", "c", 500, "Traded goods");
    put("SMRG", "c", 1, "Margin goods");
    put("SINV", "cgds", 1, "Capital goods");
    put("SEDW", "e", 5, "Endowments");
    put("SKEN", "e", 1, "Capital endowments");
    ASSERT_FALSE(st.error()) << st.trim() << q.text.str();
    ASSERT_EQ(kv::fl_close(q.run, 60), 0);
  }
  EXPECT_LT(fs::file_size(db), 48u * 1024);
  ProgramRun run(db);
  const Outcome r = run.go();
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(in_order(
      r.out,
      {"  --->  Beginning the preliminary pass", "  %% There is no header '",
       "(logical file 'BASEDATA'), which the READ of '", " (No coefficient array has been made.)\n",
       "(E-HEADER NOT FOUND)", " (The program terminated with an error.)"}))
      << r.out;
  EXPECT_EQ(r.out.find("Memory required"), std::string::npos) << r.out;
}

}  // namespace
