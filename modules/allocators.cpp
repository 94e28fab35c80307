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
template <class T>
void make2(FArray<T>& a, int64_t n, int64_t m) {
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
  const bool exists = std::get<0>(std::tie(arrays...)).allocated();
  cap = N;
  create_group(
      run, name, exists, [&] { release_all(arrays...); }, [&] { (make(arrays, N), ...); }, st);
}

}  // namespace

// ---- RVINC1 -------------------------------------------------------------

void ALLCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  auto rel = [&] {
    release_all(m.CSNIND, m.CSSTNP, m.CSWKST, m.CSDIM, m.UCWKST, m.DWKPOS, m.CSDIF, m.CSOW,
                m.CSMPDM, m.CSMPCD, m.CSTP, m.CSAS, m.CSNAM, m.CSIUFM, m.CSSMCH, m.CSCALC, m.CSNUD,
                m.CSLB, m.CSVRP, m.CSPOSTSIM);
  };
  const bool exists = m.CSNIND.allocated();
  m.MMNCS = N;
  create_group(
      run, "ALLCS", exists, rel,
      [&] {
        make(m.CSNIND, N);
        make(m.CSSTNP, N);
        make(m.CSWKST, N);
        make2(m.CSDIM, N, kMaxArgs);
        make(m.UCWKST, int64_t{N} + 1);
        make(m.DWKPOS, N);
        make(m.CSDIF, N);
        make(m.CSOW, N);
        make(m.CSMPDM, N);
        make(m.CSMPCD, N);
        make(m.CSTP, N);
        make(m.CSAS, N);
        make(m.CSNAM, N);
        make(m.CSIUFM, N);
        make(m.CSSMCH, N);
        make(m.CSCALC, N);
        make(m.CSNUD, N);
        make(m.CSLB, N);
        make(m.CSVRP, N);
        make(m.CSPOSTSIM, N);
      },
      st);
}

void ALLCSPOS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_group(
      run, "ALLCSPOS", m.CSPOS.allocated(), [&] { m.CSPOS.deallocate(); },
      [&] { make(m.CSPOS, N); }, st);
}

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
  const bool exists = m.RDFLN.allocated();
  m.MMNRD = N;
  create_group(
      run, "ALLRD", exists,
      [&] {
        release_all(m.RDFLN, m.RDDRLS, m.RDCSN, m.RDLNM, m.RDTXOR, m.RDARG, m.RDINIT, m.RDHD);
      },
      [&] {
        make(m.RDFLN, N);
        make(m.RDDRLS, N);
        make(m.RDCSN, N);
        make(m.RDLNM, N);
        make(m.RDTXOR, N);
        make2(m.RDARG, N, kMaxArgs);
        make(m.RDINIT, N);
        make(m.RDHD, N);
      },
      st);
}

void ALLVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.VCNIND.allocated();
  m.MMNVC = N;
  create_group(
      run, "ALLVC", exists,
      [&] {
        release_all(m.VCNIND, m.VCSTNP, m.NCP, m.VCWKST, m.COLBF, m.NCSMVC, m.VCDIM, m.VCNAM,
                    m.VCPGCH, m.VCSTAT, m.SMND, m.VCTP, m.VCLB, m.VCLEV, m.VCLEVC);
      },
      [&] {
        make(m.VCNIND, int64_t{N} + 1);
        make(m.VCSTNP, N);
        make(m.NCP, N);
        make(m.VCWKST, int64_t{N} + 1);
        make(m.COLBF, N);
        make(m.NCSMVC, N);
        make2(m.VCDIM, N, kMaxArgs);
        make(m.VCNAM, N);
        make(m.VCPGCH, N);
        make(m.VCSTAT, N);
        make(m.SMND, N);
        make(m.VCTP, N);
        make(m.VCLB, N);
        make(m.VCLEV, N);
        make(m.VCLEVC, N);
      },
      st);
}

void ALLVCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLVCS", m.DVCSTN, N, st, m.VCSTN);
}

void ALLEQ(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLEQ", m.MMNEQ, N, st, m.EQNIND, m.EQSTNP, m.NEQ, m.ROWBF, m.EQPGCH,
                  m.EQSTAT, m.EQLB, m.EQNAM);
}

void ALLEQS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLEQS", m.DEQSTN, N, st, m.EQSTN);
}

void ALLCVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLCVC", m.MMNCVC, N, st, m.CVCNCP, m.CVCNIN, m.EXCMP, m.ENDCMP, m.SHCOMP,
                  m.ONCOMP, m.COLBFC, m.CVCNAM, m.OVNAME, m.CVCTP, m.CVCLVN);
}

void ALLBVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  same_size_group(run, "ALLBVC", m.MMNBVC, N, st, m.BVCNCP, m.BVCNIN, m.BVCNAM, m.BVCTP, m.VCLVC1,
                  m.SBCOMP, m.BVCLVN);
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
  const bool exists = m.SSZ.allocated();
  const int n = N < 1 ? 1 : N;
  run_allocator(
      run, "ALLST", action, "pd", exists, m.SSZ.size(), n,
      [&] {
        release_all(m.SSZ, m.SZUB, m.STIST, m.ELAD, m.STISCN, m.STIECN, m.STISIN, m.STIEIN, m.STTP,
                    m.STELST, m.STNM, m.STLB, m.STISTM, m.STELHD, m.STELFN, m.STPOSTSIM);
      },
      [&] {
        m.MMNST = n;
        make(m.SSZ, n);
        make(m.SZUB, n);
        make(m.STIST, n);
        make(m.ELAD, n);
        make(m.STISCN, n);
        make(m.STIECN, n);
        make(m.STISIN, n);
        make(m.STIEIN, n);
        make(m.STTP, n);
        make(m.STELST, n);
        make(m.STNM, n);
        make(m.STLB, n);
        make(m.STISTM, n);
        make(m.STELHD, n);
        make(m.STELFN, n);
        make(m.STPOSTSIM, n);
      },
      st);
}

void ALLSS(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.SSLTSN.allocated();
  run_allocator(
      run, "ALLSS", action, "pd", exists, m.SSLTSN.size(), N,
      [&] { release_all(m.SSIOS, m.SSLTSN, m.SSBGSN, m.SSMPST, m.SSENFN, m.SSENHD, m.SSPOSTSIM); },
      [&] {
        m.MMNSS = N;
        make(m.SSIOS, N);
        make(m.SSLTSN, N);
        make(m.SSBGSN, N);
        make(m.SSMPST, int64_t{N} + 1);
        make(m.SSENFN, N);
        make(m.SSENHD, N);
        make(m.SSPOSTSIM, N);
      },
      st);
}

void ALLFL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.FLTYP.allocated();
  m.MMNFL = N;
  create_group(
      run, "ALLFL", exists,
      [&] {
        release_all(m.AFN, m.AFS, m.FLTYP, m.FLFM, m.FLUDST, m.FLSTAT, m.FLSPSP, m.FLLNAM, m.FLANAM,
                    m.FLTOO, m.FLRLS, m.FLSM, m.FLUDH1, m.FLNTRU, m.FLTEMPCOPY);
      },
      [&] {
        make2(m.AFN, N, 9);
        make2(m.AFS, N, 9);
        make(m.FLTYP, N);
        make(m.FLFM, N);
        make(m.FLUDST, N);
        make(m.FLSTAT, N);
        make(m.FLSPSP, N);
        make(m.FLLNAM, N);
        make(m.FLANAM, N);
        make(m.FLTOO, N);
        make(m.FLRLS, N);
        make(m.FLSM, N);
        make(m.FLUDH1, N);
        make(m.FLNTRU, N);
        make(m.FLTEMPCOPY, N);
      },
      st);
}

void ALLWR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  same_size_group(run, "ALLWR", m.MMNWR, N, st, m.WRFLN, m.WRHD, m.WRVLTP);
}

void ALLTR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  same_size_group(run, "ALLTR", m.MMNTR, N, st, m.TRFLN1, m.TRFLN2, m.TRHD);
}

void ALLIG(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  same_size_group(run, "ALLIG", m.MMNIG, N, st, m.NCSRIG, m.IGTP, m.DOIG, m.IGPOSTSIM);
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
        m.DSSMP = N;
        make(m.SSMP, N);
      },
      st);
}

// ---- Memory pools -------------------------------------------------------

void ALLRCM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC4>();
  allocate_pool(run, "ALLRCM", action, "pd?", m.RCMEM, m.DRCMEM, N, true, st);
}

void ALLICM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC4>();
  allocate_pool(run, "ALLICM", action, "pd?", m.ICMEM, m.DICMEM, N, true, st);
}

void ALLUCM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC7>();
  allocate_pool(run, "ALLUCM", action, "pd?", m.UCMEM, m.DUCMEM, N, false, st);
}

void ALLCOW(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC8>();
  allocate_pool(run, "ALLCOW", action, "pd", m.RCOW, m.DRCOW, N, false, st);
}

// ---- Work arrays --------------------------------------------------------

namespace {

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
