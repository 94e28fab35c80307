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
#include "generated/parvose8_description.hpp"
#include "generated/tessarex_description.hpp"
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

namespace p8 = kv::parvose8;
namespace tx = kv::tessarex;

// What the tests expect of a description, taken from the header of its
// numbers, so that a change of the description moves them too.
template <class Statements>
int count_of(const Statements& stmts, char kind) {
  return static_cast<int>(
      std::count_if(stmts.begin(), stmts.end(), [&](const auto& s) { return s.kind == kind; }));
}
// The number of the statement of `kind` that is of `of` (0: none).
template <class Statements>
int statement_of(const Statements& stmts, char kind, int of) {
  for (size_t i = 0; i < stmts.size(); ++i)
    if (stmts[i].kind == kind && stmts[i].of == of) return static_cast<int>(i) + 1;
  return 0;
}
// The kind of each statement as the Auxiliary Statement file's IGTP codes
// it, against the header's letter for it.
template <class Statements>
void expect_kinds(const Statements& stmts, const std::vector<std::string>& igtp) {
  static const std::pair<char, const char*> codes[] = {
      {'f', "fl"}, {'c', "cd"}, {'z', "zd"}, {'S', "st"}, {'s', "ss"}, {'m', "pm"}, {'r', "rd"},
      {'F', "fm"}, {'a', "fm"}, {'w', "wr"}, {'d', "ds"}, {'k', "cv"}, {'t', "tr"}};
  ASSERT_EQ(igtp.size(), stmts.size());
  for (size_t i = 0; i < stmts.size(); ++i) {
    const auto* c = std::find_if(std::begin(codes), std::end(codes),
                                 [&](const auto& k) { return k.first == stmts[i].kind; });
    ASSERT_NE(c, std::end(codes)) << stmts[i].kind;
    EXPECT_EQ(igtp[i], c->second) << "statement " << i + 1;
  }
}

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
  const auto& stmts = p8::desc::kStatements;
  EXPECT_EQ(img.NUMIG, p8::desc::kNumStatements);
  EXPECT_EQ(img.NUMCS, p8::desc::kNumCoefficients);
  EXPECT_EQ(img.NUMST, p8::desc::kNumSets);
  EXPECT_EQ(img.NUMSS, p8::desc::kNumSubsets);
  EXPECT_EQ(img.NUMRD, count_of(stmts, 'r'));
  EXPECT_EQ(img.NUMWR, count_of(stmts, 'w'));
  expect_kinds(stmts, img.find("IGTP")->strs);
  // VIAM = C00015(COMMCOM(c), P_3(ACTCOM(a)), r): the action lists what it
  // writes, then what it reads.
  const int viam = statement_of(stmts, 'F', p8::desc::formula_routine(p8::coef::VIAM, 1));
  ASSERT_GT(viam, statement_of(stmts, 'c', p8::coef::VIAM));
  const auto& n = img.find("NCSR")->ints;
  const auto& c = img.find("CSRI")->ints;
  size_t at = 0;
  for (int i = 1; i < viam; ++i) at += static_cast<size_t>(n[static_cast<size_t>(i - 1)]);
  ASSERT_EQ(n[static_cast<size_t>(viam - 1)], 4);
  EXPECT_EQ(std::vector<int32_t>(c.begin() + static_cast<std::ptrdiff_t>(at),
                                 c.begin() + static_cast<std::ptrdiff_t>(at) + 4),
            (std::vector<int32_t>{p8::coef::VIAM, p8::coef::FIRMIMP_MKT, p8::coef::COMMCOM,
                                  p8::coef::ACTCOM}));
}

