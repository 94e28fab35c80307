// Allocators of the model tables (coefficients, reads, variables, equations,
// condensed and backsolved lists, sets, elements, subsets, subset maps,
// files, writes, transfers, actions), the memory pools and work arrays.
#include "modules/allocators.hpp"

#include "frame/io_reports.hpp"
#include "frame/messages.hpp"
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

}  // namespace

// ---- RVINC1 -------------------------------------------------------------

void ALLCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  auto rel = [&] {
    release_all(m.CSNIND, m.CSSTNP, m.CSWKST, m.CSDIM, m.UCWKST, m.DWKPOS, m.CSDIF, m.CSOW, m.CSMPDM, m.CSMPCD,
                m.CSTP, m.CSAS, m.CSNAM, m.CSIUFM, m.CSSMCH, m.CSCALC, m.CSNUD, m.CSLB, m.CSVRP, m.CSPOSTSIM);
  };
  const bool exists = m.CSNIND.allocated();
  m.MMNCS = N;
  create_group(run, "ALLCS", exists, rel, [&] {
    make(m.CSNIND, N); make(m.CSSTNP, N); make(m.CSWKST, N); make2(m.CSDIM, N, kMaxArgs);
    make(m.UCWKST, int64_t{N} + 1); make(m.DWKPOS, N); make(m.CSDIF, N); make(m.CSOW, N); make(m.CSMPDM, N);
    make(m.CSMPCD, N); make(m.CSTP, N); make(m.CSAS, N); make(m.CSNAM, N); make(m.CSIUFM, N); make(m.CSSMCH, N);
    make(m.CSCALC, N); make(m.CSNUD, N); make(m.CSLB, N); make(m.CSVRP, N); make(m.CSPOSTSIM, N);
  }, st);
}

void ALLCSPOS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  create_group(run, "ALLCSPOS", m.CSPOS.allocated(), [&] { m.CSPOS.deallocate(); }, [&] { make(m.CSPOS, N); }, st);
}

void ALLCSS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.CSSTN.allocated();
  m.DCSSTN = N;
  create_group(run, "ALLCSS", exists, [&] { m.CSSTN.deallocate(); }, [&] { make(m.CSSTN, N); }, st);
}

void ALCSVR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.CSVRST.allocated();
  m.DCSVRS = N;
  create_group(run, "ALCSVR", exists, [&] { m.CSVRST.deallocate(); }, [&] { make(m.CSVRST, N); }, st);
}

void ALLCMV(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.CSMVC.allocated();
  m.DCSMVC = N;
  create_group(run, "ALLCMV", exists, [&] { m.CSMVC.deallocate(); }, [&] { make(m.CSMVC, N); }, st);
}

void ALLRD(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.RDFLN.allocated();
  m.MMNRD = N;
  create_group(run, "ALLRD", exists,
               [&] { release_all(m.RDFLN, m.RDDRLS, m.RDCSN, m.RDLNM, m.RDTXOR, m.RDARG, m.RDINIT, m.RDHD); },
               [&] {
                 make(m.RDFLN, N); make(m.RDDRLS, N); make(m.RDCSN, N); make(m.RDLNM, N); make(m.RDTXOR, N);
                 make2(m.RDARG, N, kMaxArgs); make(m.RDINIT, N); make(m.RDHD, N);
               }, st);
}

void ALLVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.VCNIND.allocated();
  m.MMNVC = N;
  create_group(run, "ALLVC", exists,
               [&] {
                 release_all(m.VCNIND, m.VCSTNP, m.NCP, m.VCWKST, m.COLBF, m.NCSMVC, m.VCDIM, m.VCNAM, m.VCPGCH,
                             m.VCSTAT, m.SMND, m.VCTP, m.VCLB, m.VCLEV, m.VCLEVC);
               },
               [&] {
                 make(m.VCNIND, int64_t{N} + 1); make(m.VCSTNP, N); make(m.NCP, N); make(m.VCWKST, int64_t{N} + 1);
                 make(m.COLBF, N); make(m.NCSMVC, N); make2(m.VCDIM, N, kMaxArgs); make(m.VCNAM, N);
                 make(m.VCPGCH, N); make(m.VCSTAT, N); make(m.SMND, N); make(m.VCTP, N); make(m.VCLB, N);
                 make(m.VCLEV, N); make(m.VCLEVC, N);
               }, st);
}

void ALLVCS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.VCSTN.allocated();
  m.DVCSTN = N;
  create_group(run, "ALLVCS", exists, [&] { m.VCSTN.deallocate(); }, [&] { make(m.VCSTN, N); }, st);
}

