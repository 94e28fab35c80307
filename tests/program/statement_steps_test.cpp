// The runner of the statement routines' steps: a FORMULA step whose routine
// the model does not have is an internal error of the routine's own, not a
// call into nothing, and the steps after it are not carried out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/statement_steps.hpp"
#include "tests/frame/frame_fixture.hpp"

namespace {

int formulas_run = 0;

const std::vector<kv::Step>& steps(int) {
  static const std::vector<kv::Step> s = {{kv::StepKind::Formula, 7}, {kv::StepKind::Formula, 8}};
  return s;
}

TEST(StatementSteps, FormulaWithoutItsRoutineIsAnInternalError) {
  kvtest::FrameRun f;
  const kv::StepModel model{&steps,
                            [](int) { return kv::CoefficientShape{}; },
                            [](kv::Run&, int, kv::Status&) {},
                            [](int, kv::StepFormula&) { return false; },
                            [](kv::Run&, int, char, kv::Status&) { ++formulas_run; },
                            [](int) { return std::string_view{}; },
                            [](int) { return 0; },
                            [](int) { return 0; },
                            [](kv::Run&, int) -> const kv::IArray& {
                              static const kv::IArray none;
                              return none;
                            },
                            [](kv::Run&, int) -> const kv::RArray& {
                              static const kv::RArray none;
                              return none;
                            },
                            [](int) { return std::string_view{}; },
                            [](int, int&, int&) { return false; }};
  kv::Status st;
  kv::run_statement_routine(f.run, model, 2, "M00002", st);
  EXPECT_EQ(st.trim(), "E-Unexpected formula routine");
  EXPECT_EQ(formulas_run, 0);
  const std::string out = f.take();
  EXPECT_NE(out.find("(ERROR RETURN FROM ROUTINE: M00002)"), std::string::npos) << out;
  EXPECT_NE(out.find("(E-Unexpected formula routine)"), std::string::npos) << out;
}

}  // namespace
