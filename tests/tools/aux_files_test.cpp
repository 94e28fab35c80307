// The auxiliary-file readers on the files the writer makes from the test
// model: counts, tables, the date check, and damaged or foreign files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/file_layer.hpp"
#include "core/le_bytes.hpp"
#include "core/record_layer.hpp"
#include "hafile/hafile.hpp"
#include "modules/allocators.hpp"
#include "modules/aux_dates.hpp"
#include "modules/aux_statement.hpp"
#include "modules/aux_table.hpp"
#include "modules/model_tables.hpp"
#include "modules/pass_plan.hpp"
#include "modules/set_tables.hpp"
#include "modules/table_creation.hpp"
#include "tests/modules/tables_fixture.hpp"
#include "tests/support/files.hpp"
#include "tools/axwrite/aux_emit.hpp"
#include "tools/axwrite/aux_image.hpp"
#include "tools/axwrite/model_desc.hpp"

namespace {

constexpr int kAxs = 71;
constexpr int kAxt = 72;

std::string slurp(const std::string& p) { return support::read_file(p); }

class AuxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    qp = std::make_unique<tablestest::Quiet>();
    dir = support::temp_folder("auxfiles");
    ASSERT_FALSE(dir.empty());
    kv::axw::DescError e;
    ASSERT_TRUE(kv::axw::parse(slurp(MK_SOURCE_DIR "/tools/models/testmodel.txt"), desc, e))
        << e.text();
    ASSERT_TRUE(kv::axw::derive(desc, img, e)) << e.text();
  }
  void TearDown() override {
    kv::fl_close(Q().run, kAxs);
    kv::fl_close(Q().run, kAxt);
    std::filesystem::remove_all(dir);
  }
  // A new run, directory and image for the next case of a table.
  void fresh() {
    TearDown();
    SetUp();
  }
  std::string axs() const { return dir + "/m.axs"; }
  std::string axt() const { return dir + "/m.axt"; }
  void write() {
    std::string msg;
    ASSERT_TRUE(kv::axw::write_axs(Q().run, img, axs(), msg)) << msg;
    ASSERT_TRUE(kv::axw::write_axt(Q().run, img, axt(), msg)) << msg;
    Q().take();
  }
  void open() {
    kv::FlOpenSpec s;
    s.status = kv::FlStatus::Old;
    s.form = kv::FlForm::Unformatted;
    s.readonly = true;
    ASSERT_EQ(kv::fl_open(Q().run, kAxs, axs(), s), 0);
    ASSERT_EQ(kv::fl_open(Q().run, kAxt, axt(), s), 0);
  }
  // The start-up sequence of the main program up to the filled tables
  // (or only up to the date check).
  void load(kv::Status& st, bool stop_after_dates = false) {
    bool compl_flag = true;
    if (!stop_after_dates) {
      kv::read_model_tables(Q().run, kAxs, kAxt, kv::ExtraCounts{}, true, c, compl_flag, axtdat,
                            nucs, st);
      return;
    }
    kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
    if (st.ok()) kv::create_model_tables(Q().run, c, kv::ExtraCounts{}, st);
    if (st.ok()) kv::QGCAXD(Q().run, "qg", c.AXSDAT, axtdat, kAxt, c.AXSDAT, st);
  }
  // The AXT array of a header, to patch before writing.
  kv::axw::AxtArray& arr(const char* h) {
    for (auto& a : img.axt)
      if (a.header == h) return a;
    throw std::runtime_error(h);
  }
  // The payload of the record after the header record h (k records on).
  std::vector<unsigned char>& rec(const char* h, int k = 1) {
    for (size_t i = 0; i < img.axs.size(); ++i)
      if (img.axs[i].is_header &&
          std::string(img.axs[i].payload.begin(), img.axs[i].payload.end()) == h)
        return img.axs[i + static_cast<size_t>(k)].payload;
    throw std::runtime_error(h);
  }
  static void put_int(std::vector<unsigned char>& p, size_t at, int32_t v) {
    kv::put_int4(p.data() + at, v);
  }

  std::unique_ptr<tablestest::Quiet> qp;
  tablestest::Quiet& Q() { return *qp; }
  std::string dir;
  kv::axw::ModelDesc desc;
  kv::axw::AuxImage img;
  kv::AxsCounts c;
  kv::FixedStr<40> axtdat;
  int nucs = 0;
};