void ALLEQ(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.EQNIND.allocated();
  m.MMNEQ = N;
  create_group(run, "ALLEQ", exists,
               [&] { release_all(m.EQNIND, m.EQSTNP, m.NEQ, m.ROWBF, m.EQPGCH, m.EQSTAT, m.EQLB, m.EQNAM); },
               [&] {
                 make(m.EQNIND, N); make(m.EQSTNP, N); make(m.NEQ, N); make(m.ROWBF, N); make(m.EQPGCH, N);
                 make(m.EQSTAT, N); make(m.EQLB, N); make(m.EQNAM, N);
               }, st);
}

void ALLEQS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.EQSTN.allocated();
  m.DEQSTN = N;
  create_group(run, "ALLEQS", exists, [&] { m.EQSTN.deallocate(); }, [&] { make(m.EQSTN, N); }, st);
}

void ALLCVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.CVCNCP.allocated();
  m.MMNCVC = N;
  create_group(run, "ALLCVC", exists,
               [&] {
                 release_all(m.CVCNCP, m.CVCNIN, m.EXCMP, m.ENDCMP, m.SHCOMP, m.ONCOMP, m.COLBFC, m.CVCNAM, m.OVNAME,
                             m.CVCTP, m.CVCLVN);
               },
               [&] {
                 make(m.CVCNCP, N); make(m.CVCNIN, N); make(m.EXCMP, N); make(m.ENDCMP, N); make(m.SHCOMP, N);
                 make(m.ONCOMP, N); make(m.COLBFC, N); make(m.CVCNAM, N); make(m.OVNAME, N); make(m.CVCTP, N);
                 make(m.CVCLVN, N);
               }, st);
}

void ALLBVC(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.BVCNCP.allocated();
  m.MMNBVC = N;
  create_group(run, "ALLBVC", exists,
               [&] { release_all(m.BVCNCP, m.BVCNIN, m.BVCNAM, m.BVCTP, m.VCLVC1, m.SBCOMP, m.BVCLVN); },
               [&] {
                 make(m.BVCNCP, N); make(m.BVCNIN, N); make(m.BVCNAM, N); make(m.BVCTP, N); make(m.VCLVC1, N);
                 make(m.SBCOMP, N); make(m.BVCLVN, N);
               }, st);
}

void ALLCVS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.CVCSTN.allocated();
  m.DCVCSN = N;
  create_group(run, "ALLCVS", exists, [&] { m.CVCSTN.deallocate(); }, [&] { make(m.CVCSTN, N); }, st);
}

void ALLBVS(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC1>();
  const bool exists = m.BVCSTN.allocated();
  m.DBVCSN = N;
  create_group(run, "ALLBVS", exists, [&] { m.BVCSTN.deallocate(); }, [&] { make(m.BVCSTN, N); }, st);
}

// ---- RVINC3, RVINC5, RVINC6 --------------------------------------------

void ALLEL(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC3>();
  const bool exists = m.STEL.allocated();
  const int n = N < 1 ? 1 : N;
  run_allocator(run, "ALLEL", action, "pd", exists, m.STEL.size(), n, [&] { m.STEL.deallocate(); },
                [&] { m.MMEL = n; make(m.STEL, n); }, st);
}

void ALLST(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.SSZ.allocated();
  const int n = N < 1 ? 1 : N;
  run_allocator(run, "ALLST", action, "pd", exists, m.SSZ.size(), n,
                [&] {
                  release_all(m.SSZ, m.SZUB, m.STIST, m.ELAD, m.STISCN, m.STIECN, m.STISIN, m.STIEIN, m.STTP,
                              m.STELST, m.STNM, m.STLB, m.STISTM, m.STELHD, m.STELFN, m.STPOSTSIM);
                },
                [&] {
                  m.MMNST = n;
                  make(m.SSZ, n); make(m.SZUB, n); make(m.STIST, n); make(m.ELAD, n); make(m.STISCN, n);
                  make(m.STIECN, n); make(m.STISIN, n); make(m.STIEIN, n); make(m.STTP, n); make(m.STELST, n);
                  make(m.STNM, n); make(m.STLB, n); make(m.STISTM, n); make(m.STELHD, n); make(m.STELFN, n);
                  make(m.STPOSTSIM, n);
                }, st);
}

