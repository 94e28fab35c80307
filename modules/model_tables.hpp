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
  FixedStr<8> MODEL;    // model name (with VERS and MODID the model header "MODL")
  int32_t VERS = 0;     // model version number
  FixedStr<60> MODID;   // model identifier
  FixedStr<6> METHOD;   // name of the solution method of a simulation
  bool ECHO1 = false;   // each formula is announced before it is computed
  bool PGDSIM = false;  // the program carries out a simulation
  bool SCSHM = false;   // a low-memory option; never set when a simulation is set up
  FixedStr<2> ACTP;     // kind of the extra-statement record last read
  int32_t TPCSVR = 0;   // characters of CSVRST in use (header "TPCR")

  // Coefficients (ALLCS).
  int32_t MMNCS = 0;  // capacity of the coefficient group
  int32_t NUMCS = 0;  // coefficients in use
  TArray<12> CSNAM;   // coefficient name ("CSNM")
  TArray<80> CSLB;    // coefficient label ("CSLB")
  CArray CSTP;        // "r" real, "i" integer ("CSTP")
  IArray CSNIND;      // number of arguments, 0 to 7 ("CNIN")
  IArray CSSTNP;      // position in CSSTN of the first argument set number
  IArray CSDIM;       // size of each argument position, 1 beyond the argument count (MMNCS x 7)
  CArray CSPOSTSIM;   // "y" the coefficient belongs to the post-simulation part ("CSPI")
  IArray CSOW;        // 1 the values are kept on a work file, 0 held in memory ("CSOW")
  CArray CSAS;        // assignment status: "a" all values assigned, "s" some, "n" none
  CArray CSSMCH;      // "y" held in the generic coefficient memory ("CSSM")
  CArray CSNUD;       // "y" needed by the equations ("CSNU")
  CArray CSIUFM;      // "y" the coefficient has updated values ("CSIU")
  IArray CSDIF;       // nonzero: not a parameter (values change between steps; "CSDI")
  IArray CSMPDM;      // domain set number of a set mapping, else 0 ("CSMD")
  IArray CSMPCD;      // codomain set number of a set mapping, else 0 ("CSMC")
  IArray CSVRP;       // position of the coefficient's characters in CSVRST ("CSRP")
  CArray CSCALC;      // "y" the coefficient is computed on this pass (set at run time)
  IArray CSWKST;      // first place in the generic coefficient memory; -1 no place, 0 none yet
  // start of the updated values in UCMEM; the last entry closes the last (MMNCS + 1)
  IArray UCWKST;
  IArray DWKPOS;  // first record of the coefficient on the work file
  IArray CSPOS;   // position of the values in RCMEM or ICMEM (made by the main program after ALLCS)

  // Packed lists of the coefficients.
  int32_t DCSSTN = 0;  // capacity of CSSTN (ALLCSS)
  int32_t NCSSTN = 0;  // entries of CSSTN in use
  IArray CSSTN;        // argument set numbers of all coefficients, packed ("CSTN")
  int32_t DCSVRS = 0;  // capacity of CSVRST (ALCSVR)
  CArray CSVRST;       // characters of header "CSRT", addressed through CSVRP
  int32_t DCSMVC = 0;  // capacity of CSMVC (ALLCMV)
  IArray CSMVC;        // coefficients of each variable, packed ("CSMV"; NCSMVC per variable)

  // READ statements (ALLRD).
  int32_t MMNRD = 0;  // capacity of the READ group
  int32_t NUMRD = 0;  // READ statements in use
  TArray<4> RDHD;     // header read ("RDHD")
  IArray RDFLN;       // number of the logical file read from ("RDFN")
  IArray RDARG;       // argument information, 7 per READ ("RDAG"; MMNRD x 7)
  CArray RDINIT;      // "y" the READ gives initial data ("RDIN")
  IArray RDCSN;       // number of the coefficient read into
  CArray RDTXOR;      // text order "r", "c" or "s" of a READ from a text file or the terminal
  TArray<70> RDLNM;   // long name of the array read
  IArray RDDRLS;      // integer kept per READ by the main program

  // Variables (ALLVC).
  int32_t MMNVC = 0;   // capacity of the variable group
  int32_t NUMVC = 0;   // variables in use
  TArray<15> VCNAM;    // variable name ("VCNM")
  TArray<80> VCLB;     // variable label ("VCLB")
  CArray VCTP;         // one-character type ("VCTP")
  CArray VCSTAT;       // "c" condensed, "b"/"B" backsolved, other: neither ("VCST")
  IArray VCNIND;       // number of arguments ("VNIN"; MMNVC + 1)
  IArray VCSTNP;       // position in VCSTN of the first argument set number
  IArray VCDIM;        // size of each argument position, 1 beyond the argument count (MMNVC x 7)
  IArray NCP;          // number of components
  IArray VCWKST;       // start of the components in the work arrays; the last entry closes the last
  IArray NCSMVC;       // number of coefficients belonging to the variable ("NCSV")
  CArray VCPGCH;       // "y" components counted from the set sizes, "n" none ("VCPG")
  IArray VCLEV;        // coefficient holding the levels values, 0 none ("VCLV")
  TArray<16> VCLEVC;   // 16-character levels attribute ("VCLC")
  CArray SMND;         // "y" the simulation needs the variable on this pass
  IArray COLBF;        // reserved: no operation reads or writes it
  int32_t DVCSTN = 0;  // capacity of VCSTN (ALLVCS)
  int32_t NVCSTN = 0;  // entries of VCSTN in use
  IArray VCSTN;        // argument set numbers of all variables, packed ("VSTN")

  // Equations (ALLEQ).
  int32_t MMNEQ = 0;   // capacity of the equation group
  int32_t NUMEQ = 0;   // equations in use
  TArray<20> EQNAM;    // equation name ("EQNM")
  TArray<80> EQLB;     // equation label ("EQLB")
  CArray EQSTAT;       // status ("EQST")
  IArray EQNIND;       // number of arguments ("ENIN")
  IArray EQSTNP;       // position in EQSTN of the first argument set number
  CArray EQPGCH;       // one-character flag ("EQPG")
  IArray ROWBF;        // reserved: no operation reads or writes it
  IArray NEQ;          // reserved: no operation reads or writes it
  int32_t DEQSTN = 0;  // capacity of EQSTN (ALLEQS)
  int32_t NEQSTN = 0;  // entries of EQSTN in use
  IArray EQSTN;        // argument set numbers of all equations, packed ("ESTN")

  // Condensed-variable list (ALLCVC).
  int32_t MMNCVC = 0;  // capacity of the condensed-variable list
  int32_t NUMCVC = 0;  // entries of the condensed list in use
  TArray<15> CVCNAM;   // variable name
  CArray CVCTP;        // one-character type ("CVTP")
  IArray CVCNIN;       // number of arguments
  IArray CVCNCP;       // number of components
  IArray EXCMP;        // exogenous components (simulation)
  IArray ENDCMP;       // endogenous components (simulation)
  IArray SHCOMP;       // shocked components (simulation)
  IArray ONCOMP;       // reserved: no operation reads or writes it
  IArray COLBFC;       // reserved: no operation reads or writes it
  TArray<15> OVNAME;   // reserved: no operation reads or writes it
  TArray<12> CVCLVN;   // reserved: no operation reads or writes it
  int32_t DCVCSN = 0;  // capacity of CVCSTN (ALLCVS)
  IArray CVCSTN;       // argument set numbers of the condensed list, packed

  // Backsolved-variable list (ALLBVC).
  int32_t MMNBVC = 0;  // capacity of the backsolved-variable list
  int32_t NUMBVC = 0;  // entries of the backsolved list in use
  TArray<15> BVCNAM;   // variable name
  CArray BVCTP;        // one-character type ("BVTP")
  IArray BVCNIN;       // number of arguments
  IArray BVCNCP;       // number of components
  TArray<12> BVCLVN;   // name of the entry in the second (levels) name list
  CArray VCLVC1;       // "y" the entry has levels values
  IArray SBCOMP;       // reserved: no operation reads or writes it
  int32_t DBVCSN = 0;  // capacity of BVCSTN (ALLBVS)
  IArray BVCSTN;       // argument set numbers of the backsolved list, packed
  int32_t TCNDR = 0;   // endogenous components of all its entries (simulation set-up)
};

}  // namespace kv