std::vector<std::string> trimmed_texts(const std::vector<std::string>& v) {
  std::vector<std::string> r;
  for (const auto& s : v) r.push_back(std::string(kv::trimmed(kv::Text(s))));
  return r;
}
template <class A>
std::vector<std::string> table_texts(const A& a, int n) {
  std::vector<std::string> r;
  for (int i = 1; i <= n; ++i) r.push_back(std::string(a(i).trim()));
  return r;
}
std::string table_flags(const kv::CArray& a, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) r += a(i);
  return r;
}
std::vector<int32_t> table_ints(const kv::IArray& a, int n) {
  std::vector<int32_t> r;
  for (int i = 1; i <= n; ++i) r.push_back(a(i));
  return r;
}

TEST_F(AuxFiles, TablesReadBackEqualTheDescription) {
  write();
  open();
  kv::Status st;
  load(st);
  ASSERT_FALSE(st.error()) << st.trim() << Q().take();
  EXPECT_EQ(c.NUMCS, 5);
  EXPECT_EQ(c.NUMFL, 3);
  EXPECT_EQ(c.NUMDS, 1);
  EXPECT_EQ(c.PGF1, 1);
  EXPECT_EQ(c.NUMWR0, c.NUMWR);
  EXPECT_EQ(c.INFFIL.trim(), "testmodel.inf");
  EXPECT_EQ(axtdat.trim(), "testmodel 2026-12-21 12:00:00");
  EXPECT_EQ(nucs, 5);

  const auto& m = Q().run.mod<kv::RVINC1>();
  const auto& t = Q().run.mod<kv::RVINC5>();
  EXPECT_EQ(table_texts(m.CSNAM, m.NUMCS),
            (std::vector<std::string>{"NCOM", "VAL", "TOT", "SHR", "TAX"}));
  EXPECT_EQ(table_flags(m.CSTP, m.NUMCS), "irrrr");
  EXPECT_EQ(table_ints(m.CSOW, m.NUMCS), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(table_ints(m.CSSTN, m.NCSSTN), (std::vector<int32_t>{2, 1, 1, 2, 1, 1}));
  // NCOM has no arguments: its start is that of the next coefficient.
  EXPECT_EQ(table_ints(m.CSSTNP, m.NUMCS), (std::vector<int32_t>{1, 1, 3, 4, 6}));
  EXPECT_EQ(m.CSLB(2).trim(), "Value of flows");
  EXPECT_EQ(table_ints(m.RDCSN, m.NUMRD), (std::vector<int32_t>{1, 2, 2, 5}));
  EXPECT_EQ(table_texts(m.RDHD, m.NUMRD), (std::vector<std::string>{"", "VAL", "VALW", "TAX"}));
  EXPECT_EQ(m.RDARG(3, 1), 4);
  EXPECT_EQ(m.RDARG(3, 2), -3);
  EXPECT_EQ(table_flags(m.RDINIT, m.NUMRD), "nyyy");

  EXPECT_EQ(table_texts(t.STNM, t.NUMST), (std::vector<std::string>{"REG", "COM", "NORTH", "TRD"}));
  EXPECT_EQ(table_ints(t.SZUB, t.NUMST), (std::vector<int32_t>{3, 10, 1, 10}));
  EXPECT_EQ(table_ints(t.ELAD, t.NUMST), (std::vector<int32_t>{1, 0, 4, 0}));
  EXPECT_EQ(table_flags(t.STELST, t.NUMST), "frfr");  // names read at run time: "r"
  EXPECT_EQ(table_texts(t.STELHD, t.NUMST), (std::vector<std::string>{"", "COM", "", "TRD"}));
  EXPECT_EQ(table_ints(t.SSLTSN, t.NUMSS), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(table_ints(t.SSBGSN, t.NUMSS), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(table_texts(t.FLLNAM, c.NUMFL), (std::vector<std::string>{"BASE", "OUT", "TXT"}));
  EXPECT_EQ(table_texts(t.FLANAM, c.NUMFL), (std::vector<std::string>{"base.har", "", ""}));
  EXPECT_EQ(table_flags(t.FLSTAT, c.NUMFL), "ann");
  EXPECT_EQ(table_flags(t.FLFM, c.NUMFL), "hht");
  EXPECT_EQ(table_ints(t.FLSM, c.NUMFL), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(table_flags(t.FLUDST, c.NUMFL + 1), "nnnn");
  EXPECT_EQ(trimmed_texts(arr("IGTP").strs), table_texts(t.IGTP, t.NUMIG));
  EXPECT_EQ(arr("CSRI").ints, table_ints(t.CSRIG, c.NCSRIG));
  EXPECT_EQ(table_texts(t.WRHD, t.NUMWR), (std::vector<std::string>{"TOT", "SHRN"}));
  EXPECT_EQ(table_ints(t.WRFLN, t.NUMWR), (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(table_flags(t.WRVLTP, t.NUMWR), "cc");
  EXPECT_EQ(t.TRHD(1), " % r");
  EXPECT_EQ(t.TRFLN1(1), 1);
  EXPECT_EQ(t.TRFLN2(1), 2);
}

// A model of one set: no coefficients, files, reads or writes. Every
// table keeps capacity 1, and the readers still read the action list, the
// subsets, "FLUS" (one string), the transfers and the complementarities.
TEST_F(AuxFiles, ModelWithoutCoefficientsOrFiles) {
  kv::axw::DescError e;
  ASSERT_TRUE(kv::axw::parse("model bare\nstamp \"bare 1\"\nset S elements a b\n", desc, e))
      << e.text();
  ASSERT_TRUE(kv::axw::derive(desc, img, e)) << e.text();
  write();
  open();
  kv::Status st;
  load(st);
  ASSERT_FALSE(st.error()) << st.trim() << Q().take();
  const auto& m = Q().run.mod<kv::RVINC1>();
  const auto& t = Q().run.mod<kv::RVINC5>();
  EXPECT_EQ(m.NUMCS, 0);
  EXPECT_EQ(m.MMNCS, 1);
  EXPECT_EQ(t.NUMIG, 1);
  EXPECT_EQ(t.IGTP(1), "st");
  EXPECT_EQ(t.ELAD(1), 1);
  EXPECT_EQ(t.FLUDST(1), 'n');
}

// With the second program flag set, the variables and equations are read
// too; their packed set lists get their starts.
TEST_F(AuxFiles, VariablesAndEquationsWhenTheModelHasThem) {
  auto chars = [&](const char* h, int len, std::vector<std::string> v) {
    kv::axw::AxtArray a;
    a.header = h;
    a.chars = true;
    a.slen = len;
    for (auto& x : v) a.strs.push_back(kv::FixedText(len, x).str());
    img.axt.push_back(a);
  };
  auto ints = [&](const char* h, std::vector<int32_t> v) {
    kv::axw::AxtArray a;
    a.header = h;
    a.n1 = static_cast<int>(v.size());
    a.ints = v;
    img.axt.push_back(a);
  };
  put_int(rec("BPNF", 1), 4 + 4, 1);   // flag 2
  put_int(rec("BPNF", 2), 4 + 4, 2);   // NUMVC
  put_int(rec("BPNF", 2), 4 + 8, 1);   // NUMEQ
  put_int(rec("BPNF", 2), 4 + 36, 3);  // NVCSTN
  put_int(rec("BPNF", 2), 4 + 40, 2);  // NEQSTN
  put_int(rec("BENF", 2), 4 + 8, 1);   // coefficient entries of the variables
  chars("VCNM", 15, {"p", "q"});
  chars("VCST", 1, {"c", "b"});
  ints("VNIN", {1, 2});
  ints("VSTN", {1, 1, 2});
  chars("VCPG", 1, {"n", "n"});
  chars("VCLB", 80, {"price", "quantity"});
  ints("NCSV", {0, 1});
  ints("CSMV", {3});
  ints("VCLV", {0, 0});
  chars("VCLC", 16, {"", ""});
  chars("VCTP", 1, {"c", "c"});
  chars("EQNM", 20, {"E_p"});
  chars("EQLB", 80, {"prices"});
  chars("EQST", 1, {"c"});
  ints("ENIN", {2});
  ints("ESTN", {1, 2});
  chars("EQPG", 1, {"n"});
  write();
  open();
  kv::Status st;
  load(st);
  ASSERT_FALSE(st.error()) << st.trim() << Q().take();
  const auto& m = Q().run.mod<kv::RVINC1>();
  EXPECT_EQ(m.VCNAM(2).trim(), "q");
  EXPECT_EQ(table_ints(m.VCSTNP, 2), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m.CSMVC(1), 3);
  EXPECT_EQ(m.EQNAM(1).trim(), "E_p");
  EXPECT_EQ(m.EQSTNP(1), 1);

  // A variable's set list that does not fill the packed list is refused.
  fresh();
  put_int(rec("BPNF", 1), 4 + 4, 1);
  put_int(rec("BPNF", 2), 4 + 4, 1);
  put_int(rec("BPNF", 2), 4 + 36, 2);
  chars("VCNM", 15, {"p"});
  chars("VCST", 1, {"c"});
  ints("VNIN", {1});
  ints("VSTN", {1, 1});
  write();
  open();
  kv::Status st2;
  load(st2);
  EXPECT_EQ(st2.trim(), "E-VNIN/VSTN problem");
}

TEST_F(AuxFiles, EchoIsOffWhileReadingAndRestoredAfter) {
  write();
  open();
  kv::Status st;
  kv::KVSEHA(Q().run, "on", st);
  load(st);
  ASSERT_FALSE(st.error()) << st.trim();
  const std::string out = Q().take();
  for (const char* h : {"'IGTP'", "'CSNM'", "'STNM'", "'FLLN'", "'CPIN'"})
    EXPECT_EQ(out.find(h), std::string::npos) << h;
  kv::FixedStr<5> e;
  kv::KVEHA(Q().run, e, st);
  EXPECT_EQ(e.trim(), "on");
}

TEST_F(AuxFiles, ForeignVersionsAreRefused) {
  struct Case {
    const char* what;
    int version;  // 0: no "XSVN" at all
  };
  for (const Case k : {Case{"54", 54}, Case{"56", 56}, Case{"missing", 0}}) {
    fresh();
    if (k.version == 0)
      img.axs.erase(img.axs.begin(), img.axs.begin() + 2);
    else
      put_int(rec("XSVN"), 4, k.version);
    write();
    open();
    kv::Status st;
    bool compl_flag = true;
    kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
    EXPECT_EQ(st.trim(), "E-Incompatible Auxiliary files") << k.what;
    const std::string out = Q().take();
    EXPECT_NE(out.find("This AXS/RVS file must have been written by a different version of QORDA."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("You need to rerun the current version of QORDA first."), std::string::npos);
    EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: QGRAXS)"), std::string::npos);
    EXPECT_EQ(c.NUMCS, 0) << "nothing else is read";
    TearDown();
  }
}

TEST_F(AuxFiles, DamagedStatementFilesAreRefused) {
  // Cut inside a record, cut at a record's end, a record short of fields.
  write();
  const std::string whole = slurp(axs());
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* status;
  };
  const Case cases[] = {
      {"inside a record", [&] { std::filesystem::resize_file(axs(), 150); }, "E-Read error"},
      {"after the counts of BENF",
       [&] {
         // Keep XSVN, its record, BENF and its first record.
         size_t n = 1;
         for (int i = 0; i < 4; ++i) {
           const size_t L = img.axs[static_cast<size_t>(i)].payload.size();
           n += L + 2;  // one-byte markers for these short records
         }
         std::filesystem::resize_file(axs(), n);
       },
       "E--END OF FILE DURING READ"},
      {"short BPNF record",
       [&] {
         rec("BPNF", 2).resize(20);
         std::string m;
         ASSERT_TRUE(kv::axw::write_axs(Q().run, img, axs(), m));
       },
       "E-Read error"},
  };
  for (const Case& k : cases) {
    {
      std::ofstream o(axs(), std::ios::binary | std::ios::trunc);
      o << whole;
    }
    k.damage();
    kv::FlOpenSpec s;
    s.form = kv::FlForm::Unformatted;
    s.readonly = true;
    ASSERT_EQ(kv::fl_open(Q().run, kAxs, axs(), s), 0);
    kv::Status st;
    bool compl_flag = true;
    kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
    EXPECT_EQ(st.trim(), k.status) << k.what;
    EXPECT_NE(Q().take().find("(ERROR RETURN FROM ROUTINE: QGRAXS)"), std::string::npos) << k.what;
    kv::fl_close(Q().run, kAxs);
  }
}

TEST_F(AuxFiles, CountsNoModelCanHaveAreRefused) {
  for (int32_t bad : {-1, kv::kMaxAuxEntries + 1}) {
    fresh();
    put_int(rec("BPNF", 2), 4, bad);  // NUMCS
    write();
    open();
    kv::Status st;
    bool compl_flag = true;
    kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
    EXPECT_EQ(st.trim(), "E-Auxiliary file count out of range");
    const std::string out = Q().take();
    EXPECT_NE(out.find("gives the count " + std::to_string(bad)), std::string::npos) << out;
    TearDown();
  }
}

TEST_F(AuxFiles, ComplementarityFlagClearedOnlyWithoutComplementarities) {
  put_int(rec("BPNF", 2), 4 + 14 * 4, 2);  // NUMCP
  write();
  open();
  kv::Status st;
  bool compl_flag = true;
  kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
  ASSERT_FALSE(st.error());
  EXPECT_TRUE(compl_flag);
  EXPECT_EQ(c.NUMCP, 2);
}

TEST_F(AuxFiles, CountsThatDoNotFitTheTablesAreRefused) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* status;
  };
  const Case cases[] = {
      {"fewer coefficients than names", [&] { put_int(rec("BPNF", 2), 4, 4); },
       "E-UNEXPECTED NUMBER OF STRINGS"},
      {"more sets than names", [&] { put_int(rec("BPNF", 2), 4 + 4 * 4, 5); },
       "E-UNEXPECTED NUMBER OF STRINGS"},
      {"argument counts beyond the packed list", [&] { arr("CNIN").ints[0] = 1; },
       "E-CNIN/CSTN problem"},
      {"negative argument count",
       [&] {
         arr("CNIN").ints[1] = -2;
         arr("CNIN").ints[0] = 2;
       },
       "E-CNIN/CSTN problem"},
      {"action entries beyond the list", [&] { arr("NCSR").ints[6] = 40; }, "E-NCSR/CSRI problem"},
      {"CSOW neither y nor n", [&] { arr("CSOW").strs[2] = "x"; }, "E-Unexpected CSOW"},
      {"a table array missing", [&] { arr("RDHD").header = "RDHX"; }, ""},
      {"argument set beyond the sets", [&] { arr("CSTN").ints[2] = 9; },
       "E-Auxiliary table entry out of range"},
      {"action entry beyond the coefficients", [&] { arr("CSRI").ints[0] = 6; },
       "E-Auxiliary table entry out of range"},
      {"subset of no set", [&] { arr("SSBS").ints[1] = 0; },
       "E-Auxiliary table entry out of range"},
      {"write to no file", [&] { arr("WRFN").ints[0] = 9; },
       "E-Auxiliary table entry out of range"},
  };
  for (const Case& k : cases) {
    fresh();
    k.damage();
    write();
    open();
    kv::Status st;
    load(st);
    EXPECT_TRUE(st.error()) << k.what;
    if (*k.status) {
      EXPECT_EQ(st.trim(), k.status) << k.what;
    }
    const std::string out = Q().take();
    EXPECT_NE(out.find("ERROR RETURN FROM ROUTINE: QGRXT1"), std::string::npos) << k.what;
    if (std::string(k.what) == "write to no file") {
      EXPECT_NE(out.find("Header 'WRFN' of the Auxiliary Table file holds 9, above 4."),
                std::string::npos)
          << out;
    }
    TearDown();
  }
}

TEST_F(AuxFiles, CharacterCountOutOfRangeIsRefusedBeforeAnyTableIsMade) {
  arr("TPCR").ints[0] = -5;
  write();
  open();
  kv::Status st;
  load(st);
  EXPECT_EQ(st.trim(), "E-Auxiliary table entry out of range");
  const std::string out = Q().take();
  EXPECT_NE(out.find("Header 'TPCR' of the Auxiliary Table file holds -5, below 0."),
            std::string::npos)
      << out;
  EXPECT_FALSE(Q().run.mod<kv::RVINC1>().CSVRST.allocated());
}

TEST_F(AuxFiles, DateCheck) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* status;
    const char* line;
  };
  const Case cases[] = {
      {"same stamps", [] {}, "", ""},
      {"last character differs", [&] { arr("DTXT").strs[0][28] = '1'; }, "E-AX date problem",
       "AXS file was created testmodel 2026-12-21 12:00:00"},
      {"previous generation", [&] { arr("90CD").strs[0] = "n"; }, "E-Release 8 / release 9 mix-up",
       "generated for release 8"},
      {"upper-case Y", [&] { arr("90CD").strs[0] = "Y"; }, "E-Unexpected CH90CD",
       "A fatal error has occurred"},
  };
  for (const Case& k : cases) {
    fresh();
    k.change();
    write();
    open();
    kv::Status st;
    load(st, true);
    const std::string out = Q().take();
    EXPECT_EQ(std::string(st.trim()).substr(0, std::string(k.status).size()), k.status)
        << k.what << out;
    if (*k.status) {
      EXPECT_NE(out.find(k.line), std::string::npos) << k.what << out;
      EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: QGCAXD)"), std::string::npos) << k.what;
    }
    TearDown();
  }
}

