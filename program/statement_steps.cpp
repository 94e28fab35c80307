#include "program/statement_steps.hpp"

#include <algorithm>

#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/range_checks.hpp"
#include "includes/set_mappings.hpp"
#include "includes/set_statements.hpp"
#include "includes/statement_input.hpp"
#include "includes/subset_statements.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "modules/argument_sizes.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/store_growth.hpp"
#include "program/statement_cells.hpp"

namespace kv {

namespace {

int statement_unit(Run& run) { return run.get<QGSTCL>().call.STMTUN; }
bool first_pass(Run& run) { return run.get<QGPROGM>().FIRSTPASS != 0; }

void set_step(Run& run, Status& st) {
  QGLFST& f = run.mod<QGLFST>();
  int setno = 0;  // the executor's report of the set just made; not read
  QGST(run, "qg", statement_unit(run), setno, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run),
       run.get<QGPROGM>().OPTS.elementStyleStrict != 0, st);
}

// The SUBSET statement: on the preliminary pass (or post-simulation pass 2
// for a subset of that part) the map gets its place in SSMP first.
void subset_step(Run& run, const Step& s, Trace& tr, Status& st) {
  const QGPROGM& m = run.get<QGPROGM>();
  RVINC5& t = run.mod<RVINC5>();
  const int j = s.a;
  const bool alloc = m.ALLOCATION != 0;
  const bool postsim2 = m.POSTSIMPASS == 2;
  if (j < 1 || j > t.SSMPST.size() || j > t.SSPOSTSIM.size() || s.b < 1 || s.b > t.SSZ.size())
    return tr.internal("E-Unexpected subset number");
  if ((alloc || postsim2) &&
      ((t.SSPOSTSIM(j) == 'n' && alloc) || (t.SSPOSTSIM(j) == 'y' && postsim2)) &&
      t.SSMPST(j) <= 0) {
    QGPASS& p = run.mod<QGPASS>();
    const int c = p.TPSSMP;
    const int size = t.SSZ(s.b);
    t.SSMPST(j) = c + 1;
    p.TPSSMP = c + size;
    QGINCP(run, c + std::max(size, 1), run.get<RVINC6>().DSSMP, "DSSMP", st);
    if (st.error()) return;
  }
  QGLFST& f = run.mod<QGLFST>();
  QGNISS(run, "qg", statement_unit(run), j, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run), st);
}

// The allocation of a coefficient array on the preliminary pass. A set
// whose size the model fixes must have that size by now: an array over it
// would otherwise not match the set its statements loop over.
void alloc_step(Run& run, const StepModel& model, const Step& s, Status& st) {
  if (run.get<QGPROGM>().ALLOCATION == 0) return;
  const CoefficientShape c = model.shape(s.a);
  for (size_t k = 0; k < static_cast<size_t>(c.nargs); ++k) {
    if (c.fixed[k] <= 0 || c.sets[k] <= 0) continue;
    check_fixed_set_size(run, c.sets[k], c.fixed[k], "SSAL1C    ", st);
    if (st.error()) return;
  }
  model.allocate(run, s.a, st);
}

// A READ, WRITE or DISPLAY statement: one statement of the executor, with
// the cells the main program keeps for it and the model's slices.
void io_step(Run& run, const StepModel& model, Status& st) {
  StatementCall& c = run.mod<QGSTCL>().call;
  c.CALLER = "qg";
  c.NSTMT = 1;
  c.UCSHM = false;
  c.SLICEOF = model.slice_of;
  QGSCRS(run, c, st);
  c.SLICEOF = nullptr;
}

// The check of a projection mapping's values on the preliminary and the
// first pass, and their store.
void check_step(Run& run, const StepModel& model, const Step& s, Trace& tr, Status& st) {
  const int n = s.a;
  const int d = model.mapping_domain(n);
  const int c = model.mapping_codomain(n);
  RVINC5& t = run.mod<RVINC5>();
  if (c == 0 || d < 1 || d > t.SSZ.size() || c > t.ELAD.size())
    return tr.internal("E-Unexpected mapping coefficient");
  const IArray& values = model.integer_values(run, n);
  if (!values.allocated()) return tr.internal("E-Unexpected mapping coefficient");
  const bool check = first_pass(run) || pass_state(run).prelim;
  FixedStr<12> name, dname, cname;
  name = Text(model.coefficient_name(n));
  dname = Text(model.held_set_name(d));
  cname = Text(model.held_set_name(c));
  QGCHMR(run, check, name, d, c, t.SSZ(d), values.data(), 1, 'o', dname, cname, t.ELAD(c) - 1, st);
  if (st.error() || !check) return;
  SSRSMV(run, n, d, st);
}

void formula_step(Run& run, const StepModel& model, const Step& s, Trace& tr, Status& st) {
  StepFormula f;
  if (!model.formula(s.a, f)) return tr.internal("E-Unexpected formula routine");
  const RVINC5& t = run.get<RVINC5>();
  if (f.statement < 1 || f.statement > t.DOIG.size())
    return tr.internal("E-Statement number beyond the action list");
  const char doig = t.DOIG(f.statement);
  if (doig == 'y' && run.get<RVINC1>().ECHO1) {
    KVTO1(run, " Formula for '%t'", f.target, 0, st);
    if (st.error()) return;
  }
  model.run_formula(run, s.a, doig, st);
}

void range_step(Run& run, const StepModel& model, const Step& s, Trace& tr, Status& st) {
  const RArray& v = model.real_values(run, s.a);
  if (!v.allocated()) return tr.internal("E-Coefficient array not allocated");
  range_check(run, v, st);
}

}  // namespace

void range_check(Run& run, const RArray& values, Status& st) {
  QGPROGM& m = run.mod<QGPROGM>();
  const QGSOLM& sm = run.get<QGSOLM>();
  RangeSettings rs;
  rs.pass = m.PASS;
  rs.subinterval = m.SUBINTERVAL;
  rs.solution = m.SOLUTION;
  rs.autacc = sm.AUTOACC;
  rs.postsim3 = m.POSTSIMPASS == 3;
  rs.minsub = sm.MINSUB;
  rs.minsfl = sm.MINFAIL;
  rs.rtestu = sm.RTESTU;
  rs.rtesti = sm.RTESTI;
  int acceptable = 1;
  QGPCUV(run, "qg", statement_unit(run), values.size(), values.data(), rs, m.INRANGE, acceptable,
         st);
}

void run_statement_routine(Run& run, const StepModel& model, int m, Text name, Status& st) {
  Trace tr(run, name, st);
  for (const Step& s : model.steps(m)) {
    if (stop_requested(run, st)) return tr.traced();
    switch (s.kind) {
      case StepKind::Set:
        set_step(run, st);
        break;
      case StepKind::Subset:
        subset_step(run, s, tr, st);
        break;
      case StepKind::Alloc:
        alloc_step(run, model, s, st);
        break;
      case StepKind::Mapping:
        QGPMP(run, "qg", statement_unit(run), first_pass(run), st);
        break;
      case StepKind::Io:
        io_step(run, model, st);
        break;
      case StepKind::Check:
        check_step(run, model, s, tr, st);
        break;
      case StepKind::Formula:
        formula_step(run, model, s, tr, st);
        break;
      case StepKind::Range:
        range_step(run, model, s, tr, st);
        break;
    }
    if (st.error()) return;
  }
}

}  // namespace kv