void ALLSS(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.SSLTSN.allocated();
  run_allocator(run, "ALLSS", action, "pd", exists, m.SSLTSN.size(), N,
                [&] { release_all(m.SSIOS, m.SSLTSN, m.SSBGSN, m.SSMPST, m.SSENFN, m.SSENHD, m.SSPOSTSIM); },
                [&] {
                  m.MMNSS = N;
                  make(m.SSIOS, N); make(m.SSLTSN, N); make(m.SSBGSN, N); make(m.SSMPST, int64_t{N} + 1);
                  make(m.SSENFN, N); make(m.SSENHD, N); make(m.SSPOSTSIM, N);
                }, st);
}

void ALLFL(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.FLTYP.allocated();
  m.MMNFL = N;
  create_group(run, "ALLFL", exists,
               [&] {
                 release_all(m.AFN, m.AFS, m.FLTYP, m.FLFM, m.FLUDST, m.FLSTAT, m.FLSPSP, m.FLLNAM, m.FLANAM, m.FLTOO,
                             m.FLRLS, m.FLSM, m.FLUDH1, m.FLNTRU, m.FLTEMPCOPY);
               },
               [&] {
                 make2(m.AFN, N, 9); make2(m.AFS, N, 9); make(m.FLTYP, N); make(m.FLFM, N); make(m.FLUDST, N);
                 make(m.FLSTAT, N); make(m.FLSPSP, N); make(m.FLLNAM, N); make(m.FLANAM, N); make(m.FLTOO, N);
                 make(m.FLRLS, N); make(m.FLSM, N); make(m.FLUDH1, N); make(m.FLNTRU, N); make(m.FLTEMPCOPY, N);
               }, st);
}

void ALLWR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.WRFLN.allocated();
  m.MMNWR = N;
  create_group(run, "ALLWR", exists, [&] { release_all(m.WRFLN, m.WRHD, m.WRVLTP); },
               [&] { make(m.WRFLN, N); make(m.WRHD, N); make(m.WRVLTP, N); }, st);
}

void ALLTR(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.TRFLN1.allocated();
  m.MMNTR = N;
  create_group(run, "ALLTR", exists, [&] { release_all(m.TRFLN1, m.TRFLN2, m.TRHD); },
               [&] { make(m.TRFLN1, N); make(m.TRFLN2, N); make(m.TRHD, N); }, st);
}

void ALLIG(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.NCSRIG.allocated();
  m.MMNIG = N;
  create_group(run, "ALLIG", exists, [&] { release_all(m.NCSRIG, m.IGTP, m.DOIG, m.IGPOSTSIM); },
               [&] { make(m.NCSRIG, N); make(m.IGTP, N); make(m.DOIG, N); make(m.IGPOSTSIM, N); }, st);
}

void ALLRIG(Run& run, int N, Status& st) {
  auto& m = run.mod<RVINC5>();
  const bool exists = m.CSRIG.allocated();
  m.DCSRIG = N;
  create_group(run, "ALLRIG", exists, [&] { m.CSRIG.deallocate(); }, [&] { make(m.CSRIG, N); }, st);
}

void ALLSSM(Run& run, char action, int N, Status& st) {
  auto& m = run.mod<RVINC6>();
  run_allocator(run, "ALLSSM", action, "pd", m.SSMP.allocated(), m.SSMP.size(), N, [&] { m.SSMP.deallocate(); },
                [&] { m.DSSMP = N; make(m.SSMP, N); }, st);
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
void work_create(Run& run, Text name, A& arr, int32_t& cap, int N, Status& st) {
  cap = N;
  create_group(run, name, arr.allocated(), [&] { arr.deallocate(); }, [&] { make(arr, N); }, st);
}

template <class A>
void work_release(Run& run, Text name, A& arr, Status& st) {
  if (!arr.allocated()) {
    KVDERR(run, kStatNotAllocated, st);
    PERETM(run, name, st.text());
    return;
  }
  arr.deallocate();
}

}  // namespace

void KVARW(Run& run, int N, Status& st) { auto& m = run.mod<KVRWK>(); work_create(run, "KVARW", m.RWORK, m.DRWORK, N, st); }
void KVAIW(Run& run, int N, Status& st) { auto& m = run.mod<KVIWK>(); work_create(run, "KVAIW", m.IWORK, m.DIWORK, N, st); }
void KVACW(Run& run, int N, Status& st) { auto& m = run.mod<KVCWK>(); work_create(run, "KVACW", m.CWORK, m.DCWORK, N, st); }
void KVDRW(Run& run, Status& st) { work_release(run, "KVDRW", run.mod<KVRWK>().RWORK, st); }
void KVDIW(Run& run, Status& st) { work_release(run, "KVDIW", run.mod<KVIWK>().IWORK, st); }
void KVDCW(Run& run, Status& st) { work_release(run, "KVDCW", run.mod<KVCWK>().CWORK, st); }

}  // namespace kv