TEST_F(AuxFiles, ProgramTextIsCheckedAfterTheFilesAgree) {
  write();
  open();
  kv::Status st;
  bool compl_flag = true;
  kv::QGRAXS(Q().run, kAxs, kv::kAuxFileVersion, c, compl_flag, st);
  kv::QGCAXD(Q().run, "qg", c.AXSDAT, axtdat, kAxt, "an older program", st);
  EXPECT_EQ(st.trim(), "E-PG date problem");
  EXPECT_NE(Q().take().find("Program was created an older program"), std::string::npos);
  // The interpreter checks only that its two files agree.
  kv::Status st2;
  kv::QGCAXD(Q().run, "rv", c.AXSDAT, axtdat, kAxt, "an older program", st2);
  EXPECT_FALSE(st2.error()) << st2.trim();
}

// The plan of the preliminary pass and of the first pass over the test
// model's action list: every READ is done on the preliminary pass, and on
// the first pass the outputs pull in the formulas and reads they need.
TEST_F(AuxFiles, PassPlanOfTheTestModel) {
  write();
  open();
  kv::Status st;
  load(st);
  ASSERT_FALSE(st.error()) << st.trim();
  kv::PassPlanInput in;
  in.AXTUN = kAxt;
  in.PW = in.PW0 = c.PGF8;
  in.PD = in.PD0 = c.PGF1;
  in.P16 = in.P160 = c.PGF16;
  in.N0 = c.NUMIG;
  in.NUCS = nucs;
  struct Case {
    const char* what;
    bool prelim;
    int pass;
    const char* doig;    // actions 1..26
    const char* cscalc;  // NCOM VAL TOT SHR TAX
  };
  // Actions: fl fl fl | st st st ss st ss | cd x 5 | rd NCOM, rd VAL,
  // rd VAL(TRD,"west"), rd TAX | fm TOT, fm SHR, assertion | cv |
  // wr TOT, wr SHR(COM,NORTH) | ds SHR | tr
  const Case cases[] = {
      {"preliminary pass", true, 0, "nnnnnnnnnnnnnnyyyynnnnnnnn", "yynny"},
      // NCOM is read only as the partner of the later READs, and is then
      // calculated like any coefficient read.
      {"first pass", false, 1, "nnnnnnnnnnnnnnyyyyyyynyyyn", "yyyyy"},
      // Only the assertion is due, and it needs SHR and so TOT and VAL;
      // the fixed TAX is not read again.
      {"a later pass", false, 2, "nnnnnnnnnnnnnnnyynyyynnnnn", "nyyyn"},
  };
  for (const Case& k : cases) {
    in.PRELIM = k.prelim;
    in.pass = k.pass;
    in.step = 1;
    in.subint = 1;
    kv::QGRFTD(Q().run, in, st);
    ASSERT_FALSE(st.error()) << st.trim();
    const auto& t = Q().run.mod<kv::RVINC5>();
    const auto& m = Q().run.mod<kv::RVINC1>();
    EXPECT_EQ(table_flags(t.DOIG, t.NUMIG), k.doig) << k.what;
    EXPECT_EQ(table_flags(m.CSCALC, m.NUMCS), k.cscalc) << k.what;
  }
}

