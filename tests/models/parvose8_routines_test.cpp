// PARVOSE8's statement routines as tables of steps: what each routine
// carries out, where the allocations and subsets stand, the statement
// numbers of the formulas, and the echo of the formula statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/parvose8/coefficient_table.hpp"
#include "models/parvose8/formula_table.hpp"
#include "models/parvose8/statement_routines.hpp"
#include "modules/simulation_allocators.hpp"
#include "tests/models/parvose8_fixture.hpp"

namespace pv8test {
namespace {

// Statement routine m.
kv::StatementRoutine routine(int m) {
  const std::vector<kv::StatementRoutine> all = pv::statement_routines();
  return m >= 1 && m <= static_cast<int>(all.size()) ? all[static_cast<size_t>(m - 1)] : nullptr;
}

using pv::StepKind;

std::map<StepKind, int> counts(int m) {
  std::map<StepKind, int> c;
  for (const pv::Step& s : pv::routine_steps(m)) ++c[s.kind];
  return c;
}

// The statement routine m's statements of the given kinds in the description.
int described(int m, std::string_view kinds) {
  const desc::Routine& r = desc::kRoutines[static_cast<size_t>(m - 1)];
  int n = 0;
  for (int s = r.first; s <= r.last; ++s)
    n += kinds.find(desc::kStatements[static_cast<size_t>(s - 1)].kind) != std::string_view::npos;
  return n;
}

// The routine whose statements hold statement s.
int routine_of(int s) {
  for (size_t m = 0; m < desc::kRoutines.size(); ++m)
    if (s >= desc::kRoutines[m].first && s <= desc::kRoutines[m].last)
      return static_cast<int>(m) + 1;
  return 0;
}

// The statement of the k-th FORMULA of coefficient c, the routine that
// holds it, and the FORMULAs of routine m that write c.
int statement_of(int c, int k = 1) {
  return desc::kFormulas[static_cast<size_t>(desc::formula_routine(c, k) - 1)].statement;
}
int routine_of_formula(int c, int k = 1) { return routine_of(statement_of(c, k)); }
int formulas_of(int m, int c) {
  const desc::Routine& r = desc::kRoutines[static_cast<size_t>(m - 1)];
  int n = 0;
  for (int s = r.first; s <= r.last; ++s) {
    const desc::Statement& st = desc::kStatements[static_cast<size_t>(s - 1)];
    n += st.kind == 'F' && desc::kFormulas[static_cast<size_t>(st.of - 1)].writes == c;
  }
  return n;
}

TEST(Pv8Routines, EachRoutineCarriesOutItsBlockOfStatements) {
  // Each coefficient is allocated in the routine of the SET statement of
  // its highest set, one without sets in the first.
  std::map<int, int> allocs;
  for (const desc::Coefficient& c : desc::kCoefficients) {
    int top = 0;
    for (int k = 0; k < c.nargs; ++k) top = std::max(top, c.sets[static_cast<size_t>(k)]);
    ++allocs[top == 0 ? 1 : routine_of(desc::kSets[static_cast<size_t>(top - 1)].statement)];
  }
  // Besides the range checks, each mapping a formula reads is checked once,
  // before the first formula that reads it.
  const auto is_mapping = [](int c) {
    for (const desc::Mapping& x : desc::kMappings)
      if (x.coefficient == c) return true;
    return false;
  };
  std::map<int, int> mapping_checks;
  for (int m = 1; m <= static_cast<int>(desc::kRoutines.size()); ++m) {
    std::map<StepKind, int> c = counts(m);
    int mapping_checks_here = 0;
    for (const pv::Step& s : pv::routine_steps(m))
      if (s.kind == StepKind::Check && is_mapping(s.a)) {
        ++mapping_checks_here;
        EXPECT_EQ(++mapping_checks[s.a], 1) << s.a;
      }
    EXPECT_EQ(c[StepKind::Set], described(m, "S")) << m;
    EXPECT_EQ(c[StepKind::Subset], described(m, "s")) << m;
    EXPECT_EQ(c[StepKind::Alloc], allocs[m]) << m;
    EXPECT_EQ(c[StepKind::Mapping], described(m, "m")) << m;
    EXPECT_EQ(c[StepKind::Io], described(m, "rwd")) << m;
    EXPECT_EQ(c[StepKind::Check], described(m, "k") + mapping_checks_here) << m;
    EXPECT_EQ(c[StepKind::Formula], described(m, "F")) << m;
  }
  EXPECT_FALSE(mapping_checks.empty());
}

// What follows SET statement of set n, up to the next one: "a" and its
// name for each allocation, "s" and its name for each subset.
std::string after_set(int n) {
  int seen = 0;
  std::string out;
  for (int m = 1; m <= 3; ++m)
    for (const pv::Step& s : pv::routine_steps(m)) {
      if (s.kind == StepKind::Set) {
        ++seen;
        continue;
      }
      if (seen != n) continue;
      if (s.kind == StepKind::Alloc) out += " a" + std::string(pv::coefficient(s.a).name);
      if (s.kind == StepKind::Subset) {
        const desc::Subset& x = desc::kSubsets[static_cast<size_t>(s.a - 1)];
        EXPECT_EQ(s.b, x.small) << s.a;
        out += " s" + std::string(desc::kSets[static_cast<size_t>(x.small - 1)].name) + "_in_" +
               std::string(desc::kSets[static_cast<size_t>(x.big - 1)].name);
      }
    }
  return out;
}

TEST(Pv8Routines, ArraysAreAllocatedRightAfterTheSetOfTheirHighestSet) {
  EXPECT_EQ(after_set(set::REG), "");
  EXPECT_EQ(after_set(set::SLICE_REG), " sSLICE_REG_in_REG");
  EXPECT_EQ(after_set(set::TRAD_COMM),
            " aHOUIMP_MKT aGOVIMP_MKT aHOUIMP_AGT aGOVIMP_AGT aHOUDOM_MKT aGOVDOM_MKT aEXPORT_FOB "
            "aEXPORT_MKT aHOUDOM_AGT aGOVDOM_AGT aIMPORT_MKT aIMPORT_CIF aVOM_QL aVOM_QL1");
  EXPECT_EQ(after_set(set::OUTP_COMM),
            " aFIRMIMP_MKT aFIRMIMP_AGT aFIRMDOM_MKT aFIRMDOM_AGT aENDUSE_MKT aENDUSE_AGT "
            "sTRAD_COMM_in_OUTP_COMM sINVG_COMM_in_OUTP_COMM");
  EXPECT_EQ(after_set(set::TRXM), " aMARGTRXM aVST aVTWR_X aVTWR_EX aCAPTR");
  EXPECT_EQ(after_set(set::ACCOUNTS42), " sMCOM_in_ACCOUNTS42 sDCOM_in_ACCOUNTS42");
  EXPECT_EQ(after_set(set::SAMACC45), " sACCOUNTS44_in_SAMACC45 sTMM_in_SAMACC45");
  EXPECT_EQ(after_set(set::SAMACC55), " sSAMACC54_in_SAMACC55 sRESACC_in_SAMACC55");
  EXPECT_EQ(after_set(set::SAM_ACC), " aSAM sSAMACC58_in_SAM_ACC sINVG_COMM_in_SAM_ACC");
  EXPECT_EQ(after_set(set::ASAMACC60), " sACCOUNTS44_in_ASAMACC60 sTMM_ALL_in_ASAMACC60");
  EXPECT_EQ(after_set(set::ASAMACC65), " sASAMACC64_in_ASAMACC65 sAMARG_in_ASAMACC65");
  std::string last = " aASAM aSAM_t";
  for (int n = 1; n <= 20; ++n)
    last += " aSAM" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  EXPECT_EQ(after_set(set::ASAM_ACC), last + " sASAMACC73_in_ASAM_ACC sINVG_COMM_in_ASAM_ACC");
  // M00003 opens with the capital goods' subset of SAM_ACC; M00002 ends with
  // the subset of the accounts before them.
  EXPECT_EQ(pv::routine_steps(3).front().a, subset::INVG_COMM_in_SAM_ACC);
  EXPECT_EQ(pv::routine_steps(2).back().a, subset::SAMACC58_in_SAM_ACC);
}

TEST(Pv8Routines, FormulasHaveTheirStatementNumbers) {
  ASSERT_EQ(pv::formula_table().size(), desc::kFormulas.size());
  for (int r = 1; r <= desc::kNumFormulas; ++r) {
    EXPECT_EQ(pv::formula(r).statement, desc::kFormulas[static_cast<size_t>(r - 1)].statement) << r;
    EXPECT_EQ(pv::formula(r).target, desc::kFormulas[static_cast<size_t>(r - 1)].writes) << r;
  }
  const std::pair<int, const char*> names[] = {
      {7, "S00007"}, {0, "S00000"}, {99999, "S99999"}, {123456, "S123456"}, {-5, "S-0005"}};
  for (const auto& [r, name] : names) EXPECT_EQ(pv::routine_name(r), name) << r;
  EXPECT_EQ(pv::coefficient(pv::formula(desc::formula_routine(coef::SAM01, 1)).target).name,
            "SAM01");
  EXPECT_EQ(pv::coefficient(pv::formula(desc::kNumFormulas).target).name, "SAM20");
}

// The chains of subsets through which the block formulas reach the
// accounts, as the position tables give them.
TEST(Pv8Routines, AccountChainsFollowTheNests) {
  using V = std::vector<int>;
  EXPECT_EQ(pv::account_chain(coef::ASAM, set::TSSD),
            (V{subset::TSSD_in_ASAMACC63, subset::ASAMACC63_in_ASAMACC64,
               subset::ASAMACC64_in_ASAMACC65, subset::ASAMACC65_in_ASAMACC66,
               subset::ASAMACC66_in_ASAMACC67, subset::ASAMACC67_in_ASAMACC68,
               subset::ASAMACC68_in_ASAMACC69, subset::ASAMACC69_in_ASAMACC70,
               subset::ASAMACC70_in_ASAMACC71, subset::ASAMACC71_in_ASAMACC72,
               subset::ASAMACC72_in_ASAMACC73, subset::ASAMACC73_in_ASAM_ACC}));
  EXPECT_EQ(pv::account_chain(coef::ASAM, set::INVG_COMM), (V{subset::INVG_COMM_in_ASAM_ACC}));
  EXPECT_EQ(pv::account_chain(coef::ASAM, set::REGHOU),
            (V{subset::REGHOU_in_ASAMACC68, subset::ASAMACC68_in_ASAMACC69,
               subset::ASAMACC69_in_ASAMACC70, subset::ASAMACC70_in_ASAMACC71,
               subset::ASAMACC71_in_ASAMACC72, subset::ASAMACC72_in_ASAMACC73,
               subset::ASAMACC73_in_ASAM_ACC}));
  EXPECT_EQ(
      pv::account_chain(coef::SAM, set::MCOM),
      (V{subset::MCOM_in_ACCOUNTS42, subset::ACCOUNTS42_in_ACCOUNTS43,
         subset::ACCOUNTS43_in_ACCOUNTS44, subset::ACCOUNTS44_in_SAMACC45,
         subset::SAMACC45_in_SAMACC46, subset::SAMACC46_in_SAMACC47, subset::SAMACC47_in_SAMACC48,
         subset::SAMACC48_in_SAMACC49, subset::SAMACC49_in_SAMACC50, subset::SAMACC50_in_SAMACC51,
         subset::SAMACC51_in_SAMACC52, subset::SAMACC52_in_SAMACC53, subset::SAMACC53_in_SAMACC54,
         subset::SAMACC54_in_SAMACC55, subset::SAMACC55_in_SAMACC56, subset::SAMACC56_in_SAMACC57,
         subset::SAMACC57_in_SAMACC58, subset::SAMACC58_in_SAM_ACC}));
  EXPECT_EQ(
      pv::account_chain(coef::SAM, set::REGHOU),
      (V{subset::REGHOU_in_SAMACC53, subset::SAMACC53_in_SAMACC54, subset::SAMACC54_in_SAMACC55,
         subset::SAMACC55_in_SAMACC56, subset::SAMACC56_in_SAMACC57, subset::SAMACC57_in_SAMACC58,
         subset::SAMACC58_in_SAM_ACC}));
  EXPECT_EQ(pv::account_chain(coef::SAM, set::TMM_ALL), V{});  // an account of ASAM only
}

// With the echo on, a formula statement marked "y" is announced by the
// name of its coefficient; any other mark computes silently, "n" not at all.
TEST_F(Pv8, FormulaStatementsAreEchoedWhenCarriedOut) {
  build({{set::SLICE_REG, 2}});
  run().mod<kv::RVINC1>().ECHO1 = true;
  kv::Status st;
  // The routine of SAM's first FORMULA, which also holds ASAM's last.
  const int m = routine_of_formula(coef::SAM);
  routine(m)(run(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  std::string out = take();
  int asam = 0, sam = 0;
  for (size_t p = out.find(" Formula for '"); p != std::string::npos;
       p = out.find(" Formula for '", p + 1)) {
    const std::string name = out.substr(p + 14, out.find('\'', p + 14) - p - 14);
    asam += name == "ASAM";
    sam += name == "SAM";
  }
  EXPECT_EQ(asam, formulas_of(m, coef::ASAM));
  EXPECT_EQ(sam, formulas_of(m, coef::SAM));
  EXPECT_GT(asam, 1);

  // SAM01's statement marked blank: computed, not announced; the statement
  // after it (the SAM_t of pair 2) marked "n": not computed.
  auto& t = sets();
  const int sam01 = desc::kFormulas[desc::formula_routine(coef::SAM01, 1) - 1].statement;
  const desc::Statement& next = desc::kStatements[static_cast<size_t>(sam01)];
  ASSERT_EQ(next.kind, 'F');
  ASSERT_EQ(desc::kFormulas[static_cast<size_t>(next.of - 1)].writes, coef::SAM_T);
  t.DOIG(sam01) = ' ';
  t.DOIG(sam01 + 1) = 'n';
  R(kv::parvose8::coef::SAM01).fill(5.0f);
  R(kv::parvose8::coef::SAM_T).fill(-1.0f);
  routine(routine_of(sam01))(run(), st);
  ASSERT_FALSE(st.error()) << st.trim();
  out = take();
  EXPECT_EQ(out.find("Formula for 'SAM01'"), std::string::npos);
  EXPECT_NE(out.find("Formula for 'SAM02'"), std::string::npos);
  EXPECT_EQ(R(kv::parvose8::coef::SAM01).flat(0), R(kv::parvose8::coef::ASAM).flat(0));
  EXPECT_EQ(R(kv::parvose8::coef::SAM01 + 1).vec(), R(kv::parvose8::coef::SAM01).vec());
}

}  // namespace
}  // namespace pv8test

namespace pv8test {
namespace {

// A mapping that misses an element of its codomain, on the first pass:
// the check reports it and the routine of VTWR's formula stops before the
// formula that uses it.
TEST_F(Pv8, AMappingThatIsNotOntoStopsItsRoutine) {
  build({{set::REG, 2}, {set::TRMM, 2}});
  kv::Status st;
  kv::ALLSMV(run(), 'p', 10, st);
  kv::ALL_SMVLST(run(), 120, st);
  ASSERT_FALSE(st.error());
  run().mod<kv::QGPROGM>().FIRSTPASS = 1;
  for (int c = 1; c <= desc::kNumCoefficients; ++c)
    if (desc::kCoefficients[static_cast<size_t>(c - 1)].type == 'i') I(c).fill(1);
  I(kv::parvose8::coef::MARGTRMM).vec() = {1, 1};
  I(kv::parvose8::coef::REGTRMM).vec() = {1, 1};  // region 2 supplies no margin
  R(kv::parvose8::coef::VTWR).fill(5.0f);
  const int m = routine_of_formula(kv::parvose8::coef::VTWR);
  routine(m)(run(), st);
  EXPECT_EQ(st.trim(), "E-Mapping REGTRMM      is not onto");
  const std::string out = take();
  EXPECT_NE(out.find("Set mapping \"REGTRMM\" is not onto since nothing from"), std::string::npos)
      << out;
  EXPECT_NE(out.find("maps onto element number 2 of set \"REG\"."), std::string::npos) << out;
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: " +
                     std::string(desc::kRoutines[static_cast<size_t>(m - 1)].name) + ")"),
            std::string::npos)
      << out;
  for (float v : R(kv::parvose8::coef::VTWR).vec()) EXPECT_EQ(v, 5.0f);
}

}  // namespace
}  // namespace pv8test
