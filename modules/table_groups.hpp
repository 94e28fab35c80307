// The arrays of each model-table group, listed once with the extents they
// take for N places. for_each_array(m, group, N, f) calls f(array, n) for a
// one-dimensional array and f(array, n1, n2) for a two-dimensional one, in
// the group's order; the first array tells whether the group exists. The
// allocators create and release a group through it, and the tests walk a
// group through it.
#pragma once

#include <cstdint>

#include "modules/model_tables.hpp"
#include "modules/set_tables.hpp"

namespace kv {

// The groups, named for what they hold; the comment names the allocator.
struct CoefficientGroup {};  // ALLCS (RVINC1)
struct ReadGroup {};         // ALLRD (RVINC1)
struct VariableGroup {};     // ALLVC (RVINC1)
struct EquationGroup {};     // ALLEQ (RVINC1)
struct CondensedGroup {};    // ALLCVC (RVINC1)
struct BacksolvedGroup {};   // ALLBVC (RVINC1)
struct SetGroup {};          // ALLST (RVINC5)
struct SubsetGroup {};       // ALLSS (RVINC5)
struct FileGroup {};         // ALLFL (RVINC5)
struct WriteGroup {};        // ALLWR (RVINC5)
struct TransferGroup {};     // ALLTR (RVINC5)
struct ActionGroup {};       // ALLIG (RVINC5)

template <class F>
void for_each_array(RVINC1& m, CoefficientGroup, int64_t N, F&& f) {
  f(m.CSNIND, N);
  f(m.CSSTNP, N);
  f(m.CSWKST, N);
  f(m.CSDIM, N, int64_t{kMaxArgs});
  f(m.UCWKST, N + 1);
  f(m.DWKPOS, N);
  f(m.CSDIF, N);
  f(m.CSOW, N);
  f(m.CSMPDM, N);
  f(m.CSMPCD, N);
  f(m.CSTP, N);
  f(m.CSAS, N);
  f(m.CSNAM, N);
  f(m.CSIUFM, N);
  f(m.CSSMCH, N);
  f(m.CSCALC, N);
  f(m.CSNUD, N);
  f(m.CSLB, N);
  f(m.CSVRP, N);
  f(m.CSPOSTSIM, N);
}

template <class F>
void for_each_array(RVINC1& m, ReadGroup, int64_t N, F&& f) {
  f(m.RDFLN, N);
  f(m.RDDRLS, N);
  f(m.RDCSN, N);
  f(m.RDLNM, N);
  f(m.RDTXOR, N);
  f(m.RDARG, N, int64_t{kMaxArgs});
  f(m.RDINIT, N);
  f(m.RDHD, N);
}

template <class F>
void for_each_array(RVINC1& m, VariableGroup, int64_t N, F&& f) {
  f(m.VCNIND, N + 1);
  f(m.VCSTNP, N);
  f(m.NCP, N);
  f(m.VCWKST, N + 1);
  f(m.COLBF, N);
  f(m.NCSMVC, N);
  f(m.VCDIM, N, int64_t{kMaxArgs});
  f(m.VCNAM, N);
  f(m.VCPGCH, N);
  f(m.VCSTAT, N);
  f(m.SMND, N);
  f(m.VCTP, N);
  f(m.VCLB, N);
  f(m.VCLEV, N);
  f(m.VCLEVC, N);
}

template <class F>
void for_each_array(RVINC1& m, EquationGroup, int64_t N, F&& f) {
  f(m.EQNIND, N);
  f(m.EQSTNP, N);
  f(m.NEQ, N);
  f(m.ROWBF, N);
  f(m.EQPGCH, N);
  f(m.EQSTAT, N);
  f(m.EQLB, N);
  f(m.EQNAM, N);
}

template <class F>
void for_each_array(RVINC1& m, CondensedGroup, int64_t N, F&& f) {
  f(m.CVCNCP, N);
  f(m.CVCNIN, N);
  f(m.EXCMP, N);
  f(m.ENDCMP, N);
  f(m.SHCOMP, N);
  f(m.ONCOMP, N);
  f(m.COLBFC, N);
  f(m.CVCNAM, N);
  f(m.OVNAME, N);
  f(m.CVCTP, N);
  f(m.CVCLVN, N);
}

template <class F>
void for_each_array(RVINC1& m, BacksolvedGroup, int64_t N, F&& f) {
  f(m.BVCNCP, N);
  f(m.BVCNIN, N);
  f(m.BVCNAM, N);
  f(m.BVCTP, N);
  f(m.VCLVC1, N);
  f(m.SBCOMP, N);
  f(m.BVCLVN, N);
}

template <class F>
void for_each_array(RVINC5& m, SetGroup, int64_t N, F&& f) {
  f(m.SSZ, N);
  f(m.SZUB, N);
  f(m.STIST, N);
  f(m.ELAD, N);
  f(m.STISCN, N);
  f(m.STIECN, N);
  f(m.STISIN, N);
  f(m.STIEIN, N);
  f(m.STTP, N);
  f(m.STELST, N);
  f(m.STNM, N);
  f(m.STLB, N);
  f(m.STISTM, N);
  f(m.STELHD, N);
  f(m.STELFN, N);
  f(m.STPOSTSIM, N);
}

// The subset list: SSLTSN first (it tells whether the group exists).
template <class F>
void for_each_array(RVINC5& m, SubsetGroup, int64_t N, F&& f) {
  f(m.SSLTSN, N);
  f(m.SSIOS, N);
  f(m.SSBGSN, N);
  f(m.SSMPST, N + 1);
  f(m.SSENFN, N);
  f(m.SSENHD, N);
  f(m.SSPOSTSIM, N);
}

// The file table: FLTYP first (it tells whether the group exists).
template <class F>
void for_each_array(RVINC5& m, FileGroup, int64_t N, F&& f) {
  f(m.FLTYP, N);
  f(m.AFN, N, int64_t{9});
  f(m.AFS, N, int64_t{9});
  f(m.FLFM, N);
  f(m.FLUDST, N);
  f(m.FLSTAT, N);
  f(m.FLSPSP, N);
  f(m.FLLNAM, N);
  f(m.FLANAM, N);
  f(m.FLTOO, N);
  f(m.FLRLS, N);
  f(m.FLSM, N);
  f(m.FLUDH1, N);
  f(m.FLNTRU, N);
  f(m.FLTEMPCOPY, N);
}

template <class F>
void for_each_array(RVINC5& m, WriteGroup, int64_t N, F&& f) {
  f(m.WRFLN, N);
  f(m.WRHD, N);
  f(m.WRVLTP, N);
}

template <class F>
void for_each_array(RVINC5& m, TransferGroup, int64_t N, F&& f) {
  f(m.TRFLN1, N);
  f(m.TRFLN2, N);
  f(m.TRHD, N);
}

template <class F>
void for_each_array(RVINC5& m, ActionGroup, int64_t N, F&& f) {
  f(m.NCSRIG, N);
  f(m.IGTP, N);
  f(m.DOIG, N);
  f(m.IGPOSTSIM, N);
}

}  // namespace kv
