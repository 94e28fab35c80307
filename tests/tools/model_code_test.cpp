// The auxiliary-file writer with a model's own code: PARVOSE8's description
// takes its FORMULA actions from the code, disagreements are refused with
// the line they are on, and the files written are read back by the
// program's own readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/file_layer.hpp"
#include "hafile/ha_payload.hpp"
#include "modules/aux_statement.hpp"
#include "modules/aux_table.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "tests/frame/frame_fixture.hpp"
#include "tests/support/files.hpp"
#include "tools/axwrite/aux_image.hpp"
#include "tools/axwrite/model_code.hpp"
#include "tools/axwrite/model_desc.hpp"

namespace {

std::string description() { return support::read_file(MK_SOURCE_DIR "/tools/models/parvose8.txt"); }

// Parses and binds a description; the error when either fails.
bool bind_code(const std::string& text, kv::axw::ModelDesc& d, kv::axw::DescError& e) {
  if (!kv::axw::parse(text, d, e)) return false;
  const kv::ModelExports* code = kv::axw::model_code(d.model);
  return code != nullptr && kv::axw::bind_model_code(d, *code, e);
}

// The description with the first occurrence of `from` replaced.
std::string changed(const std::string& from, const std::string& to) {
  std::string t = description();
  const size_t p = t.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  return p == std::string::npos ? t : t.replace(p, from.size(), to);
}

int line_of(const std::string& text) {
  const std::string t = description();
  const size_t p = t.find(text);
  return p == std::string::npos ? -1
                                : 1 + static_cast<int>(std::count(t.begin(), t.begin() + p, '\n'));
}

TEST(ModelCode, FormulasTakeTheirActionsFromTheCode) {
  kv::axw::ModelDesc d;
  kv::axw::DescError e;
  ASSERT_TRUE(bind_code(description(), d, e)) << e.text();
  kv::axw::AuxImage img;
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  EXPECT_EQ(img.NUMIG, 482 + 22);
  EXPECT_EQ(img.NUMCS, 117);
  EXPECT_EQ(img.NUMST, 74);
  EXPECT_EQ(img.NUMSS, 72);
  EXPECT_EQ(img.NUMRD, 23);
  EXPECT_EQ(img.NUMWR, 22);
  const auto& kinds = img.find("IGTP")->strs;
  EXPECT_EQ(kinds[212], "cd");  // the declaration of VIAM
  EXPECT_EQ(kinds[213], "fm");  // its formula, statement 214
  EXPECT_EQ(kinds[481], "fm");
  EXPECT_EQ(kinds[482], "wr");
  // VIAM = C00015(COMMCOM(c), P_3(ACTCOM(a)), r): the action lists what it
  // writes, then what it reads.
  const auto& n = img.find("NCSR")->ints;
  const auto& c = img.find("CSRI")->ints;
  size_t at = 0;
  for (size_t i = 0; i < 213; ++i) at += static_cast<size_t>(n[i]);
  EXPECT_EQ(n[213], 4);
  EXPECT_EQ(std::vector<int32_t>(c.begin() + at, c.begin() + at + 4),
            (std::vector<int32_t>{38, 15, 5, 4}));
}

TEST(ModelCode, DisagreementsWithTheCodeAreRefusedAtTheirLine) {
  struct Case {
    std::string text;  // the description
    int line;          // 0: the whole description
    const char* words;
  };
  const Case cases[] = {
      // One statement less above the formulas moves every formula.
      {changed("zerodivide off\n", ""), line_of("formula VIAM") - 1, "where the model code has"},
      {changed("formula VIPM\n", "formula VIAM\n"), line_of("formula VIPM"), "not of \"VIAM\""},
      {changed("formula VIAM\n", "formula VIAM reads COMMCOM\n"), line_of("formula VIAM"),
       "reads come from the model code"},
      {changed("coefficient real VIPM(MCOM,PRIVHOU,REG)", "coefficient real VIPM(MCOM,GOVT,REG)"),
       line_of("coefficient real VIPM"), "but the model code's array has"},
      {std::regex_replace(description(), std::regex("\\bMCOM\\b"), "IMPORTS"),
       line_of("set MCOM label"), "is \"MCOM\" in the model code"},
      {changed("subset KEND_COMM of ENDW_COMM", "subset KEND_COMM of OUTP_COMM"), 0,
       "lead to \"OUTP_COMM\""},
      {changed("mapping REGWW from WW to REG", "mapping REGWW from WW to WWC"), 0,
       "maps onto \"WWC\""},
      // One output statement more than M00008 carries out.
      {changed("write family SAM", "display SAM01\nwrite family SAM"),
       line_of("write family SAM") + 1, "no statement routine carries out a WRITE (statement 505)"},
      {changed("read SAVE_INV from BASEDATA header \"SAVK\"\n", ""), 0, ""},
  };
  for (const Case& k : cases) {
    kv::axw::ModelDesc d;
    kv::axw::DescError e;
    EXPECT_FALSE(bind_code(k.text, d, e)) << k.words;
    if (k.line > 0) {
      EXPECT_EQ(e.line, k.line) << k.words << " -> " << e.text();
    }
    EXPECT_NE(e.message.find(k.words), std::string::npos) << k.words << " -> " << e.text();
  }
}

TEST(ModelCode, DisjointUnionsAndZeroDivideSettings) {
  kv::axw::ModelDesc d;
  kv::axw::DescError e;
  ASSERT_TRUE(bind_code(description(), d, e)) << e.text();
  kv::axw::AuxImage img;
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  EXPECT_EQ(img.find("IGTP")->strs[2], "zd");
  // The SET record of set 42: a union that must be disjoint.
  size_t i = 0;
  int sets = 0;
  for (; i < img.axs.size(); ++i) {
    const auto& p = img.axs[i].payload;
    if (!img.axs[i].is_header && p.size() == 6 && p[4] == 's' && p[5] == 't' && ++sets == 42) break;
  }
  ASSERT_LT(i + 1, img.axs.size());
  kv::PayloadIn r(img.axs[i + 1].payload);
  r.take(4);
  EXPECT_EQ(r.int4(), 42);
  r.take(12 + 4 + 3 + 4 + 4 + 4 + 4 + 4);
  EXPECT_EQ(r.int4(), -112);
  EXPECT_EQ(r.int4(), -112);
  r.take(6);
  EXPECT_EQ(*r.take(1), 'u');
  EXPECT_EQ(r.int4(), 26);
  EXPECT_EQ(r.int4(), 27);
}

// The files the build wrote beside the program, read as the program reads
// them.
TEST(ModelCode, TheBuiltFilesFillTheModelTables) {
  kvtest::FrameRun f;
  kv::FlOpenSpec s;
  s.status = kv::FlStatus::Old;
  s.form = kv::FlForm::Unformatted;
  s.readonly = true;
  ASSERT_EQ(kv::fl_open(f.run, 71, MK_BIN_DIR "/parvose8.axs", s), 0);
  ASSERT_EQ(kv::fl_open(f.run, 72, MK_BIN_DIR "/parvose8.axt", s), 0);
  kv::AxsCounts c;
  bool complement = true;
  kv::FixedStr<40> axtdat;
  int nucs = 0;
  kv::Status st;
  kv::read_model_tables(f.run, 71, 72, kv::ExtraCounts{}, true, c, complement, axtdat, nucs, st);
  ASSERT_FALSE(st.error()) << st.trim() << f.take();
  const auto& m1 = f.run.mod<kv::RVINC1>();
  const auto& m5 = f.run.mod<kv::RVINC5>();
  EXPECT_EQ(m1.NUMCS, 117);
  EXPECT_EQ(m5.NUMIG, 504);
  EXPECT_EQ(m1.NUMRD, 23);
  for (int k = 1; k <= 23; ++k) EXPECT_EQ(m1.RDCSN(k), 14 + k);
  EXPECT_EQ(m1.CSNAM(38), "VIAM");
  EXPECT_EQ(m1.CSNAM(15), "FIRMIMP_MKT");
  EXPECT_EQ(m5.STNM(59), "SAM_ACC");
  EXPECT_EQ(m5.IGTP(214), "fm");
  EXPECT_EQ(m1.CSOW(96), 0);
  kv::fl_close(f.run, 71);
  kv::fl_close(f.run, 72);
}

}  // namespace