// Damaged bytes anywhere in either file end in an error status or in
// tables read within their capacities, never in a crash or a hang.
TEST_F(AuxFiles, CorruptedBytesNeverBreakTheReaders) {
  write();
  const std::string a = slurp(axs()), t = slurp(axt());
  unsigned seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  int errors = 0;
  // A damaged count's allocation fails as any allocation does.
  support::AddressLimit limit(4ull << 30);
  for (int round = 0; round < 300; ++round) {
    std::string a2 = a, t2 = t;
    std::string& f = round % 2 ? t2 : a2;
    for (int k = 0; k < 3; ++k) f[next() % f.size()] = static_cast<char>(next() & 0xFF);
    qp = std::make_unique<tablestest::Quiet>();
    {
      std::ofstream o(axs(), std::ios::binary | std::ios::trunc);
      o << a2;
      std::ofstream p(axt(), std::ios::binary | std::ios::trunc);
      p << t2;
    }
    kv::FlOpenSpec s;
    s.form = kv::FlForm::Unformatted;
    s.readonly = true;
    if (kv::fl_open(Q().run, kAxs, axs(), s) != 0 || kv::fl_open(Q().run, kAxt, axt(), s) != 0) {
      ++errors;  // a damaged first byte is refused by the file layer
      continue;
    }
    kv::Status st;
    load(st);
    if (st.error()) ++errors;
    kv::fl_close(Q().run, kAxs);
    kv::fl_close(Q().run, kAxt);
  }
  EXPECT_GT(errors, 0);
}

