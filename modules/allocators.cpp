// Allocators of the model tables (coefficients, reads, variables, equations,
// condensed and backsolved lists, sets, elements, subsets, subset maps,
// files, writes, transfers, actions), the memory pools and work arrays.
#include "modules/allocators.hpp"

#include <tuple>

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
#include "frame/trace.hpp"
#include "modules/allocation_steps.hpp"
#include "modules/coefficient_memory.hpp"
#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"
#include "modules/table_groups.hpp"

namespace kv {

namespace {

// Flags start blank, numbers 0, texts blank.
template <class T>
void make(FArray<T>& a, int64_t n) {
  if constexpr (std::is_same_v<T, char>) {
    a.allocate({n}, ' ');
  } else {
    a.allocate({n});
  }
}
// The two-dimensional form, chosen when for_each_array hands make_group two extents for an array
// instead of one.
template <class T>
void make(FArray<T>& a, int64_t n, int64_t m) {
  if constexpr (std::is_same_v<T, char>) {
    a.allocate({n, m}, ' ');
  } else {
    a.allocate({n, m});
  }
}

// A group whose arrays all have N places; the first tells whether the group
// exists. The capacity variable takes N before the request.
template <class... A>
void same_size_group(Run& run, Text name, int32_t& cap, int N, Status& st, A&... arrays) {
  // The tuple holds references only, so the first array of the pack is reached without copying
  // anything.
  const bool exists = std::get<0>(std::tie(arrays...)).allocated();
  cap = N;
  create_group(
      run, name, exists, [&] { release_all(arrays...); }, [&] { (make(arrays, N), ...); }, st);
}

// Whether a table group exists, and the places of its first array.
template <class M, class G>
bool group_exists(M& m, G g, int64_t& extent) {
  // for_each_array has no early exit here, so the flag makes the visitor ignore every array after
  // the first. One array can speak for the group because request_arrays releases all of them when
  // the creation of any one fails. The extent argument 0 has no effect, as the visitor drops the
  // extents.
  bool first = true, exists = false;
  for_each_array(m, g, 0, [&](auto& a, auto...) {
    if (!first) return;
    first = false;
    exists = a.allocated();
    extent = a.size();
  });
  return exists;
}

// Also runs after a creation that stopped halfway, so it meets arrays that were never allocated as
// well as those that were.
template <class M, class G>
void release_group(M& m, G g) {
  for_each_array(m, g, 0, [](auto& a, auto...) { a.deallocate(); });
}

// for_each_array supplies the extents that belong to each array for this N, and their number
// selects the overload of make. An allocation failure leaves the walk as an exception, which
// request_arrays catches before it releases the arrays already made.
template <class M, class G>
void make_group(M& m, G g, int64_t N) {
  for_each_array(m, g, N, [](auto& a, auto... extents) { make(a, extents...); });
}

// A table group without an action: the capacity variable takes N, then the
// group is created.
template <class M, class G>
void create_table_group(Run& run, Text name, M& m, G g, int32_t& cap, int N, Status& st) {
  int64_t extent = 0;
  const bool exists = group_exists(m, g, extent);
  cap = N;
  // The lambdas capture the parameters by reference, which is valid because create_group runs them
  // before it returns and keeps neither.
  create_group(
      run, name, exists, [&] { release_group(m, g); }, [&] { make_group(m, g, N); }, st);
}

// A table group with the actions "p" and "d": the capacity variable takes N
// when the group is created.
template <class M, class G>
void table_group_action(Run& run, Text name, char action, M& m, G g, int32_t& cap, int N,
                        Status& st) {
  int64_t extent = 0;
  const bool exists = group_exists(m, g, extent);
  // The list "pd" leaves out '?', so the extent is passed along but never decides anything here.
  run_allocator(
      run, name, action, "pd", exists, extent, N, [&] { release_group(m, g); },
      [&] {
        // Set inside the creation step, so an action refused by run_allocator leaves the old
        // capacity standing. It comes before the arrays are made, so a request that runs out of
        // memory has already changed it.
        cap = N;
        make_group(m, g, N);
      },
      st);
}

}  // namespace

// ---- RVINC1 -------------------------------------------------------------

void ALLCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLCS", m, CoefficientGroup{}, m.MMNCS, N, st);
}

// CSPOS has no capacity variable to update, and it is guarded by its own allocation state, apart
// from the group that ALLCS creates.
void ALLCSPOS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_group(
      run, "ALLCSPOS", m.CSPOS.allocated(), [&] { m.CSPOS.deallocate(); },
      [&] { make(m.CSPOS, N); }, st);
}

// CSSTN is the packed list of argument set numbers that QGAPR1 and QGCVSIZ read through CSSTNP, so
// N counts entries of that list and not coefficients. Two coefficients with 2 and 3 arguments need
// 5 places.
void ALLCSS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLCSS", m.DCSSTN, N, st, m.CSSTN);
}

void ALCSVR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALCSVR", m.DCSVRS, N, st, m.CSVRST);
}

void ALLCMV(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLCMV", m.DCSMVC, N, st, m.CSMVC);
}

void ALLRD(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLRD", m, ReadGroup{}, m.MMNRD, N, st);
}

void ALLVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLVC", m, VariableGroup{}, m.MMNVC, N, st);
}

// The packed argument sets of the variables, laid out as CSSTN is and reached through VCSTNP.
void ALLVCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLVCS", m.DVCSTN, N, st, m.VCSTN);
}

