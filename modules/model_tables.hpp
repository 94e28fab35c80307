// Module RVINC1: coefficients, READ statements, variables, equations and the
// condensed and backsolved variable lists. Every group is a set of parallel
// arrays indexed from 1 by entry number; the capacity variable (MMNCS ...)
// is the extent the group was created with, the count (NUMCS ...) the
// leading entries in use. Two-dimensional arrays are (entry, argument
// position) with the entry varying fastest.
#pragma once

#include <cstdint>

#include "modules/table_types.hpp"

namespace kv {

struct RVINC1 {
  // Module scalars.
  FixedStr<8> MODEL;
  int32_t VERS = 0;
  FixedStr<60> MODID;
  FixedStr<6> METHOD;
  bool ECHO1 = false;
  bool PGDSIM = false;
  FixedStr<2> ACTP;
  int32_t TPCSVR = 0;

  // Coefficients (ALLCS).
  int32_t MMNCS = 0;
  int32_t NUMCS = 0;
  TArray<12> CSNAM;
  TArray<80> CSLB;
  CArray CSTP;
  IArray CSNIND;
  IArray CSSTNP;
  IArray CSDIM;  // MMNCS x 7
  CArray CSPOSTSIM;
  IArray CSOW;
  CArray CSAS, CSSMCH, CSNUD, CSIUFM;
  IArray CSDIF, CSMPDM, CSMPCD;
  IArray CSVRP;
  CArray CSCALC;
  IArray CSWKST;
  IArray UCWKST;  // MMNCS + 1
  IArray DWKPOS;
  IArray CSPOS;  // created by the main program right after ALLCS

  // Packed lists of the coefficients.
  int32_t DCSSTN = 0;
  int32_t NCSSTN = 0;
  IArray CSSTN;
  int32_t DCSVRS = 0;
  CArray CSVRST;
  int32_t DCSMVC = 0;
  IArray CSMVC;

  // READ statements (ALLRD).
  int32_t MMNRD = 0;
  int32_t NUMRD = 0;
  TArray<4> RDHD;
  IArray RDFLN;
  IArray RDARG;  // MMNRD x 7
  CArray RDINIT;
  IArray RDCSN;
  CArray RDTXOR;
  TArray<70> RDLNM;
  IArray RDDRLS;

  // Variables (ALLVC).
  int32_t MMNVC = 0;
  int32_t NUMVC = 0;
  TArray<15> VCNAM;
  TArray<80> VCLB;
  CArray VCTP;
  CArray VCSTAT;
  IArray VCNIND;  // MMNVC + 1
  IArray VCSTNP;
  IArray VCDIM;  // MMNVC x 7
  IArray NCP;
  IArray VCWKST;  // MMNVC + 1
  IArray NCSMVC;
  CArray VCPGCH;
  IArray VCLEV;
  TArray<16> VCLEVC;
  CArray SMND;
  IArray COLBF;  // reserved
  int32_t DVCSTN = 0;
  int32_t NVCSTN = 0;
  IArray VCSTN;

  // Equations (ALLEQ).
  int32_t MMNEQ = 0;
  int32_t NUMEQ = 0;
  TArray<20> EQNAM;
  TArray<80> EQLB;
  CArray EQSTAT;
  IArray EQNIND;
  IArray EQSTNP;
  CArray EQPGCH;
  IArray ROWBF, NEQ;  // reserved
  int32_t DEQSTN = 0;
  int32_t NEQSTN = 0;
  IArray EQSTN;

  // Condensed-variable list (ALLCVC).
  int32_t MMNCVC = 0;
  int32_t NUMCVC = 0;
  TArray<15> CVCNAM;
  CArray CVCTP;
  IArray CVCNIN;
  IArray CVCNCP;
  IArray EXCMP, ENDCMP, SHCOMP;
  IArray ONCOMP, COLBFC;  // reserved
  TArray<15> OVNAME;      // reserved
  TArray<12> CVCLVN;      // reserved
  int32_t DCVCSN = 0;
  IArray CVCSTN;

  // Backsolved-variable list (ALLBVC).
  int32_t MMNBVC = 0;
  int32_t NUMBVC = 0;
  TArray<15> BVCNAM;
  CArray BVCTP;
  IArray BVCNIN;
  IArray BVCNCP;
  TArray<12> BVCLVN;
  CArray VCLVC1;
  IArray SBCOMP;  // reserved
  int32_t DBVCSN = 0;
  IArray BVCSTN;
};

}  // namespace kv
