// The test model's formulas, one row each: its routine, statement, target
// and the loops that compute it inside the formula frame.
//   TOT(r)    = SUM(c, COM, VAL(c,r))
//   SHR(c,r)  = VAL(c,r) / TOT(r)                 (no zero-divide default)
//   PROJ(c,r) = VAL(c,r) + NYEAR * FLOW(c,"imp",r)
//   VCR(x)    = VAL(COMOF(x), region of x)        (x over CR = COM x REG)
#include "frame/trace.hpp"
#include "includes/formula_frame.hpp"
#include "models/testmodel2/model.hpp"
#include "modules/set_tables.hpp"

namespace kv::testmodel2 {

namespace {

using Body = void (*)(Run& run, FormulaOutcome& out);

int size(Run& run, int s) { return run.mod<RVINC5>().SSZ(s); }

void tot(Run& run, FormulaOutcome&) {
  RArray& val = real_coefficient(run, coef::VAL);
  RArray& tot = real_coefficient(run, coef::TOT);
  const int nr = size(run, set::REG), nc = size(run, set::COM);
  for (int r = 1; r <= nr; ++r) {
    float sum = 0.0f;
    for (int c = 1; c <= nc; ++c) sum += val(c, r);
    tot(r) = sum;
  }
}

void shr(Run& run, FormulaOutcome& out) {
  RArray& val = real_coefficient(run, coef::VAL);
  RArray& tot = real_coefficient(run, coef::TOT);
  RArray& shr = real_coefficient(run, coef::SHR);
  const ZeroDivide none;
  const int nc = size(run, set::COM), nr = size(run, set::REG);
  for (int c = 1; c <= nc; ++c) {
    for (int r = 1; r <= nr; ++r) {
      shr(c, r) = static_cast<float>(divide(val(c, r), tot(r), none, out));
    }
  }
}

void proj(Run& run, FormulaOutcome&) {
  RArray& val = real_coefficient(run, coef::VAL);
  RArray& flow = real_coefficient(run, coef::FLOW);
  RArray& proj = real_coefficient(run, coef::PROJ);
  const long double years = integer_coefficient(run, coef::NYEAR).flat(0);
  const int nc = size(run, set::COM), nr = size(run, set::REG);
  constexpr int imp = 2;  // element "imp" of NAT
  for (int c = 1; c <= nc; ++c) {
    for (int r = 1; r <= nr; ++r) {
      const long double v = static_cast<long double>(val(c, r)) + years * flow(c, imp, r);
      proj(c, r) = static_cast<float>(v);
    }
  }
}

void vcr(Run& run, FormulaOutcome&) {
  RArray& val = real_coefficient(run, coef::VAL);
  IArray& comof = integer_coefficient(run, coef::COMOF);
  RArray& vcr = real_coefficient(run, coef::VCR);
  const int nx = size(run, set::CR), nc = size(run, set::COM);
  for (int x = 1; x <= nx; ++x) vcr(x) = val(comof(x), (x - 1) / nc + 1);
}

struct Row {
  FormulaDef def;
  Body body;
};
// Statement numbers count every statement of the description, its four
// FILE statements and seven coefficient declarations included.
constexpr Row kFormulas[kNumFormulas] = {
    {{24, "S00001", coef::TOT}, tot},
    {{25, "S00002", coef::SHR}, shr},
    {{26, "S00003", coef::PROJ}, proj},
    {{27, "S00004", coef::VCR}, vcr},
};

}  // namespace

const FormulaDef& formula(int k) { return kFormulas[k - 1].def; }

void run_formula(Run& run, int k, char doig, Status& st) {
  const Row& f = kFormulas[k - 1];
  FormulaOutcome out;
  formula_frame(
      run, {f.def.routine, coefficient(f.def.target).name, doig}, nullptr, out,
      [&] { f.body(run, out); }, st);
}

}  // namespace kv::testmodel2
