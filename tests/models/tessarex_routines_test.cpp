// TESSAREX's first two statement routines as tables of steps: the
// allocation schedule and the SUBSET statements after each SET, as the
// model's statement list gives them, and the exports the auxiliary-file
// writer checks the description against.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "models/tessarex/formula_table.hpp"
#include "models/tessarex/model_program.hpp"
#include "models/tessarex/statement_steps.hpp"

namespace {

namespace tx = kv::tessarex;
using kv::StepKind;

// "a5-7" for the allocations of coefficients 5 to 7, "s3/5" for SUBSET 3
// of the elements of set 5: what routine m carries out between SET
// statements, "S" marking each SET.
std::string outline(int m) {
  std::string out;
  int from = 0, to = 0;
  auto flush = [&] {
    if (from == 0) return;
    out += " a" + std::to_string(from);
    if (to != from) out += "-" + std::to_string(to);
    from = to = 0;
  };
  for (const kv::Step& s : tx::routine_steps(m)) {
    if (s.kind == StepKind::Alloc && from != 0 && s.a == to + 1) {
      to = s.a;
      continue;
    }
    flush();
    switch (s.kind) {
      case StepKind::Alloc:
        from = to = s.a;
        break;
      case StepKind::Set:
        out += " S";
        break;
      case StepKind::Subset:
        out += " s" + std::to_string(s.a) + "/" + std::to_string(s.b);
        break;
      case StepKind::Mapping:
        out += " M";
        break;
      case StepKind::Io:
        out += " R";
        break;
      case StepKind::Formula:
        out += " F" + std::to_string(s.a);
        break;
      default:
        out += " ?";
    }
  }
  flush();
  return out;
}

// The schedule of the model's statement list, SET by SET.
TEST(TxRoutines, DeclarationsAllocationsAndSubsetsInStatementOrder) {
  const std::string m1 =
      " a133-152"
      " S a5 a12-13 a27 a30 a32-34 a36 a39 a41 a158-167 a170-179 a182-191 a194-203 a229-238 "
      "a241-250"      // SET 1
      " S a132 s1/2"  // SET 2
      " S a8-11 a14 a19-26 a31 a37 a45 a156-157 a168-169 a180-181 a192-193 a227-228 a239-240"
      " a253 a256 a260 a345-365 a601-604 a607-608"                          // SET 3
      " S a15 s2/4 S s3/5 S S a3 S"                                         // SETs 4 to 8
      " S a4 a6-7 a16-18 a600 a605-606 s4/3 s5/6"                           // SET 9
      " S a28 a423-510 s6/7 s7/3"                                           // SET 10
      " S a29 a38 a599 s8/10 s9/6 s10/9 s11/8"                              // SET 11
      " S S a110-131 s12/7 s13/12 S s14/3 s15/12"                           // SETs 12 to 14
      " S a35 S a40 S a46-67 s16/15 s17/16"                                 // SETs 15 to 17
      " S a42 a68-88 S a43-44 a89-109 S a155 a204-226 S a251 a261-281 S S"  // SETs 18 to 23
      " S a252 a254-255 a257 a282-323 s18/22 s19/23"                        // SET 24
      " S s20/25 S s21/3 s22/25 S s23/26";                                  // SETs 25 to 27
  EXPECT_EQ(outline(1), m1);
  // M00002: subset 24, SETs 28 to 42, the two mappings and the 23 reads.
  std::string m2 =
      " s24/23 S S a366-368 a511-598 S a258-259 a324-344 S a153 S a154 S S S S a1 S a2"
      " S s25/7 s26/37 S a370 a375 s27/38 s28/36 S s29/39 s30/35 S s31/3 s32/25"
      " S a369 a371-374 a376-422 s33/41 s34/23 M M";
  for (int i = 0; i < 23; ++i) m2 += " R";
  // It ends with the first formula once that routine is in the table.
  if (tx::formula_row(1) != nullptr) m2 += " F1";
  EXPECT_EQ(outline(2), m2);
}

TEST(TxRoutines, EveryArrayIsAllocatedOnceByTheFirstTwoRoutines) {
  std::map<int, int> seen;
  int in_m1 = 0;
  for (int m = 1; m <= tx::kNumRoutines; ++m)
    for (const kv::Step& s : tx::routine_steps(m))
      if (s.kind == StepKind::Alloc) {
        ++seen[s.a];
        if (m == 1) ++in_m1;
        EXPECT_LE(m, 2) << s.a;
      }
  EXPECT_EQ(in_m1, 436);
  EXPECT_EQ(seen.size(), 608u);
  for (const auto& [c, n] : seen) EXPECT_EQ(n, 1) << c;
}

// The writer sees the single values without arguments, the formulas only
// where a statement routine carries them out, and the names the program
// holds for three sets.
TEST(TxRoutines, ExportsForTheAuxiliaryFileWriter) {
  const kv::ModelExports& e = tx::model_exports();
  EXPECT_EQ(e.model, "tessarex");
  ASSERT_EQ(e.coefficients.size(), 608u);
  EXPECT_EQ(e.coefficients[132].name, "VKB01");
  EXPECT_TRUE(e.coefficients[132].sets.empty());
  EXPECT_EQ(e.coefficients[0].type, 'i');
  EXPECT_EQ(e.coefficients[365].sets, (std::vector<int>{10, 9, 1, 29, 29}));
  EXPECT_EQ(e.coefficients[2].name, "ENDINCOME");  // the base data carry their names too
  ASSERT_EQ(e.routines.size(), 35u);
  EXPECT_EQ(e.routines[0].name, "M00001");
  EXPECT_EQ(e.routines[34].name, "M00035");
  for (const kv::ExportedFormula& f : e.formulas) {
    bool called = false;
    for (const kv::ExportedRoutine& r : e.routines)
      for (const kv::ExportedCall& c : r.calls)
        called = called || (c.step == StepKind::Formula && c.number == f.statement);
    EXPECT_TRUE(called) << f.routine;
  }
  EXPECT_EQ(e.held_set_names, (std::vector<std::pair<int, std::string>>{
                                  {3, "TRAD_COMM"}, {36, "MCOM"}, {37, "DCOM"}}));
}

}  // namespace