TEST_F(AuxFiles, PeekAtSetRecordLeavesTheFileWhereItWas) {
  // Make the second SET take its size from a coefficient.
  desc.sets[1].szst = 'c';
  desc.sets[1].sizecoef = 1;
  kv::axw::DescError e;
  ASSERT_TRUE(kv::axw::derive(desc, img, e));
  write();
  open();
  kv::Status st;
  char hb[4];
  kv::POSFIL(Q().run, kAxs, "BCBC", hb, 4, st);
  int setno = 0, szcn = 0, iscn = 0, iecn = 0;
  for (int want = 1; want <= 3; ++want) {
    kv::QGRSTI(Q().run, "qg", kAxs, setno, szcn, iscn, iecn, st);
    ASSERT_FALSE(st.error()) << st.trim();
    EXPECT_EQ(setno, want);
    EXPECT_EQ(szcn, want == 2 ? 1 : 0);
    // The same tag and record are there again.
    int n = 0;
    kv::FixedStr<1> c1, c2;
    int i2 = 0;
    std::vector<unsigned char> tag;
    ASSERT_EQ(kv::rl_read(Q().run, kAxs, tag), 0);
    EXPECT_EQ(std::string(tag.begin() + 4, tag.end()), "st");
    kv::QGRSSI(Q().run, kAxs, false, n, c1, i2, c2, st);  // the SET record, read as a summary
    EXPECT_EQ(n, want);
  }
  // The next statement is the first SUBSET: not a SET.
  kv::QGRSTI(Q().run, "qg", kAxs, setno, szcn, iscn, iecn, st);
  EXPECT_EQ(st.trim(), "E-Expected ST");
}

}  // namespace
