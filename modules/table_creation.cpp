// Creation order and capacities of the model tables.
#include "modules/table_creation.hpp"

#include <algorithm>

#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/allocators.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/simulation_tables.hpp"

namespace kv {

namespace {
// Also caps at INT32_MAX, so the 64-bit sums below can be narrowed without wrapping.
int atleast1(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 1, INT32_MAX)); }
int nonneg(int n) { return n < 0 ? 0 : n; }
}  // namespace

// The creations form a chain on st: the first failure skips all later ones and returns before any
// count is taken over, though PGDSIM has been set by then.
void create_model_tables(Run& run, const AxsCounts& c, const ExtraCounts& x, Status& st) {
  Trace tr(run, "create_model_tables", st);
  auto& m = run.mod<RVINC1>();
  auto& t = run.mod<RVINC5>();
  const bool eqs = c.PGFLAG[1] != 0;
  m.PGDSIM = c.PGFLAG[4] != 0;

  ALLCMV(run, atleast1(c.NCSMVC), st);
  // One operand is widened first so the whole sum is done in 64 bits. With NUMIG 20 and NEXIG 3
  // the capacity is 123.
  if (st.ok()) ALLIG(run, atleast1(int64_t{c.NUMIG} + x.NEXIG + 100), st);
  // Each extra set takes two places here, each extra write or display one.
  if (st.ok())
    ALLRIG(run, atleast1(int64_t{c.NCSRIG} + 2 * int64_t{x.NEXST} + x.NEXWR + x.NEXDS), st);
  if (st.ok()) ALLST(run, 'p', atleast1(int64_t{c.NUMST} + x.NEXST + 50), st);
  if (st.ok()) ALLSS(run, 'p', atleast1(int64_t{c.NUMSS} + x.NEXSS + 50), st);
  if (st.ok()) ALLCS(run, atleast1(c.NUMCS), st);
  // MMNCS is read from the module once ALLCS has run, not from c, so this call has to stay after
  // it.
  if (st.ok()) ALLCSPOS(run, m.MMNCS, st);
  if (st.ok()) ALLCSS(run, atleast1(c.NCSSTN), st);
  if (st.ok()) ALLWR(run, atleast1(int64_t{c.NUMWR} + x.NEXWR), st);
  if (st.ok()) ALLTR(run, atleast1(int64_t{c.NUMTR} + x.NEXTR), st);
  if (st.ok()) ALLRD(run, atleast1(c.NUMRD), st);
  if (st.ok()) ALLFL(run, atleast1(int64_t{c.NUMFL} + x.NEXFL + 3), st);
  // Without equations the arrays are still created, with one place each.
  if (st.ok()) ALLVC(run, eqs ? atleast1(c.NUMVC) : 1, st);
  if (st.ok()) ALLVCS(run, eqs ? atleast1(c.NVCSTN) : 1, st);
  if (st.ok()) ALLEQ(run, eqs ? atleast1(c.NUMEQ) : 1, st);
  if (st.ok()) ALLEQS(run, eqs ? atleast1(c.NEQSTN) : 1, st);
  if (st.ok()) ALLCVC(run, eqs ? atleast1(c.NUMCVC) : 1, st);
  if (st.ok()) ALLBVC(run, eqs ? atleast1(c.NUMBVC) : 1, st);
  // These last two depend on PGDSIM, not on eqs.
  if (st.ok()) ALLCVS(run, m.PGDSIM ? atleast1(c.NCVCSN) : 1, st);
  if (st.ok()) ALLBVS(run, m.PGDSIM ? atleast1(c.NBVCSN) : 1, st);
  if (st.error()) return;

  // The counts are those in c without the extra statements, so a capacity can exceed its count;
  // the difference is room for entries added later. A negative count becomes 0.
  m.NUMCS = nonneg(c.NUMCS);
  m.NCSSTN = nonneg(c.NCSSTN);
  m.NUMRD = nonneg(c.NUMRD);
  m.NUMVC = eqs ? nonneg(c.NUMVC) : 0;
  m.NVCSTN = eqs ? nonneg(c.NVCSTN) : 0;
  m.NUMEQ = eqs ? nonneg(c.NUMEQ) : 0;
  m.NEQSTN = eqs ? nonneg(c.NEQSTN) : 0;
  m.NUMCVC = eqs ? nonneg(c.NUMCVC) : 0;
  m.NUMBVC = eqs ? nonneg(c.NUMBVC) : 0;
  t.NUMIG = nonneg(c.NUMIG);
  t.NUMST = nonneg(c.NUMST);
  t.NUMSS = nonneg(c.NUMSS);
  t.NUMWR = nonneg(c.NUMWR);
  t.NUMTR = nonneg(c.NUMTR);
  run.mod<RVCOMP>().NUMCP = nonneg(c.NUMCP);
}

}  // namespace kv