TEST(ModelCode, DisagreementsWithTheCodeAreRefusedAtTheirLine) {
  struct Case {
    std::string text;  // the description
    int line;          // 0: the whole description
    std::string words;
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
       line_of("write family SAM") + 1,
       "no statement routine carries out a WRITE (statement " +
           std::to_string(p8::desc::kNumStatements + 1) + ")"},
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
  const auto& stmts = p8::desc::kStatements;
  const auto zd =
      std::find_if(stmts.begin(), stmts.end(), [](const auto& s) { return s.kind == 'z'; });
  ASSERT_NE(zd, stmts.end());
  EXPECT_EQ(img.find("IGTP")->strs[static_cast<size_t>(zd - stmts.begin())], "zd");
  // The SET record of ACCOUNTS42: a union of MCOM and DCOM that must be
  // disjoint.
  size_t i = 0;
  int sets = 0;
  for (; i < img.axs.size(); ++i) {
    const auto& p = img.axs[i].payload;
    if (!img.axs[i].is_header && p.size() == 6 && p[4] == 's' && p[5] == 't' &&
        ++sets == p8::set::ACCOUNTS42)
      break;
  }
  ASSERT_LT(i + 1, img.axs.size());
  kv::PayloadIn r(img.axs[i + 1].payload);
  r.take(4);
  EXPECT_EQ(r.int4(), p8::set::ACCOUNTS42);
  r.take(12 + 4 + 3 + 4 + 4 + 4 + 4 + 4);
  EXPECT_EQ(r.int4(), -112);
  EXPECT_EQ(r.int4(), -112);
  r.take(6);
  EXPECT_EQ(*r.take(1), 'u');
  EXPECT_EQ(r.int4(), p8::set::MCOM);
  EXPECT_EQ(r.int4(), p8::set::DCOM);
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
  const auto& stmts = p8::desc::kStatements;
  EXPECT_EQ(m1.NUMCS, p8::desc::kNumCoefficients);
  EXPECT_EQ(m5.NUMIG, p8::desc::kNumStatements);
  ASSERT_EQ(m1.NUMRD, count_of(stmts, 'r'));
  for (int k = 1, s = 0; k <= m1.NUMRD; ++k) {
    while (stmts[static_cast<size_t>(s)].kind != 'r') ++s;
    EXPECT_EQ(m1.RDCSN(k), stmts[static_cast<size_t>(s++)].of) << "READ " << k;
  }
  EXPECT_EQ(m1.CSNAM(p8::coef::VIAM), "VIAM");
  EXPECT_EQ(m1.CSNAM(p8::coef::FIRMIMP_MKT), "FIRMIMP_MKT");
  EXPECT_EQ(m5.STNM(p8::set::SAM_ACC), "SAM_ACC");
  EXPECT_EQ(m5.IGTP(statement_of(stmts, 'F', p8::desc::formula_routine(p8::coef::VIAM, 1))), "fm");
  EXPECT_EQ(m1.CSOW(p8::coef::SAM), 0);
  kv::fl_close(f.run, 71);
  kv::fl_close(f.run, 72);
}

}  // namespace

namespace {

std::string tessarex_description() {
  return support::read_file(MK_SOURCE_DIR "/tools/models/tessarex.txt");
}

// TESSAREX's statements are numbered and coded as its header numbers them;
// a range check stands where a routine's range step meets it.
TEST(ModelCode, TessarexDescriptionAndItsRangeCheck) {
  kv::axw::ModelDesc d;
  kv::axw::DescError e;
  ASSERT_TRUE(bind_code(tessarex_description(), d, e)) << e.text();
  kv::axw::AuxImage img;
  ASSERT_TRUE(kv::axw::derive(d, img, e)) << e.text();
  const auto& stmts = tx::desc::kStatements;
  EXPECT_EQ(img.NUMCS, tx::desc::kNumCoefficients);
  EXPECT_EQ(img.NUMST, tx::desc::kNumSets);
  EXPECT_EQ(img.NUMSS, tx::desc::kNumSubsets);
  EXPECT_EQ(img.NUMRD, count_of(stmts, 'r'));
  expect_kinds(stmts, img.find("IGTP")->strs);
  EXPECT_EQ(d.coefs[static_cast<size_t>(tx::coef::VPA - 1)].name, "VPA");

  const std::string checked = tessarex_description() + "check MARGSERVICE >= 0\n";
  kv::axw::ModelDesc d2;
  EXPECT_FALSE(bind_code(checked, d2, e));
  EXPECT_NE(e.message.find("no statement routine carries out the range check of \"MARGSERVICE\""),
            std::string::npos)
      << e.text();
  // With a range step at the end of the last routine it binds.
  kv::ModelExports code = *kv::axw::model_code("tessarex");
  code.routines.back().calls.push_back({kv::ExportedStep::Range, tx::coef::MARGSERVICE, 0});
  kv::axw::ModelDesc d3;
  ASSERT_TRUE(kv::axw::parse(checked, d3, e)) << e.text();
  EXPECT_TRUE(kv::axw::bind_model_code(d3, code, e)) << e.text();
  code.routines.back().calls.back().number = tx::coef::MARGSERVICE - 1;
  kv::axw::ModelDesc d4;
  ASSERT_TRUE(kv::axw::parse(checked, d4, e)) << e.text();
  EXPECT_FALSE(kv::axw::bind_model_code(d4, code, e));
  const std::string other(tx::desc::kCoefficients[tx::coef::MARGSERVICE - 2].name);
  EXPECT_NE(e.message.find("carries out the range check of \"" + other + "\""), std::string::npos)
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
    code.formulas.push_back({0, "", c, {}, ""});
    EXPECT_FALSE(kv::axw::bind_model_code(d, code, e));
    EXPECT_EQ(e.line, d.coefs[static_cast<size_t>(c - 1)].line) << e.text();
    EXPECT_NE(e.message.find("formulas of \"" + d.coefs[static_cast<size_t>(c - 1)].name +
                             "\", more than the description's"),
              std::string::npos)
        << e.text();
  }
}

