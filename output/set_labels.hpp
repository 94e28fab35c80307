// The set tables as the array writers read them, and element tuples: the
// bracketed label "(REG,\"r2\",%1)" that names a position of an array or a
// family of positions in headings and labels.
//
//   KVSES2(run, narg, sep, setno, eltno, sets, sech, lsech, st)
//   KVSESZ(run, narg, setno, eltno, sets, sech, lsech, st)   separator ","
//
// Per position i (1..narg) the element choice eltno[i-1] selects the item:
// 0 the set's name, e > 0 element e (its name in double quotes when the
// set's element names are known, else its number), < 0 a placeholder %k
// counted from the left over the negative positions.
#pragma once

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "frame/strings.hpp"
#include "modules/table_types.hpp"

namespace kv {

// A read-only view of the set and element tables (normally those of the
// model tables, see model_set_tables). Element e of set s is
// STEL(ELAD(s) + e - 1).
struct SetTables {
  int MMNST = 0;                      // capacity of the per-set tables
  const TArray<12>* STNM = nullptr;   // set names
  const CArray* STELST = nullptr;     // element status, "k" when names are known
  const IArray* ELAD = nullptr;       // first position in STEL of each set's names
  int MMEL = 0;                       // capacity of STEL
  const TArray<12>* STEL = nullptr;   // element names of all sets
  const IArray* SSZ = nullptr;        // set sizes
  const TArray<80>* STLB = nullptr;   // set labels
  const TArray<4>* STELHD = nullptr;  // header the elements were read from
  const CArray* STPOSTSIM = nullptr;  // "y" for a set of the post-simulation passes
  int NUMST = 0;                      // number of sets

  // Blank texts and status " " for numbers outside the tables.
  Text set_name(int s) const;
  char status(int s) const;
  bool known(int s) const { return status(s) == 'k'; }
  int first(int s) const;  // ELAD(s), 0 outside the table
  int size(int s) const;   // SSZ(s), 0 outside the table
  Text element(int s, int e) const;
  Text stel(int pos) const;  // STEL(pos)
};

// The model's own set tables (RVINC5 and RVINC3).
SetTables model_set_tables(Run& run);

void KVSES2(Run& run, int narg, Text sepch, const int setno[7], const int eltno[7],
            const SetTables& sets, MutText sech, int& lsech, Status& st);
void KVSESZ(Run& run, int narg, const int setno[7], const int eltno[7], const SetTables& sets,
            MutText sech, int& lsech, Status& st);

}  // namespace kv
