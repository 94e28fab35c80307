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
  int32_t MMEL = 0;  // capacity of STEL (ALLEL; grows)
  TArray<12> STEL;   // element names of all sets, each set from its ELAD on
};

// The simulation groups of the module are in its base RVINC5SIM.
struct RVINC5 : RVINC5SIM {
  // Sets (ALLST).
  int32_t MMNST = 0;  // capacity of the set group
  int32_t NUMST = 0;  // sets in use
  TArray<12> STNM;    // set name
  TArray<80> STLB;    // set label
  IArray SSZ;         // current size of the set
  IArray SZUB;        // upper bound of the set's size
  IArray ELAD;        // position in STEL of the first element name (SSZ names from there)
  CArray STTP;        // "i" intertemporal, "n" non-intertemporal
  CArray STELST;      // "k" element names known, "u" known only when the defining statement runs
  TArray<4> STELHD;   // header the element names are read from
  IArray STELFN;      // logical file the element names are read from
  IArray STISCN;      // intertemporal start of the set
  IArray STIECN;      // intertemporal end of the set
  IArray STISIN;      // intertemporal start index of the set
  IArray STIEIN;      // intertemporal end index of the set
  TArray<6> STISTM;   // element-name stem of an intertemporal set
  IArray STIST;       // start position of an intertemporal set
  CArray STPOSTSIM;   // "y" the set belongs to the post-simulation part

  // Subsets (ALLSS).
  int32_t MMNSS = 0;  // capacity of the subset group
  int32_t NUMSS = 0;  // subsets in use
  IArray SSLTSN;      // number of the small set (the subset)
  IArray SSBGSN;      // number of the big set that contains it
  IArray SSMPST;      // start of the subset's map in SSMP (MMNSS + 1)
  IArray SSENFN;      // logical file of a subset given by element numbers
  TArray<4> SSENHD;   // header of a subset given by element numbers
  IArray SSIOS;       // integer per subset used by the formula code
  CArray SSPOSTSIM;   // "y" the subset belongs to the post-simulation part

  // Logical files (ALLFL).
  int32_t MMNFL = 0;  // capacity of the logical-file group
  TArray<20> FLLNAM;  // logical file name
  TArray<40> FLANAM;  // actual file name given in the model
  TArray<3> FLTYP;    // "und" not yet known, "old", "new", "wuv" (for updates)
  CArray FLFM;        // file form: "h" header array, "t" text, "g" GAMS
  CArray FLSTAT;      // "a" actual name given in the model, "u" none
  CArray FLUDST;      // "y" the file is updated (one entry more than the files)
  CArray FLSPSP;      // separator of spreadsheet output
  TArray<3> FLTOO;    // text order: blank, "col", "row", "sso", "sse"
  IArray FLSM;        // 1 or 0 from the "y"/"n" of header "FLSM"
  IArray FLRLS;       // integer per file kept by the statement code (zero at creation)
  IArray FLUDH1;      // integer per file kept by the statement code and the main program
  IArray FLNTRU;      // arrays transferred into the file's updated version
  TArray<512> AFN;    // nine actual-file-name slots per logical file (MMNFL x 9)
  CArray AFS;         // status of each slot, "n" no name (MMNFL x 9)
  CArray FLTEMPCOPY;  // "y" the file is read through a temporary converted copy

  // WRITE statements (ALLWR).
  int32_t MMNWR = 0;  // capacity of the WRITE group
  int32_t NUMWR = 0;  // WRITE statements in use
  TArray<4> WRHD;     // header written
  IArray WRFLN;       // logical file written to
  CArray WRVLTP;      // value type written, "c" or "v"

  // TRANSFER statements (ALLTR).
  int32_t MMNTR = 0;  // capacity of the TRANSFER group
  int32_t NUMTR = 0;  // TRANSFER statements in use
  TArray<4> TRHD;     // header transferred
  IArray TRFLN1;      // source logical file
  IArray TRFLN2;      // destination logical file

  // Action list (ALLIG), in model order, then the extra statements.
  int32_t MMNIG = 0;   // capacity of the action list
  int32_t NUMIG = 0;   // actions in use
  TArray<2> IGTP;      // kind of the action
  IArray NCSRIG;       // coefficient entries of the action in CSRIG
  CArray DOIG;         // "y" the action is carried out on the current pass
  CArray IGPOSTSIM;    // "y" the action belongs to the post-simulation part
  int32_t DCSRIG = 0;  // capacity of CSRIG (ALLRIG)
  IArray CSRIG;        // coefficient numbers of all actions, packed in action order
};

// Subset maps: for each subset from its SSMPST on, the position in the big
// set of each element of the small set.
struct RVINC6 {
  int32_t DSSMP = 0;  // capacity of SSMP (ALLSSM; grows)
  IArray SSMP;        // for each subset from its SSMPST, the big-set position of each element
};

}  // namespace kv
