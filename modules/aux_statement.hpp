// The Auxiliary Statement file: the model's counts and program flags read
// once at start-up (QGRAXS), and the peeks at a SET record (QGRSTI) and at
// a SUBSET summary record of the extra-statements file (QGRSSI).
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"

namespace kv {

// The program's own version of the auxiliary files.
inline constexpr int kAuxFileVersion = 55;

// Largest counts the Statement file may give (a larger or a negative one
// marks a damaged file): entries of a table, entries of a packed list,
// logical files (each has nine names of 512 characters).
inline constexpr int32_t kMaxAuxEntries = 100000;
inline constexpr int32_t kMaxAuxPacked = 7 * kMaxAuxEntries;
inline constexpr int32_t kMaxAuxFiles = 1000;

// What QGRAXS hands the main program: every count and flag of the file, in
// the order of its records, then the copies.
struct AxsCounts {
  // "BENF" record 1
  int32_t NUMCVC = 0, NCVCSN = 0, NUMBVC = 0, NBVCSN = 0;
  // "BENF" record 2
  int32_t NUMIG = 0, NCSRIG = 0, NCSMVC = 0;
  // "RVEN": kept for the interpreter's memory estimate only
  int32_t RVEN[8] = {};
  // "BPNF" record 1: program flags 1..17 (PGFLAG[0] is flag 1)
  int32_t PGFLAG[17] = {};
  // "BPNF" record 2
  int32_t NUMCS = 0, NUMVC = 0, NUMEQ = 0, NUMFL = 0, NUMST = 0, NUMSS = 0, NUMRD = 0, NUMWR = 0;
  int32_t NUMDS = 0;  // integer 9: number of DISPLAYs
  int32_t NVCSTN = 0, NEQSTN = 0, NCSSTN = 0;
  int32_t NUMAS = 0;  // integer 13: number of ASSERTIONs
  int32_t NUMTR = 0, NUMCP = 0;
  // "BPNF" record 3: equations for the Equations file, DISPLAY count,
  // WRITE count, equations of the condensed system, an unused integer
  int32_t BPNF3[5] = {};
  // "BPNF" records 4 and 5
  FixedStr<512> INFFIL;
  FixedStr<40> AXSDAT;
  // Second copies, taken after all records are read.
  int32_t NUMWR0 = 0, NUMTR0 = 0, NUMIG0 = 0, NUMFL0 = 0, NUMDS0 = 0, NUMAS0 = 0, NUMAS1 = 0;
  int32_t PGF1 = 0, PGF8 = 0, PGF16 = 0;
};

// Reads the counts of the file on unit (the caller's AXSUN); version is the
// program's own (55). A file without "XSVN" or of another version is
// refused with "E-Incompatible Auxiliary files"; a count out of range with
// "E-Auxiliary file count out of range". complement is cleared
// when the model has no complementarities.
void QGRAXS(Run& run, int unit, int version, AxsCounts& c, bool& complement, Status& st);

// Peeks at the SET record at the file's position: set number and the three
// coefficient numbers, then steps back over what it read (two records for
// caller "qg", one for "rv").
void QGRSTI(Run& run, Text caller, int unit, int& setno, int& szcn, int& iscn, int& iecn,
            Status& st);

// Reads one summary record (blanks, integer, 1 character, integer,
// 1 character) and steps back over it when backspace is set.
void QGRSSI(Run& run, int unit, bool backspace, int& i1, FixedStr<1>& c1, int& i2, FixedStr<1>& c2,
            Status& st);

}  // namespace kv
