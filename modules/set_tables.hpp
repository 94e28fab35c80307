// Modules of the second half of the model tables: RVINC3 (element names),
// RVINC5 (sets, subsets, logical files, WRITEs, TRANSFERs, the action list)
// and RVINC6 (subset maps). Conventions as in RVINC1.
#pragma once

#include <cstdint>

#include "modules/simulation_tables.hpp"
#include "modules/table_types.hpp"

namespace kv {

// Element names of all sets one after another, each set from its ELAD on.
struct RVINC3 {
  int32_t MMEL = 0;
  TArray<12> STEL;
};

// The simulation groups of the module are in its base RVINC5SIM.
struct RVINC5 : RVINC5SIM {
  // Sets (ALLST).
  int32_t MMNST = 0;
  int32_t NUMST = 0;
  TArray<12> STNM;
  TArray<80> STLB;
  IArray SSZ;
  IArray SZUB;
  IArray ELAD;
  CArray STTP;
  CArray STELST;
  TArray<4> STELHD;
  IArray STELFN;
  IArray STISCN, STIECN;
  IArray STISIN, STIEIN;
  TArray<6> STISTM;
  IArray STIST;
  CArray STPOSTSIM;

  // Subsets (ALLSS).
  int32_t MMNSS = 0;
  int32_t NUMSS = 0;
  IArray SSLTSN;
  IArray SSBGSN;
  IArray SSMPST;  // MMNSS + 1
  IArray SSENFN;
  TArray<4> SSENHD;
  IArray SSIOS;
  CArray SSPOSTSIM;

  // Logical files (ALLFL).
  int32_t MMNFL = 0;
  TArray<20> FLLNAM;
  TArray<40> FLANAM;
  TArray<3> FLTYP;
  CArray FLFM;
  CArray FLSTAT;
  CArray FLUDST;
  CArray FLSPSP;
  TArray<3> FLTOO;
  IArray FLSM;
  IArray FLRLS, FLUDH1, FLNTRU;
  TArray<512> AFN;  // MMNFL x 9
  CArray AFS;       // MMNFL x 9
  CArray FLTEMPCOPY;

  // WRITE statements (ALLWR).
  int32_t MMNWR = 0;
  int32_t NUMWR = 0;
  TArray<4> WRHD;
  IArray WRFLN;
  CArray WRVLTP;

  // TRANSFER statements (ALLTR).
  int32_t MMNTR = 0;
  int32_t NUMTR = 0;
  TArray<4> TRHD;
  IArray TRFLN1;
  IArray TRFLN2;

  // Action list (ALLIG), in model order, then the extra statements.
  int32_t MMNIG = 0;
  int32_t NUMIG = 0;
  TArray<2> IGTP;
  IArray NCSRIG;
  CArray DOIG;
  CArray IGPOSTSIM;
  int32_t DCSRIG = 0;
  IArray CSRIG;
};

// Subset maps: for each subset from its SSMPST on, the position in the big
// set of each element of the small set.
struct RVINC6 {
  int32_t DSSMP = 0;
  IArray SSMP;
};

}  // namespace kv
