// The sets, elements and subsets a model file carries, written from the set
// and subset tables on an open Solution (or Equations) file:
//
//   WRSTS   set names, sizes and labels (STNM, "SSZ " or STSZ, STLB)
//   WRSTEL  which sets have known elements, their names and where each
//           set's names begin (ELST, per-set headers Eddd on "4b" files,
//           STEL, ELAD)
//   WRSSMP  set types and the subsets with their maps (STTP, then SSLS,
//           SSBS, SSIO, SSMS, SSMP or SSI1, SSMP)
//   QGORDS  each set's ordinal among the sets that are not post-simulation
//           sets (0 for those)
//
// wtype is "ha" or "4b". With both known and leaveout set, the sets (and
// subsets) flagged "y" as post-simulation ones are left out and the others
// renumbered; otherwise everything is written as the tables hold it. The
// tables are only read.
#pragma once

#include <cstdint>

#include "core/fixed_text.hpp"
#include "core/run.hpp"
#include "core/status.hpp"
#include "hafile/hafile.hpp"

namespace kv {

// The post-simulation flags of the sets (or subsets) with their declared size.
struct PostsimFlags {
  int dsize = 0;
  const char* flag = nullptr;  // flag[0] is that of object 1
};

void WRSTS(Run& run, int unit, Text wtype, int dsize, int numst, CStrs names, const int32_t* sizes,
           CStrs labels, bool known, bool leaveout, PostsimFlags stpost, Status& st);

// stel: the element names (12 characters each), dstel of them; elad is
// written when eladsw is set.
void WRSTEL(Run& run, int unit, Text wtype, int dsize, int numst, const int32_t* sizes,
            const char* stelst, int dstel, CStrs stel, bool known, bool leaveout,
            PostsimFlags stpost, bool eladsw, const int32_t* elad, Status& st);

// The subset tables (NUMSS entries of dss declared) and the map values
// ssmp[0 .. nssmp-1] (dssmp declared).
struct SubsetTablesView {
  int dss = 0;
  int numss = 0;
  const int32_t* ssltsn = nullptr;
  const int32_t* ssbgsn = nullptr;
  const int32_t* ssios = nullptr;
  const int32_t* ssmpst = nullptr;
  int dssmp = 0;
  int nssmp = 0;
  const int32_t* ssmp = nullptr;
};

void WRSSMP(Run& run, int unit, Text wtype, const SubsetTablesView& ss, int dst, int numst,
            const char* sttp, const int32_t* sizes, bool known, bool leaveout, PostsimFlags stpost,
            PostsimFlags sspost, Status& st);

// ord[0 .. numst-1]: 0 for a set flagged "y", else 1, 2, ... in set order.
void QGORDS(Run& run, int dsize, int numst, const char* stpost, int32_t* ord, Status& st);

}  // namespace kv