namespace {

std::string tessarex_description() {
  return support::read_file(MK_SOURCE_DIR "/tools/models/tessarex.txt");
}

// TESSAREX's front: statement 130 declares VPA, so that its formula is
// statement 131; the arrays without sets are allocated before the first
// statement; a range check stands where a routine's range step meets it.
TEST(ModelCode, TessarexDescriptionAndItsRangeCheck) {
  kv::axw::ModelDesc d;
  kv::axw::DescError e;
  ASSERT_TRUE(bind_code(tessarex_description(), d, e)) << e.text();
  kv::axw::AuxImage img;
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  EXPECT_EQ(img.NUMCS, 608);
  EXPECT_EQ(img.NUMST, 46);  // sets 43 to 46 and their subsets come with M00016
  EXPECT_EQ(img.NUMSS, 38);
  EXPECT_EQ(img.NUMRD, 23);
  const auto& kinds = img.find("IGTP")->strs;
  EXPECT_EQ(kinds[4], "fl");
  EXPECT_EQ(kinds[5], "st");
  EXPECT_EQ(kinds[128], "rd");
  EXPECT_EQ(kinds[129], "cd");
  EXPECT_EQ(d.coefs[25].name, "VPA");

  const std::string checked = tessarex_description() + "check MARGSERVICE >= 0\n";
  kv::axw::ModelDesc d2;
  EXPECT_FALSE(bind_code(checked, d2, e));
  EXPECT_NE(e.message.find("no statement routine carries out the range check of \"MARGSERVICE\""),
            std::string::npos)
      << e.text();
  // With a range step at the end of the last routine it binds.
  kv::ModelExports code = *kv::axw::model_code("tessarex");
  code.routines.back().calls.push_back({kv::ExportedStep::Range, 15, 0});
  kv::axw::ModelDesc d3;
  ASSERT_TRUE(kv::axw::parse(checked, d3, e)) << e.text();
  EXPECT_TRUE(kv::axw::bind_model_code(d3, code, e)) << e.text();
  code.routines.back().calls.back().number = 14;
  kv::axw::ModelDesc d4;
  ASSERT_TRUE(kv::axw::parse(checked, d4, e)) << e.text();
  EXPECT_FALSE(kv::axw::bind_model_code(d4, code, e));
  EXPECT_NE(e.message.find("carries out the range check of \"EXPORT_MKT\""), std::string::npos)
      << e.text();
}

// The code's slice families against the description's family lines: the
// same table, work array and slices, or a refusal at the family line.
TEST(ModelCode, TessarexFamiliesAreTheDescriptionsFamilyLines) {
  const std::string t = tessarex_description();
  const std::string line = "family GDPCOMP(GDPCOMP_COL) table GDPCOMP work GDPCOMP_t";
  const size_t p = t.find(line);
  ASSERT_NE(p, std::string::npos);
  const int at = 1 + static_cast<int>(std::count(t.begin(), t.begin() + p, '\n'));
  struct Case {
    const char* from;  // nullptr: the family line
    const char* to;
    const char* words;
  };
  // The code takes each slice's routines from the description: a slice it
  // makes without the work array's FORMULA just before the slice's is
  // refused at the family line too.
  const Case cases[] = {
      {nullptr, "family GDPCOMP(GDPCOMP_COL) table GDPCOMP_t work GDPCOMP_t",
       "family GDPCOMP: the model code's table is \"GDPCOMP\", not \"GDPCOMP_t\""},
      {nullptr, "family GDPCOMP(GDPCOMP_COL) table GDPCOMP work GDPCOMP",
       "family GDPCOMP: the model code's work array is \"GDPCOMP_t\", not \"GDPCOMP\""},
      {"formula family GDPCOMP 1-4", "formula family GDPCOMP 1-3\nformula GDPCOMP04",
       "makes slice 4 (\"GDPCOMP04\"), whose FORMULA has no FORMULA of \"GDPCOMP_t\" just"},
  };
  for (const Case& c : cases) {
    std::string changed = t;
    if (c.from == nullptr) {
      changed.replace(p, line.size(), c.to);
    } else {
      const size_t q = changed.find(c.from);
      ASSERT_NE(q, std::string::npos) << c.from;
      changed.replace(q, std::string(c.from).size(), c.to);
    }
    kv::axw::ModelDesc d;
    kv::axw::DescError e;
    EXPECT_FALSE(bind_code(changed, d, e)) << c.to;
    EXPECT_EQ(e.line, at) << e.text();
    EXPECT_NE(e.message.find(c.words), std::string::npos) << e.text();
  }
}

// A formula of the code beyond the FORMULA lines of its coefficient (the
// code numbers it 0: a line of it was taken out) is refused at the
// coefficient's declaration, in both models.
TEST(ModelCode, AFormulaBeyondItsCoefficientsLinesIsRefusedAtTheCoefficient) {
  for (const std::string& text : {description(), tessarex_description()}) {
    kv::axw::ModelDesc d;
    kv::axw::DescError e;
    ASSERT_TRUE(kv::axw::parse(text, d, e)) << e.text();
    kv::ModelExports code = *kv::axw::model_code(d.model);
    ASSERT_FALSE(code.formulas.empty());
    const int c = code.formulas.back().writes;
    code.formulas.push_back({0, "", c, {}});
    EXPECT_FALSE(kv::axw::bind_model_code(d, code, e));
    EXPECT_EQ(e.line, d.coefs[static_cast<size_t>(c - 1)].line) << e.text();
    EXPECT_NE(e.message.find("the model code has more formulas of \"" +
                             d.coefs[static_cast<size_t>(c - 1)].name + "\""),
              std::string::npos)
        << e.text();
  }
}

}  // namespace