void ALLEQ(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLEQ", m, EquationGroup{}, m.MMNEQ, N, st);
}

// The packed argument sets of the equations, which QGAPR2 reaches through EQSTNP.
void ALLEQS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLEQS", m.DEQSTN, N, st, m.EQSTN);
}

void ALLCVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLCVC", m, CondensedGroup{}, m.MMNCVC, N, st);
}

void ALLBVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_table_group(run, "ALLBVC", m, BacksolvedGroup{}, m.MMNBVC, N, st);
}

void ALLCVS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLCVS", m.DCVCSN, N, st, m.CVCSTN);
}

void ALLBVS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLBVS", m.DBVCSN, N, st, m.BVCSTN);
}

// ---- RVINC3, RVINC5, RVINC6 --------------------------------------------

void ALLEL(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC3>();
  const bool exists = m.STEL.allocated();
  // At least one place is made, so N = 0 gives an array of size 1 and MMEL = 1.
  const int n = N < 1 ? 1 : N;
  run_allocator(
      run, "ALLEL", action, "pd", exists, m.STEL.size(), n, [&] { m.STEL.deallocate(); },
      [&] {
        m.MMEL = n;
        make(m.STEL, n);
      },
      st);
}

void ALLST(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // N = 0 is raised to 1 as in ALLEL. The resulting MMNST is also the highest set number that
  // set_size accepts, so it must agree with the places of the set arrays.
  table_group_action(run, "ALLST", action, m, SetGroup{}, m.MMNST, N < 1 ? 1 : N, st);
}

void ALLSS(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  // N goes on as given, without the minimum of one place that ALLST applies.
  table_group_action(run, "ALLSS", action, m, SubsetGroup{}, m.MMNSS, N, st);
}

void ALLFL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  create_table_group(run, "ALLFL", m, FileGroup{}, m.MMNFL, N, st);
}

void ALLWR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  create_table_group(run, "ALLWR", m, WriteGroup{}, m.MMNWR, N, st);
}

void ALLTR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  create_table_group(run, "ALLTR", m, TransferGroup{}, m.MMNTR, N, st);
}

void ALLIG(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  create_table_group(run, "ALLIG", m, ActionGroup{}, m.MMNIG, N, st);
}

void ALLRIG(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  same_size_group(run, "ALLRIG", m.DCSRIG, N, st, m.CSRIG);
}

void ALLSSM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC6>();
  run_allocator(
      run, "ALLSSM", action, "pd", m.SSMP.allocated(), m.SSMP.size(), N,
      [&] { m.SSMP.deallocate(); },
      [&] {
        // As in table_group_action, the capacity changes only once the action has been accepted.
        m.DSSMP = N;
        make(m.SSMP, N);
      },
      st);
}

// ---- Memory pools -------------------------------------------------------

void ALLRCM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC4>();
  // A pool kept by '?' is neither refilled nor given a new capacity: with 1000 places and N = 600,
  // DRCMEM stays 1000 and the old values remain.
  allocate_pool(run, "ALLRCM", action, "pd?", m.RCMEM, m.DRCMEM, N, true, st);
}

void ALLICM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC4>();
  // The fill value loses its fraction toward zero, so a setting of -1.5 fills the integers with
  // -1.
  allocate_pool(run, "ALLICM", action, "pd?", m.ICMEM, m.DICMEM, N, true, st);
}

void ALLUCM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC7>();
  // The false keeps the initialisation value out of this pool, whatever the CSINIT setting is.
  allocate_pool(run, "ALLUCM", action, "pd?", m.UCMEM, m.DUCMEM, N, false, st);
}

void ALLCOW(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC8>();
  // '?' is not in this list, so asking for it ends in the unexpected-action error instead of
  // keeping the pool.
  allocate_pool(run, "ALLCOW", action, "pd", m.RCOW, m.DRCOW, N, false, st);
}

// ---- Work arrays --------------------------------------------------------

namespace {

// Releasing an array that is not allocated is reported as an error, so each release needs a
// creation before it. Only the array is freed; the capacity variable keeps its last value, and
// allocated() is what tells whether the array exists.
template <class A>
void work_release(Run& run, Text name, A& arr, Status& st) {
  Trace tr(run, name, st);
  if (!arr.allocated()) {
    KVDERR(run, kStatNotAllocated, st);
    return tr.fail();
  }
  arr.deallocate();
}

}  // namespace

// A second request is refused while the array still exists, even for a smaller N, so a user must
// call KVDRW before the next one. KVAIW with KVDIW and KVACW with KVDCW pair up the same way.
void KVARW(Run& run, int N, Status& st) {
  auto& m = run.mod<KVRWK>();
  same_size_group(run, "KVARW", m.DRWORK, N, st, m.RWORK);
}

void KVAIW(Run& run, int N, Status& st) {
  auto& m = run.mod<KVIWK>();
  same_size_group(run, "KVAIW", m.DIWORK, N, st, m.IWORK);
}

void KVACW(Run& run, int N, Status& st) {
  auto& m = run.mod<KVCWK>();
  same_size_group(run, "KVACW", m.DCWORK, N, st, m.CWORK);
}

void KVDRW(Run& run, Status& st) { work_release(run, "KVDRW", run.mod<KVRWK>().RWORK, st); }
void KVDIW(Run& run, Status& st) { work_release(run, "KVDIW", run.mod<KVIWK>().IWORK, st); }
void KVDCW(Run& run, Status& st) { work_release(run, "KVDCW", run.mod<KVCWK>().CWORK, st); }

}  // namespace kv