// Two rows each writing the coefficient of the other's FORMULA line (the
// code numbers each beyond the lines of what it writes) are refused with
// every fault at once: at each coefficient's declaration, naming the code's
// row, and at each FORMULA line left without a row; in both models.
TEST(ModelCode, RowsWritingAnotherCoefficientAreRefusedAllAtOnce) {
  for (const std::string& text : {description(), tessarex_description()}) {
    kv::axw::ModelDesc d;
    kv::axw::DescError e;
    ASSERT_TRUE(kv::axw::parse(text, d, e)) << e.text();
    kv::ModelExports code = *kv::axw::model_code(d.model);
    std::vector<kv::ExportedFormula*> two;
    for (kv::ExportedFormula& f : code.formulas)
      if (!f.row.empty() && two.size() < 2 && (two.empty() || f.writes != two[0]->writes))
        two.push_back(&f);
    ASSERT_EQ(two.size(), 2u) << d.model;
    const std::vector<kv::ExportedFormula> was = {*two[0], *two[1]};
    for (int k = 0; k < 2; ++k) {
      two[static_cast<size_t>(k)]->writes = was[static_cast<size_t>(1 - k)].writes;
      two[static_cast<size_t>(k)]->statement = 0;
    }
    std::vector<kv::axw::DescError> faults;
    EXPECT_FALSE(kv::axw::bind_model_code(d, code, e, &faults));
    ASSERT_EQ(faults.size(), 4u) << d.model << ": " << e.text();
    const auto has = [&](int line, const std::string& words) {
      for (const kv::axw::DescError& f : faults)
        if (f.line == line && f.message.find(words) != std::string::npos) return true;
      return false;
    };
    for (int k = 0; k < 2; ++k) {
      const kv::ExportedFormula& row = was[static_cast<size_t>(k)];
      const kv::axw::CoefDef& other = d.coefs[static_cast<size_t>(was[1 - k].writes - 1)];
      const kv::axw::Statement& line = d.stmts[static_cast<size_t>(row.statement - 1)];
      EXPECT_TRUE(has(other.line, "formulas of \"" + other.name + "\", more than") &&
                  has(other.line, row.row))
          << d.model << " " << row.row;
      EXPECT_TRUE(has(line.line, "where the model code has no formula"))
          << d.model << " " << row.row;
    }
    EXPECT_EQ(e.line, faults[0].line);
  }
}

// A zero-divide default the description states is one a formula that
// divides takes: TESSAREX's above SUFFICIENCY and above the rates are. One
// that no such formula has in force is refused at its line, every such line
// at once: PARVOSE8's (no formula of it divides), TESSAREX's replaced
// before the FORMULA that divides, and all of TESSAREX's where the code's
// formulas divided nowhere.
TEST(ModelCode, AZeroDivideDefaultNoFormulaTakesIsRefusedAtItsLine) {
  const std::string tx = tessarex_description();
  const auto tx_line = [&tx](const std::string& text) {
    const size_t p = tx.find(text);
    EXPECT_NE(p, std::string::npos) << text;
    return 1 + static_cast<int>(std::count(tx.begin(), tx.begin() + static_cast<long>(p), '\n'));
  };
  const std::string two = "zerodivide default 0\nzerodivide nonzero default 0\n";
  // The nonzero default above SUFFICIENCY made a second zero/zero one.
  std::string replaced = tx;
  replaced.replace(tx.find(two), two.size(), "zerodivide default 0\nzerodivide default 2\n");
  struct Case {
    const char* what;
    std::string text;
    bool divides;  // the code's formulas divide where they do
    std::vector<int> lines;
  };
  const int p8_off = line_of("zerodivide off\nzerodivide nonzero off\n");
  const Case cases[] = {
      {"parvose8 with defaults",
       changed("zerodivide off\nzerodivide nonzero off\n", two),
       true,
       {p8_off, p8_off + 1}},
      {"tessarex", tx, true, {}},
      {"tessarex, a default replaced before its formula", replaced, true, {tx_line(two)}},
      {"tessarex, no formula dividing",
       tx,
       false,
       {tx_line(two), tx_line(two) + 1, tx_line("zerodivide default 1.0")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kv::axw::ModelDesc d;
    kv::axw::DescError e;
    ASSERT_TRUE(kv::axw::parse(c.text, d, e)) << e.text();
    kv::ModelExports code = *kv::axw::model_code(d.model);
    if (!c.divides)
      for (kv::ExportedFormula& f : code.formulas) f.divides = false;
    std::vector<kv::axw::DescError> faults;
    EXPECT_EQ(kv::axw::bind_model_code(d, code, e, &faults), c.lines.empty()) << e.text();
    std::vector<int> at;
    for (const kv::axw::DescError& f : faults) {
      at.push_back(f.line);
      EXPECT_NE(f.message.find("is in force at no FORMULA whose formula in the model code divides"),
                std::string::npos)
          << f.message;
    }
    EXPECT_EQ(at, c.lines);
  }
}

}  // namespace
