// The test model's statement routines as tables of steps, walked by one
// runner. The steps that read statement records (SET, SUBSET, MAPPING,
// READ, WRITE and DISPLAY) come in the order of the model description.
#include <algorithm>
#include <vector>

#include "core/fixed_text.hpp"
#include "frame/messages.hpp"
#include "frame/program_state.hpp"
#include "frame/trace.hpp"
#include "includes/range_checks.hpp"
#include "includes/set_mappings.hpp"
#include "includes/set_statements.hpp"
#include "includes/statement_executor.hpp"
#include "includes/statement_input.hpp"
#include "includes/subset_statements.hpp"
#include "modelfiles/data_files.hpp"
#include "modelfiles/run_files.hpp"
#include "models/testmodel2/model.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/store_placement.hpp"
#include "program/main_state.hpp"
#include "program/statement_cells.hpp"
#include "program/statement_steps.hpp"

namespace kv::testmodel2 {

namespace {

enum class Kind { Set, Subset, Alloc, Mapping, Io, Check, Formula, Range };
struct Step {
  Kind kind;
  int a = 0;          // Subset: its number; Alloc, Check, Range: the coefficient; Formula: its row
  int b = 0;          // Subset: its small set; Check: the set the mapping maps onto
  bool post = false;  // Subset: of the post-simulation part
};

// The post-simulation part that the description testmodel2post.txt
// adds after the model's own statements: the set SREG (set 8), its subset
// of REG (subset 2), a WRITE of VAL over it and WRITEs of the variables x
// and w.
constexpr int kSetSREG = 8, kSubsetSREG = 2;
const std::vector<Step> kPostsimPart = {
    {Kind::Set}, {Kind::Subset, kSubsetSREG, kSetSREG, true}, {Kind::Io}, {Kind::Io}, {Kind::Io}};

const std::vector<Step>& steps(int routine) {
  static const std::vector<Step> m[3] = {
      // The sets, the subset, the arrays and the mapping.
      {{Kind::Set},
       {Kind::Set},
       {Kind::Set},
       {Kind::Subset, 1, set::TRD},
       {Kind::Set},
       {Kind::Set},
       {Kind::Set},
       {Kind::Set},
       {Kind::Alloc, coef::NYEAR},
       {Kind::Alloc, coef::VAL},
       {Kind::Alloc, coef::FLOW},
       {Kind::Alloc, coef::TOT},
       {Kind::Alloc, coef::SHR},
       {Kind::Alloc, coef::PROJ},
       {Kind::Alloc, coef::VCR},
       {Kind::Alloc, coef::COMOF},
       {Kind::Mapping},
       {Kind::Check, coef::COMOF, set::COM}},
      // The reads, the formulas and the range check.
      {{Kind::Io},
       {Kind::Io},
       {Kind::Io},
       {Kind::Formula, 1},
       {Kind::Formula, 2},
       {Kind::Formula, 3},
       {Kind::Formula, 4},
       {Kind::Range, coef::SHR}},
      // The writes and the display.
      {{Kind::Io}, {Kind::Io}, {Kind::Io}, {Kind::Io}, {Kind::Io}, {Kind::Io}},
  };
  return m[routine - 1];
}

// Names of the sets the mapping check names.
Text set_name(int s) {
  switch (s) {
    case set::CR:
      return "CR";
    case set::COM:
      return "COM";
    default:
      return " ";
  }
}

int statement_unit(Run& run) { return run.mod<QGSTCL>().call.STMTUN; }
bool first_pass(Run& run) { return run.mod<QGPROGM>().FIRSTPASS != 0; }

void set_step(Run& run, Status& st) {
  QGLFST& f = run.mod<QGLFST>();
  int setno = 0;
  QGST(run, "qg", statement_unit(run), setno, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run),
       run.mod<QGPROGM>().OPTS.elementStyleStrict != 0, st);
}

// On the preliminary pass (a subset of the post-simulation part: on the
// second post-simulation pass) the subset's map gets its place first.
void subset_step(Run& run, const Step& s, Status& st) {
  const QGPROGM& m = run.mod<QGPROGM>();
  if (s.post ? m.POSTSIMPASS == 2 : m.ALLOCATION != 0) {
    place_subset_map(run, s.a, run.mod<RVINC5>().SSZ(s.b), st);
    if (st.error()) return;
  }
  QGLFST& f = run.mod<QGLFST>();
  QGNISS(run, "qg", statement_unit(run), s.a, f.RDUN, f.LFNORD, f.RDFSNO, first_pass(run), st);
}

void io_step(Run& run, Status& st) {
  const QGPROGM& m = run.mod<QGPROGM>();
  StatementCall& c = run.mod<QGSTCL>().call;
  c.FIRSTP = m.FIRSTSTEP != 0;
  c.ECHO1 = run.mod<RVINC1>().ECHO1;
  c.PASSNO = m.PASS;
  c.LASTPS = m.LASTPASS;
  c.SUBNO = m.SUBINTERVAL;
  c.SUBNO2 = m.SUBINTERVAL;
  QGSCRS(run, c, st);
}

// The values of a projection mapping checked and stored on the
// preliminary and the first pass.
void check_step(Run& run, const Step& s, Status& st) {
  const RVINC5& t = run.mod<RVINC5>();
  const int d = coefficient(s.a).sets[0];
  const bool check = first_pass(run) || pass_state(run).prelim;
  FixedStr<12> name, dname, cname;
  name = Text(coefficient(s.a).name);
  dname = set_name(d);
  cname = set_name(s.b);
  const IArray& v = integer_coefficient(run, s.a);
  QGCHMR(run, check, name, d, s.b, static_cast<int>(v.size()), v.data(), 1, 'o', dname, cname,
         t.ELAD(s.b) - 1, st);
  if (st.error() || !check) return;
  SSRSMV(run, s.a, d, st);
}

void formula_step(Run& run, const Step& s, Status& st) {
  const FormulaDef& f = formula(s.a);
  const char doig = run.mod<RVINC5>().DOIG(f.statement);
  if (doig == 'y' && run.mod<RVINC1>().ECHO1) {
    KVTO1(run, " Formula for '%t'", coefficient(f.target).name, 0, st);
    if (st.error()) return;
  }
  run_formula(run, s.a, doig, st);
}

// The range check of a coefficient's values, when due.
void range_step(Run& run, const Step& s, Status& st) {
  range_check(run, real_coefficient(run, s.a), st);
}

void run_steps(Run& run, const std::vector<Step>& steps, Status& st) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Kind::Set:
        set_step(run, st);
        break;
      case Kind::Subset:
        subset_step(run, s, st);
        break;
      case Kind::Alloc:
        if (run.mod<QGPROGM>().ALLOCATION != 0) SSAL1C(run, s.a, st);
        break;
      case Kind::Mapping:
        QGPMP(run, "qg", statement_unit(run), first_pass(run), st);
        break;
      case Kind::Io:
        io_step(run, st);
        break;
      case Kind::Check:
        check_step(run, s, st);
        break;
      case Kind::Formula:
        formula_step(run, s, st);
        break;
      case Kind::Range:
        range_step(run, s, st);
        break;
    }
    if (st.error()) return;
  }
}

void run_routine(Run& run, int routine, Text name, Status& st) {
  Trace tr(run, name, st);
  run_steps(run, steps(routine), st);
}

}  // namespace

void M00001(Run& run, Status& st) { run_routine(run, 1, "M00001", st); }
void M00002(Run& run, Status& st) { run_routine(run, 2, "M00002", st); }
void M00003(Run& run, Status& st) { run_routine(run, 3, "M00003", st); }

void postsim_part(Run& run, Status& st) {
  // The part ends the model's own actions; the actions of extra statements
  // of a Command file follow them.
  const RVINC5& t = run.mod<RVINC5>();
  const int own = std::min(run.get<QGMAIN>().AXS.NUMIG0, t.NUMIG);
  if (own < 1 || t.IGPOSTSIM(own) != 'y') return;
  run_steps(run, kPostsimPart, st);
}

const ModelProgram& model_program() {
  static const ModelProgram m{"TESTMODEL2",
                              "<TESTMODEL2 21-DEC-2026 (a small model of the tests)>",
                              {&M00001, &M00002, &M00003, &M00004},
                              install_copy_procedures,
                              SSDAAC,
                              SSALAC,
                              &SSDAUC,
                              &SSVFTS};
  return m;
}

}  // namespace kv::testmodel2
